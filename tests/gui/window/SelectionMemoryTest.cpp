// The note table's selection and the editor always show the same note, and a reopened window
// selects the notes that were selected when it closed. The selection is remembered beside the
// edit journal (the state folder), never in the document.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QItemSelectionModel>

#include "core/platform/DataFolders.h"
#include "core/storage/Records.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

// The rows the table shows selected.
IndexSet tableSelection(const MainWindow& w) {
    IndexSet rows;
    for (const QModelIndex& i : w.noteTable()->selectionModel()->selectedRows())
        rows.push_back(static_cast<std::size_t>(i.row()));
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The title of the note the editor shows, or "" for none.
QString editorTitle(const MainWindow& w) {
    const RecordPtr note = w.editor().shownNote();
    return note ? QString::fromStdString(note->stringForKey(key::name).value_or("")) : QString();
}

QByteArray contents(const QString& file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(WindowTest, AReopenedWindowSelectsTheNoteSelectedWhenItClosedAndShowsIt) {
    const QString file = copyExample();
    const QByteArray before = contents(file);
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    // Opened for the first time: the first note shown is selected, in the table and the editor.
    EXPECT_EQ(tableSelection(*w), IndexSet{0});
    EXPECT_EQ(w->document().noteList.selectionIndexes(), IndexSet{0});
    EXPECT_EQ(editorTitle(*w), titles(*w).value(0));

    selectRow(*w, 2);
    const QString chosen = titles(*w).value(2);
    ASSERT_FALSE(chosen.isEmpty());
    w->close();
    settle();
    // Only looked at: the file is as it was; the selection went to the state folder.
    EXPECT_EQ(contents(file), before);

    w = open(file);
    ASSERT_TRUE(w);
    EXPECT_EQ(tableSelection(*w), IndexSet{2});
    EXPECT_EQ(w->document().noteList.selectionIndexes(), IndexSet{2});
    EXPECT_EQ(editorTitle(*w), chosen);
    // Alt+Down goes on from the note that looks selected.
    w->action("nextNote")->trigger();
    settle();
    EXPECT_EQ(tableSelection(*w), IndexSet{3});
    EXPECT_EQ(editorTitle(*w), titles(*w).value(3));
    w->close();
    settle();

    // A copy of the file elsewhere is another document: it starts at its first note.
    const QString copy = copyExample(QStringLiteral("copy.quilx"));
    w = open(copy);
    ASSERT_TRUE(w);
    EXPECT_EQ(tableSelection(*w), IndexSet{0});
    w->close();
    settle();

    // A hard link is the same document.
    const QString link = path(QStringLiteral("link.quilx"));
    ASSERT_EQ(::link(QFile::encodeName(file).constData(), QFile::encodeName(link).constData()), 0);
    w = open(link);
    ASSERT_TRUE(w);
    EXPECT_EQ(tableSelection(*w), IndexSet{3});
    w->close();
    settle();
}

TEST_F(WindowTest, ARememberedNoteThatIsGoneFallsBackToTheFirstShown) {
    const QString file = copyExample();
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    const int last = w->tableModel()->rowCount() - 1;
    selectRow(*w, last);
    const RecordPtr chosen = w->editor().shownNote();
    ASSERT_TRUE(chosen);
    const Value created = chosen->get(key::creationDate);
    w->close();
    settle();
    // Another program removes that note.
    {
        auto doc = readWithCore(file);
        RecordPtr gone;
        for (const RecordPtr& note : doc->noteList.arrangedObjects())
            if (note->get(key::creationDate) == created) gone = note;
        ASSERT_TRUE(gone);
        doc->noteList.removeObject(gone);
        std::string error;
        ASSERT_TRUE(doc->document().writeToFile(file.toStdString(), error)) << error;
    }
    w = open(file);
    ASSERT_TRUE(w);
    EXPECT_EQ(tableSelection(*w), IndexSet{0});
    EXPECT_EQ(editorTitle(*w), titles(*w).value(0));
    w->close();
    settle();

    // The remembered selections are the user's own.
    const QString folder = QString::fromStdString(quilletStateFolder());
    const QFileInfo state(folder + QStringLiteral("/selections.plist"));
    ASSERT_TRUE(state.exists());
    EXPECT_EQ(
        state.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
        QFile::Permissions());
    EXPECT_TRUE(contents(state.filePath()).startsWith("<?xml"));
}

}  // namespace
}  // namespace quillet::test
