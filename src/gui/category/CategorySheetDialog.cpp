/*
 * Shows the categories in a table with buttons to add, remove and colour them, and passes each
 * change to the CategorySheet. The selection lives in the category list: selectionFromView carries
 * a click to it, selectionFromList carries its state back to the table, and syncingSelection_
 * keeps the second from setting off the first. Each colour button applies picks at once and
 * remembers the stored value, so that cancelling can put it back. begin opens the dialog, end
 * closes it from the program's side, and done is the way out when the user closes it.
 */
#include "gui/category/CategorySheetDialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

#include "core/model/DocumentSession.h"
#include "gui/category/CategoryTable.h"
#include "gui/category/ColorSwatchButton.h"
#include "gui/window/LabelPainter.h"

namespace quillet::gui {

namespace {

// The index of a role in both colors_ and colorEdits_; the constructor fills colors_ in this
// order.
std::size_t slot(CategorySheet::ColorRole role) {
    return role == CategorySheet::ColorRole::Background ? 0 : 1;
}

// The record key of the role's colour, used to read and restore the stored value directly, without
// a conversion through QColor.
std::string_view colorKey(CategorySheet::ColorRole role) {
    return role == CategorySheet::ColorRole::Background ? key::cat_backColor : key::cat_textColor;
}

// The one-character text says little by itself, so the name serves both screen readers and the
// tool tip.
QToolButton* smallButton(const QString& text, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setText(text);
    button->setAccessibleName(name);
    button->setToolTip(name);
    button->setMinimumWidth(28);
    return button;
}

}  // namespace

CategorySheetDialog::CategorySheetDialog(CategorySheet& sheet, DocumentSession& document, QWidget* window)
    : QDialog(window), sheet_(sheet), doc_(document) {
    setWindowTitle(tr("Categories"));
    setAccessibleName(tr("Categories"));
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(true);

    table_ = new QTableView(this);
    table_->setAccessibleName(tr("Categories"));
    model_ = new CategoryTableModel(sheet_, doc_.categoryList, this);
    delegate_ = new CategoryNameDelegate(sheet_, this);
    table_->setModel(model_);
    table_->setItemDelegate(delegate_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::SelectedClicked);
    table_->setShowGrid(false);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setMinimumSize(260, 180);

    add_ = smallButton(QStringLiteral("+"), tr("Add Category"), this);
    remove_ = smallButton(QString(QChar(0x2212)), tr("Remove Category"), this);
    colors_[0] = new ColorSwatchButton(tr("Background"), tr("Background Color"), this);
    colors_[1] = new ColorSwatchButton(tr("Text"), tr("Text Color"), this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    close_ = buttons->button(QDialogButtonBox::Close);

    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->addWidget(add_);
    row->addWidget(remove_);
    row->addStretch();
    row->addWidget(colors_[0]);
    row->addSpacing(8);
    row->addWidget(colors_[1]);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_, 1);
    layout->addLayout(row);
    layout->addWidget(buttons);

    connect(add_, &QToolButton::clicked, this, [this] {
        sheet_.addNewCategory();
        table_->setFocus();
        // The new category is named as it is made: its row opens in the name editor, Return
        // keeps what was typed, Escape the name it was made with.
        const auto added = sheet_.selectedRow();
        // No row to edit when nothing is selected or the model does not hold the selected row.
        if (!added || static_cast<int>(*added) >= model_->rowCount()) return;
        const QModelIndex cell = model_->index(static_cast<int>(*added), 0);
        table_->setCurrentIndex(cell);
        table_->edit(cell);
        if (auto* editor = qobject_cast<QLineEdit*>(table_->indexWidget(cell))) {
            editor->setFocus(Qt::OtherFocusReason);
            editor->selectAll();
        }
    });
    connect(remove_, &QToolButton::clicked, this, [this] {
        sheet_.removeCategory();
        table_->setFocus();
    });
    // Close has the reject role, so the button and Escape both pass through reject() to done(),
    // where the sheet is told.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connectColorButton(CategorySheet::ColorRole::Background);
    connectColorButton(CategorySheet::ColorRole::Text);

    // Connected after setModel, which gives the table a new selection model; a connection to the
    // earlier one would hear nothing.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CategorySheetDialog::selectionFromView);
    connect(model_, &CategoryTableModel::listSelectionChanged, this, &CategorySheetDialog::selectionFromList);
    connect(model_, &QAbstractItemModel::modelReset, this, &CategorySheetDialog::selectionFromList);
    updateTableFont();
    // Sets the first selection, the remove button's state and the swatches, which no signal has
    // done yet.
    selectionFromList();
}

CategorySheetDialog::~CategorySheetDialog() = default;

ColorSwatchButton* CategorySheetDialog::colorButton(CategorySheet::ColorRole role) const {
    return colors_[slot(role)];
}

// Follows one picking from start to end. If a category's stored colour is A and the user tries B,
// then C, each is applied as it is picked; cancelling writes A back. Without a cancel, C stays.
void CategorySheetDialog::connectColorButton(CategorySheet::ColorRole role) {
    ColorSwatchButton* button = colors_[slot(role)];
    connect(button, &ColorSwatchButton::pickingStarted, this, [this, role] {
        const RecordArray selected = doc_.categoryList.selectedObjects();
        RecordPtr category = selected.empty() ? nullptr : selected.front();
        // Keeps the record as well as its value, so a cancel restores the category the picking
        // began with even if the selection has moved since. With nothing selected the record is
        // null and a cancel does nothing.
        colorEdits_[slot(role)] =
            ColorEdit{category, category ? category->get(colorKey(role)) : Value(), false};
    });
    connect(button, &ColorSwatchButton::colorPicked, this, [this, role](const QColor& color) {
        sheet_.setSelectedCategoryColor(role, fromQColor(color));
        colorEdits_[slot(role)].changed = true;
    });
    connect(button, &ColorSwatchButton::pickingCancelled, this, [this, role] {
        // Takes the edit and empties its slot, so the same value cannot be restored twice. When no
        // colour was picked, the category is left untouched.
        ColorEdit edit = std::exchange(colorEdits_[slot(role)], ColorEdit{});
        if (!edit.changed || !edit.category) return;
        // The colour exactly as it was stored, not as the dialog would write it.
        edit.category->set(colorKey(role), edit.original);
        // The value was set on the record directly, past the sheet, so the sheet has to be told.
        sheet_.colorChanged();
        updateColorButtons();
    });
}

// Font, rows and selection are brought up to date before the dialog shows, as they may have
// changed while it was closed. open() returns at once; the dialog blocks only its parent window.
void CategorySheetDialog::begin() {
    updateTableFont();
    model_->redraw();
    selectionFromList();
    open();
    table_->setFocus();
}

void CategorySheetDialog::end() {
    // A name being edited keeps what was typed: it went to the category with each keystroke.
    if (QWidget* focus = QApplication::focusWidget(); focus && isAncestorOf(focus)) focus->clearFocus();
    // Calls the base class's done, not the one below, so closing from here does not call
    // closeCategoriesSheet().
    if (isVisible()) QDialog::done(QDialog::Accepted);
}

// The dialog is hidden before the sheet hears of it, so an end() called in response finds it
// invisible and does not close it again.
void CategorySheetDialog::done(int result) {
    QDialog::done(result);
    sheet_.closeCategoriesSheet();
}

void CategorySheetDialog::redrawTable() {
    model_->redraw();
    updateColorButtons();
}

// Rows are the font's height plus 8, but at least 20. A font 14 high gives rows of 22 with a
// minimum of 20; one 10 high gives 18, so the rows are 20 and the minimum is 18.
void CategorySheetDialog::updateTableFont() {
    const FontDescription font = labelCellFont(doc_.userDefaults(), doc_.fontManager());
    delegate_->setTableFont(font);
    const int height = QFontMetrics(labelQFont(font)).height() + 8;
    table_->verticalHeader()->setMinimumSectionSize(std::min(height, 20));
    table_->verticalHeader()->setDefaultSectionSize(std::max(height, 20));
}

// Changes made by selectionFromList arrive here too and are ignored, as the list already has that
// row. Single selection means the first row is the only one.
void CategorySheetDialog::selectionFromView() {
    if (syncingSelection_) return;
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        // A click on no row keeps the category selected: the colour buttons always have one.
        selectionFromList();
        return;
    }
    sheet_.selectRow(static_cast<std::size_t>(rows.front().row()));
    updateColorButtons();
}

void CategorySheetDialog::selectionFromList() {
    // The selection model signals during the calls below, so the flag must be up before them and
    // down only after the last.
    syncingSelection_ = true;
    auto row = sheet_.selectedRow();
    QItemSelectionModel* selection = table_->selectionModel();
    if (row && static_cast<int>(*row) < model_->rowCount()) {
        const QModelIndex index = model_->index(static_cast<int>(*row), 0);
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        table_->scrollTo(index);
    } else {
        // The list has no selected row, or one the model does not hold.
        selection->clearSelection();
    }
    syncingSelection_ = false;
    remove_->setEnabled(doc_.categoryList.canRemove());
    updateColorButtons();
}

// Without a selected colour the swatch gets an invalid QColor, so it does not keep showing the
// previous category's colour.
void CategorySheetDialog::updateColorButtons() {
    for (auto role : {CategorySheet::ColorRole::Background, CategorySheet::ColorRole::Text}) {
        auto color = sheet_.selectedCategoryColor(role);
        colors_[slot(role)]->setColor(color ? toQColor(*color) : QColor());
    }
}

}  // namespace quillet::gui
