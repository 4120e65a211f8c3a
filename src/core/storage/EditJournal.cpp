/*
 * Keeps a document's unsaved edits on disk, so that they can be taken up again after the program
 * was killed. journalArchive stores notes the document's file still holds as places in that file,
 * and write then puts a copy of the file beside the journal. On the way back recoverable lists the
 * journals whose session no longer runs, read decodes one, and recoverInto puts it into a document
 * or merges it with a file that changed meanwhile. An EditJournal object is one session: its held
 * lock file shows that it runs, and claims keep two writers off the same journal name.
 */
#include "core/storage/EditJournal.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "core/format/BinaryPlist.h"
#include "core/format/KeyedArchive.h"
#include "core/platform/Clock.h"
#include "core/platform/DataFolders.h"
#include "core/platform/FileSystem.h"
#include "core/util/ContentHash.h"

namespace quillet {

namespace {

// decode refuses a property list that does not carry this text under "journal", so changing it
// makes existing journals unreadable.
constexpr std::string_view kMarker = "quillet-edit-journal";
constexpr std::string_view kExtension = ".journal";
constexpr std::string_view kBaseExtension = ".base";
constexpr const char* kSessions = "sessions";

// Two draws from the random device fill 64 bits, and the process id is mixed in above the low 16.
// The result is 16 hex digits, zero-padded, which with the terminator fill the 17 bytes.
std::string randomHex() {
    std::random_device device;
    std::uint64_t v = (static_cast<std::uint64_t>(device()) << 32) ^ device();
    v ^= currentProcessId() << 16;
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Names are joined to the folder as text, so one with a slash, or one that is a folder itself,
// would lead out of the journal folder or to no file.
bool plainName(const std::string& name) {
    return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// Builds one dictionary from a flat list of alternating keys and values. The base's stamp, its
// hash and the note order are left out when there is none, which decode reads back as unset or
// empty.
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
        // Device, inode and the hash below are unsigned but stored as signed integers. The casts
        // keep the bits and decode casts back, so a value above the signed range survives the
        // round trip.
        addStamp("device", static_cast<std::int64_t>(c.baseStamp->device));
        addStamp("inode", static_cast<std::int64_t>(c.baseStamp->inode));
        addStamp("size", c.baseStamp->size);
        addStamp("mtime", c.baseStamp->mtimeNanoseconds);
        add("baseStamp", p.addDict(stamp));
    }
    if (c.baseHash) add("baseHash", p.addInt(static_cast<std::int64_t>(*c.baseHash)));
    add("archive", p.addData(c.archive));
    if (!c.notesFromBase.empty()) {
        // Four bytes per entry, lowest byte first whatever the machine: 258 becomes 02 01 00 00
        // and -1 becomes FF FF FF FF.
        Bytes order;
        order.reserve(c.notesFromBase.size() * 4);
        for (std::int32_t k : c.notesFromBase) {
            const auto u = static_cast<std::uint32_t>(k);
            for (int shift = 0; shift < 32; shift += 8)
                order.push_back(static_cast<std::uint8_t>(u >> shift));
        }
        add("notesFromBase", p.addData(order));
    }
    p.setTop(p.addDict(pairs));
    return plist::writeBinaryPlist(p);
}

// The marker and the archive must be there; the other entries fall back to empty text, time 0 or
// unset. On false, `c` may already be partly filled, so a caller must not use it.
bool decode(std::span<const std::uint8_t> bytes, JournalContent& c, std::string& session,
            std::string& error) {
    plist::Plist p;
    if (!plist::readBinaryPlist(bytes, p, error)) return false;
    const plist::Ref top = p.top();
    if (p.type(top) != plist::Type::Dict) {
        error = "not a journal";
        return false;
    }
    // An entry of the wrong type counts as missing, so the reads below need no type checks of
    // their own.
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
    c.notesFromBase.clear();
    plist::Ref order = find("notesFromBase", plist::Type::Data);
    if (order != plist::kNoRef) {
        auto words = p.data(order);
        // A length that is no multiple of four was cut short, and the loop below would read past
        // its end.
        if (words.size() % 4 != 0) {
            error = "not a journal";
            return false;
        }
        for (std::size_t i = 0; i < words.size(); i += 4) {
            const std::uint32_t u = static_cast<std::uint32_t>(words[i]) |
                                    static_cast<std::uint32_t>(words[i + 1]) << 8 |
                                    static_cast<std::uint32_t>(words[i + 2]) << 16 |
                                    static_cast<std::uint32_t>(words[i + 3]) << 24;
            c.notesFromBase.push_back(static_cast<std::int32_t>(u));
        }
    }
    // Cleared first because `c` may come in filled: a stamp left from before would be taken for
    // this journal's. A number missing inside a stored stamp reads as 0.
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
    c.baseHash.reset();
    plist::Ref hash = find("baseHash", plist::Type::Int);
    if (hash != plist::kNoRef) c.baseHash = static_cast<std::uint64_t>(p.integer(hash));
    return true;
}

constexpr std::string_view kContentArray = "contentArray";

// Null when the root is no map or has no list of notes; callers test for it before they use the
// notes.
ListPtr notesOf(const Value& root) {
    RecordPtr r = root.asMap();
    return r ? r->get(kContentArray).asList() : nullptr;
}

// The document's file as recovery finds it.
struct FileNow {
    // Tells an empty file, which was read, from one that is missing or unreadable.
    bool read = false;
    Bytes bytes;
    FileStamp stamp;
    std::uint64_t hash = 0;
};

// Stamp, bytes and hash come from one read, so they describe the same state of the file. An empty
// path, as an untitled document has, leaves `read` false.
FileNow readFileNow(const std::string& path) {
    FileNow now;
    std::string error;
    if (!path.empty() && readWholeFile(path, now.bytes, error, &now.stamp)) {
        now.read = true;
        now.hash = contentHash(now.bytes);
    }
    return now;
}

// Whether the file still holds what the edits began from. The stamp can stay over a rewrite of the
// same size whose time was put back: the bytes say (journals of older builds have only the stamp).
bool holdsBase(const JournalContent& c, const FileNow& now) {
    if (!now.read) return false;
    // When there is a hash it decides alone: a file that was rewritten with the same bytes has a
    // new stamp but is still the base, and the stored places still fit it.
    if (c.baseHash) return now.hash == *c.baseHash;
    return c.baseStamp && now.stamp == *c.baseStamp;
}

// The whole document again: the journal's changed notes in the places the order gives, the
// file's notes everywhere else. `fileBytes` must be what the edits began from.
bool resolveNotesFromBase(JournalContent& c, const Bytes& fileBytes, std::string& error) {
    // No order means the archive already holds the whole document. The end of this function leaves
    // the same state, so a second call does nothing.
    if (c.notesFromBase.empty()) return true;
    Value journalRoot, fileRoot;
    if (!decodeKeyedArchive(c.archive, journalRoot, error) || !decodeKeyedArchive(fileBytes, fileRoot, error))
        return false;
    ListPtr changed = notesOf(journalRoot), fileNotes = notesOf(fileRoot);
    if (!changed || !fileNotes) {
        error = "no notes";
        return false;
    }
    auto whole = ValueList::make({}, changed->isMutable);
    // The next changed note to place. With the order 0, -1, 2, a file of A, B, C and one changed
    // note X, the result is A, X, C.
    std::size_t next = 0;
    for (std::int32_t k : c.notesFromBase) {
        if (k >= 0 && static_cast<std::size_t>(k) < fileNotes->items.size()) {
            whole->items.push_back(fileNotes->items[static_cast<std::size_t>(k)]);
        } else if (k < 0 && next < changed->items.size()) {
            whole->items.push_back(changed->items[next++]);
        } else {
            // Reached when a place lies past the file's last note or the order asks for more
            // changed notes than the archive has. `c` is still untouched here, since its archive
            // is replaced after the loop.
            error = "the journal does not match the document's file";
            return false;
        }
    }
    journalRoot.asMap()->set(kContentArray, Value::list(whole));
    c.archive = encodeKeyedArchive(journalRoot);
    c.notesFromBase.clear();
    return true;
}

}  // namespace

// Makes the archive small when few notes changed: a note equal to one in `base` becomes its index
// in `notesFromBase`, any other becomes -1 and goes into the archive. `base` must be the content
// of the file the journal names, because the indices count its notes.
Bytes journalArchive(const Value& snapshot, const Value* base, std::vector<std::int32_t>& notesFromBase) {
    notesFromBase.clear();
    ListPtr notes = notesOf(snapshot);
    ListPtr baseNotes = base ? notesOf(*base) : nullptr;
    // Without notes to compare, the archive is the whole snapshot and the order stays empty, the
    // form resolveNotesFromBase leaves alone.
    if (!notes || !baseNotes) return Document::encodeSaveSnapshot(snapshot);
    // A note unchanged since the file was written sits at its place in the file or one after the
    // last unchanged note found (notes added or removed before it shift it): two looks per note.
    auto changed = ValueList::make({}, notes->isMutable);
    // The place after the last match. With A, B, C in the file and A, X, B, C now, X is found at
    // neither place and B is then found at 1, giving 0, -1, 1, 2. The second look, at `i`, finds C
    // again when B was edited in place: A, X, C gives 0, -1, 2.
    std::size_t expected = 0;
    notesFromBase.reserve(notes->items.size());
    for (std::size_t i = 0; i < notes->items.size(); ++i) {
        const Value& note = notes->items[i];
        std::optional<std::size_t> found;
        for (std::size_t k : {expected, i}) {
            if (k < baseNotes->items.size() && baseNotes->items[k] == note) {
                found = k;
                break;
            }
        }
        if (found) {
            notesFromBase.push_back(static_cast<std::int32_t>(*found));
            expected = *found + 1;
        } else {
            // The -1 carries no index: the changed notes are taken in sequence when the document
            // is put together, so both lists must grow in step.
            notesFromBase.push_back(-1);
            changed->items.push_back(note);
        }
    }
    // The note list is replaced in a copy of the map, so the caller's snapshot keeps its full
    // list.
    auto root = snapshot.asMap()->shallowCopy();
    root->set(kContentArray, Value::list(changed));
    return Document::encodeSaveSnapshot(Value::map(root));
}

// Gives the file's content as a base for journalArchive, but only while the file has the given
// stamp and, if known, the hash. Otherwise the value is empty: indices into other content would
// bring back the wrong notes.
Value journalBaseOfFile(const std::string& path, const FileStamp& stamp,
                        const std::optional<std::uint64_t>& hash) {
    Bytes bytes;
    FileStamp now;
    std::string error;
    Value root;
    if (path.empty() || !readWholeFile(path, bytes, error, &now) || !(now == stamp) ||
        (hash && contentHash(bytes) != *hash) || !decodeKeyedArchive(bytes, root, error) || !notesOf(root))
        return {};
    return root;
}

// An empty result means there is no state folder; the constructor turns it into an error that
// write reports.
std::string EditJournal::defaultFolder() {
    const std::string state = quilletStateFolder();
    if (state.empty()) return {};
    const std::string folder = state + "/journal";
    // Older builds journaled under the data folder; their unsaved edits must still be offered.
    const std::string data = quilletDataFolder();
    std::string error;
    // A failed move is printed and no more: new edits can still be journaled in the new folder.
    if (!data.empty() && !moveLegacyFolder(data + "/journal", folder, error))
        std::fprintf(stderr, "quillet: %s\n", error.c_str());
    return folder;
}

// Each step needs the one before: the folders must exist before the lock file, and the lock must
// be held before a journal naming this session is written, or another session would take that
// journal for a left one. A failure leaves its reason in `error_` and ends the set-up.
EditJournal::EditJournal(std::string folder) : folder_(std::move(folder)), session_(randomHex()) {
    if (folder_.empty()) {
        error_ = "no folder for the edit journal (HOME is not set)";
        return;
    }
    // Unsaved words are the user's eyes only, whatever the umask.
    if (!makePrivateFolder(folder_, error_) || !makePrivateFolder(folder_ + "/" + kSessions, error_)) return;
    const std::string lock = folder_ + "/" + kSessions + "/" + session_ + ".lock";
    const int fd = createHeldLockFile(lock);
    if (fd < 0) {
        error_ = "cannot lock \"" + lock + "\"";
        return;
    }
    lockFd_ = fd;

    // Lock files of sessions that were killed, whatever journals they left, and the claims of
    // their writers.
    std::error_code ec;
    // The error-code forms are used so that a folder that cannot be listed ends the loop instead
    // of throwing.
    for (std::filesystem::directory_iterator it(folder_ + "/" + kSessions, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const std::string suffix = ".lock";
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            // Called for its side effect, the answer is dropped: looking at a lock file nobody
            // holds removes it. This session's own name is answered before its file is looked at.
            sessionIsLive(name.substr(0, name.size() - suffix.size()));
        } else if (name.size() > 6 && name.compare(name.size() - 6, 6, ".claim") == 0) {
            lockFileIsHeld(it->path().string());  // removes a claim nobody holds
        }
    }
    // Half-written journals of writes that were killed (a live write holds its own).
    removeStaleTemporariesIn(folder_, kExtension);
    removeStaleTemporariesIn(folder_, kBaseExtension);
}

EditJournal::~EditJournal() {
    while (!claims_.empty()) release(claims_.begin()->first);
    if (lockFd_ < 0) return;
    releaseHeldLockFile(folder_ + "/" + kSessions + "/" + session_ + ".lock", lockFd_);
}

std::string EditJournal::journalNameFor(const std::string& documentPath) {
    return documentKeyForPath(documentPath);
}

// The session keeps untitled documents of different sessions apart, the counter those within one.
std::string EditJournal::newUntitledJournalName() {
    return "untitled-" + session_ + "-" + std::to_string(++untitledCount_);
}

// Finds a journal name no other writer uses and holds its lock until release. If "a" is taken the
// next try is "a-<session>-1", then "-2". The caller must journal under the returned name, which
// may differ from the one asked for.
std::string EditJournal::claim(const std::string& name) {
    if (!usable() || !plainName(name)) return name;
    for (unsigned n = 0;; ++n) {
        const std::string candidate = n == 0 ? name : name + "-" + session_ + "-" + std::to_string(n);
        // Names this session holds already are passed over, so a second claim on the same document
        // gets a journal of its own.
        if (claims_.count(candidate)) continue;
        const std::string lock = folder_ + "/" + kSessions + "/" + candidate + ".claim";
        const LockFileClaim held = claimLockFile(lock);
        if (held.handle >= 0) {
            claims_[candidate] = held.handle;
            return candidate;
        }
        if (!held.busy) return candidate;  // no lock to be had: the journal still works
        // Bounds the search; the name returned here is not held.
        if (n > 1000) return candidate;
    }
}

// A name without a held lock is ignored, since claim can return such names. The destructor passes
// a reference to the map's own key, so `name` must not be used after the erase.
void EditJournal::release(const std::string& name) {
    auto it = claims_.find(name);
    if (it == claims_.end()) return;
    releaseHeldLockFile(folder_ + "/" + kSessions + "/" + name + ".claim", it->second);
    claims_.erase(it);
}

// `content` is a copy because the time of writing is set here. `failure` starts as Other for the
// early returns and is then overwritten with the writer's result, also on success; `error` is set
// on failure.
bool EditJournal::write(const std::string& name, JournalContent content, std::string& error,
                        WriteFailure* failure) {
    if (failure) *failure = WriteFailure::Other;
    if (!usable()) {
        error = error_;
        return false;
    }
    if (!plainName(name)) {
        error = "not a journal name: \"" + name + "\"";
        return false;
    }
    content.writtenAt = Clock::current().now();
    if (!content.notesFromBase.empty() && content.baseHash && !content.documentPath.empty()) {
        // The file's bytes the journal points into, kept before the journal that needs them.
        const std::string copy = folder_ + "/" + name + std::string(kBaseExtension);
        // The hash of the last copy made under this name saves copying the file again at each
        // write. Once the document has another base hash the copy is renewed.
        bool kept = false;
        {
            std::lock_guard lock(baseCopiesMutex_);
            auto it = baseCopies_.find(name);
            kept = it != baseCopies_.end() && it->second == *content.baseHash;
        }
        std::string why;
        // The mutex is not held during the copy, just around the map. The hash is recorded after
        // success, so a copy that failed is tried again by the next write.
        if (!kept && keepFileAs(content.documentPath, copy, *content.baseHash, why)) {
            std::lock_guard lock(baseCopiesMutex_);
            baseCopies_[name] = *content.baseHash;
        }
        // Without it the journal still serves while the file stays as it was.
    }
    Bytes bytes = encode(content, session_);
    // A temporary renamed into place: a link planted at the journal's name is replaced, never
    // followed.
    AtomicWriteOptions options;
    options.followLinks = false;
    options.privateFile = true;
    AtomicWriteResult written =
        writeFileAtomically(folder_ + "/" + name + std::string(kExtension), bytes, options);
    if (!written) error = written.error;
    if (failure) *failure = written.failure;
    return written.ok();
}

// Journals the whole document, so the order stays empty and write makes no base copy. The stamp
// and hash still go along: recoverInto needs them to see whether the file has changed.
bool EditJournal::writeDocument(const std::string& name, const Document& document,
                                const std::string& displayName, std::string& error, WriteFailure* failure) {
    JournalContent content;
    content.documentPath = document.fileURL();
    content.displayName = displayName;
    content.archive = document.dataOfType();
    content.baseStamp = document.fileStamp();
    content.baseHash = document.fileHash();
    return write(name, std::move(content), error, failure);
}

// The remembered hash goes together with the copy it stands for; if it stayed, a later write under
// this name would take the copy as present. The result tells about the journal file, not the copy.
bool EditJournal::discard(const std::string& name) {
    if (!plainName(name) || folder_.empty()) return false;
    {
        std::lock_guard lock(baseCopiesMutex_);
        baseCopies_.erase(name);
    }
    removeFileIfPresent(folder_ + "/" + name + std::string(kBaseExtension));
    const std::string file = folder_ + "/" + name + std::string(kExtension);
    return removeFileIfPresent(file);
}

bool EditJournal::discardLeft(const JournalRecord& record) {
    if (!plainName(record.name) || folder_.empty()) return false;
    Bytes bytes;
    std::string error, session;
    JournalContent content;
    const std::string file = folder_ + "/" + record.name + std::string(kExtension);
    // A window of this session (the recovered one itself) may journal under the same name by
    // now: that journal holds what is not saved yet and stays.
    if (readWholeFile(file, bytes, error) && decode(bytes, content, session, error) && sessionIsLive(session))
        return false;
    removeFileIfPresent(folder_ + "/" + record.name + std::string(kBaseExtension));
    return removeFileIfPresent(file);
}

// The own session is known to run without a look at its lock; another one runs while its lock file
// is held. A journal without a session name counts as left behind.
bool EditJournal::sessionIsLive(const std::string& session) const {
    if (session == session_) return true;
    if (!plainName(session)) return false;
    const std::string lock = folder_ + "/" + kSessions + "/" + session + ".lock";
    return lockFileIsHeld(lock);
}

// Lists the journals no running session owns, newest first. One that cannot be read or decoded is
// passed over and the rest are still listed.
std::vector<JournalRecord> EditJournal::recoverable() const {
    std::vector<JournalRecord> records;
    if (folder_.empty()) return records;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string fileName = it->path().filename().string();
        // The comparison also drops a file called just ".journal", whose journal name would be
        // empty.
        if (fileName.size() <= kExtension.size() ||
            fileName.compare(fileName.size() - kExtension.size(), kExtension.size(), kExtension) != 0) {
            continue;
        }
        // The link itself is looked at, not its target, so a symbolic link is never listed.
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

// Succeeds also when the document's file has changed: `notesFromBase` then stays filled and the
// archive holds just the changed notes, which recoverInto completes from the base copy. An empty
// `notesFromBase` tells the caller that the archive is whole.
bool EditJournal::read(const JournalRecord& record, JournalContent& out, std::string& error) {
    Bytes bytes;
    std::string session;
    bool ok = readWholeFile(record.file, bytes, error) && decode(bytes, out, session, error);
    // "x.journal" gives "x.base". The path is set whether or not the copy exists; recoverInto
    // finds out when it reads it.
    if (ok && record.file.size() > kExtension.size())
        out.baseCopy =
            record.file.substr(0, record.file.size() - kExtension.size()) + std::string(kBaseExtension);
    if (ok && !out.notesFromBase.empty()) {
        const FileNow now = readFileNow(out.documentPath);
        if (holdsBase(out, now)) ok = resolveNotesFromBase(out, now.bytes, error);
    }
    if (!ok) error = "cannot read the journal \"" + record.file + "\": " + error;
    return ok;
}

// Takes one of two ways. If the file is unchanged, missing or not readable as a document, the
// journal's content becomes the document's; if it holds other content, the two are merged.
// `recovery` is filled in the second case alone.
ReadResult EditJournal::recoverInto(Document& document, const JournalContent& journal,
                                    const MergeOptions& options, Recovery* recovery) {
    JournalContent content = journal;
    const FileNow now = readFileNow(content.documentPath);
    // What the edits began from: the file itself while it is unchanged, else the copy kept beside
    // the journal (only by its bytes: a copy's stamp is its own).
    FileNow base;
    if (holdsBase(content, now)) {
        base = now;
    } else if (content.baseHash && !content.baseCopy.empty()) {
        base = readFileNow(content.baseCopy);
        // A copy with other bytes is dropped altogether: its notes would stand at other places,
        // and as a merge base it would make untouched notes look changed.
        if (!base.read || base.hash != *content.baseHash) base = FileNow{};
    }
    if (!content.notesFromBase.empty() && base.read) {
        std::string error;
        if (!resolveNotesFromBase(content, base.bytes, error)) return {ReadResult::Status::Invalid, error};
    }
    // What the journal holds: the whole document, or (its file changed since) the notes typed.
    Document mine(document.context());
    ReadResult result = mine.readFromData(content.archive);
    if (!result) return result;
    Document theirs(document.context());
    // The order matters: `theirs` is read only when the file is there and differs from the base. A
    // file that fails to decode counts as not changed, since there is nothing to merge with.
    const bool changedSince = now.read && !holdsBase(content, now) && theirs.readFromData(now.bytes).ok();
    if (!changedSince) {
        document.replaceContent(std::move(mine.notes), std::move(mine.categories));
        // Moving from an array need not leave it empty, and `mine` must not unlink the notes the
        // document now has.
        mine.notes.clear();
        if (now.read && !holdsBase(content, now)) {
            // The file can no longer be read: it is the one a save replaces.
            document.setFileOrigin(content.documentPath, now.stamp, now.hash);
        } else {
            // Also the way for a missing file: the origin stays what the edits began from.
            document.setFileOrigin(content.documentPath, content.baseStamp, content.baseHash);
        }
        document.storedLayout = mine.storedLayout;
        document.latestOrderedColumn = mine.latestOrderedColumn;
        document.latestOrderedColumnAscending = mine.latestOrderedColumnAscending;
        // The recovered edits are not in the file yet, so the document counts as changed.
        document.updateChangeCount(ChangeType::Done);
        return result;
    }
    // The file changed since the edits began (another program, another machine, quillet-cli): the
    // edits are merged into what it holds now, against what they began from. Where that is gone
    // too, nothing counts as deleted: a note the journal changed and the file still holds as it
    // was is kept twice rather than guessed at.
    Document original(document.context());
    // Say the edits turned B into B2 while the file gained C. With the base A, B the result is A,
    // B2, C. Without it B and B2 are two versions of unknown order, and both are kept.
    const bool knownBase = base.read && original.readFromData(base.bytes).ok();
    MergeResult merged =
        knownBase ? mergeDocuments({original.notes, original.categories}, {mine.notes, mine.categories},
                                   {theirs.notes, theirs.categories}, options)
                  : mergeDocumentsWithoutBase({mine.notes, mine.categories},
                                              {theirs.notes, theirs.categories}, options);
    // Must come before the content is handed over: the merge leaves category changes unapplied and
    // the categories' note lists not rebuilt.
    linkMergedContent(merged);
    // The records now belong to the merge's result: the two readers must not unlink them.
    mine.notes.clear();
    theirs.notes.clear();
    if (recovery) {
        recovery->merged = true;
        recovery->conflicts = merged.conflicts.size();
    }
    document.replaceContent(std::move(merged.notes), std::move(merged.categories));
    // Layout and sort column come from the file as it is now, unlike above, where the journal's
    // are used.
    document.storedLayout = theirs.storedLayout;
    document.latestOrderedColumn = theirs.latestOrderedColumn;
    document.latestOrderedColumnAscending = theirs.latestOrderedColumnAscending;
    // The file's present content is part of the merge, so it becomes the new origin. With the old
    // stamp and hash the same changes would look new again.
    document.setFileOrigin(content.documentPath, now.stamp, now.hash);
    document.updateChangeCount(ChangeType::Done);
    return result;
}

}  // namespace quillet
