// The category labels of the note table as painted: the selected row's label keeps its band.

#include <QImage>
#include <QPalette>
#include <QTableView>

#include "gui/window/CategoryLabelDelegate.h"
#include "gui/window/NoteTableModel.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
namespace {

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
}

// The worst case for a band on a selected row: the selection has the band's own colour. The
// band must still be told apart from it, light palette and dark, at 1x and 2x: a ring in the
// selection's text colour, a logical pixel wide, at its left end and along its top, and the
// band's colour inside.
TEST_F(WindowTest, TheSelectedRowsCategoryLabelKeepsItsBand) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    QTableView* table = w->noteTable();
    selectRow(*w, 0);
    const QModelIndex cellIndex = table->model()->index(0, NoteTableModel::CategoryColumn);
    const QColor band = cellIndex.data(gui::CategoryBackColorRole).value<QColor>();
    ASSERT_TRUE(band.isValid() && band.alpha() == 255) << "the first note has a category";
    const QRect cell = table->visualRect(cellIndex);
    ASSERT_GT(cell.width(), 30);

    struct Palette {
        const char* name;
        QColor base, text, selectedText;
    } palettes[] = {
        {"light", QColor(255, 255, 255), QColor(0, 0, 0), QColor(255, 255, 255)},
        {"dark", QColor(30, 30, 30), QColor(230, 230, 230), QColor(255, 255, 255)},
    };
    for (const Palette& p : palettes) {
        QPalette palette = table->palette();
        palette.setColor(QPalette::Base, p.base);
        palette.setColor(QPalette::AlternateBase, p.base);
        palette.setColor(QPalette::Text, p.text);
        palette.setColor(QPalette::Highlight, band);
        palette.setColor(QPalette::HighlightedText, p.selectedText);
        table->setPalette(palette);
        for (const int ratio : {1, 2}) {
            SCOPED_TRACE(std::string(p.name) + " at " + std::to_string(ratio) + "x");
            QImage image(table->viewport()->size() * ratio, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(ratio);
            image.fill(Qt::magenta);
            table->viewport()->render(&image);
            const auto pixel = [&](double x, double y) {
                return image.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
            };
            // Device pixels of the ring crossed going in from the cell's left edge at mid-height,
            // and down from its top edge a little right of its middle (clear of the text).
            const double midY = cell.top() + cell.height() / 2.0;
            const double topX = cell.left() + cell.width() * 0.5;
            int left = 0, top = 0;
            for (int d = 0; d < 4 * ratio; ++d) {
                left += near(image.pixelColor(cell.left() * ratio + d, static_cast<int>(midY * ratio)),
                             p.selectedText);
                top += near(image.pixelColor(static_cast<int>(topX * ratio), cell.top() * ratio + d),
                            p.selectedText);
            }
            EXPECT_GE(left, ratio) << "no ring at the band's left end";
            EXPECT_GE(top, ratio) << "no ring along the band's top";
            EXPECT_LE(left, 3 * ratio);
            EXPECT_TRUE(near(pixel(cell.left() + 5, midY), band)) << "the band inside the ring";
        }
    }
}

}  // namespace
}  // namespace quillet::test
