#include "core/model/DocumentLifecycle.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "core/filter/ParallelFor.h"
#include "core/platform/FileSystem.h"
#include "core/util/ContentHash.h"

namespace quillet {

namespace {

std::int64_t elapsedNanoseconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - since)
        .count();
}

// A snapshot of a large document copies every note's entries: a few threads share the copying,
// which holds the main thread (at opening, or when a save begins) a fraction as long. The main
// thread only waits meanwhile, so nothing changes the notes.
Value snapshotOf(const Document& document) {
    constexpr std::size_t kNotesPerThread = 16384;
    const std::size_t threads = std::min<std::size_t>(
        {4, std::max(1u, std::thread::hardware_concurrency()), document.notes.size() / kNotesPerThread + 1});
    if (threads < 2) return document.saveSnapshot();
    return document.saveSnapshot(
        [threads](std::size_t count, const std::function<void(std::size_t, std::size_t)>& work) {
            parallelFor(count, threads, 1024,
                        [&](std::size_t begin, std::size_t end, std::size_t) { work(begin, end); });
        });
}

}  // namespace

// One save or journal write: what the main thread hands the worker, and what comes back.
struct DocumentLifecycle::Job {
    enum class Kind { Save, Journal };
    Kind kind = Kind::Save;
    std::uint64_t id = 0;
    std::uint64_t generation = 0;  // of the changes the snapshot holds
    Value snapshot;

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
    if (path.empty()) return finish(false);
    // Another program's version is merged in first: the save then holds both.
    if (inPlace && document_.fileStateOnDisk() == Document::DiskState::Changed) mergeWithDisk();
    const auto began = std::chrono::steady_clock::now();
    auto job = std::make_shared<Job>();
    job->kind = Job::Kind::Save;
    job->path = path;
    job->asked = asked;
    if (done) job->done.push_back(std::move(done));
    // The one step that reads the document; the rest reads only the snapshot.
    job->snapshot = snapshotOf(document_);
    job->expected = document_.expectedStampForSave(path, SaveOptions{});
    job->backups = document_.backups();
    job->generation = generation_;
    lastSnapshotNs_ = elapsedNanoseconds(began);
    runOnWorker(std::move(job));
}

