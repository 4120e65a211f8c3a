#pragma once

// Category labels: a filled shape in the category's background colour with its name written
// over it, shortened with ".." when it does not fit. The drawers compute what to draw as a
// display list (shapes and text runs, in points); a renderer (the Qt one lives in the GUI)
// turns it into pixels. The coordinates are those of the label area: origin at its
// bottom-left corner, y pointing up. A text run is laid out from the top edge of its
// rectangle downward, as the platform's text drawing into a rectangle does.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/Fonts.h"
#include "core/platform/TextMeasurer.h"
#include "core/storage/Records.h"
#include "core/value/Color.h"

namespace quillet {

class ArrayController;
class UserDefaults;

struct LabelPoint {
    double x = 0, y = 0;
    bool operator==(const LabelPoint&) const = default;
};

struct LabelRect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const LabelRect&) const = default;
};

struct LabelShape {
    enum class Kind {
        Rect,         // `rect`
        Oval,         // the oval inscribed in `rect`
        RoundedRect,  // `rect` with corner radii `xRadius`, `yRadius`
        Polygon,      // closed path through `points`
    };
    Kind kind = Kind::Rect;
    LabelRect rect;
    double xRadius = 0, yRadius = 0;
    std::vector<LabelPoint> points;
    // Filled with `fill` when set; its outline stroked with `stroke` (`lineWidth` wide,
    // centred on the outline) when set.
    std::optional<Color> fill;
    std::optional<Color> stroke;
    double lineWidth = 1;

    bool operator==(const LabelShape&) const = default;
};

struct LabelText {
    std::string text;  // already shortened to fit
    LabelRect rect;    // the text starts at the top edge (rect.y + rect.height)
    FontDescription font;
    Color color;
    // The width in whole points the text was fitted to.
    std::int32_t fitWidth = 0;

    // Where the first line's top-left corner sits.
    LabelPoint origin() const { return {rect.x, rect.y + rect.height}; }
    bool operator==(const LabelText&) const = default;
};

// What to draw, back to front: every shape, then every text run.
struct LabelDisplayList {
    double width = 0, height = 0;  // the label area
    std::vector<LabelShape> shapes;
    std::vector<LabelText> texts;
};

// The text attributes a label is measured and drawn with. A text without a foreground colour
// is drawn black, whatever colour the shape was filled with.
struct LabelAttributes {
    FontDescription font;
    std::optional<Color> foregroundColor;
};

// A band between two round ends.
class LabelDrawer {
  public:
    static LabelDisplayList drawStringAttrDictionaryWidthHeightBackColorForeColor(
        std::string_view string, const LabelAttributes& attributes, std::int32_t width, std::int32_t height,
        const Color& backColor, const Color& foreColor,
        const TextMeasurer& measurer = TextMeasurer::shared());
};

// A rounded rectangle, and tags pointing left or right.
class TagLabelDrawer {
  public:
    // A missing string is drawn as the empty string.
    static LabelDisplayList drawStringAttrDictionaryWidthHeightBackColorForeColor(
        const std::optional<std::string>& string, const LabelAttributes& attributes, std::int32_t width,
        std::int32_t height, const Color& backColor, const Color& foreColor,
        const TextMeasurer& measurer = TextMeasurer::shared());
    static LabelDisplayList drawLeftArrowStringAttrDictionaryWidthHeightBackColorForeColor(
        std::string_view string, const LabelAttributes& attributes, std::int32_t width, std::int32_t height,
        const Color& backColor, const Color& foreColor,
        const TextMeasurer& measurer = TextMeasurer::shared());
    static LabelDisplayList drawRightArrowStringAttrDictionaryWidthHeightBackColorForeColor(
        std::string_view string, const LabelAttributes& attributes, std::int32_t width, std::int32_t height,
        const Color& backColor, const Color& foreColor,
        const TextMeasurer& measurer = TextMeasurer::shared());
};

// A plain area filled white and framed in gray.
class WhiteView {
  public:
    static LabelDisplayList drawRect(double width, double height);
};

// --- What a category label shows ------------------------------------------------------------------

struct LabelContent {
    std::string text;
    Color backColor;
    Color textColor;
    bool operator==(const LabelContent&) const = default;
};

// A category's label: its name (empty when it has none) in its colours. A missing category or
// colour map reads as all components 0, which draws nothing visible.
LabelContent labelContentForCategory(const CategoryRecord* category);
// The label of a note's category.
LabelContent labelContentForNote(const NoteRecord& note);
// The label of the first selected note; none when nothing is selected (nothing is drawn).
std::optional<LabelContent> currentNoteLabel(const ArrayController& notes);

// How a table cell holds its label picture: the picture is two points narrower and shorter
// than the column and row; the label is drawn at the column's full width (one point more on
// the right than the picture shows) and at the picture's height, both cut to whole points.
struct LabelCellGeometry {
    double imageWidth = 0, imageHeight = 0;
    std::int32_t labelWidth = 0, labelHeight = 0;
    bool operator==(const LabelCellGeometry&) const = default;
};
// None when the picture would have no area: the cell keeps the picture it had.
std::optional<LabelCellGeometry> labelCellGeometry(double columnWidth, double rowHeight);

// The font of the category view's label.
inline constexpr double kCategoryViewFontSize = 13;
// The font of the label cells: the table-font preferences. A family that is not installed
// gives the system's user font at that size.
FontDescription labelCellFont(const UserDefaults& defaults, const FontManager& fonts);

}  // namespace quillet
