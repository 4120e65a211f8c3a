#include "core/filter/NoteSearch.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__linux__)
#endif

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

#include "core/filter/ParallelFor.h"
#include "core/platform/FileSystem.h"
#include "core/text/Body.h"
#include "core/value/RecordPrefetch.h"

namespace quillet {

namespace {

constexpr std::string_view kName = "name";
constexpr std::string_view kDataBody = "dataBody";

std::string foldUnicode(icu::UnicodeString text) {
    // Canonical caseless form: decompose, fold, then compose again so that equal texts are
    // equal byte strings.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = U_SUCCESS(status) ? icu::Normalizer2::getNFCInstance(status) : nullptr;
    if (U_SUCCESS(status) && nfd && !nfd->isNormalized(text, status)) {
        status = U_ZERO_ERROR;
        text = nfd->normalize(text, status);
    }
    text.foldCase(U_FOLD_CASE_DEFAULT);
    status = U_ZERO_ERROR;
    if (nfc && !nfc->isNormalized(text, status)) {
        status = U_ZERO_ERROR;
        icu::UnicodeString composed = nfc->normalize(text, status);
        if (U_SUCCESS(status)) text = std::move(composed);
    }
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isAsciiWithoutUpper(std::string_view s) {
    for (unsigned char c : s) {
        if (c >= 0x80 || (c >= 'A' && c <= 'Z')) return false;
    }
    return true;
}

}  // namespace

std::string foldForSearch(std::u16string_view text) {
    // Body texts are mostly ASCII, whose folding is lower-casing. Only the stretches with other
    // characters go through ICU, each with the ASCII character before it (which may compose
    // with the marks after it). Every ASCII character starts a normalization segment and
    // folds on its own, so the pieces give the same bytes as folding the whole text.
    const std::size_t n = text.size();
    const char16_t* const s = text.data();
    std::string out(n, '\0');
    char* o = out.data();
    std::size_t w = 0;
    std::size_t i = 0;
    while (i < n) {
#if defined(__SSE2__)
        if (n - i >= 16) {
            // Sixteen characters at a time while they are ASCII.
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 8));
            const __m128i above =
                _mm_and_si128(_mm_or_si128(lo, hi), _mm_set1_epi16(static_cast<short>(0xFF80)));
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(above, _mm_setzero_si128())) == 0xFFFF) {
                const __m128i bytes = _mm_packus_epi16(lo, hi);
                const __m128i upper = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('A' - 1)),
                                                    _mm_cmplt_epi8(bytes, _mm_set1_epi8('Z' + 1)));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(o + w),
                                 _mm_add_epi8(bytes, _mm_and_si128(upper, _mm_set1_epi8(0x20))));
                w += 16;
                i += 16;
                continue;
            }
        }
#endif
        const unsigned c = s[i];
        if (c < 0x80) {
            o[w++] = static_cast<char>(c - 'A' < 26u ? c + 0x20 : c);
            ++i;
            continue;
        }
        std::size_t start = i;
        if (i > 0 && s[i - 1] < 0x80) {
            --start;
            --w;
        }
        std::size_t end = i;
        while (end < n && s[end] >= 0x80) ++end;
        const std::string folded =
            foldUnicode(icu::UnicodeString(s + start, static_cast<int32_t>(end - start)));
        if (w + folded.size() + (n - end) > out.size()) {
            out.resize(w + folded.size() + (n - end));
            o = out.data();
        }
        std::memcpy(o + w, folded.data(), folded.size());
        w += folded.size();
        i = end;
    }
    out.resize(w);
    return out;
}

std::string foldForSearch(std::string_view utf8) {
    // Most titles and search texts are plain ASCII; folding those is lower-casing.
    if (isAsciiWithoutUpper(utf8)) return std::string(utf8);
    bool ascii = true;
    for (unsigned char c : utf8) ascii = ascii && c < 0x80;
    if (ascii) {
        std::string out(utf8);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    return foldUnicode(
        icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<int32_t>(utf8.size()))));
}

