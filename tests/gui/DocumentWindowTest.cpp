// The document window driven through its widgets: opening, searching, ordering, columns, layout,
// saving and closing.

#include <QAccessible>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

#include "core/format/KeyedArchive.h"
#include "core/storage/Records.h"
#include "gui/shell/SaveProblemBar.h"
#include "gui/window/WidgetViews.h"
#include "tests/core/storage/SaveTestSupport.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

// Opens document files in a real window, acts on it with clicks, keys and menu actions, and checks
// what the widgets show against the document in memory and the file on disk. The fixture supplies
// the controller, scripted alerts and file panels, so answers have to be queued before the action
// that asks for them. Many updates arrive through the event loop, which is why settle() stands
// between an action and its checks. Saved results are read back with readWithCore, which uses no
// window, so a fault in the widgets cannot hide itself. The later tests cover merging,
// accessibility and typing during a save.
const QStringList kExampleByModificationDescending = {"Travel", "Book ideas", "Shopping list",
                                                      "Meeting notes"};

// The rows are compared with a fixed list and also with the order the core works out from the same
// file, so a table that sorted by rules of its own would fail here.
TEST_F(WindowTest, OpensTheExampleWithTheRowsAndLayoutItStores) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    EXPECT_EQ(titles(*w), kExampleByModificationDescending);
    // The core arranges the same file the same way.
    auto core = readWithCore(w->filePath());
    // This session has no window to restore the order for it, so the test applies the remembered
    // order itself before it reads the arranged notes.
    core->noteSortOrder.applyRememberedOrder();
    QStringList coreTitles;
    for (const auto& note : core->noteList.arrangedObjects())
        coreTitles << QString::fromStdString(note->stringForKey(key::name).value_or(""));
    EXPECT_EQ(titles(*w), coreTitles);

    EXPECT_FALSE(w->searchInfoBar()->isVisible());
    // Opening applies a stored order, column widths and hidden columns. None of that may count as
    // an edit, so both the document's flag and the window's modified mark have to stay off.
    EXPECT_FALSE(w->document().document().isDocumentEdited());
    EXPECT_FALSE(w->isWindowModified());
    EXPECT_TRUE(w->windowTitle().startsWith("sample.quilx"));
    // The stored layout hides the creation-date column.
    const QHeaderView* header = w->noteTable()->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(NoteTableModel::CreationDateColumn));
    // A checked segment means a shown column, the reverse of the header's hidden flag. Segments 0,
    // 1 and 2 stand for the lock, creation date and modification date columns.
    EXPECT_FALSE(w->columnSegment(1)->isChecked());
    EXPECT_TRUE(w->columnSegment(2)->isChecked());
    EXPECT_EQ(header->sectionSize(NoteTableModel::NameColumn), 180);
    EXPECT_EQ(header->sortIndicatorSection(), NoteTableModel::ModificationDateColumn);
}

// Builds the archive key by key instead of saving a document, since a save could not produce an
// older layout with a chosen version number. The rectangle keys are written for every version; the
// caller decides for which versions they matter.
Bytes olderFile(std::int64_t version) {
    auto root = Record::make();
    root->set("appversion", Value::integer(version));
    // Each prefix yields four keys. windowRec gives windowRecX 40, windowRecY 60, windowRecWidth
    // 780 and windowRecHeight 500, while the two views get X 0 and a width of 390, half of 780.
    for (const char* prefix : {"windowRec", "theLeftViewRect", "theRightViewRect"}) {
        const std::string p(prefix);
        root->set(p + "X", Value::integer(prefix == std::string("windowRec") ? 40 : 0));
        root->set(p + "Y", Value::integer(60));
        root->set(p + "Width", Value::integer(prefix == std::string("windowRec") ? 780 : 390));
        root->set(p + "Height", Value::integer(500));
    }
    auto notes = ValueList::make();
    for (const char* title : {"alpha", "beta", "gamma"}) {
        auto note = Record::make();
        note->set(key::name, Value::string(title));
        note->set(key::isEditable, Value::boolean(true));
        note->set(key::creationDate, Value::date(600000000));
        note->set(key::modificationDate, Value::date(600000500));
        // The category's name and id are repeated inside each note and must agree with the single
        // entry of categoryArray below, here Home with id 2.
        note->set(key::cat_category, Value::string("Home"));
        note->set(key::cat_uniqueID, Value::integer(2));
        notes->items.push_back(Value::map(note));
    }
    root->set("contentArray", Value::list(notes));
    auto cat = Record::make();
    cat->set(key::cat_category, Value::string("Home"));
    cat->set(key::cat_uniqueID, Value::integer(2));
    root->set("categoryArray", Value::list(ValueList::make({Value::map(cat)})));
    return encodeKeyedArchive(Value::map(root));
}

