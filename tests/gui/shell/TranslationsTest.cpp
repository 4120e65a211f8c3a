// The German catalog, loaded as LANG=de_DE.UTF-8 loads it: the window's menus, an alert from the
// core with its plural form and arguments, and Qt's own buttons.

#include "gui/platform/Translations.h"

#include <QFile>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QPushButton>

#include "gui/platform/MessageBoxAlerts.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
namespace {

// The catalog is installed before the base class sets up, so everything built from then on is in
// German. The way back runs in reverse: the base class tears down first, then English returns,
// because the translation applies to the whole process and would carry over into later tests.
class GermanWindowTest : public WindowTest {
  protected:
    void SetUp() override {
        ASSERT_TRUE(installTranslations(QLocale(QStringLiteral("de_DE"))));
        WindowTest::SetUp();
    }
    void TearDown() override {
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
    // The ampersand marks the shortcut letter and is part of the text, so the names are compared
    // with it in place.
    EXPECT_TRUE(menus.contains(QStringLiteral("&Datei"))) << menus.join(' ').toStdString();
    EXPECT_TRUE(menus.contains(QStringLiteral("&Bearbeiten")));
    EXPECT_TRUE(menus.contains(QStringLiteral("&Notiz")));
    EXPECT_FALSE(menus.contains(QStringLiteral("&File")));
    // No item of any menu is left in English where the catalog has it.
    for (QAction* menu : w->menuBar()->actions()) {
        if (!menu->menu()) continue;
        for (QAction* item : menu->menu()->actions()) {
            if (item->isSeparator() || item->text().isEmpty()) continue;
            for (const char* english : {"Save", "Undo", "Delete Note", "New Note", "Preferences…"})
                EXPECT_NE(item->text().remove('&'), QString::fromUtf8(english));
        }
    }
}

TEST(Translations, CoreAlertsRenderInTheCatalogsLanguageWithPluralsAndArguments) {
    ASSERT_TRUE(installTranslations(QLocale(QStringLiteral("de_DE"))));
    struct Case {
        Message message;
        QString german;
    };
    // A count of 3 takes the plural and 1 the singular. The argument "Plan %2" looks like a
    // placeholder itself and must come through unchanged, and plain text is passed on without a
    // lookup.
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
    // `buttons` is filled in the order of alert.buttons, so index 0 is Cancel and index 1 the
    // deletion. The unique_ptr takes over the returned box.
    std::unique_ptr<QMessageBox> box(MessageBoxAlerts::makeMessageBox(alert, nullptr, buttons));
    EXPECT_EQ(box->text(), QStringLiteral("Die 2 ausgewählten Notizen löschen"));
    EXPECT_TRUE(box->informativeText().startsWith(QStringLiteral("Sollen die ausgewählten Notizen")));
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(buttons[0]->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(buttons[1]->text(), QStringLiteral("Ausgewählte Notizen löschen"));
    // The English text stays what the command-line tool and the checks read.
    EXPECT_EQ(alert.messageText, "Delete the 2 selected notes");

    // Back in English: the singular comes from the message, not the catalog.
    installTranslations(QLocale(QLocale::English));
    // Both forms are checked: 1 picks the separate singular text, which has no number in it, and 4
    // is put in place of %n.
    EXPECT_EQ(translated(
                  translatablePlural("Alert", "Delete the %n selected notes", "Delete the selected note", 1)),
              QStringLiteral("Delete the selected note"));
    EXPECT_EQ(translated(
                  translatablePlural("Alert", "Delete the %n selected notes", "Delete the selected note", 4)),
              QStringLiteral("Delete the 4 selected notes"));
}

TEST(Translations, QtsOwnStringsComeFromTheSystemCatalog) {
    // This catalog is installed with Qt and not with the program, so the test depends on the
    // machine and is skipped where the file is absent.
    const QString qtbase =
        QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_de.qm");
    if (!QFile::exists(qtbase))
        GTEST_SKIP() << "Qt's German translations are not installed (qt6-translations-l10n)";
    installTranslations(QLocale(QStringLiteral("de_DE")));
    // Created only after the catalog is installed, because the standard button takes its text when
    // it is added.
    QMessageBox box;
    QAbstractButton* cancel = box.addButton(QMessageBox::Cancel);
    // A platform theme may put a shortcut mark into standard buttons, so it is removed before
    // comparing.
    EXPECT_EQ(cancel->text().remove('&'), QStringLiteral("Abbrechen"));
    // This test has no fixture to clean up after it, so it returns the process to English itself.
    installTranslations(QLocale(QLocale::English));
}

}  // namespace
}  // namespace quillet::test
