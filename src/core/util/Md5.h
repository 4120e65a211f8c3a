#pragma once

// MD5 (RFC 1321), for matching the pictures of an Evernote export to the places that name them
// by their hash. Not for anything that needs a secure hash.

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace quillet {

std::array<std::uint8_t, 16> md5(std::span<const std::uint8_t> data);
// The digest as 32 lower-case hexadecimal digits.
std::string md5Hex(std::span<const std::uint8_t> data);

}  // namespace quillet
