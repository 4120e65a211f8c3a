/*
 * Checks what the note table does with dropped files, cell contents, column resizing, selection
 * and header clicks. Each test drives a NoteTableController built on the fixture's document and
 * looks at the notes, alerts, edited flag or sort order that result. Drops use real files in a
 * temporary folder, and the queue must be drained before their results are read. Cell queries go
 * by row in the arranged list, which has to be rearranged after notes are changed directly.
 */
#include "core/window/NoteTableController.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/storage/ColorConversion.h"
#include "tests/core/model/NoteCommandsTestSupport.h"

using namespace quillet;
using quillet::testing::DocumentWithServices;

namespace fs = std::filesystem;

namespace {

// The document, queue, alerts and defaults come from the base class. Members declared here are
// destroyed before those of the base, so the controller goes before the document it was built
// from.
class NoteTableControllerTest : public DocumentWithServices {
  protected:
    void SetUp() override {
        // Must run first, since the next line dereferences doc.
        DocumentWithServices::SetUp();
        delegate = std::make_unique<NoteTableController>(*doc);
        // The process id and test name keep tests that run at the same time out of each other's
        // folders. Process ids can be reused, so anything left under the name is removed before
        // the folder is created.
        dir = fs::temp_directory_path() / ("quillet-drop-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string file(const std::string& name, const std::string& contents = "some text") {
        fs::path p = dir / name;
        // Binary mode writes the bytes unchanged, and the temporary stream closes at the end of
        // this statement, so the file is complete before its path is returned.
        std::ofstream(p, std::ios::binary) << contents;
        return p.string();
    }

    // Returns whether the drop was accepted, which is not whether a file was imported: refused
    // files also give true. Row 3 is passed even when the table is empty.
    bool dropFiles(std::vector<std::string> paths) {
        TableDrop drop;
        drop.filePaths = std::move(paths);
        const bool accepted = delegate->tableViewAcceptDropRowDropOperation(drop, 3);
        // Finishes the queued work, so that callers can check notes and alerts straight away.
        queue.drain();
        return accepted;
    }

    // Lists names in document order, not in the table's sorted order. A note without a name shows
    // as "?".
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (const auto& note : doc->document().notes)
            out.push_back(note->stringForKey(key::name).value_or("?"));
        return out;
    }

    std::unique_ptr<NoteTableController> delegate;
    fs::path dir;
};

}  // namespace

// Extensions match in any mix of case, while the title keeps the file name as written, extension
// included. The notes follow the order of the dropped paths.
TEST_F(NoteTableControllerTest, HandledExtensionsImportTitledWithTheFileName) {
    EXPECT_TRUE(dropFiles({file("a.TXT", "hello"), file("b.text"), file("c.Rtf", "{\\rtf1 hi}")}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"a.TXT", "b.text", "c.Rtf"}));
    EXPECT_EQ(plainTextOfBody(*doc->document().notes[0]->get(key::dataBody).asData()), u"hello");
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_TRUE(doc->document().isDocumentEdited());
}

TEST_F(NoteTableControllerTest, RtfdPackageFolderImports) {
    fs::create_directories(dir / "pkg.rtfd");
    std::ofstream(dir / "pkg.rtfd" / "TXT.rtf") << "{\\rtf1 inside}";
    // The path ends in a slash, as folder paths may. Unless it is removed the last path component
    // is empty, and the title would not be pkg.rtfd.
    EXPECT_TRUE(dropFiles({(dir / "pkg.rtfd").string() + "/"}));
    ASSERT_EQ(titles(), (std::vector<std::string>{"pkg.rtfd"}));
    EXPECT_EQ(plainTextOfBody(*doc->document().notes[0]->get(key::dataBody).asData()), u"inside");
}

