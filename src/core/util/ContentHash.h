#pragma once

// A 64-bit hash of a file's bytes, to tell whether a file still holds what it held: a check of
// content where a file's size and times can lie (a rewrite of the same size with its time put
// back). Not a defence against someone who picks the bytes; stable between builds, since it is
// stored in journals.

#include <cstddef>
#include <cstdint>
#include <span>

namespace quillet {

std::uint64_t contentHash(std::span<const std::uint8_t> bytes);

// The same hash of bytes given in pieces, in order, as a file is written.
class ContentHasher {
  public:
    void add(std::span<const std::uint8_t> bytes);
    std::uint64_t value() const;

  private:
    std::uint64_t h_ = 0x27D4EB2F165667C5ull;
    std::uint64_t size_ = 0;
    std::uint8_t carry_[8] = {};
    std::size_t carried_ = 0;
};

}  // namespace quillet
