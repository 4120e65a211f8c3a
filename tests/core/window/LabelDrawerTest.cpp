/*
 * Checks label drawing without a screen. The drawers turn a string, its attributes, a width and a
 * height into a display list of shapes and text runs, which the tests compare with expected
 * numbers. A measurer that gives every character the same width makes the fitting of text exact.
 * The later tests cover what feeds a label: the text and colours read from a category, a note or
 * the selection, and the size and font worked out for a table cell.
 */
#include <gtest/gtest.h>

#include "core/model/ArrayController.h"
#include "core/model/CategoryArrayController.h"
#include "core/platform/Fonts.h"
#include "core/platform/TextMeasurer.h"
#include "core/platform/UserDefaults.h"
#include "core/window/LabelDrawer.h"

using namespace quillet;

namespace {

using Kind = LabelShape::Kind;

// The three channels differ from each other and from the text colour, so a swapped channel or a
// fill in the wrong colour fails the comparisons.
const Color kBack{0.2, 0.4, 0.6, 1};
const Color kFore{1, 1, 1, 1};
// Every character 4 points wide.
const HeadlessTextMeasurer kMeasurer(4);
// This colour equals the foreColor argument that band and rounded pass, so those two can't show
// which one the text took. TextWithoutAColourIsBlack tells them apart.
const LabelAttributes kAttributes{FontDescription{"Sans", 13}, kFore};

LabelDisplayList band(std::string_view s, int w, int h) {
    return LabelDrawer::drawStringAttrDictionaryWidthHeightBackColorForeColor(s, kAttributes, w, h, kBack,
                                                                              kFore, kMeasurer);
}
// Takes an optional, unlike band, so that a missing string can be passed as something other than
// an empty one.
LabelDisplayList rounded(const std::optional<std::string>& s, int w, int h) {
    return TagLabelDrawer::drawStringAttrDictionaryWidthHeightBackColorForeColor(s, kAttributes, w, h, kBack,
                                                                                 kFore, kMeasurer);
}

}  // namespace

// The expected shapes follow from w, h and half, which is h / 2 in whole numbers. The circles have
// diameter h, the left one at x 1 and the right one at w - h - 2. The body starts at half + 1 and
// is w - h wide. For 100 by 16 the right circle is at 82 and the body runs from 9 with width 84.
TEST(LabelDrawer, BandIsARectangleBetweenTwoCircles) {
    struct Case {
        int w, h;
        LabelRect body, left, right, text;
        int fit;
    };
    // Text is inset by 1 + k on both sides, with k = 0.6 * half. At height 16, k is 4.8, so x is
    // 5.8 and the width is 100 - 11.6 = 88.4. The last number is that width cut to whole points,
    // 88.
    const Case cases[] = {
        {100, 16, {9, 0, 84, 16}, {1, 0, 16, 16}, {82, 0, 16, 16}, {5.8, 1, 88.4, 16}, 88},
        // An odd height: half is 7, so the inset k is 4.2.
        {100, 15, {8, 0, 85, 15}, {1, 0, 15, 15}, {83, 0, 15, 15}, {5.2, 1, 89.6, 15}, 89},
        {60, 20, {11, 0, 40, 20}, {1, 0, 20, 20}, {38, 0, 20, 20}, {7, 1, 46, 20}, 46},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        LabelDisplayList list = band("Work", c.w, c.h);
        // An ASSERT, because the lines below index three shapes and must not run on a shorter
        // list.
        ASSERT_EQ(list.shapes.size(), 3u);
        EXPECT_EQ(list.shapes[0].kind, Kind::Rect);
        EXPECT_EQ(list.shapes[0].rect, c.body);
        EXPECT_EQ(list.shapes[1].kind, Kind::Oval);
        EXPECT_EQ(list.shapes[1].rect, c.left);
        EXPECT_EQ(list.shapes[2].kind, Kind::Oval);
        EXPECT_EQ(list.shapes[2].rect, c.right);
        for (const auto& s : list.shapes) EXPECT_EQ(s.fill, kBack);
        ASSERT_EQ(list.texts.size(), 1u);
        // x and width come from multiplying by a fraction, so they are compared with a tolerance;
        // y and height are whole numbers and must match exactly.
        EXPECT_NEAR(list.texts[0].rect.x, c.text.x, 1e-9);
        EXPECT_EQ(list.texts[0].rect.y, c.text.y);
        EXPECT_NEAR(list.texts[0].rect.width, c.text.width, 1e-9);
        EXPECT_EQ(list.texts[0].rect.height, c.text.height);
        EXPECT_EQ(list.texts[0].fitWidth, c.fit);
        EXPECT_EQ(list.texts[0].text, "Work");
        EXPECT_EQ(list.texts[0].color, kFore);
        // The text hangs from the top edge of its rectangle: one point above the label.
        EXPECT_EQ(list.texts[0].origin().y, c.h + 1.0);
    }
}

