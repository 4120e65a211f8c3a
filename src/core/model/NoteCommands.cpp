/*
 * Changes which notes a document holds, through the session's commands and the note list
 * controller's own add command. Adding works in two steps: the note is made and its undo
 * registered at once, while the append and the filing in a category are posted to the main queue.
 * Taking a note out happens immediately. Undo works through pairs of methods, each of which
 * registers the other before it acts. Work that runs later, from the queue or as a sheet's answer,
 * first checks through a weak pointer to alive_ that its object still exists.
 */
#include "core/model/NoteCommands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/model/DocumentSession.h"
#include "core/model/NotePreferences.h"
#include "core/platform/Fonts.h"
#include "core/platform/Pasteboard.h"
#include "core/platform/UserDefaults.h"
#include "core/storage/Records.h"
#include "core/text/Body.h"

namespace quillet {

namespace {

constexpr const char* kAddNoteAction = QUILLET_TEXT("Undo", "Add Note");
constexpr const char* kDeleteNoteAction = QUILLET_TEXT("Undo", "Delete Note");
// The size of the new-note font when the preference holds none that can be used.
constexpr double kFallbackFontSize = 12;

bool listsNote(const ValueList& members, const Record* note) {
    // Compares identity, not contents, so a duplicate with the same title and body counts as
    // another note.
    return std::any_of(members.items.begin(), members.items.end(),
                       [note](const Value& v) { return v.asRecord().get() == note; });
}

// Enters the note in its category's member list (once) and sets the count to match.
void enterCategory(const RecordPtr& note) {
    RecordPtr category = note->get(key::categoryPtr).asRecord();
    if (!category) return;
    ListPtr members = category->get(key::records).asList();
    // A category that has no member list yet gets one here, stored before the note goes in.
    if (!members) {
        members = ValueList::make();
        category->set(key::records, Value::list(members));
    }
    // Held weakly, so that being listed in a category does not by itself keep a note alive.
    if (!listsNote(*members, note.get())) members->items.push_back(Value::weakReference(note));
    // Taken from the list's length rather than incremented, so filing a note again does no harm:
    // with 3 members, one of them this note, the count stays 3.
    category->set(key::cat_howManyUsingThis,
                  Value::integer(static_cast<std::int64_t>(members->items.size())));
}

bool contains(const RecordArray& list, const RecordPtr& record) {
    return std::find(list.begin(), list.end(), record) != list.end();
}

// The last component of a path, as a file name: trailing separators do not count.
std::string lastPathComponent(const std::string& path) {
    // "/a/Trip.rtfd/" has an empty file name, so the loop steps to its parent "/a/Trip.rtfd" and
    // the result is "Trip.rtfd". For "/" there is no relative part, the loop does not run, and the
    // path itself is returned.
    std::filesystem::path p(path);
    while (!p.empty() && p.filename().empty() && p.has_relative_path()) p = p.parent_path();
    std::string name = p.filename().string();
    return name.empty() ? path : name;
}

}  // namespace

// --- Putting notes in and taking them out --------------------------------------------------------

void NoteCommands::addTheRecord(const RecordPtr& note) {
    if (!note) return;
    // The closure holds the note itself, so a note that has left the list can still be put back.
    session_.undoManager()->registerUndo([this, note] { addTheRecordUndo(note); }, note.get());
    session_.undoManager()->setActionName(kAddNoteAction);
    putNoteInAfterThisEvent(note);
}

void NoteCommands::addTheRecordUndo(const RecordPtr& note) {
    if (!note) return;
    session_.undoManager()->registerUndo([this, note] { addTheRecord(note); }, note.get());
    // The reverse step keeps the name of the command it belongs to, so the user still sees "Add
    // Note" here.
    session_.undoManager()->setActionName(kAddNoteAction);
    takeNoteOut(note);
}

void NoteCommands::deleteTheRecord(const RecordPtr& note) {
    if (!note) return;
    session_.undoManager()->registerUndo([this, note] { deleteTheRecordUndo(note); }, note.get());
    session_.undoManager()->setActionName(kDeleteNoteAction);
    // The note keeps its categoryPtr, so that undo files it under the same category.
    takeNoteOut(note);
}

void NoteCommands::deleteTheRecordUndo(const RecordPtr& note) {
    if (!note) return;
    session_.undoManager()->registerUndo([this, note] { deleteTheRecord(note); }, note.get());
    session_.undoManager()->setActionName(kDeleteNoteAction);
    // The note comes back through the same path as a new one: it is appended, not put back at its
    // former index.
    putNoteInAfterThisEvent(note);
}

void NoteCommands::putNoteInAfterThisEvent(const RecordPtr& note) {
    // Done now rather than in the queued part: enterCategory() makes no category and skips a note
    // that has none.
    session_.addCategoryIfCategoryIsEmpty();
    std::weak_ptr<int> alive = alive_;
    session_.mainQueue().post([this, alive, note] {
        if (!alive.lock()) return;
        // Appended once only, whatever was queued meanwhile.
        if (!contains(session_.document().notes, note)) session_.noteList.addObject(note);
        enterCategory(note);
        // Rearranged only after the filing, so the arranged list is worked out from a note that is
        // already in its category.
        session_.noteList.rearrangeObjects();
        session_.markEdited();
    });
}

void NoteCommands::takeNoteOut(const RecordPtr& note) {
    session_.noteList.removeRecordFromCategory(note);
    session_.noteList.removeObject(note);
    session_.noteList.rearrangeObjects();
    session_.markEdited();
}

// --- The note list's own add command ------------------------------------------------------------

void FilteringArrayController::appendAndFile(const RecordPtr& note) {
    // Add, undo and redo within one event can leave two queued calls for the same note; the first
    // appends it and the second finds it here.
    if (!contains(*content(), note)) addObject(note);
    enterCategory(note);
    rearrangeObjects();
    if (document) document->markEdited();
}

// Serves the first add, with a fresh note from addTheRecord(), and the redo, with the note that
// addTheRecordUndo() took out.
void FilteringArrayController::addTheRecordAgain(const RecordPtr& note) {
    UndoManager* undo = document ? document->undoManager() : nullptr;
    if (undo) {
        undo->registerUndo([this, note] { addTheRecordUndo(note); }, note.get());
        undo->setActionName(kAddNoteAction);
    }
    if (!mainQueue_) {
        appendAndFile(note);
        return;
    }
    std::weak_ptr<int> alive = alive_;
    mainQueue_->post([this, alive, note] {
        if (alive.lock()) appendAndFile(note);
    });
}

void FilteringArrayController::addTheRecord() {
    addTheRecordAgain(newObject());
    if (document) document->prepareNewNote();
    // With a main queue the new note is not in the content yet; appendAndFile() rearranges again
    // once it is.
    rearrangeObjects();
    if (document) document->markEdited();
}

void FilteringArrayController::addTheRecordUndo(const RecordPtr& note) {
    if (!note) return;
    UndoManager* undo = document ? document->undoManager() : nullptr;
    if (undo) {
        undo->registerUndo([this, note] { addTheRecordAgain(note); }, note.get());
        undo->setActionName(kAddNoteAction);
    }
    // The note's categoryPtr stays set, which is how appendAndFile() finds the same category when
    // the add is repeated.
    removeRecordFromCategory(note);
    removeObject(note);
    rearrangeObjects();
    if (document) document->markEdited();
}

// --- Adding ---------------------------------------------------------------------------------------

void NoteCommands::addNewNote() {
    addTheRecord(session_.noteList.newObject());
    prepareNewNote();
    session_.markEdited();
    std::weak_ptr<int> alive = alive_;
    // Posted after addTheRecord() has posted the append, so that, with the queue working in order,
    // the last row is the new note's when the table scrolls.
    session_.mainQueue().post([this, alive] {
        if (alive.lock()) scrollListViewToBottom();
    });
}

FontDescription NoteCommands::newNoteFont() const {
    const UserDefaults& defaults = session_.userDefaults();
    const FontManager& fonts = session_.fontManager();
    double size = defaults.doubleForKey(prefs::kNewNoteFontSize);
    // Written as !(size > 0) so that NaN is caught as well, which size <= 0 would let through;
    // infinity needs the second test. A stored 0 or -3 thus gives 12.
    if (!(size > 0) || !std::isfinite(size)) size = kFallbackFontSize;
    // A family that is not installed (the macOS default, a preferences file from another
    // machine): the desktop's font of its kind.
    FontDescription font = fonts.preferredFont(defaults.stringForKey(prefs::kNewNoteFontFamily), size);
    if (defaults.boolForKey(prefs::kNewNoteFontBold)) font = fonts.convertToBold(font);
    // Starts from the result of the bold step, so both preferences together give a bold italic
    // font.
    if (defaults.boolForKey(prefs::kNewNoteFontItalic)) font = fonts.convertToItalic(font);
    return font;
}

void NoteCommands::prepareNewNote() {
    NoteEditor& editor = session_.noteEditor();
    editor.focusTitleField();
    // The text is replaced before the font is set, because the font applies to the whole text
    // present; the other way round it would restyle the outgoing text.
    editor.setNoteViewText(AttributedText());
    editor.setNoteViewFont(newNoteFont());
}

void NoteCommands::addNewNoteWithTitleAtIndex(std::shared_ptr<const Bytes> body, const std::string& title,
                                              long) {
    RecordPtr note = session_.noteList.newObject();
    note->set(key::name, Value::string(title));
    // Without a body the key stays unset, rather than holding empty data. Title and body are both
    // in place before the note is handed to addTheRecord().
    if (body) note->set(key::dataBody, Value::data(std::move(body)));
    addTheRecord(note);
    session_.markEdited();
    std::weak_ptr<int> alive = alive_;
    session_.mainQueue().post([this, alive] {
        if (alive.lock()) scrollListViewToBottom();
    });
}

void NoteCommands::addNoteFromFileSelect() {
    OpenPanelOptions options;
    options.prompt = "Select file to add as new note";
    options.canChooseFiles = true;
    options.canChooseDirectories = false;
    options.allowsMultipleSelection = false;
    std::weak_ptr<int> alive = alive_;
    session_.panels().beginOpenSheet(options, session_.window(),
                                     [this, alive](PanelPresenter::OpenResult result) {
                                         // A missing result and an empty list are both treated as
                                         // no choice, and no note is made.
                                         if (!alive.lock() || !result || result->empty()) return;
                                         addNoteFromFile(result->front());
                                         session_.markEdited();
                                     });
}

bool NoteCommands::addNoteFromFile(const std::string& path, std::string* error) {
    // A file the reader cannot make sense of still gives a note, without a body.
    std::shared_ptr<const Bytes> body;
    if (auto data = rtfdBodyFromImportedFile(path, error))
        body = std::make_shared<const Bytes>(std::move(*data));
    // Must be read before the next line, which moves the body away and leaves the pointer null.
    const bool read = body != nullptr;
    addNewNoteWithTitleAtIndex(std::move(body), lastPathComponent(path), -1);
    return read;
}

std::string NoteCommands::titleOfCopy(const std::optional<std::string>& title) {
    // An untitled note's copy gets a title the table can show.
    const std::string source = title && !title->empty() ? *title : "Untitled";
    // "Plan" gives "Plan copy", and copying that gives "Plan copy copy"; a missing or empty title
    // gives "Untitled copy".
    return source + " copy";
}

void NoteCommands::duplicateNote() {
    RecordArray selected = session_.noteList.selectedObjects();
    if (selected.empty()) return;
    const RecordPtr& source = selected.front();
    // Only the body and the title carry over. Date, category and lock state are those newObject()
    // gives, so the copy of a locked note is editable.
    addNewNoteWithTitleAtIndex(source->get(key::dataBody).asData(),
                               titleOfCopy(source->stringForKey(key::name)), -1);
    session_.markEdited();
    std::weak_ptr<int> alive = alive_;
    session_.mainQueue().post([this, alive] {
        if (alive.lock()) session_.noteList.rearrangeObjects();
    });
}

// --- Deleting -------------------------------------------------------------------------------------

void NoteCommands::removeNote() {
    if (!session_.noteList.canRemove()) return;
    RecordArray selected = session_.noteList.selectedObjects();
    // Does nothing for several selected notes; removeSelectedNotes() is the command that takes
    // them.
    if (selected.size() != 1) return;
    RecordPtr note = selected.front();
    AlertRequest alert;
    alert.setMessage(translatable("Alert", "Delete selected note?\n\"%1\"")
                         .arg(note->stringForKey(key::name).value_or("")));
    alert.setInformative(translatable("Alert", "The selected note will be removed from the document"));
    alert.buttons = {QUILLET_TEXT("Alert", "Delete"), QUILLET_TEXT("Alert", "Cancel")};
    alert.style = AlertStyle::Warning;
    std::weak_ptr<int> alive = alive_;
    session_.alerts().beginSheet(alert, session_.window(), [this, alive, note](AlertAnswer answer) {
        if (!alive.lock() || answer != AlertAnswer::First) return;
        // The note the user was asked about, if it is still in the document.
        if (contains(session_.document().notes, note)) deleteTheRecord(note);
    });
}

void NoteCommands::removeSelectedNotes() {
    RecordArray selected = session_.noteList.selectedObjects();
    if (selected.empty()) return;
    if (selected.size() == 1) {
        deleteTheRecord(selected.front());
        return;
    }
    AlertRequest alert;
    alert.setMessage(translatablePlural("Alert", "Delete the %n selected notes", "Delete the selected note",
                                        selected.size()));
    alert.setInformative(
        translatable("Alert", "Are you sure to delete the selected notes?\nThe Operation is not undoable"));
    // Cancel comes first here, the reverse of removeNote(), so the second answer is the one that
    // deletes. Answers are told apart by position: reordering the buttons means changing the test
    // below.
    alert.buttons = {QUILLET_TEXT("Alert", "Cancel"), QUILLET_TEXT("Alert", "Delete Selected Notes")};
    alert.style = AlertStyle::Warning;
    std::weak_ptr<int> alive = alive_;
    session_.alerts().beginSheet(alert, session_.window(), [this, alive, selected](AlertAnswer answer) {
        if (!alive.lock() || answer != AlertAnswer::Second) return;
        // Uses the notes captured when the question was asked, not the selection at the time of
        // the answer. Each leaves its category's list individually, then all leave the note list
        // in one call; no undo is registered.
        for (const auto& note : selected) session_.noteList.removeRecordFromCategory(note);
        session_.noteList.removeObjects(selected);
        session_.noteList.rearrangeObjects();
        session_.markEdited();
    });
}

// --- Locking --------------------------------------------------------------------------------------

namespace {

// True when a note changed.
bool setEditable(FilteringArrayController& notes, bool editable) {
    RecordArray selected = notes.selectedObjects();
    if (selected.size() < 2) return false;
    bool changed = false;
    for (const auto& note : selected) {
        const Value& current = note->get(key::isEditable);
        // A note already in the wanted state is skipped, but a value that is missing or not a Bool
        // is written even if it would read the same.
        if (current.kind() == Value::Kind::Bool && current.toBool() == editable) continue;
        note->set(key::isEditable, Value::boolean(editable));
        notes.objectDidChange(*note);
        changed = true;
    }
    // Locking three notes of which one is locked writes two and returns true; repeating it writes
    // none and returns false, so the callers do not mark the document edited.
    return changed;
}

}  // namespace

// The lock is saved with the note: a change marks the document edited, or closing it would
// lose the change without asking.
void NoteCommands::setSelectedNotesEditable() {
    if (setEditable(session_.noteList, true)) session_.markEdited();
}

void NoteCommands::setSelectedNotesNotEditable() {
    if (setEditable(session_.noteList, false)) session_.markEdited();
}

void NoteCommands::scrollListViewToBottom() {
    // A session may have no window, and then there is nothing to scroll.
    if (session_.window()) session_.window()->scrollListViewToBottom();
}

}  // namespace quillet
