#pragma once

// Case-insensitive search in a note's title and body text. Letter case is ignored by full
// Unicode case folding; accents count (é does not match e), canonically equivalent spellings
// match each other, and a match never ends inside a character that carries combining marks.
//
// A note's folded title and body text are kept between searches and made again only when the
// title or the body data changes, so a keystroke costs a substring search per note, not a
// decoding of every body.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/value/Value.h"

namespace quillet {

// Text folded for searching: case-folded, canonically composed, as UTF-8.
std::string foldForSearch(std::u16string_view text);
std::string foldForSearch(std::string_view utf8);

// Whether `haystack` contains `needle`, both folded. An empty needle is contained everywhere.
bool containsFolded(std::string_view haystack, std::string_view needle);
// Where the first match at or after `from` starts; npos when there is none.
std::size_t findFolded(std::string_view haystack, std::string_view needle, std::size_t from = 0);

class NoteSearchCache {
  public:
    // The characters of a note body (its `dataBody` bytes); empty for a body that cannot be read.
    using PlainTextFunction = std::function<std::u16string(const Bytes&)>;

    // The body reader the application uses.
    static PlainTextFunction defaultPlainText();

    explicit NoteSearchCache(PlainTextFunction plainText = defaultPlainText());
    ~NoteSearchCache();
    NoteSearchCache(const NoteSearchCache&) = delete;
    NoteSearchCache& operator=(const NoteSearchCache&) = delete;

    // Whether the note's title or body text contains the folded needle. The title is tried
    // first; the body is decoded only when the title does not match. An empty needle is
    // contained in every note.
    bool noteContains(const Record& note, std::string_view foldedNeedle);

    // Whether a note may be shown at all before its texts are searched (called on the calling
    // thread, before any search).
    using Admission = std::function<bool(const Record& note)>;

    // The answers of noteContains for a whole list at once: `passes[i]` for `notes[i]` (a null
    // note fails, as does one `admit` turns away, which is then not searched). The same answers
    // as asking note by note; long lists are searched on several threads, bodies are decoded
    // on the calling thread only (but for bodies handed to prepare()).
    // `meanwhile`, when set, is run once on the calling thread while the other threads search.
    // `admitTag` names what `admit` tests: when the list, the tag and every record are as they
    // were at the last call and the needle holds the last one, only the notes that passed then
    // are searched.
    void matchAll(const std::vector<RecordPtr>& notes, std::string_view foldedNeedle, const Admission& admit,
                  std::vector<char>& passes, const std::function<void()>& meanwhile = {},
                  std::string_view admitTag = {});
    // Threads matchAll may use, the calling one included (at least 1), and the shortest list it
    // splits among them.
    void setThreads(unsigned threads, std::size_t minimumPerThread);
    // When set, matchAll answers a list of at least `fromNotes` notes at once with what is
    // ready: a note whose title does not match and whose body is still being made ahead
    // (prepare()) fails for now and is counted in unanswered(), for a later matchAll to answer.
    // For a window, which searches again once the bodies are made; off by default. Shorter
    // lists are always answered in full: waiting for their bodies takes no time worth saving.
    static constexpr std::size_t kReadyOnlyFrom = 16384;
    void setAnswersOnlyWhatIsReady(bool readyOnly, std::size_t fromNotes = kReadyOnlyFrom) {
        readyOnly_ = readyOnly;
        readyOnlyFrom_ = fromNotes;
    }
    bool answersOnlyWhatIsReady() const { return readyOnly_; }
    // Notes the last matchAll left unanswered.
    std::size_t unanswered() const { return unanswered_; }
    // Whether a preparation is under way: pieces of the list are still to come (a preparation
    // not taken on for half a second counts as given up), or bodies handed over are being made.
    bool preparing() const;

    // Getting ready for the first search: the folded texts of the notes are made ahead, the
    // bodies on a few threads of the cache's own. Each call takes up to `count` more notes of the
    // list from `next` on (reading them and folding their titles here, on the calling thread)
    // and hands their bodies to those threads; it returns false once the list is through. The body
    // reader must then be safe to call on several threads at once. Searches meanwhile give the
    // same answers: they take the texts made so far and make the others themselves, on all
    // their threads.
    bool prepare(const std::vector<RecordPtr>& notes, std::size_t& next, std::size_t count);
    // The same in the order `order` gives (indexes into `notes`, each at most once; `next`
    // counts places in it), so that what the user sees first is ready first. Indexes past the
    // end of the list are passed over.
    bool prepare(const std::vector<RecordPtr>& notes, const std::vector<std::uint32_t>& order,
                 std::size_t& next, std::size_t count);
    // The most threads prepare() makes bodies on.
    static constexpr unsigned kMostPreparingThreads = 3;
    // Waits until every body handed over is made (for benchmarks and tests).
    void waitUntilPrepared();
    // Bodies made ahead so far.
    std::size_t bodiesPrepared() const;
    // Bytes held for searching: folded texts, entries and their index; and the bytes of the
    // folded texts themselves (for benchmarks).
    std::size_t memoryUsed() const;
    std::size_t foldedBytes() const;

    // Forgets notes other than those listed, once there are more entries than notes.
    void prune(const std::vector<RecordPtr>& live);
    void clear();
    std::size_t size() const { return entries_.size(); }
    // How many bodies searches have decoded since the cache was made (for tests and benchmarks).
    std::size_t bodiesDecoded() const { return bodiesDecoded_; }
    // How many notes were searched, not answered from what earlier searches found.
    std::size_t notesScanned() const { return notesScanned_; }

