// The German catalog, loaded as LANG=de_DE.UTF-8 loads it: the window's menus, an alert from the
// core with its plural form and arguments, and Qt's own buttons.

#include "gui/platform/Translations.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <functional>

#include "core/platform/UserDefaults.h"
#include "gui/category/CategorySheetDialog.h"
#include "gui/category/DocumentCategories.h"
#include "gui/platform/MessageBoxAlerts.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/PreferencesWindow.h"
#include "gui/shell/RestoreFromBackupDialog.h"
#include "gui/shell/UserGuideWindow.h"
#include "gui/window/DocumentInfoPanel.h"
#include "tests/gui/WindowTestSupport.h"
#include "tests/gui/shell/ShellTestSupport.h"

namespace quillet::test {
namespace {

// Checks the German interface at three levels: the texts of live windows, core messages put
// through translated() and the message box, and the buttons Qt names itself. The installed catalog
// belongs to the whole process, so each test switches to German before it builds what it reads and
// goes back to English for the tests after it. The widest test builds window and shell twice, once
// per language, and compares the two lists of texts index by index.
class GermanWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        // The catalog goes in before the base fixture sets up, so whatever is built from then on
        // takes German texts. A failure here makes googletest skip the test body.
        ASSERT_TRUE(installTranslations(QLocale(QStringLiteral("de_DE"))));
        WindowTest::SetUp();
    }
    void TearDown() override {
        // Undone in reverse order: the base fixture finishes while German is still installed, and
        // only then does English return.
        WindowTest::TearDown();
        installTranslations(QLocale(QLocale::English));
    }
};

TEST_F(GermanWindowTest, MenusSpeakGerman) {
    MainWindow* w = open(copyExample());
    ASSERT_NE(w, nullptr);
    QStringList menus;
    for (QAction* a : w->menuBar()->actions())
        if (a->menu()) menus << a->text();
    ASSERT_FALSE(menus.isEmpty());
    // The titles are compared with their mnemonic marks, so the ampersand is part of what the
    // catalog must supply.
    EXPECT_TRUE(menus.contains(QStringLiteral("&Datei"))) << menus.join(' ').toStdString();
    EXPECT_TRUE(menus.contains(QStringLiteral("&Bearbeiten")));
    EXPECT_TRUE(menus.contains(QStringLiteral("&Notiz")));
    EXPECT_FALSE(menus.contains(QStringLiteral("&File")));
    // No item of any menu is left in English where the catalog has it.
    for (QAction* menu : w->menuBar()->actions()) {
        if (!menu->menu()) continue;
        for (QAction* item : menu->menu()->actions()) {
            if (item->isSeparator() || item->text().isEmpty()) continue;
            // text() returns a copy, so removing the ampersand leaves the menu itself alone.
            // fromUtf8 is needed for the ellipsis in the last entry. Only direct items are checked
            // here, not those of submenus.
            for (const char* english : {"Save", "Undo", "Delete Note", "New Note", "Preferences…"})
                EXPECT_NE(item->text().remove('&'), QString::fromUtf8(english));
        }
    }
}