// The size is checked only for 20800 and 30000. The version 2000 file holds the same rectangle
// keys, but for it the test asks only that the notes, the version number and the unedited state
// are right.
TEST_F(WindowTest, OpensOlderVersionsWithTheirWindowRectangle) {
    struct Case {
        std::int64_t version;
        bool hasWindowRect;
    };
    for (const Case c : {Case{2000, false}, Case{20800, true}, Case{30000, true}}) {
        SCOPED_TRACE(c.version);
        const QString file = path(QString("v%1.quilx").arg(c.version));
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        const Bytes bytes = olderFile(c.version);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        // Closing flushes QFile's buffer, so the window opened next reads the complete file.
        out.close();
        MainWindow* w = open(file);
        ASSERT_TRUE(w);
        EXPECT_EQ(titles(*w).size(), 3);
        EXPECT_EQ(w->document().document().appversionRead(), static_cast<std::uint64_t>(c.version));
        if (c.hasWindowRect) {
            EXPECT_EQ(w->frameGeometry().size(), QSize(780, 500));
        }
        // Bringing an older version into the current model is not a change by the user, so the
        // document has to open unedited.
        EXPECT_FALSE(w->document().document().isDocumentEdited());
    }

    // Documents the macOS release wrote, where the samples are at hand.
    const QDir samples(QStringLiteral(QUILLET_SAMPLES_DIR "/archives"));
    // For a missing or empty folder entryInfoList returns an empty list. The loop then does not
    // run and the test rests on the built files alone.
    for (const QFileInfo& f : samples.entryInfoList({"*.quilx"}, QDir::Files)) {
        SCOPED_TRACE(f.fileName().toStdString());
        MainWindow* w = open(f.absoluteFilePath());
        ASSERT_TRUE(w);
        // No search is active, so each stored note has exactly one row. Only the count is
        // compared, because the titles differ from sample to sample.
        EXPECT_EQ(static_cast<std::size_t>(titles(*w).size()), w->document().document().notes.size());
    }
}

TEST_F(WindowTest, RefusesUnreadableAndNewerFilesWithoutAWindow) {
    struct Case {
        const char* name;
        QByteArray bytes;
        const char* messagePart;
    };
    auto newer = Record::make();
    // This archive is well formed and has an empty note list, so it is its version number that
    // must cause the refusal, unlike the garbage case, which is no archive at all.
    newer->set("appversion", Value::integer(40001));
    newer->set("contentArray", Value::list(ValueList::make()));
    const Bytes newerBytes = encodeKeyedArchive(Value::map(newer));
    const Case cases[] = {
        {"garbage.quilx", QByteArray("this is not a document"), "garbage.quilx"},
        {"newer.quilx",
         QByteArray(reinterpret_cast<const char*>(newerBytes.data()),
                    static_cast<qsizetype>(newerBytes.size())),
         "more recent version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts.clear();
        QFile out(path(c.name));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.bytes);
        out.close();
        QString error;
        // A refused file is reported in two ways, and both are required: a null window with the
        // error text filled in for the caller, and exactly one alert for the user.
        EXPECT_EQ(controller->openFile(path(c.name), &error), nullptr);
        EXPECT_FALSE(error.isEmpty());
        ASSERT_EQ(alerts.shown().size(), 1u);
        // The expected words may stand in either part of the alert, so the two texts are joined
        // before the search.
        const std::string said =
            alerts.shown()[0].alert.messageText + alerts.shown()[0].alert.informativeText;
        EXPECT_NE(said.find(c.messagePart), std::string::npos) << said;
    }
    // No half-built window may stay registered with the controller after either refusal.
    EXPECT_TRUE(controller->windows().empty());
}

