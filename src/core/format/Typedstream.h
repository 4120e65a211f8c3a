#pragma once

// The older, non-keyed archive format (NSArchiver's "typedstream"), read only as far as very old
// data needs it: the characters of an archived attributed string.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace quillet {

// True when the bytes start with a typedstream header.
bool isTypedstream(std::span<const std::uint8_t> bytes);

// The characters of an NSAttributedString archived by NSArchiver, or nullopt when the bytes hold
// something else or are malformed.
std::optional<std::string> plainTextOfTypedstreamAttributedString(std::span<const std::uint8_t> bytes);

}  // namespace quillet