TEST_F(NoteTableControllerTest, UnhandledFilesGetAnAlertSheetAndNoNote) {
    struct Case {
        std::string name, message, informative;
    };
    const Case cases[] = {
        {"Read Me", "Files without an extension can't be handled",
         "The Dropped file has not an extension specifying the kind of data inside\n"
         "Handled files are: .txt .text .rtf .rtfd .md .markdown .html .htm .ctd .ctb .note and folders"},
        {"x.doc", "This kind of files can't be handled",
         "The Dropped file has extension: doc\nHandled files are: .txt .text .rtf .rtfd .md .markdown .html "
         ".htm .ctd .ctb .note and folders"},
        // The extension as written, not lower-cased.
        {"Y.PDF", "This kind of files can't be handled",
         "The Dropped file has extension: PDF\nHandled files are: .txt .text .rtf .rtfd .md .markdown .html "
         ".htm .ctd .ctb .note and folders"},
    };
    for (const Case& c : cases) {
        // Alerts add up over the loop, so they are cleared for the count of 1 to concern this file
        // alone.
        alerts.clear();
        // The drop counts as accepted although the file is refused; the user learns of it from the
        // sheet.
        EXPECT_TRUE(dropFiles({file(c.name)}));
        ASSERT_EQ(alerts.shown().size(), 1u) << c.name;
        const auto& shown = alerts.shown()[0];
        EXPECT_TRUE(shown.asSheet);
        EXPECT_EQ(shown.alert.messageText, c.message);
        EXPECT_EQ(shown.alert.informativeText, c.informative);
        EXPECT_EQ(shown.alert.buttons, (std::vector<std::string>{"OK"}));
        EXPECT_EQ(shown.alert.style, AlertStyle::Warning);
    }
    EXPECT_TRUE(doc->document().notes.empty());
}

TEST_F(NoteTableControllerTest, OneUnhandledFileAmongOthersDoesNotStopTheDrop) {
    alerts.completeSheetsImmediately = false;  // the loop does not wait for the sheet
    // The refused file is in the middle, so third.rtf proves that the loop went on while the sheet
    // was still open.
    EXPECT_TRUE(dropFiles({file("first.txt"), file("second.doc"), file("third.rtf", "{\\rtf1 3}")}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"first.txt", "third.rtf"}));
    EXPECT_EQ(alerts.shown().size(), 1u);
}

TEST_F(NoteTableControllerTest, DropsOfRowsOrOfNothingChangeNothing) {
    TableDrop rows;
    rows.hasRows = true;
    // A usable file is included on purpose: hasRows takes precedence, and the file must not become
    // a note.
    rows.filePaths = std::vector<std::string>{file("ignored.txt")};
    EXPECT_TRUE(delegate->tableViewAcceptDropRowDropOperation(rows, 0));
    EXPECT_TRUE(delegate->tableViewAcceptDropRowDropOperation(TableDrop{}, -1));
    queue.drain();
    EXPECT_TRUE(doc->document().notes.empty());
    // Validation answers Copy for rows as well as for an empty drop, whatever the row, so it
    // filters nothing; accepting decides what happens.
    EXPECT_EQ(delegate->tableViewValidateDropProposedRowProposedDropOperation(rows, 7), DragOperation::Copy);
    EXPECT_EQ(delegate->tableViewValidateDropProposedRowProposedDropOperation(TableDrop{}, -1),
              DragOperation::Copy);
}

TEST_F(NoteTableControllerTest, OnlyRegularFilesAndPackagesAreRead) {
    const std::string fifo = (dir / "pipe.txt").string();
    // Opening a pipe for reading waits for a writer, and none exists here. If the import tried to
    // read it, the test would hang.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directories(dir / "folder.txt");
    // A link to a device is not followed into it.
    fs::create_symlink("/dev/zero", dir / "zero.rtf");
    EXPECT_TRUE(dropFiles(
        {fifo, (dir / "folder.txt").string(), (dir / "zero.rtf").string(), (dir / "missing.txt").string()}));
    // Each path still makes a note with its title, even the missing file. What the four lack is
    // the body.
    EXPECT_EQ(titles(), (std::vector<std::string>{"pipe.txt", "folder.txt", "zero.rtf", "missing.txt"}));
    for (const auto& note : doc->document().notes) EXPECT_FALSE(note->contains(key::dataBody));
}

