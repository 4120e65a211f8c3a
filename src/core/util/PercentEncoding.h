#pragma once

// Percent-encoding of UTF-8 text for the parts of an address (RFC 3986), for every place that
// writes one: note links, links between exported files, mail subjects.

#include <string>
#include <string_view>

namespace quillet {

// What may stay as it is beyond the unreserved characters (letters, digits, - . _ ~), by the
// part of the address the text goes into.
namespace percentsafe {
// A value in a query or a fragment: & = + # would end or split it, and the other reserved
// characters are written encoded as well.
inline constexpr std::string_view kValue = "";
// A relative path: its slashes separate the folders.
inline constexpr std::string_view kPath = "/";
// A whole query that is already split (a mailto subject): what a URL query allows.
inline constexpr std::string_view kQuery = "!$&'()*+,/:;=?@";
}  // namespace percentsafe

// text with every byte but the unreserved characters and those in alsoSafe written as %XX
// (upper-case hexadecimal digits).
std::string percentEncoded(std::string_view text, std::string_view alsoSafe = percentsafe::kValue);

// text with each %XX as its byte; a % not followed by two hexadecimal digits stays as it is.
std::string percentDecoded(std::string_view text);

// 0..15 for a hexadecimal digit, else -1.
constexpr int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace quillet
