#include <gtest/gtest.h>

#include <vector>

#include "core/util/ContentHash.h"

namespace quillet {
namespace {

std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return b;
}

// Journals keep hashes of files written by earlier builds: the values must not change. These were
// taken from the hash as it was when journals began to keep it. Given in pieces of any size, the
// bytes hash the same.
TEST(ContentHash, KeepsItsValuesWholeOrInPieces) {
    const std::vector<std::pair<std::size_t, std::uint64_t>> pinned = {
        {0, 0xa8aad88f4e33389aull},  {1, 0x5ed7df8ce10f81e8ull},    {7, 0xa2172b98dc3511e6ull},
        {8, 0x9840633cdf604911ull},  {9, 0x6ba58622e9794c5bull},    {15, 0x914d46a5cb7cb7c7ull},
        {16, 0x3cee0eb439786421ull}, {1000, 0xd7fa6894cc203737ull}, {100003, 0x2e58e1d703f216e1ull},
    };
    for (const auto& [n, expected] : pinned) {
        const auto bytes = pattern(n);
        EXPECT_EQ(contentHash(bytes), expected) << n;
        for (std::size_t piece : {1u, 3u, 8u, 13u, 4096u}) {
            ContentHasher hasher;
            for (std::size_t at = 0; at < n; at += piece)
                hasher.add(std::span(bytes).subspan(at, std::min(piece, n - at)));
            EXPECT_EQ(hasher.value(), expected) << n << " in pieces of " << piece;
        }
    }
}

}  // namespace
}  // namespace quillet
