/*
 * Checks that the category view draws the label of the first selected note and redraws as the
 * controller's selection changes. The test goes from no selection to a note with a category, then
 * to one without, and finally detaches the controller. Each drawn state is judged by the
 * accessible description or label together with a grabbed pixel.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "core/model/ArrayController.h"
#include "core/model/CategoryArrayController.h"
#include "core/storage/ColorConversion.h"
#include "gui/window/CategoryView.h"
#include "gui/window/LabelPainter.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

RecordPtr noteIn(const RecordPtr& category) {
    auto note = Record::make();
    if (category) note->set(key::categoryPtr, Value::strongReference(category));
    return note;
}

// Takes logical coordinates; on a screen with ratio 2, point (80, 10) is read at pixel (160, 20).
QRgb pixelAt(QWidget& w, int x, int y) {
    QImage shot = w.grab().toImage();
    const qreal r = shot.devicePixelRatio();
    return shot.pixel(static_cast<int>(x * r), static_cast<int>(y * r));
}

}  // namespace

TEST(CategoryView, ShowsTheFirstSelectedNotesLabelAndFollowsTheSelection) {
    RecordArray categories;
    ColoredCategoryArrayController list(categories);
    RecordPtr work = list.addWithName("Work");
    work->set(key::cat_backColor, Value::map(ColorConversion::dictFromColor(Color{0.2, 0.4, 0.6, 1})));
    RecordArray notes{noteIn(work), noteIn(nullptr)};
    ArrayController controller(notes);
    controller.setSelectionIndexes({});

    CategoryView view;
    // With a white background filled in, a white pixel means that the view drew nothing there.
    view.setAutoFillBackground(true);
    QPalette palette = view.palette();
    palette.setColor(QPalette::Window, Qt::white);
    view.setPalette(palette);
    view.resize(160, 20);
    view.setArrayController(&controller);
    EXPECT_FALSE(view.currentLabel());
    EXPECT_EQ(pixelAt(view, 80, 10), qRgb(255, 255, 255));

    controller.setSelectionIndexes({0, 1});
    EXPECT_EQ(view.accessibleDescription(), QStringLiteral("Work"));
    // Row 3 lies near the top of the band, away from the text in the middle. The colour is 0.2,
    // 0.4 and 0.6 times 255.
    EXPECT_EQ(pixelAt(view, 80, 3), qRgb(51, 102, 153));
    auto drawn = view.currentDisplayList();
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->shapes.size(), 3u);  // the band
    ASSERT_EQ(drawn->texts.size(), 1u);
    EXPECT_EQ(drawn->texts[0].font.size, 13);
    EXPECT_EQ(drawn->width, 160);

    // A note without a category: an empty label whose colours are all zero shows nothing.
    controller.setSelectionIndexes({1});
    EXPECT_EQ(view.accessibleDescription(), QString());
    EXPECT_EQ(pixelAt(view, 80, 10), qRgb(255, 255, 255));

    view.setArrayController(nullptr);
    EXPECT_FALSE(view.currentLabel());
}
