/*
 * Folds bytes into one 64-bit state, eight at a time. Up to seven bytes that do not fill a word
 * wait in the carry for the next add(), so the way the input is cut into pieces does not change
 * the result. value() works on copies, so it can be asked midway and adding can go on.
 */
#include "core/util/ContentHash.h"

#include <cstring>

namespace quillet {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
    h ^= word * kPrime2;
    h = (h << 31) | (h >> 33);
    return h * kPrime1;
}

}  // namespace

// Eight bytes at a time (a large document is hashed at about memory speed), the length last so
// that trailing zero bytes count.
std::uint64_t contentHash(std::span<const std::uint8_t> bytes) {
    ContentHasher hasher;
    hasher.add(bytes);
    return hasher.value();
}

void ContentHasher::add(std::span<const std::uint8_t> bytes) {
    size_ += bytes.size();
    std::size_t i = 0;
    if (carried_ > 0) {
        while (carried_ < 8 && i < bytes.size()) carry_[carried_++] = bytes[i++];
        // Still short of a word, so all the given bytes are in the carry.
        if (carried_ < 8) return;
        std::uint64_t word;
        std::memcpy(&word, carry_, 8);
        h_ = mix(h_, word);
        carried_ = 0;
    }
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        h_ = mix(h_, word);
    }
    while (i < bytes.size()) carry_[carried_++] = bytes[i++];
}

std::uint64_t ContentHasher::value() const {
    std::uint64_t tail = 0;
    // Lowest byte first: a carry of 01 02 gives the tail 0x0201.
    for (std::size_t k = 0; k < carried_; ++k) tail |= std::uint64_t{carry_[k]} << (8 * k);
    std::uint64_t h = mix(h_, tail);
    h = mix(h, size_);
    h ^= h >> 29;
    h *= kPrime1;
    h ^= h >> 32;
    return h;
}

}  // namespace quillet
