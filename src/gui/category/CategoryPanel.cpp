/*
 * Shows the current note's category and files the note under another one. A choice in the pop-up
 * goes to the category menus, and refresh() then reads the titles, the shown item and the enabled
 * state back from the menus and the note list. List events and both signals of DocumentCategories
 * end in refresh() too, so the panel keeps no copy of the category.
 */
#include "gui/category/CategoryPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include "core/model/DocumentSession.h"
#include "gui/category/DocumentCategories.h"
#include "gui/category/ElidedComboBox.h"
#include "gui/window/CategoryView.h"

namespace quillet::gui {

CategoryPanel::CategoryPanel(DocumentCategories& categories, QWidget* parent)
    : QWidget(parent), categories_(categories) {
    setAccessibleName(tr("Category panel"));
    view_ = new CategoryView(this);
    view_->setMinimumWidth(60);
    view_->setMaximumWidth(280);
    view_->setArrayController(&categories_.document().noteList);
    popup_ = new QComboBox(this);
    popup_->setAccessibleName(tr("Category of the note"));
    popup_->setToolTip(tr("File the selected note under a category"));
    elideLongItems(popup_);
    edit_ = new QPushButton(tr("Edit Categories…"), this);
    edit_->setAccessibleName(tr("Edit Categories"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(view_, 1);
    layout->addWidget(popup_);
    layout->addStretch();
    layout->addWidget(edit_);

    // activated comes from a user's choice, not from setCurrentIndex(), so refresh() cannot file a
    // note by itself. Index 0 is passed on as 0; a negative index becomes "no item".
    connect(popup_, &QComboBox::activated, this, [this](int index) {
        categories_.menus().categoryWasSet(index >= 0 ? std::optional<std::size_t>(index) : std::nullopt);
        refresh();
    });
    connect(edit_, &QPushButton::clicked, &categories_, &DocumentCategories::editCategories);
    connect(&categories_, &DocumentCategories::categoryViewNeedsDisplay, this, &CategoryPanel::refresh);
    connect(&categories_, &DocumentCategories::menusChanged, this, &CategoryPanel::refresh);
    // Registered once the widgets exist, because every list callback runs refresh(), which uses
    // them.
    categories_.document().noteList.addListener(this);
    refresh();
}

CategoryPanel::~CategoryPanel() {
    categories_.document().noteList.removeListener(this);
    view_->setArrayController(nullptr);
}

void CategoryPanel::refresh() {
    const CategoryMenus& menus = categories_.menus();
    QStringList titles;
    for (const auto& title : menus.categoryPopupTitles()) titles.append(QString::fromStdString(title));
    QSignalBlocker block(popup_);
    QStringList shown;
    for (int i = 0; i < popup_->count(); ++i) shown.append(popup_->itemText(i));
    // The items are replaced only when a title differs, so a mere change of selection leaves the
    // list alone.
    if (shown != titles) {
        popup_->clear();
        popup_->addItems(titles);
    }
    auto index = menus.categoryPopupIndexForCurrentNote();
    popup_->setCurrentIndex(index ? static_cast<int>(*index) : -1);
    popup_->setEnabled(categories_.document().noteList.canRemove());
    view_->update();
}

}  // namespace quillet::gui