void DocumentLifecycle::runOnWorker(std::shared_ptr<Job> job) {
    job->id = nextJobId_++;
    job_ = job;
    std::weak_ptr<int> alive = alive_;
    MainQueue& queue = services_.mainQueue;
    EditJournal* journal = services_.journal;
    worker_ = std::thread([job, alive, &queue, journal, this] {
        lowerCurrentThreadPriority();
        if (job->kind == Job::Kind::Save) {
            job->result = Document::writeSaveSnapshot(job->snapshot, job->path, job->expected, true,
                                                      job->backups, &job->stamp, &job->hash);
        } else {
            // The file's notes, read here once, when the document was edited before its snapshot
            // was kept: the first write is as small as the ones after it.
            if (job->readBase)
                job->base = journalBaseOfFile(job->content.documentPath, *job->content.baseStamp,
                                              job->content.baseHash);
            job->content.archive = journalArchive(job->snapshot, job->base.isNone() ? nullptr : &job->base,
                                                  job->content.notesFromBase);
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
        // Written by another program between the snapshot and the write: merged, then saved again.
        std::vector<SaveDone> dones = std::move(job.done);
        startSave({}, job.asked, [dones = std::move(dones)](bool ok) {
            for (const auto& done : dones) {
                if (done) done(ok);
            }
        });
        return;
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
    lastError_.clear();
    // What the file holds now, for the journal of the edits that follow.
    letGo(std::move(base_));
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
        if (!document_.isDocumentEdited()) {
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
    if (!document_.fileURL().empty()) {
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
    discardJournal();
    takeBase();
    if (listener_) listener_->reloaded();
    return r;
}

// --- The journal -------------------------------------------------------------------------------

// A snapshot of a large document is many small records made on this thread. Freed on the worker,
// they would make it contend with this thread for the allocator (typing stalled for tens of
// milliseconds while a save began); freed at once here, they would hold the thread as long. So
// they go here, a piece after each event.
void DocumentLifecycle::letGo(Value snapshot) {
    if (snapshot.isNone()) return;
    retiring_.push_back(std::move(snapshot));
    if (releasing_) return;
    releasing_ = true;
    std::weak_ptr<int> alive = alive_;
    services_.mainQueue.post([this, alive] {
        if (alive.lock()) releasePiece();
    });
}

void DocumentLifecycle::releasePiece() {
    constexpr std::size_t kPiece = 4096;
    std::size_t left = kPiece;
    while (left > 0 && !retiring_.empty()) {
        RecordPtr root = retiring_.back().asMap();
        ListPtr notes = root ? root->get("contentArray").asList() : nullptr;
        if (notes && notes->items.size() > 0) {
            const std::size_t n = std::min(left, notes->items.size());
            notes->items.erase(notes->items.end() - static_cast<std::ptrdiff_t>(n), notes->items.end());
            left -= n;
            continue;
        }
        retiring_.pop_back();
    }
    if (retiring_.empty()) {
        releasing_ = false;
        return;
    }
    std::weak_ptr<int> alive = alive_;
    services_.mainQueue.post([this, alive] {
        if (alive.lock()) releasePiece();
    });
}

void DocumentLifecycle::takeBase() {
    letGo(std::move(base_));
    base_ = {};
    baseStamp_ = document_.fileStamp();
    baseHash_ = document_.fileHash();
    if (baseStamp_ && !document_.isDocumentEdited()) base_ = snapshotOf(document_);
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
    job->snapshot = snapshotOf(document_);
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
    letGo(std::move(job.snapshot));
    // The file's notes read on the worker serve the writes that follow.
    if (job.readBase && !job.base.isNone() && job.content.baseStamp == baseStamp_ && base_.isNone())
        base_ = std::move(job.base);
    letGo(std::move(job.base));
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
    if (document_.fileStateOnDisk() != Document::DiskState::Changed) return;
    if (!document_.isDocumentEdited()) return loadTheirs();
    // Merged, and the merge saved at once: the other side sees this side's changes too.
    if (mergeWithDisk()) startSave({}, false, {});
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

AlertRequest DocumentLifecycle::saveFailedAlert(const std::string& name, const SaveResult& result) {
    AlertRequest a;
    a.style = AlertStyle::Critical;
    a.setMessage(translatable("Alert", "The document \u201c%1\u201d could not be saved.").arg(name));
    a.informativeText = result.message;
    a.buttons = {QUILLET_TEXT("Alert", "OK")};
    return a;
}

namespace {

// The notes and categories of a save snapshot (stored records: a note names its category by
// cat_uniqueID).
DocumentVersion versionOfSnapshot(const Value& snapshot) {
    DocumentVersion version;
    RecordPtr root = snapshot.asMap();
    if (!root) return version;
    for (const auto& [key, into] :
         {std::pair{"contentArray", &version.notes}, std::pair{"categoryArray", &version.categories}}) {
        if (ListPtr list = root->get(key).asList()) {
            for (const Value& item : list->items) {
                if (RecordPtr record = item.asMap()) into->push_back(std::move(record));
            }
        }
    }
    return version;
}

}  // namespace

bool DocumentLifecycle::mergeWithDisk() {
    if (beforeSnapshot_) beforeSnapshot_();
    const std::string path = document_.fileURL();
    Bytes bytes;
    FileStamp stamp;
    std::string error;
    Document theirs(document_.context());
    ReadResult read;
    if (!readWholeFile(path, bytes, error, &stamp)) {
        read = {ReadResult::Status::Invalid, "cannot open \"" + path + "\": " + error};
    } else {
        read = theirs.readFromData(bytes);
    }
    if (!read) {
        lastError_ = read.message;
        // What the document holds is the document now: the unreadable file is the one a save
        // replaces (it is kept among the backups), and a newer version of it is still noticed.
        document_.setFileOrigin(path, FileStamp::ofPath(path));
        if (listener_)
            listener_->problem({SaveProblemKind::UnreadableOnDisk, WriteFailure::None, read.message});
        return false;
    }
    // The next merge starts from what the file holds now.
    Value theirsSnapshot = theirs.saveSnapshot();
    const DocumentVersion mine{document_.notes, document_.categories};
    const DocumentVersion other{theirs.notes, theirs.categories};
    const MergeOptions options = mergeOptions(services_.clock, services_.translate);
    MergeResult merged = base_.isNone() ? mergeDocumentsWithoutBase(mine, other, options)
                                        : mergeDocuments(versionOfSnapshot(base_), mine, other, options);
    linkMergedContent(merged);
    theirs.notes.clear();  // its records are the merge's now
    session_.replaceKeepingSelection([&] {
        document_.replaceContent(std::move(merged.notes), std::move(merged.categories));
        return ReadResult{};
    });
    document_.setFileOrigin(path, stamp, contentHash(bytes));
    letGo(std::move(base_));
    base_ = std::move(theirsSnapshot);
    baseStamp_ = stamp;
    baseHash_ = document_.fileHash();
    // Whatever the merge kept of this side is not in the file yet.
    if (!document_.isDocumentEdited()) document_.markEdited();
    if (listener_) listener_->merged(merged.conflicts.size());
    return true;
}

MergeOptions DocumentLifecycle::mergeOptions(const Clock& clock,
                                             std::function<std::string(const Message&)> translate) {
    MergeOptions options(clock.now());
    // The clock's local time zone, as its offset at this moment.
    const Date local = dateFromComponents(clock.localComponents(options.now), 0);
    options.utcOffsetSeconds = static_cast<std::int64_t>(local.seconds - std::floor(options.now.seconds));
    options.translate = std::move(translate);
    return options;
}

// --- Recovery at start -------------------------------------------------------------------------

JournalRecovery::JournalRecovery(EditJournal& journal, AlertPresenter& alerts, const Clock& clock,
                                 Opener opener)
    : journal_(journal), alerts_(alerts), clock_(clock), opener_(std::move(opener)) {}

AlertRequest JournalRecovery::alertFor(const JournalRecord& record, const Clock& clock) {
    const std::string name = record.displayName.empty() ? std::string("Untitled") : record.displayName;
    const DateComponents c = clock.localComponents(record.writtenAt);
    char when[32];
    std::snprintf(when, sizeof when, "%04lld-%02d-%02d %02d:%02d", static_cast<long long>(c.year), c.month,
                  c.day, c.hour, c.minute);
    AlertRequest a;
    a.style = AlertStyle::Warning;
    a.setMessage(translatable("Alert", "Recover the unsaved changes to \u201c%1\u201d?").arg(name));
    const Message where =
        record.documentPath.empty()
            ? translatable("Alert", "The document was never saved.")
            : translatable("Alert", "The document is \u201c%1\u201d.").arg(record.documentPath);
    a.setInformative(concatenated(
        {translatable("Alert", "Quillet ended before these changes were saved (last change %1).").arg(when),
         plainText(" "), where, plainText(" "),
         translatable("Alert",
                      "Recover opens them in a window for you to save. Discard deletes them for good. Later "
                      "asks again at the next start.")}));
    a.buttons = {QUILLET_TEXT("Alert", "Recover"), QUILLET_TEXT("Alert", "Discard"),
                 QUILLET_TEXT("Alert", "Later")};
    return a;
}

AlertRequest JournalRecovery::failedAlert(const std::string& reason) {
    AlertRequest a;
    a.style = AlertStyle::Warning;
    a.setMessage(translatable("Alert", "The changes could not be recovered."));
    a.setInformative(
        translatable("Alert", "%1. They are kept and offered again at the next start.").arg(reason));
    a.buttons = {QUILLET_TEXT("Alert", "OK")};
    return a;
}

JournalRecovery::Choice JournalRecovery::choiceOf(AlertAnswer answer) {
    switch (answer) {
        case AlertAnswer::First:
            return Choice::Recover;
        case AlertAnswer::Second:
            return Choice::Discard;
        case AlertAnswer::Third:
            break;
    }
    // Escape loses nothing.
    return Choice::Later;
}

JournalRecovery::Outcome JournalRecovery::run() {
    Outcome out;
    for (const JournalRecord& record : journal_.recoverable()) {
        switch (choiceOf(alerts_.runModal(alertFor(record, clock_)))) {
            case Choice::Recover: {
                JournalContent content;
                std::string error;
                if (!EditJournal::read(record, content, error) || !opener_ || !opener_(content, error)) {
                    ++out.failed;
                    alerts_.runModal(failedAlert(error));
                    break;
                }
                // The recovered window journals its changes anew under this session, by the same
                // name when it is the file's: that new journal stays.
                journal_.discardLeft(record);
                ++out.recovered;
                break;
            }
            case Choice::Discard:
                journal_.discardLeft(record);
                ++out.discarded;
                break;
            case Choice::Later:
                ++out.kept;
                break;
        }
    }
    return out;
}

}  // namespace quillet