namespace {

// How common a byte is in folded text, roughly (letters by their frequency in European text,
// the blank most common, bytes outside ASCII rare). The search looks for the rarest byte of
// the needle with memchr, which skips through text far faster than comparing at every place.
std::uint8_t commonness(unsigned char c) {
    static const std::uint8_t letters[26] = {
        /*a*/ 80, 15, 28, 42, /*e*/ 120, 22,       20, 60, 70, 2,  8, 40, 24,
        /*n*/ 67, 75, 19, 1,  60,        /*s*/ 63, 90, 28, 10, 24, 2, 20, 1};
    if (c >= 'a' && c <= 'z') return letters[c - 'a'];
    if (c == ' ') return 160;
    if (c == '.' || c == ',' || c == '\n') return 12;
    if (c >= '0' && c <= '9') return 6;
    if (c < 0x80) return 4;
    return 3;
}

bool endsOnCharacterBoundary(std::string_view haystack, std::size_t end) {
    if (end >= haystack.size() || static_cast<unsigned char>(haystack[end]) < 0x80) return true;
    UChar32 c;
    int32_t i = static_cast<int32_t>(end);
    U8_NEXT(reinterpret_cast<const uint8_t*>(haystack.data()), i, static_cast<int32_t>(haystack.size()), c);
    return c < 0 || !u_hasBinaryProperty(c, UCHAR_GRAPHEME_EXTEND);
}

}  // namespace

bool containsFolded(std::string_view haystack, std::string_view needle) {
    return findFolded(haystack, needle) != std::string_view::npos;
}

std::size_t findFolded(std::string_view haystack, std::string_view needle, std::size_t from) {
    if (from > haystack.size()) return std::string_view::npos;
    if (needle.empty()) return from;
    if (needle.size() > haystack.size() - from) return std::string_view::npos;
    // The two rarest places of the needle.
    std::size_t anchor = 0, second = needle.size() > 1 ? 1 : 0;
    auto rarity = [&](std::size_t i) { return commonness(static_cast<unsigned char>(needle[i])); };
    if (second != anchor && rarity(second) < rarity(anchor)) std::swap(anchor, second);
    for (std::size_t i = 2; i < needle.size(); ++i) {
        if (rarity(i) < rarity(anchor)) {
            second = anchor;
            anchor = i;
        } else if (rarity(i) < rarity(second)) {
            second = i;
        }
    }
    const char* const base = haystack.data();
    const std::size_t lastStart = haystack.size() - needle.size();
    // A match must end on a character boundary: "e" is not found in an e with a combining
    // accent that has no composed form.
    auto matchesAt = [&](std::size_t start) {
        return std::memcmp(base + start, needle.data(), needle.size()) == 0 &&
               endsOnCharacterBoundary(haystack, start + needle.size());
    };
    std::size_t start = from;
#if defined(__SSE2__)
    if (needle.size() > 1) {
        // Sixteen places at a time, keeping those that hold both rare bytes where the needle has
        // them; far fewer candidates than places holding one of them.
        const __m128i first = _mm_set1_epi8(needle[anchor]), other = _mm_set1_epi8(needle[second]);
        for (; start <= lastStart && lastStart - start >= 15; start += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + start + anchor));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + start + second));
            auto mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, other))));
            while (mask) {
                const std::size_t at = start + static_cast<std::size_t>(__builtin_ctz(mask));
                if (matchesAt(at)) return at;
                mask &= mask - 1;
            }
        }
        for (; start <= lastStart; ++start) {
            if (base[start + anchor] == needle[anchor] && base[start + second] == needle[second] &&
                matchesAt(start))
                return start;
        }
        return std::string_view::npos;
    }
#endif
    // Candidate places of the anchor byte: from `anchor` to the last place a match could hold it.
    const char a = needle[anchor];
    const char* p = base + start + anchor;
    const char* const last = base + lastStart + anchor;
    while (p <= last) {
        p = static_cast<const char*>(std::memchr(p, a, static_cast<std::size_t>(last - p) + 1));
        if (!p) return std::string_view::npos;
        const std::size_t at = static_cast<std::size_t>(p - anchor - base);
        if (matchesAt(at)) return at;
        ++p;
    }
    return std::string_view::npos;
}