// The keys go into the same field step by step, so the search text grows from Li to LiGHTH to
// LiGHTHzz, and the rows shrink from two to one to none.
TEST_F(WindowTest, SearchFieldNarrowsTheRowsKeepsTheSelectionAndShowsTheBar) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    selectRow(*w, 1);  // Book ideas
    // Titles and note texts are searched, ignoring case.
    QTest::keyClicks(w->searchField(), "Li");
    settle();
    EXPECT_EQ(titles(*w), QStringList({"Book ideas", "Shopping list"}));
    EXPECT_TRUE(w->searchInfoBar()->isVisible());
    EXPECT_EQ(w->searchInfoBar()->height(), 38);
    const QLabel* description = w->searchInfoBar()->findChild<QLabel*>();
    ASSERT_TRUE(description);
    EXPECT_TRUE(description->text().contains("Li")) << description->text().toStdString();
    // Book ideas was in row 1 before the search and is in row 0 now. The selection is therefore
    // checked by title: it has to follow the note, not the row number.
    const QModelIndexList selected = w->noteTable()->selectionModel()->selectedRows();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected[0].siblingAtColumn(NoteTableModel::NameColumn).data().toString(), "Book ideas");

    // The field now holds LiGHTH, which occurs in the word lighthouse in the text of Book ideas
    // and not in its title. This step proves that note texts are searched and case is ignored.
    QTest::keyClicks(w->searchField(), "GHTH");
    settle();
    EXPECT_EQ(titles(*w), QStringList({"Book ideas"}));
    QTest::keyClicks(w->searchField(), "zz");
    settle();
    EXPECT_TRUE(titles(*w).isEmpty());
    // An empty search text has to mean no search, not a search that finds nothing: all four rows
    // return in the stored order and the bar goes away.
    w->searchField()->clear();
    settle();
    EXPECT_EQ(titles(*w), kExampleByModificationDescending);
    EXPECT_FALSE(w->searchInfoBar()->isVisible());
}

// Clicks the middle of a column's header, away from the edges where a press would start a resize.
// With a section that starts at 30 and is 180 wide, x is 30 + 90 = 120. The column has to be
// visible, since a hidden section has no width. The wait at the end lets callers read the new row
// order at once.
void clickHeader(MainWindow& w, int column) {
    QHeaderView* header = w.noteTable()->horizontalHeader();
    const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    WindowTest::settle();
}

