// Drawing the note table's category column: 1,000 visible rows at a device pixel ratio of 2,
// with the label pictures made afresh (a new table font, a first paint) and reused (scrolling,
// repainting), for a document with a dozen categories and for one where every row differs.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>
#include <QtGlobal>

#include <string>
#include <vector>

#include "bench/support/GuiBench.h"
#include "core/window/LabelDrawer.h"
#include "gui/window/CategoryLabelDelegate.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

constexpr int kRows = 1000;
constexpr int kColumnWidth = 120;
constexpr int kRowHeight = 18;
constexpr qreal kRatio = 2;

std::unique_ptr<QStandardItemModel> column(int distinct) {
    auto model = std::make_unique<QStandardItemModel>(kRows, 1);
    const char* const names[] = {"Work",    "Home",  "Admin",    "Household and garden", "Travel",  "Ideas",
                                 "Recipes", "Books", "Projects", "Quarterly reviews",    "Generic", "Music"};
    for (int row = 0; row < kRows; ++row) {
        const int k = row % distinct;
        std::string name = names[k % 12];
        if (distinct > 12) name += " " + std::to_string(k);
        const Color back{0.1 + 0.07 * (k % 12), 0.5, 0.9 - 0.06 * (k % 12), 1};
        const LabelContent label{name, back, Color{1, 1, 1, 1}};
        const QModelIndex index = model->index(row, 0);
        for (int role : {CategoryNameRole, CategoryBackColorRole, CategoryTextColorRole})
            model->setData(index, categoryLabelData(label, role), role);
    }
    return model;
}

// One paint of the column: every row's cell, as the table view asks for it.
void paintColumn(const CategoryLabelDelegate& delegate, const QStandardItemModel& model, QImage& target) {
    QPainter painter(&target);
    QStyleOptionViewItem option;
    option.state = QStyle::State_Enabled;
    for (int row = 0; row < kRows; ++row) {
        // Rows share one target (the viewport is a screenful); the cost is the cell's.
        option.rect = QRect(0, (row % 40) * kRowHeight, kColumnWidth, kRowHeight);
        delegate.paint(&painter, option, model.index(row, 0));
    }
}

void run(benchmark::State& state, bool fresh) {
    const int distinct = static_cast<int>(state.range(0));
    auto model = column(distinct);
    CategoryLabelDelegate delegate;
    QImage target(QSize(kColumnWidth, 40 * kRowHeight) * kRatio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(kRatio);
    target.fill(Qt::white);
    double size = 12;
    delegate.setTableFont(FontDescription{"DejaVu Sans", size});
    paintColumn(delegate, *model, target);  // warm
    for (auto _ : state) {
        if (fresh) {
            // A new font makes every picture again.
            size = size == 12 ? 12.5 : 12;
            delegate.setTableFont(FontDescription{"DejaVu Sans", size});
        }
        paintColumn(delegate, *model, target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["per_row"] = benchmark::Counter(
        kRows, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CategoryColumnFirstPaint(benchmark::State& state) {
    run(state, true);
}
void BM_CategoryColumnRepaint(benchmark::State& state) {
    run(state, false);
}

BENCHMARK(BM_CategoryColumnFirstPaint)->Arg(12)->Arg(kRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CategoryColumnRepaint)->Arg(12)->Arg(kRows)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return quillet::bench::runWidgetBenchmarks(argc, argv);
}