// The thread that makes bodies' folded texts ahead of the first search, batch after batch.
class NoteSearchCache::Preparer {
  public:
    Preparer(const NoteSearchCache& cache, unsigned threads) : cache_(cache) {
        for (unsigned k = 0; k < threads; ++k) threads_.emplace_back([this] { run(); });
    }
    ~Preparer() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        stopping_.store(true, std::memory_order_relaxed);
        wake_.notify_all();
        for (std::thread& t : threads_) t.join();
    }
    Preparer(const Preparer&) = delete;
    Preparer& operator=(const Preparer&) = delete;

    void hand(std::vector<Job>* batch) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(batch);
            ++pending_;
        }
        wake_.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        idle_.wait(lock, [&] { return pending_ == 0; });
    }
    bool idle() {
        std::lock_guard<std::mutex> lock(mutex_);
        return pending_ == 0;
    }
    std::size_t made() const { return made_.load(std::memory_order_relaxed); }

  private:
    void run() {
        // Work for later: on a busy or single core the main thread goes first.
        lowerCurrentThreadPriority();
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
            if (stop_) return;
            std::vector<Job>* batch = queue_.front();
            queue_.pop_front();
            lock.unlock();
            for (Job& job : *batch) {
                if (stopping_.load(std::memory_order_relaxed)) break;
                int expected = Job::Waiting;
                if (!job.state.compare_exchange_strong(expected, Job::Taken, std::memory_order_acq_rel))
                    continue;
                try {
                    job.folded = cache_.foldedBody(*job.body);
                    job.state.store(Job::Made, std::memory_order_release);
                    made_.fetch_add(1, std::memory_order_relaxed);
                } catch (...) {
                    job.state.store(Job::Waiting, std::memory_order_release);  // a search makes it
                }
            }
            lock.lock();
            if (--pending_ == 0) idle_.notify_all();
        }
    }

    const NoteSearchCache& cache_;
    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::vector<Job>*> queue_;
    std::size_t pending_ = 0;
    bool stop_ = false;
    std::atomic<bool> stopping_{false};
    std::atomic<std::size_t> made_{0};
    std::vector<std::thread> threads_;  // last: start once the rest is set up
};

namespace {
// Threads that make the bodies' texts ahead, each on a batch of its own: a few, so that a large
// document is ready within a second or two, leaving cores to the rest of the desktop.
unsigned preparingThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(cores > 1 ? cores - 1 : 1u, 1u, NoteSearchCache::kMostPreparingThreads);
}
}  // namespace

NoteSearchCache::~NoteSearchCache() = default;

std::string NoteSearchCache::foldedBody(const Bytes& body) const {
    std::string text = foldForSearch(std::u16string_view(plainText_(body)));
    // An unreadable or empty text is remembered as one NUL, which no typed text holds.
    if (text.empty()) text.push_back('\0');
    return text;
}

