#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QTableView>

#include <cmath>

#include "core/platform/Fonts.h"
#include "core/platform/UserDefaults.h"
#include "core/window/LabelDrawer.h"
#include "gui/window/CategoryLabelDelegate.h"
#include "gui/window/LabelPainter.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

const Color kBack{0.2, 0.4, 0.6, 1};  // 51, 102, 153
const QRgb kBackRgb = qRgb(51, 102, 153);
const FontDescription kFont{"DejaVu Sans", 13};

// The pixel under a logical point (x right, y down from the top-left corner) of a picture made
// at any device pixel ratio.
QRgb at(const QImage& image, double x, double y) {
    const qreal r = image.devicePixelRatio();
    return image.pixel(static_cast<int>(std::floor(x * r)), static_cast<int>(std::floor(y * r)));
}

// The first column, in logical pixels, holding a dark pixel of the text.
double firstInkColumn(const QImage& image) {
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qAlpha(image.pixel(x, y)) == 255 && qGray(image.pixel(x, y)) < 100)
                return x / image.devicePixelRatio();
    return -1;
}

class LabelPainterAtRatio : public ::testing::TestWithParam<qreal> {};

}  // namespace

TEST_P(LabelPainterAtRatio, RoundedLabelFillsItsBandAndLeavesTheCornersClear) {
    const qreal ratio = GetParam();
    LabelDisplayList list = TagLabelDrawer::drawStringAttrDictionaryWidthHeightBackColorForeColor(
        std::string(), {kFont, Color{1, 1, 1, 1}}, 100, 16, kBack, Color{1, 1, 1, 1},
        LabelTextMeasurer::instance());
    QImage image = renderLabelImage(list, QSizeF(98, 16), ratio);
    ASSERT_EQ(image.size(), QSize(static_cast<int>(98 * ratio), static_cast<int>(16 * ratio)));
    EXPECT_EQ(image.devicePixelRatio(), ratio);

    EXPECT_EQ(at(image, 50, 8), kBackRgb);       // the middle of the band
    EXPECT_EQ(at(image, 9.5, 0.5), kBackRgb);    // the straight top edge begins at the radius
    EXPECT_EQ(at(image, 3.5, 8), kBackRgb);      // inside the rounded left end
    EXPECT_EQ(qAlpha(at(image, 1.2, 0.2)), 0);   // outside the top-left corner
    EXPECT_EQ(qAlpha(at(image, 1.2, 15.8)), 0);  // and the bottom-left one
    EXPECT_EQ(qAlpha(at(image, 97.8, 0.2)), 0);
    EXPECT_EQ(qAlpha(at(image, 0.5, 8)), 0);  // left of the shape, which starts at 1
}

TEST_P(LabelPainterAtRatio, LeftArrowTipAndNotch) {
    const qreal ratio = GetParam();
    LabelDisplayList list = TagLabelDrawer::drawLeftArrowStringAttrDictionaryWidthHeightBackColorForeColor(
        "", {kFont, std::nullopt}, 100, 16, kBack, Color{1, 1, 1, 1}, LabelTextMeasurer::instance());
    QImage image = renderLabelImage(list, QSizeF(100, 16), ratio);
    EXPECT_EQ(at(image, 2.5, 7.5), kBackRgb);    // just right of the tip at (1, 8)
    EXPECT_EQ(qAlpha(at(image, 0.5, 7.5)), 0);   // left of the tip
    EXPECT_EQ(qAlpha(at(image, 1.5, 2.5)), 0);   // above the tip's slope
    EXPECT_EQ(qAlpha(at(image, 92.5, 7.5)), 0);  // in the notch at (91, 8)
    EXPECT_EQ(at(image, 89.5, 7.5), kBackRgb);   // before it
    EXPECT_EQ(at(image, 94.5, 0.5), kBackRgb);   // below the notch's upper point (97, 16)
    EXPECT_EQ(qAlpha(at(image, 98.5, 0.5)), 0);  // beyond it
}

