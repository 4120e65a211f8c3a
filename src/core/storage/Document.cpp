#include "core/storage/Document.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "core/format/BinaryPlist.h"
#include "core/format/KeyedArchive.h"
#include "core/format/KeyedArchiveWriter.h"
#include "core/platform/AtomicFile.h"
#include "core/platform/Clock.h"
#include "core/storage/AppSupport.h"
#include "core/storage/DocumentBackups.h"
#include "core/storage/DocumentCheck.h"
#include "core/storage/LegacyVersions.h"
#include "core/util/ContentHash.h"
#include "core/value/RecordPrefetch.h"

namespace quillet {

namespace {

constexpr std::string_view kAppVersion = "appversion";
constexpr std::string_view kContentArray = "contentArray";
constexpr std::string_view kCategoryArray = "categoryArray";
constexpr std::string_view kPlatformDictionary = "OSXPlatformDictionary";

// Takes a stored list of records. A missing list reads empty; anything that is not a list of
// dictionaries makes the file unreadable (the macOS release cannot open such a file either).
bool takeRecordList(const Record& root, std::string_view key, RecordArray& out, std::string& error) {
    // On failure the list may already hold the entries before the bad one, so callers pass a
    // scratch list and not the document's own. Entries are counted from 1 in the message: a bad
    // item at index 2 of contentArray gives "entry 3 of contentArray is not a dictionary".
    out.clear();
    const Value& v = root.get(key);
    if (v.isNone()) return true;
    auto list = v.asList();
    if (!list) {
        error = std::string(key) + " is not an array";
        return false;
    }
    out.reserve(list->items.size());
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        auto record = list->items[i].asMap();
        if (!record) {
            error = "entry " + std::to_string(i + 1) + " of " + std::string(key) + " is not a dictionary";
            return false;
        }
        out.push_back(std::move(record));
    }
    return true;
}

ListPtr emptyList() {
    return ValueList::make({}, true);
}

}  // namespace

Document::Document(DocumentContext context) : context_(std::move(context)) {}

// A note holds its category strongly. A hostile file can make a category reach one of its own
// notes through its values (or be one of the notes), so the links are dropped when the notes leave
// the document: nothing then keeps such a loop alive.
void Document::releaseLinks(RecordArray& list) {
    for (auto& note : list) note->remove(key::categoryPtr);
}

Document::~Document() {
    // Categories may be held elsewhere too, so the links are cut explicitly and not left to the
    // destruction of the arrays.
    releaseLinks(notes);
}

Date Document::now() const {
    return context_.clock ? context_.clock() : Clock::current().now();
}

void Document::updateChangeCount(ChangeType change) {
    // The count is a signed distance from the last cleared state. Done followed by Undone gives 0,
    // which is unedited; Undone straight after Cleared gives -1, which still counts as edited
    // because isDocumentEdited tests for any value but 0. The observer runs last and so sees the
    // new count. Saving does not touch the count.
    switch (change) {
        case ChangeType::Done:
        case ChangeType::Redone:
            ++changeCount_;
            break;
        case ChangeType::Undone:
            --changeCount_;
            break;
        case ChangeType::Cleared:
            changeCount_ = 0;
            break;
    }
    if (changeCountObserver_) changeCountObserver_(change);
}

// --- Lookups and linking ---------------------------------------------------------------------

RecordPtr Document::catInArrayWithUniqueID(const RecordArray& categoryRecords, std::int64_t uniqueID) {
    for (const auto& cat : categoryRecords) {
        if (cat && cat->intForKey(key::cat_uniqueID) == uniqueID) return cat;
    }
    return nullptr;
}

RecordPtr Document::catInArrayWithUniqueName(const RecordArray& categoryRecords,
                                             const std::optional<std::string>& name) {
    // Without a name there is no match, not even with a category that has no name itself.
    if (!name) return nullptr;
    for (const auto& cat : categoryRecords) {
        if (!cat) continue;
        const std::string* catName = cat->get(key::cat_category).asString();
        // UTF-8 byte equality is UTF-16 code-unit equality: no normalisation, case matters.
        if (catName && *catName == *name) return cat;
    }
    return nullptr;
}