// The example opens ordered by modification date, so the first click on the title column changes
// the column and starts ascending. The second click on the same column only turns the direction
// round.
TEST_F(WindowTest, HeaderClicksOrderTheTableAndTheOrderIsSaved) {
    const QString file = copyExample();
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    clickHeader(*w, NoteTableModel::NameColumn);
    const QStringList ascending = {"Book ideas", "Meeting notes", "Shopping list", "Travel"};
    EXPECT_EQ(titles(*w), ascending);
    clickHeader(*w, NoteTableModel::NameColumn);
    // The four titles are all different, so the reversed ascending list is the one correct
    // descending order.
    QStringList descending = ascending;
    std::reverse(descending.begin(), descending.end());
    EXPECT_EQ(titles(*w), descending);
    ASSERT_TRUE(saveAndWait(*w));

    // The column is remembered with the direction the table shows: the file reopens ordered by
    // title, descending.
    auto core = readWithCore(file);
    EXPECT_EQ(core->document().latestOrderedColumn, "name");
    EXPECT_FALSE(core->document().latestOrderedColumnAscending);
    // The first window has to be gone before the file is opened again, because a file that is
    // already open is only brought forward and would not be read from disk. The pointer w must not
    // be used after this.
    closeAndWait(w);
    MainWindow* again = open(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(titles(*again), descending);
    EXPECT_EQ(again->noteTable()->horizontalHeader()->sortIndicatorSection(), NoteTableModel::NameColumn);
    // The lock column has no order: a click leaves the rows as they are.
    clickHeader(*again, NoteTableModel::EditableColumn);
    EXPECT_EQ(titles(*again), descending);
}

TEST_F(WindowTest, AnUntouchedDocumentSavesTheLayoutItWasReadWith) {
    const QString file = copyExample();
    auto before = readWithCore(file);
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    // Showing and painting each of the four notes loads every body into the editor, which gives it
    // the chance to write back a re-encoded version. None of these visits may do so.
    for (int row = 0; row < 4; ++row) {
        selectRow(*w, row);
        w->noteView()->viewport()->repaint();
    }
    EXPECT_FALSE(w->document().document().isDocumentEdited());
    // The save is made although nothing has changed, because only a newly written file shows
    // whether the layout and the bodies survive the way through the window.
    ASSERT_TRUE(saveAndWait(*w));
    auto after = readWithCore(file);
    for (const char* k : {"windowFrame", "splitLeftFrame", "splitRightFrame", "columnSizes",
                          "columnVisibilities", "latestOrderedColumn", "latestOrderedColumnAscending"}) {
        // The trace names the key, since the comparison inside the loop would otherwise not tell
        // which layout value differs.
        SCOPED_TRACE(k);
        EXPECT_EQ(after->document().storedLayout->get(k), before->document().storedLayout->get(k));
    }
    // Only looked at: every body is byte for byte what it was.
    ASSERT_EQ(after->document().notes.size(), before->document().notes.size());
    // Notes are paired by index, so this also fails if the save changes the order in which they
    // are stored.
    for (std::size_t i = 0; i < after->document().notes.size(); ++i)
        EXPECT_EQ(after->document().notes[i]->get(key::dataBody),
                  before->document().notes[i]->get(key::dataBody));
}

TEST_F(WindowTest, ResizedPanesAndColumnsComeBackAfterReopening) {
    const QString file = copyExample();
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    SplitterView* split = w->splitView();
    // As a drag of the divider moves it.
    split->setPositionOfDividerAtIndex(400, 0);
    // The signal is sent by hand so that its listeners hear of the move. QSplitter counts its
    // handles with a hidden one at 0, so the first visible divider is handle 1 here but index 0 in
    // the call above.
    emit split->splitterMoved(400, 1);
    QHeaderView* header = w->noteTable()->horizontalHeader();
    header->resizeSection(NoteTableModel::NameColumn, 150);
    EXPECT_TRUE(w->document().document().isDocumentEdited());
    // The sizes are read back instead of being assumed from the 400 asked for, because a splitter
    // may adjust a request to its handle width and to the minimum sizes of its panes.
    const QList<int> sizes = split->sizes();
    ASSERT_TRUE(saveAndWait(*w));
    closeAndWait(w);

    MainWindow* again = open(file);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->splitView()->sizes(), sizes);
    EXPECT_EQ(again->noteTable()->horizontalHeader()->sectionSize(NoteTableModel::NameColumn), 150);
    auto core = readWithCore(file);
    // The width is also read from the file itself, so a window that restored its panes from
    // somewhere else would not pass.
    const Rect* left = core->document().storedLayout->get("splitLeftFrame").asRect();
    ASSERT_TRUE(left);
    EXPECT_EQ(left->width, sizes[0]);
}

TEST_F(WindowTest, AFrameOffEveryScreenComesBackOnScreen) {
    const QString file = copyExample();
    {
        auto doc = readWithCore(file);
        // Only the position lies far away, to the right and above. The size of 760 by 500 is an
        // ordinary one and has to survive when the window is moved back.
        doc->document().storedLayout->set("windowFrame", Value::rect({5000, -4000, 760, 500}));
        std::string error;
        ASSERT_TRUE(doc->document().writeToFile(file.toStdString(), error)) << error;
    }
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // An overlap with the available area is enough. The test does not fix where the window lands,
    // as that may depend on the screen it runs on.
    EXPECT_TRUE(screen.intersects(w->frameGeometry()))
        << w->frameGeometry().x() << "," << w->frameGeometry().y();
    // The stored frame is the outer one, title bar and borders included.
    EXPECT_EQ(w->frameGeometry().size(), QSize(760, 500));
}

TEST_F(WindowTest, ColumnSwitchesAndMenuTogglesHideColumns) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    const QHeaderView* header = w->noteTable()->horizontalHeader();
    // The menu toggle flips the switch at once, the column after the event; no unsaved change.
    QAction* toggle = w->action("toggleEditableVisibility");
    // The lock column has to be visible at the start, or the trigger below would show it and each
    // check after it would be reversed.
    ASSERT_TRUE(toggle->isChecked());
    toggle->trigger();
    EXPECT_FALSE(w->columnSegment(0)->isChecked());
    EXPECT_FALSE(header->isSectionHidden(NoteTableModel::EditableColumn));
    settle();
    EXPECT_TRUE(header->isSectionHidden(NoteTableModel::EditableColumn));
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_FALSE(w->document().document().isDocumentEdited());

    // The toolbar switch shows the creation date and is a change.
    QTest::mouseClick(w->columnSegment(1), Qt::LeftButton);
    settle();
    EXPECT_FALSE(header->isSectionHidden(NoteTableModel::CreationDateColumn));
    EXPECT_TRUE(w->action("toggleDataCreationVisibility")->isChecked());
    EXPECT_TRUE(w->document().document().isDocumentEdited());
    ASSERT_TRUE(saveAndWait(*w));
    auto core = readWithCore(w->filePath());
    const ListPtr visibilities = core->document().storedLayout->get("columnVisibilities").asList();
    ASSERT_TRUE(visibilities);
    // Collected by name, so the checks do not depend on the order in which the file lists the
    // columns.
    std::map<std::string, bool> hidden;
    for (const Value& v : visibilities->items)
        hidden[v.asMap()->stringForKey("name").value_or("")] = v.asMap()->boolForKey("hidden");
    // The lock column was hidden from the menu, which set no edited flag. The save caused by the
    // other change still writes it, since a save takes the visibility of all columns as they
    // stand.
    EXPECT_TRUE(hidden["editable"]);
    EXPECT_FALSE(hidden["creationDate"]);
    EXPECT_FALSE(hidden["modificationDate"]);
}