TEST_P(LabelPainterAtRatio, TextStartsAtTheTextRectangle) {
    const qreal ratio = GetParam();
    LabelDisplayList list = LabelDrawer::drawStringAttrDictionaryWidthHeightBackColorForeColor(
        "Hill", {kFont, Color{0, 0, 0, 1}}, 100, 20, Color{1, 1, 1, 1}, Color{0, 0, 0, 1},
        LabelTextMeasurer::instance());
    ASSERT_EQ(list.texts.size(), 1u);
    const double textX = list.texts[0].rect.x;  // 1 + 10 * 0.6
    ASSERT_DOUBLE_EQ(textX, 7);
    QImage image = renderLabelImage(list, QSizeF(100, 20), ratio);
    const double ink = firstInkColumn(image);
    // The H's stem, one side bearing in from where the text starts.
    EXPECT_GE(ink, textX);
    EXPECT_LE(ink, textX + 3);
    // The line sits in the middle of the band: the stem is inked there.
    const QRgb stem = at(image, ink + 0.5 / ratio, 10);
    EXPECT_LT(qGray(stem), 100);
    EXPECT_EQ(qAlpha(stem), 255);
    // Its letters keep clear of both edges, about as far from the one as from the other.
    int top = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255 && qGray(image.pixel(x, y)) < 100) {
                if (top < 0) top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    const double above = top / ratio, below = 20 - (bottom + 1) / ratio;
    EXPECT_GE(above, 1);
    EXPECT_GE(below, 1);
    EXPECT_LE(std::abs(above - below), 4);
}

INSTANTIATE_TEST_SUITE_P(Ratios, LabelPainterAtRatio, ::testing::Values(1.0, 2.0));

TEST(LabelPainter, TwiceTheRatioDrawsEdgesAtTheirOwnPixels) {
    // A one-point gray frame centred on the view's edge covers its outer half point: at 1x that
    // is half of the first pixel, at 2x all of the first and none of the second.
    LabelDisplayList list = WhiteView::drawRect(20, 10);
    QImage one = renderLabelImage(list, QSizeF(20, 10), 1);
    QImage two = renderLabelImage(list, QSizeF(20, 10), 2);
    EXPECT_NEAR(qGray(one.pixel(0, 5)), 191, 3);
    EXPECT_NEAR(qGray(two.pixel(0, 10)), 128, 3);
    EXPECT_EQ(qGray(two.pixel(1, 10)), 255);
    EXPECT_EQ(qGray(two.pixel(20, 10)), 255);
}

TEST(LabelPainter, MeasurerAgreesWithWhatIsDrawn) {
    const LabelTextMeasurer& m = LabelTextMeasurer::instance();
    const double one = m.widthOfString("M", kFont);
    EXPECT_GT(one, 5);
    EXPECT_NEAR(m.widthOfString("MMMM", kFont), 4 * one, 0.01);
    EXPECT_GT(m.widthOfString("M", FontDescription{"DejaVu Sans", 26}), 1.9 * one);
    // A name too long for the label is shortened to what the Qt font measures.
    LabelDisplayList list = TagLabelDrawer::drawStringAttrDictionaryWidthHeightBackColorForeColor(
        std::string("Administration and accounts"), {kFont, std::nullopt}, 80, 16, kBack, kBack, m);
    ASSERT_EQ(list.texts.size(), 1u);
    EXPECT_TRUE(list.texts[0].text.ends_with(".."));
    EXPECT_LE(m.widthOfString(list.texts[0].text, kFont), list.texts[0].fitWidth);
}

// --- The table cell ------------------------------------------------------------------------------

