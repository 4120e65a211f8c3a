/*
 * Drives the note commands of a whole document session: adding, deleting, duplicating, importing
 * and locking, with undo and redo in between. The fixture stands in for the queue, editor, alerts,
 * panels, fonts and preferences. A command that adds a note queues the append, so tests call
 * queue.drain() before they look at the list, while a deletion takes effect at once. Dialog
 * answers must be scripted before the command that asks. After most changes
 * expectCategoriesConsistent() checks the categories against the notes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/app/AppDefaults.h"
#include "tests/core/model/NoteCommandsTestSupport.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

// Has the same name as the class under test and hides it in this namespace, so the real class has
// to be written quillet::NoteCommands below.
class NoteCommands : public quillet::testing::DocumentWithServices {};

// --- Adding, undo and redo -----------------------------------------------------------------------

TEST_F(NoteCommands, AddNewNoteAppendsAfterTheEventAndUndoRedoKeepTheSameNote) {
    ASSERT_TRUE(doc->document().categories.empty());
    doc->noteCommands().addNewNote();
    // The category is made at once (no category: Generic); the note arrives after the event.
    ASSERT_EQ(doc->document().categories.size(), 1u);
    // Held across undo and redo, so the later checks read the count of this very category and not
    // of a new one with the same name.
    RecordPtr generic = doc->document().categories[0];
    EXPECT_EQ(generic->stringForKey(key::cat_category), "Generic");
    EXPECT_EQ(generic->intForKey(key::cat_uniqueID), 1);
    EXPECT_TRUE(doc->document().notes.empty());
    EXPECT_TRUE(doc->document().isDocumentEdited());
    queue.drain();

    ASSERT_EQ(doc->document().notes.size(), 1u);
    RecordPtr note = doc->document().notes[0];
    EXPECT_EQ(notes().selectedObjects(), RecordArray{note});
    EXPECT_EQ(note->get(key::categoryPtr).asRecord(), generic);
    // A fresh note has no title and no body key at all, which is different from holding empty
    // ones.
    EXPECT_FALSE(note->contains(key::name));
    EXPECT_FALSE(note->contains(key::dataBody));
    EXPECT_EQ(generic->intForKey(key::cat_howManyUsingThis), 1);
    expectCategoriesConsistent();
    // Kept to show that redo brings the old note back with its date instead of making a note with
    // a new one.
    const Value created = note->get(key::creationDate);

    EXPECT_EQ(undo().undoMenuItemTitle(), "Undo Add Note");
    ASSERT_TRUE(undo().undo());
    // Drained after every undo and redo, so that work they put on the queue is done before the
    // list is read.
    queue.drain();
    EXPECT_TRUE(doc->document().notes.empty());
    EXPECT_EQ(generic->intForKey(key::cat_howManyUsingThis), 0);
    expectCategoriesConsistent();

    EXPECT_EQ(undo().redoMenuItemTitle(), "Redo Add Note");
    ASSERT_TRUE(undo().redo());
    queue.drain();
    ASSERT_EQ(doc->document().notes.size(), 1u);
    // Compares pointers: redo puts back the same record, so whoever holds the note still holds the
    // right one.
    EXPECT_EQ(doc->document().notes[0], note);
    EXPECT_EQ(note->get(key::creationDate), created);
    EXPECT_EQ(generic->intForKey(key::cat_howManyUsingThis), 1);
    expectCategoriesConsistent();

    // And once more round: the stacks keep swapping the same pair.
    ASSERT_TRUE(undo().undo());
    queue.drain();
    EXPECT_TRUE(doc->document().notes.empty());
    ASSERT_TRUE(undo().redo());
    queue.drain();
    EXPECT_EQ(doc->document().notes, RecordArray{note});
    expectCategoriesConsistent();
}

TEST_F(NoteCommands, AddNewNotePreparesTheEditorAndScrollsTheTable) {
    // A local window that only counts scrolls of the note list. It lives on this test's stack, so
    // the session must let go of it with setWindow(nullptr) before the test ends.
    struct Window : DocumentWindow {
        void scrollCategoryViewToBottom() override {}
        void scrollListViewToBottom() override { ++scrolls; }
        int scrolls = 0;
    } window;
    doc->setWindow(&window);
    // Old text in the view makes the later check for an empty view mean something.
    editor.setNoteViewText(AttributedText(u"old text", defaultCharAttributes()));
    defaults.setString(prefs::kNewNoteFontFamily, "Courier");
    defaults.setDouble(prefs::kNewNoteFontSize, 15.5);

    doc->noteCommands().addNewNote();
    // The editor is made ready before the queue runs, with focus, empty text and font, so the user
    // can type at once. Only the scroll waits for the append, because the new row does not exist
    // earlier.
    EXPECT_EQ(editor.focus, HeadlessNoteEditor::Focus::TitleField);
    EXPECT_TRUE(editor.noteViewText().empty());
    ASSERT_TRUE(editor.font);
    EXPECT_EQ(*editor.font, (FontDescription{"Courier", 15.5, false, false}));
    // The typing attributes must follow the font as well, or the first typed characters would look
    // different from the chosen font.
    EXPECT_EQ(editor.typingAttributes().fontFamily, "Courier");
    EXPECT_EQ(editor.typingAttributes().fontSize, 15.5);
    EXPECT_EQ(window.scrolls, 0);
    queue.drain();
    EXPECT_EQ(window.scrolls, 1);
    doc->setWindow(nullptr);
}

TEST_F(NoteCommands, NewNoteFontFromThePreferences) {
    // Must be set before the loop, since the fourth case depends on Courier having no italic face.
    fonts.familiesWithoutItalic = {"Courier"};
    struct Case {
        const char* family;  // null: not set
        double size;
        bool bold, italic;
        // Holds what newNoteFont() must return. A style the family lacks is dropped by itself:
        // Courier with bold and italic asked for stays bold.
        FontDescription expected;
    };
    // The last row has no family and a size of 0, and expects the user font at 12. The row before
    // it names an unknown family with size 13 and keeps both that size and the italic style.
    const Case cases[] = {
        {"Lucida Grande", 12, false, false, {"Lucida Grande", 12, false, false}},
        {"Lucida Grande", 14, true, false, {"Lucida Grande", 14, true, false}},
        {"Lucida Grande", 14, true, true, {"Lucida Grande", 14, true, true}},
        {"Courier", 10, true, true, {"Courier", 10, true, false}},  // no italic face: stays upright
        // Not installed: the system's font at the size asked for.
        {"No Such Font", 13, false, true, {fonts.userFontFamily, 13, false, true}},
        {nullptr, 0, false, false, {fonts.userFontFamily, 12, false, false}},
    };
    // Every pass writes or removes all four preferences, so no value of one case leaks into the
    // next.
    for (const auto& c : cases) {
        if (c.family) {
            defaults.setString(prefs::kNewNoteFontFamily, c.family);
        } else {
            defaults.removeObjectForKey(prefs::kNewNoteFontFamily);
        }
        defaults.setDouble(prefs::kNewNoteFontSize, c.size);
        defaults.setBool(prefs::kNewNoteFontBold, c.bold);
        defaults.setBool(prefs::kNewNoteFontItalic, c.italic);
        EXPECT_EQ(doc->noteCommands().newNoteFont(), c.expected) << (c.family ? c.family : "(none)");
    }
}

TEST_F(NoteCommands, AddNewNoteWithTitleAppendsWhateverTheIndex) {
    RecordPtr a = addNote("A");
    RecordPtr b = addNote("B");
    auto body = std::make_shared<const Bytes>(rtfdOf("text"));
    editor.setNoteViewText(AttributedText(u"shown", defaultCharAttributes()));
    // Index 0 would put the note in front of A if it were obeyed. The note lands third, so a
    // caller cannot choose the place.
    doc->noteCommands().addNewNoteWithTitleAtIndex(body, "Given", 0);
    queue.drain();
    ASSERT_EQ(doc->document().notes.size(), 3u);
    EXPECT_EQ(doc->document().notes[0], a);
    EXPECT_EQ(doc->document().notes[1], b);
    RecordPtr given = doc->document().notes[2];
    EXPECT_EQ(given->stringForKey(key::name), "Given");
    // Compares the bytes and not the pointers, so the test holds whether or not the note shares
    // the caller's buffer.
    EXPECT_EQ(*given->get(key::dataBody).asData(), *body);
    EXPECT_EQ(notes().selectedObjects(), RecordArray{given});
    // The editor is not prepared: it shows the given body once the selection reaches it.
    EXPECT_EQ(editor.noteViewText().text(), u"shown");
    EXPECT_EQ(undo().undoActionName(), "Add Note");
    expectCategoriesConsistent();
}

TEST_F(NoteCommands, NewNoteTakesTheCategoryOfTheSelectedNote) {
    RecordPtr work = category("Work");
    RecordPtr home = category("Home");
    RecordPtr a = addNote("A", "", work);
    addNote("B", "", home);
    // Home is the last category and B the last note, so Work can only come from the selected note.
    select({a});
    doc->noteCommands().addNewNote();
    queue.drain();
    EXPECT_EQ(doc->document().notes.back()->get(key::categoryPtr).asRecord(), work);
    EXPECT_EQ(work->intForKey(key::cat_howManyUsingThis), 2);
    expectCategoriesConsistent();
}

TEST_F(NoteCommands, TheListsOwnAddCommandIsUndoable) {
    RecordPtr work = category("Work");
    // Enters through the list controller and not through noteCommands(), and must still prepare
    // the editor, wait for the queue and register an undo.
    notes().addTheRecord();
    EXPECT_EQ(editor.focus, HeadlessNoteEditor::Focus::TitleField);
    EXPECT_TRUE(doc->document().notes.empty());
    queue.drain();
    ASSERT_EQ(doc->document().notes.size(), 1u);
    RecordPtr note = doc->document().notes[0];
    EXPECT_EQ(note->get(key::categoryPtr).asRecord(), work);
    EXPECT_EQ(work->intForKey(key::cat_howManyUsingThis), 1);
    EXPECT_EQ(undo().undoActionName(), "Add Note");

    ASSERT_TRUE(undo().undo());
    queue.drain();
    EXPECT_TRUE(doc->document().notes.empty());
    EXPECT_EQ(work->intForKey(key::cat_howManyUsingThis), 0);
    EXPECT_EQ(undo().redoActionName(), "Add Note");

    ASSERT_TRUE(undo().redo());
    queue.drain();
    EXPECT_EQ(doc->document().notes, RecordArray{note});
    EXPECT_EQ(work->intForKey(key::cat_howManyUsingThis), 1);
    expectCategoriesConsistent();
    // A second undo after the redo shows that the redo registered its own way back.
    ASSERT_TRUE(undo().undo());
    queue.drain();
    EXPECT_TRUE(doc->document().notes.empty());
    expectCategoriesConsistent();
}

// --- Deleting --------------------------------------------------------------------------------------

TEST_F(NoteCommands, RemoveNoteAsksThenDeletesUndoably) {
    RecordPtr work = category("Work");
    RecordPtr plan = addNote("Plan", "body", work);
    RecordPtr other = addNote("Other", "", work);
    select({plan});
    // The number of keys in the note, compared after the undo to show that deleting and restoring
    // neither adds nor loses one.
    const std::size_t before = plan->size();

    // Answers go by the position of the button. Here the order is Delete, Cancel, so Second
    // cancels; the alert for several notes has the opposite order.
    alerts.scriptAnswers({AlertAnswer::Second});  // Cancel
    doc->noteCommands().removeNote();
    ASSERT_EQ(alerts.shown().size(), 1u);
    const auto& shown = alerts.shown()[0];
    EXPECT_TRUE(shown.asSheet);
    EXPECT_EQ(shown.alert.messageText, "Delete selected note?\n\"Plan\"");
    EXPECT_EQ(shown.alert.informativeText, "The selected note will be removed from the document");
    EXPECT_EQ(shown.alert.buttons, (std::vector<std::string>{"Delete", "Cancel"}));
    EXPECT_EQ(shown.alert.style, AlertStyle::Warning);
    EXPECT_EQ(doc->document().notes.size(), 2u);

    alerts.scriptAnswers({AlertAnswer::First});  // Delete
    doc->noteCommands().removeNote();
    // Read without draining: the deletion happens inside the command, unlike an addition.
    EXPECT_EQ(doc->document().notes, RecordArray{other});
    EXPECT_EQ(work->intForKey(key::cat_howManyUsingThis), 1);
    EXPECT_EQ(plan->get(key::categoryPtr).asRecord(), work);  // kept for the undo
    expectCategoriesConsistent();

    EXPECT_EQ(undo().undoMenuItemTitle(), "Undo Delete Note");
    ASSERT_TRUE(undo().undo());
    queue.drain();
    // Plan was first and comes back last, because undoing a deletion appends the note. Code must
    // not count on undo restoring the old position.
    EXPECT_EQ(doc->document().notes, (RecordArray{other, plan}));  // back at the end of the stored list
    EXPECT_EQ(notes().selectedObjects(), RecordArray{plan});
    EXPECT_EQ(work->intForKey(key::cat_howManyUsingThis), 2);
    EXPECT_EQ(plan->size(), before);
    EXPECT_EQ(plan->stringForKey(key::name), "Plan");
    expectCategoriesConsistent();

    EXPECT_EQ(undo().redoMenuItemTitle(), "Redo Delete Note");
    ASSERT_TRUE(undo().redo());
    queue.drain();
    EXPECT_EQ(doc->document().notes, RecordArray{other});
    EXPECT_EQ(work->intForKey(key::cat_howManyUsingThis), 1);
    expectCategoriesConsistent();
}

TEST_F(NoteCommands, RemoveNoteNeedsExactlyOneSelectedNote) {
    RecordPtr a = addNote("A");
    RecordPtr b = addNote("B");
    // Zero and two selected notes are both turned away before any alert appears, so no answer
    // needs scripting.
    notes().setSelectionIndexes({});
    doc->noteCommands().removeNote();
    select({a, b});
    doc->noteCommands().removeNote();
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(doc->document().notes.size(), 2u);
}

TEST_F(NoteCommands, UndoingADeletionInAnEmptiedCategoryListMakesACategory) {
    RecordPtr work = category("Work");
    RecordPtr a = addNote("A", "", work);
    select({a});
    // The note has to go first and the category second, so that the undo meets a note whose link
    // points at a category no longer in the list.
    doc->noteCommands().removeSelectedNotes();
    doc->categoryList.setSelectedObjects({work});
    doc->categoryList.remove();
    ASSERT_TRUE(doc->document().categories.empty());
    ASSERT_TRUE(undo().undo());
    queue.drain();
    ASSERT_EQ(doc->document().categories.size(), 1u);
    // The undo does not bring Work back. It makes the default category, so that the returning note
    // has a listed category to go to.
    EXPECT_EQ(doc->document().categories[0]->stringForKey(key::cat_category), "Generic");
    EXPECT_EQ(doc->document().notes, RecordArray{a});
}

TEST_F(NoteCommands, RemoveSelectedNotesOneAtOnceSeveralAfterAsking) {
    RecordPtr work = category("Work");
    RecordPtr home = category("Home");
    RecordPtr a = addNote("A", "", work);
    RecordPtr b = addNote("B", "", home);
    RecordPtr c = addNote("C", "", work);
    RecordPtr d = addNote("D", "", home);

    // One: no question, undoable.
    select({d});
    doc->noteCommands().removeSelectedNotes();
    EXPECT_TRUE(alerts.shown().empty());
    EXPECT_EQ(doc->document().notes, (RecordArray{a, b, c}));
    EXPECT_EQ(undo().undoActionName(), "Delete Note");
    ASSERT_TRUE(undo().undo());
    queue.drain();
    EXPECT_EQ(doc->document().notes, (RecordArray{a, b, c, d}));
    EXPECT_EQ(home->intForKey(key::cat_howManyUsingThis), 2);

    // Three: asked; Cancel is the default and changes nothing.
    select({a, b, c});
    // Cancel comes first in this alert, so First leaves everything as it is and Second deletes.
    alerts.scriptAnswers({AlertAnswer::First});
    doc->noteCommands().removeSelectedNotes();
    ASSERT_EQ(alerts.shown().size(), 1u);
    const AlertRequest& alert = alerts.shown()[0].alert;
    EXPECT_TRUE(alerts.shown()[0].asSheet);
    EXPECT_EQ(alert.messageText, "Delete the 3 selected notes");
    EXPECT_EQ(alert.informativeText,
              "Are you sure to delete the selected notes?\nThe Operation is not undoable");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"Cancel", "Delete Selected Notes"}));
    EXPECT_EQ(alert.style, AlertStyle::Warning);
    EXPECT_EQ(doc->document().notes.size(), 4u);

    // Deleting several must add no undo step. The count is taken just before, because earlier
    // steps may already be on the stack.
    const std::size_t undoGroups = undo().undoCount();
    alerts.scriptAnswers({AlertAnswer::Second});
    doc->noteCommands().removeSelectedNotes();
    EXPECT_EQ(doc->document().notes, RecordArray{d});
    // Work held A and C and drops from 2 to 0. Home held B and D and keeps D.
    EXPECT_EQ(work->intForKey(key::cat_howManyUsingThis), 0);
    EXPECT_EQ(home->intForKey(key::cat_howManyUsingThis), 1);
    EXPECT_EQ(undo().undoCount(), undoGroups);  // nothing to undo it with
    expectCategoriesConsistent();

    notes().setSelectionIndexes({});
    doc->noteCommands().removeSelectedNotes();  // nothing selected: nothing happens
    EXPECT_EQ(doc->document().notes, RecordArray{d});
}

TEST_F(NoteCommands, CountsStayRightThroughAMixOfCommandsUndoAndRedo) {
    RecordPtr work = category("Work");
    RecordPtr home = category("Home");
    addNote("A", "a", work);
    addNote("B", "b", home);
    addNote("C", "c", work);
    // In the alert for several notes the second button deletes. A single selected note is removed
    // without a question, so the default matters only for the step with two rows.
    alerts.defaultAnswer = AlertAnswer::Second;  // confirms the deletion of several
    // An empty script makes every alert fall back to defaultAnswer.
    alerts.scriptAnswers({});
    // Each step acts on a selection of stored rows; undo and redo run between the commands.
    const std::vector<std::pair<std::vector<std::size_t>, void (quillet::NoteCommands::*)()>> steps = {
        {{0}, &quillet::NoteCommands::addNewNote},
        {{1}, &quillet::NoteCommands::duplicateNote},
        {{2}, &quillet::NoteCommands::removeSelectedNotes},
        {{0, 3}, &quillet::NoteCommands::removeSelectedNotes},
        {{0}, &quillet::NoteCommands::addNewNote},
        {{1}, &quillet::NoteCommands::removeSelectedNotes},
    };
    int step = 0;
    for (const auto& [rows, command] : steps) {
        RecordArray chosen;
        for (std::size_t row : rows) {
            // Rows past the end are left out, so a changed step table selects fewer notes instead
            // of reading outside the list.
            if (row < doc->document().notes.size()) chosen.push_back(doc->document().notes[row]);
        }
        select(chosen);
        (doc->noteCommands().*command)();
        queue.drain();
        // Puts the step number into the message of every failure up to the end of this pass,
        // including those inside the consistency check.
        SCOPED_TRACE("step " + std::to_string(++step));
        expectCategoriesConsistent();
        const std::size_t notesAfter = doc->document().notes.size();
        // After the step that deletes two notes there is nothing of its own to undo, so this takes
        // back the single deletion before it. The redo deletes that note again and the number is
        // the same as before.
        if (undo().undo()) {
            queue.drain();
            expectCategoriesConsistent();
            ASSERT_TRUE(undo().redo());
            queue.drain();
            expectCategoriesConsistent();
            EXPECT_EQ(doc->document().notes.size(), notesAfter);
        }
    }
    // All the way back: only undoable steps are undone, the counts follow.
    while (undo().undo()) {
        queue.drain();
        expectCategoriesConsistent();
    }
    // Then everything forward again, with the same check after each step.
    while (undo().redo()) {
        queue.drain();
        expectCategoriesConsistent();
    }
}

// --- Duplicating -----------------------------------------------------------------------------------

TEST_F(NoteCommands, DuplicateMakesANewUnlockedNoteInTheSameCategory) {
    RecordPtr work = category("Work");
    RecordPtr plan = addNote("Plan", "the plan", work);
    // The lock and the usage count are set to values a new note does not have, so copying them by
    // mistake would show.
    plan->set(key::isEditable, Value::boolean(false));
    plan->set(key::usageCount, Value::integer(7));
    select({plan});
    doc->noteCommands().duplicateNote();
    queue.drain();

    ASSERT_EQ(doc->document().notes.size(), 2u);
    RecordPtr copy = doc->document().notes[1];
    EXPECT_NE(copy, plan);
    EXPECT_EQ(copy->stringForKey(key::name), "Plan copy");
    // The body has the same bytes as the original's, while the lock, usage count and dates are
    // those of a new note.
    EXPECT_EQ(*copy->get(key::dataBody).asData(), *plan->get(key::dataBody).asData());
    EXPECT_TRUE(copy->boolForKey(key::isEditable));
    EXPECT_EQ(copy->intForKey(key::usageCount), 0);
    // Both dates must be later than the original's, which shows that they were read anew and not
    // copied.
    EXPECT_GT(copy->get(key::creationDate).asDate()->seconds, plan->get(key::creationDate).asDate()->seconds);
    EXPECT_GT(copy->get(key::modificationDate).asDate()->seconds,
              plan->get(key::modificationDate).asDate()->seconds);
    EXPECT_EQ(copy->get(key::categoryPtr).asRecord(), work);
    EXPECT_EQ(work->intForKey(key::cat_howManyUsingThis), 2);
    // A duplicate counts as an addition for undo, so the menu shows the same name as for a new
    // note.
    EXPECT_EQ(undo().undoActionName(), "Add Note");
    expectCategoriesConsistent();
}

TEST_F(NoteCommands, DuplicateOfAnUntitledNoteAndWithoutSelection) {
    doc->noteCommands().duplicateNote();  // nothing selected
    queue.drain();
    EXPECT_TRUE(doc->document().notes.empty());

    doc->noteCommands().addNewNote();
    queue.drain();
    // No select() is needed, because the note just added is the selected one.
    doc->noteCommands().duplicateNote();
    queue.drain();
    ASSERT_EQ(doc->document().notes.size(), 2u);
    EXPECT_EQ(doc->document().notes[1]->stringForKey(key::name), "Untitled copy");
    // A note without a body gives a copy without the key, not one with empty data.
    EXPECT_FALSE(doc->document().notes[1]->contains(key::dataBody));
    EXPECT_EQ(quillet::NoteCommands::titleOfCopy(std::string()), "Untitled copy");
}

// --- Importing -------------------------------------------------------------------------------------

class NoteImport : public NoteCommands {
  protected:
    // The base class has to build the session first. The directory name joins process id and test
    // name, so tests running side by side do not share files, and leftovers under the same name
    // are removed before use.
    void SetUp() override {
        NoteCommands::SetUp();
        dir = fs::temp_directory_path() / ("quillet-import-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // The stream is a temporary, so the file is complete and closed before the path is returned.
    // Binary mode keeps line ends and other bytes as given.
    fs::path write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return dir / name;
    }
    fs::path dir;
};

TEST_F(NoteImport, ImportsTheChosenFileAsAnRtfdNoteTitledWithItsName) {
    fs::path file = write("Minutes.rtf", "{\\rtf1\\ansi {\\b Minutes} of the meeting}");
    // The panel's answer must be waiting before the command runs, since the command asks for it at
    // once.
    panels.scriptOpenAnswers({std::vector<std::string>{file.string()}});
    doc->noteCommands().addNoteFromFileSelect();
    ASSERT_EQ(panels.openPanels().size(), 1u);
    const auto& shown = panels.openPanels()[0];
    EXPECT_TRUE(shown.asSheet);
    EXPECT_EQ(shown.options.prompt, "Select file to add as new note");
    EXPECT_TRUE(shown.options.canChooseFiles);
    EXPECT_FALSE(shown.options.canChooseDirectories);
    EXPECT_FALSE(shown.options.allowsMultipleSelection);
    // An empty list of types means no restriction: the user may pick a file of any kind.
    EXPECT_TRUE(shown.options.allowedFileTypes.empty());
    queue.drain();

    ASSERT_EQ(doc->document().notes.size(), 1u);
    RecordPtr note = doc->document().notes[0];
    EXPECT_EQ(note->stringForKey(key::name), "Minutes.rtf");
    auto body = note->get(key::dataBody).asData();
    ASSERT_TRUE(body);
    // The RTF file is stored as flattened RTFD, the form that can also carry attachments.
    EXPECT_EQ(bodyKind(*body), BodyKind::FlattenedRtfd);
    // The bold markup is gone from the plain text, so the file was parsed as RTF and not taken
    // over as raw characters.
    EXPECT_EQ(plainTextOfBody(*body), u"Minutes of the meeting");
    EXPECT_EQ(undo().undoActionName(), "Add Note");
    expectCategoriesConsistent();
}

TEST_F(NoteImport, PlainTextAndPackagesBecomeRtfdBodies) {
    fs::path text = write("notes.txt", "caf\xC3\xA9 au lait\n");
    doc->noteCommands().addNoteFromFile(text.string());
    const fs::path package = fs::path(QUILLET_FIXTURES_DIR) / "text" / "note.rtfd";
    // A trailing separator does not change the title.
    doc->noteCommands().addNoteFromFile(package.string() + "/");
    queue.drain();
    ASSERT_EQ(doc->document().notes.size(), 2u);
    auto textBody = doc->document().notes[0]->get(key::dataBody).asData();
    ASSERT_TRUE(textBody);
    EXPECT_EQ(bodyKind(*textBody), BodyKind::FlattenedRtfd);
    // The two UTF-8 bytes of the accented letter become one UTF-16 unit, and the line end at the
    // end of the file is kept.
    EXPECT_EQ(plainTextOfBody(*textBody), u"caf\u00e9 au lait\n");
    EXPECT_EQ(doc->document().notes[1]->stringForKey(key::name), "note.rtfd");
    auto packageBody = doc->document().notes[1]->get(key::dataBody).asData();
    ASSERT_TRUE(packageBody);
    EXPECT_NE(plainTextOfBody(*packageBody).find(kAttachmentCharacter), std::u16string::npos);
}

TEST_F(NoteImport, AnUnreadableFileStillGivesANoteWithoutBodyAndCancelGivesNothing) {
    // nullopt stands for a cancelled panel, which must add no note and leave the document
    // unedited.
    panels.scriptOpenAnswers({std::nullopt});
    doc->noteCommands().addNoteFromFileSelect();
    queue.drain();
    EXPECT_TRUE(doc->document().notes.empty());
    EXPECT_FALSE(doc->document().isDocumentEdited());

    // The length of 12 is given because the text contains zero bytes. Without it the string would
    // end after its first four characters.
    fs::path bad = write("broken.rtfd", std::string("rtfd\0\0\0\0\3\0\0\0", 12) + "garbage");
    panels.scriptOpenAnswers({std::vector<std::string>{bad.string()}});
    doc->noteCommands().addNoteFromFileSelect();
    queue.drain();
    ASSERT_EQ(doc->document().notes.size(), 1u);
    EXPECT_EQ(doc->document().notes[0]->stringForKey(key::name), "broken.rtfd");
    EXPECT_FALSE(doc->document().notes[0]->contains(key::dataBody));
    // The failure stays silent here: the note appears with its title and without a body, and no
    // alert is shown.
    EXPECT_TRUE(alerts.shown().empty());

    std::string why;
    // The false result and the filled-in reason tell the caller about the problem, but the titled
    // note is added all the same. The command-line import differs: a missing file makes it write
    // nothing.
    EXPECT_FALSE(doc->noteCommands().addNoteFromFile((dir / "missing.txt").string(), &why));
    EXPECT_FALSE(why.empty());
    queue.drain();
    EXPECT_EQ(doc->document().notes.back()->stringForKey(key::name), "missing.txt");
    expectCategoriesConsistent();
}

// --- Locking several -------------------------------------------------------------------------------

TEST_F(NoteCommands, LockingSeveralNeedsTwoSelectedNotes) {
    RecordPtr a = addNote("A");
    RecordPtr b = addNote("B");
    RecordPtr c = addNote("C");
    // Clears the edited state left by adding the notes, so the next checks see only what locking
    // does.
    doc->document().updateChangeCount(ChangeType::Cleared);

    // One selected note is not enough for this command, so B stays unlocked and the document
    // unedited.
    select({b});
    doc->noteCommands().setSelectedNotesNotEditable();
    EXPECT_TRUE(b->boolForKey(key::isEditable));
    EXPECT_FALSE(doc->document().isDocumentEdited());

    select({a, c});
    // Locking marks the document as edited but registers no undo step, so the number of steps has
    // to stay the same.
    const std::size_t undoGroups = undo().undoCount();
    doc->noteCommands().setSelectedNotesNotEditable();
    EXPECT_FALSE(a->boolForKey(key::isEditable));
    EXPECT_TRUE(b->boolForKey(key::isEditable));
    EXPECT_FALSE(c->boolForKey(key::isEditable));
    // The kind is checked too, so that a number stored in place of the boolean would fail.
    EXPECT_EQ(a->get(key::isEditable).kind(), Value::Kind::Bool);
    // Saved with the notes: the document must know it changed.
    EXPECT_TRUE(doc->document().isDocumentEdited());
    EXPECT_EQ(undo().undoCount(), undoGroups);

    doc->document().updateChangeCount(ChangeType::Cleared);
    // Only a real change may mark the document, so locking locked notes leaves it clean.
    doc->noteCommands().setSelectedNotesNotEditable();  // already locked: no change
    EXPECT_FALSE(doc->document().isDocumentEdited());
    doc->noteCommands().setSelectedNotesEditable();
    EXPECT_TRUE(a->boolForKey(key::isEditable));
    EXPECT_TRUE(c->boolForKey(key::isEditable));
    EXPECT_TRUE(doc->document().isDocumentEdited());
}

TEST_F(NoteCommands, ReadingAFileForgetsUndoAndShowsItsNotes) {
    addNote("A");
    addNote("B");
    Bytes saved = doc->document().dataOfType();
    // A queue of its own keeps this session's tasks apart from the fixture's. It is declared
    // before the session and so outlives it.
    HeadlessMainQueue otherQueue;
    DocumentSession other(DocumentContext{otherQueue, alerts, workspace, nullptr});
    // Gives the second session a note and an undo step, so that reading has something to replace.
    // The null body and the index of -1 are accepted.
    other.noteCommands().addNewNoteWithTitleAtIndex(nullptr, "gone", -1);
    otherQueue.drain();
    // Without this check the later one could pass simply because there was never anything to undo.
    ASSERT_TRUE(other.undoManager()->canUndo());
    ASSERT_TRUE(other.document().readFromData(saved));
    // The old steps refer to notes that reading has replaced, so undoing them afterwards would act
    // on records outside the document.
    EXPECT_FALSE(other.undoManager()->canUndo());
    // Both lists must show the two notes from the data, without the one added before and without a
    // call to rearrange them.
    EXPECT_EQ(other.noteList.arrangedObjects().size(), 2u);
    EXPECT_EQ(other.allNotes.arrangedObjects().size(), 2u);
}

}  // namespace
