#pragma once

// One Quillet document: its notes, its categories and the window layout stored with them, read
// from and written to the keyed-archive file format (every older version is read, the current
// one, 40000, is written).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/platform/Alert.h"
#include "core/platform/AtomicFile.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Workspace.h"
#include "core/storage/LegacyVersions.h"
#include "core/storage/Records.h"
#include "core/storage/WindowLayout.h"
#include "core/util/Message.h"
#include "core/value/Value.h"

namespace quillet {

class DocumentBackups;

// How a change affects the change count (the platform's NSDocumentChangeType).
enum class ChangeType { Done, Undone, Redone, Cleared };

struct ReadResult {
    enum class Status {
        Ok,
        NewerRelease,  // written by a newer release: the alert was shown, nothing was taken over
        Invalid,       // not readable: `message` says why, nothing was taken over
    };
    ReadResult() = default;
    ReadResult(Status s, std::string m, Message r = {})
        : status(s), message(std::move(m)), reason(std::move(r)) {}

    Status status = Status::Ok;
    std::string message;
    // Why, as the user reads it in the window's language (empty: `message` is all there is).
    Message reason;

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }
    // What an alert's detail line says.
    Message userReason() const { return reason.empty() ? plainText(message) : reason; }
};

struct SaveResult {
    enum class Status {
        Ok,
        ChangedOnDisk,  // another program wrote the file since it was read: nothing was written
        Failed,         // `message` names the file and the reason; the old file is as it was
    };
    Status status = Status::Ok;
    WriteFailure failure = WriteFailure::None;
    std::string message;
    // Set when the file was saved but its backup could not be kept.
    std::string warning;

    bool ok() const { return status == Status::Ok; }
    explicit operator bool() const { return ok(); }
};

struct SaveOptions {
    // Replaces the file even when another program changed it since it was read ("keep mine").
    bool force = false;
    // False: an existing file is never replaced.
    bool overwrite = true;
};

// What a document uses from the rest of the system.
struct DocumentContext {
    MainQueue& mainQueue;
    AlertPresenter& alerts;
    Workspace& workspace;
    // The current time; null means the system clock. Tests inject their own.
    std::function<Date()> clock;
};

// What a document tells the note list working on it. Reading a file replaces the notes and the
// categories; the categories are handed over before the notes are linked to them, so that those of
// older releases can be brought up to date by the category list.
class DocumentObserver {
  public:
    virtual ~DocumentObserver() = default;
    virtual void categoriesRead(LegacyVersionRow::Categories treatment, RecordArray& categories) = 0;
    // The notes and categories were replaced and linked.
    virtual void contentReplaced() = 0;
};

class Document {
  public:
    static constexpr std::uint64_t kFormatVersion = 40000;

    explicit Document(DocumentContext context);
    ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // --- Persistent state ---------------------------------------------------------------
    RecordArray notes;       // in document order
    RecordArray categories;  // in list order
    // The stored layout map as read (version 30100 and later); null for a new document.
    RecordPtr storedLayout;
    // The column of the last ordering of the note table and its direction.
    std::optional<std::string> latestOrderedColumn;
    bool latestOrderedColumnAscending = false;
    // Layout taken from files older than 30100, applied once by the window.
    Rect legacyWindowFrame;
    bool hasLegacyWindowFrame = false;
    Rect legacyLeftPaneFrame;
    bool hasLegacyLeftPaneFrame = false;
    Rect legacyRightPaneFrame;
    bool hasLegacyRightPaneFrame = false;

    // The note list working on this document (one at most); null detaches it.
    void setObserver(DocumentObserver* observer) { observer_ = observer; }

    // --- Reading and writing --------------------------------------------------------------
    // The file's bytes in the current format. Never fails.
    Bytes dataOfType(std::string_view typeName = {}) const;
    // The archive's root as dataOfType encodes it, made of copies of the records (their values are
    // shared, not copied), so that another thread can encode it while the document changes.
    Value saveSnapshot() const;
    // Runs work(begin, end) over ranges that cover [0, count), perhaps on several threads at once
    // (each range touches only its own indexes).
    using RangeRunner =
        std::function<void(std::size_t count, const std::function<void(std::size_t, std::size_t)>& work)>;
    // The same, the notes copied by `runner`.
    Value saveSnapshot(const RangeRunner& runner) const;
    // The bytes of a snapshot; any thread.
    static Bytes encodeSaveSnapshot(const Value& snapshot);
    // Replaces the document's content with the file's. On anything but Ok nothing is taken over.
    ReadResult readFromData(std::span<const std::uint8_t> bytes, std::string_view typeName = {});
    // The same for a file on disk; failures name the file.
    ReadResult readFromFile(const std::string& path);
    // Puts merged content in place of the notes and categories (see linkMergedContent): the note
    // list working on the document follows. Records that stay keep their links; the change count
    // is left to the caller.
    void replaceContent(RecordArray newNotes, RecordArray newCategories);
    // Saves atomically (see writeFileAtomically): the written file is read back and decoded
    // before it replaces the old one. Saving to the file the document came from refuses with
    // ChangedOnDisk when another program changed it since (unless forced). Before an older
    // version is replaced it is kept among the backups, when the document has them. After a
    // save the document belongs to `path`.
    SaveResult saveToFile(const std::string& path, const SaveOptions& options = {});
    // The two halves of saveToFile for a save whose writing runs on another thread: the stamp the
    // file must still have (none: replace whatever is there), and the checked, atomic write that
    // keeps the replaced version among `backups` (any thread; `written` receives the new stamp).
    // The caller then makes the document belong to the file with setFileOrigin.
    std::optional<FileStamp> expectedStampForSave(const std::string& path, const SaveOptions& options) const;
    static SaveResult writeSaveData(std::span<const std::uint8_t> bytes, const std::string& path,
                                    const std::optional<FileStamp>& expected, bool overwrite,
                                    DocumentBackups* backups, FileStamp* written);
    // The same for a snapshot (saveSnapshot), encoded straight into the file as it is written:
    // the bytes are never held whole. `hash` receives the contentHash of what was written.
    static SaveResult writeSaveSnapshot(const Value& snapshot, const std::string& path,
                                        const std::optional<FileStamp>& expected, bool overwrite,
                                        DocumentBackups* backups, FileStamp* written, std::uint64_t* hash);
    // saveToFile with the default options. On failure returns false and sets `error`.
    bool writeToFile(const std::string& path, std::string& error);

