#pragma once

// One Quillet document: its notes, its categories and the window layout stored with them, read
// from and written to the keyed-archive file format (every older version is read, the current
// one, 40000, is written).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/filter/NoteFilter.h"
#include "core/filter/NoteSorting.h"
#include "core/model/AllNotesArrayController.h"
#include "core/model/CategoryArrayController.h"
#include "core/model/FilteringArrayController.h"
#include "core/model/Records.h"
#include "core/platform/Alert.h"
#include "core/platform/AtomicFile.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Panels.h"
#include "core/platform/UndoManager.h"
#include "core/platform/Workspace.h"
#include "core/storage/DocumentWindow.h"
#include "core/value/Value.h"
#include "core/window/NoteEditor.h"

namespace quillet {

class DocumentBackups;
class FontManager;
class Pasteboard;
class UserDefaults;

// How a change affects the change count (the platform's NSDocumentChangeType).
enum class ChangeType { Done, Undone, Redone, Cleared };

struct ReadResult {
    enum class Status {
        Ok,
        NewerRelease,  // written by a newer release: the alert was shown, nothing was taken over
        Invalid,       // not readable: `message` says why, nothing was taken over
    };
    Status status = Status::Ok;
    std::string message;

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }
};

struct SaveResult {
    enum class Status {
        Ok,
        ChangedOnDisk,  // another program wrote the file since it was read: nothing was written
        Failed,         // `message` names the file and the reason; the old file is as it was
    };
    Status status = Status::Ok;
    WriteFailure failure = WriteFailure::None;
    std::string message;
    // Set when the file was saved but its backup could not be kept.
    std::string warning;

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }
};

struct SaveOptions {
    // Replaces the file even when another program changed it since it was read ("keep mine").
    bool force = false;
    // False: an existing file is never replaced.
    bool overwrite = true;
};

// What a document uses from the rest of the system.
struct DocumentContext {
    MainQueue& mainQueue;
    AlertPresenter& alerts;
    Workspace& workspace;
    // The current time; null means the system clock. Tests inject their own.
    std::function<Date()> clock;
};

class Document : public NoteListDocument {
  public:
    static constexpr std::uint64_t kFormatVersion = 40000;

    explicit Document(DocumentContext context);
    ~Document() override;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // --- Persistent state ---------------------------------------------------------------
    RecordArray myArray;          // the notes, in document order
    RecordArray myCategoryArray;  // the categories, in list order
    // The stored layout map as read (version 30100 and later); null for a new document.
    RecordPtr myOSXDictionary;
    // The column of the last ordering of the note table and its direction.
    std::optional<std::string> latestOrderedColumn;
    bool latestOrderedColumnAscending = false;
    // Layout taken from files older than 30100, applied once by the window.
    Rect myWinRectToUse;
    bool useMyWinRect = false;
    Rect myLeftViewRectToUse;
    bool useMyTableRect = false;
    Rect myRightViewRectToUse;
    bool useMyNoteRect = false;

    // The category list controller working on myCategoryArray.
    ColoredCategoryArrayController myCategoryArrayController;
    // The note list controller working on myArray (filter, order, selection), and the list of
    // all notes without a filter.
    FilteringArrayController myArrayController;
    AllNotesArrayController myArrayControllerAll;
    // The note table's filter (category name and search text) and its order, both on
    // myArrayController; the order remembers its column in latestOrderedColumn.
    NoteFilter noteFilter;
    NoteSortOrder noteSortOrder;

