#pragma once

// Saving a document in place without being asked: a few seconds after the last change, and at
// once when its window closes, the application quits or the session ends. Unsaved changes go
// into the edit journal within a second of the change, so that a crash loses at most that second.
// The document's file is watched: a version written by another program is loaded when the window
// has no changes of its own, and otherwise the user chooses (ExternalChangePrompt). Before each
// save the file's stamp is checked again, so a change the watcher missed is never overwritten.
//
// The timed save and the journal take a snapshot of the records on the main thread and encode and
// write it on a thread of their own (encoding a large document takes longer than a frame); one
// such job runs at a time. Closing, quitting and the session's end save on the main thread, after
// waiting for a job in flight.

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <functional>
#include <string>
#include <thread>

#include "core/model/DocumentSession.h"
#include "core/platform/Alert.h"
#include "core/platform/Panels.h"
#include "core/storage/EditJournal.h"
#include "core/window/SaveProblemNotice.h"
#include "gui/shell/ExternalChangePrompt.h"

namespace quillet::gui {

class AutosaveController : public QObject {
    Q_OBJECT
  public:
    struct Delays {
        int saveMs = 5000;     // after the last change
        int journalMs = 1000;  // at most this long after a change
        int settleMs = 200;    // after the file changed on disk, before looking at it
    };

    // Follows `document`'s change count (the controller installs itself as its observer); it has
    // to go before the document does.
    // `journal` may be null (no journal). Alerts and panels are those of the document's window.
    AutosaveController(DocumentSession& document, EditJournal* journal, AlertPresenter& alerts,
                       PanelPresenter& panels, Delays delays, QObject* parent = nullptr);
    AutosaveController(DocumentSession& document, EditJournal* journal, AlertPresenter& alerts,
                       PanelPresenter& panels, QObject* parent = nullptr)
        : AutosaveController(document, journal, alerts, panels, Delays{}, parent) {}
    ~AutosaveController() override;

    // The window's title (journal, alerts) and its handle for sheets.
    void setDisplayName(std::string name) { displayName_ = std::move(name); }
    void setWindowHandle(void* window) { window_ = window; }
    // Runs before every snapshot and save: the window puts an edit still held by its editor into
    // the document.
    void setBeforeSnapshot(std::function<void()> hook) { beforeSnapshot_ = std::move(hook); }

    // Saves in place now when the document has a file and changes; true when it is saved (or had
    // nothing to save). A file changed by another program is not replaced: the user is asked.
    bool saveNow();
    // Writes the journal now when there are unsaved changes.
    bool writeJournalNow();
    // The same two in the background (what the timers do); the result comes back as a signal.
    void saveInBackground();
    void journalInBackground();
    // Waits for a background job to end and takes its result.
    void waitForBackgroundJob();
    bool backgroundJobRunning() const { return busy_; }
    // The window is closing, the application quitting or the session ending: save what can be
    // saved, journal the rest.
    void flush();
    // The user closed the window without saving: the journal goes.
    void discardJournal();
    // Looks at the file on disk (the watcher calls it after each change it sees).
    void checkDisk();
    // The document now belongs to another file (Save As): watch that one.
    void documentFileChanged();

    const std::string& journalName() const { return journalName_; }
    bool promptShowing() const { return promptShowing_; }
    // Time the last save spent on the main thread (nanoseconds): the snapshot for a save in
    // the background, everything for one on the main thread.
    qint64 lastSaveNanoseconds() const { return lastSaveNs_; }
    const std::string& lastError() const { return lastError_; }

  signals:
    void saved();
    void saveFailed(const QString& message);
    // A background save or journal write failed, or the file on disk can no longer be read (the
    // window keeps what it shows and takes the unreadable file as its own: Save writes it back).
    void problem(const quillet::SaveProblem& problem);
    // The other program's version was loaded.
    void reloaded();

  private:
    void changed(ChangeType change);
    void watch();
    void resolveExternalChange();
    bool saveCopyThenLoadTheirs();
    void loadTheirs();
    void finishSave(const SaveResult& result, const FileStamp& stamp, const std::string& path,
                    std::uint64_t generation);
    void finishJournal(bool ok, const std::string& error, WriteFailure failure);
    void runPending();
    bool ensureJournalName();
    void dropJournal();

    DocumentSession& document_;
    EditJournal* journal_;
    AlertPresenter& alerts_;
    PanelPresenter& panels_;
    Delays delays_;
    std::string displayName_ = "Untitled";
    void* window_ = nullptr;
    std::function<void()> beforeSnapshot_;
    std::string journalName_;
    std::string watchedPath_;
    QTimer saveTimer_;
    QTimer journalTimer_;
    QTimer settleTimer_;
    QFileSystemWatcher watcher_;
    bool promptShowing_ = false;
    bool keepMine_ = false;  // the user chose to replace the other version
    bool saving_ = false;
    qint64 lastSaveNs_ = 0;
    std::uint64_t generation_ = 0;  // counts changes, to tell whether a save wrote the last one
    std::thread worker_;
    bool busy_ = false;
    bool pendingSave_ = false;
    bool pendingJournal_ = false;
    std::string lastError_;
    // What the file holds (its save snapshot, and its stamp): the journal keeps only the notes
    // that differ from it.
    void takeBase();
    Value base_;
    std::optional<FileStamp> baseStamp_;
};

}  // namespace quillet::gui
