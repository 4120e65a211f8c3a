#pragma once

// Draws the category labels' display lists with QPainter. Label geometry is in points and a
// point is one logical (device-independent) pixel; the fonts of the labels are sized in the
// same unit, so that what the drawers measured is what gets drawn. Drawing is antialiased and
// stays in logical coordinates, so a high-density screen (or an image with a device pixel
// ratio) gets crisp edges and text at its own resolution.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>

#include "core/platform/Fonts.h"
#include "core/platform/TextMeasurer.h"
#include "core/value/Color.h"
#include "core/window/LabelDrawer.h"

class QPainter;

namespace quillet::gui {

// The QFont of a font description whose size counts logical pixels.
QFont labelQFont(const FontDescription& font);

QColor toQColor(const Color& color);
Color fromQColor(const QColor& color);

// Widths of text as labelQFont draws it.
class LabelTextMeasurer : public TextMeasurer {
  public:
    double widthOfString(std::string_view utf8, const FontDescription& font) const override;
    // One shared instance: measuring needs no state.
    static const LabelTextMeasurer& instance();
};

// Draws the list with the painter's origin at the top-left corner of the label area (the
// lists count y upward from the bottom edge; this flips them). Leaves the painter as it was.
void paintLabel(QPainter& painter, const LabelDisplayList& list);

// A transparent picture of `size` logical pixels at `devicePixelRatio`, the list drawn into
// it from its top-left corner; parts of the label outside the picture are cut off.
QImage renderLabelImage(const LabelDisplayList& list, QSizeF size, qreal devicePixelRatio);

}  // namespace quillet::gui