    // --- Reading and writing --------------------------------------------------------------
    // The file's bytes in the current format. Never fails.
    Bytes dataOfType(std::string_view typeName = {}) const;
    // The archive's root as dataOfType encodes it, made of copies of the records (their values are
    // shared, not copied), so that another thread can encode it while the document changes.
    Value saveSnapshot() const;
    // The bytes of a snapshot; any thread.
    static Bytes encodeSaveSnapshot(const Value& snapshot);
    // Replaces the document's content with the file's. On anything but Ok nothing is taken over.
    ReadResult readFromData(std::span<const std::uint8_t> bytes, std::string_view typeName = {});
    // The same for a file on disk; failures name the file.
    ReadResult readFromFile(const std::string& path);
    // Saves atomically (see writeFileAtomically): the written file is read back and decoded
    // before it replaces the old one. Saving to the file the document came from refuses with
    // ChangedOnDisk when another program changed it since (unless forced). Before an older
    // version is replaced it is kept among the backups, when the document has them. After a
    // save the document belongs to `path`.
    SaveResult saveToFile(const std::string& path, const SaveOptions& options = {});
    // The two halves of saveToFile for a save whose writing runs on another thread: the stamp the
    // file must still have (none: replace whatever is there), and the checked, atomic write that
    // keeps the replaced version among `backups` (any thread; `written` receives the new stamp).
    // The caller then makes the document belong to the file with setFileOrigin.
    std::optional<FileStamp> expectedStampForSave(const std::string& path, const SaveOptions& options) const;
    static SaveResult writeSaveData(std::span<const std::uint8_t> bytes, const std::string& path,
                                    const std::optional<FileStamp>& expected, bool overwrite,
                                    DocumentBackups* backups, FileStamp* written);
    // saveToFile with the default options. On failure returns false and sets `error`.
    bool writeToFile(const std::string& path, std::string& error);

    // The file the document was last read from or saved to ("" for none) and the stamp it had
    // then (none for a file not on disk yet).
    const std::string& fileURL() const { return fileURL_; }
    const std::optional<FileStamp>& fileStamp() const { return fileStamp_; }
    // Makes the document belong to `path` as it was when it had `stamp` (a recovered journal).
    void setFileOrigin(std::string path, std::optional<FileStamp> stamp);
    enum class DiskState { Unchanged, Changed, Missing, NoFile };
    // Whether the file on disk is still the one read or saved last.
    DiskState fileStateOnDisk() const;
    // Re-reads the document's file after another program changed it: the selected notes stay
    // selected where they can be found again (same creation date and title), and the change
    // count is cleared. On failure the document is as it was.
    ReadResult reloadFromDiskKeepingSelection();

    // Where older versions go before a save replaces them; null (the default) keeps none.
    void setBackups(DocumentBackups* backups) { backups_ = backups; }
    DocumentBackups* backups() const { return backups_; }

    // Makes the notes' search texts ahead, a piece at a time after the current event (bodies on
    // a thread of the search's own), so that the first keystroke in the search field finds them
    // made. Reading a file starts it.
    void prepareSearchAfterThisEvent();

    // The release number of the file last read (0 for a new document).
    std::uint64_t appversionRead() const { return appversionRead_; }

    ListPtr getCopyOfContentArrayForSaveOperation() const;
    ListPtr getCopyOfCategoryArrayForSaveOperation() const;
    // Links notes to categories by the notes' stored cat_uniqueID, rebuilding every category's
    // `records` and count.
    void restoreFromSaveOperationContentCategoryArray(RecordArray& notes, RecordArray& categories);
    // The same by the notes' stored category name (oldest files).
    void restoreFromSaveOperationContentUsingCategoryNameCategoryArray(RecordArray& notes,
                                                                       RecordArray& categories);

    // The first category of the list with that identifier (a missing one reads 0), or null.
    static RecordPtr catInArrayWithUniqueID(const RecordArray& categories, std::int64_t uniqueID);
    // The first category whose name is exactly `name` (case-sensitive, no normalisation), or null.
    static RecordPtr catInArrayWithUniqueName(const RecordArray& categories,
                                              const std::optional<std::string>& name);

    static bool autosavesInPlace() { return true; }
    bool shouldRunSavePanelWithAccessoryView() const { return false; }

    // --- Change count -------------------------------------------------------------------------
    void updateChangeCount(ChangeType change);
    bool isDocumentEdited() const { return changeCount_ != 0; }
    // Called after every change of the change count (autosave and the edit journal follow it).
    void setChangeCountObserver(std::function<void(ChangeType)> observer) {
        changeCountObserver_ = std::move(observer);
    }
    // A change the user sees: the same as updateChangeCount(ChangeType::Done).
    void markEdited() override { updateChangeCount(ChangeType::Done); }

    // --- Window -------------------------------------------------------------------------------
    // The window showing this document, or null. The window outlives its use here: it clears
    // itself with setWindow(nullptr) before it goes.
    void setWindow(DocumentWindow* window) { window_ = window; }
    DocumentWindow* window() const { return window_; }