// A document with a file saves itself as its window closes, without a question; an untitled one
// asks, and Save asks where.
TEST_F(WindowTest, ClosingWithUnsavedChangesAsks) {
    // Reads the flag from the file on disk, not from a window, so it shows what was really saved.
    // A file with no creationDate entry counts as hidden. The parameter hides the fixture's path()
    // function inside the lambda.
    const auto creationHidden = [&](const QString& path) {
        auto core = readWithCore(path);
        const ListPtr vis = core->document().storedLayout->get("columnVisibilities").asList();
        bool hidden = true;
        for (const Value& v : vis->items) {
            if (v.asMap()->stringForKey("name") == "creationDate") hidden = v.asMap()->boolForKey("hidden");
        }
        return hidden;
    };
    const QString file = copyExample(QStringLiteral("close.quilx"));
    const bool hiddenBefore = creationHidden(file);
    // The QPointer becomes null when the window is deleted, so the test can ask whether it closed
    // without touching a dead object.
    QPointer<MainWindow> w = open(file);
    ASSERT_TRUE(w);
    QTest::mouseClick(w->columnSegment(1), Qt::LeftButton);
    alerts.clear();
    EXPECT_TRUE(closeAndWait(w));
    EXPECT_TRUE(alerts.shown().empty());
    // The click flipped the column, so the file has to hold the opposite of what it held before,
    // whichever state the example starts in.
    EXPECT_NE(creationHidden(file), hiddenBefore) << "saved as the window closed";

    struct Case {
        AlertAnswer answer;
        bool closes;
        bool saved;
    };
    // First is Save, Second is Don't Save and Third is Cancel, in the order of the alert's
    // buttons. Cancel keeps the window and writes nothing, Don't Save closes it without a file,
    // and Save closes it and leaves a file.
    for (const Case c : {Case{AlertAnswer::Third, false, false}, Case{AlertAnswer::Second, true, false},
                         Case{AlertAnswer::First, true, true}}) {
        SCOPED_TRACE(buttonIndex(c.answer));
        // Each answer has its own target name, so a file written for one case cannot satisfy the
        // check of another.
        const QString target = path(QString("close%1.quilx").arg(buttonIndex(c.answer)));
        w = controller->makeUntitledDocument();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
        // The added note gives the untitled document an unsaved change for the alert to ask about.
        w->action("addNewNote")->trigger();
        settle();
        alerts.clear();
        alerts.scriptAnswers({c.answer});
        // A path is queued in every case although only Save should reach the panel. The existence
        // check below then shows that the other two answers wrote nothing.
        panels.scriptSaveAnswers({target.toStdString()});
        EXPECT_EQ(closeAndWait(w), c.closes);
        ASSERT_EQ(alerts.shown().size(), 1u);
        EXPECT_EQ(alerts.shown()[0].alert.buttons,
                  (std::vector<std::string>{"Save", "Don't Save", "Cancel"}));
        EXPECT_EQ(w.isNull(), c.closes);
        EXPECT_EQ(QFile::exists(target), c.saved);
        // After Cancel the window is still there with its unsaved note. Clearing the change count
        // keeps a later close from asking again, when no answer is scripted.
        if (w) w->document().document().updateChangeCount(ChangeType::Cleared);
    }
}