namespace {

// `lookup` gives the index of a note's category in `categories`, or kNoCategory.
constexpr std::size_t kNoCategory = SIZE_MAX;

template <class Lookup>
void linkNotes(RecordArray& notes, RecordArray& categories, Lookup lookup) {
    // Each category's member list and count are gathered first and set once: setting them note
    // by note would search the category's keys (and take the change log's lock) twice a note.
    std::vector<std::size_t> categoryOf(notes.size(), kNoCategory);
    std::vector<std::size_t> counts(categories.size(), 0);
    for (std::size_t i = 0; i < notes.size(); ++i) {
        categoryOf[i] = lookup(*notes[i]);
        if (categoryOf[i] != kNoCategory) ++counts[categoryOf[i]];
    }
    std::vector<ListPtr> members(categories.size());
    for (std::size_t c = 0; c < categories.size(); ++c) {
        members[c] = ValueList::make();
        members[c]->items.reserve(counts[c]);
    }
    for (std::size_t i = 0; i < notes.size(); ++i) {
        Record& note = *notes[i];
        if (categoryOf[i] == kNoCategory) {
            note.remove(key::categoryPtr);
            continue;
        }
        Value link = Value::strongReference(categories[categoryOf[i]]);
        // A note just read holds no link yet: appended without a search of its keys.
        if (note.contains(key::categoryPtr)) {
            note.set(key::categoryPtr, std::move(link));
        } else {
            note.appendNew(std::string(key::categoryPtr), std::move(link));
        }
        members[categoryOf[i]]->items.push_back(Value::weakReference(notes[i]));
    }
    std::unordered_set<const Record*> done;
    for (std::size_t c = 0; c < categories.size(); ++c) {
        // A category listed twice keeps the members its first place gathered.
        if (!done.insert(categories[c].get()).second) continue;
        categories[c]->set(key::records, Value::list(std::move(members[c])));
        categories[c]->set(key::cat_howManyUsingThis, Value::integer(static_cast<std::int64_t>(counts[c])));
    }
}

}  // namespace

// The links use an index of the list that gives the same answers as catInArrayWithUniqueID and
// catInArrayWithUniqueName (the first category wins), so that a file with many notes and
// categories does not take quadratic time.
void Document::restoreFromSaveOperationContentCategoryArray(RecordArray& noteRecords,
                                                            RecordArray& categoryRecords) {
    std::unordered_map<std::int64_t, std::size_t> byID;
    for (std::size_t c = 0; c < categoryRecords.size(); ++c)
        byID.emplace(categoryRecords[c]->intForKey(key::cat_uniqueID), c);
    linkNotes(noteRecords, categoryRecords, [&](const Record& note) {
        auto it = byID.find(note.intForKey(key::cat_uniqueID));
        return it == byID.end() ? kNoCategory : it->second;
    });
}

void Document::restoreFromSaveOperationContentUsingCategoryNameCategoryArray(RecordArray& noteRecords,
                                                                             RecordArray& categoryRecords) {
    std::unordered_map<std::string, std::size_t> byName;
    for (std::size_t c = 0; c < categoryRecords.size(); ++c) {
        if (const std::string* name = categoryRecords[c]->get(key::cat_category).asString())
            byName.emplace(*name, c);
    }
    linkNotes(noteRecords, categoryRecords, [&](const Record& note) {
        const std::string* name = note.get(key::cat_category).asString();
        if (!name) return kNoCategory;
        auto it = byName.find(*name);
        return it == byName.end() ? kNoCategory : it->second;
    });
}

// --- Writing -------------------------------------------------------------------------------------

namespace {

// How many leading entries of a note are its saved form as they stand: every entry but a last
// categoryPtr, when no other entry is one and the stored identifier is the category's. Such a
// note's snapshot shares its entries; nullopt: the saved form must be made.
std::optional<std::size_t> savedPrefix(const Record& note, std::int64_t catID) {
    static const RecordKey link(key::categoryPtr), identifier(key::cat_uniqueID);
    const auto entries = note.entries();
    std::size_t count = entries.size();
    if (count > 0 && entries[count - 1].first == link) --count;
    bool hasID = false;
    for (std::size_t i = 0; i < count; ++i) {
        const auto& [k, v] = entries[i];
        if (k == link) return std::nullopt;
        if (k == identifier) {
            if (v.kind() != Value::Kind::Int || v.toInt64() != catID) return std::nullopt;
            hasID = true;
        }
    }
    if (!hasID) return std::nullopt;
    return count;
}

// The identifier a note's category gives it (0 without one). The document's categories are
// known ahead; the note's link is read without taking a share of its target.
class CategoryIDs {
  public:
    explicit CategoryIDs(const RecordArray& categories) {
        for (const auto& cat : categories) ids_.emplace(cat.get(), cat->intForKey(key::cat_uniqueID));
    }
    std::int64_t of(const Record& note) const {
        const auto entries = note.entries();
        // Linked notes hold their link last.
        const Value& last = entries.empty() ? noneValue() : entries.back().second;
        const Record* cat = last.strongTarget();
        if (!cat || !(entries.back().first == key::categoryPtr)) {
            auto held = note.get(key::categoryPtr).asRecord();
            return held ? held->intForKey(key::cat_uniqueID) : 0;
        }
        auto it = ids_.find(cat);
        return it != ids_.end() ? it->second : cat->intForKey(key::cat_uniqueID);
    }