    // --- Category commands ----------------------------------------------------------------
    // Appends and selects a default category, then scrolls the category table to its end once
    // the current event has been handled. Both commands mark the document edited.
    void addNewCategory();
    // Removes the selected categories; an emptied list gets a new default category.
    void removeCategory();
    // Makes sure a category exists; true when one had to be made.
    bool addCategoryIfCategoryIsEmpty();
    void scrollCategoryViewToBottom();

    // --- Note commands (model/NoteCommands.cpp) -------------------------------------------------
    // Adds an empty note and prepares the editor for it; undoable as "Add Note".
    void addNewNote();
    // Adds a note with the title and body (null: none). The index is not used: the note is
    // always appended. Undoable as "Add Note".
    void addNewNoteWithTitleAtIndex(std::shared_ptr<const Bytes> body, const std::string& title, long index);
    // Focus to the title field, an empty editor in the new-note font.
    void prepareNewNote() override;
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

    // --- Export (model/NoteExport.cpp) ----------------------------------------------------------
    // The editor's whole text as RTFD on the general pasteboard.
    void copyNote();
    // The editor's plain text on the general pasteboard.
    void copyNoteTextOnly();
    // The plain texts of the selected notes in arranged order, with nothing between them.
    std::u16string joinedTextOfSelectedNotes();
    void concatSelectedNotesToClipboard();
    // Asks for a file (proposed "Untitled.txt") and writes the joined text to it as UTF-8.
    void saveConcatSelectedNotesToDisk();

    // --- Services -------------------------------------------------------------------------------
    UndoManager* undoManager() override { return &undoManager_; }
    // The window's title field, editor and auxiliary text view; a headless one until the
    // window sets its own (null goes back to it).
    NoteEditor& noteEditor() const { return editor_ ? *editor_ : ownEditor_; }
    void setNoteEditor(NoteEditor* editor) { editor_ = editor; }
    // The general pasteboard; the process's one unless set.
    Pasteboard& pasteboard() const;
    void setPasteboard(Pasteboard* pasteboard) { pasteboard_ = pasteboard; }
    // Open and save panels; without any, every panel is cancelled.
    PanelPresenter& panels() const { return panels_ ? *panels_ : ownPanels_; }
    void setPanels(PanelPresenter* panels) { panels_ = panels; }
    // The installed fonts; the process's font manager unless set.
    const FontManager& fontManager() const;
    void setFontManager(const FontManager* fonts) { fonts_ = fonts; }
    // The preferences; the process's standard store unless set.
    UserDefaults& userDefaults() const;
    void setUserDefaults(UserDefaults* defaults) { defaults_ = defaults; }

    // --- Services -------------------------------------------------------------------------------
    Date now() const;
    MainQueue& mainQueue() const { return context_.mainQueue; }
    AlertPresenter& alerts() const { return context_.alerts; }
    Workspace& workspace() const { return context_.workspace; }

  private:
    // The shared halves of adding, deleting and their undos: a note enters the list and its
    // category after the current event; it leaves both at once.
    void putNoteInAfterThisEvent(const RecordPtr& note);
    void takeNoteOut(const RecordPtr& note);
    RecordPtr layoutForSave() const;
    static void releaseLinks(RecordArray& notes);

    DocumentContext context_;
    DocumentWindow* window_ = nullptr;
    UndoManager undoManager_;
    NoteEditor* editor_ = nullptr;
    mutable HeadlessNoteEditor ownEditor_;
    Pasteboard* pasteboard_ = nullptr;
    PanelPresenter* panels_ = nullptr;
    mutable HeadlessPanelPresenter ownPanels_;
    const FontManager* fonts_ = nullptr;
    UserDefaults* defaults_ = nullptr;
    long changeCount_ = 0;
    std::function<void(ChangeType)> changeCountObserver_;
    std::uint64_t appversionRead_ = 0;
    std::string fileURL_;
    std::optional<FileStamp> fileStamp_;
    DocumentBackups* backups_ = nullptr;
    // Counts the preparations started: a newer one ends the older.
    std::uint64_t searchPreparation_ = 0;
    // Lets queued work find out that the document has gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quillet
