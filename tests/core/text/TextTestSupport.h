#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "model/Value.h"
#include "text/AttributedText.h"
#include "text/RtfReader.h"

namespace quillet::testing {

inline std::filesystem::path samplesDir() {
    return QUILLET_SAMPLES_DIR;
}
inline std::filesystem::path fixturesDir() {
    return std::filesystem::path(QUILLET_FIXTURES_DIR) / "text";
}

inline bool haveSamples() {
    return std::filesystem::is_directory(samplesDir() / "rtfd_packages");
}

#define QUILLET_REQUIRE_SAMPLES()           \
    if (!::quillet::testing::haveSamples()) \
    GTEST_SKIP() << "samples not found at " << ::quillet::testing::samplesDir()

inline Bytes readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline ByteView view(const Bytes& b) {
    return ByteView(b.data(), b.size());
}
inline ByteView view(std::string_view s) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
}
inline Bytes bytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

inline std::u16string plainOf(std::string_view rtf) {
    return rtfPlainText(view(rtf));
}
inline std::string utf8(const std::u16string& s) {
    return toUtf8(s);
}

}  // namespace quillet::testing
