#include "core/model/DocumentLifecycle.h"

#include <filesystem>

#include "core/platform/FileSystem.h"
#include "core/util/ContentHash.h"

namespace quillet {

namespace {

std::int64_t elapsedNanoseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since)
        .count();
}

}  // namespace

// One save or journal write: what the main thread hands the worker, and what comes back.
struct DocumentLifecycle::Job {
    enum class Kind { Save, Journal };
    Kind kind = Kind::Save;
    std::uint64_t id = 0;
    std::uint64_t generation = 0;  // of the changes the snapshot holds
    Value snapshot;
    Value retired;  // let go on the worker

    // A save.
    std::string path;
    std::optional<FileStamp> expected;
    DocumentBackups* backups = nullptr;
    bool asked = false;  // Save, Save As, closing: the user hears of a failure at once
    std::vector<SaveDone> done;
    SaveResult result;
    FileStamp stamp;
    std::uint64_t hash = 0;

    // A journal write.
    std::string name;
    JournalContent content;
    Value base;
    bool readBase = false;
    bool ok = false;
    std::string error;
    WriteFailure failure = WriteFailure::None;
};

DocumentLifecycle::DocumentLifecycle(DocumentSession& session, Services services, Delays delays)
    : session_(session), document_(session.document()), services_(services), delays_(delays) {
    document_.setChangeCountObserver([this](ChangeType change) { changed(change); });
    watch();
    takeBase();
    // Recovered or restored edits are journaled at once, against the file when that is still the
    // one the edits began from.
    if (document_.isDocumentEdited()) journalInBackground();
}

DocumentLifecycle::~DocumentLifecycle() {
    if (worker_.joinable()) worker_.join();
    job_.reset();
    stopTimer(saveTimer_);
    stopTimer(journalTimer_);
    stopTimer(settleTimer_);
    if (watchId_) services_.fileWatcher.unwatch(*watchId_);
    document_.setChangeCountObserver({});
}

std::string DocumentLifecycle::displayName() const {
    if (!displayName_.empty()) return displayName_;
    if (document_.fileURL().empty()) return "Untitled";
    return std::filesystem::path(document_.fileURL()).filename().string();
}

void* DocumentLifecycle::window() const {
    return session_.window();
}

// --- Timers and the watch ----------------------------------------------------------------------

void DocumentLifecycle::restartTimer(std::optional<MainQueue::TimerId>& timer, double seconds,
                                     void (DocumentLifecycle::*run)()) {
    stopTimer(timer);
    std::weak_ptr<int> alive = alive_;
    timer = services_.mainQueue.scheduleTimer(seconds, [this, alive, &timer, run] {
        if (!alive.lock()) return;
        timer.reset();
        (this->*run)();
    });
}

void DocumentLifecycle::stopTimer(std::optional<MainQueue::TimerId>& timer) {
    if (timer) services_.mainQueue.cancelTimer(*timer);
    timer.reset();
}

void DocumentLifecycle::changed(ChangeType change) {
    if (clearing_) return;
    if (change != ChangeType::Cleared) ++generation_;
    if (!document_.isDocumentEdited()) {
        // Undone back to the file (or cleared by a read): the journal has nothing to keep. A job in
        // flight discards it itself when it ends.
        stopTimer(saveTimer_);
        stopTimer(journalTimer_);
        if (!busy() && services_.journal && !journalName_.empty()) services_.journal->discard(journalName_);
        return;
    }
    // Saving waits for a pause in typing; the journal only for its own interval.
    restartTimer(saveTimer_, delays_.save, &DocumentLifecycle::saveInBackground);
    if (!journalTimer_) restartTimer(journalTimer_, delays_.journal, &DocumentLifecycle::journalInBackground);
}

void DocumentLifecycle::watch() {
    const std::string& path = document_.fileURL();
    if (path == watchedPath_) return;
    if (watchId_) services_.fileWatcher.unwatch(*watchId_);
    watchId_.reset();
    watchedPath_ = path;
    if (path.empty()) return;
    std::weak_ptr<int> alive = alive_;
    watchId_ = services_.fileWatcher.watch(path, [this, alive] {
        if (alive.lock()) restartTimer(settleTimer_, delays_.settle, &DocumentLifecycle::checkDisk);
    });
}

// --- Saving ------------------------------------------------------------------------------------

void DocumentLifecycle::save(SaveDone done) {
    stopTimer(saveTimer_);
    if (document_.fileURL().empty()) {
        if (done) done(false);
        return;
    }
    startSave({}, true, std::move(done));
}

