/*
 * Runs an import in two stages. The constructor starts a thread that expands the paths into
 * sources and reads them, publishing progress through atomics; the caller then polls finishIfRead,
 * which joins the thread and hands the result to the document. The document is touched only in
 * that second stage, through apply, which importNow also uses after reading on the calling thread.
 * Failures from both stages of reading end up in one alert.
 */
#include "core/window/ImportSession.h"

#include "core/model/DocumentSession.h"

namespace quillet {

namespace {

constexpr std::size_t kMostFailuresListed = 20;

}  // namespace

ImportSession::ImportSession(DocumentSession& document, std::vector<std::filesystem::path> paths)
    : document_(document) {
    thread_ = std::thread([this, paths = std::move(paths)] {
        std::vector<ImportFailure> failures;
        std::vector<ImportSource> sources = importSources(paths, failures);
        total_.store(sources.size());
        ImportResult r = readImport(sources, [this](std::size_t n, std::size_t) {
            done_.store(n);
            return !cancelled_.load();
        });
        // Tested again after reading, since a cancel can arrive once the last file is done; the
        // notes are dropped in that case too.
        if (cancelled_.load()) {
            r.cancelled = true;
            r.notes.clear();
        }
        // Paths that failed while sources were collected are listed ahead of files that failed
        // while being read.
        r.failures.insert(r.failures.begin(), failures.begin(), failures.end());
        result_ = std::move(r);
        // Must stay the last store: a reader that sees true may use result_ without a lock.
        finished_.store(true);
    });
}

ImportSession::~ImportSession() {
    cancel();
    // Not joinable once finishIfRead has joined; destroying a thread that is still joinable would
    // end the program.
    if (thread_.joinable()) thread_.join();
}

bool ImportSession::finishIfRead() {
    if (applied_) return true;
    if (!finished_.load()) return false;
    thread_.join();
    // Set before apply, so a call made while the notes go in returns at once instead of adding
    // them twice.
    applied_ = true;
    if (!result_.cancelled) added_ = apply(document_, result_);
    return true;
}

std::size_t ImportSession::apply(DocumentSession& document, ImportResult& result) {
    const std::size_t added = addImportedNotes(document, std::move(result.notes));
    if (auto alert = failureAlert(result))
        document.alerts().beginSheet(*alert, document.window(), [](AlertAnswer) {});
    return added;
}

std::size_t ImportSession::importNow(DocumentSession& document,
                                     const std::vector<std::filesystem::path>& paths) {
    ImportResult result = readImport(paths);
    return apply(document, result);
}

std::optional<AlertRequest> ImportSession::failureAlert(const ImportResult& result) {
    if (result.failures.empty()) return std::nullopt;
    AlertRequest alert;
    alert.style = AlertStyle::Warning;
    alert.buttons = {QUILLET_TEXT("Alert", "OK")};
    const std::size_t n = result.failures.size();
    const auto files = static_cast<long long>(n);
    alert.setMessage(translatablePlural("Import", "%n files could not be imported",
                                        "1 file could not be imported", files));
    // One line "name: reason" a file, the reason in the user's language.
    std::vector<Message> list;
    // With 23 failures, 20 are listed and the last line counts the other 3.
    for (std::size_t i = 0; i < n && i < kMostFailuresListed; ++i) {
        const auto& f = result.failures[i];
        if (!list.empty()) list.push_back(plainText("\n"));
        list.push_back(plainText(std::filesystem::path(f.path).filename().string() + ": "));
        list.push_back(f.message.empty() ? plainText(f.reason) : f.message);
    }
    if (n > kMostFailuresListed) {
        list.push_back(plainText("\n"));
        const auto more = static_cast<long long>(n - kMostFailuresListed);
        list.push_back(translatablePlural("Import", "and %n more", "and %n more", more));
    }
    alert.setInformative(concatenated(std::move(list)));
    return alert;
}

}  // namespace quillet