    // The file the document was last read from or saved to ("" for none), the stamp it had then
    // (none for a file not on disk yet) and the hash of its bytes (contentHash; none when not
    // known).
    const std::string& fileURL() const { return fileURL_; }
    const std::optional<FileStamp>& fileStamp() const { return fileStamp_; }
    const std::optional<std::uint64_t>& fileHash() const { return fileHash_; }
    // Makes the document belong to `path` as it was when it had `stamp` and held bytes of `hash`
    // (a recovered journal, a save written on another thread).
    void setFileOrigin(std::string path, std::optional<FileStamp> stamp,
                       std::optional<std::uint64_t> hash = std::nullopt);
    enum class DiskState { Unchanged, Changed, Missing, NoFile };
    // Whether the file on disk is still the one read or saved last.
    DiskState fileStateOnDisk() const;
    // Where older versions go before a save replaces them; null (the default) keeps none.
    void setBackups(DocumentBackups* backups) { backups_ = backups; }
    DocumentBackups* backups() const { return backups_; }

    // The release number of the file last read (0 for a new document).
    std::uint64_t appversionRead() const { return appversionRead_; }

    ListPtr getCopyOfContentArrayForSaveOperation(const RangeRunner& runner = {}) const;
    ListPtr getCopyOfCategoryArrayForSaveOperation() const;
    // Links notes to categories by the notes' stored cat_uniqueID, rebuilding every category's
    // `records` and count.
    void restoreFromSaveOperationContentCategoryArray(RecordArray& noteRecords, RecordArray& categoryRecords);
    // The same by the notes' stored category name (oldest files).
    void restoreFromSaveOperationContentUsingCategoryNameCategoryArray(RecordArray& noteRecords,
                                                                       RecordArray& categoryRecords);

    // The first category of the list with that identifier (a missing one reads 0), or null.
    static RecordPtr catInArrayWithUniqueID(const RecordArray& categoryRecords, std::int64_t uniqueID);
    // The first category whose name is exactly `name` (case-sensitive, no normalisation), or null.
    static RecordPtr catInArrayWithUniqueName(const RecordArray& categoryRecords,
                                              const std::optional<std::string>& name);

    static bool autosavesInPlace() { return true; }
    bool shouldRunSavePanelWithAccessoryView() const { return false; }

    // --- Change count -------------------------------------------------------------------------
    void updateChangeCount(ChangeType change);
    bool isDocumentEdited() const { return changeCount_ != 0; }
    // Called after every change of the change count (autosave and the edit journal follow it).
    void setChangeCountObserver(std::function<void(ChangeType)> observer) {
        changeCountObserver_ = std::move(observer);
    }
    // A change the user sees: the same as updateChangeCount(ChangeType::Done).
    void markEdited() { updateChangeCount(ChangeType::Done); }

    // --- Window layout -------------------------------------------------------------------------
    // The layout the window showing this document handed over last; a save writes it. Without
    // one (no window, the command-line tool) the stored layout is saved as it was read. The
    // window sets it whenever its layout changes and clears it when it goes.
    void setWindowLayout(std::optional<WindowLayout> layout) { windowLayout_ = std::move(layout); }
    const std::optional<WindowLayout>& windowLayout() const { return windowLayout_; }

    // --- Services -------------------------------------------------------------------------------
    Date now() const;
    MainQueue& mainQueue() const { return context_.mainQueue; }
    AlertPresenter& alerts() const { return context_.alerts; }
    Workspace& workspace() const { return context_.workspace; }
    const DocumentContext& context() const { return context_; }

  private:
    RecordPtr layoutForSave() const;
    static void releaseLinks(RecordArray& list);

    DocumentContext context_;
    std::optional<WindowLayout> windowLayout_;
    DocumentObserver* observer_ = nullptr;
    long changeCount_ = 0;
    std::function<void(ChangeType)> changeCountObserver_;
    std::uint64_t appversionRead_ = 0;
    std::string fileURL_;
    std::optional<FileStamp> fileStamp_;
    std::optional<std::uint64_t> fileHash_;
    DocumentBackups* backups_ = nullptr;
};

}  // namespace quillet