  private:
    std::unordered_map<const Record*, std::int64_t> ids_;
};

}  // namespace

ListPtr Document::getCopyOfContentArrayForSaveOperation(const RangeRunner& runner) const {
    auto list = ValueList::make({}, true);
    list->items.resize(notes.size());
    const CategoryIDs ids(categories);
    Record::CopyBlock block(notes.size());
    // Only reads the notes and writes the copies' own places: safe on several threads at once.
    auto copyNotes = [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end; ++i) {
            prefetchRecordsAhead(notes, i);
            const Record& note = *notes[i];
            const std::int64_t catID = ids.of(note);
            // The note's entries in their order, the category's identifier in place of a stored
            // one (or last), without the run-time link. Most notes hold that already, but for
            // their last link: their copy shares their entries. Neither kind of copy counts as a
            // change.
            if (auto prefix = savedPrefix(note, catID)) {
                list->items[i] = Value::map(block.sharedPrefix(i, note, *prefix));
                continue;
            }
            auto copy = Record::makeUncounted(true);
            copy->reserve(note.size() + 1);
            bool hasID = false;
            for (const auto& [k, v] : note.entries()) {
                if (k == key::categoryPtr) continue;
                if (k == key::cat_uniqueID) {
                    copy->appendNew(k, Value::integer(catID));
                    hasID = true;
                } else {
                    copy->appendNew(k, v);
                }
            }
            if (!hasID) copy->appendNew(key::cat_uniqueID, Value::integer(catID));
            list->items[i] = Value::map(std::move(copy));
        }
    };
    if (runner) {
        runner(notes.size(), copyNotes);
    } else {
        copyNotes(0, notes.size());
    }
    return list;
}

ListPtr Document::getCopyOfCategoryArrayForSaveOperation() const {
    auto list = ValueList::make({}, true);
    list->items.reserve(categories.size());
    for (const auto& cat : categories) {
        auto copy = Record::makeUncounted(true);
        copy->reserve(cat->size());
        for (const auto& [k, v] : cat->entries()) {
            if (k != key::records) copy->appendNew(k, v);
        }
        list->items.push_back(Value::map(std::move(copy)));
    }
    return list;
}

namespace {

// A map being made for a snapshot, as a record would be made with set() and remove(), but
// becoming one only at the end: a snapshot changes no record anyone has seen.
class SnapshotMap {
  public:
    SnapshotMap() = default;
    explicit SnapshotMap(const Record& from) : entries_(from.entries()) {}
    const Value& get(std::string_view key) const {
        for (const auto& [k, v] : entries_) {
            if (k == key) return v;
        }
        return noneValue();
    }
    void set(std::string_view key, Value value) {
        if (value.isNone()) return remove(key);
        for (auto& [k, v] : entries_) {
            if (k == key) {
                v = std::move(value);
                return;
            }
        }
        entries_.emplace_back(RecordKey(key), std::move(value));
    }
    void remove(std::string_view key) {
        std::erase_if(entries_, [&](const Record::Entry& e) { return e.first == key; });
    }
    RecordPtr record() {
        auto r = Record::makeUncounted(true);
        r->reserve(entries_.size());
        for (auto& [k, v] : entries_) r->appendNew(std::move(k), std::move(v));
        return r;
    }

  private:
    std::vector<Record::Entry> entries_;
};

}  // namespace