void DocumentLifecycle::saveTo(const std::string& path, SaveDone done) {
    stopTimer(saveTimer_);
    startSave(path, true, std::move(done));
}

void DocumentLifecycle::saveInBackground() {
    if (document_.fileURL().empty() || !document_.isDocumentEdited()) return;
    startSave({}, false, {});
}

void DocumentLifecycle::startSave(const std::string& to, bool asked, SaveDone done) {
    if (busy()) {
        // After the running job; requests meanwhile join into one save.
        if (!pendingSave_) pendingSave_ = PendingSave{};
        if (!to.empty()) pendingSave_->path = to;
        pendingSave_->asked = pendingSave_->asked || asked;
        if (done) pendingSave_->done.push_back(std::move(done));
        return;
    }
    if (beforeSnapshot_) beforeSnapshot_();
    const std::string path = to.empty() ? document_.fileURL() : to;
    const bool inPlace = path == document_.fileURL();
    auto finish = [&done](bool ok) {
        if (done) done(ok);
    };
    if (path.empty() || promptShowing_) return finish(false);
    if (inPlace && !keepMine_ && document_.fileStateOnDisk() == Document::DiskState::Changed) {
        resolveExternalChange();
        return finish(false);
    }
    const auto began = std::chrono::steady_clock::now();
    auto job = std::make_shared<Job>();
    job->kind = Job::Kind::Save;
    job->path = path;
    job->asked = asked;
    if (done) job->done.push_back(std::move(done));
    // The one step that reads the document; the rest reads only the snapshot.
    job->snapshot = document_.saveSnapshot();
    job->expected = document_.expectedStampForSave(path, SaveOptions{.force = keepMine_});
    job->backups = document_.backups();
    job->generation = generation_;
    lastSnapshotNs_ = elapsedNanoseconds(began);
    runOnWorker(std::move(job));
}

void DocumentLifecycle::runOnWorker(std::shared_ptr<Job> job) {
    job->id = nextJobId_++;
    job->retired = std::move(retired_);
    retired_ = Value{};
    job_ = job;
    std::weak_ptr<int> alive = alive_;
    MainQueue& queue = services_.mainQueue;
    EditJournal* journal = services_.journal;
    worker_ = std::thread([job, alive, &queue, journal, this] {
        lowerCurrentThreadPriority();
        job->retired = Value{};
        if (job->kind == Job::Kind::Save) {
            const Bytes bytes = Document::encodeSaveSnapshot(job->snapshot);
            job->result =
                Document::writeSaveData(bytes, job->path, job->expected, true, job->backups, &job->stamp);
            if (job->result) job->hash = contentHash(bytes);
        } else {
            // The file's notes, read here once, when the document was edited before its snapshot
            // was kept: the first write is as small as the ones after it.
            if (job->readBase)
                job->base = journalBaseOfFile(job->content.documentPath, *job->content.baseStamp,
                                              job->content.baseHash);
            job->content.archive = journalArchive(job->snapshot, job->base.isNone() ? nullptr : &job->base,
                                                  job->content.notesFromBase);
            job->snapshot = Value{};
            job->ok = journal && journal->write(job->name, job->content, job->error, &job->failure);
            job->content.archive.clear();
        }
        const std::uint64_t id = job->id;
        queue.post([alive, this, id] {
            if (alive.lock()) finishJob(id);
        });
    });
}

void DocumentLifecycle::waitUntilIdle() {
    while (job_) {
        if (worker_.joinable()) worker_.join();
        finishJob(job_->id);
    }
}

void DocumentLifecycle::whenIdle(std::function<void()> then) {
    if (!busy()) {
        if (then) then();
        return;
    }
    idleWaiters_.push_back(std::move(then));
}

void DocumentLifecycle::finishJob(std::uint64_t id) {
    if (!job_ || job_->id != id) return;  // taken already (waitUntilIdle)
    if (worker_.joinable()) worker_.join();
    std::shared_ptr<Job> job = std::move(job_);
    job_.reset();
    if (job->kind == Job::Kind::Save) {
        finishSave(*job);
    } else {
        finishJournal(*job);
    }
    runPending();
    if (busy()) return;
    if (pendingCheck_) {
        pendingCheck_ = false;
        checkDisk();
    }
    if (busy()) return;
    auto waiters = std::move(idleWaiters_);
    idleWaiters_.clear();
    for (auto& then : waiters) then();
    if (listener_) listener_->idle();
}

