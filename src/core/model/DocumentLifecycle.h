#pragma once

// The life of an open document between opening and closing: when its unsaved edits go into the
// edit journal (within a second of a change), when it saves itself in place (a few seconds after
// the last change, and when its window closes or the application quits), what a save writes, what
// happens when another program changed its file, and what the user is told about each.
//
// Saves and journal writes take a snapshot of the records on the main thread (their values are
// shared, not copied) and encode and write it on a thread of their own, one at a time: typing,
// switching notes and searching go on meanwhile, and what changes after the snapshot goes into the
// next save. Only closing and quitting wait for a running save (prepareToClose).
//
// The file is watched: a version written by another program (or another machine, through a sync
// folder) is loaded when the document has no changes of its own; otherwise it is merged with them
// note by note (mergeDocuments, against the document as it was last read or saved), and the merge
// is saved. Nothing is asked: what both sides changed is kept twice, and the window says so. Before
// each save the file's stamp is checked again under its lock, so a change the watcher missed is
// never overwritten.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/model/DocumentSession.h"
#include "core/platform/Alert.h"
#include "core/platform/Clock.h"
#include "core/platform/FileWatcher.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Panels.h"
#include "core/storage/EditJournal.h"

namespace quillet {

enum class SaveProblemKind {
    SaveFailed,        // the document could not be saved in place
    JournalFailed,     // the unsaved changes could not be kept in the journal
    UnreadableOnDisk,  // another program replaced the file with something that cannot be read
};

struct SaveProblem {
    SaveProblemKind kind = SaveProblemKind::SaveFailed;
    WriteFailure failure = WriteFailure::Other;
    std::string detail;  // the full reason, for the bar's tool tip
    // Of a failed save: the journal could not be written either, so nothing would survive a crash.
    bool noRecoveryCopy = false;
};

// What the window hears from its document's life cycle.
class DocumentLifecycleListener {
  public:
    virtual ~DocumentLifecycleListener() = default;
    // A background save or journal write failed, or the file on disk can no longer be read (the
    // document keeps what it holds and takes the unreadable file as its own: Save writes it back).
    virtual void problem(const SaveProblem& problem) = 0;
    // A journal write succeeded: the changes would survive a crash.
    virtual void journalWritten() {}
    // The file holds the document (a save ended); `path` is its file, new after Save As.
    virtual void saved(const std::string& path) = 0;
    // Another program's version was loaded, or the file read again.
    virtual void reloaded() = 0;
    // Another program's version was merged with the document's changes; `conflicts` notes changed
    // on both sides are kept twice (the other version beside this one).
    virtual void merged(std::size_t conflicts) { (void)conflicts; }
    // No save or journal write runs any more.
    virtual void idle() {}
};

class DocumentLifecycle {
  public:
    struct Services {
        MainQueue& mainQueue;  // timers, and the results of the worker
        const Clock& clock;
        FileWatcher& fileWatcher;
        AlertPresenter& alerts;
        PanelPresenter& panels;
        EditJournal* journal = nullptr;  // null: no journal
        // Puts the titles a merge gives into the user's language; null: English.
        std::function<std::string(const Message&)> translate = {};
    };
    struct Delays {
        double save = 5.0;     // after the last change
        double journal = 1.0;  // at most this long after a change
        double settle = 0.2;   // after the file changed on disk, before looking at it
    };
    using SaveDone = std::function<void(bool saved)>;

    // Follows `session`'s change count (it installs itself as the document's observer) and has to
    // go before the session does. A document that starts edited (recovered, restored) is journaled
    // at once.
    DocumentLifecycle(DocumentSession& session, Services services, Delays delays);
    DocumentLifecycle(DocumentSession& session, Services services)
        : DocumentLifecycle(session, services, Delays{}) {}
    ~DocumentLifecycle();
    DocumentLifecycle(const DocumentLifecycle&) = delete;
    DocumentLifecycle& operator=(const DocumentLifecycle&) = delete;

    // The window's title for alerts and the journal (until set: the file's name, or "Untitled").
    void setDisplayName(std::string name) { displayName_ = std::move(name); }
    std::string displayName() const;
    // Runs before every snapshot: the window puts an edit its editor still holds into the document.
    void setBeforeSnapshot(std::function<void()> hook) { beforeSnapshot_ = std::move(hook); }
    void setListener(DocumentLifecycleListener* listener) { listener_ = listener; }

    // --- Commands ----------------------------------------------------------------------------
    // Save: takes the snapshot now and writes it on the worker (after the running job, when one
    // runs); `done` hears whether the file then holds the snapshot. A file another program changed
    // is not replaced: its version is merged in and the merge saved. An untitled document is not
    // saved (false at once): the window asks for a name and calls saveTo.
    void save(SaveDone done = {});
    // Save As: the same to `path`; on success the document belongs to `path`.
    void saveTo(const std::string& path, SaveDone done = {});
    // Closing the window or quitting: once the running job has ended, saves in place what is not
    // saved (a document with a file) and journals what cannot be saved; then `done` runs. Whatever
    // is still unsaved after that is the window's to ask about.
    void prepareToClose(std::function<void()> done);
    // The window closed without saving: the journal goes.
    void discardJournal();
    // Drops the unsaved changes and reads the file again (selection kept where the notes are
    // found again).
    ReadResult revertToSaved();
    // The session ends: waits for the running job, then saves or journals what is unsaved before
    // returning.
    void finishNow();