  private:
    static constexpr std::uint32_t kNoEntry = UINT32_MAX;
    // A body handed to the preparing threads. Whoever takes it first makes its text: a thread
    // (Taken, then Made) or a search that cannot wait (Claimed); a search that finds it Taken
    // makes it again for itself.
    struct Job {
        enum State : int { Waiting, Taken, Made, Claimed };
        std::shared_ptr<const Bytes> body;
        std::string folded;
        std::atomic<int> state{Waiting};
    };
    class Preparer;
    // What a keystroke reads comes first, within the first cache lines.
    struct Entry {
        // The record change count when the entry was last compared with its note.
        std::uint64_t freshAt = 0;
        // Needles (by id) this note is known to contain, and not to contain; 0 for none.
        std::uint32_t containsId = 0;
        std::uint32_t lacksId = 0;
        // Where the needle `containsId` was first found (positions past 4 GiB are cut down,
        // which only makes a later search start earlier).
        std::uint32_t containsPos = 0;
        bool containsInTitle = false;
        // The body has bytes (known without a look at them, which would be a cache miss).
        bool hasBody = false;
        bool hasTitle = false;
        bool bodyKnown = false;
        std::string title;
        std::string body;
        // The body being made ahead, if any.
        Job* job = nullptr;
        const Record* record = nullptr;
        // The entry asked for after this one last time: passes over a list come in the same
        // order, so the next entry is found without hashing.
        std::uint32_t next = kNoEntry;
        // Fingerprint of the title the folded one was made from: checking it reads only the
        // note's own title, not a copy kept here.
        std::size_t titleHash = 0;
        std::size_t titleSize = 0;
        // The body the text was made from, held so that its address identifies it.
        std::shared_ptr<const Bytes> bodySource;
    };
    // Recent needles, for answering from what is known: a note that lacks "mee" lacks "meet",
    // a note that contains "meet" contains "mee".
    static constexpr std::size_t kRecent = 32;
    struct RecentNeedle {
        std::uint32_t id = 0;
        std::string text;
        bool withinCurrent = false;       // the current needle contains it...
        std::size_t offsetInCurrent = 0;  // ...first at this offset
        bool containsCurrent = false;     // it contains the current needle
    };

    enum class Answer : char { No, Yes, NeedsBody };
    struct Tally {
        std::size_t scanned = 0, decoded = 0;
    };

    bool piecesUnderWay() const;
    Entry& entryFor(const Record& note);
    std::uint32_t slotFor(const Record* note);
    void useNeedle(std::string_view needle);
    // Reads only the note, the entry and the needles: safe on several threads for distinct
    // entries. Without `mayDecode` a note whose body would have to be decoded is left
    // unanswered (NeedsBody) and nothing about it is recorded, unless its body was handed to
    // the preparing thread (whose reader is safe on any thread).
    Answer search(Entry& e, const Record& note, bool mayDecode, Tally& tally);
    static bool refresh(Entry& e, const Record& note);
    // Takes a body made ahead, or claims it to make it now; false when it is still being made
    // and `mayDecode` is false, or when a thread is making it and `waitForThread` is false.
    bool takePrepared(Entry& e, bool mayDecode, bool waitForThread);
    std::string foldedBody(const Bytes& body) const;
    // Once the thread is through, moves what it made into the entries and lets the jobs go.
    void absorbPrepared();

    PlainTextFunction plainText_;
    std::vector<Entry> entries_;
    std::unordered_map<const Record*, std::uint32_t> index_;
    std::uint32_t last_ = kNoEntry;
    RecentNeedle recent_[kRecent];
    std::uint32_t needleId_ = 0;  // the current needle's
    std::uint32_t lastId_ = 0;    // the newest id given out
    std::string needle_;
    std::size_t bodiesDecoded_ = 0;
    std::size_t notesScanned_ = 0;
    // The list matchAll saw last and the entry of each of its notes: the same list again needs
    // no hashing.
    std::vector<const Record*> lastNotes_;
    std::vector<std::uint32_t> lastSlots_;
    bool lastHasDuplicates_ = false;
    // The same for the list prepare() is going through, piece by piece.
    std::vector<const Record*> preparedNotes_;
    std::vector<std::uint32_t> preparedSlots_;
    std::vector<char> preparedTaken_;
    bool preparedHasDuplicates_ = false;
    std::size_t preparedCount_ = 0;  // places of the list set so far
    // The answers of the last few matchAll calls, newest last, all for the list, the admission
    // and the record change count below.
    static constexpr std::size_t kRemembered = 12;
    struct Remembered {
        std::string needle;
        std::vector<char> passes;
    };
    std::vector<Remembered> remembered_;
    std::string lastAdmitTag_;
    bool lastAdmitted_ = false;
    bool lastValid_ = false;
    std::uint64_t lastChanges_ = 0;
    // The record change count the current pass works at.
    std::uint64_t changes_ = 0;
    bool readyOnly_ = false;
    std::size_t readyOnlyFrom_ = kReadyOnlyFrom;
    bool readyOnlyNow_ = false;   // for the pass under way
    bool waitForPieces_ = false;  // the same, for notes prepare() has not reached
    // Where prepare() is in its list.
    bool piecesLeft_ = false;
    std::chrono::steady_clock::time_point lastPiece_{};
    std::size_t unanswered_ = 0;
    unsigned threads_ = 4;
    std::size_t minimumPerThread_ = 4096;
    // Declared before the thread that works on them, so that it stops first.
    std::vector<std::unique_ptr<std::vector<Job>>> batches_;
    std::unique_ptr<Preparer> preparer_;
    std::size_t preparedBefore_ = 0;  // by threads that are gone
};

}  // namespace quillet