RecordPtr Document::layoutForSave() const {
    SnapshotMap layout;
    if (windowLayout_) {
        // Keys this release does not know stay as they were read.
        if (storedLayout) layout = SnapshotMap(*storedLayout);
        const WindowLayout& window = *windowLayout_;
        layout.set(key::windowFrame, Value::rect(window.windowFrame));
        layout.set(key::splitLeftFrame, Value::rect(window.splitLeftFrame));
        layout.set(key::splitRightFrame, Value::rect(window.splitRightFrame));
        layout.set(key::columnSizes, Value::list(window.columnSizes ? window.columnSizes : emptyList()));
        layout.set(key::columnVisibilities,
                   Value::list(window.columnVisibilities ? window.columnVisibilities : emptyList()));
    } else if (storedLayout) {
        // Without a window the stored layout is kept as it was read, so that a save from the
        // command line does not wipe the user's window set-up.
        layout = SnapshotMap(*storedLayout);
    } else {
        // An older file's layout (all zero where it had none), or a new document's.
        layout.set(key::windowFrame, Value::rect(hasLegacyWindowFrame ? legacyWindowFrame : Rect{}));
        layout.set(key::splitLeftFrame, Value::rect(hasLegacyLeftPaneFrame ? legacyLeftPaneFrame : Rect{}));
        layout.set(key::splitRightFrame,
                   Value::rect(hasLegacyRightPaneFrame ? legacyRightPaneFrame : Rect{}));
        layout.set(key::columnSizes, Value::list(emptyList()));
        layout.set(key::columnVisibilities, Value::list(emptyList()));
    }

    if (latestOrderedColumn) {
        const std::string* stored = layout.get(key::latestOrderedColumn).asString();
        if (!stored || *stored != *latestOrderedColumn) {
            layout.set(key::latestOrderedColumn, Value::string(*latestOrderedColumn));
        }
    } else {
        layout.remove(key::latestOrderedColumn);
    }
    if (latestOrderedColumnAscending) {
        const Value& stored = layout.get(key::latestOrderedColumnAscending);
        if (!(stored.kind() == Value::Kind::Bool && stored.toBool())) {
            layout.set(key::latestOrderedColumnAscending, Value::boolean(true));
        }
    } else {
        layout.remove(key::latestOrderedColumnAscending);
    }
    return layout.record();
}

Bytes Document::dataOfType(std::string_view) const {
    return encodeSaveSnapshot(saveSnapshot());
}

Value Document::saveSnapshot() const {
    return saveSnapshot({});
}

Value Document::saveSnapshot(const RangeRunner& runner) const {
    auto root = Record::makeUncounted(true);
    root->appendNew(kAppVersion, Value::integer(static_cast<std::int64_t>(kFormatVersion)));
    root->appendNew(kContentArray, Value::list(getCopyOfContentArrayForSaveOperation(runner)));
    root->appendNew(kCategoryArray, Value::list(getCopyOfCategoryArrayForSaveOperation()));
    root->appendNew(kPlatformDictionary, Value::map(layoutForSave()));
    return Value::map(root);
}

Bytes Document::encodeSaveSnapshot(const Value& snapshot) {
    return encodeKeyedArchive(snapshot);
}

namespace {

// Paths compared as the files they name (a relative path, "./" and ".." included).
std::string comparablePath(const std::string& path) {
    // If no absolute path can be formed, the path is compared as given. In the folder /home/u,
    // "./x/../a" becomes "/home/u/a" and equals that path written in full.
    std::error_code ec;
    auto abs = std::filesystem::absolute(path, ec);
    return (ec ? std::filesystem::path(path) : abs).lexically_normal().string();
}

}  // namespace

std::optional<FileStamp> Document::expectedStampForSave(const std::string& path,
                                                        const SaveOptions& saveOptions) const {
    // The stamp matters only when saving over the document's own file. For "save as" or a forced
    // save the result is empty and no comparison with the earlier version is made; whether an
    // existing file may be replaced at all is then up to the overwrite option.
    if (!saveOptions.force && fileStamp_ && !fileURL_.empty() &&
        comparablePath(fileURL_) == comparablePath(path)) {
        return fileStamp_;
    }
    return std::nullopt;
}

