#pragma once

// A 64-bit hash of a file's bytes, to tell whether a file still holds what it held: a check of
// content where a file's size and times can lie (a rewrite of the same size with its time put
// back). Not a defence against someone who picks the bytes; stable between builds, since it is
// stored in journals.

#include <cstdint>
#include <span>

namespace quillet {

std::uint64_t contentHash(std::span<const std::uint8_t> bytes);

}  // namespace quillet