bool NoteSearchCache::takePrepared(Entry& e, bool mayDecode, bool waitForThread) {
    Job* job = e.job;
    if (!job) return true;
    int state = job->state.load(std::memory_order_acquire);
    if (state != Job::Made) {
        if (!mayDecode) return false;
        if (state == Job::Waiting &&
            job->state.compare_exchange_strong(state, Job::Claimed, std::memory_order_acq_rel)) {
            e.job = nullptr;  // made here, now
            return true;
        }
        // A preparing thread is making it: left for the end of the pass, when it is most likely
        // made. The thread runs at a low priority and may be waiting for a core, so it is given
        // a moment, then the text is made here again.
        if (state == Job::Taken && !waitForThread) return false;
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
        while ((state = job->state.load(std::memory_order_acquire)) == Job::Taken &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::yield();
        if (state != Job::Made) {
            e.job = nullptr;
            return true;
        }
    }
    if (job->body.get() == e.bodySource.get()) e.body = std::move(job->folded);
    job->body.reset();
    e.job = nullptr;
    return true;
}

void NoteSearchCache::absorbPrepared() {
    if (!preparer_ || !preparer_->idle()) return;
    preparedBefore_ += preparer_->made();
    preparer_.reset();
    for (Entry& e : entries_) {
        if (e.job) takePrepared(e, true, true);
    }
    batches_.clear();
}

bool NoteSearchCache::prepare(const std::vector<RecordPtr>& notes, std::size_t& next, std::size_t count) {
    return prepare(notes, {}, next, count);
}

bool NoteSearchCache::prepare(const std::vector<RecordPtr>& notes, const std::vector<std::uint32_t>& order,
                              std::size_t& next, std::size_t count) {
    const std::uint64_t changes = Record::changeCount();
    const std::size_t places = order.empty() ? notes.size() : order.size();
    const std::size_t end = std::min(places, next + count);
    if (next == 0) {
        // Room for every note at once: growing the table on the way would take one piece long.
        entries_.reserve(std::max(entries_.size(), notes.size()) + 64);
        index_.reserve(std::max(index_.size(), notes.size()) + 64);
        // The list as the first search will see it, in the list's own order whatever the order
        // of the pieces, so that it needs no hashing.
        preparedNotes_.assign(notes.size(), nullptr);
        preparedSlots_.assign(notes.size(), kNoEntry);
        preparedTaken_.clear();
        preparedHasDuplicates_ = false;
        preparedCount_ = 0;
    }
    std::vector<std::uint32_t> wanted;
    for (; next < end; ++next) {
        const std::size_t at = order.empty() ? next : order[next];
        if (at >= notes.size()) continue;
        const Record* note = notes[at].get();
        // Set once per place: a list that changed between the pieces is not taken for the list.
        const bool listed =
            at < preparedNotes_.size() && !preparedNotes_[at] && preparedSlots_[at] == kNoEntry;
        if (listed) ++preparedCount_;
        if (!note) continue;
        const std::uint32_t slot = slotFor(note);
        if (listed) {
            preparedNotes_[at] = note;
            preparedSlots_[at] = slot;
            if (preparedTaken_.size() <= slot)
                preparedTaken_.resize(std::max(entries_.capacity(), slot + std::size_t{1}));
            preparedHasDuplicates_ = preparedHasDuplicates_ || preparedTaken_[slot];
            preparedTaken_[slot] = 1;
        }
        Entry& e = entries_[slot];
        if (e.freshAt != changes) {
            refresh(e, *note);
            e.freshAt = changes;
        }
        if (e.body.empty() && !e.job && e.hasBody) wanted.push_back(slot);
    }
    if (!wanted.empty()) {
        auto batch = std::make_unique<std::vector<Job>>(wanted.size());
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            Entry& e = entries_[wanted[i]];
            (*batch)[i].body = e.bodySource;
            e.job = &(*batch)[i];
        }
        if (!preparer_) preparer_ = std::make_unique<Preparer>(*this, preparingThreads());
        preparer_->hand(batch.get());
        batches_.push_back(std::move(batch));
    }
    lastPiece_ = std::chrono::steady_clock::now();
    piecesLeft_ = next < places;
    if (piecesLeft_) return true;
    // Through: the entries of the list are the ones searches will want, unless the list changed
    // between the pieces (or the order left some of it out).
    const bool same = preparedCount_ == notes.size() && preparedNotes_.size() == notes.size() &&
                      std::equal(notes.begin(), notes.end(), preparedNotes_.begin(),
                                 [](const RecordPtr& r, const Record* p) { return r.get() == p; });
    const bool searched = lastNotes_.size() == notes.size() &&
                          std::equal(notes.begin(), notes.end(), lastNotes_.begin(),
                                     [](const RecordPtr& r, const Record* p) { return r.get() == p; });
    if (same && !searched) {
        lastNotes_ = std::move(preparedNotes_);
        lastSlots_ = std::move(preparedSlots_);
        lastHasDuplicates_ = preparedHasDuplicates_;
        lastValid_ = false;
        remembered_.clear();
    }
    preparedNotes_ = {};
    preparedSlots_ = {};
    preparedTaken_ = {};
    return false;
}

bool NoteSearchCache::piecesUnderWay() const {
    // A preparation given up half-way (its document gone or read again) is under way no more.
    constexpr auto kGivenUpAfter = std::chrono::milliseconds(500);
    return piecesLeft_ && std::chrono::steady_clock::now() - lastPiece_ < kGivenUpAfter;
}

bool NoteSearchCache::preparing() const {
    return piecesUnderWay() || (preparer_ && !preparer_->idle());
}

void NoteSearchCache::waitUntilPrepared() {
    if (preparer_) preparer_->wait();
}