namespace {

// A save's checks and its backup, for either form of the content.
template <class Write>
SaveResult writeChecked(const std::string& path, const std::optional<FileStamp>& expected, bool overwrite,
                        DocumentBackups* backups, FileStamp* writtenStamp, Write&& write) {
    AtomicWriteOptions options;
    options.overwrite = overwrite;
    options.expected = expected;
    options.lockFile = true;
    // The bytes read back are the ones encoded (the atomic write compares them); what is left to
    // check is that they make a whole property list, which a pass over its object table tells
    // without decoding the document again.
    options.verifyInPasses = [](std::span<const std::uint8_t> written,
                                const std::function<void(std::span<const std::uint8_t>)>& passed,
                                std::string& why) {
        return plist::checkWrittenBinaryPlist(written, why, passed);
    };
    SaveResult result;
    if (backups) {
        options.beforeReplace = [&](std::span<const std::uint8_t> old, const FileStamp& oldStamp) {
            std::string error;
            if (!backups->keep(path, old, oldStamp, error)) result.warning = error;
        };
    }
    AtomicWriteResult written = write(options);
    result.failure = written.failure;
    if (!written) {
        result.status = written.failure == WriteFailure::ChangedOnDisk ? SaveResult::Status::ChangedOnDisk
                                                                       : SaveResult::Status::Failed;
        result.message = written.error;
        result.warning.clear();
        return result;
    }
    if (writtenStamp) *writtenStamp = written.written;
    return result;
}

// The archive's pieces go to the temporary file as they are made.
class ArchiveIntoFile : public ArchiveOutput {
  public:
    explicit ArchiveIntoFile(FileContent& file) : file_(file) {}
    bool append(Bytes& piece) override { return file_.append(piece); }

  private:
    FileContent& file_;
};

}  // namespace

SaveResult Document::writeSaveData(std::span<const std::uint8_t> bytes, const std::string& path,
                                   const std::optional<FileStamp>& expected, bool overwrite,
                                   DocumentBackups* backups, FileStamp* writtenStamp) {
    return writeChecked(
        path, expected, overwrite, backups, writtenStamp,
        [&](const AtomicWriteOptions& options) { return writeFileAtomically(path, bytes, options); });
}

SaveResult Document::writeSaveSnapshot(const Value& snapshot, const std::string& path,
                                       const std::optional<FileStamp>& expected, bool overwrite,
                                       DocumentBackups* backups, FileStamp* writtenStamp,
                                       std::uint64_t* hash) {
    return writeChecked(path, expected, overwrite, backups, writtenStamp,
                        [&](const AtomicWriteOptions& options) {
                            AtomicWriteResult written = writeFileAtomically(
                                path,
                                [&snapshot](FileContent& file) {
                                    ArchiveIntoFile output(file);
                                    return writeKeyedArchive(snapshot, output) >= 0;
                                },
                                options);
                            if (written && hash) *hash = written.contentHash;
                            return written;
                        });
}

SaveResult Document::saveToFile(const std::string& path, const SaveOptions& saveOptions) {
    const Value snapshot = saveSnapshot();
    FileStamp stamp;
    std::uint64_t hash = 0;
    SaveResult result = writeSaveSnapshot(snapshot, path, expectedStampForSave(path, saveOptions),
                                          saveOptions.overwrite, backups_, &stamp, &hash);
    if (!result) return result;
    fileURL_ = path;
    fileStamp_ = stamp;
    fileHash_ = hash;
    return result;
}

bool Document::writeToFile(const std::string& path, std::string& error) {
    SaveResult r = saveToFile(path);
    if (!r) error = r.message;
    return r.ok();
}

void Document::setFileOrigin(std::string path, std::optional<FileStamp> stamp,
                             std::optional<std::uint64_t> hash) {
    fileURL_ = std::move(path);
    fileStamp_ = stamp;
    fileHash_ = hash;
}

Document::DiskState Document::fileStateOnDisk() const {
    // The comparison is between stamps, not contents. A path without a stamp counts as NoFile,
    // since there is nothing to compare with.
    if (fileURL_.empty() || !fileStamp_) return DiskState::NoFile;
    auto now = FileStamp::ofPath(fileURL_);
    if (!now) return DiskState::Missing;
    return *now == *fileStamp_ ? DiskState::Unchanged : DiskState::Changed;
}

// --- Reading -------------------------------------------------------------------------------------