// Every text a person reads in the window, in the order met: the menus (submenus too, without
// the document's own names), the preferences' panes and their titles, the dialogs' titles and
// texts, the search bar and the open-error alert.
QStringList visibleTexts(MainWindow& w, ApplicationShell& shell) {
    // The caller pairs two of these lists by index, so every add must happen in the same order and
    // number in either language. One text more or less shifts all that follow.
    QStringList out;
    // Keeps only texts with two ASCII letters in a row: "OK" goes in, while "12", "A" or an empty
    // label is dropped. The text is taken by value because the mnemonic mark is cut out of it.
    auto add = [&out](QString text) {
        text.remove(QLatin1Char('&'));
        if (text.contains(QRegularExpression(QStringLiteral("[A-Za-z]{2}")))) out << text;
    };
    // A std::function rather than auto, because the lambda calls itself for submenus.
    std::function<void(QMenu*)> walk = [&](QMenu* menu) {
        // The menu is never shown, so the signal is sent by hand: a handler that fills or retitles
        // the menu on opening runs before its actions are read.
        emit menu->aboutToShow();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            // Added before the submenu test, so the title of a submenu that is not walked still
            // counts. An object name is the same in any language, but the recent files are known
            // by title and need a word for each.
            add(a->text());
            // The categories and recent files are the user's names.
            if (QMenu* sub = a->menu(); sub && sub->objectName() != QStringLiteral("categorySubMenu") &&
                                        !a->text().contains(QStringLiteral("Recent")) &&
                                        !a->text().contains(QStringLiteral("Zuletzt")))
                walk(sub);
        }
    };
    w.updateActions();
    for (QAction* top : w.menuBar()->actions())
        if (top->menu()) {
            add(top->text());
            walk(top->menu());
        }
    // Owned here, so the context menu is deleted on return.
    std::unique_ptr<QMenu> context(w.createTableContextMenu());
    for (QAction* a : context->actions())
        if (!a->isSeparator()) add(a->text());

    // Every pane of the preferences, by its tag as the menu opens them.
    PreferencesWindow& prefs = shell.preferencesWindow();
    for (int pane = 0; pane < 4; ++pane) {
        shell.delegate().openPreferencesAtSenderTagTab(pane);
        add(prefs.windowTitle());
    }
    for (QAction* a : prefs.paneToolBar()->actions()) add(a->text());
    // findChildren goes down the whole tree and includes hidden widgets, so one pass after the
    // loop reads the panes that are not in front as well.
    for (QAbstractButton* b : prefs.findChildren<QAbstractButton*>()) add(b->text());
    for (QLabel* l : prefs.findChildren<QLabel*>()) add(l->text());
    for (QComboBox* c : prefs.findChildren<QComboBox*>()) {
        // Font names read the same in both languages and would be reported as English left over.
        if (c == prefs.tableFontPopup() || c == prefs.newNoteFontPopup()) continue;
        for (int i = 0; i < c->count(); ++i) add(c->itemText(i));
    }
    prefs.close();

    // The dialogs.
    CategorySheetDialog* sheet = w.categories().sheetDialog();
    add(sheet->windowTitle());
    for (QAbstractButton* b : sheet->findChildren<QAbstractButton*>()) add(b->text());
    add(w.infoPanel()->windowTitle());
    add(shell.aboutBox().windowTitle());
    for (QLabel* l : shell.aboutBox().findChildren<QLabel*>()) add(l->text());
    for (QAbstractButton* b : shell.aboutBox().findChildren<QAbstractButton*>()) add(b->text());
    UserGuideWindow& guide = shell.userGuideWindow();
    add(guide.windowTitle());
    add(guide.searchField()->placeholderText());
    for (QAbstractButton* b : guide.findChildren<QAbstractButton*>()) add(b->text());
    // A local with the window as parent: it is destroyed on return and leaves the window's
    // children before the caller deletes the window.
    RestoreFromBackupDialog backups(shell.backups(), w.filePath().toStdString(), &w);
    add(backups.windowTitle());
    for (QAbstractButton* b : backups.findChildren<QAbstractButton*>()) add(b->text());

    // The search bar.
    QTest::keyClicks(w.searchField(), QStringLiteral("a"));
    WindowTest::settle();
    // Read only after the typed search has settled, and before the field is cleared again.
    add(w.searchInfoBar()->findChild<QLabel*>()->text());
    w.searchField()->clear();

    return out;
}

// What the open-error alert says about a file that is no document.
QStringList openErrorTexts(DocumentManager& documents, HeadlessAlertPresenter& alerts,
                           const QString& badFile) {
    // Emptied first, so the last alert shown is the one from this file.
    alerts.clear();
    EXPECT_EQ(documents.openFile(badFile), nullptr);
    // One text instead of two: if only one language lacks the alert, the sizes differ; if both do,
    // the equal English words are reported.
    if (alerts.shown().empty()) return {QStringLiteral("no alert")};
    std::vector<QAbstractButton*> buttons;
    // The box is built but not run, so its texts can be read without anyone answering it.
    std::unique_ptr<QMessageBox> box(
        MessageBoxAlerts::makeMessageBox(alerts.shown().back().alert, nullptr, buttons));
    QStringList out{box->text(), box->informativeText()};
    return out;
}

