#include "gui/shell/AutosaveController.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>

#include "core/platform/AtomicFile.h"
#include "core/platform/Clock.h"

namespace quillet::gui {

AutosaveController::AutosaveController(DocumentSession& document, EditJournal* journal,
                                       AlertPresenter& alerts, PanelPresenter& panels, Delays delays,
                                       QObject* parent)
    : QObject(parent),
      document_(document),
      journal_(journal),
      alerts_(alerts),
      panels_(panels),
      delays_(delays) {
    saveTimer_.setSingleShot(true);
    journalTimer_.setSingleShot(true);
    settleTimer_.setSingleShot(true);
    saveTimer_.setInterval(delays_.saveMs);
    journalTimer_.setInterval(delays_.journalMs);
    settleTimer_.setInterval(delays_.settleMs);
    connect(&saveTimer_, &QTimer::timeout, this, &AutosaveController::saveInBackground);
    connect(&journalTimer_, &QTimer::timeout, this, &AutosaveController::journalInBackground);
    connect(&settleTimer_, &QTimer::timeout, this, &AutosaveController::checkDisk);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this] { settleTimer_.start(); });
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] { settleTimer_.start(); });
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        connect(app, &QGuiApplication::commitDataRequest, this, [this] { flush(); });
    }
    // The process's clock is made on first use; make it here, on the main thread, before a
    // background journal reads it.
    Clock::current();
    document_.document().setChangeCountObserver([this](ChangeType change) { changed(change); });
    watch();
    // A document that starts edited (recovered, restored) is journaled at once.
    if (document_.document().isDocumentEdited()) writeJournalNow();
    takeBase();
}

AutosaveController::~AutosaveController() {
    if (worker_.joinable()) worker_.join();
    document_.document().setChangeCountObserver({});
}

void AutosaveController::changed(ChangeType change) {
    if (saving_) return;
    if (change != ChangeType::Cleared) ++generation_;
    if (!document_.document().isDocumentEdited()) {
        // Saved by the window, or undone back to the file: the journal has nothing to keep. (A
        // journal job in flight discards it itself when it ends.)
        saveTimer_.stop();
        journalTimer_.stop();
        if (!busy_ && journal_ && !journalName_.empty()) journal_->discard(journalName_);
        return;
    }
    // Saving waits for a pause in typing; the journal only for its own interval.
    saveTimer_.start();
    if (!journalTimer_.isActive()) journalTimer_.start();
}

void AutosaveController::watch() {
    const std::string& path = document_.document().fileURL();
    if (path == watchedPath_) return;
    if (!watcher_.files().isEmpty()) watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty()) watcher_.removePaths(watcher_.directories());
    watchedPath_ = path;
    if (path.empty()) return;
    const QString file = QString::fromStdString(path);
    // Other programs often save by replacing the file, which the file's own watch does not
    // survive: the folder's watch sees the new one.
    watcher_.addPath(QFileInfo(file).absolutePath());
    if (QFileInfo::exists(file)) watcher_.addPath(file);
}

void AutosaveController::documentFileChanged() {
    if (journal_ && !journalName_.empty() && document_.document().fileURL().empty() == false) {
        // The untitled journal's content now lives in a file.
        journal_->discard(journalName_);
        journal_->release(journalName_);
        journalName_.clear();
    }
    watch();
    takeBase();
    // The window saved the document: what failed before is behind it.
    emit saved();
}

