/*
 * Finds conflict copies beside the document's file, asks about those not offered before, and
 * merges them if the answer is Merge. check gets the paths from copiesBesideDocument and opens a
 * sheet, whose answer hands exactly those paths to mergeIn. mergeIn reads each copy as a document
 * of its own, merges it into the open one and then trashes the file, collecting the outcome into
 * one message for report. offered_ remembers the paths asked about for as long as this object
 * lives, and asking_ keeps a second sheet from opening.
 */
#include "core/window/SyncConflictOffer.h"

#include <filesystem>

#include "core/platform/Clock.h"
#include "core/platform/FileSystem.h"
#include "core/platform/Trash.h"
#include "core/storage/DocumentMerge.h"
#include "core/storage/SyncConflictCopies.h"

namespace quillet {

namespace fs = std::filesystem;

SyncConflictOffer::SyncConflictOffer(DocumentSession& session, Services services)
    : session_(session), services_(std::move(services)) {
    // The two file services get defaults here, so the methods below call them without a check.
    // translate may stay null and is passed on to the merge as it is.
    if (!services_.listFolder)
        services_.listFolder = [](const std::string& folder) { return folderEntries(folder); };
    if (!services_.moveToTrash) {
        services_.moveToTrash = [](const std::string& path, std::string& error) {
            return quillet::moveToTrash(path, error);
        };
    }
}

SyncConflictOffer::~SyncConflictOffer() = default;

std::vector<std::string> SyncConflictOffer::copiesBesideDocument() const {
    const std::string& file = session_.document().fileURL();
    if (file.empty()) return {};
    const fs::path path(file);
    const fs::path folder = path.parent_path();
    std::vector<std::string> paths;
    // Copies are picked by file name alone; none is opened before mergeIn.
    for (const auto& copy :
         syncConflictCopiesAmong(path.filename().string(), services_.listFolder(folder.string()))) {
        paths.push_back((folder / copy.fileName).string());
    }
    return paths;
}

void SyncConflictOffer::check() {
    if (asking_) return;
    std::vector<std::string> fresh;
    for (auto& copy : copiesBesideDocument()) {
        if (!offered_.contains(copy)) fresh.push_back(std::move(copy));
    }
    if (fresh.empty()) return;
    // Marked before the answer is known, so after Not Now the next check passes over these paths.
    // If one copy was offered and a second appears later, only the second is asked about.
    offered_.insert(fresh.begin(), fresh.end());

    const std::string name = fs::path(session_.document().fileURL()).filename().string();
    const long long count = static_cast<long long>(fresh.size());
    AlertRequest alert;
    alert.style = AlertStyle::Informational;
    alert.setMessage(translatablePlural("SyncConflicts", "Merge %n conflicting copies into “%1”?",
                                        "Merge the conflicting copy into “%1”?", count)
                         .arg(name));
    alert.setInformative(translatable(
        "SyncConflicts",
        "A sync program kept changes made elsewhere at the same time in separate files beside this "
        "document. Merging adds their notes to it; a note changed on both sides is kept twice, so "
        "nothing is lost. The merged copies are moved to the trash."));
    alert.buttons = {QUILLET_TEXT("Alert", "Merge"), QUILLET_TEXT("Alert", "Not Now")};
    asking_ = true;
    // The sheet can be answered after this object is gone. alive_ ends with it, so the expired
    // pointer stops the callback before it touches a member. fresh is captured by value because
    // check has returned by then.
    std::weak_ptr<int> alive = alive_;
    session_.alerts().beginSheet(alert, session_.window(), [this, alive, fresh](AlertAnswer answer) {
        if (alive.expired()) return;
        asking_ = false;
        if (answer == AlertAnswer::First) mergeIn(fresh);
    });
}

void SyncConflictOffer::mergeIn(const std::vector<std::string>& paths) {
    Document& mine = session_.document();
    MergeOptions options(mine.now());
    const Clock& clock = Clock::current();
    // The same instant is taken as local and as UTC components, and both are read back as if they
    // were UTC; the difference is the local offset. At 12:00 UTC with local time 14:00 this gives
    // 7200.
    options.utcOffsetSeconds =
        static_cast<std::int64_t>(dateFromComponents(clock.localComponents(options.now), 0).seconds -
                                  dateFromComponents(componentsOfDate(options.now, 0), 0).seconds);
    options.translate = services_.translate;

    long long merged = 0;
    long long keptTwice = 0;
    std::vector<Message> failures;
    // Copies are merged one after another, each into the content the previous one left in mine.
    // One that cannot be read adds a failure and stays in its folder, and the loop goes on.
    for (const auto& path : paths) {
        const std::string name = fs::path(path).filename().string();
        // The copy is read on its own; what it would say (a newer release) is said here instead.
        HeadlessAlertPresenter quiet;
        DocumentContext context = mine.context();
        Document theirs(DocumentContext{context.mainQueue, quiet, context.workspace, context.clock});
        ReadResult read = theirs.readFromFile(path);
        // Tested before the general failure so that a newer release gets its own sentence.
        if (read.status == ReadResult::Status::NewerRelease) {
            failures.push_back(
                translatable("SyncConflicts", "“%1” was written by a newer release and is left as it is.")
                    .arg(name));
            continue;
        }
        if (!read) {
            failures.push_back(translatable("SyncConflicts", "“%1” cannot be read and is left as it is: %2")
                                   .arg(name)
                                   .arg(read.message));
            continue;
        }
        MergeResult result = mergeDocumentsWithoutBase({mine.notes, mine.categories},
                                                       {theirs.notes, theirs.categories}, options);
        linkMergedContent(result);
        keptTwice += static_cast<long long>(result.conflicts.size());
        // A copy that brings nothing new leaves the document unedited, yet it still counts as
        // merged and goes to the trash.
        if (!result.sameAsMine) {
            mine.replaceContent(std::move(result.notes), std::move(result.categories));
            mine.markEdited();
        }
        ++merged;
        std::string error;
        // The trash comes last, after the notes are in the open document. If the move fails the
        // merge stands, so the copy is counted in merged and also named among the failures.
        if (!services_.moveToTrash(path, error)) {
            failures.push_back(
                translatable("SyncConflicts", "“%1” was merged but could not be moved to the trash: %2")
                    .arg(name)
                    .arg(error));
        }
    }
    // Without a listener the merging is already done; only the account of it is dropped.
    if (!report) return;
    std::vector<Message> parts;
    if (merged > 0) {
        parts.push_back(translatablePlural("SyncConflicts", "Merged %n conflicting copies.",
                                           "Merged the conflicting copy.", merged));
    }
    if (keptTwice > 0) {
        parts.push_back(
            translatablePlural("SyncConflicts",
                               "%n notes changed on both sides are kept twice, the other version titled "
                               "“(conflict …)”.",
                               "A note changed on both sides is kept twice, the other version titled "
                               "“(conflict …)”.",
                               keptTwice));
    }
    for (auto& failure : failures) parts.push_back(std::move(failure));
    // Each path either raises merged or adds a failure, so this is empty only when no paths were
    // given.
    if (parts.empty()) return;
    std::vector<Message> sentences;
    for (auto& part : parts) {
        // A space goes before each sentence but the first: three parts become five pieces.
        if (!sentences.empty()) sentences.push_back(plainText(" "));
        sentences.push_back(std::move(part));
    }
    report(concatenated(std::move(sentences)));
}

}  // namespace quillet