std::size_t NoteSearchCache::bodiesPrepared() const {
    return preparedBefore_ + (preparer_ ? preparer_->made() : 0);
}

std::size_t NoteSearchCache::memoryUsed() const {
    auto heap = [](const std::string& s) { return s.capacity() > 15 ? s.capacity() + 1 : 0; };
    std::size_t bytes = entries_.capacity() * sizeof(Entry);
    for (const Entry& e : entries_) bytes += heap(e.title) + heap(e.body);
    // The index: its buckets and one node per note (key, value, link, hash).
    bytes += index_.bucket_count() * sizeof(void*) + index_.size() * 32;
    bytes += lastNotes_.capacity() * sizeof(const Record*) + lastSlots_.capacity() * sizeof(std::uint32_t);
    for (const Remembered& r : remembered_) bytes += r.passes.capacity();
    for (const auto& b : batches_) {
        bytes += b->size() * sizeof(Job);
        for (const Job& j : *b) bytes += heap(j.folded);
    }
    return bytes;
}

std::size_t NoteSearchCache::foldedBytes() const {
    std::size_t bytes = 0;
    for (const Entry& e : entries_) bytes += e.title.size() + e.body.size();
    return bytes;
}

NoteSearchCache::PlainTextFunction NoteSearchCache::defaultPlainText() {
    return [](const Bytes& body) { return plainTextOfBody(ByteView(body.data(), body.size())); };
}

NoteSearchCache::NoteSearchCache(PlainTextFunction plainText) : plainText_(std::move(plainText)) {
    if (!plainText_) plainText_ = defaultPlainText();
    // A few threads are enough to bring a keystroke well under a frame; the machine has other work.
    threads_ = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
}

void NoteSearchCache::clear() {
    if (preparer_) preparedBefore_ += preparer_->made();
    preparer_.reset();
    for (Entry& e : entries_) e.job = nullptr;
    batches_.clear();
    lastValid_ = false;
    entries_.clear();
    index_.clear();
    last_ = kNoEntry;
    lastNotes_.clear();
    lastSlots_.clear();
    preparedNotes_.clear();
    piecesLeft_ = false;
}

NoteSearchCache::Entry& NoteSearchCache::entryFor(const Record& note) {
    std::uint32_t at = kNoEntry;
    if (last_ != kNoEntry) {
        const std::uint32_t predicted = entries_[last_].next;
        if (predicted != kNoEntry && entries_[predicted].record == &note) at = predicted;
    }
    if (at == kNoEntry) {
        auto [it, added] = index_.try_emplace(&note, static_cast<std::uint32_t>(entries_.size()));
        if (added) {
            entries_.emplace_back();
            entries_.back().record = &note;
        }
        at = it->second;
        if (last_ != kNoEntry) entries_[last_].next = at;
    }
    last_ = at;
    return entries_[at];
}

void NoteSearchCache::useNeedle(std::string_view needle) {
    if (needleId_ != 0 && needle == needle_) return;
    needle_ = std::string(needle);
    // A needle typed again (after a backspace) keeps its id, and with it what notes are known
    // to contain or lack.
    std::uint32_t id = 0;
    for (const auto& r : recent_) {
        if (r.id != 0 && r.text == needle_) id = r.id;
    }
    if (id == 0) {
        ++lastId_;
        if (lastId_ == 0) {
            // After four billion needles: start again rather than confuse old ids with new ones.
            for (auto& e : entries_) e.containsId = e.lacksId = 0;
            for (auto& r : recent_) r = RecentNeedle{};
            lastId_ = 1;
        }
        id = lastId_;
        RecentNeedle& slot = recent_[id % kRecent];
        slot.id = id;
        slot.text = needle_;
    }
    needleId_ = id;
    for (auto& r : recent_) {
        if (r.id == 0) continue;
        r.offsetInCurrent = findFolded(needle_, r.text);
        r.withinCurrent = r.offsetInCurrent != std::string_view::npos;
        r.containsCurrent = containsFolded(r.text, needle_);
    }
}