    // --- What the timers and the watcher do (tests call them directly) ------------------------
    void saveInBackground();
    void journalInBackground();
    // Writes the journal now and waits for it; false when there is nothing to keep or it failed.
    bool writeJournalNow();
    // Looks at the file on disk (the watcher calls it once a change has settled).
    void checkDisk();
    // Waits (blocking) for the running job and takes its result.
    void waitUntilIdle();
    // Runs `then` once no job runs (at once when none does).
    void whenIdle(std::function<void()> then);

    bool busy() const { return job_ != nullptr; }
    const std::string& journalName() const { return journalName_; }
    const std::string& lastError() const { return lastError_; }
    // The main thread's part of the last save: the snapshot (nanoseconds).
    std::int64_t lastSnapshotNanoseconds() const { return lastSnapshotNs_; }

    // --- What the user is told ----------------------------------------------------------------
    static AlertRequest saveFailedAlert(const std::string& displayName, const SaveResult& result);

    // The options of a merge made now (its conflict copies' titles), for `clock`.
    static MergeOptions mergeOptions(const Clock& clock,
                                     std::function<std::string(const Message&)> translate);

  private:
    struct Job;

    void changed(ChangeType change);
    void watch();
    void restartTimer(std::optional<MainQueue::TimerId>& timer, double seconds,
                      void (DocumentLifecycle::*run)());
    void stopTimer(std::optional<MainQueue::TimerId>& timer);
    void startSave(const std::string& path, bool asked, SaveDone done);
    void startJournal();
    void runOnWorker(std::shared_ptr<Job> job);
    void finishJob(std::uint64_t id);
    void finishSave(Job& job);
    void finishJournal(Job& job);
    void runPending();
    // The file changed on disk while the document has changes: merges what it holds now into the
    // document (false when it cannot be read: the document keeps what it holds, and a save
    // replaces the unreadable file).
    bool mergeWithDisk();
    void loadTheirs();
    bool ensureJournalName();
    void dropJournal();
    void takeBase();
    Value journalBase(bool* readFromFile) const;
    void letGo(Value snapshot);
    void releasePiece();
    JournalContent journalHeader() const;
    void* window() const;

    DocumentSession& session_;
    Document& document_;
    Services services_;
    Delays delays_;
    std::string displayName_;
    std::function<void()> beforeSnapshot_;
    DocumentLifecycleListener* listener_ = nullptr;

    std::optional<MainQueue::TimerId> saveTimer_, journalTimer_, settleTimer_;
    std::optional<FileWatcher::WatchId> watchId_;
    std::string watchedPath_;

    // The running job (one at a time), its thread, and what waits for it.
    std::shared_ptr<Job> job_;
    std::thread worker_;
    std::uint64_t nextJobId_ = 1;
    struct PendingSave {
        std::string path;  // "" for the document's own file
        bool asked = false;
        std::vector<SaveDone> done;
    };
    std::optional<PendingSave> pendingSave_;
    bool pendingJournal_ = false;
    bool pendingCheck_ = false;
    std::vector<std::function<void()>> idleWaiters_;

    bool clearing_ = false;         // the lifecycle itself clears the change count
    std::uint64_t generation_ = 0;  // counts changes, to tell whether a save wrote the last one
    std::string journalName_;
    std::string lastError_;
    std::int64_t lastSnapshotNs_ = 0;

    // What the file holds (its save snapshot, stamp and hash): the journal keeps only the notes
    // that differ from it.
    Value base_;
    std::optional<FileStamp> baseStamp_;
    std::optional<std::uint64_t> baseHash_;
    // Snapshots no longer needed, let go a piece at a time (letGo).
    std::vector<Value> retiring_;
    bool releasing_ = false;

    // Lets results the worker posts find out that the lifecycle has gone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

// At start: the unsaved edits that sessions which ended without saving left in the journal,
// offered one by one. Recover opens them in a window (through the opener) and then forgets the old
// journal, Discard forgets them, Later keeps them for the next start.
class JournalRecovery {
  public:
    enum class Choice { Recover, Discard, Later };
    // Opens the journal's content as an edited document; false (with `error`) when it could not.
    using Opener = std::function<bool(const JournalContent& content, std::string& error)>;

    JournalRecovery(EditJournal& journal, AlertPresenter& alerts, const Clock& clock, Opener opener);

    // The question about one journal, and what is said when its edits cannot be recovered.
    static AlertRequest alertFor(const JournalRecord& record, const Clock& clock);
    static AlertRequest failedAlert(const std::string& reason);
    static Choice choiceOf(AlertAnswer answer);

    struct Outcome {
        int recovered = 0;
        int discarded = 0;
        int kept = 0;
        int failed = 0;
    };
    // Asks about every recoverable journal, newest first.
    Outcome run();

  private:
    EditJournal& journal_;
    AlertPresenter& alerts_;
    const Clock& clock_;
    Opener opener_;
};

}  // namespace quillet
