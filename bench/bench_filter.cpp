// Filtering and sorting a large note list: the first keystroke in the search field (every body
// decoded and folded), later keystrokes (cached text), and full rearranges.

#include <benchmark/benchmark.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/filter/NoteFilter.h"
#include "core/filter/NoteSorting.h"
#include "core/model/FilteringArrayController.h"
#include "core/text/Body.h"
#include "core/text/RtfWriter.h"

using namespace quillet;

namespace {

constexpr std::size_t kNotes = 50000;

// Words a user writes: a few thousand made-up words with a Zipf-like spread (a few very common,
// most rare), with some real ones among them, including the ones the benchmarks type.
const std::vector<std::string>& vocabulary() {
    static const std::vector<std::string> words = [] {
        const char* const common[] = {"the", "a",    "and", "of",   "to",    "in",  "is",
                                      "for", "with", "on",  "that", "this",  "it",  "was",
                                      "at",  "be",   "by",  "from", "notes", "call"};
        const char* const real[] = {"meeting", "project",  "Quarterly", "review", "budget",
                                    "Café",    "garden",   "recipe",    "Zürich", "résumé",
                                    "naïve",   "deadline", "invoice",   "Monday"};
        const char* const syllables[] = {"ka",  "lo",  "mi",  "ter", "ran", "do", "se",  "vu",  "pol", "en",
                                         "is",  "tra", "mon", "gel", "fi",  "ba", "cor", "ne",  "ush", "ly",
                                         "qua", "zen", "pri", "sto", "ve",  "ar", "ul",  "hem", "ox",  "tia"};
        std::vector<std::string> out(std::begin(common), std::end(common));
        std::mt19937 rng(7);
        std::uniform_int_distribution<std::size_t> syl(0, std::size(syllables) - 1), len(1, 4);
        std::size_t nextReal = 0;
        while (out.size() < 6000) {
            if (out.size() % 400 == 0 && nextReal < std::size(real)) {
                out.emplace_back(real[nextReal++]);
                continue;
            }
            std::string w;
            for (std::size_t k = len(rng); k > 0; --k) w += syllables[syl(rng)];
            out.push_back(w);
        }
        return out;
    }();
    return words;
}

std::string words(std::mt19937& rng, std::size_t count) {
    // Zipf-like: rank r drawn with weight about 1/r.
    static const std::vector<double> weights = [] {
        std::vector<double> w(vocabulary().size());
        for (std::size_t r = 0; r < w.size(); ++r) w[r] = 1.0 / static_cast<double>(r + 1);
        return w;
    }();
    static std::discrete_distribution<std::size_t> pick(weights.begin(), weights.end());
    std::string s;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) s += (i % 12 == 0) ? ".\n" : " ";
        s += vocabulary()[pick(rng)];
    }
    return s;
}

std::u16string utf16(const std::string& s) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

struct Corpus {
    RecordArray notes;
    RecordArray categories;
    std::size_t bodyChars = 0;

    explicit Corpus(std::size_t count = kNotes) {
        std::mt19937 rng(42);
        for (int i = 0; i < 12; ++i) {
            auto c = Record::make();
            c->set("cat_category", Value::string("Category " + std::to_string(i)));
            categories.push_back(c);
        }
        std::uniform_int_distribution<std::size_t> titleLen(1, 6), bodyWords(20, 400), cat(0, 11);
        std::uniform_real_distribution<double> when(0, 7e8);
        for (std::size_t i = 0; i < count; ++i) {
            auto n = Record::make();
            n->set("name", Value::string(words(rng, titleLen(rng))));
            AttributedText text(utf16(words(rng, bodyWords(rng))), defaultCharAttributes());
            bodyChars += text.length();
            n->set("dataBody", Value::data(writeFlattenedRtfd(text)));
            n->set("creationDate", Value::date(when(rng)));
            n->set("modificationDate", Value::date(when(rng)));
            n->set("categoryPtr", Value::strongReference(categories[cat(rng)]));
            notes.push_back(n);
        }
    }
};

Corpus& corpus() {
    static Corpus c;
    return c;
}

