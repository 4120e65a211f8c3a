#pragma once

// A document as a window works on it: the category list and the note list controllers over the
// document's records (filter, order, selection), the undo stack, the category commands, and the
// services the note commands and the export use. The document itself holds only the data and its
// file; this session follows it when a file is read.

#include <cstdint>
#include <functional>
#include <memory>

#include "core/filter/NoteFilter.h"
#include "core/filter/NoteSorting.h"
#include "core/model/AllNotesArrayController.h"
#include "core/model/CategoryArrayController.h"
#include "core/model/DocumentWindow.h"
#include "core/model/FilteringArrayController.h"
#include "core/model/NoteCommands.h"
#include "core/model/NoteEditor.h"
#include "core/model/NoteExport.h"
#include "core/platform/Panels.h"
#include "core/platform/UndoManager.h"
#include "core/storage/Document.h"

namespace quillet {

class FontManager;
class Pasteboard;
class UserDefaults;

class DocumentSession : public NoteListDocument, private DocumentObserver {
    // First, so that the lists below can refer to its records.
    Document document_;

  public:
    explicit DocumentSession(DocumentContext context);
    ~DocumentSession() override;
    DocumentSession(const DocumentSession&) = delete;
    DocumentSession& operator=(const DocumentSession&) = delete;

    Document& document() { return document_; }
    const Document& document() const { return document_; }

    // The category list controller working on the document's categories.
    ColoredCategoryArrayController categoryList;
    // The note list controller working on the document's notes (filter, order, selection), and
    // the list of all notes without a filter.
    FilteringArrayController noteList;
    AllNotesArrayController allNotes;
    // The note table's filter (category name and search text) and its order, both on noteList;
    // the order remembers its column in the document's latestOrderedColumn.
    NoteFilter noteFilter;
    NoteSortOrder noteSortOrder;

    NoteCommands& noteCommands() { return commands_; }
    NoteExport& noteExport() { return export_; }

    // Re-reads the document's file after another program changed it: the selected notes stay
    // selected where they can be found again (same creation date and title), and the change
    // count is cleared. On failure the document is as it was.
    ReadResult reloadFromDiskKeepingSelection();
    // Runs `replace` (which replaces the document's notes), then selects again the notes that were
    // selected, where they can be found (the same way).
    ReadResult replaceKeepingSelection(const std::function<ReadResult()>& replace);

    // Makes the notes' search texts ahead, a piece at a time after the current event (bodies on
    // a thread of the search's own), so that the first keystroke in the search field finds them
    // made. Reading a file starts it.
    void prepareSearchAfterThisEvent();
    // The order they are made in: the note table's rows from the top, then the notes it does not
    // show, in stored order (indexes into the document's notes).
    std::vector<std::uint32_t> searchPreparationOrder() const;

    // --- Category commands ----------------------------------------------------------------
    // Appends and selects a default category, then scrolls the category table to its end once
    // the current event has been handled. Both commands mark the document edited.
    void addNewCategory();
    // Removes the selected categories; an emptied list gets a new default category.
    void removeCategory();
    // Makes sure a category exists; true when one had to be made.
    bool addCategoryIfCategoryIsEmpty();
    void scrollCategoryViewToBottom();

    // --- NoteListDocument -----------------------------------------------------------------------
    void markEdited() override { document_.markEdited(); }
    UndoManager* undoManager() override { return &undoManager_; }
    void prepareNewNote() override { commands_.prepareNewNote(); }

    // --- Services -------------------------------------------------------------------------------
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
    // The window showing the document (the parent of sheets), or null. The window outlives its
    // use here: it clears itself with setWindow(nullptr) before it goes.
    void setWindow(DocumentWindow* window) { window_ = window; }
    DocumentWindow* window() const { return window_; }
    MainQueue& mainQueue() const { return document_.mainQueue(); }
    AlertPresenter& alerts() const { return document_.alerts(); }
    Date now() const { return document_.now(); }

  private:
    void categoriesRead(LegacyVersionRow::Categories treatment, RecordArray& categories) override;
    void contentReplaced() override;

    UndoManager undoManager_;
    NoteEditor* editor_ = nullptr;
    mutable HeadlessNoteEditor ownEditor_;
    Pasteboard* pasteboard_ = nullptr;
    PanelPresenter* panels_ = nullptr;
    mutable HeadlessPanelPresenter ownPanels_;
    const FontManager* fonts_ = nullptr;
    UserDefaults* defaults_ = nullptr;
    NoteCommands commands_{*this};
    NoteExport export_{*this};
    // Counts the preparations started: a newer one ends the older.
    std::uint64_t searchPreparation_ = 0;
    // Lets queued work find out that the session has gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    DocumentWindow* window_ = nullptr;
};

}  // namespace quillet