namespace {

QStandardItemModel* labelModel(QObject* parent) {
    auto* model = new QStandardItemModel(2, 1, parent);
    const LabelContent labels[] = {{"Work", kBack, Color{1, 1, 1, 1}},
                                   {"", Color{0, 0, 0, 0}, Color{0, 0, 0, 0}}};
    for (int row = 0; row < 2; ++row) {
        QModelIndex index = model->index(row, 0);
        for (int role : {CategoryNameRole, CategoryBackColorRole, CategoryTextColorRole})
            model->setData(index, categoryLabelData(labels[row], role), role);
    }
    return model;
}

QImage paintCell(const CategoryLabelDelegate& delegate, const QModelIndex& index, QSize cell, qreal ratio) {
    QImage image(cell * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    QPainter painter(&image);
    QStyleOptionViewItem option;
    option.rect = QRect(QPoint(0, 0), cell);
    option.state = QStyle::State_Enabled;
    delegate.paint(&painter, option, index);
    painter.end();
    return image;
}

}  // namespace

TEST(CategoryLabelDelegate, DrawsTheLabelFromTheRoles) {
    QStandardItemModel* model = labelModel(nullptr);
    CategoryLabelDelegate delegate;
    delegate.setTableFont(kFont);
    const LabelContent read = CategoryLabelDelegate::labelOf(model->index(0, 0));
    EXPECT_EQ(read.text, "Work");
    EXPECT_EQ(toQColor(read.backColor).rgba(), kBackRgb);

    for (qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        QImage cell = paintCell(delegate, model->index(0, 0), QSize(120, 20), ratio);
        // The picture is one pixel in from the cell's edges: the label's left end starts one
        // point into it.
        EXPECT_EQ(at(cell, 60, 2), kBackRgb);
        EXPECT_EQ(at(cell, 0.5, 10), qRgb(255, 255, 255));
        EXPECT_EQ(at(cell, 60, 0.5), qRgb(255, 255, 255));
        EXPECT_EQ(at(cell, 60, 19.5), qRgb(255, 255, 255));
        EXPECT_EQ(at(cell, 119.5, 10), qRgb(255, 255, 255));
        // White text on the band.
        bool text = false;
        for (double x = 6; x < 40 && !text; x += 0.5) text = qRed(at(cell, x, 8)) > 200;
        EXPECT_TRUE(text);
    }
    // A category without colours draws nothing visible; a cell under 3 pixels gets no label.
    QImage none = paintCell(delegate, model->index(1, 0), QSize(120, 20), 1);
    EXPECT_EQ(none.pixel(60, 10), qRgb(255, 255, 255));
    EXPECT_TRUE(
        delegate.labelImage(CategoryLabelDelegate::labelOf(model->index(0, 0)), QSizeF(2.5, 20), 1).isNull());
    delete model;
}

TEST(CategoryLabelDelegate, PicturesAreReusedUntilTheFontChanges) {
    CategoryLabelDelegate delegate;
    delegate.setTableFont(kFont);
    const LabelContent label{"Home", kBack, Color{1, 1, 1, 1}};
    QImage first = delegate.labelImage(label, QSizeF(100, 18), 2);
    EXPECT_EQ(delegate.labelImage(label, QSizeF(100, 18), 2).cacheKey(), first.cacheKey());
    EXPECT_NE(delegate.labelImage(label, QSizeF(100, 18), 1).cacheKey(), first.cacheKey());
    EXPECT_EQ(first.size(), QSize(196, 32));
    delegate.setTableFont(FontDescription{"DejaVu Sans", 15});
    EXPECT_NE(delegate.labelImage(label, QSizeF(100, 18), 2).cacheKey(), first.cacheKey());
}

TEST(CategoryLabelDelegate, FollowsTheTableFontPreferences) {
    UserDefaults defaults;
    HeadlessFontManager fonts({"DejaVu Sans"});
    defaults.setString("tableFontFamily", "DejaVu Sans");
    defaults.setInteger("tableFontSize", 11);
    auto delegate = std::make_unique<CategoryLabelDelegate>();
    QSignalSpy changed(delegate.get(), &CategoryLabelDelegate::tableFontChanged);
    delegate->followTableFontPreferences(&defaults, &fonts);
    EXPECT_EQ(delegate->tableFont(), (FontDescription{"DejaVu Sans", 11}));
    defaults.setInteger("tableFontSize", 16);
    EXPECT_EQ(delegate->tableFont().size, 16);
    EXPECT_EQ(changed.count(), 2);
    // Gone delegates hear nothing more.
    delegate.reset();
    defaults.setInteger("tableFontSize", 9);
}

TEST(CategoryLabelDelegate, WorksInATableView) {
    QTableView view;
    QStandardItemModel* model = labelModel(&view);
    view.setModel(model);
    auto* delegate = new CategoryLabelDelegate(&view);
    delegate->setTableFont(kFont);
    view.setItemDelegateForColumn(0, delegate);
    view.setColumnWidth(0, 100);
    view.verticalHeader()->setDefaultSectionSize(18);
    view.resize(200, 120);
    view.show();
    QImage shot = view.viewport()->grab().toImage();
    const QRect cell = view.visualRect(model->index(0, 0));
    const qreal r = shot.devicePixelRatio();
    EXPECT_EQ(shot.pixel(static_cast<int>((cell.left() + 50) * r), static_cast<int>((cell.top() + 3) * r)),
              kBackRgb);
}
