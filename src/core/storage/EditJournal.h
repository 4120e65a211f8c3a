#pragma once

// The journal of unsaved edits: while a document has changes that are not saved, the window
// writes the whole document, as it would be saved, into a journal file under
// "$XDG_STATE_HOME/quillet/journal/" (at most a second after the user typed). A save, or closing
// without saving, discards it. A journal left by a session that ended without discarding it
// (a crash, a kill, a power cut) is offered for recovery at the next start.
//
// Each running session holds a lock on a file of its own; journals of sessions whose lock is
// free are the recoverable ones, so a second running instance never offers the first's edits.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"

#include "core/platform/AtomicFile.h"
#include "core/storage/Document.h"
#include "core/value/Value.h"

namespace quillet {

struct JournalContent {
    std::string documentPath;  // "" for an untitled document
    std::string displayName;   // the window's title
    Bytes archive;             // the document as it would be saved (see `notesFromBase`)
    // When not empty, `archive` holds only the notes that differ from the file's (the one with
    // `baseStamp`): entry i of the document's notes is note k of the file for k >= 0, the next
    // note of the archive for -1. read() puts the whole document back together.
    std::vector<std::int32_t> notesFromBase;
    // The stamp the document's file had when the edits began; none for a file not on disk.
    std::optional<FileStamp> baseStamp;
    Date writtenAt;
};

struct JournalRecord {
    std::string file;  // the journal file
    std::string name;  // its journal name
    std::string documentPath;
    std::string displayName;
    Date writtenAt;
};

// The archive of a document's save snapshot for its journal. With `base`, the snapshot of what
// the document's file holds, only the notes that differ from it are archived and `notesFromBase`
// says where the others are: a journal write stays small whatever the document's size.
Bytes journalArchive(const Value& snapshot, const Value* base, std::vector<std::int32_t>& notesFromBase);

class EditJournal {
  public:
    // Opens a session that journals into `folder` (created when needed).
    explicit EditJournal(std::string folder = defaultFolder());
    // Ends the session. Its journals stay: only discard removes them.
    ~EditJournal();
    EditJournal(const EditJournal&) = delete;
    EditJournal& operator=(const EditJournal&) = delete;

    // "$XDG_STATE_HOME/quillet/journal", after moving there what older builds left in
    // "$XDG_DATA_HOME/quillet/journal".
    static std::string defaultFolder();
    const std::string& folder() const { return folder_; }
    // False when the folder could not be made; every write then fails with the reason.
    bool usable() const { return lockFd_ >= 0; }

    // The journal name of a saved document (the same in every session) and a new one for an
    // untitled document.
    static std::string journalNameFor(const std::string& documentPath);
    std::string newUntitledJournalName();
    // Takes the journal `name` for one writer until release: the name itself when no other
    // writer holds it (another window or another running Quillet with the same file), else a
    // name of this session's own, so that two writers never replace each other's journal.
    std::string claim(const std::string& name);
    void release(const std::string& name);

    // Replaces the journal `name` atomically with `content` (its writtenAt is set to now).
    // `failure`, when given, receives why a write failed.
    bool write(const std::string& name, JournalContent content, std::string& error,
               WriteFailure* failure = nullptr);
    // The same for a document: its data, file and the file's stamp.
    bool writeDocument(const std::string& name, const Document& document, const std::string& displayName,
                       std::string& error, WriteFailure* failure = nullptr);
    // Removes the journal; true when none is left.
    bool discard(const std::string& name);

    // Journals of sessions that ended, newest first; unreadable files are skipped.
    std::vector<JournalRecord> recoverable() const;
    static bool read(const JournalRecord& record, JournalContent& out, std::string& error);
    // The question at start when journals were found: "Recover" (open each as an edited
    // document, then discard its journal), "Not Now" (ask again at the next start) or "Discard"
    // (remove them).
    static AlertRequest recoveryAlert(const std::vector<JournalRecord>& records);
    // Opens the journal's contents in `document` as an edited document that belongs to the
    // journal's file as it was when the edits began (so a save still notices a newer file).
    static ReadResult recoverInto(Document& document, const JournalContent& content);

  private:
    bool sessionIsLive(const std::string& session) const;

    std::string folder_;
    std::string session_;
    std::string error_;
    int lockFd_ = -1;
    unsigned untitledCount_ = 0;
    std::map<std::string, int> claims_;  // name -> descriptor holding its lock
};

// Keeps one document's journal up to date: an edit schedules a write a little later (edits that
// follow join it), so that the journal is never more than kDelay seconds behind the typing.
class DocumentJournalWriter {
  public:
    static constexpr double kDelay = 0.5;

    // `title` gives the window's title at the time of each write.
    DocumentJournalWriter(EditJournal& journal, MainQueue& queue, const Document& document,
                          std::function<std::string()> title);
    ~DocumentJournalWriter();
    DocumentJournalWriter(const DocumentJournalWriter&) = delete;
    DocumentJournalWriter& operator=(const DocumentJournalWriter&) = delete;

    // After every change of the document.
    void documentChanged();
    // After a successful save (the document may now have another file) or a close without
    // saving: the journal goes.
    void documentSaved();
    void documentClosed();
    // Writes now what is pending (before a quit). False with the reason when the write failed.
    bool flush(std::string* error = nullptr);

    const std::string& journalName() const { return name_; }
    // Why the last write failed ("" when it did not).
    const std::string& lastError() const { return lastError_; }

  private:
    std::string nameForDocument();
    void discard();

    EditJournal& journal_;
    MainQueue& queue_;
    const Document& document_;
    std::function<std::string()> title_;
    std::string name_;
    std::optional<MainQueue::TimerId> timer_;
    std::string lastError_;
};

}  // namespace quillet
