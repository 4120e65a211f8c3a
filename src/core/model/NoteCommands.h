#pragma once

// The commands that change which notes a document holds: add, import, duplicate, delete, lock.
// Adding and deleting one note are undoable; each keeps the category member lists and counts in
// step with the notes.

#include <memory>
#include <optional>
#include <string>

#include "core/platform/Fonts.h"
#include "core/storage/Records.h"
#include "core/value/Value.h"

namespace quillet {

class DocumentSession;

class NoteCommands {
  public:
    // Works on the session's note list, editor, panels, alerts and preferences.
    explicit NoteCommands(DocumentSession& session) : session_(session) {}
    NoteCommands(const NoteCommands&) = delete;
    NoteCommands& operator=(const NoteCommands&) = delete;

    // Adds an empty note and prepares the editor for it; undoable as "Add Note".
    void addNewNote();
    // Adds a note with the title and body (null: none). The index is not used: the note is
    // always appended. Undoable as "Add Note".
    void addNewNoteWithTitleAtIndex(std::shared_ptr<const Bytes> body, const std::string& title, long index);
    // Focus to the title field, an empty editor in the new-note font.
    void prepareNewNote();
    // Puts the note into the document once the current event has been handled; undoable.
    void addTheRecord(const RecordPtr& note);
    void addTheRecordUndo(const RecordPtr& note);
    // Takes the note out of the document; undoable as "Delete Note".
    void deleteTheRecord(const RecordPtr& note);
    void deleteTheRecordUndo(const RecordPtr& note);
    // Deletes the one selected note after confirmation.
    void removeNote();
    // One selected note: deleted at once, undoably. Several: after confirmation, not undoably.
    void removeSelectedNotes();
    // Adds a copy of the first selected note titled "<title> copy".
    void duplicateNote();
    // Lets the user choose a file and adds it as a note titled with its file name.
    void addNoteFromFileSelect();
    // Adds the file (.txt, .text, .rtf, .rtfd) as a note titled with its file name, its body
    // stored as RTFD. A file that cannot be read still gives a note, without a body: then false
    // is returned and `error` says why.
    bool addNoteFromFile(const std::string& path, std::string* error = nullptr);
    // Lock or unlock every selected note, when at least two are selected.
    void setSelectedNotesEditable();
    void setSelectedNotesNotEditable();
    void scrollListViewToBottom();
    // The font of a new, empty note from the newNoteFont* preferences. A family that is not
    // installed gives the system's user font at that size.
    FontDescription newNoteFont() const;
    // The title of a copy of a note titled `title` (none or empty: an untitled note).
    static std::string titleOfCopy(const std::optional<std::string>& title);

  private:
    // The shared halves of adding, deleting and their undos: a note enters the list and its
    // category after the current event; it leaves both at once.
    void putNoteInAfterThisEvent(const RecordPtr& note);
    void takeNoteOut(const RecordPtr& note);

    DocumentSession& session_;
    // Lets queued work find out that the commands have gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quillet
