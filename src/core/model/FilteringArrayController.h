#pragma once

// The note list controller of a document window: the notes that pass the filter, in the chosen
// order, with the selection the note table and the editor follow. It makes new notes with their
// default values, chooses the category of a new note and files notes under categories, keeping
// each category's member list and count in step with its notes.

#include <functional>

#include "core/model/ArrayController.h"
#include "core/value/Value.h"

namespace quillet {

class MainQueue;
class UndoManager;

// What the note list needs of the document that owns it.
class NoteListDocument {
  public:
    virtual ~NoteListDocument() = default;
    // Something the user sees changed: the document has unsaved changes.
    virtual void markEdited() = 0;
    // Where the list's own add command registers its undo; none: not undoable.
    virtual UndoManager* undoManager() { return nullptr; }
    // Readies the title field and the editor for a new, empty note.
    virtual void prepareNewNote() {}
};

// What the note list needs of the document's category list.
class NoteCategoryList {
  public:
    virtual ~NoteCategoryList() = default;
    // The categories in stored order.
    virtual const RecordArray& content() const = 0;
    // True while a category is selected, that is, while the list is not empty.
    virtual bool canRemove() const = 0;
    // Appends a default category, selects it and returns it.
    virtual RecordPtr addDefault() = 0;
    // The last category of the stored order, or null.
    virtual RecordPtr getLastCategory() const = 0;
};

class FilteringArrayController : public ArrayController {
  public:
    using Clock = std::function<Date()>;

    using ArrayController::ArrayController;

    NoteListDocument* document = nullptr;
    NoteCategoryList* categoryList = nullptr;

    // Where add() queues its append; without one, add() appends at once.
    void setMainQueue(MainQueue* queue) { mainQueue_ = queue; }
    // The source of creation and modification dates; the system clock when not set.
    void setClock(Clock clock) { clock_ = std::move(clock); }

    // An editable, dated, uncounted note in the category catToAssignToNewObject() chooses;
    // untitled and without a body. Not yet in the content.
    RecordPtr newObject() override;
    // Makes the note now; appends and selects it once the current event has been handled.
    void add() override;

    // The category a new note gets: a new default category when there is none; else the
    // category of the last selected note (which may be none); else the last stored category.
    RecordPtr catToAssignToNewObject();
    // Files the note under the category (none: the category a new note would get). False when
    // the note is already filed there.
    bool assignCategoryToRecord(const RecordPtr& category, const RecordPtr& note);
    // Takes the note out of its category's member list; its categoryPtr stays. Always true.
    bool removeRecordFromCategory(const RecordPtr& note);
    // Files the first selected note under the category; nothing without a selection.
    void setCurrentObjectAccordingToCategory(const RecordPtr& category);
    // A text control editing a note changed.
    void controlTextDidChange();

    // The list's own add command (model/NoteCommands.cpp): a new note, appended once the
    // current event has been handled and filed in its category; the editor is prepared for it.
    // Undoable as "Add Note".
    void addTheRecord();
    // Takes the note out of its category and the list; registers adding it again.
    void addTheRecordUndo(const RecordPtr& note);

    Date now() const;

  private:
    // Registers the undo of an add, then appends and files the note after the current event.
    void addTheRecordAgain(const RecordPtr& note);
    void appendAndFile(const RecordPtr& note);

    MainQueue* mainQueue_ = nullptr;
    Clock clock_;
    // Lets queued appends find out that the controller has gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quillet