bool AutosaveController::saveNow() {
    saveTimer_.stop();
    waitForBackgroundJob();
    if (beforeSnapshot_) beforeSnapshot_();
    const std::string path = document_.document().fileURL();
    if (path.empty() || !document_.document().isDocumentEdited()) return true;
    if (promptShowing_) return false;
    if (!keepMine_ && document_.document().fileStateOnDisk() == Document::DiskState::Changed) {
        resolveExternalChange();
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    saving_ = true;
    SaveOptions options;
    options.force = keepMine_;
    const SaveResult r = document_.document().saveToFile(path, options);
    // The save wrote everything there was: nothing can change between encoding and here.
    if (r) document_.document().updateChangeCount(ChangeType::Cleared);
    saving_ = false;
    lastSaveNs_ = clock.nsecsElapsed();
    watch();
    if (!watcher_.files().contains(QString::fromStdString(path)))
        watcher_.addPath(QString::fromStdString(path));
    if (r.status == SaveResult::Status::ChangedOnDisk) {
        resolveExternalChange();
        return false;
    }
    if (!r) {
        lastError_ = r.message;
        // The journal keeps the changes safe while the file cannot be written.
        writeJournalNow();
        emit saveFailed(QString::fromStdString(r.message));
        emit problem({SaveProblemKind::SaveFailed, r.failure, r.message});
        return false;
    }
    keepMine_ = false;
    lastError_.clear();
    journalTimer_.stop();
    dropJournal();
    takeBase();
    emit saved();
    return true;
}

void AutosaveController::takeBase() {
    base_ = {};
    baseStamp_ = document_.document().fileStamp();
    if (baseStamp_ && !document_.document().isDocumentEdited()) base_ = document_.document().saveSnapshot();
}

void AutosaveController::dropJournal() {
    if (!journal_ || journalName_.empty()) return;
    journal_->discard(journalName_);
    // The next edit claims a name again: held only while there is something to keep.
    journal_->release(journalName_);
    journalName_.clear();
}

bool AutosaveController::ensureJournalName() {
    if (!journal_) return false;
    if (journalName_.empty()) {
        // Claimed: another window or Quillet writing the same file's journal gets one of its own.
        journalName_ = document_.document().fileURL().empty()
                           ? journal_->newUntitledJournalName()
                           : journal_->claim(EditJournal::journalNameFor(document_.document().fileURL()));
    }
    return true;
}

bool AutosaveController::writeJournalNow() {
    journalTimer_.stop();
    waitForBackgroundJob();
    if (beforeSnapshot_) beforeSnapshot_();
    if (!document_.document().isDocumentEdited() || !ensureJournalName()) return false;
    std::string error;
    WriteFailure failure = WriteFailure::None;
    if (!journal_->writeDocument(journalName_, document_.document(), displayName_, error, &failure)) {
        lastError_ = error;
        emit problem({SaveProblemKind::JournalFailed, failure, error});
        return false;
    }
    return true;
}

void AutosaveController::flush() {
    if (!document_.document().isDocumentEdited()) return;
    if (!document_.document().fileURL().empty() && saveNow()) return;
    writeJournalNow();
}

void AutosaveController::discardJournal() {
    saveTimer_.stop();
    journalTimer_.stop();
    waitForBackgroundJob();
    pendingSave_ = pendingJournal_ = false;
    if (journal_ && !journalName_.empty()) {
        journal_->discard(journalName_);
        journal_->release(journalName_);
    }
    journalName_.clear();
}

void AutosaveController::checkDisk() {
    // A replaced file needs watching again.
    const QString file = QString::fromStdString(document_.document().fileURL());
    if (!file.isEmpty() && QFileInfo::exists(file) && !watcher_.files().contains(file))
        watcher_.addPath(file);
    if (saving_ || busy_ || promptShowing_ || keepMine_) return;
    if (document_.document().fileStateOnDisk() != Document::DiskState::Changed) return;
    if (document_.document().isDocumentEdited()) {
        resolveExternalChange();
    } else {
        loadTheirs();
    }
}

void AutosaveController::loadTheirs() {
    waitForBackgroundJob();
    const ReadResult r = document_.reloadFromDiskKeepingSelection();
    if (!r) {
        lastError_ = r.message;
        // What the window shows is the document now: the unreadable file is the one a save
        // replaces, without asking, and a newer version of it is still noticed.
        const std::string path = document_.document().fileURL();
        if (!document_.document().isDocumentEdited())
            document_.document().setFileOrigin(path, FileStamp::ofPath(path));
        emit problem({SaveProblemKind::UnreadableOnDisk, WriteFailure::None, r.message});
        return;
    }
    discardJournal();
    takeBase();
    emit reloaded();
}

void AutosaveController::resolveExternalChange() {
    if (promptShowing_) return;
    promptShowing_ = true;
    saveTimer_.stop();
    // Until the user answers, the changes are safe in the journal.
    writeJournalNow();
    ExternalChangePrompt::begin(alerts_, window_, displayName_, [this](ExternalChangePrompt::Choice choice) {
        promptShowing_ = false;
        switch (choice) {
            case ExternalChangePrompt::Choice::KeepMine:
                keepMine_ = true;
                saveNow();
                break;
            case ExternalChangePrompt::Choice::LoadTheirs:
                loadTheirs();
                break;
            case ExternalChangePrompt::Choice::SaveMineAsCopy:
                saveCopyThenLoadTheirs();
                break;
        }
    });
}

bool AutosaveController::saveCopyThenLoadTheirs() {
    const QFileInfo original(QString::fromStdString(document_.document().fileURL()));
    SavePanelOptions options;
    options.title = "Save a Copy";
    options.prompt = "Save";
    options.directory = original.absolutePath().toStdString();
    options.nameFieldStringValue =
        (original.completeBaseName() + QStringLiteral(" (mine).quilx")).toStdString();
    options.allowedFileTypes = {"quilx"};
    const auto chosen = panels_.runSavePanel(options);
    if (!chosen) {
        // Cancelled: ask again rather than lose either version.
        resolveExternalChange();
        return false;
    }
    if (QFileInfo(QString::fromStdString(*chosen)) == original) {
        keepMine_ = true;
        return saveNow();
    }
    const Bytes bytes = document_.document().dataOfType();
    std::string error;
    if (!writeFileAtomically(*chosen, bytes, error)) {
        lastError_ = error;
        AlertRequest failed;
        failed.messageText = "The copy could not be saved.";
        failed.informativeText = error;
        failed.buttons = {"OK"};
        alerts_.runModal(failed);
        resolveExternalChange();
        return false;
    }
    loadTheirs();
    return true;
}

// --- In the background --------------------------------------------------------------------

void AutosaveController::saveInBackground() {
    if (beforeSnapshot_ && !busy_) beforeSnapshot_();
    const std::string path = document_.document().fileURL();
    if (path.empty() || !document_.document().isDocumentEdited() || promptShowing_) return;
    if (busy_) {
        pendingSave_ = true;
        return;
    }
    if (!keepMine_ && document_.document().fileStateOnDisk() == Document::DiskState::Changed) {
        resolveExternalChange();
        return;
    }
    QElapsedTimer clock;
    clock.start();
    Value snapshot = document_.document().saveSnapshot();
    const auto expected = document_.document().expectedStampForSave(path, SaveOptions{.force = keepMine_});
    DocumentBackups* backups = document_.document().backups();
    const std::uint64_t generation = generation_;
    lastSaveNs_ = clock.nsecsElapsed();
    busy_ = true;
    worker_ = std::thread([this, snapshot = std::move(snapshot), expected, backups, path, generation] {
        const Bytes bytes = Document::encodeSaveSnapshot(snapshot);
        FileStamp stamp;
        SaveResult r = Document::writeSaveData(bytes, path, expected, true, backups, &stamp);
        QMetaObject::invokeMethod(
            this,
            [this, r, stamp, path, generation, snapshot] {
                finishSave(r, stamp, path, generation);
                // What the file holds now, for the journal of the edits that follow.
                if (r && document_.document().fileStamp() == stamp) {
                    base_ = snapshot;
                    baseStamp_ = stamp;
                }
            },
            Qt::QueuedConnection);
    });
}

void AutosaveController::finishSave(const SaveResult& r, const FileStamp& stamp, const std::string& path,
                                    std::uint64_t generation) {
    if (worker_.joinable()) worker_.join();
    busy_ = false;
    watch();
    const QString file = QString::fromStdString(path);
    if (r && !watcher_.files().contains(file)) watcher_.addPath(file);
    if (r.status == SaveResult::Status::ChangedOnDisk) {
        resolveExternalChange();
    } else if (!r) {
        lastError_ = r.message;
        emit saveFailed(QString::fromStdString(r.message));
        emit problem({SaveProblemKind::SaveFailed, r.failure, r.message});
    } else if (document_.document().fileURL() == path) {
        document_.document().setFileOrigin(path, stamp);
        keepMine_ = false;
        lastError_.clear();
        if (generation == generation_) {
            // Nothing changed while the snapshot was written: it holds every change.
            saving_ = true;
            document_.document().updateChangeCount(ChangeType::Cleared);
            saving_ = false;
            journalTimer_.stop();
            pendingJournal_ = false;
            dropJournal();
        }
        emit saved();
    }
    runPending();
}

void AutosaveController::journalInBackground() {
    if (beforeSnapshot_ && !busy_) beforeSnapshot_();
    if (!document_.document().isDocumentEdited() || !ensureJournalName()) return;
    if (busy_) {
        pendingJournal_ = true;
        return;
    }
    Value snapshot = document_.document().saveSnapshot();
    JournalContent content;
    content.documentPath = document_.document().fileURL();
    content.displayName = displayName_;
    content.baseStamp = document_.document().fileStamp();
    // Only the notes changed since the file was written: a small write whatever the size.
    // The file must still be there as it was: a journal that points into a file another program
    // replaced could not be put back together, so then the whole document goes in.
    Value base = content.baseStamp && content.baseStamp == baseStamp_ &&
                         document_.document().fileStateOnDisk() == Document::DiskState::Unchanged
                     ? base_
                     : Value{};
    busy_ = true;
    worker_ = std::thread([this, snapshot = std::move(snapshot), base = std::move(base),
                           content = std::move(content), journal = journal_, name = journalName_]() mutable {
        content.archive = journalArchive(snapshot, base.isNone() ? nullptr : &base, content.notesFromBase);
        std::string error;
        WriteFailure failure = WriteFailure::None;
        const bool ok = journal->write(name, std::move(content), error, &failure);
        QMetaObject::invokeMethod(
            this, [this, ok, error, failure] { finishJournal(ok, error, failure); }, Qt::QueuedConnection);
    });
}

void AutosaveController::finishJournal(bool ok, const std::string& error, WriteFailure failure) {
    if (worker_.joinable()) worker_.join();
    busy_ = false;
    if (!ok) {
        lastError_ = error;
        emit problem({SaveProblemKind::JournalFailed, failure, error});
    }
    // Saved meanwhile: the journal has nothing left to keep.
    if (!document_.document().isDocumentEdited() && journal_ && !journalName_.empty())
        journal_->discard(journalName_);
    runPending();
}

void AutosaveController::runPending() {
    if (pendingJournal_) {
        pendingJournal_ = false;
        journalInBackground();
    }
    if (pendingSave_ && !busy_) {
        pendingSave_ = false;
        saveInBackground();
    } else if (pendingSave_) {
        saveTimer_.start();
        pendingSave_ = false;
    }
}

void AutosaveController::waitForBackgroundJob() {
    while (busy_) {
        if (worker_.joinable()) worker_.join();
        // The job's result is queued: take it now (it may start the job that was waiting).
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        if (busy_ && !worker_.joinable()) busy_ = false;  // a result that never came
    }
}

}  // namespace quillet::gui