void DocumentLifecycle::finishSave(Job& job) {
    const SaveResult& r = job.result;
    auto tell = [&job](bool ok) {
        for (auto& done : job.done) {
            if (done) done(ok);
        }
    };
    if (r.status == SaveResult::Status::ChangedOnDisk) {
        resolveExternalChange();
        return tell(false);
    }
    if (!r) {
        lastError_ = r.message;
        if (listener_) listener_->problem({SaveProblemKind::SaveFailed, r.failure, r.message});
        if (job.asked)
            services_.alerts.beginSheet(
                saveFailedAlert(std::filesystem::path(job.path).filename().string(), r), window(),
                [](AlertAnswer) {});
        // The journal keeps the changes safe while the file cannot be written.
        if (document_.isDocumentEdited()) journalInBackground();
        return tell(false);
    }
    const bool movedFile = job.path != document_.fileURL();
    if (movedFile && services_.journal && !journalName_.empty()) {
        // The journal of the untitled document (or of the old file) goes: its content lives in
        // the new file, and later edits are journaled under its name.
        services_.journal->discard(journalName_);
        services_.journal->release(journalName_);
        journalName_.clear();
    }
    document_.setFileOrigin(job.path, job.stamp, job.hash);
    watch();
    keepMine_ = false;
    lastError_.clear();
    // What the file holds now, for the journal of the edits that follow.
    retired_ = std::move(base_);
    base_ = std::move(job.snapshot);
    baseStamp_ = job.stamp;
    baseHash_ = job.hash;
    if (job.generation == generation_) {
        // Nothing changed while the snapshot was written: it holds every change.
        clearing_ = true;
        document_.updateChangeCount(ChangeType::Cleared);
        clearing_ = false;
        stopTimer(journalTimer_);
        stopTimer(saveTimer_);
        pendingJournal_ = false;
        dropJournal();
    } else if (!journalTimer_) {
        // What came in meanwhile waits for the next save; the journal keeps it until then.
        restartTimer(journalTimer_, delays_.journal, &DocumentLifecycle::journalInBackground);
    }
    if (!r.warning.empty() && job.asked) {
        AlertRequest alert;
        alert.style = AlertStyle::Informational;
        alert.setMessage(translatable("Alert", "The document \u201c%1\u201d was saved.").arg(displayName()));
        alert.informativeText = r.warning;
        alert.buttons = {QUILLET_TEXT("Alert", "OK")};
        services_.alerts.beginSheet(alert, window(), [](AlertAnswer) {});
    }
    if (listener_) listener_->saved(job.path);
    tell(true);
}

void DocumentLifecycle::runPending() {
    if (busy()) return;
    if (pendingJournal_) {
        pendingJournal_ = false;
        journalInBackground();
    }
    if (!pendingSave_) return;
    if (busy()) {
        // The journal went first; the save follows it.
        return;
    }
    PendingSave pending = std::move(*pendingSave_);
    pendingSave_.reset();
    std::vector<SaveDone> dones = std::move(pending.done);
    startSave(pending.path, pending.asked, [dones = std::move(dones)](bool ok) {
        for (const auto& done : dones) {
            if (done) done(ok);
        }
    });
}

void DocumentLifecycle::prepareToClose(std::function<void()> done) {
    stopTimer(saveTimer_);
    whenIdle([this, done = std::move(done)] {
        if (beforeSnapshot_) beforeSnapshot_();
        if (!document_.isDocumentEdited() || promptShowing_) {
            if (done) done();
            return;
        }
        if (document_.fileURL().empty()) {
            // Nothing to save into: the journal keeps the edits while the window asks.
            writeJournalNow();
            if (done) done();
            return;
        }
        startSave({}, false, [this, done](bool) { whenIdle(done); });
    });
}

void DocumentLifecycle::finishNow() {
    waitUntilIdle();
    if (!document_.isDocumentEdited()) return;
    if (!document_.fileURL().empty() && !promptShowing_) {
        startSave({}, false, {});
        waitUntilIdle();
    }
    if (document_.isDocumentEdited()) writeJournalNow();
}

void DocumentLifecycle::discardJournal() {
    stopTimer(saveTimer_);
    stopTimer(journalTimer_);
    waitUntilIdle();
    pendingSave_.reset();
    pendingJournal_ = false;
    if (services_.journal && !journalName_.empty()) {
        services_.journal->discard(journalName_);
        services_.journal->release(journalName_);
    }
    journalName_.clear();
}

