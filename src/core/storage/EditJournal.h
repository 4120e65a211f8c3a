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
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/Alert.h"
#include "core/platform/AtomicFile.h"
#include "core/storage/Document.h"
#include "core/storage/DocumentMerge.h"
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
    // The stamp the document's file had when the edits began, and the hash of its bytes; none
    // for a file not on disk. The notes from the base are taken from the file only while it
    // still holds those bytes (a file's stamp can stay the same over a rewrite).
    std::optional<FileStamp> baseStamp;
    std::optional<std::uint64_t> baseHash;
    Date writtenAt;
    // Set by read(): where the journal keeps the file's bytes the edits began from (written beside
    // a journal that names notes of the file), for a merge once the file has changed.
    std::string baseCopy;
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
// What the document's file holds, as such a base (for a document that was edited before anyone
// kept its snapshot, a recovered one): none when the file cannot be read, no longer has `stamp`
// or, when `hash` is given, no longer holds bytes of that hash.
Value journalBaseOfFile(const std::string& path, const FileStamp& stamp,
                        const std::optional<std::uint64_t>& hash = std::nullopt);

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

    // Replaces the journal `name` atomically with `content` (its writtenAt is set to now). A
    // journal that names notes of the file keeps those bytes beside it (a hard link where it can),
    // so that the edits can still be merged once the file has changed. Any thread; `failure`,
    // when given, receives why a write failed.
    bool write(const std::string& name, JournalContent content, std::string& error,
               WriteFailure* failure = nullptr);
    // The same for a document: its data, file and the file's stamp.
    bool writeDocument(const std::string& name, const Document& document, const std::string& displayName,
                       std::string& error, WriteFailure* failure = nullptr);
    // Removes the journal; true when none is left.
    bool discard(const std::string& name);
    // Removes the journal an ended session left (recovered or discarded), unless a running
    // writer has replaced it meanwhile; true when it went.
    bool discardLeft(const JournalRecord& record);

    // Journals of sessions that ended, newest first; unreadable files are skipped.
    std::vector<JournalRecord> recoverable() const;
    // Reads a journal. One that holds only the changed notes is put back together from the
    // document's file while that still holds the bytes the edits began from; otherwise it stays
    // as it is (notesFromBase kept) for recoverInto to merge.
    static bool read(const JournalRecord& record, JournalContent& out, std::string& error);

    struct Recovery {
        bool merged = false;        // the file had changed: the edits were merged into it
        std::size_t conflicts = 0;  // notes kept twice, as the merge reports them
    };
    // Opens the journal's contents in `document` as an edited document. While the document's file
    // is the one the edits began from, the document is the journal's and belongs to that file as
    // it was (so a save still notices a newer one). When the file changed since, every note the
    // journal holds is merged into what the file holds now (what cannot be placed is added as a
    // note, never dropped), and the document belongs to the file as it is now.
    static ReadResult recoverInto(Document& document, const JournalContent& content,
                                  const MergeOptions& options = {}, Recovery* recovery = nullptr);

  private:
    bool sessionIsLive(const std::string& session) const;

    std::string folder_;
    std::string session_;
    std::string error_;
    int lockFd_ = -1;
    unsigned untitledCount_ = 0;
    std::map<std::string, int> claims_;  // name -> descriptor holding its lock
    // The hash of the file bytes kept beside each journal (written from the windows' workers).
    std::mutex baseCopiesMutex_;
    std::map<std::string, std::uint64_t> baseCopies_;
};

}  // namespace quillet