TEST_F(WindowTest, RevertToSavedAsksThenReadsTheFileAgain) {
    const QString file = copyExample(QStringLiteral("revert.quilx"));
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    QAction* revert = w->action("revertDocumentToSaved");
    ASSERT_TRUE(revert);
    // Enabled states are brought up to date here by hand, so this call comes before each check of
    // isEnabled.
    w->updateActions();
    EXPECT_FALSE(revert->isEnabled());  // nothing to revert
    const QStringList before = titles(*w);
    w->action("addNewNote")->trigger();
    settle();
    ASSERT_EQ(titles(*w).size(), before.size() + 1);
    w->updateActions();
    EXPECT_TRUE(revert->isEnabled());

    // Cancel keeps the change; Revert drops it and the document is as saved.
    for (AlertAnswer answer : {AlertAnswer::Second, AlertAnswer::First}) {
        SCOPED_TRACE(buttonIndex(answer));
        // Emptying the record first makes the count below cover this round only: one alert for
        // each trigger.
        alerts.clear();
        alerts.scriptAnswers({answer});
        revert->trigger();
        settle();
        ASSERT_EQ(alerts.shown().size(), 1u);
        EXPECT_EQ(alerts.shown()[0].alert.buttons, (std::vector<std::string>{"Revert", "Cancel"}));
    }
    // The rows went from four to five and are four again. The same window pointer is still used
    // here, so the file is read into the open window and not into a new one.
    EXPECT_EQ(titles(*w).size(), before.size());
    EXPECT_FALSE(w->document().document().isDocumentEdited());
    EXPECT_FALSE(w->isWindowModified());
}

TEST_F(WindowTest, NewDocumentsOpenAndSaveThroughTheFileMenu) {
    controller->newDocument();
    ASSERT_EQ(controller->windows().size(), 1u);
    MainWindow* w = controller->windows().front();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    settle();
    EXPECT_TRUE(w->windowTitle().startsWith("Untitled"));
    w->action("addNewNote")->trigger();
    settle();
    ASSERT_EQ(titles(*w).size(), 1);
    // Nothing is selected by hand: the new note has to be selected already for these keys to
    // become its title, which the file read back below confirms.
    QTest::keyClicks(w->titleField(), "First");
    // Saving an untitled document asks where; a name without extension gets ours.
    panels.scriptSaveAnswers({path("fresh").toStdString()});
    w->action("saveDocument")->trigger();
    w->lifecycle().waitUntilIdle();  // written on the document's worker
    ASSERT_EQ(panels.savePanels().size(), 1u);
    EXPECT_EQ(panels.savePanels()[0].options.nameFieldStringValue, "Untitled.quilx");
    EXPECT_EQ(panels.savePanels()[0].options.allowedFileTypes, std::vector<std::string>{"quilx"});
    EXPECT_EQ(w->filePath(), path("fresh.quilx"));
    EXPECT_TRUE(w->windowTitle().startsWith("fresh.quilx"));
    EXPECT_FALSE(w->isWindowModified());
    auto core = readWithCore(path("fresh.quilx"));
    ASSERT_EQ(core->document().notes.size(), 1u);
    EXPECT_EQ(core->document().notes[0]->stringForKey(key::name), "First");

    // Open… takes several files; one open already is brought forward, not opened twice.
    const QString example = copyExample();
    // This is one panel answer with two paths. The example is new and fresh.quilx is open in w, so
    // the number of windows goes from 1 to 2, not to 3.
    panels.scriptOpenAnswers(
        {std::vector<std::string>{example.toStdString(), path("fresh.quilx").toStdString()}});
    w->action("openDocument")->trigger();
    settle();
    EXPECT_EQ(controller->windows().size(), 2u);
    EXPECT_EQ(panels.openPanels().back().options.allowedFileTypes, std::vector<std::string>{"quilx"});

    // A save that fails says so and leaves the changes unsaved.
    QTest::keyClicks(w->titleField(), " again");
    alerts.clear();
    // The folder does not exist, so the file cannot be created and the save has to report failure
    // through its result as well as through the alert.
    EXPECT_FALSE(saveAndWait(*w, path("missing-folder/x.quilx")));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_NE(alerts.shown()[0].alert.messageText.find("x.quilx"), std::string::npos);
    EXPECT_TRUE(w->isWindowModified());
    // The document keeps its old path after the failure; otherwise the next plain save would go to
    // the place that could not be written.
    EXPECT_EQ(w->filePath(), path("fresh.quilx"));
}

