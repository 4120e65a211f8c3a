#pragma once

// Draws a category cell of the note table (and of the categories sheet's table) as the
// category's rounded label, from three model roles:
//
//   CategoryNameRole      (Qt::UserRole + 1)  QString  the category's name, "" when it has none
//   CategoryBackColorRole (Qt::UserRole + 2)  QColor   its background colour
//   CategoryTextColorRole (Qt::UserRole + 3)  QColor   its text colour
//
// categoryLabelData() answers these roles from a LabelContent (labelContentForNote,
// labelContentForCategory), so a model's data() can hand them straight through. A missing
// colour draws as fully transparent, as a note without a category shows. The text is set in
// the table font given with setTableFont (labelCellFont of the preferences).
//
// The label picture is two pixels narrower and shorter than the cell and centred in it; cells
// narrower or shorter than 3 pixels keep only their background. On a selected row the picture
// is ringed in the selection's text colour, so that a band of the selection's colour still
// shows. Pictures are made at the painting device's pixel ratio and kept for reuse.

#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>
#include <QVariant>

#include <cstdint>
#include <vector>

#include "core/platform/Fonts.h"
#include "core/platform/UserDefaults.h"
#include "core/window/LabelDrawer.h"

namespace quillet::gui {

enum CategoryLabelRole : int {
    CategoryNameRole = Qt::UserRole + 1,
    CategoryBackColorRole = Qt::UserRole + 2,
    CategoryTextColorRole = Qt::UserRole + 3,
};

// The value of one of the roles above for a label; an invalid QVariant for other roles.
QVariant categoryLabelData(const LabelContent& label, int role);

class CategoryLabelDelegate : public QStyledItemDelegate {
    Q_OBJECT

  public:
    explicit CategoryLabelDelegate(QObject* parent = nullptr);
    ~CategoryLabelDelegate() override;

    void setTableFont(const FontDescription& font);
    const FontDescription& tableFont() const { return font_; }
    // Takes the table font from the preferences now and whenever tableFontFamily or
    // tableFontSize change (null stops). Both must outlive the delegate.
    void followTableFontPreferences(UserDefaults* defaults, const FontManager* fonts);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The label picture of a cell of `cellSize` logical pixels at `devicePixelRatio`; a null
    // image when the cell is too small for one.
    QImage labelImage(const LabelContent& label, QSizeF cellSize, qreal devicePixelRatio) const;
    // What the cell at `index` shows, read from the roles.
    static LabelContent labelOf(const QModelIndex& index);

    // What a cached picture was made for.
    struct PictureKey {
        QString text;
        quint64 backColor = 0, textColor = 0;
        double imageWidth = 0, imageHeight = 0;
        qreal ratio = 1;
        bool operator==(const PictureKey&) const = default;
    };

  signals:
    // The font changed: the cells are to be drawn again.
    void tableFontChanged();

  private:
    void stopFollowing();

    FontDescription font_;
    UserDefaults* defaults_ = nullptr;
    const FontManager* fonts_ = nullptr;
    std::vector<std::uint64_t> observers_;
    mutable QHash<PictureKey, QImage> cache_;
};

size_t qHash(const CategoryLabelDelegate::PictureKey& key, size_t seed = 0) noexcept;

}  // namespace quillet::gui
