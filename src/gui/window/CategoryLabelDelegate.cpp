/*
 * Paints a table cell as a rounded colour label and keeps the rendered pictures for reuse. The
 * label is read from the model's roles, looked up or rendered by labelImage() at the painting
 * device's pixel ratio, and drawn centred over the style's own cell background. The cache key
 * leaves out the font, so a change of font_ has to go through setTableFont(), which empties the
 * cache before it tells the views. Following the preferences leads to that same method, through
 * observers that must be removed before the delegate goes away.
 */
#include "gui/window/CategoryLabelDelegate.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyle>

#include <cmath>

#include "core/app/AppDefaults.h"
#include "gui/window/LabelPainter.h"

namespace quillet::gui {

namespace {

// Pictures kept before the cache starts over; a screenful of distinct labels is far fewer.
constexpr qsizetype kCachedPictures = 4096;

}  // namespace

// Hashes the same fields that the defaulted operator== compares, so equal keys land in the same
// bucket. A field added to the key belongs here too, or keys differing only in it will collide.
size_t qHash(const CategoryLabelDelegate::PictureKey& k, size_t seed) noexcept {
    return qHashMulti(seed, k.text, k.backColor, k.textColor, k.imageWidth, k.imageHeight, k.ratio);
}

namespace {

// Everything but the font, which empties the cache when it changes.
CategoryLabelDelegate::PictureKey keyOf(const LabelContent& label, const LabelCellGeometry& g, qreal ratio) {
    // rgba64() holds 16 bits per channel in one integer, so colours are compared and hashed
    // exactly.
    return {QString::fromStdString(label.text),
            toQColor(label.backColor).rgba64(),
            toQColor(label.textColor).rgba64(),
            g.imageWidth,
            g.imageHeight,
            ratio};
}

// The picture's shape in one colour: what is drawn of the label, every pixel `color` at the
// label's own coverage (its antialiased edges stay soft).
QImage silhouette(const QImage& picture, const QColor& color) {
    // The copy shares its pixels with the picture until the painter opens on it and detaches it,
    // so a cached picture passed in stays unchanged.
    QImage shape = picture;
    QPainter p(&shape);
    // SourceIn multiplies the fill by the alpha already there: a pixel of alpha 0.5 becomes
    // `color` at half strength, and an empty one stays empty.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRectF(QPointF(0, 0), picture.deviceIndependentSize()), color);
    return shape;
}

Color colorRole(const QModelIndex& index, int role) {
    QVariant v = index.data(role);
    // A value may be convertible in type and still give no colour, such as a string that names
    // none, hence the second test for validity below.
    if (!v.canConvert<QColor>()) return Color{0, 0, 0, 0};
    QColor c = v.value<QColor>();
    return c.isValid() ? fromQColor(c) : Color{0, 0, 0, 0};
}

}  // namespace

QVariant categoryLabelData(const LabelContent& label, int role) {
    switch (role) {
        case CategoryNameRole:
            return QString::fromStdString(label.text);
        case CategoryBackColorRole:
            return toQColor(label.backColor);
        case CategoryTextColorRole:
            return toQColor(label.textColor);
        default:
            return {};
    }
}

CategoryLabelDelegate::CategoryLabelDelegate(QObject* parent) : QStyledItemDelegate(parent) {
    QFont system = QApplication::font();
    font_ = FontDescription{system.family().toStdString(), 12, false, false};
}

CategoryLabelDelegate::~CategoryLabelDelegate() {
    stopFollowing();
}

void CategoryLabelDelegate::setTableFont(const FontDescription& font) {
    // An equal font keeps the pictures and emits nothing, so a preference change that leaves the
    // font as it was costs no redraw.
    if (font == font_) return;
    font_ = font;
    // Must come before the signal: a slot that draws at once would otherwise be served pictures in
    // the old font.
    cache_.clear();
    emit tableFontChanged();
}

void CategoryLabelDelegate::stopFollowing() {
    if (defaults_)
        for (auto id : observers_) defaults_->removeObserver(id);
    observers_.clear();
    defaults_ = nullptr;
    fonts_ = nullptr;
}

void CategoryLabelDelegate::followTableFontPreferences(UserDefaults* defaults, const FontManager* fonts) {
    // Dropping the earlier observers first keeps a second call from leaving two sets behind. With
    // a null argument this is all that happens, and the current font stays.
    stopFollowing();
    if (!defaults || !fonts) return;
    defaults_ = defaults;
    fonts_ = fonts;
    auto update = [this](const std::string&) { setTableFont(labelCellFont(*defaults_, *fonts_)); };
    for (auto k : {prefs::kTableFontFamily, prefs::kTableFontSize})
        observers_.push_back(defaults_->addObserver(std::string(k), update));
    setTableFont(labelCellFont(*defaults_, *fonts_));
}

LabelContent CategoryLabelDelegate::labelOf(const QModelIndex& index) {
    return LabelContent{index.data(CategoryNameRole).toString().toStdString(),
                        colorRole(index, CategoryBackColorRole), colorRole(index, CategoryTextColorRole)};
}

QImage CategoryLabelDelegate::labelImage(const LabelContent& label, QSizeF cellSize, qreal ratio) const {
    auto geometry = labelCellGeometry(cellSize.width(), cellSize.height());
    if (!geometry) return {};
    const PictureKey key = keyOf(label, *geometry, ratio);
    auto hit = cache_.constFind(key);
    // The returned image shares its pixels with the cached one, so a hit costs a lookup and no
    // rendering.
    if (hit != cache_.constEnd()) return *hit;
    const LabelAttributes attributes{font_, label.textColor};
    LabelDisplayList list = TagLabelDrawer::drawStringAttrDictionaryWidthHeightBackColorForeColor(
        label.text, attributes, geometry->labelWidth, geometry->labelHeight, label.backColor, label.textColor,
        LabelTextMeasurer::instance());
    QImage image = renderLabelImage(list, QSizeF(geometry->imageWidth, geometry->imageHeight), ratio);
    // The cache is emptied whole instead of dropping old entries one by one: with 4096 pictures
    // held, the next new one clears them and is then the sole entry.
    if (cache_.size() >= kCachedPictures) cache_.clear();
    cache_.insert(key, image);
    return image;
}

void CategoryLabelDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) const {
    // The option passed in is const, and initStyleOption() has to fill in the text, icon and state
    // for this index, so a copy is worked on.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    // The cell's own background (selection, alternating rows), without its text.
    opt.text.clear();
    opt.icon = QIcon();
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QRectF cell(option.rect);
    QImage image = labelImage(labelOf(index), cell.size(), ratio);
    if (image.isNull()) return;
    const QSizeF size = image.deviceIndependentSize();
    // For a cell 100 by 20 the picture is 98 by 18, which puts it one pixel in from the left and
    // top.
    const QPointF at(cell.left() + (cell.width() - size.width()) / 2,
                     cell.top() + (cell.height() - size.height()) / 2);
    if (opt.state & QStyle::State_Selected) {
        // A band of the selection's own colour would vanish into it: on a selected row the
        // label is ringed, one logical pixel wide at any pixel ratio, in the selection's text
        // colour, in the room the cell leaves around the picture.
        const QPalette::ColorGroup group = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (opt.state & QStyle::State_Active) ? QPalette::Active
                                                                                : QPalette::Inactive;
        const QImage ring = silhouette(image, opt.palette.color(group, QPalette::HighlightedText));
        // The eight shifted silhouettes go down before the picture, which then covers their middle
        // and leaves the rim. The diagonal steps close the ring at the curved ends.
        for (const QPointF step : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1),
                                   QPointF(-1, -1), QPointF(1, -1), QPointF(-1, 1), QPointF(1, 1)})
            painter->drawImage(at + step, ring);
    }
    painter->drawImage(at, image);
}

QSize CategoryLabelDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const double width = LabelTextMeasurer::instance().widthOfString(labelOf(index).text, font_);
    QSize hint = QStyledItemDelegate::sizeHint(option, index);
    // Room for the text between the rounded ends, whatever the row height.
    const int rounded = hint.height();
    // A text 50.3 wide in a row 20 high gives 51 + 20 + 4 = 75. The height stays as the base class
    // gave it.
    hint.setWidth(static_cast<int>(std::ceil(width)) + rounded + 4);
    return hint;
}

}  // namespace quillet::gui
