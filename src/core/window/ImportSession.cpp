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
        if (cancelled_.load()) {
            r.cancelled = true;
            r.notes.clear();
        }
        r.failures.insert(r.failures.begin(), failures.begin(), failures.end());
        result_ = std::move(r);
        finished_.store(true);
    });
}

ImportSession::~ImportSession() {
    cancel();
    if (thread_.joinable()) thread_.join();
}

bool ImportSession::finishIfRead() {
    if (applied_) return true;
    if (!finished_.load()) return false;
    thread_.join();
    applied_ = true;
    if (!result_.cancelled) added_ = apply(document_, result_);
    return true;
}

std::size_t ImportSession::apply(DocumentSession& document, ImportResult& result) {
    const std::size_t added = addImportedNotes(document, std::move(result.notes));
    if (auto alert = failureAlert(result))
        document.alerts().beginSheet(*alert, document.window(), [](int) {});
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
    alert.buttons = {"OK"};
    const std::size_t n = result.failures.size();
    alert.messageText =
        n == 1 ? "1 file could not be imported" : std::to_string(n) + " files could not be imported";
    std::string list;
    for (std::size_t i = 0; i < n && i < kMostFailuresListed; ++i) {
        const auto& f = result.failures[i];
        list += std::filesystem::path(f.path).filename().string() + ": " + f.reason + "\n";
    }
    if (n > kMostFailuresListed) list += "and " + std::to_string(n - kMostFailuresListed) + " more\n";
    if (!list.empty()) list.pop_back();
    alert.informativeText = list;
    return alert;
}

}  // namespace quillet
