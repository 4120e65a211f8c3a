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
    std::uint64_t h = 0x27D4EB2F165667C5ull;
    std::size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + i, 8);
        h = mix(h, word);
    }
    std::uint64_t tail = 0;
    for (std::size_t k = 0; i + k < bytes.size(); ++k) tail |= std::uint64_t{bytes[i + k]} << (8 * k);
    h = mix(h, tail);
    h = mix(h, bytes.size());
    h ^= h >> 29;
    h *= kPrime1;
    h ^= h >> 32;
    return h;
}

}  // namespace quillet
