#include "core/storage/EditJournal.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "core/format/BinaryPlist.h"
#include "core/platform/Clock.h"
#include "core/platform/DataFolders.h"
#include "core/platform/FileSystem.h"

namespace quillet {

namespace {

constexpr std::string_view kMarker = "quillet-edit-journal";
constexpr std::string_view kExtension = ".journal";
constexpr const char* kSessions = "sessions";

std::string randomHex() {
    std::random_device device;
    std::uint64_t v = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    v ^= currentProcessId() << 16;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

bool plainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

Bytes encode(const JournalContent& c, const std::string& session) {
    plist::Plist p;
    std::vector<plist::Ref> pairs;
    auto add = [&](std::string_view key, plist::Ref value) {
        pairs.push_back(p.addString(key));
        pairs.push_back(value);
    };
    add("journal", p.addString(kMarker));
    add("version", p.addInt(1));
    add("session", p.addString(session));
    add("documentPath", p.addString(c.documentPath));
    add("displayName", p.addString(c.displayName));
    add("writtenAt", p.addDate(c.writtenAt.seconds));
    if (c.baseStamp) {
        std::vector<plist::Ref> stamp;
        auto addStamp = [&](std::string_view key, std::int64_t v) {
            stamp.push_back(p.addString(key));
            stamp.push_back(p.addInt(v));
        };
        addStamp("device", static_cast<std::int64_t>(c.baseStamp->device));
        addStamp("inode", static_cast<std::int64_t>(c.baseStamp->inode));
        addStamp("size", c.baseStamp->size);
        addStamp("mtime", c.baseStamp->mtimeNanoseconds);
        add("baseStamp", p.addDict(stamp));
    }
    add("archive", p.addData(c.archive));
    p.setTop(p.addDict(pairs));
    return plist::writeBinaryPlist(p);
}

bool decode(std::span<const std::uint8_t> bytes, JournalContent& c, std::string& session,
            std::string& error) {
    plist::Plist p;
    if (!plist::readBinaryPlist(bytes, p, error)) return false;
    const plist::Ref top = p.top();
    if (p.type(top) != plist::Type::Dict) {
        error = "not a journal";
        return false;
    }
    auto find = [&](std::string_view key, plist::Type type) -> plist::Ref {
        plist::Ref r = p.find(top, key);
        return r != plist::kNoRef && p.type(r) == type ? r : plist::kNoRef;
    };
    plist::Ref marker = find("journal", plist::Type::String);
    plist::Ref archive = find("archive", plist::Type::Data);
    if (marker == plist::kNoRef || !p.isString(marker, kMarker) || archive == plist::kNoRef) {
        error = "not a journal";
        return false;
    }
    auto text = [&](std::string_view key) {
        plist::Ref r = find(key, plist::Type::String);
        return r == plist::kNoRef ? std::string() : std::string(p.string(r));
    };
    session = text("session");
    c.documentPath = text("documentPath");
    c.displayName = text("displayName");
    plist::Ref when = find("writtenAt", plist::Type::Date);
    c.writtenAt = Date{when == plist::kNoRef ? 0.0 : p.real(when)};
    auto data = p.data(archive);
    c.archive.assign(data.begin(), data.end());
    c.baseStamp.reset();
    plist::Ref stamp = find("baseStamp", plist::Type::Dict);
    if (stamp != plist::kNoRef) {
        auto number = [&](std::string_view key) {
            plist::Ref r = p.find(stamp, key);
            return r != plist::kNoRef && p.type(r) == plist::Type::Int ? p.integer(r) : 0;
        };
        FileStamp s;
        s.device = static_cast<std::uint64_t>(number("device"));
        s.inode = static_cast<std::uint64_t>(number("inode"));
        s.size = number("size");
        s.mtimeNanoseconds = number("mtime");
        c.baseStamp = s;
    }
    return true;
}

}  // namespace

std::string EditJournal::defaultFolder() {
    std::string data = quilletDataFolder();
    return data.empty() ? std::string() : data + "/journal";
}

EditJournal::EditJournal(std::string folder) : folder_(std::move(folder)), session_(randomHex()) {
    if (folder_.empty()) {
        error_ = "no folder for the edit journal (HOME is not set)";
        return;
    }
    if (!makePrivateFolder(folder_ + "/" + kSessions, error_)) return;
    const std::string lock = folder_ + "/" + kSessions + "/" + session_ + ".lock";
    const int fd = createHeldLockFile(lock);
    if (fd < 0) {
        error_ = "cannot lock \"" + lock + "\"";
        return;
    }
    lockFd_ = fd;

    // Lock files of sessions that were killed, whatever journals they left.
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_ + "/" + kSessions, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string suffix = ".lock";
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            sessionIsLive(name.substr(0, name.size() - suffix.size()));
        }
    }
}

EditJournal::~EditJournal() {
    if (lockFd_ < 0) return;
    releaseHeldLockFile(folder_ + "/" + kSessions + "/" + session_ + ".lock", lockFd_);
}

std::string EditJournal::journalNameFor(const std::string& documentPath) {
    return documentKeyForPath(documentPath);
}

std::string EditJournal::newUntitledJournalName() {
    return "untitled-" + session_ + "-" + std::to_string(++untitledCount_);
}