// Brings the entry up to date with the note; false when title or body changed.
bool NoteSearchCache::refresh(Entry& e, const Record& note) {
    bool same = true;
    const std::string* title = note.get(kName).asString();
    if (!title) {
        if (e.hasTitle) {
            e.hasTitle = false;
            e.title.clear();
            same = false;
        }
    } else {
        const std::size_t hash = std::hash<std::string_view>{}(*title);
        if (!e.hasTitle || e.titleSize != title->size() || e.titleHash != hash) {
            e.hasTitle = true;
            e.titleHash = hash;
            e.titleSize = title->size();
            e.title = foldForSearch(std::string_view(*title));
            same = false;
        }
    }
    const Value& bodyValue = note.get(kDataBody);
    if (!e.bodyKnown || bodyValue.dataBytes() != e.bodySource.get()) {
        e.bodyKnown = true;
        e.bodySource = bodyValue.asData();
        e.hasBody = e.bodySource && !e.bodySource->empty();
        e.job = nullptr;
        e.body.clear();
        e.body.shrink_to_fit();
        same = false;
    }
    if (!same) e.containsId = e.lacksId = 0;
    return same;
}

bool NoteSearchCache::noteContains(const Record& note, std::string_view foldedNeedle) {
    if (foldedNeedle.empty()) return true;
    absorbPrepared();
    useNeedle(foldedNeedle);
    changes_ = Record::changeCount();
    Tally tally;
    // One note is answered in full, ready or not.
    readyOnlyNow_ = false;
    waitForPieces_ = false;
    const bool found = search(entryFor(note), note, true, tally) == Answer::Yes;
    notesScanned_ += tally.scanned;
    bodiesDecoded_ += tally.decoded;
    return found;
}

NoteSearchCache::Answer NoteSearchCache::search(Entry& e, const Record& note, bool mayDecode, Tally& tally) {
    // An entry brought up to date since the last change to any record needs no new look at it.
    bool same = e.freshAt == changes_;
    if (!same) {
        same = refresh(e, note);
        e.freshAt = changes_;
    }
    if (same) {
        if (e.containsId) {
            const RecentNeedle& r = recent_[e.containsId % kRecent];
            if (r.id == e.containsId && r.containsCurrent) return Answer::Yes;
        }
        if (e.lacksId) {
            const RecentNeedle& r = recent_[e.lacksId % kRecent];
            if (r.id == e.lacksId && r.withinCurrent) return Answer::No;
        }
    }
    // Where the search may start: a note found to hold a needle that the current one contains
    // (at offset o) can hold the current one no earlier than o before where that one was.
    std::size_t titleFrom = 0, bodyFrom = 0;
    bool titleCan = true;
    if (e.containsId) {
        const RecentNeedle& r = recent_[e.containsId % kRecent];
        if (r.id == e.containsId && r.withinCurrent) {
            const std::size_t back = r.offsetInCurrent;
            if (e.containsInTitle) {
                titleFrom = e.containsPos > back ? e.containsPos - back : 0;
            } else {
                titleCan = false;  // the title lacks a part of the current needle
                bodyFrom = e.containsPos > back ? e.containsPos - back : 0;
            }
        }
    }
    // A missing title or body is the empty text, which holds no non-empty needle.
    std::size_t at = titleCan ? findFolded(e.title, needle_, titleFrom) : std::string_view::npos;
    bool inTitle = at != std::string_view::npos;
    if (!inTitle && e.hasBody) {
        // A body handed to the preparing threads may be made on any thread (its reader is safe
        // on several), unless the search answers only what is ready.
        const bool mayMake = e.job ? !readyOnlyNow_ : mayDecode && !waitForPieces_;
        if (e.body.empty()) {
            if (!takePrepared(e, mayMake, mayDecode)) return Answer::NeedsBody;
        }
        if (e.body.empty()) {
            if (!mayMake) return Answer::NeedsBody;
            ++tally.decoded;
            e.body = foldedBody(*e.bodySource);
        }
        at = findFolded(e.body, needle_, bodyFrom);
    }
    ++tally.scanned;
    const bool found = at != std::string_view::npos;
    if (found) {
        e.containsId = needleId_;
        e.containsInTitle = inTitle;
        e.containsPos = static_cast<std::uint32_t>(std::min<std::size_t>(at, UINT32_MAX));
    } else {
        e.lacksId = needleId_;
    }
    return found ? Answer::Yes : Answer::No;
}

