#pragma once

// Taking note text out of the application: the current note to the clipboard with or without
// its formatting, and the plain text of the selected notes joined to the clipboard or a file.

#include <memory>
#include <string>

namespace quillet {

class DocumentSession;

class NoteExport {
  public:
    // Works on the session's editor, selection, pasteboard, panels and alerts.
    explicit NoteExport(DocumentSession& session) : session_(session) {}
    NoteExport(const NoteExport&) = delete;
    NoteExport& operator=(const NoteExport&) = delete;

    // The editor's whole text as RTFD on the general pasteboard.
    void copyNote();
    // The editor's plain text on the general pasteboard.
    void copyNoteTextOnly();
    // The plain texts of the selected notes in arranged order, with nothing between them.
    std::u16string joinedTextOfSelectedNotes();
    void concatSelectedNotesToClipboard();
    // Asks for a file (proposed "Untitled.txt") and writes the joined text to it as UTF-8.
    void saveConcatSelectedNotesToDisk();

  private:
    DocumentSession& session_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quillet
