/*
 * Recognises the copies a sync program leaves beside a document from file names alone; nothing
 * here opens a file or lists a folder. syncConflictCopiesAmong passes each folder entry to
 * parseSyncConflictCopy, which strips the document's stem and extension and matches what is left
 * against two naming patterns. Both patterns hand their date and time to dateOf, and a name that
 * fails at any step counts as no copy. The matches come back sorted by the time in their names.
 */
#include "core/storage/SyncConflictCopies.h"

#include <algorithm>
#include <tuple>

namespace quillet {

namespace {

bool digits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Checks nothing itself: dateOf calls it only after digits has passed, on pieces of two or four
// characters, so the result stays within 0 to 9999.
int number(std::string_view s) {
    int n = 0;
    for (char c : s) n = n * 10 + (c - '0');
    return n;
}

// "YYYYMMDD" and "HHMMSS", or "YYYY-MM-DD" and "HHMMSS"; none for a date no calendar has.
std::optional<DateComponents> dateOf(std::string_view day, std::string_view time) {
    DateComponents c;
    if (day.size() == 10 && day[4] == '-' && day[7] == '-') {
        // Drops the hyphens, so "2024-03-05" becomes "20240305"; with eight characters the second
        // call takes the plain path below and cannot recurse again.
        std::string compact =
            std::string(day.substr(0, 4)) + std::string(day.substr(5, 2)) + std::string(day.substr(8, 2));
        return dateOf(compact, time);
    }
    if (day.size() != 8 || time.size() != 6 || !digits(day) || !digits(time)) return std::nullopt;
    c.year = number(day.substr(0, 4));
    c.month = number(day.substr(4, 2));
    c.day = number(day.substr(6, 2));
    c.hour = number(time.substr(0, 2));
    c.minute = number(time.substr(2, 2));
    c.second = number(time.substr(4, 2));
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > 31 || c.hour > 23 || c.minute > 59 ||
        c.second > 60) {
        return std::nullopt;
    }
    return c;
}

bool deviceName(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

}  // namespace

std::optional<SyncConflictCopy> parseSyncConflictCopy(std::string_view documentFileName,
                                                      std::string_view candidate) {
    // The document's name without its extension, and the extension with its dot.
    const std::size_t dot = documentFileName.rfind('.');
    // A dot at position 0 starts a hidden name, not an extension, so ".notes" is all stem.
    const std::string_view stem =
        dot == std::string_view::npos || dot == 0 ? documentFileName : documentFileName.substr(0, dot);
    const std::string_view extension =
        dot == std::string_view::npos || dot == 0 ? std::string_view{} : documentFileName.substr(dot);
    // The size test keeps stem and extension from overlapping: for "x.x.x" the candidate "x.x"
    // starts with "x.x" and ends with ".x", yet 3 - 3 - 2 would wrap around below.
    if (candidate == documentFileName || !candidate.starts_with(stem) || !candidate.ends_with(extension) ||
        candidate.size() <= stem.size() + extension.size()) {
        return std::nullopt;
    }
    std::string_view middle =
        candidate.substr(stem.size(), candidate.size() - stem.size() - extension.size());

    SyncConflictCopy copy;
    copy.fileName = std::string(candidate);
    constexpr std::string_view kSyncthing = ".sync-conflict-";
    constexpr std::string_view kNextcloud = " (conflicted copy ";
    if (middle.starts_with(kSyncthing)) {
        // YYYYMMDD-HHMMSS[-DEVICE]
        middle.remove_prefix(kSyncthing.size());
        // 15 is 8 date digits, a hyphen and 6 time digits; checking it first keeps middle[8] and
        // the substr calls in range.
        if (middle.size() < 15 || middle[8] != '-') return std::nullopt;
        auto when = dateOf(middle.substr(0, 8), middle.substr(9, 6));
        if (!when) return std::nullopt;
        std::string_view rest = middle.substr(15);
        if (!rest.empty()) {
            if (rest.front() != '-' || !deviceName(rest.substr(1))) return std::nullopt;
            copy.device = std::string(rest.substr(1));
        }
        copy.program = SyncConflictCopy::Program::Syncthing;
        copy.madeAt = *when;
        return copy;
    }
    if (middle.starts_with(kNextcloud) && middle.ends_with(")")) {
        // [USER ]YYYY-MM-DD HHMMSS
        middle.remove_prefix(kNextcloud.size());
        middle.remove_suffix(1);
        if (middle.size() < 17) return std::nullopt;
        // The date and time are taken from the end (10 + 1 + 6 = 17 characters), so a user name
        // with spaces needs no parsing: "Ann 2024-03-05 101112" has its tail at 4 and the required
        // space at 3.
        const std::string_view tail = middle.substr(middle.size() - 17);
        if (tail[10] != ' ') return std::nullopt;
        if (middle.size() > 17 && middle[middle.size() - 18] != ' ') return std::nullopt;
        auto when = dateOf(tail.substr(0, 10), tail.substr(11));
        if (!when) return std::nullopt;
        copy.program = SyncConflictCopy::Program::Nextcloud;
        copy.madeAt = *when;
        return copy;
    }
    return std::nullopt;
}

std::vector<SyncConflictCopy> syncConflictCopiesAmong(std::string_view documentFileName,
                                                      const std::vector<std::string>& folderEntries) {
    std::vector<SyncConflictCopy> copies;
    for (const auto& entry : folderEntries) {
        if (auto copy = parseSyncConflictCopy(documentFileName, entry)) copies.push_back(std::move(*copy));
    }
    // The file name comes last to settle equal times, as std::sort keeps no input order. The tuple
    // holds references, so the copy must be taken by reference.
    const auto order = [](const SyncConflictCopy& c) {
        return std::tie(c.madeAt.year, c.madeAt.month, c.madeAt.day, c.madeAt.hour, c.madeAt.minute,
                        c.madeAt.second, c.fileName);
    };
    std::sort(copies.begin(), copies.end(),
              [&](const auto& a, const auto& b) { return order(a) < order(b); });
    return copies;
}

}  // namespace quillet
