/*
 * Covers two ways back to earlier work: the list of recent documents kept in the preferences, and
 * the dialog that opens a kept backup as a new document. Both tests work with real files in a
 * private home, since the list drops files that are gone and the backups come from actual saves.
 * No fixture is shared, so the order of the tests does not matter.
 */
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "core/storage/DocumentBackups.h"
#include "gui/shell/RecentDocuments.h"
#include "gui/shell/RestoreFromBackupDialog.h"
#include "tests/core/storage/SaveTestSupport.h"
#include "tests/gui/shell/ShellTestSupport.h"

using namespace quillet;
using namespace quillet::gui;
using quillet::testing::DocumentServices;
using quillet::testing::fillDocument;

TEST(RecentDocuments, NewestFirstWithoutDuplicatesAndVanishedFilesDropped) {
    test::PrivateHome home;
    UserDefaults defaults(home.preferencesPath());
    RecentDocuments recent(defaults);
    QStringList files;
    for (int i = 0; i < 12; ++i) {
        files << home.path() + QStringLiteral("/n%1.quilx").arg(i);
        QFile f(files.last());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const QString& f : files) recent.noteNewRecentDocument(f);
    // Noting n5 again moves it to the front and does not add it twice. The list then starts n5,
    // n11, and the oldest, n0, is beyond the maximum.
    recent.noteNewRecentDocument(files[5]);
    QStringList list = recent.recentDocuments();
    ASSERT_EQ(list.size(), RecentDocuments::kMaximum);
    EXPECT_EQ(list[0], files[5]);
    EXPECT_EQ(list[1], files[11]);
    EXPECT_EQ(list.count(files[5]), 1);
    EXPECT_FALSE(list.contains(files[0])) << "the oldest fell off";

    QFile::remove(files[11]);
    // Reading the list is what drops the deleted file, and the shorter list is written back, as
    // the second store below confirms.
    list = recent.recentDocuments();
    EXPECT_FALSE(list.contains(files[11]));
    UserDefaults stored(home.preferencesPath());
    EXPECT_EQ(RecentDocuments(stored).recentDocuments(), list) << "the pruned list is what is stored";

    QMenu menu;
    QString chosen;
    recent.fillMenu(&menu, [&](const QString& p) { chosen = p; });
    ASSERT_EQ(menu.actions().size(), list.size() + 2) << "the files, a separator and Clear Menu";
    menu.actions()[0]->trigger();
    EXPECT_EQ(chosen, files[5]);
    // The last entry is Clear Menu, after the separator; it empties the list itself and not just
    // this menu.
    menu.actions().last()->trigger();
    EXPECT_TRUE(recent.recentDocuments().isEmpty());
}

TEST(RestoreFromBackupDialog, ListsKeptVersionsAndOpensTheChosenOneAsAnUntitledCopy) {
    test::PrivateHome home;
    DocumentServices services;
    DocumentBackups backups(home.file("backups"));
    const std::string path = home.file("Notes.quilx");
    auto doc = services.makeDocument();
    // Set before the first save. Three saves leave two backups, because the first had no earlier
    // version to keep.
    doc->document().setBackups(&backups);
    for (const char* title : {"First", "Second", "Third"}) {
        fillDocument(*doc, 2, 10, title);
        ASSERT_TRUE(doc->document().saveToFile(path));
    }
    RestoreFromBackupDialog dialog(backups, path);
    ASSERT_EQ(dialog.entries().size(), 2u);
    ASSERT_EQ(dialog.list()->topLevelItemCount(), 2);
    EXPECT_FALSE(dialog.list()->topLevelItem(0)->text(1).isEmpty()) << "the size is shown";

    // The newest version comes first: row 0 is \"Second\" and row 1 is \"First\". \"Third\" is the
    // document itself and is not listed.
    dialog.list()->setCurrentItem(dialog.list()->topLevelItem(1));
    // exec() blocks in an event loop of its own, so the click is queued beforehand and runs once
    // that loop has started.
    QTimer::singleShot(0, &dialog, [&] {
        for (QAbstractButton* b : dialog.buttons()->buttons()) {
            if (b->text() == "Open Copy") b->click();
        }
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    const auto chosen = dialog.chosen();
    ASSERT_TRUE(chosen);

    auto copy = services.makeDocument();
    ASSERT_TRUE(RestoreFromBackupDialog::loadAsUntitledCopy(*copy, *chosen));
    EXPECT_EQ(copy->document().notes.front()->stringForKey(key::name), "First") << "the oldest kept version";
    // With no file behind it, saving the copy cannot overwrite the original; being marked as
    // edited keeps it from passing for already saved.
    EXPECT_TRUE(copy->document().fileURL().empty());
    EXPECT_TRUE(copy->document().isDocumentEdited());
    EXPECT_EQ(quillet::testing::firstTitle(path), "Third") << "the document itself is untouched";
    EXPECT_NE(RestoreFromBackupDialog::copyTitle(*chosen).find("Notes (saved "), std::string::npos);

    // A document without backups gives an empty list, and Open Copy is disabled because there is
    // nothing to choose.
    RestoreFromBackupDialog none(backups, home.file("Other.quilx"));
    EXPECT_TRUE(none.entries().empty());
    for (QAbstractButton* b : none.buttons()->buttons()) {
        if (b->text() == "Open Copy") {
            EXPECT_FALSE(b->isEnabled());
        }
    }
}
