/*
 * Keeps, for each recently closed document, which notes were selected, in one property-list file
 * shared by all documents. Nothing is cached: find reads and decodes the file on each call, and
 * remember reads it, changes the list and writes the whole list back. The only state held between
 * calls is the file's path, settled in the constructor. Both sides identify a document by its
 * resolved path, with device and inode as a second way to find it.
 */
#include "core/storage/RememberedSelections.h"

#include <algorithm>
#include <utility>

#include "core/platform/AtomicFile.h"
#include "core/platform/DataFolders.h"
#include "core/platform/PropertyList.h"
#include "core/value/Value.h"

namespace quillet {

namespace {

// The top object: { "documents": [ { path, device, inode, notes: [index...], created: [date...] } ] },
// the most recently closed document first.
constexpr std::string_view kDocuments = "documents";
constexpr std::string_view kPath = "path";
constexpr std::string_view kDevice = "device";
constexpr std::string_view kInode = "inode";
constexpr std::string_view kNotes = "notes";
constexpr std::string_view kCreated = "created";

// Every failure (no file, too large, not a property list, top object not a map) gives an empty
// list, so find then finds nothing and remember starts a new list. Items that are not maps are
// dropped, which lets the callers use each entry without checking it.
std::vector<RecordPtr> readEntries(const std::string& file) {
    Bytes bytes;
    std::string error;
    // Small by nature: anything larger is not ours to read.
    if (!readWholeFile(file, bytes, error, nullptr, std::int64_t{4} << 20)) return {};
    const std::optional<Value> top = decodePropertyList(bytes, error);
    if (!top || top->kind() != Value::Kind::Map) return {};
    std::vector<RecordPtr> out;
    if (const ListPtr list = top->asMap()->get(kDocuments).asList())
        for (const Value& item : list->items)
            if (item.kind() == Value::Kind::Map) out.push_back(item.asMap());
    return out;
}

}  // namespace

RememberedSelections::RememberedSelections(std::string file) : file_(std::move(file)) {
    // An empty argument selects the default file in the state folder. When there is no such folder
    // either, the path stays empty: find then returns nothing and remember fails with an error.
    if (file_.empty()) {
        const std::string folder = quilletStateFolder();
        if (!folder.empty()) file_ = folder + "/selections.plist";
    }
}

std::vector<RememberedNote> RememberedSelections::find(const std::string& documentPath) const {
    if (file_.empty()) return {};
    const std::vector<RecordPtr> entries = readEntries(file_);
    const std::string path = resolvedDocumentPath(documentPath);
    const std::optional<FileStamp> stamp = FileStamp::ofPath(documentPath);
    RecordPtr found;
    // A match by path wins over one by inode, so the loop below runs only when this one finds
    // nothing.
    for (const RecordPtr& e : entries) {
        if (e->stringForKey(kPath) == path) {
            found = e;
            break;
        }
    }
    // Another name of the same file (a hard link): the remembered name must still be this file,
    // or a new file that was given a removed file's inode would take its selection.
    for (const RecordPtr& e : entries) {
        if (found || !stamp) break;
        if (e->unsignedForKey(kDevice) != stamp->device || e->unsignedForKey(kInode) != stamp->inode)
            continue;
        const std::optional<FileStamp> named = FileStamp::ofPath(e->stringForKey(kPath).value_or(""));
        if (named && named->device == stamp->device && named->inode == stamp->inode) found = e;
    }
    if (!found) return {};
    std::vector<RememberedNote> notes;
    const ListPtr indexes = found->get(kNotes).asList();
    const ListPtr created = found->get(kCreated).asList();
    if (!indexes || !created) return {};
    // The two lists are parallel, and the shorter one ends the loop. Indexes 4, -1, 7 with dates
    // 10, 20 give just note 4 with date 10: -1 is skipped before the cast could make it a huge
    // index, and 7 has no date.
    for (std::size_t i = 0; i < indexes->items.size() && i < created->items.size(); ++i) {
        const std::int64_t index = indexes->items[i].toInt64();
        if (index < 0) continue;
        notes.push_back({static_cast<std::size_t>(index), created->items[i].toDouble()});
    }
    return notes;
}

bool RememberedSelections::remember(const std::string& documentPath, const std::vector<RememberedNote>& notes,
                                    std::string& error) {
    if (file_.empty()) {
        error = "no state folder";
        return false;
    }
    const std::string path = resolvedDocumentPath(documentPath);
    std::vector<RecordPtr> entries = readEntries(file_);
    // Dropping the old entry first keeps one entry per path and lets the new one go to the front.
    // With no notes nothing is added, so an empty selection makes the document forgotten.
    std::erase_if(entries, [&](const RecordPtr& e) { return e->stringForKey(kPath) == path; });
    if (!notes.empty()) {
        auto entry = Record::make();
        entry->set(kPath, Value::string(path));
        if (const std::optional<FileStamp> stamp = FileStamp::ofPath(documentPath)) {
            entry->set(kDevice, Value::integer(static_cast<std::int64_t>(stamp->device)));
            entry->set(kInode, Value::integer(static_cast<std::int64_t>(stamp->inode)));
        }
        auto indexes = ValueList::make();
        auto created = ValueList::make();
        // Both lists grow together, as find pairs them by position; notes past kMaxNotes are left
        // out without an error.
        for (std::size_t i = 0; i < notes.size() && i < kMaxNotes; ++i) {
            indexes->items.push_back(Value::integer(static_cast<std::int64_t>(notes[i].index)));
            created->items.push_back(Value::real(notes[i].created));
        }
        entry->set(kNotes, Value::list(indexes));
        entry->set(kCreated, Value::list(created));
        entries.insert(entries.begin(), entry);
    }
    // New entries go in at the front, so the cut removes those remembered longest ago.
    if (entries.size() > kMaxDocuments) entries.resize(kMaxDocuments);

    auto list = ValueList::make();
    for (const RecordPtr& e : entries) list->items.push_back(Value::map(e));
    auto top = Record::make();
    top->set(kDocuments, Value::list(list));
    const std::optional<std::string> xml = encodeXmlPropertyList(Value::map(top));
    if (!xml) {
        error = "cannot encode the selections";
        return false;
    }
    const std::string folder = file_.substr(0, file_.rfind('/'));
    if (!makePrivateFolder(folder, error)) return false;
    AtomicWriteOptions options;
    options.followLinks = false;
    options.privateFile = true;
    const AtomicWriteResult written = writeFileAtomically(
        file_, std::span(reinterpret_cast<const std::uint8_t*>(xml->data()), xml->size()), options);
    if (!written) error = written.error;
    return written.ok();
}

}  // namespace quillet
