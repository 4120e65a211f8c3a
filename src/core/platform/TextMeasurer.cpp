/*
 * Keeps the process-wide text measurer and implements one that computes widths without a real
 * font. shared() fills an empty slot with that one, so setShared(nullptr) restores it on the next
 * call.
 */
#include "core/platform/TextMeasurer.h"

#include <cstddef>
#include <cstdint>

namespace quillet {

namespace {

std::shared_ptr<const TextMeasurer>& slot() {
    static std::shared_ptr<const TextMeasurer> m;
    return m;
}

}  // namespace

const TextMeasurer& TextMeasurer::shared() {
    auto& s = slot();
    if (!s) s = std::make_shared<HeadlessTextMeasurer>();
    // The slot owns the measurer: after setShared this reference may dangle unless someone else
    // holds it.
    return *s;
}

void TextMeasurer::setShared(std::shared_ptr<const TextMeasurer> measurer) {
    slot() = std::move(measurer);
}

double HeadlessTextMeasurer::widthOfString(std::string_view utf8, const FontDescription& font) const {
    std::size_t characters = 0;
    for (char ch : utf8) {
        // Count every byte that starts a code point (continuation bytes are 10xxxxxx).
        if ((static_cast<std::uint8_t>(ch) & 0xC0) != 0x80) ++characters;
    }
    // At font size 12 a character is 6 points wide, so "né" (three bytes, two characters) measures
    // 12.
    double w = characterWidth_ > 0 ? characterWidth_ : font.size / 2;
    return static_cast<double>(characters) * w;
}

}  // namespace quillet
