#pragma once

// Fonts and text measuring on Qt.
//
// Units: a length in the core (a column width, a frame, a measured width) is one logical
// (device-independent) pixel on screen, and a font size is a Qt point size, so a
// FontDescription of 12 is the QFont of point size 12 that every widget draws with. Widths come
// from QFontMetricsF of that font in logical pixels, which is what a widget drawing the same
// text in the same font takes up. Widgets make their QFont through qFontFromDescription() so
// that measuring and drawing agree.

#include <QFont>
#include <QFontMetricsF>
#include <mutex>
#include <optional>
#include <utility>

#include "core/platform/Fonts.h"
#include "core/platform/TextMeasurer.h"

namespace quillet::gui {

QFont qFontFromDescription(const FontDescription& font);
FontDescription descriptionFromQFont(const QFont& font);

class FontMetricsMeasurer : public TextMeasurer {
  public:
    double widthOfString(std::string_view utf8, const FontDescription& font) const override;

  private:
    // Trimming a title to fit measures it again and again in one font: keep that font's metrics.
    mutable std::mutex mutex_;
    mutable std::optional<std::pair<FontDescription, QFontMetricsF>> last_;
};

// The families of QFontDatabase (without the system's private ones), each once and without the
// foundry Qt adds where two foundries make a family ("Noto Sans [GOOG]"), sorted as a menu lists
// them; bold and italic faces as the database has them (a family whose styles include no bold,
// or no italic, one is left unchanged: no synthetic faces).
class SystemFonts : public FontManager {
  public:
    std::vector<std::string> availableFontFamilies() const override;
    FontDescription convertToBold(const FontDescription& font) const override;
    FontDescription convertToItalic(const FontDescription& font) const override;
    // The desktop's general font family at `size` (12 when the size is not a positive number).
    FontDescription userFontOfSize(double size) const override;
    // The desktop's interface font (Qt's system font) and Fontconfig's sans-serif, serif and
    // monospace, as the families they resolve to.
    std::string genericFamily(GenericFamily kind) const override;

    // Whether the family has a face with these traits.
    static bool hasFace(const std::string& family, bool bold, bool italic);
};

}  // namespace quillet::gui