// The shape starts at x 1 and is w - 3 wide. Halving drops the remainder, so height 15 gives
// radius 7 and height 1 gives 0. With half at 0 the text inset shrinks to its minimum of 1, which
// leaves 40 - 2 = 38 points to fit the text.
TEST(LabelDrawer, RoundedRectangleUsesHalfTheHeightAsRadius) {
    struct Case {
        int w, h;
        LabelRect shape;
        double radius;
        double textX;
        int fit;
    };
    const Case cases[] = {
        {100, 16, {1, 0, 97, 16}, 8, 5.8, 88},
        {100, 15, {1, 0, 97, 15}, 7, 5.2, 89},
        {40, 1, {1, 0, 37, 1}, 0, 1, 38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        LabelDisplayList list = rounded(std::string("Home"), c.w, c.h);
        ASSERT_EQ(list.shapes.size(), 1u);
        EXPECT_EQ(list.shapes[0].kind, Kind::RoundedRect);
        EXPECT_EQ(list.shapes[0].rect, c.shape);
        EXPECT_EQ(list.shapes[0].xRadius, c.radius);
        EXPECT_EQ(list.shapes[0].yRadius, c.radius);
        EXPECT_EQ(list.shapes[0].fill, kBack);
        ASSERT_EQ(list.texts.size(), 1u);
        EXPECT_NEAR(list.texts[0].rect.x, c.textX, 1e-9);
        EXPECT_EQ(list.texts[0].fitWidth, c.fit);
    }
}

TEST(LabelDrawer, ArrowTagsArePolygonsWithTextInside) {
    LabelDisplayList left = TagLabelDrawer::drawLeftArrowStringAttrDictionaryWidthHeightBackColorForeColor(
        "Admin", kAttributes, 100, 16, kBack, kFore, kMeasurer);
    LabelDisplayList right = TagLabelDrawer::drawRightArrowStringAttrDictionaryWidthHeightBackColorForeColor(
        "Admin", kAttributes, 100, 16, kBack, kFore, kMeasurer);
    ASSERT_EQ(left.shapes.size(), 1u);
    ASSERT_EQ(right.shapes.size(), 1u);
    EXPECT_EQ(left.shapes[0].kind, Kind::Polygon);
    // The order of the points matters to this comparison. The left arrow starts at its tip,
    // halfway up at x 1, and its fourth point is the notch in the right side at w - 9 = 91. The
    // slanted edges are 6 points deep.
    EXPECT_EQ(left.shapes[0].points,
              (std::vector<LabelPoint>{{1, 8}, {7, 16}, {97, 16}, {91, 8}, {97, 0}, {7, 0}}));
    // The mirror image of the left arrow, each x becoming 98 - x, but the list starts at the notch
    // (7, 8) instead of the tip, which comes fourth.
    EXPECT_EQ(right.shapes[0].points,
              (std::vector<LabelPoint>{{7, 8}, {1, 16}, {91, 16}, {97, 8}, {91, 0}, {1, 0}}));
    for (const auto* list : {&left, &right}) {
        ASSERT_EQ(list->texts.size(), 1u);
        // Both directions use the same text box, 8 points in from each side: 100 - 16 = 84. That
        // is already whole, so the fit width equals it.
        EXPECT_EQ(list->texts[0].rect, (LabelRect{8, 1, 84, 16}));
        EXPECT_EQ(list->texts[0].fitWidth, 84);
    }
    // An odd height puts the points at the exact middle.
    LabelDisplayList odd = TagLabelDrawer::drawLeftArrowStringAttrDictionaryWidthHeightBackColorForeColor(
        "x", kAttributes, 50, 15, kBack, kFore, kMeasurer);
    EXPECT_EQ(odd.shapes[0].points[0], (LabelPoint{1, 7.5}));
    EXPECT_EQ(odd.shapes[0].points[3], (LabelPoint{41, 7.5}));
}

// Text exactly as wide as the space still fits, as the first row shows. In the 20 point row even
// "H.." needs 12 points and only 8 are there, so the result may be wider than the space.
TEST(LabelDrawer, TextThatDoesNotFitIsShortenedWithTwoDots) {
    struct Case {
        std::optional<std::string> text;
        int w;
        std::optional<std::string> drawn;  // none: no text run
    };
    // Rounded, height 16: fitted to w - 11.6 cut to whole points, at 4 points a character.
    const Case cases[] = {
        {"Household", 48, "Household"},  // 36 points in 36
        {"Household", 47, "Househ.."},   // 35: "Househo.." would be 36
        {"Household", 20, "H.."},        // 8: one character is always kept
        {"", 100, std::nullopt},
        {std::nullopt, 100, std::nullopt},  // a missing string: the shape alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(none)") + " in " + std::to_string(c.w));
        LabelDisplayList list = rounded(c.text, c.w, 16);
        EXPECT_EQ(list.shapes.size(), 1u);
        if (!c.drawn) {
            EXPECT_TRUE(list.texts.empty());
            // No run exists to index here, and the size check below would fail.
            continue;
        }
        ASSERT_EQ(list.texts.size(), 1u);
        EXPECT_EQ(list.texts[0].text, *c.drawn);
    }
}

TEST(LabelDrawer, TextWithoutAColourIsBlack) {
    // White is still passed as foreColor, yet the text must come out black: the argument does not
    // replace a colour missing from the attributes.
    LabelAttributes noColour{FontDescription{"Sans", 13}, std::nullopt};
    LabelDisplayList list = LabelDrawer::drawStringAttrDictionaryWidthHeightBackColorForeColor(
        "Work", noColour, 100, 16, kBack, kFore, kMeasurer);
    ASSERT_EQ(list.texts.size(), 1u);
    EXPECT_EQ(list.texts[0].color, (Color{0, 0, 0, 1}));
}

TEST(LabelDrawer, WhiteViewIsFilledWhiteAndFramedGray) {
    // Two separate shapes in a fixed order: the first has a fill and no stroke, the second a
    // stroke and no fill.
    LabelDisplayList list = WhiteView::drawRect(30, 20);
    ASSERT_EQ(list.shapes.size(), 2u);
    EXPECT_EQ(list.shapes[0].fill, (Color{1, 1, 1, 1}));
    EXPECT_FALSE(list.shapes[0].stroke);
    EXPECT_FALSE(list.shapes[1].fill);
    EXPECT_EQ(list.shapes[1].stroke, (Color{0.5, 0.5, 0.5, 1}));
    EXPECT_EQ(list.shapes[1].rect, (LabelRect{0, 0, 30, 20}));
}

TEST(LabelContent, CategoryNameAndColoursWithTheirFallbacks) {
    RecordArray categories;
    ColoredCategoryArrayController list(categories);
    RecordPtr work = list.addWithName("Work");
    RecordPtr unnamed = list.addDefault();
    // Both keys hold an empty value. The name then reads as an empty string, and the text colour
    // as fully transparent, not as the opaque black used for missing label attributes.
    unnamed->set(key::cat_category, Value());
    unnamed->set(key::cat_textColor, Value());

    LabelContent w = labelContentForCategory(work.get());
    EXPECT_EQ(w.text, "Work");
    // The stored 0.75 is read through single precision.
    EXPECT_EQ(w.backColor, (Color{0.75, 0.75, 0.75, 1}));
    EXPECT_EQ(w.textColor, (Color{1, 1, 1, 1}));

    LabelContent u = labelContentForCategory(unnamed.get());
    EXPECT_EQ(u.text, "");
    EXPECT_EQ(u.textColor, (Color{0, 0, 0, 0}));

    auto note = Record::make();
    // A note without a category gives the same kind of empty, transparent content instead of
    // failing.
    EXPECT_EQ(labelContentForNote(*note), (LabelContent{"", Color{0, 0, 0, 0}, Color{0, 0, 0, 0}}));
    note->set(key::categoryPtr, Value::strongReference(work));
    EXPECT_EQ(labelContentForNote(*note).text, "Work");
}

// An empty selection gives no label at all, which differs from the empty label of a note without a
// category. With several notes selected the lowest index decides, so {0, 1} shows Home.
TEST(LabelContent, CurrentNoteLabelFollowsTheFirstSelectedNote) {
    RecordArray categories;
    ColoredCategoryArrayController list(categories);
    RecordPtr home = list.addWithName("Home"), work = list.addWithName("Work");
    RecordArray notes;
    for (const auto& cat : {home, work}) {
        auto note = Record::make();
        note->set(key::categoryPtr, Value::strongReference(cat));
        notes.push_back(note);
    }
    ArrayController controller(notes);
    controller.setSelectionIndexes({});
    EXPECT_FALSE(currentNoteLabel(controller));
    controller.setSelectionIndexes({0, 1});
    ASSERT_TRUE(currentNoteLabel(controller));
    EXPECT_EQ(currentNoteLabel(controller)->text, "Home");
    controller.setSelectionIndexes({1});
    EXPECT_EQ(currentNoteLabel(controller)->text, "Work");
}

TEST(LabelCellGeometry, PictureTwoPointsSmallerLabelAtFullColumnWidth) {
    struct Case {
        double column, row;
        std::optional<LabelCellGeometry> expected;
    };
    const Case cases[] = {
        {100, 18, LabelCellGeometry{98, 16, 100, 16}},
        {100.7, 18.5, LabelCellGeometry{98.7, 16.5, 100, 16}},
        {3, 3, LabelCellGeometry{1, 1, 3, 1}},
        {2.9, 18, std::nullopt},  // narrower than 3 points: no new picture
        {100, 2.5, std::nullopt},
        {0, 0, std::nullopt},  // both negative would multiply to a positive area
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << " x " << c.row);
        EXPECT_EQ(labelCellGeometry(c.column, c.row), c.expected);
    }
}

TEST(LabelCellFont, TableFontPreferencesWithTheSystemFontForAMissingFamily) {
    UserDefaults defaults;
    // Helvetica is the one family this manager is given, so the second lookup below has to fall
    // back. The preferred size of 14 is kept in both cases.
    HeadlessFontManager fonts({"Helvetica"});
    defaults.setString("tableFontFamily", "Helvetica");
    defaults.setInteger("tableFontSize", 14);
    EXPECT_EQ(labelCellFont(defaults, fonts), (FontDescription{"Helvetica", 14}));
    defaults.setString("tableFontFamily", "Lucida Grande");
    EXPECT_EQ(labelCellFont(defaults, fonts), fonts.userFontOfSize(14));
}