ReadResult DocumentLifecycle::revertToSaved() {
    waitUntilIdle();
    const ReadResult r = session_.reloadFromDiskKeepingSelection();
    if (!r) return r;
    keepMine_ = false;
    discardJournal();
    takeBase();
    if (listener_) listener_->reloaded();
    return r;
}

// --- The journal -------------------------------------------------------------------------------

void DocumentLifecycle::takeBase() {
    retired_ = std::move(base_);
    base_ = {};
    baseStamp_ = document_.fileStamp();
    baseHash_ = document_.fileHash();
    if (baseStamp_ && !document_.isDocumentEdited()) base_ = document_.saveSnapshot();
}

void DocumentLifecycle::dropJournal() {
    if (!services_.journal || journalName_.empty()) return;
    services_.journal->discard(journalName_);
    // The next edit claims a name again: held only while there is something to keep.
    services_.journal->release(journalName_);
    journalName_.clear();
}

bool DocumentLifecycle::ensureJournalName() {
    if (!services_.journal) return false;
    if (journalName_.empty()) {
        // Claimed: another window or Quillet writing the same file's journal gets one of its own.
        journalName_ = document_.fileURL().empty()
                           ? services_.journal->newUntitledJournalName()
                           : services_.journal->claim(EditJournal::journalNameFor(document_.fileURL()));
    }
    return true;
}

JournalContent DocumentLifecycle::journalHeader() const {
    JournalContent content;
    content.documentPath = document_.fileURL();
    content.displayName = displayName();
    content.baseStamp = document_.fileStamp();
    content.baseHash = document_.fileHash();
    return content;
}

Value DocumentLifecycle::journalBase(bool* readFromFile) const {
    *readFromFile = false;
    // Only the notes changed since the file was written: a small write whatever the size. The file
    // must still be there as it was: a journal that points into a file another program replaced
    // could not be put back together, so then the whole document goes in.
    const std::optional<FileStamp> stamp = document_.fileStamp();
    if (!stamp || !(stamp == baseStamp_) || document_.fileStateOnDisk() != Document::DiskState::Unchanged)
        return {};
    if (base_.isNone()) *readFromFile = true;
    return base_;
}

void DocumentLifecycle::journalInBackground() {
    stopTimer(journalTimer_);
    if (busy()) {
        pendingJournal_ = true;
        return;
    }
    if (beforeSnapshot_) beforeSnapshot_();
    if (!document_.isDocumentEdited() || !ensureJournalName()) return;
    auto job = std::make_shared<Job>();
    job->kind = Job::Kind::Journal;
    job->snapshot = document_.saveSnapshot();
    job->content = journalHeader();
    job->base = journalBase(&job->readBase);
    job->name = journalName_;
    job->generation = generation_;
    runOnWorker(std::move(job));
}

bool DocumentLifecycle::writeJournalNow() {
    waitUntilIdle();
    if (beforeSnapshot_) beforeSnapshot_();
    if (!document_.isDocumentEdited() || !ensureJournalName()) return false;
    bool ok = false;
    journalInBackground();
    if (job_) {
        std::shared_ptr<Job> job = job_;
        waitUntilIdle();
        ok = job->ok;
    }
    return ok;
}

void DocumentLifecycle::finishJournal(Job& job) {
    // The file's notes read on the worker serve the writes that follow.
    if (job.readBase && !job.base.isNone() && job.content.baseStamp == baseStamp_ && base_.isNone())
        base_ = std::move(job.base);
    if (!job.ok) {
        lastError_ = job.error;
        if (listener_) listener_->problem({SaveProblemKind::JournalFailed, job.failure, job.error});
    } else if (listener_) {
        listener_->journalWritten();
    }
    // Saved meanwhile: the journal has nothing left to keep.
    if (!document_.isDocumentEdited() && services_.journal && !journalName_.empty())
        services_.journal->discard(journalName_);
}

// --- Changes from elsewhere --------------------------------------------------------------------

void DocumentLifecycle::checkDisk() {
    if (busy()) {
        // Our own save may be what the watcher saw: look once it has ended.
        pendingCheck_ = true;
        return;
    }
    if (promptShowing_ || keepMine_) return;
    if (document_.fileStateOnDisk() != Document::DiskState::Changed) return;
    if (document_.isDocumentEdited()) {
        resolveExternalChange();
    } else {
        loadTheirs();
    }
}