// LANG=de_DE.UTF-8: no English is left anywhere a person looks.
TEST(Translations, NoEnglishIsLeftInTheGermanWindow) {
    gui::test::PrivateHome home;
    const QString badFile = home.path() + QStringLiteral("/notes.quilx");
    {
        QFile f(badFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("just some text, not a document\n");
    }
    const QString file = home.path() + QStringLiteral("/sample.quilx");
    ASSERT_TRUE(QFile::copy(QStringLiteral(QUILLET_EXAMPLES_DIR "/sample.quilx"), file));
    // QFile::copy carries the permissions over, so a read-only example would give a read-only
    // copy.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    // A default-constructed QLocale is a copy of the current default, put back after both runs.
    const QLocale kept;

    auto run = [&](const QLocale& locale) {
        // Language and default locale are set before the shell and window exist, since their texts
        // are taken as they are built.
        installTranslations(locale);
        QLocale::setDefault(locale);
        UserDefaults defaults(home.preferencesPath());
        // Declared before the manager that holds a pointer to it, so it is destroyed after it.
        HeadlessAlertPresenter alerts;
        DocumentManager documents;
        documents.setAlertPresenter(&alerts);
        QStringList texts;
        {
            ApplicationShell shell(defaults, documents.platform(), documents);
            MainWindow* w = documents.openFile(file);
            EXPECT_NE(w, nullptr);
            if (!w) return texts;
            texts = visibleTexts(*w, shell);
            // Comes last, so the final entry of the list is the alert's detail line, which the
            // closing checks read with last().
            texts += openErrorTexts(documents, alerts, badFile);
            w->document().document().updateChangeCount(ChangeType::Cleared);
            delete w;
        }
        return texts;
    };
    const QStringList english = run(QLocale(QLocale::English, QLocale::UnitedStates));
    const QStringList german = run(QLocale(QStringLiteral("de_DE")));
    // Restored before the first assertion on the results, because a failed ASSERT leaves the test
    // at once.
    installTranslations(QLocale(QLocale::English));
    QLocale::setDefault(kept);

    ASSERT_EQ(english.size(), german.size()) << english.join(" | ").toStdString() << "\n"
                                             << german.join(" | ").toStdString();
    // Guards against an empty pass: two empty lists would match in size and report nothing.
    ASSERT_GT(english.size(), 150);
    // Words that are the same in both languages.
    const QStringList same = {QStringLiteral("Quillet"), QStringLiteral("OK"), QStringLiteral("Format"),
                              QStringLiteral("Text"), QStringLiteral("Links")};
    for (qsizetype i = 0; i < english.size(); ++i) {
        // "File" against "Datei" passes, "OK" twice passes through the list, "Save" twice fails.
        // ADD_FAILURE does not stop the loop, so one run names every leftover.
        if (english[i] != german[i] || same.contains(english[i])) continue;
        ADD_FAILURE() << "English in the German window: " << german[i].toStdString();
    }
    // The open error's detail line is German too, not the reader's English.
    EXPECT_FALSE(german.last().contains(QStringLiteral("keyed archive"))) << german.last().toStdString();
    EXPECT_FALSE(german.last().contains(QStringLiteral("cannot open"))) << german.last().toStdString();
}

TEST(Translations, CoreAlertsRenderInTheCatalogsLanguageWithPluralsAndArguments) {
    ASSERT_TRUE(installTranslations(QLocale(QStringLiteral("de_DE"))));
    struct Case {
        Message message;
        QString german;
    };
    // Count 3 takes the plural form and fills in the number, count 1 the form without one. The
    // argument "Plan %2" must come through as it is, its own placeholder not filled. Plain text
    // has no catalog entry and stays unchanged.
    const Case cases[] = {
        {translatablePlural("Alert", "Delete the %n selected notes", "Delete the selected note", 3),
         QStringLiteral("Die 3 ausgewählten Notizen löschen")},
        {translatablePlural("Alert", "Delete the %n selected notes", "Delete the selected note", 1),
         QStringLiteral("Die ausgewählte Notiz löschen")},
        {translatable("Alert", "Delete selected note?\n\"%1\"").arg("Plan %2"),
         QStringLiteral("Ausgewählte Notiz löschen?\n„Plan %2“")},
        {plainText("Disk full"), QStringLiteral("Disk full")},
    };
    for (const auto& c : cases) EXPECT_EQ(translated(c.message), c.german);

    AlertRequest alert;
    alert.setMessage(
        translatablePlural("Alert", "Delete the %n selected notes", "Delete the selected note", 2));
    alert.setInformative(
        translatable("Alert", "Are you sure to delete the selected notes?\nThe Operation is not undoable"));
    alert.buttons = {QUILLET_TEXT("Alert", "Cancel"), QUILLET_TEXT("Alert", "Delete Selected Notes")};
    std::vector<QAbstractButton*> buttons;
    std::unique_ptr<QMessageBox> box(MessageBoxAlerts::makeMessageBox(alert, nullptr, buttons));
    EXPECT_EQ(box->text(), QStringLiteral("Die 2 ausgewählten Notizen löschen"));
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("Sollen die ausgewählten Notizen")));
    // Fatal, because the next lines index the vector, which follows the order of alert.buttons.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text().remove('&'), QStringLiteral("Abbrechen"));
    EXPECT_EQ(buttons[1]->text().remove('&'), QStringLiteral("Ausgewählte Notizen löschen"));
    // The English text stays what the command-line tool and the checks read.
    EXPECT_EQ(alert.messageText, "Delete the 2 selected notes");

    // Back in English: the singular comes from the message, not the catalog.
    installTranslations(QLocale(QLocale::English));
    EXPECT_EQ(translated(
                  translatablePlural("Alert", "Delete the %n selected notes", "Delete the selected note", 1)),
              QStringLiteral("Delete the selected note"));
    EXPECT_EQ(translated(
                  translatablePlural("Alert", "Delete the %n selected notes", "Delete the selected note", 4)),
              QStringLiteral("Delete the 4 selected notes"));
}

TEST(Translations, QtsOwnStringsComeFromTheSystemCatalog) {
    const QString qtbase =
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
    // Skips before the catalog is switched, so there is nothing to restore on this path.
    if (!QFile::exists(qtbase))
        GTEST_SKIP() << "Qt's German translations are not installed (qt6-translations-l10n)";
    installTranslations(QLocale(QStringLiteral("de_DE")));
    // Created after the switch, since Qt looks up the text of a standard button when it is added.
    QMessageBox box;
    QAbstractButton* cancel = box.addButton(QMessageBox::Cancel);
    EXPECT_EQ(cancel->text().remove('&'), QStringLiteral("Abbrechen"));
    installTranslations(QLocale(QLocale::English));
}

}  // namespace
}  // namespace quillet::test