bool EditJournal::write(const std::string& name, JournalContent content, std::string& error) {
    if (!usable()) {
        error = error_;
        return false;
    }
    if (!plainName(name)) {
        error = "not a journal name: \"" + name + "\"";
        return false;
    }
    content.writtenAt = Clock::current().now();
    Bytes bytes = encode(content, session_);
    return writeFileAtomically(folder_ + "/" + name + std::string(kExtension), bytes, error);
}

bool EditJournal::writeDocument(const std::string& name, const Document& document,
                                const std::string& displayName, std::string& error) {
    JournalContent content;
    content.documentPath = document.fileURL();
    content.displayName = displayName;
    content.archive = document.dataOfType();
    content.baseStamp = document.fileStamp();
    return write(name, std::move(content), error);
}

bool EditJournal::discard(const std::string& name) {
    if (!plainName(name) || folder_.empty()) return false;
    const std::string file = folder_ + "/" + name + std::string(kExtension);
    return removeFileIfPresent(file);
}

bool EditJournal::sessionIsLive(const std::string& session) const {
    if (session == session_) return true;
    if (!plainName(session)) return false;
    const std::string lock = folder_ + "/" + kSessions + "/" + session + ".lock";
    return lockFileIsHeld(lock);
}

std::vector<JournalRecord> EditJournal::recoverable() const {
    std::vector<JournalRecord> records;
    if (folder_.empty()) return records;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        if (fileName.size() <= kExtension.size() ||
            fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) != 0) {
            continue;
        }
        if (it->symlink_status(ec).type() != std::filesystem::file_type::regular) continue;
        Bytes bytes;
        std::string error, session;
        JournalContent content;
        if (!readWholeFile(it->path().string(), bytes, error) || !decode(bytes, content, session, error))
            continue;
        if (sessionIsLive(session)) continue;
        JournalRecord r;
        r.file = it->path().string();
        r.name = fileName.substr(0, fileName.size() - kExtension.size());
        r.documentPath = content.documentPath;
        r.displayName = content.displayName;
        r.writtenAt = content.writtenAt;
        records.push_back(std::move(r));
    }
    std::sort(records.begin(), records.end(), [](const JournalRecord& a, const JournalRecord& b) {
        return a.writtenAt.seconds > b.writtenAt.seconds;
    });
    return records;
}

bool EditJournal::read(const JournalRecord& record, JournalContent& out, std::string& error) {
    Bytes bytes;
    std::string session;
    if (!readWholeFile(record.file, bytes, error) || !decode(bytes, out, session, error)) {
        error = "cannot read the journal \"" + record.file + "\": " + error;
        return false;
    }
    return true;
}

AlertRequest EditJournal::recoveryAlert(const std::vector<JournalRecord>& records) {
    AlertRequest a;
    a.style = AlertStyle::Warning;
    a.messageText = "Quillet stopped before some changes were saved";
    a.informativeText = records.size() == 1 ? "Unsaved changes to this document can be recovered:\n"
                                            : "Unsaved changes to these documents can be recovered:\n";
    for (const auto& r : records) {
        std::string name = r.displayName.empty() ? std::string("Untitled") : r.displayName;
        a.informativeText += "\n\u2022 " + name;
        if (!r.documentPath.empty()) a.informativeText += " (" + r.documentPath + ")";
    }
    a.buttons = {"Recover", "Not Now", "Discard"};
    return a;
}

ReadResult EditJournal::recoverInto(Document& document, const JournalContent& content) {
    ReadResult result = document.readFromData(content.archive);
    if (!result) return result;
    document.setFileOrigin(content.documentPath, content.baseStamp);
    document.updateChangeCount(ChangeType::Done);
    return result;
}

DocumentJournalWriter::DocumentJournalWriter(EditJournal& journal, MainQueue& queue, const Document& document,
                                             std::function<std::string()> title)
    : journal_(journal), queue_(queue), document_(document), title_(std::move(title)) {
    name_ = nameForDocument();
}

DocumentJournalWriter::~DocumentJournalWriter() {
    if (timer_) queue_.cancelTimer(*timer_);
}

std::string DocumentJournalWriter::nameForDocument() {
    return document_.fileURL().empty() ? journal_.newUntitledJournalName()
                                       : EditJournal::journalNameFor(document_.fileURL());
}

void DocumentJournalWriter::documentChanged() {
    if (timer_) return;
    timer_ = queue_.scheduleTimer(kDelay, [this] {
        timer_.reset();
        flush();
    });
}

bool DocumentJournalWriter::flush(std::string* error) {
    if (timer_) {
        queue_.cancelTimer(*timer_);
        timer_.reset();
    }
    if (!document_.isDocumentEdited()) return true;
    std::string why;
    if (!journal_.writeDocument(name_, document_, title_ ? title_() : std::string(), why)) {
        lastError_ = why;
        if (error) *error = why;
        return false;
    }
    lastError_.clear();
    return true;
}

void DocumentJournalWriter::discard() {
    if (timer_) {
        queue_.cancelTimer(*timer_);
        timer_.reset();
    }
    journal_.discard(name_);
}

void DocumentJournalWriter::documentSaved() {
    discard();
    name_ = nameForDocument();
}

void DocumentJournalWriter::documentClosed() {
    discard();
}

}  // namespace quillet