std::uint32_t NoteSearchCache::slotFor(const Record* note) {
    auto [it, added] = index_.try_emplace(note, static_cast<std::uint32_t>(entries_.size()));
    if (added) {
        entries_.emplace_back();
        entries_.back().record = note;
    }
    return it->second;
}

void NoteSearchCache::setThreads(unsigned threads, std::size_t minimumPerThread) {
    threads_ = std::max(threads, 1u);
    minimumPerThread_ = std::max<std::size_t>(minimumPerThread, 1);
}

void NoteSearchCache::matchAll(const std::vector<RecordPtr>& notes, std::string_view foldedNeedle,
                               const Admission& admit, std::vector<char>& passes,
                               const std::function<void()>& meanwhile, std::string_view admitTag) {
    const std::size_t n = notes.size();
    passes.assign(n, 0);
    unanswered_ = 0;
    readyOnlyNow_ = readyOnly_ && n >= readyOnlyFrom_;
    // Notes the preparation has not reached yet are handed to its threads soon: left too.
    waitForPieces_ = readyOnlyNow_ && piecesUnderWay();
    absorbPrepared();
    changes_ = Record::changeCount();
    const bool sameList = lastNotes_.size() == n &&
                          std::equal(notes.begin(), notes.end(), lastNotes_.begin(),
                                     [](const RecordPtr& r, const Record* p) { return r.get() == p; });
    // Nothing changed since the last passes: their answers hold.
    const bool sameContext = sameList && lastValid_ && changes_ == lastChanges_ &&
                             lastAdmitted_ == bool(admit) && lastAdmitTag_ == admitTag;
    if (!sameContext) remembered_.clear();
    // A needle asked for a moment ago (the search field's text taken back a letter): the same
    // answers, without a look at the notes.
    for (auto it = remembered_.begin(); !foldedNeedle.empty() && it != remembered_.end(); ++it) {
        if (it->needle != foldedNeedle) continue;
        if (meanwhile) meanwhile();
        passes = it->passes;
        std::rotate(it, it + 1, remembered_.end());  // the newest last
        return;
    }
    // A needle that holds one asked for before: only notes that passed then can pass now
    // (typing on in the search field); the longest such needle leaves the fewest to search.
    const std::vector<char>* narrowFrom = nullptr;
    std::size_t narrowLength = 0;
    for (const Remembered& r : remembered_) {
        if ((!narrowFrom || r.needle.size() > narrowLength) &&
            findFolded(foldedNeedle, r.needle) != std::string_view::npos) {
            narrowFrom = &r.passes;
            narrowLength = r.needle.size();
        }
    }
    const bool narrowing = narrowFrom != nullptr;
    lastValid_ = false;  // until this pass is through
    if (foldedNeedle.empty()) {
        if (meanwhile) meanwhile();
        for (std::size_t i = 0; i < n; ++i) passes[i] = notes[i] && (!admit || admit(*notes[i]));
    } else {
        useNeedle(foldedNeedle);

        // Every note gets its entry here, on this thread, before any search: the table does not
        // grow while the workers hold references into it.
        if (!sameList) {
            lastNotes_.resize(n);
            lastSlots_.resize(n);
            lastHasDuplicates_ = false;
            std::vector<char> taken;
            // A preparation under way knows the entries of the places it has been through: only
            // the others are looked up (a search just after opening a large document).
            const bool prepared = preparedNotes_.size() == n;
            for (std::size_t i = 0; i < n; ++i) {
                lastNotes_[i] = notes[i].get();
                if (prepared && preparedSlots_[i] != kNoEntry && preparedNotes_[i] == lastNotes_[i]) {
                    lastSlots_[i] = preparedSlots_[i];
                } else {
                    lastSlots_[i] = notes[i] ? slotFor(notes[i].get()) : kNoEntry;
                }
                if (lastSlots_[i] == kNoEntry) continue;
                if (taken.size() <= lastSlots_[i]) taken.resize(entries_.size());
                lastHasDuplicates_ = lastHasDuplicates_ || taken[lastSlots_[i]];
                taken[lastSlots_[i]] = 1;
            }
        }

        // The notes to search. `admit` runs here, so it need not be safe on other threads.
        std::vector<std::uint32_t> todo;
        todo.reserve(narrowing ? n / 2 : n);
        if (narrowing) {
            for (std::size_t i = 0; i < n; ++i) {
                if ((*narrowFrom)[i]) todo.push_back(static_cast<std::uint32_t>(i));
            }
        } else {
            for (std::size_t i = 0; i < n; ++i) {
                if (admit) prefetchRecordsAhead(notes, i);
                if (notes[i] && (!admit || admit(*notes[i]))) todo.push_back(static_cast<std::uint32_t>(i));
            }
        }
        const std::size_t m = todo.size();

        // A note listed twice would have two threads write its one entry: such a list is searched
        // on this thread alone.
        std::size_t workers = std::min<std::size_t>(threads_, m / minimumPerThread_);
        if (lastHasDuplicates_ || workers < 1) workers = 1;
        std::vector<Tally> tallies(workers);
        parallelFor(
            m, workers, 256,
            [&](std::size_t begin, std::size_t end, std::size_t worker) {
                for (std::size_t t = begin; t < end; ++t) {
                    const std::size_t i = todo[t];
                    if (t + 8 < end) {
                        const Entry& ahead = entries_[lastSlots_[todo[t + 8]]];
                        __builtin_prefetch(&ahead);
                        __builtin_prefetch(reinterpret_cast<const char*>(&ahead) + 64);
                    }
                    // Only entries of this range are read: the others are other threads' to write.
                    if (t + 4 < end) {
                        const Entry& ahead = entries_[lastSlots_[todo[t + 4]]];
                        if (ahead.freshAt != changes_) __builtin_prefetch(notes[todo[t + 4]].get());
                        __builtin_prefetch(ahead.title.data());
                        __builtin_prefetch(ahead.body.data());
                    }
                    passes[i] =
                        static_cast<char>(search(entries_[lastSlots_[i]], *notes[i], false, tallies[worker]));
                }
            },
            meanwhile);
        // Bodies not read yet are read here, in list order, with the reader the cache was given;
        // those still being made ahead are left for a later search when only what is ready is
        // answered.
        Tally& mine = tallies[0];
        for (std::uint32_t i : todo) {
            if (passes[i] != static_cast<char>(Answer::NeedsBody)) continue;
            const Answer a = search(entries_[lastSlots_[i]], *notes[i], true, mine);
            if (a == Answer::NeedsBody) ++unanswered_;
            passes[i] = a == Answer::Yes;
        }
        for (const Tally& t : tallies) {
            notesScanned_ += t.scanned;
            bodiesDecoded_ += t.decoded;
        }
    }
    if (!sameList && foldedNeedle.empty()) return;  // the entries of this list are not set up
    // Answers with notes left out are not the needle's answers: nothing is remembered of them.
    if (!foldedNeedle.empty() && unanswered_ == 0) {
        if (remembered_.size() == kRemembered) remembered_.erase(remembered_.begin());
        remembered_.push_back({std::string(foldedNeedle), passes});
    }
    lastAdmitted_ = bool(admit);
    lastAdmitTag_ = std::string(admitTag);
    lastChanges_ = changes_;
    lastValid_ = Record::changeCount() == changes_;
}

void NoteSearchCache::prune(const std::vector<RecordPtr>& live) {
    if (entries_.size() <= live.size() + 64) return;
    std::vector<Entry> kept;
    kept.reserve(live.size());
    std::unordered_map<const Record*, std::uint32_t> index;
    index.reserve(live.size());
    for (const auto& r : live) {
        auto it = index_.find(r.get());
        if (it == index_.end() || index.count(r.get())) continue;
        index.emplace(r.get(), static_cast<std::uint32_t>(kept.size()));
        kept.push_back(std::move(entries_[it->second]));
        kept.back().next = kNoEntry;
    }
    entries_ = std::move(kept);
    index_ = std::move(index);
    last_ = kNoEntry;
    lastNotes_.clear();
    lastSlots_.clear();
    preparedNotes_.clear();  // its slots are gone: a preparation under way keeps no list
    lastValid_ = false;
}

}  // namespace quillet
