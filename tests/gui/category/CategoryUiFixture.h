/*
 * Builds the category side of a document around a plain window, so tests can drive the menus,
 * pop-ups, panel and sheet without the main window. SetUp makes the session first, then the
 * category object on top of it, then the panel on top of that, and TearDown takes panel and
 * category object apart in reverse. Tests change the document through these or through addNote,
 * let queued work run with runQueue, and compare the title lists that the widgets show. What a
 * save would hold is checked through saved().
 */
#pragma once

// A shown window with a document of three categories (Work, Home, Admin, in that list order),
// the document's category side with its menus bound and its panel, on the Qt platform services.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "core/model/DocumentSession.h"
#include "core/platform/UserDefaults.h"
#include "gui/category/CategoryMenuBinder.h"
#include "gui/category/CategoryPanel.h"
#include "gui/category/CategorySheetDialog.h"
#include "gui/category/DocumentCategories.h"
#include "gui/platform/DesktopServices.h"

namespace quillet::gui::test {

class CategoryUi : public ::testing::Test {
  protected:
    void SetUp() override {
        doc = std::make_unique<DocumentSession>(platform.documentContext());
        platform.attach(*doc);
        doc->setUserDefaults(&defaults);
        work = doc->categoryList.addWithName("Work");
        home = doc->categoryList.addWithName("Home");
        admin = doc->categoryList.addWithName("Admin");

        window.resize(640, 480);
        categories = std::make_unique<DocumentCategories>(*doc, &window);
        QObject::connect(categories.get(), &DocumentCategories::categoryColumnNeedsDisplay,
                         [this] { ++columnRedraws; });
        categories->bindMenus(&subMenu, &actionPopup);
        panel = new CategoryPanel(*categories, &window);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(&actionPopup);
        layout->addStretch();
        layout->addWidget(panel);
        // What the window set-up does once its views exist.
        categories->syncCategorySubmenu();
        categories->setUpCategorySubMenu();
        // Clears the change count after the set-up's own edits, so that a change seen later comes
        // from the test.
        doc->document().updateChangeCount(ChangeType::Cleared);
        window.show();
    }

    void TearDown() override {
        // The panel refers to the category object and must go before it, although the window, as
        // its parent, would delete it later.
        delete panel;
        categories.reset();
        // Objects released with deleteLater wait for an event loop that does not run between
        // tests, so they are deleted here.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A note titled `title` filed under `category`, added as the add command does.
    RecordPtr addNote(const std::string& title, const RecordPtr& category) {
        doc->noteCommands().addNewNoteWithTitleAtIndex(nullptr, title, -1);
        runQueue();
        // Relies on the new note being last in the document's list once the queue has run.
        RecordPtr note = doc->document().notes.back();
        doc->noteList.assignCategoryToRecord(category, note);
        return note;
    }

    void runQueue() {
        // Ten rounds at most, so a task that keeps queueing itself cannot hang the test.
        for (int i = 0; i < 10 && platform.mainQueue.pendingTasks() > 0; ++i)
            QCoreApplication::processEvents();
    }

    CategorySheetDialog& sheetDialog() { return *categories->sheetDialog(); }

    void openSheet() {
        categories->editCategories();
        ASSERT_TRUE(sheetDialog().isVisible());
    }

    // The document as a save writes it, read back.
    std::unique_ptr<DocumentSession> saved() {
        auto copy = std::make_unique<DocumentSession>(platform.documentContext());
        // A failed read is recorded but does not stop the test; the copy is returned either way.
        EXPECT_TRUE(copy->document().readFromData(doc->document().dataOfType()).ok());
        return copy;
    }

    template <class List>
    static std::vector<std::string> namesOf(const List& categories) {
        std::vector<std::string> names;
        for (const auto& c : categories)
            names.push_back(c->stringForKey(key::cat_category).value_or("<none>"));
        return names;
    }

    std::vector<std::string> subMenuTitles() const {
        std::vector<std::string> titles;
        for (QAction* a : subMenu.actions()) titles.push_back(a->text().toStdString());
        return titles;
    }
    // The pop-up's items after its two fixed ones.
    std::vector<std::string> actionPopupCategoryTitles() const {
        std::vector<std::string> titles;
        for (int i = 2; i < actionPopup.count(); ++i) titles.push_back(actionPopup.itemText(i).toStdString());
        return titles;
    }
    std::vector<std::string> filingPopupTitles() const {
        std::vector<std::string> titles;
        QComboBox* popup = panel->categoryPopup();
        for (int i = 0; i < popup->count(); ++i) titles.push_back(popup->itemText(i).toStdString());
        return titles;
    }

    // Members are destroyed from the bottom up: the session goes before the defaults it points to,
    // and the pop-up leaves the window before the window deletes its children.
    DesktopServices platform;
    UserDefaults defaults;
    QWidget window;
    QMenu subMenu;
    QComboBox actionPopup;
    std::unique_ptr<DocumentSession> doc;
    std::unique_ptr<DocumentCategories> categories;
    CategoryPanel* panel = nullptr;
    RecordPtr work, home, admin;
    // Counting starts inside SetUp, so compare with a value read or reset in the test.
    int columnRedraws = 0;
};

}  // namespace quillet::gui::test