// Four times as many notes, made only for the benchmarks that ask for them.
Corpus& bigCorpus() {
    static Corpus c(4 * kNotes);
    return c;
}

// A window's note list: ordered by title with the default comparison, filtered by `filter`.
struct NoteList {
    FilteringArrayController list;
    NoteFilter filter;
    explicit NoteList(RecordArray& notes, bool sorted = true) : list(notes) {
        if (sorted) list.setSortDescriptors({{"name", true, TextComparison::LocalizedCaseInsensitive}});
        filter.noteList = &list;
    }
};

void BM_FirstKeystroke(benchmark::State& state) {
    Corpus& c = corpus();
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<NoteList>(c.notes);
        view->filter.setSearchText("m");
        state.ResumeTiming();
        view->filter.setFilterPredicate();
        benchmark::DoNotOptimize(view->list.arrangedObjects().size());
        state.PauseTiming();
        view.reset();
        state.ResumeTiming();
    }
    state.counters["notes"] = static_cast<double>(c.notes.size());
    state.counters["avgBodyChars"] = static_cast<double>(c.bodyChars) / static_cast<double>(c.notes.size());
}
BENCHMARK(BM_FirstKeystroke)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening a document makes the search texts ahead, a piece at a time on the main thread (titles)
// with the bodies on a thread of their own. "pieceMaxMs" is the longest the main thread was held
// by one piece; the timed part is the first keystroke once the texts are made ("warm", arg 0) or
// right after the last piece was handed over ("early", arg 1: the keystroke makes what is not
// made yet, the thread helping). The memory the search holds is given per note, next to the
// folded text it holds. "200k": 200,000 notes in place of 50,000.
void BM_FirstKeystrokeAfterOpening(benchmark::State& state) {
    Corpus& c = state.range(2) ? bigCorpus() : corpus();
    double pieceMax = 0, perNote = 0, foldedPerNote = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto view = std::make_unique<NoteList>(c.notes);
        if (state.range(1) == 1) view->filter.searchCache().setThreads(1, 1);
        std::size_t next = 0;
        bool more = true;
        while (more) {
            const auto t0 = std::chrono::steady_clock::now();
            more = view->filter.searchCache().prepare(c.notes, next, 512);
            pieceMax = std::max(pieceMax,
                                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        if (state.range(0) == 0) view->filter.searchCache().waitUntilPrepared();
        view->filter.setSearchText("m");
        state.ResumeTiming();
        view->filter.setFilterPredicate();
        benchmark::DoNotOptimize(view->list.arrangedObjects().size());
        state.PauseTiming();
        NoteSearchCache& cache = view->filter.searchCache();
        cache.waitUntilPrepared();
        view->filter.setSearchText("q");
        view->filter.setFilterPredicate();  // takes in what was made meanwhile
        perNote = static_cast<double>(cache.memoryUsed()) / static_cast<double>(c.notes.size());
        foldedPerNote = static_cast<double>(cache.foldedBytes()) / static_cast<double>(c.notes.size());
        view.reset();
        state.ResumeTiming();
    }
    state.counters["pieceMaxMs"] = pieceMax * 1e3;
    state.counters["bytesPerNote"] = perNote;
    state.counters["foldedPerNote"] = foldedPerNote;
}
BENCHMARK(BM_FirstKeystrokeAfterOpening)
    ->ArgNames({"early", "oneThread", "200k"})
    ->Args({0, 0, 0})
    ->Args({0, 1, 0})
    ->Args({1, 0, 0})
    ->Args({1, 1, 0})
    ->Args({0, 0, 1})
    ->Args({1, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// Making the search text of every body on one thread (decode and fold), the work the first
// keystroke after opening shares with the preparing thread. "bodyMBps" is the rate over the
// bodies' bytes; "memchrMBps" a memchr pass over the same bytes in the same run, the floor.
void BM_SearchTextOfEveryBody(benchmark::State& state) {
    Corpus& c = corpus();
    std::vector<std::shared_ptr<const Bytes>> bodies;
    std::size_t bytes = 0;
    for (const auto& n : c.notes) {
        bodies.push_back(n->get("dataBody").asData());
        bytes += bodies.back()->size();
    }
    const auto plain = NoteSearchCache::defaultPlainText();
    std::size_t folded = 0;
    for (auto _ : state) {
        for (const auto& b : bodies) folded += foldForSearch(std::u16string_view(plain(*b))).size();
    }
    const auto t0 = std::chrono::steady_clock::now();
    std::size_t found = 0;
    constexpr int kPasses = 5;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (const auto& b : bodies) found += std::memchr(b->data(), 0xFF, b->size()) != nullptr;
    }
    const double memchrSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(found);
    benchmark::DoNotOptimize(folded);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["bodyMBps"] =
        benchmark::Counter(static_cast<double>(bytes) * static_cast<double>(state.iterations()) / 1e6,
                           benchmark::Counter::kIsRate);
    state.counters["memchrMBps"] = static_cast<double>(bytes) * kPasses / 1e6 / memchrSeconds;
    state.counters["bodyMB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_SearchTextOfEveryBody)->Unit(benchmark::kMillisecond)->UseRealTime();

// Typing words into the search field with every body already read once: each keystroke
// arranges the list again. "vsMemchr" compares a keystroke with one memchr pass over the folded
// texts on one core ("memchrMs"), measured after the typing in the same run. Each iteration types one word,
// letter by letter; the time per keystroke is the "keystroke" counter (seconds of wall time, inverted rate).
void BM_TypingWords(benchmark::State& state) {
    Corpus& c = corpus();
    NoteList view(c.notes, state.range(0) != 0);
    // Second argument: searching on the calling thread alone (1), or as the application does (0).
    if (state.range(1) == 1) view.filter.searchCache().setThreads(1, 1);
    view.filter.setSearchText("q");
    view.filter.setFilterPredicate();  // warms the text and sort-key caches
    std::vector<std::string> typed;
    for (std::size_t r = 30; typed.size() < 64; r += 97) typed.push_back(vocabulary()[r]);
    std::size_t w = 0, keystrokes = 0, shown = 0;
    const std::size_t scannedBefore = view.filter.searchCache().notesScanned();
    const auto started = std::chrono::steady_clock::now();
    for (auto _ : state) {
        const std::string& word = typed[w++ % typed.size()];
        for (std::size_t len = 1; len <= word.size(); ++len) {
            view.filter.searchFieldChanged(word.substr(0, len));
            shown += view.list.arrangedObjects().size();
            ++keystrokes;
        }
    }
    const double perKeystroke =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count() /
        static_cast<double>(keystrokes);
    state.counters["keystroke"] = benchmark::Counter(
        static_cast<double>(keystrokes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    // The floor, measured in this run: one memchr pass on one core over the folded texts the
    // search holds (title and body of every note), laid end to end ("memchrMs", what the
    // keystroke is held to) and in one block per text as the cache keeps them.
    {
        static const std::vector<std::string> folded = [&] {
            std::vector<std::string> texts;
            const auto plain = NoteSearchCache::defaultPlainText();
            for (const auto& n : c.notes) {
                texts.push_back(foldForSearch(std::string_view(*n->stringForKey("name"))));
                texts.push_back(foldForSearch(std::u16string_view(plain(*n->get("dataBody").asData()))));
            }
            return texts;
        }();
        static const std::string joined = [&] {
            std::string all;
            for (const std::string& t : folded) all += t;
            return all;
        }();
        double blocks = 1e9, whole = 1e9;
        std::size_t found = 0;
        for (int pass = 0; pass < 5; ++pass) {
            auto t0 = std::chrono::steady_clock::now();
            for (const std::string& t : folded) found += std::memchr(t.data(), '\x01', t.size()) != nullptr;
            blocks = std::min(blocks,
                              std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
            t0 = std::chrono::steady_clock::now();
            found += std::memchr(joined.data(), '\x01', joined.size()) != nullptr;
            whole =
                std::min(whole, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        benchmark::DoNotOptimize(found);
        state.counters["memchrMs"] = whole * 1e3;
        state.counters["memchrBlocksMs"] = blocks * 1e3;
        state.counters["vsMemchr"] = perKeystroke / whole;
        state.counters["foldedMB"] = static_cast<double>(joined.size()) / 1e6;
    }
    state.counters["shownAvg"] = static_cast<double>(shown) / static_cast<double>(keystrokes);
    state.counters["scannedAvg"] =
        static_cast<double>(view.filter.searchCache().notesScanned() - scannedBefore) /
        static_cast<double>(keystrokes);
}
BENCHMARK(BM_TypingWords)
    ->UseRealTime()  // the searching threads' time counts: a keystroke is what the user waits
    ->Args({1, 0})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({0, 1})
    ->Unit(benchmark::kMillisecond);

// The same search arranged again (another note command ran): nothing to scan, the floor.
void BM_SameSearchAgain(benchmark::State& state) {
    Corpus& c = corpus();
    NoteList view(c.notes);
    view.filter.setSearchText("meeting");
    view.filter.setFilterPredicate();
    for (auto _ : state) {
        view.list.rearrangeObjects();
        benchmark::DoNotOptimize(view.list.arrangedObjects().size());
    }
    state.counters["shown"] = static_cast<double>(view.list.arrangedObjects().size());
}
BENCHMARK(BM_SameSearchAgain)->Unit(benchmark::kMillisecond);

void BM_CategoryAndSearch(benchmark::State& state) {
    Corpus& c = corpus();
    NoteList view(c.notes);
    view.filter.setCategoryString("Category 3");
    view.filter.setSearchText("budget");
    view.filter.setFilterPredicate();
    for (auto _ : state) {
        view.filter.setFilterPredicate();
        benchmark::DoNotOptimize(view.list.arrangedObjects().size());
    }
    state.counters["shown"] = static_cast<double>(view.list.arrangedObjects().size());
}
BENCHMARK(BM_CategoryAndSearch)->Unit(benchmark::kMillisecond);

// Full rearrange of all notes, no filter, sort keys cached (e.g. after an edit).
void BM_RearrangeAll(benchmark::State& state) {
    Corpus& c = corpus();
    const std::vector<SortDescriptor> orders[] = {
        {{"name", true, TextComparison::LocalizedCaseInsensitive}},
        {{"name", true, TextComparison::Plain}},
        {{"categoryPtr.cat_category", false, TextComparison::Localized}},
        {{"modificationDate", false, TextComparison::Plain}},
    };
    FilteringArrayController list(c.notes);
    list.setSortDescriptors(orders[state.range(0)]);  // the first arrangement sorts
    for (auto _ : state) {
        list.rearrangeObjects();
        benchmark::DoNotOptimize(list.arrangedObjects().size());
    }
}
BENCHMARK(BM_RearrangeAll)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

// An edit of one title moves its note: the whole list is sorted again (keys cached but one).
void BM_RearrangeAfterRename(benchmark::State& state) {
    Corpus& c = corpus();
    FilteringArrayController list(c.notes);
    list.setSortDescriptors({{"name", true, TextComparison::LocalizedCaseInsensitive}});
    const RecordPtr& note = c.notes[c.notes.size() / 2];
    const std::string original = *note->stringForKey("name");
    std::size_t i = 0;
    for (auto _ : state) {
        note->set("name", Value::string(++i % 2 ? "Aardvark " + original : original));
        list.rearrangeObjects();
        benchmark::DoNotOptimize(list.arrangedObjects().size());
    }
    note->set("name", Value::string(original));
}
BENCHMARK(BM_RearrangeAfterRename)->Unit(benchmark::kMillisecond);

// Choosing a new order: collation keys made for every title.
void BM_SortColdKeys(benchmark::State& state) {
    Corpus& c = corpus();
    for (auto _ : state) {
        RecordArray copy = c.notes;
        SortKeyCache cache;
        sortRecords(copy, {{"name", true, TextComparison::LocalizedCaseInsensitive}}, cache);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_SortColdKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
