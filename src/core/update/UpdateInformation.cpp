/*
 * Turns the bytes of an update-information file into an UpdateInformation and decides which
 * addresses are acceptable. parseUpdateInformation takes the release number directly, but passes
 * both addresses through addressAt, which drops what isWebAddress refuses. isWebAddress strips the
 * scheme, cuts out the authority and leaves host and port to validAuthority. A wrong root or
 * release number fails the whole parse, while a wrong address only leaves its field empty. The
 * address preference in UpdateSettings.cpp is filtered by isWebAddress too, so a changed rule acts
 * in both places.
 */
#include "core/update/UpdateInformation.h"

#include <charconv>

#include "core/format/XmlPlist.h"

namespace quillet {

namespace {

constexpr std::size_t kMaxAddressLength = 2048;

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool isHostNameChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool isIpv6Char(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || c == ':' || c == '.';
}

bool validPort(std::string_view port) {
    if (port.empty() || port.size() > 5) return false;
    unsigned value = 0;
    auto [p, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
    // from_chars stops at the first non-digit, so comparing `p` with the end refuses "80a". The
    // range test refuses "0" and "65536", which both pass the length test.
    return ec == std::errc() && p == port.data() + port.size() && value >= 1 && value <= 65535;
}

bool validAuthority(std::string_view a) {
    if (a.empty()) return false;
    std::string_view host = a, port;
    if (a.front() == '[') {
        auto close = a.find(']');
        // A closing bracket at index 1 means "[]", an address with nothing in it.
        if (close == std::string_view::npos || close == 1) return false;
        for (char c : a.substr(1, close - 1))
            if (!isIpv6Char(c)) return false;
        std::string_view rest = a.substr(close + 1);
        if (rest.empty()) return true;
        return rest.front() == ':' && validPort(rest.substr(1));
    }
    // The split is at the first colon, so a second one lands in the port and fails there: an IPv6
    // address needs its brackets. "example.org:" fails as well, because its port is empty.
    if (auto colon = a.find(':'); colon != std::string_view::npos) {
        host = a.substr(0, colon);
        port = a.substr(colon + 1);
        if (!validPort(port)) return false;
    }
    if (host.empty() || host.front() == '.' || host.front() == '-') return false;
    for (char c : host)
        if (!isHostNameChar(c)) return false;
    return true;
}

std::optional<std::string> addressAt(const plist::Plist& p, plist::Ref dict, std::string_view key) {
    plist::Ref r = p.find(dict, key);
    if (r == plist::kNoRef || p.type(r) != plist::Type::String) return std::nullopt;
    std::string_view s = p.string(r);
    if (!isWebAddress(s)) return std::nullopt;
    return std::string(s);
}

}  // namespace

bool isWebAddress(std::string_view address) {
    if (address.empty() || address.size() > kMaxAddressLength) return false;
    for (char c : address) {
        // Where char is signed, bytes from 0x80 up are negative, so the range test needs the
        // unsigned value. The backslash is refused because browsers read it as a slash, which
        // would move the end of the host.
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7F || c == '\\') return false;
    }
    std::string_view rest;
    if (startsWithNoCase(address, "https://"))
        rest = address.substr(8);
    else if (startsWithNoCase(address, "http://"))
        rest = address.substr(7);
    else
        return false;
    // Without a path, query or fragment, find_first_of gives npos and substr keeps the whole rest.
    // "example.org:8080/a?b" yields "example.org:8080".
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // A user part ("good.example@elsewhere") would hide the real host.
    if (authority.find('@') != std::string_view::npos) return false;
    return validAuthority(authority);
}

std::optional<UpdateInformation> parseUpdateInformation(std::span<const std::uint8_t> bytes,
                                                        std::string& why) {
    if (bytes.empty()) {
        why = "the answer is empty";
        return std::nullopt;
    }
    plist::Plist p;
    std::string error;
    if (!plist::readPropertyList(bytes, p, error)) {
        why = "not a property list";
        // The reader's error is added only when it says something else, so the reason is not
        // repeated in brackets.
        if (error != why) why += " (" + error + ")";
        return std::nullopt;
    }
    const plist::Ref top = p.top();
    if (top == plist::kNoRef || p.type(top) != plist::Type::Dict) {
        why = "the property list is not a dictionary";
        return std::nullopt;
    }
    UpdateInformation info;
    // A missing "LRA" is no failure: latestRelease then stays unset.
    if (plist::Ref lra = p.find(top, "LRA"); lra != plist::kNoRef) {
        if (p.type(lra) != plist::Type::Int) {
            why = p.type(lra) == plist::Type::UInt ? "\"LRA\" does not fit a 64-bit integer"
                                                   : "\"LRA\" is not an integer";
            return std::nullopt;
        }
        info.latestRelease = p.integer(lra);
    }
    info.updateAddress = addressAt(p, top, "GFU");
    info.downloadPageAddress = addressAt(p, top, "DPU");
    return info;
}

}  // namespace quillet
