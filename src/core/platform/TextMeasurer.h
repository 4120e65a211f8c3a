#pragma once

// Measuring text: the width, in points, of a string drawn in a font.

#include <memory>
#include <string_view>

#include "core/platform/Fonts.h"

namespace quillet {

class TextMeasurer {
  public:
    virtual ~TextMeasurer() = default;
    // Width of the UTF-8 string drawn on one line in `font`.
    virtual double widthOfString(std::string_view utf8, const FontDescription& font) const = 0;

    static const TextMeasurer& shared();
    static void setShared(std::shared_ptr<const TextMeasurer> measurer);
};

// Every character (code point) is equally wide: `characterWidth` points, or half the font size
// when that is 0. Bold adds nothing. Deterministic, so that tests can compute what fits.
class HeadlessTextMeasurer : public TextMeasurer {
  public:
    explicit HeadlessTextMeasurer(double characterWidth = 0) : characterWidth_(characterWidth) {}
    double widthOfString(std::string_view utf8, const FontDescription& font) const override;

  private:
    double characterWidth_;
};

}  // namespace quillet