TEST_F(NoteTableControllerTest, PathsAreStandardised) {
    const char* home = std::getenv("HOME");
    // Building a std::string from a null pointer is undefined, so the test stops here if HOME is
    // not set.
    ASSERT_TRUE(home);
    struct Case {
        std::string in, out;
    };
    // The ".." is resolved from the text alone, as /a/b need not exist. A tilde expands only when
    // a slash follows it directly, so ~other is left as it is.
    const Case cases[] = {
        {"/a/b/../c/./d.txt", "/a/c/d.txt"},
        {"/a//b/", "/a/b"},
        {"~/notes/x.rtf", std::string(home) + "/notes/x.rtf"},
        {"~other/x.rtf", "~other/x.rtf"},
        {"/", "/"},
    };
    for (const Case& c : cases) EXPECT_EQ(NoteTableController::standardizedPath(c.in), c.out) << c.in;

    // Only the last path component counts, so the dot in the folder v1.2 gives no extension. With
    // several dots the last one decides: archive.tar.gz gives gz.
    for (const auto& [path, ext] : std::vector<std::pair<std::string, std::string>>{
             {"/x/a.TXT", "TXT"}, {"/x/Read Me", ""}, {"/x/v1.2/notes", ""}, {"/x/archive.tar.gz", "gz"}}) {
        EXPECT_EQ(NoteTableController::pathExtension(path), ext) << path;
    }

    // A dropped path with "..": the note is titled by the file it names.
    fs::create_directories(dir / "sub");
    file("n.txt");
    // Joining with / does not tidy a path, so the ".." really reaches the drop.
    EXPECT_TRUE(dropFiles({(dir / "sub" / ".." / "n.txt").string()}));
    EXPECT_EQ(titles(), (std::vector<std::string>{"n.txt"}));
}

TEST_F(NoteTableControllerTest, CategoryCellLabel) {
    defaults.setString("tableFontFamily", "Lucida Grande");
    defaults.setDouble("tableFontSize", 11);
    RecordPtr work = category("Work");
    auto back = ColorConversion::dictFromColor({0.1, 0.2, 0.3, 1});
    auto fore = ColorConversion::dictFromColor({1, 1, 1, 1});
    work->set(key::cat_backColor, Value::map(back));
    work->set(key::cat_textColor, Value::map(fore));
    RecordPtr unnamed = category("x");
    // Removes the key altogether, so the cell has to cope with a category that has no name entry.
    unnamed->remove(key::cat_category);
    addNote("filed", "", work);
    addNote("unnamed", "", unnamed);
    addNote("without");
    // Makes sure that the last note has no category, whatever addNote gave it.
    doc->document().notes.back()->remove(key::categoryPtr);
    // Rows 0 to 2 below index the arranged list, so it must be brought up to date first.
    doc->noteList.rearrangeObjects();
    ASSERT_EQ(doc->noteList.arrangedObjects().size(), 3u);

    auto label = delegate->categoryCellLabel(0, 90.5, 17.5);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text, "Work");
    // Compared through the same conversion that the code under test reads with, so rounding in the
    // stored form can't fail the test.
    EXPECT_EQ(label->background, ColorConversion::colorFromDict(*back));
    EXPECT_EQ(label->foreground, ColorConversion::colorFromDict(*fore));
    EXPECT_EQ(label->fontFamily, "Lucida Grande");
    EXPECT_EQ(label->fontSize, 11);
    // The image is the cell less 2 points each way: 90.5 gives 88.5 and 17.5 gives 15.5. The
    // drawing size is 90.5 and 15.5 cut to whole points, 90 and 15.
    EXPECT_EQ(label->imageWidth, 88.5);
    EXPECT_EQ(label->imageHeight, 15.5);
    EXPECT_EQ(label->drawWidth, 90);
    EXPECT_EQ(label->drawHeight, 15);

    auto noName = delegate->categoryCellLabel(1, 90, 17);
    ASSERT_TRUE(noName);
    EXPECT_EQ(noName->text, "");
    auto none = delegate->categoryCellLabel(2, 90, 17);
    ASSERT_TRUE(none);
    EXPECT_EQ(none->text, "");
    EXPECT_EQ(none->background, (Color{0, 0, 0, 0}));
    EXPECT_EQ(none->foreground, (Color{0, 0, 0, 0}));

    // A label image only when trunc(w - 2) x trunc(h - 2) is positive.
    struct Size {
        double w, h;
        bool label;
    };
    // Each side has to be positive by itself. For -5 by -5 both become -7, whose product of 49
    // would wrongly pass a test of the area alone.
    for (const Size& s : {Size{3, 3, true}, Size{2.9, 17, false}, Size{90, 2.5, false}, Size{2, 2, false},
                          Size{-5, -5, false}}) {
        EXPECT_EQ(delegate->categoryCellLabel(0, s.w, s.h).has_value(), s.label) << s.w << "x" << s.h;
    }
    // Three notes make row 2 the last, so row 3 is past the end and gives no label.
    EXPECT_FALSE(delegate->categoryCellLabel(3, 90, 17));
}