// Save finds the file changed by another program: no question, the two versions are merged note
// by note and saved, and the bar says which notes are kept twice.
TEST_F(WindowTest, AFileChangedByAnotherProgramIsMergedWhenSaved) {
    const QString file = copyExample();
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    const std::size_t notes = w->document().document().notes.size();
    {
        // Another program adds a note and retitles the first.
        auto other = readWithCore(file);
        // The copy starts with all the values of the first note, so it gets its own title and
        // creation date to set the two apart.
        auto added = other->document().notes.front()->shallowCopy();
        added->set(key::name, Value::string("From elsewhere"));
        added->set(key::creationDate, Value::date(800000000.0));
        other->document().notes.push_back(added);
        other->document().notes.front()->set(key::name, Value::string("Retitled elsewhere"));
        std::string error;
        ASSERT_TRUE(other->document().writeToFile(file.toStdString(), error)) << error;
    }
    // This window retitles it too.
    w->document().document().notes.front()->set(key::name, Value::string("Retitled here"));
    // The record was changed directly, past the editor and its commands, so the document has to be
    // told of the edit.
    w->document().markEdited();
    alerts.clear();
    EXPECT_TRUE(saveAndWait(*w));
    EXPECT_TRUE(alerts.shown().empty()) << "nothing to ask";
    QStringList saved;
    const auto core = readWithCore(file);
    for (const auto& note : core->document().notes)
        saved << QString::fromStdString(note->stringForKey(key::name).value_or(""));
    // The example's four notes become six: one for the note added elsewhere and one for the second
    // version of the note that both sides retitled.
    EXPECT_EQ(saved.size(), static_cast<qsizetype>(notes) + 2) << saved.join('|').toStdString();
    EXPECT_TRUE(saved.contains("Retitled here"));
    EXPECT_TRUE(saved.contains("From elsewhere"));
    // This window's title stays as it is, and the other version is kept with a suffix. Only the
    // start of the suffix is matched, and filter() takes it as plain text, so the open bracket
    // stands for itself.
    EXPECT_EQ(saved.filter("Retitled elsewhere (conflict ").size(), 1);
    EXPECT_FALSE(w->isWindowModified());
    auto* bar = w->findChild<SaveProblemBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->message().contains("1 note changed on both sides is kept twice"))
        << bar->message().toStdString();
}

TEST_F(WindowTest, ControlsHaveAccessibleNamesAndTheTableItsCells) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    const std::pair<QWidget*, const char*> named[] = {
        {w->searchField(), "Search"},
        {w->noteTable(), "Notes"},
        {w->titleField(), "Title"},
        {w->noteView(), "Note text"},
        {w->columnSegment(0), "Editable column"},
        {w->columnSegment(1), "Creation date column"},
        {w->columnSegment(2), "Modification date column"},
    };
    for (const auto& [widget, name] : named) {
        // Qt keeps and owns the interfaces it returns, so the test must not delete them.
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(widget);
        ASSERT_TRUE(a) << name;
        EXPECT_EQ(a->text(QAccessible::Name), name);
    }
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(w->noteTable());
    ASSERT_TRUE(table && table->tableInterface());
    QAccessibleTableInterface* cells = table->tableInterface();
    EXPECT_EQ(cells->rowCount(), 4);
    // Row 0 is Travel because the example opens with the latest modification first. The cells are
    // read through the accessibility table, as a screen reader would do it.
    QAccessibleInterface* title = cells->cellAt(0, NoteTableModel::NameColumn);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->text(QAccessible::Name), "Travel");
    QAccessibleInterface* category = cells->cellAt(0, NoteTableModel::CategoryColumn);
    ASSERT_TRUE(category);
    EXPECT_EQ(category->text(QAccessible::Name), "Work");
    // Row 3 is Meeting notes, the locked note of the example. Its lock state has to be available
    // as a word.
    QAccessibleInterface* lock = cells->cellAt(3, NoteTableModel::EditableColumn);
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->text(QAccessible::Name), "Locked");
}

// The clear buttons inside the search, find and replace fields are named for screen readers.
TEST_F(WindowTest, TheClearButtonsOfTheSearchFindAndReplaceFieldsAreNamed) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    for (const char* field : {"searchField", "findField", "replaceField"}) {
        SCOPED_TRACE(field);
        auto* edit = w->findChild<QLineEdit*>(QString::fromLatin1(field));
        ASSERT_TRUE(edit);
        edit->setText(QStringLiteral("x"));  // the button shows while there is text
        // Only direct children count, and exactly one is required, so the button checked below is
        // certain to be the field's own.
        const QList<QToolButton*> buttons = edit->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly);
        ASSERT_EQ(buttons.size(), 1);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(buttons.front());
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty());
        EXPECT_TRUE(a->text(QAccessible::Name).startsWith(QStringLiteral("Clear")));
        edit->clear();
    }
}

}  // namespace
}  // namespace quillet::test

