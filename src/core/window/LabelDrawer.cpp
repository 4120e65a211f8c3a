/*
 * Builds the display lists for category labels and works out what a label shows and how large its
 * cell picture is. Each label drawer starts from an empty list of the given size, adds its
 * background shapes, then passes the string through placeText, which shortens it and adds at most
 * one text run. The content functions lead from the selection to a note, to its category, to a
 * name and two colours, with a fallback for what is missing on the way. Nothing here keeps state
 * between calls.
 */
#include "core/window/LabelDrawer.h"

#include <cmath>
#include <limits>

#include "core/app/AppDefaults.h"
#include "core/model/ArrayController.h"
#include "core/platform/PlatformStrings.h"
#include "core/platform/UserDefaults.h"
#include "core/storage/ColorConversion.h"

namespace quillet {

namespace {

constexpr Color kBlack{0, 0, 0, 1};

// Whole points of a width, cut toward zero and kept inside 32 bits.
std::int32_t truncated(double v) {
    // NaN has to be caught first: it fails both range tests below and would reach the cast, which
    // is undefined for values that do not fit the integer type.
    if (!(v == v)) return 0;  // NaN
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

LabelDisplayList emptyList(std::int32_t width, std::int32_t height) {
    LabelDisplayList list;
    list.width = width;
    list.height = height;
    return list;
}

// No stroke is set, so the shape is drawn without an outline.
LabelShape filled(LabelShape::Kind kind, LabelRect rect, const Color& fill) {
    LabelShape s;
    s.kind = kind;
    s.rect = rect;
    s.fill = fill;
    return s;
}

LabelShape filledPolygon(std::vector<LabelPoint> points, const Color& fill) {
    LabelShape s;
    s.kind = LabelShape::Kind::Polygon;
    s.points = std::move(points);
    s.fill = fill;
    return s;
}

// The string shortened to `fitWidth` points and placed in `rect`; nothing when no text is left.
void placeText(LabelDisplayList& list, std::string_view string, const LabelAttributes& attributes,
               LabelRect rect, std::int32_t fitWidth, const TextMeasurer& measurer) {
    std::string text = PlatformStrings::trimStringToFitPixelLengthWithAttributes(string, fitWidth,
                                                                                 attributes.font, measurer);
    // The background shapes are already in the list, so a label whose text vanishes still shows
    // its colour.
    if (text.empty()) return;
    list.texts.push_back(
        {std::move(text), rect, attributes.font, attributes.foregroundColor.value_or(kBlack), fitWidth});
}

// The text placement shared by the band and the rounded rectangle: inset by 0.6 of the
// rounded end on either side, one point in from the left and up from the bottom.
void placeBandText(LabelDisplayList& list, std::string_view string, const LabelAttributes& attributes,
                   std::int32_t w, std::int32_t h, const TextMeasurer& measurer) {
    // Integer division, so an odd height loses half a point. For w 100 and h 17, half is 8 and k
    // 4.8: the text starts at x 5.8, its rectangle is 88.4 wide, and the string is fitted to 88
    // whole points.
    const std::int32_t half = h / 2;
    const double k = half * 0.6;
    const double textWidth = w - 2 * k - 2;
    placeText(list, string, attributes, {1 + k, 1, textWidth, static_cast<double>(h)}, truncated(textWidth),
              measurer);
}

}  // namespace

LabelDisplayList LabelDrawer::drawStringAttrDictionaryWidthHeightBackColorForeColor(
    std::string_view string, const LabelAttributes& attributes, std::int32_t w, std::int32_t h,
    const Color& backColor, const Color&, const TextMeasurer& measurer) {
    LabelDisplayList list = emptyList(w, h);
    const std::int32_t half = h / 2;
    const double dw = w, dh = h;
    // The three shapes overlap to form one band, so no seam shows between them in an opaque
    // colour. For w 100 and h 16 the rectangle runs from x 9 to 93, the left oval from 1 to 17 and
    // the right oval from 82 to 98.
    list.shapes.push_back(filled(LabelShape::Kind::Rect, {half + 1.0, 0, dw - dh, dh}, backColor));
    list.shapes.push_back(filled(LabelShape::Kind::Oval, {1, 0, dh, dh}, backColor));
    list.shapes.push_back(filled(LabelShape::Kind::Oval, {dw - dh - 2, 0, dh, dh}, backColor));
    placeBandText(list, string, attributes, w, h, measurer);
    return list;
}

LabelDisplayList TagLabelDrawer::drawStringAttrDictionaryWidthHeightBackColorForeColor(
    const std::optional<std::string>& string, const LabelAttributes& attributes, std::int32_t w,
    std::int32_t h, const Color& backColor, const Color&, const TextMeasurer& measurer) {
    LabelDisplayList list = emptyList(w, h);
    const std::int32_t half = h / 2;
    // Covers x 1 to w - 2, the same extent as the band of LabelDrawer. The radius is half the
    // height in whole points, which makes the ends round: 8 for a height of 16 or 17.
    LabelShape shape =
        filled(LabelShape::Kind::RoundedRect, {1, 0, w - 3.0, static_cast<double>(h)}, backColor);
    shape.xRadius = shape.yRadius = half;
    list.shapes.push_back(std::move(shape));
    // A missing string takes the path of an empty one, so the shape is drawn either way.
    placeBandText(list, string ? std::string_view(*string) : std::string_view(), attributes, w, h, measurer);
    return list;
}

LabelDisplayList TagLabelDrawer::drawLeftArrowStringAttrDictionaryWidthHeightBackColorForeColor(
    std::string_view string, const LabelAttributes& attributes, std::int32_t w, std::int32_t h,
    const Color& backColor, const Color&, const TextMeasurer& measurer) {
    LabelDisplayList list = emptyList(w, h);
    const double dw = w, dh = h, mid = 0.5 * dh;
    // The path starts at the tip on the left edge and goes round by the top. For w 100 the tip is
    // at x 1, the body's corners are at 7 and 97, and the notch on the right reaches in to 91; the
    // text gets x 8 to 92.
    list.shapes.push_back(
        filledPolygon({{1, mid}, {7, dh}, {dw - 3, dh}, {dw - 9, mid}, {dw - 3, 0}, {7, 0}}, backColor));
    // The text is drawn in the attributes' colour; the current colour set before it is not used.
    placeText(list, string, attributes, {8, 1, dw - 16, dh}, w - 16, measurer);
    return list;
}

LabelDisplayList TagLabelDrawer::drawRightArrowStringAttrDictionaryWidthHeightBackColorForeColor(
    std::string_view string, const LabelAttributes& attributes, std::int32_t w, std::int32_t h,
    const Color& backColor, const Color&, const TextMeasurer& measurer) {
    LabelDisplayList list = emptyList(w, h);
    const double dw = w, dh = h, mid = 0.5 * dh;
    // The left arrow's outline mirrored: for w 100 the notch is at x 7, the right corners are at
    // 91 and the tip at 97. The text starts at 8, just past the notch.
    list.shapes.push_back(
        filledPolygon({{7, mid}, {1, dh}, {dw - 9, dh}, {dw - 3, mid}, {dw - 9, 0}, {1, 0}}, backColor));
    placeText(list, string, attributes, {8, 1, dw - 16, dh}, w - 16, measurer);
    return list;
}

LabelDisplayList WhiteView::drawRect(double width, double height) {
    LabelDisplayList list;
    list.width = width;
    list.height = height;
    // The white fill goes in before the frame because shapes are painted in list order; the other
    // way round it would cover the inner half of the outline.
    list.shapes.push_back(filled(LabelShape::Kind::Rect, {0, 0, width, height}, Color{1, 1, 1, 1}));
    LabelShape frame;
    frame.kind = LabelShape::Kind::Rect;
    frame.rect = {0, 0, width, height};
    frame.stroke = Color{0.5, 0.5, 0.5, 1};  // the platform's gray
    list.shapes.push_back(std::move(frame));
    return list;
}

// --- What a category label shows ------------------------------------------------------------------

namespace {

Color colorOf(const CategoryRecord& category, std::string_view k) {
    RecordPtr dict = category.get(k).asMap();
    // The fallback has alpha 0 as well, so a category without this colour map gets a transparent
    // colour and not black.
    return dict ? ColorConversion::colorFromDict(*dict) : Color{0, 0, 0, 0};
}

}  // namespace

LabelContent labelContentForCategory(const CategoryRecord* category) {
    if (!category) return {std::string(), Color{0, 0, 0, 0}, Color{0, 0, 0, 0}};
    const std::string* name = category->get(key::cat_category).asString();
    return {name ? *name : std::string(), colorOf(*category, key::cat_backColor),
            colorOf(*category, key::cat_textColor)};
}

LabelContent labelContentForNote(const NoteRecord& note) {
    RecordPtr category = note.get(key::categoryPtr).asRecord();
    // The pointer may be null for a note without a category; labelContentForCategory turns that
    // into an empty, transparent label.
    return labelContentForCategory(category.get());
}

std::optional<LabelContent> currentNoteLabel(const ArrayController& notes) {
    auto row = notes.selectionIndex();
    // The index is checked against the arranged objects before it is used, so a selection past
    // their end counts as none.
    if (!row || *row >= notes.arrangedObjects().size()) return std::nullopt;
    return labelContentForNote(*notes.arrangedObjects()[*row]);
}

std::optional<LabelCellGeometry> labelCellGeometry(double columnWidth, double rowHeight) {
    const std::int32_t pictureWidth = truncated(columnWidth - 2);
    const std::int32_t pictureHeight = truncated(rowHeight - 2);
    // Tested after cutting to whole points: a column 2.9 wide leaves 0.9, which becomes 0 and
    // gives none, while a width of 3 leaves a picture of 1.
    if (pictureWidth <= 0 || pictureHeight <= 0) return std::nullopt;
    // The picture size keeps its fractions while the label size is whole: a column of 100.5 and a
    // row of 19 give a picture of 98.5 by 17 and a label of 100 by 17.
    return LabelCellGeometry{columnWidth - 2, rowHeight - 2, truncated(columnWidth), pictureHeight};
}

FontDescription labelCellFont(const UserDefaults& defaults, const FontManager& fonts) {
    // A family that is not installed (the macOS default, a preferences file from another
    // machine): the desktop's font of its kind.
    return fonts.preferredFont(defaults.stringForKey(prefs::kTableFontFamily),
                               defaults.doubleForKey(prefs::kTableFontSize));
}

}  // namespace quillet
