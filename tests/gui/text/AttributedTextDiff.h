/*
 * Checks run from cheap to detailed: characters, then length, then the attributes and attachment
 * at each position, stopping at the first mismatch. The order matters, because once text and
 * length agree one index is valid in both texts. Tests compare the result with "", so a failure
 * prints the explanation itself.
 */
#pragma once

// Compares two attributed texts and names the first difference with its position, so that a
// failed round trip says which attribute of which character was lost.

#include <iomanip>
#include <sstream>
#include <string>

#include "core/text/AttributedText.h"
#include "tests/core/text/TextTestSupport.h"

namespace quillet::testing {

// The cast makes the stream print a number, so std::hex applies: a newline gives U+A, without zero
// padding.
inline std::string hex(char16_t u) {
    std::ostringstream s;
    s << "U+" << std::hex << std::uppercase << static_cast<int>(u);
    return s.str();
}

template <typename T>
std::string printed(const T& v) {
    std::ostringstream s;
    // Seventeen significant digits tell any two different doubles apart, so unequal values do not
    // print alike.
    s << std::setprecision(17);
    PrintTo(v, &s);
    return s.str();
}

// Empty when equal.
inline std::string firstDifference(const AttributedText& expected, const AttributedText& actual) {
    const auto& a = expected.text();
    const auto& b = actual.text();
    // "abc" against "abXd" is reported as character 2; "abc" against "abcd" passes here and fails
    // on length.
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] != b[i])
            return "character " + std::to_string(i) + ": expected " + hex(a[i]) + ", got " + hex(b[i]);
    }
    if (a.size() != b.size())
        return "length: expected " + std::to_string(a.size()) + ", got " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto& ca = expected.characterAttributesAt(i);
        const auto& cb = actual.characterAttributesAt(i);
        if (!(ca == cb))
            return "character attributes at " + std::to_string(i) + ":\n  expected " + printed(ca) +
                   "\n  got      " + printed(cb);
        const auto& pa = expected.paragraphAttributesAt(i);
        const auto& pb = actual.paragraphAttributesAt(i);
        if (!(pa == pb))
            return "paragraph attributes at " + std::to_string(i) + ":\n  expected " + printed(pa) +
                   "\n  got      " + printed(pb);
        const Attachment* xa = expected.attachmentAt(i);
        const Attachment* xb = actual.attachmentAt(i);
        // Negation reduces both pointers to present or absent. Past this line both are null or
        // both are set, so testing xa alone also guards xb.
        if (!xa != !xb) return "attachment at " + std::to_string(i) + (xa ? " lost" : " appeared");
        if (xa && !(*xa == *xb)) {
            std::ostringstream s;
            s << "attachment at " << i << ": expected " << xa->fileName << " "
              << (xa->data ? xa->data->size() : 0) << " bytes " << xa->width << "x" << xa->height << ", got "
              << xb->fileName << " " << (xb->data ? xb->data->size() : 0) << " bytes " << xb->width << "x"
              << xb->height;
            return s.str();
        }
    }
    // For two empty texts the loops above do nothing, so this is their only check.
    if (!(expected == actual)) return "runs differ in shape though every position agrees";
    return {};
}

}  // namespace quillet::testing