void DocumentLifecycle::loadTheirs() {
    waitUntilIdle();
    const ReadResult r = session_.reloadFromDiskKeepingSelection();
    if (!r) {
        lastError_ = r.message;
        // What the document holds is the document now: the unreadable file is the one a save
        // replaces, without asking, and a newer version of it is still noticed.
        const std::string path = document_.fileURL();
        if (!document_.isDocumentEdited()) document_.setFileOrigin(path, FileStamp::ofPath(path));
        if (listener_) listener_->problem({SaveProblemKind::UnreadableOnDisk, WriteFailure::None, r.message});
        return;
    }
    discardJournal();
    takeBase();
    if (listener_) listener_->reloaded();
}

AlertRequest DocumentLifecycle::changedElsewhereAlert(const std::string& name) {
    AlertRequest a;
    a.style = AlertStyle::Warning;
    a.setMessage(translatable("Alert", "\u201c%1\u201d was changed by another program.").arg(name));
    a.setInformative(translatable(
        "Alert",
        "This window has changes that are not saved yet. Keep Mine saves this window's version over the "
        "other one (the other version stays among the backups). Load Theirs shows the other version and "
        "drops this window's changes. Save Mine As Copy saves this window's version under a new name and "
        "then shows the other version."));
    a.buttons = {QUILLET_TEXT("Alert", "Keep Mine"), QUILLET_TEXT("Alert", "Load Theirs"),
                 QUILLET_TEXT("Alert", "Save Mine As Copy\u2026")};
    return a;
}

AlertRequest DocumentLifecycle::saveFailedAlert(const std::string& name, const SaveResult& result) {
    AlertRequest a;
    a.style = AlertStyle::Critical;
    a.setMessage(translatable("Alert", "The document \u201c%1\u201d could not be saved.").arg(name));
    a.informativeText = result.message;
    a.buttons = {QUILLET_TEXT("Alert", "OK")};
    return a;
}

void DocumentLifecycle::resolveExternalChange() {
    if (promptShowing_) return;
    promptShowing_ = true;
    stopTimer(saveTimer_);
    // Until the user answers, the changes are safe in the journal.
    journalInBackground();
    std::weak_ptr<int> alive = alive_;
    services_.alerts.beginSheet(changedElsewhereAlert(displayName()), window(),
                                [this, alive](AlertAnswer answer) {
                                    if (!alive.lock()) return;
                                    promptShowing_ = false;
                                    // Escape keeps this window's version: nothing is lost either way.
                                    switch (answer) {
                                        case AlertAnswer::Second:
                                            return answered(Choice::LoadTheirs);
                                        case AlertAnswer::Third:
                                            return answered(Choice::SaveMineAsCopy);
                                        case AlertAnswer::First:
                                            break;
                                    }
                                    answered(Choice::KeepMine);
                                });
}

void DocumentLifecycle::answered(Choice choice) {
    switch (choice) {
        case Choice::KeepMine:
            keepMine_ = true;
            startSave({}, false, {});
            break;
        case Choice::LoadTheirs:
            loadTheirs();
            break;
        case Choice::SaveMineAsCopy:
            saveCopyThenLoadTheirs();
            break;
    }
}

void DocumentLifecycle::saveCopyThenLoadTheirs() {
    const std::filesystem::path original(document_.fileURL());
    SavePanelOptions options;
    options.title = "Save a Copy";
    options.prompt = "Save";
    options.directory = original.parent_path().string();
    options.nameFieldStringValue = original.stem().string() + " (mine).quilx";
    options.allowedFileTypes = {"quilx"};
    const auto chosen = services_.panels.runSavePanel(options);
    if (!chosen) {
        // Cancelled: ask again rather than lose either version.
        resolveExternalChange();
        return;
    }
    if (isSameFile(*chosen, document_.fileURL())) {
        keepMine_ = true;
        startSave({}, true, {});
        return;
    }
    waitUntilIdle();
    if (beforeSnapshot_) beforeSnapshot_();
    const SaveResult written =
        Document::writeSaveData(document_.dataOfType(), *chosen, std::nullopt, true, nullptr, nullptr);
    if (!written) {
        lastError_ = written.message;
        AlertRequest failed;
        failed.style = AlertStyle::Critical;
        failed.setMessage(translatable("Alert", "The copy could not be saved."));
        failed.informativeText = written.message;
        failed.buttons = {QUILLET_TEXT("Alert", "OK")};
        services_.alerts.runModal(failed);
        resolveExternalChange();
        return;
    }
    loadTheirs();
}

}  // namespace quillet
