#include "gui/category/CategoryTable.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "core/window/CategorySheet.h"

namespace quillet::gui {

namespace {

const std::string_view kNameKey = key::cat_category;

}  // namespace

// --- CategoryTableModel -----------------------------------------------------------------------------

CategoryTableModel::CategoryTableModel(CategorySheet& sheet, ArrayController& categories, QObject* parent)
    : QAbstractTableModel(parent),
      sheet_(sheet),
      categories_(categories),
      rows_(static_cast<int>(sheet.numberOfRows())) {
    categories_.addListener(this);
}

CategoryTableModel::~CategoryTableModel() {
    categories_.removeListener(this);
}

// Rows have no children, so a valid parent has none. The count is the cached rows_, which changes
// only inside reset(), so that views never see a new count before the reset is announced.
int CategoryTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int CategoryTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 1;
}

RecordPtr CategoryTableModel::categoryAt(int row) const {
    const ArrangedObjects& list = categories_.arrangedObjects();
    if (row < 0 || static_cast<std::size_t>(row) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(row)];
}

QVariant CategoryTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rows_) return {};
    // The label is asked for on each call, so a redraw is enough to show a changed name or colour.
    auto label = sheet_.willDisplayCell(CategorySheet::kNameColumn, static_cast<std::size_t>(index.row()));
    if (!label) return {};
    switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return QString::fromStdString(label->text);
        default:
            return categoryLabelData(*label, role);
    }
}

QVariant CategoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section == 0 && role == Qt::DisplayRole) return tr("Category");
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CategoryTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

bool CategoryTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    RecordPtr category = categoryAt(index.row());
    if (!category) return false;
    const std::string text = value.toString().toStdString();
    const std::string* name = category->get(kNameKey).asString();
    // Committing what was typed live, or an untouched empty name, is no edit.
    if (name ? *name == text : text.empty()) return true;
    sheet_.categoryNameEdited(static_cast<std::size_t>(index.row()), text);
    return true;
}

void CategoryTableModel::redraw() {
    // An empty table has no last row to form the range from.
    if (rows_ > 0) emit dataChanged(index(0, 0), index(rows_ - 1, 0));
}

// The range is cut to the rows the views know: with 5 rows, first 3 and count 4, it ends at min(4,
// 6) = 4 and rows 3 and 4 are redrawn.
void CategoryTableModel::rowsChanged(std::size_t first, std::size_t count) {
    if (count == 0 || static_cast<int>(first) >= rows_) return;
    const int last = std::min(rows_ - 1, static_cast<int>(first + count - 1));
    emit dataChanged(index(static_cast<int>(first), 0), index(last, 0));
}

// Insertions and removals are handled as a full reset too, which costs the views their selection
// and any open editor; the dialog selects the row again afterwards.
void CategoryTableModel::reset() {
    beginResetModel();
    rows_ = static_cast<int>(sheet_.numberOfRows());
    endResetModel();
}

// --- CategoryNameDelegate ------------------------------------------------------------------------------

CategoryNameDelegate::CategoryNameDelegate(CategorySheet& sheet, QObject* parent)
    : CategoryLabelDelegate(parent), sheet_(sheet) {}

QWidget* CategoryNameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                            const QModelIndex& index) const {
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setAccessibleName(tr("Category name"));
    auto* model = qobject_cast<const CategoryTableModel*>(index.model());
    RecordPtr category = model ? model->categoryAt(index.row()) : nullptr;
    // createEditor() is const, hence the mutable member. The name is kept as a Value, so a
    // category without a name gets exactly that back.
    editing_ = Editing{editor, category, category ? category->get(kNameKey) : Value()};
    // A plain index could go stale while the editor is open. The persistent one turns invalid on a
    // reset, and the handler then drops the text instead of renaming whichever category took the
    // row.
    const QPersistentModelIndex at(index);
    connect(editor, &QLineEdit::textChanged, this, [this, at](const QString& text) {
        if (settingText_ || !at.isValid()) return;
        sheet_.categoryNameEdited(static_cast<std::size_t>(at.row()), text.toStdString());
    });
    return editor;
}

void CategoryNameDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line) return;
    const QString text = index.data(Qt::EditRole).toString();
    if (line->text() == text) return;
    // setText() emits textChanged as typing does; the flag keeps the handler from sending the
    // model's own text back as an edit.
    settingText_ = true;
    line->setText(text);
    settingText_ = false;
}

void CategoryNameDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                        const QModelIndex& index) const {
    // Usually the text has already arrived through textChanged, and setData() then finds no
    // difference and sends nothing.
    if (auto* line = qobject_cast<QLineEdit*>(editor)) model->setData(index, line->text(), Qt::EditRole);
}

// Writes the stored value to the record rather than a string to the sheet, then has the sheet
// react as to a change of text. An unchanged name causes no update.
void CategoryNameDelegate::revert(const Editing& editing) const {
    if (!editing.category || editing.category->get(kNameKey) == editing.originalName) return;
    editing.category->set(kNameKey, editing.originalName);
    sheet_.controlTextDidChange();
}

bool CategoryNameDelegate::eventFilter(QObject* object, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
        editing_.editor && object == editing_.editor.data()) {
        // Put the name back first: the editor then closes over the name it started from.
        Editing editing = editing_;
        // Emptied before the revert, whose updates may come back to this delegate.
        editing_ = {};
        revert(editing);
    }
    // Escape is not swallowed here; the base class still has to close the editor.
    return CategoryLabelDelegate::eventFilter(object, event);
}

}  // namespace quillet::gui
