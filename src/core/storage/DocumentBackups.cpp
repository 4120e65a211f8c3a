/*
 * Keeps earlier versions of a document in a folder of its own, derived from the document's path,
 * and lists, reads and restores them. A save hands over the old bytes and their stamp just before
 * replacing the file; the stamp's time becomes the backup's name, so sorting by name gives the
 * order in time without opening anything. Pruning, the check for duplicates and the listing all
 * depend on that order. A small text file beside the backups records which document they belong
 * to.
 */
#include "core/storage/DocumentBackups.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "core/platform/DataFolders.h"
#include "core/platform/FileSystem.h"

namespace quillet {

namespace {

constexpr const char* kDocumentPathFile = "document-path";
constexpr std::string_view kExtension = ".quilx";
constexpr std::size_t kStampDigits = 20;

// "<modification time in nanoseconds, 20 digits>.quilx": names sort as the versions do.
std::string backupName(std::int64_t nanoseconds) {
    // Padding with zeros makes text order equal number order: 1700000000000000000 has 19 digits
    // and becomes "01700000000000000000.quilx". A 64-bit time has at most 19 digits, so the width
    // always holds; times before 1970 become 0.
    char digits[32];
    std::snprintf(digits, sizeof digits, "%020lld",
                  static_cast<long long>(nanoseconds < 0 ? 0 : nanoseconds));
    return std::string(digits) + std::string(kExtension);
}

bool isBackupName(const std::string& name) {
    // A name must be exactly 26 characters, 20 digits and the extension. This keeps the
    // document-path file and temporary files out of the listing and so out of the pruning, and it
    // guarantees digits where backupsOf parses the time.
    if (name.size() != kStampDigits + kExtension.size()) return false;
    if (name.compare(kStampDigits, kExtension.size(), kExtension) != 0) return false;
    return std::all_of(name.begin(), name.begin() + kStampDigits,
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The backup files of one folder, oldest first. Only regular files: a link planted there is
// neither listed nor removed.
std::vector<std::filesystem::path> listBackups(const std::string& folder) {
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const auto name = it->path().filename().string();
        if (isBackupName(name) && it->symlink_status(ec).type() == std::filesystem::file_type::regular) {
            found.push_back(it->path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

DocumentBackups::DocumentBackups(std::string folder) : folder_(std::move(folder)) {}

std::string DocumentBackups::defaultFolder() {
    std::string data = quilletDataFolder();
    return data.empty() ? std::string() : data + "/backups";
}

std::string DocumentBackups::folderOf(const std::string& documentPath) const {
    return folder_ + "/" + documentKeyForPath(documentPath);
}

bool DocumentBackups::keep(const std::string& documentPath, std::span<const std::uint8_t> bytes,
                           const FileStamp& stamp, std::string& error) {
    if (folder_.empty()) {
        error = "no folder for backups (HOME is not set)";
        return false;
    }
    const std::string folder = folderOf(documentPath);
    // The folders list document names and the backups hold their text: the user's eyes only.
    if (!makePrivateFolder(folder_, error) || !makePrivateFolder(folder, error)) return false;

    auto existing = listBackups(folder);
    // Saving the same content repeatedly would push real older versions out, so a version equal to
    // the newest backup counts as kept. If the newest cannot be read, the new one is simply
    // written.
    if (!existing.empty()) {
        Bytes newest;
        std::string ignored;
        if (readWholeFile(existing.back().string(), newest, ignored) && newest.size() == bytes.size() &&
            std::equal(newest.begin(), newest.end(), bytes.begin())) {
            return true;
        }
    }

    std::error_code ec;
    const std::string absolute = std::filesystem::absolute(documentPath, ec).lexically_normal().string();
    const std::string pathFile = folder + "/" + kDocumentPathFile;
    // Written under a temporary name and renamed into place: a link planted at a backup's name
    // is replaced, never written through.
    AtomicWriteOptions options;
    options.followLinks = false;
    options.privateFile = true;
    // The result is not needed for the backup to count: without this file backupsOf reports the
    // path it was asked about.
    writeFileAtomically(pathFile,
                        std::span(reinterpret_cast<const std::uint8_t*>(absolute.data()), absolute.size()),
                        options);

    const std::string target = folder + "/" + backupName(stamp.mtimeNanoseconds);
    AtomicWriteResult written = writeFileAtomically(target, bytes, options);
    if (!written) {
        error = written.error;
        return false;
    }
    setFileModificationTime(target, stamp.mtimeNanoseconds);

    // The folder is listed again so that the file just written is counted. Entries leave the list
    // even when their removal fails, which lets the loop end.
    existing = listBackups(folder);
    while (existing.size() > kKept) {
        std::filesystem::remove(existing.front(), ec);
        existing.erase(existing.begin());
    }
    return true;
}

std::vector<BackupEntry> DocumentBackups::backupsOf(const std::string& documentPath) const {
    std::vector<BackupEntry> entries;
    if (folder_.empty()) return entries;
    const std::string folder = folderOf(documentPath);
    Bytes pathBytes;
    std::string ignored;
    std::string stored = documentPath;
    if (readWholeFile(folder + "/" + kDocumentPathFile, pathBytes, ignored)) {
        stored.assign(pathBytes.begin(), pathBytes.end());
    }
    auto files = listBackups(folder);
    // Walking backwards gives the newest version first.
    for (auto it = files.rbegin(); it != files.rend(); ++it) {
        BackupEntry e;
        e.path = it->string();
        e.documentPath = stored;
        e.savedAtNanoseconds = std::stoll(it->filename().string().substr(0, kStampDigits));
        std::error_code ec;
        e.size = static_cast<std::int64_t>(std::filesystem::file_size(*it, ec));
        entries.push_back(std::move(e));
    }
    return entries;
}

bool DocumentBackups::read(const BackupEntry& entry, Bytes& out, std::string& error) {
    if (!readWholeFile(entry.path, out, error)) {
        error = "cannot read the backup \"" + entry.path + "\": " + error;
        return false;
    }
    return true;
}

ReadResult DocumentBackups::restoreInto(Document& document, const BackupEntry& entry) {
    Bytes bytes;
    std::string error;
    if (!read(entry, bytes, error)) return {ReadResult::Status::Invalid, error};
    ReadResult result = document.readFromData(bytes);
    if (!result) return result;
    // Reading has just cleared the change count, so this leaves it at 1: the restored content
    // counts as unsaved. The document's path and stamp are untouched, and the next save goes to
    // its own file, not to the backup.
    document.updateChangeCount(ChangeType::Done);
    return result;
}

}  // namespace quillet