ReadResult Document::readFromData(std::span<const std::uint8_t> bytes, std::string_view) {
    using Status = ReadResult::Status;
    Value rootValue;
    std::string error;
    if (!decodeKeyedArchive(bytes, rootValue, error)) {
        return {Status::Invalid, "not a keyed archive (" + error + ")",
                translatable("Document", "It is not a Quillet document.")};
    }
    RecordPtr root = rootValue.asMap();
    const Message damaged = translatable("Document", "The document is damaged: its notes cannot be read.");
    if (!root) return {Status::Invalid, "the archive's root object is not a dictionary", damaged};

    const std::uint64_t appversion = root->unsignedForKey(kAppVersion);
    if (appversion > kFormatVersion) {
        AppSupport::sayFilecreatedWithANewerVersion(context_.alerts, context_.workspace);
        return {Status::NewerRelease, AppSupport::newerVersionAlert().messageText};
    }
    const LegacyVersionRow row = legacyVersionRow(appversion);
    using Layout = LegacyVersionRow::Layout;
    using Categories = LegacyVersionRow::Categories;

    // Everything is checked before the document changes, so a refused file leaves it as it was.
    RecordArray readNotes, readCategories;
    if (!takeRecordList(*root, kContentArray, readNotes, error)) return {Status::Invalid, error, damaged};
    if (row.categories != Categories::Fallback &&
        !takeRecordList(*root, kCategoryArray, readCategories, error)) {
        return {Status::Invalid, error, damaged};
    }

    // Layout.
    storedLayout = nullptr;
    hasLegacyWindowFrame = hasLegacyLeftPaneFrame = hasLegacyRightPaneFrame = false;
    legacyWindowFrame = legacyLeftPaneFrame = legacyRightPaneFrame = Rect{};
    switch (row.layout) {
        case Layout::WindowAndBothPanes:
            hasLegacyRightPaneFrame = true;
            legacyRightPaneFrame = legacyRect(*root, "theRightViewRect");
            [[fallthrough]];
        case Layout::WindowAndLeftPane:
            hasLegacyLeftPaneFrame = true;
            legacyLeftPaneFrame = legacyRect(*root, "theLeftViewRect");
            [[fallthrough]];
        case Layout::WindowFrame:
            hasLegacyWindowFrame = true;
            legacyWindowFrame = legacyRect(*root, "windowRec");
            break;
        case Layout::PlatformDictionary:
            // A layout entry of the wrong kind is no layout: the window keeps its default.
            storedLayout = root->get(kPlatformDictionary).asMap();
            break;
        case Layout::None:
            break;
    }
    latestOrderedColumn.reset();
    latestOrderedColumnAscending = false;
    if (storedLayout) {
        latestOrderedColumn = storedLayout->stringForKey(key::latestOrderedColumn);
        if (latestOrderedColumn) {
            latestOrderedColumnAscending = storedLayout->boolForKey(key::latestOrderedColumnAscending);
        }
    }

    // Notes.
    if (row.allMadeEditable) {
        for (auto& note : readNotes) note->set(key::isEditable, Value::boolean(true));
    }
    releaseLinks(notes);
    notes = std::move(readNotes);
    if (row.datesReset) {
        for (auto& note : notes) {
            // The clock is read anew for each value, as the macOS release did.
            note->set(key::creationDate, Value::date(now().seconds));
            note->set(key::modificationDate, Value::date(now().seconds));
        }
    }

    // Categories.
    if (row.categories != Categories::Fallback) categories = std::move(readCategories);
    if (observer_) observer_->categoriesRead(row.categories, categories);

    // Links.
    if (row.link == LegacyVersionRow::Link::ByName) {
        restoreFromSaveOperationContentUsingCategoryNameCategoryArray(notes, categories);
    } else {
        restoreFromSaveOperationContentCategoryArray(notes, categories);
    }
    if (observer_) observer_->contentReplaced();
    appversionRead_ = appversion;
    updateChangeCount(ChangeType::Cleared);
    return {};
}

void Document::replaceContent(RecordArray newNotes, RecordArray newCategories) {
    // Only the notes that leave drop their links: those that stay are the same records.
    std::unordered_set<const Record*> staying;
    staying.reserve(newNotes.size());
    for (const auto& note : newNotes) staying.insert(note.get());
    RecordArray leaving;
    for (auto& note : notes) {
        if (!staying.contains(note.get())) leaving.push_back(note);
    }
    releaseLinks(leaving);
    notes = std::move(newNotes);
    categories = std::move(newCategories);
    if (observer_) {
        // The category list follows the categories as it does after a read.
        observer_->categoriesRead(LegacyVersionRow::Categories::AsStored, categories);
        observer_->contentReplaced();
    }
}

ReadResult Document::readFromFile(const std::string& path) {
    Bytes bytes;
    std::string error;
    FileStamp stamp;
    if (!readWholeFile(path, bytes, error, &stamp)) {
        return {ReadResult::Status::Invalid, "cannot open \"" + path + "\": " + error,
                translatable("Document", "The file cannot be read: %1.").arg(error)};
    }
    ReadResult result = readFromData(bytes);
    if (result.status == ReadResult::Status::Invalid) {
        result.message = "cannot open \"" + path + "\": " + result.message;
    }
    if (result) setFileOrigin(path, stamp, contentHash(bytes));
    return result;
}

}  // namespace quillet