namespace quillet::test {
namespace {

// Notes when the key reaches the field: whether the document's save was still being written.
class KeyWitness : public QObject {
  public:
    // Keeps a reference, so the lifecycle has to outlive the witness. Installing the filter on a
    // widget is left to the caller.
    explicit KeyWitness(DocumentLifecycle& lifecycle) : lifecycle_(lifecycle) {}
    // One entry for each key press, in the order of arrival; true means the save was still running
    // at that moment.
    std::vector<bool> duringSave;

  protected:
    // A filter sees the event before the field does, so busy() is sampled before the key has any
    // effect. Only presses are noted, as each typed key also sends a release. Returning false
    // passes the event on, so the field still receives its text.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) duringSave.push_back(lifecycle_.busy());
        return false;
    }

  private:
    DocumentLifecycle& lifecycle_;
};

}  // namespace

// Ctrl+S on a large document: the keys typed right after it, a click on another note and a search
// are handled while the file is written, not after; what was typed after the snapshot is not in
// that save but in the next one.
TEST_F(WindowTest, TypingSwitchingNotesAndSearchingGoOnDuringASave) {
    const QString file = path(QStringLiteral("large.quilx"));
    {
        testing::DocumentServices services;
        auto doc = services.makeDocument();
        // The 6000 notes are there to make the write last long enough for the typing below to fall
        // inside it.
        testing::fillDocument(*doc, 6000, 1000, "First");
        ASSERT_TRUE(doc->document().saveToFile(file.toStdString()));
    }
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    selectRow(*w, 0);
    // Changed before the save begins, so this title has to be in the first file, unlike the typing
    // into the first note further down.
    w->document().document().notes[1]->set(key::name, Value::string("Changed before Save"));
    w->document().markEdited();

    KeyWitness witness(w->lifecycle());
    w->titleField()->installEventFilter(&witness);
    QTest::keySequence(w, QKeySequence::Save);
    // The shortcut has returned and the lifecycle is still busy, which shows that the write does
    // not hold up the event handling. Without this the checks below would prove nothing.
    ASSERT_TRUE(w->lifecycle().busy()) << "Ctrl+S came back before its file was written";
    w->titleField()->setFocus();
    // Puts the cursor at the end without selecting, so the keys extend First to First typed
    // instead of replacing it.
    w->titleField()->end(false);
    QTest::keyClicks(w->titleField(), QStringLiteral(" typed"));
    selectRow(*w, 2);
    QTest::keyClicks(w->searchField(), QStringLiteral("note 3"));
    // Sampled after the last action. If it is true, the typing, the change of note and the search
    // all took place while the file was being written.
    const bool stillSaving = w->lifecycle().busy();
    ASSERT_FALSE(witness.duringSave.empty());
    EXPECT_TRUE(witness.duringSave.front()) << "the first key waited for the save";
    // Both limits are needed: fewer than 6000 rows shows that the search took effect, and more
    // than none shows that the table was not merely emptied.
    EXPECT_LT(w->tableModel()->rowCount(), 6000) << "the search narrowed the table";
    EXPECT_GT(w->tableModel()->rowCount(), 0);
    w->lifecycle().waitUntilIdle();

    auto saved = readWithCore(file);
    EXPECT_EQ(saved->document().notes[1]->stringForKey(key::name), "Changed before Save");
    // On a fast machine the write may end before the actions do, so this check is made only when
    // the save outlasted them.
    if (stillSaving) {
        EXPECT_EQ(saved->document().notes[0]->stringForKey(key::name), "First") << "typed after the snapshot";
    }
    // The end of a save may clear only the changes it has written. Dropping the flag here would
    // lose the typed title when the document is closed.
    EXPECT_TRUE(w->document().document().isDocumentEdited()) << "the typing is for the next save";
    ASSERT_TRUE(saveAndWait(*w));
    EXPECT_EQ(readWithCore(file)->document().notes[0]->stringForKey(key::name), "First typed");
}

}  // namespace quillet::test