TEST_F(NoteTableControllerTest, EditableCellImage) {
    addNote("a");
    addNote("b")->set(key::isEditable, Value::boolean(false));
    EXPECT_EQ(delegate->editableCellImageName(0), "editableYes");
    EXPECT_EQ(delegate->editableCellImageName(1), "editableNo");
}

TEST_F(NoteTableControllerTest, ColumnResizeIsAnEditAndSelectionReachesTheWindow) {
    // Adding notes or setting up may leave the document edited; clearing that first ties the flag
    // to the resize.
    doc->document().updateChangeCount(ChangeType::Cleared);
    delegate->tableViewColumnDidResize();
    EXPECT_TRUE(doc->document().isDocumentEdited());

    std::vector<std::string> calls;
    delegate->categoryViewNeedsDisplay = [&] { calls.push_back("label"); };
    delegate->selectedNoteChanged = [&] { calls.push_back("selection"); };
    delegate->tableViewSelectionDidChange();
    // The order is checked too: the category label is asked to redraw before the window hears of
    // the selection.
    EXPECT_EQ(calls, (std::vector<std::string>{"label", "selection"}));
}

TEST_F(NoteTableControllerTest, HeaderClickOrdersTheTableAndRemembersTheColumn) {
    doc->noteSortOrder.setDefaults(&defaults);
    // Clicks look up a column's sort prototype, so these must be assigned before the first click.
    doc->noteSortOrder.assignSortPrototype();
    delegate->tableViewDidClickTableColumn("creationDate");
    EXPECT_EQ(doc->document().latestOrderedColumn, "creationDate");
    EXPECT_TRUE(doc->document().latestOrderedColumnAscending);
    ASSERT_EQ(doc->noteList.sortDescriptors().size(), 1u);
    EXPECT_EQ(doc->noteList.sortDescriptors()[0].key, "creationDate");
    EXPECT_TRUE(doc->noteList.sortDescriptors()[0].ascending);

    // A second click reverses the table, and the reversed direction is what is remembered.
    delegate->tableViewDidClickTableColumn("creationDate");
    EXPECT_FALSE(doc->noteList.sortDescriptors()[0].ascending);
    EXPECT_FALSE(doc->document().latestOrderedColumnAscending);

    delegate->tableViewDidClickTableColumn("category");
    // The column is remembered by its identifier, but the sort uses the key path from the note to
    // its category's name.
    EXPECT_EQ(doc->noteList.sortDescriptors()[0].key, "categoryPtr.cat_category");
    EXPECT_EQ(doc->document().latestOrderedColumn, "category");

    // The lock column has no prototype: the table keeps its order.
    delegate->tableViewDidClickTableColumn("editable");
    EXPECT_EQ(doc->noteList.sortDescriptors()[0].key, "categoryPtr.cat_category");
    // The clicked column is remembered even though the sort did not change, so this name and the
    // active sort key can differ.
    EXPECT_EQ(doc->document().latestOrderedColumn, "editable");
    EXPECT_FALSE(doc->document().latestOrderedColumnAscending);
}
