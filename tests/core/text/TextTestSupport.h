/*
 * Shared helpers for the text tests: locating samples and fixtures, converting between strings,
 * bytes and views, and printing model values. The path helpers rely on macros that the build must
 * define. The PrintTo overloads sit in namespace quillet, beside the types they print, because
 * gtest finds them by argument-dependent lookup. Without them a failed comparison of runs would be
 * hard to read.
 */
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/text/AttributedText.h"
#include "core/text/RtfReader.h"
#include "core/value/Value.h"

namespace quillet::testing {

inline std::filesystem::path samplesDir() {
    return QUILLET_SAMPLES_DIR;
}
inline std::filesystem::path fixturesDir() {
    return std::filesystem::path(QUILLET_FIXTURES_DIR) / "text";
}

// Looks for one subfolder only, so a samples folder without rtfd_packages counts as absent.
inline bool haveSamples() {
    return std::filesystem::is_directory(samplesDir() / "rtfd_packages");
}

// GTEST_SKIP returns from the function it stands in, so use this directly in a test body; inside a
// helper it would leave only the helper. Names are fully qualified so that it works from other
// namespaces.
#define QUILLET_REQUIRE_SAMPLES()           \
    if (!::quillet::testing::haveSamples()) \
    GTEST_SKIP() << "samples not found at " << ::quillet::testing::samplesDir()

// A file that cannot be opened gives empty bytes, not an error, so a wrong path shows up only in
// later checks.
inline Bytes readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The view does not own the bytes. Passing view(writeRtf(t)) straight into a call works because
// the temporary lives until the full expression ends, but storing that view would leave it
// dangling.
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
// What plain text shows of a read text: its plain text (table rows as tab-separated lines)
// less hidden characters.
inline std::u16string shownText(const AttributedText& t) {
    // Run positions are used as indexes into the plain text, so this relies on plainText() keeping
    // each character at its position in the model.
    const std::u16string plain = t.plainText();
    std::u16string shown;
    for (const auto& run : t.characterRuns()) {
        if (!run.attributes.hidden) shown.append(plain, run.start, run.length);
    }
    return shown;
}
inline std::string utf8(const std::u16string& s) {
    return toUtf8(s);
}

}  // namespace quillet::testing

namespace quillet {

inline std::string describe(const std::optional<Color>& c) {
    // Keeps an unset colour apart from a set one that is fully transparent black.
    if (!c) return "none";
    return "(" + std::to_string(c->r) + "," + std::to_string(c->g) + "," + std::to_string(c->b) + "," +
           std::to_string(c->a) + ")";
}

inline void PrintTo(const CharAttributes& a, std::ostream* os) {
    *os << "{font=" << a.fontName << " family=" << a.fontFamily << " size=" << a.fontSize << " b=" << a.bold
        << " i=" << a.italic << " ul=" << static_cast<int>(a.underline) << " st=" << a.strikethrough
        << " fg=" << describe(a.foreground) << " bg=" << describe(a.background)
        << " ulc=" << describe(a.underlineColor) << " stc=" << describe(a.strikethroughColor)
        << " sup=" << a.superscript << " base=" << a.baselineOffset << " link=" << a.link << "}";
}

inline void PrintTo(const CharRun& r, std::ostream* os) {
    *os << "[" << r.start << "+" << r.length << " ";
    // Picks the CharAttributes overload above, which therefore has to be declared first.
    PrintTo(r.attributes, os);
    *os << "]\n";
}

inline void PrintTo(const ParagraphAttributes& p, std::ostream* os) {
    *os << "{align=" << static_cast<int>(p.alignment) << " first=" << p.firstLineHeadIndent
        << " head=" << p.headIndent << " tail=" << p.tailIndent << " before=" << p.spacingBefore
        << " after=" << p.spacingAfter << " mult=" << p.lineHeightMultiple << " min=" << p.minimumLineHeight
        << " max=" << p.maximumLineHeight << " deftab=" << p.defaultTabInterval << " tabs=";
    for (const auto& t : p.tabStops) *os << t.location << "/" << static_cast<int>(t.kind) << ",";
    *os << " list=" << p.listItem.list << "/" << p.listItem.level << "/" << p.listItem.markerFormat << "/"
        << p.listItem.start << (p.listItem.checked ? "/checked" : "");
    // Level 0 means no heading and prints nothing.
    if (p.headingLevel) *os << " h" << p.headingLevel;
    if (p.codeBlock) *os << " code=" << p.codeLanguage;
    for (const auto& c : p.cells) {
        *os << " cell{t" << c.table << " r" << c.row << " c" << c.column << " span" << c.rowSpan << "x"
            << c.columnSpan << " w" << c.width << (c.widthInPercent ? "%" : "") << " h" << c.minimumHeight
            << " pad" << c.padding.left << "," << c.padding.top << "," << c.padding.right << ","
            << c.padding.bottom << " borders";
        // Borders come in the same order as the padding: left, top, right, bottom. Pointers avoid
        // copying each border.
        for (const auto* b : {&c.left, &c.top, &c.right, &c.bottom})
            *os << " " << b->width << describe(b->color);
        *os << " bg" << describe(c.background) << " va" << static_cast<int>(c.verticalAlignment) << "}";
    }
    *os << "}";
}

inline void PrintTo(const ParagraphRun& r, std::ostream* os) {
    *os << "[" << r.start << "+" << r.length << " ";
    PrintTo(r.attributes, os);
    *os << "]\n";
}

}  // namespace quillet
