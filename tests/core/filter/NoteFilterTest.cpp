#include "core/filter/NoteFilter.h"

#include <gtest/gtest.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include "core/model/ArrayController.h"
#include "core/platform/MainQueue.h"
#include "core/text/Body.h"
#include "core/text/RtfWriter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace quillet {
namespace {

RecordPtr category(const std::string& name) {
    auto c = Record::make();
    c->set("cat_category", Value::string(name));
    return c;
}

// A missing title or body leaves its key unset, which is a different case from an empty string.
// The body is stored as raw UTF-8 bytes, the form testPlainText expects.
RecordPtr note(std::optional<std::string> title, std::optional<std::string> body,
               const RecordPtr& cat = nullptr) {
    auto n = Record::make();
    if (title) n->set("name", Value::string(*title));
    if (body) n->set("dataBody", Value::data(Bytes(body->begin(), body->end())));
    n->set("categoryPtr", Value::strongReference(cat));
    return n;
}

template <class List>
std::vector<std::string> titles(const List& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r->stringForKey("name").value_or("<none>"));
    return out;
}

// Bodies in these tests are their own plain text; "!" stands for data that cannot be read.
std::u16string testPlainText(const Bytes& b) {
    std::string s(b.begin(), b.end());
    if (s == "!") return {};
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
    return std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length()));
}

// Stands in for the window and writes down each request it gets, so tests can check which calls
// came and in which order.
struct FakeWindow : FilterWindow {
    std::vector<std::string> calls;
    std::optional<std::size_t> popup;
    // What the window reads when it hears of a change.
    const NoteFilter* filter = nullptr;
    std::vector<std::string> changes;
    // The filter is read during the call itself, so the recorded string shows what was already set
    // when the window was told. "shown:" means the bar is visible and the description still empty.
    void filterChanged() override {
        changes.push_back(std::string(filter && filter->searchInfoShown() ? "shown" : "hidden") + ":" +
                          (filter ? filter->usedFilterDisplay() : ""));
    }
    std::optional<std::size_t> actionPopupSelectedIndex() const override { return popup; }
    void selectActionPopupItem(std::size_t i) override {
        popup = i;
        calls.push_back("popup " + std::to_string(i));
    }
    void focusNoteView() override { calls.push_back("focus editor"); }
    void noteViewPerformFindPanelAction(std::int64_t tag) override {
        calls.push_back("find " + std::to_string(tag));
    }
};

// Six notes cover the cases of the rule: two category records with the same name, a category
// without a name, a note without a category, one without a title, bodies that are missing, and one
// that cannot be read.
class NoteFilterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        work = category("Work");
        work2 = category("Work");
        home = category("Home");
        unnamed = Record::make();
        *notes = {note("alpha", "Body with Abc inside", work),
                  note("xabcx", std::nullopt, home),
                  note("Beta", std::nullopt, work2),
                  note("caf\xC3\xA9", "cr\xC3\xA8m\xC3\xA9", nullptr),
                  note(std::nullopt, "two words", unnamed),
                  note("Stra\xC3\x9F"
                       "e",
                       "!", home)};
        list.setContent(notes);
        filter.noteList = &list;
        filter.filterWindow = &window;
        window.filter = &filter;
    }
    // The two setters only store their values; setFilterPredicate() is what applies them and
    // arranges the list. No value and an empty string both mean no restriction.
    std::vector<std::string> shownWith(std::optional<std::string> cat, std::optional<std::string> search) {
        filter.setCategoryString(std::move(cat));
        filter.setSearchText(std::move(search));
        filter.setFilterPredicate();
        return titles(list.arrangedObjects());
    }
    RecordPtr work, work2, home, unnamed;
    RecordArrayPtr notes = std::make_shared<RecordArray>();
    ArrayController list;
    FakeWindow window;
    // Declared last and so destroyed first: the filter holds plain pointers to the list and the
    // window, which must outlive it.
    NoteFilter filter{testPlainText};
};

TEST_F(NoteFilterTest, Rule) {
    using V = std::vector<std::string>;
    const V all{"alpha",
                "xabcx",
                "Beta",
                "caf\xC3\xA9",
                "<none>",
                "Stra\xC3\x9F"
                "e"};
    // The search "e" shows how the parts combine: "alpha" is found through "inside" in its body
    // and "Beta" through its title, while "café" with the body "crème" has only accented letters
    // and stays out.
    struct Case {
        std::optional<std::string> cat, search;
        V shown;
    } cases[] = {
        {std::nullopt, std::nullopt, all},
        {"", "", all},
        {"Work", std::nullopt, {"alpha", "Beta"}},  // two categories of that name
        {"work", std::nullopt, {}},                 // names compare case-sensitively
        {"Work ", std::nullopt, {}},
        {"ABC", std::nullopt, {}},
        {std::nullopt, "ABC", {"alpha", "xabcx"}},  // body "Abc", title "xabcx"
        {"Home", "abc", {"xabcx"}},
        {"Work", "abc", {"alpha"}},
        {std::nullopt, " ", {"alpha", "<none>"}},  // a blank in a body, none in any title
        {std::nullopt,
         "e",
         {"alpha", "Beta",
          "Stra\xC3\x9F"
          "e"}},                                         // é and è are not e
        {std::nullopt, "CAF\xC3\x89", {"caf\xC3\xA9"}},  // É folds to é
        {std::nullopt,
         "strasse",
         {"Stra\xC3\x9F"
          "e"}},                                                 // ß folds to ss
        {std::nullopt, "CR\xC3\x88M\xC3\x89", {"caf\xC3\xA9"}},  // in the body
        {std::nullopt, "zzz", {}},
        {std::nullopt, "alpha with", {}},  // title and body are searched apart
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shownWith(c.cat, c.search), c.shown)
            << "category " << c.cat.value_or("<none>") << ", search " << c.search.value_or("<none>");
    }
}

TEST_F(NoteFilterTest, CanonicallyEquivalentSpellingsMatchAndAccentsStayApart) {
    // é spelt as e and a combining acute accent.
    *notes = {note("Cafe\xCC\x81", std::nullopt), note("cafe", std::nullopt),
              note("x", "Re\xCC\x81sume\xCC\x81")};
    // The list shares the array that was just replaced in place. It has to be told to arrange
    // again, or it would go on showing the former notes.
    list.rearrangeObjects();
    EXPECT_EQ(shownWith({}, "caf\xC3\xA9"), (std::vector<std::string>{"Cafe\xCC\x81"}));
    EXPECT_EQ(shownWith({}, "cafe"), (std::vector<std::string>{"cafe"}));
    EXPECT_EQ(shownWith({}, "R\xC3\x89SUM\xC3\x89"), (std::vector<std::string>{"x"}));
    EXPECT_EQ(shownWith({}, "su"), (std::vector<std::string>{"x"}));
}

TEST_F(NoteFilterTest, TheRuleReadsTheFilterWhenTheListIsArranged) {
    shownWith(std::nullopt, "abc");
    // The list keeps its last arrangement until it is arranged again, and the rule then reads the
    // filter's current text, not a copy taken when the rule was set.
    filter.setSearchText("beta");  // not applied yet
    EXPECT_EQ(titles(list.arrangedObjects()), (std::vector<std::string>{"alpha", "xabcx"}));
    list.rearrangeObjects();
    EXPECT_EQ(titles(list.arrangedObjects()), (std::vector<std::string>{"Beta"}));
}

TEST_F(NoteFilterTest, Description) {
    // The description starts with a blank and puts the text between quotes as it is: blanks are
    // kept and a quote inside is not escaped.
    struct Case {
        std::optional<std::string> cat, search;
        std::string display;
    } cases[] = {
        {std::nullopt, std::nullopt, ""},
        {"", "", ""},
        {"Work", std::nullopt, " category = \"Work\""},
        {std::nullopt, "abc", " search string = \"abc\""},
        {"Work", "abc", " category = \"Work\" and search string = \"abc\""},
        {"", " a\"b ", " search string = \" a\"b \""},
    };
    for (const auto& c : cases) {
        shownWith(c.cat, c.search);
        EXPECT_EQ(filter.usedFilterDisplay(), c.display);
        EXPECT_EQ(filter.prevFilterInaction(), !c.display.empty());
    }
}

TEST_F(NoteFilterTest, SearchInformationBar) {
    filter.showSearchInfoView(false);  // hidden already: nothing
    EXPECT_TRUE(window.changes.empty());
    // Only a change of state reaches the window, so the second of two equal calls adds nothing.
    // The bar takes 38 from the split view while shown and 0 while hidden.
    filter.showSearchInfoView(true);
    filter.showSearchInfoView(true);
    EXPECT_EQ(filter.splitViewShortening(), 38);
    EXPECT_EQ(window.changes, (std::vector<std::string>{"shown:"}));
    window.changes.clear();
    filter.showSearchInfoView(false);
    EXPECT_EQ(window.changes, (std::vector<std::string>{"hidden:"}));
    EXPECT_EQ(filter.splitViewShortening(), 0);

    // A keystroke tells the window once, with the bar and its description both set already.
    window.changes.clear();
    filter.searchFieldChanged("abc");
    EXPECT_EQ(window.changes, (std::vector<std::string>{"shown: search string = \"abc\""}));

    // Without a window only the state changes.
    filter.filterWindow = nullptr;
    // The filter itself keeps the bar's state, so a null window is allowed here.
    filter.showSearchInfoView(true);
    EXPECT_TRUE(filter.prevFilterInaction());
}

TEST_F(NoteFilterTest, Commands) {
    // Category and search text work together: "abc" alone would also find "alpha", which is in
    // Work. It appears once the category is cleared below.
    filter.doSelectCatMenu("Home");
    filter.searchFieldChanged("abc");
    EXPECT_EQ(titles(list.arrangedObjects()), (std::vector<std::string>{"xabcx"}));

    // Any item but the first will do here, so that going back to item 0 is a real change that must
    // reach the window.
    window.popup = 2;
    filter.showAllCategory();  // keeps the search text
    EXPECT_EQ(filter.categoryString(), "");
    EXPECT_EQ(filter.searchText(), "abc");
    EXPECT_EQ(window.popup, 0u);
    EXPECT_EQ(titles(list.arrangedObjects()), (std::vector<std::string>{"alpha", "xabcx"}));

    window.calls.clear();
    filter.showAllCategory();  // the first item is selected already
    EXPECT_EQ(window.calls, std::vector<std::string>{});

    filter.doSelectCatMenu("Work");
    filter.resetFilterPredicate();
    EXPECT_EQ(filter.categoryString(), "");
    EXPECT_EQ(filter.searchText(), "");
    EXPECT_EQ(list.arrangedObjects().size(), 6u);
    EXPECT_FALSE(filter.prevFilterInaction());

    filter.doSelectCatMenu("Work");
    filter.searchFieldChanged("a");
    window.popup = 1;
    filter.showAllAndResetFilter();
    EXPECT_EQ(filter.usedFilterDisplay(), "");
    EXPECT_EQ(window.popup, 0u);
    EXPECT_EQ(list.arrangedObjects().size(), 6u);

    window.calls.clear();
    // searchInNote() moves the focus to the note before it sends the find command;
    // performFindPanelAction() passes on its tag and leaves the focus alone.
    filter.searchInNote(2);
    filter.performFindPanelAction(7);
    EXPECT_EQ(window.calls, (std::vector<std::string>{"focus editor", "find 2", "find 7"}));
}

TEST_F(NoteFilterTest, FindPasteboardGetsTheTextWithOptions) {
    HeadlessPasteboard board;
    // The earlier RTF entry must be gone afterwards. If it stayed, the pasteboard would offer text
    // that has nothing to do with the new search, and types() would list three entries.
    board.setString(kPasteboardTypeRTF, "old");
    filter.findPasteboard = &board;
    filter.prepareFindDialogForLocalSearch("Needle \xC3\xA9");
    EXPECT_EQ(board.types(), (std::vector<std::string>{std::string(kPasteboardTypeString),
                                                       std::string(kPasteboardTypeTextFinderOptions)}));
    EXPECT_EQ(board.stringForType(kPasteboardTypeString), "Needle \xC3\xA9");
    auto options = board.propertyListForType(kPasteboardTypeTextFinderOptions).asMap();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->get(kTextFinderCaseInsensitiveKey), Value::boolean(true));
    EXPECT_EQ(options->intForKey(kTextFinderMatchingTypeKey), 0);
}

TEST_F(NoteFilterTest, BodiesAreDecodedOnceUntilTheyChange) {
    NoteSearchCache& cache = filter.searchCache();
    // Work has two notes, but "Beta" has no body, so a single body is decoded.
    shownWith("Work", "zz");  // notes of other categories are not decoded
    EXPECT_EQ(cache.bodiesDecoded(), 1u);
    for (const char* keystroke : {"z", "zq", "b", "bo", "bod"}) shownWith(std::nullopt, keystroke);
    EXPECT_EQ(cache.bodiesDecoded(), 4u);  // alpha, café, <none> and Straße: once each
    // The last needle was "bod", which only the body of "alpha" contains, since case is ignored.
    EXPECT_EQ(titles(list.arrangedObjects()), (std::vector<std::string>{"alpha"}));

    // A new body and a new title are seen at the next search.
    (*notes)[3]->set("dataBody", Value::data(Bytes{'b', 'o', 'd', 'y'}));
    (*notes)[2]->set("name", Value::string("Bodega"));
    (*notes)[0]->set("dataBody", Value());
    // "alpha" lost its body and drops out, "Bodega" now matches by title and "café" by its new
    // body. Only that new body needs decoding, which takes the count from 4 to 5.
    list.rearrangeObjects();
    EXPECT_EQ(titles(list.arrangedObjects()), (std::vector<std::string>{"Bodega", "caf\xC3\xA9"}));
    EXPECT_EQ(cache.bodiesDecoded(), 5u);

    // Entries of notes that left the document are dropped once they outnumber the notes.
    notes->clear();
    for (int i = 0; i < 80; ++i) notes->push_back(note("n", "b"));
    shownWith(std::nullopt, "x");
    // One note is left after 80 were searched. Entries of the others may linger for a while, but
    // the next search has to drop enough of them to stay within the bound below.
    notes->resize(1);
    shownWith(std::nullopt, "x");
    EXPECT_LE(cache.size(), 66u);
}

TEST(NoteSearch, BodiesAreReadAsRichText) {
    AttributedText text(u"Hello W\u00F6rld, {braces} \\ and more", defaultCharAttributes());
    auto rich = Record::make(), broken = Record::make(), rtfHeaderOnly = Record::make();
    rich->set("dataBody", Value::data(writeFlattenedRtfd(text)));
    broken->set("dataBody", Value::data(Bytes{'r', 't', 'f', 'd', 0, 0, 0, 0, 3, 0, 0, 0, 9, 9, 9}));
    rtfHeaderOnly->set("dataBody", Value::data(writeRtf(text)));
    // Built without a reader of its own, this cache uses the real decoding of rich text, and it
    // must take both the flattened RTFD and the bare RTF form.
    NoteSearchCache cache;
    // RTF writes braces and backslashes with an escape, so the second needle is found only if the
    // decoded text is searched and not the stored bytes.
    for (const char* needle : {"w\xC3\xB6rld", "{braces} \\ and"}) {
        EXPECT_TRUE(cache.noteContains(*rich, foldForSearch(std::string_view(needle)))) << needle;
        EXPECT_TRUE(cache.noteContains(*rtfHeaderOnly, foldForSearch(std::string_view(needle)))) << needle;
    }
    EXPECT_FALSE(cache.noteContains(*rich, "rtf"));  // the markup is not text
    EXPECT_FALSE(cache.noteContains(*rich, "helvetica"));
    // The four letters do stand at the start of the broken data, so a hit would mean that raw
    // bytes were searched when decoding failed.
    EXPECT_FALSE(cache.noteContains(*broken, "rtfd"));  // unreadable: no text at all
}

// What earlier searches found may answer later ones, but never differently from a fresh search,
// also when notes change between keystrokes.
TEST(NoteSearch, RememberedAnswersAgreeWithFreshSearches) {
    std::vector<RecordPtr> notes;
    const char* const texts[][2] = {{"Meeting notes", "we meet on monday"},
                                    {"meet", nullptr},
                                    {nullptr, "mee mee meeting later"},
                                    {"Ideas", "nothing here"},
                                    {"caf\xC3\xA9 meeting", "e\xCC\x81t\xC3\xA9"},
                                    {"x", "!"}};
    for (const auto& t : texts)
        notes.push_back(note(t[0] ? std::optional<std::string>(t[0]) : std::nullopt,
                             t[1] ? std::optional<std::string>(t[1]) : std::nullopt));
    NoteSearchCache cache(testPlainText);
    // The reference: it folds title and body anew on each call and keeps nothing. It treats "!" as
    // empty by hand, because it does not go through testPlainText.
    auto fresh = [](const Record& n, const std::string& needle) {
        auto title = n.stringForKey("name");
        auto body = n.get("dataBody").asData();
        std::string b = body ? std::string(body->begin(), body->end()) : std::string();
        if (b == "!") b.clear();
        return (title && containsFolded(foldForSearch(std::string_view(*title)), needle)) ||
               containsFolded(foldForSearch(std::string_view(b)), needle);
    };
    // The needles grow, shrink and jump to unrelated ones, so an answer may come from a shorter
    // needle, from a longer one or from a new search.
    const char* const typed[] = {"m",  "me",  "mee", "meet", "meeti",   "meet",     "mee",       "me", "e",
                                 "et", "eti", "ng",  "ing",  "meeting", "\xC3\xA9", "\xC3\xA9t", "t",  "me"};
    // Counted across the passes. With 18 needles to a pass and edits at every 5th and 7th round,
    // the edits fall on different needles in each pass.
    int round = 0;
    for (int pass = 0; pass < 3; ++pass) {
        for (const char* t : typed) {
            const std::string needle = foldForSearch(std::string_view(t));
            for (const auto& n : notes) {
                EXPECT_EQ(cache.noteContains(*n, needle), fresh(*n, needle))
                    << "needle " << t << " pass " << pass;
            }
            // Notes change between some keystrokes.
            if (++round % 5 == 0) notes[1]->set("name", Value::string(round % 2 ? "mEEtiNG" : "meat"));
            // The replacement alternates so that matches come and go: round 7 stores "ingest",
            // round 14 "monday meeting". An answer remembered from the old body would then be
            // wrong.
            if (round % 7 == 0) {
                std::string b = round % 2 ? "ingest" : "monday meeting";
                notes[3]->set("dataBody", Value::data(Bytes(b.begin(), b.end())));
            }
        }
    }
    // Typing on from a needle a note lacks, or back to one it holds, needs no new search: only
    // "zzz" is looked for ("meeting" was found in note 0 during the passes).
    const std::size_t before = cache.notesScanned();
    EXPECT_FALSE(cache.noteContains(*notes[3], "zzz"));
    // A note without "zzz" cannot contain "zzzq". The other way round, a note that contains
    // "meeting" also contains "meet", so neither needs a look at the text.
    EXPECT_FALSE(cache.noteContains(*notes[3], "zzzq"));
    EXPECT_TRUE(cache.noteContains(*notes[0], "meeting"));
    EXPECT_TRUE(cache.noteContains(*notes[0], "meet"));
    EXPECT_EQ(cache.notesScanned() - before, 1u);
}

// The list form answers as note-by-note searches do, also on several threads, with notes listed
// twice, missing notes, unreadable bodies, a category test, and notes changing between keystrokes.
TEST(NoteSearch, ListAnswersAgreeWithNoteByNote) {
    auto work = category("Work"), home = category("Home");
    const char* const texts[][2] = {{"Meeting notes", "we meet on monday"},
                                    {"meet", nullptr},
                                    {nullptr, "mee mee meeting later"},
                                    {"Ideas", "nothing here"},
                                    {"caf\xC3\xA9 meeting", "e\xCC\x81t\xC3\xA9"},
                                    {"x", "!"},
                                    {"STRASSE",
                                     "stra\xC3\x9F"
                                     "e"}};
    RecordArray notes;
    for (int i = 0; i < 1500; ++i) {
        const auto& t = texts[i % std::size(texts)];
        // The running number makes the bodies differ and gives the needles "1" and "12" scattered
        // hits. Every third body also gets a lone "e", so that this letter is found in texts that
        // otherwise have it only with an accent.
        std::string body = t[1] ? std::string(t[1]) + (i % 3 ? " " : " e ") + std::to_string(i) : "";
        notes.push_back(note(t[0] ? std::optional<std::string>(t[0]) : std::nullopt,
                             t[1] ? std::optional<std::string>(body) : std::nullopt, i % 2 ? work : home));
    }
    // A missing note must keep its place in the result and count as no match.
    notes[17] = nullptr;
    // One record now stands at two places, so an edit of notes[3] below has to change both
    // answers.
    notes[700] = notes[3];  // listed twice

    // Two separate caches over the same notes: one answers with matchAll() on several threads, the
    // other note by note, and neither can borrow what the other remembers.
    NoteSearchCache threaded(testPlainText), single(testPlainText);
    threaded.setThreads(4, 64);
    const char* const typed[] = {"m", "me",       "mee", "meet", "meeti", "meet",
                                 "e", "\xC3\xA9", "ss",  "1",    "12",    "me"};
    int round = 0;
    for (const bool onlyWork : {false, true}) {
        // Left empty in the first half, which admits every note. The second half lets through
        // notes whose category is the very record `work`, compared by identity and not by name.
        NoteSearchCache::Admission admit;
        if (onlyWork) admit = [&](const Record& n) { return n.get("categoryPtr").asRecord() == work; };
        for (const char* t : typed) {
            const std::string needle = foldForSearch(std::string_view(t));
            std::vector<char> passes;
            // matchAll() has to run the given callback exactly once per call, whichever needle is
            // searched.
            int sortedMeanwhile = 0;
            threaded.matchAll(notes, needle, admit, passes, [&] { ++sortedMeanwhile; });
            EXPECT_EQ(sortedMeanwhile, 1);
            ASSERT_EQ(passes.size(), notes.size());
            for (std::size_t i = 0; i < notes.size(); ++i) {
                // The order of the tests matters: a null note must be ruled out before it is
                // dereferenced by the admission test or the search.
                const bool expected =
                    notes[i] && (!admit || admit(*notes[i])) && single.noteContains(*notes[i], needle);
                ASSERT_EQ(passes[i] != 0, expected) << "needle " << t << " note " << i;
            }
            // The round count runs on through both halves. Round 4 stores "mEEtiNG" and round 8
            // "meat", so the title keeps changing between a match and none for "meet".
            if (++round % 4 == 0) notes[1]->set("name", Value::string(round % 8 ? "mEEtiNG" : "meat"));
            if (round % 5 == 0) {
                std::string b = round % 2 ? "ingest" : "monday meeting";
                notes[3]->set("dataBody", Value::data(Bytes(b.begin(), b.end())));
            }
        }
    }
    // Bodies are decoded once each, whichever way they were searched.
    EXPECT_EQ(threaded.bodiesDecoded(), single.bodiesDecoded());
}

// Taking the search text back a letter gives the answers that text had a moment ago, without a
// look at the notes; once a note changed, they are searched again.
TEST(NoteSearch, ATextTakenBackIsAnsweredFromBefore) {
    RecordArray notes;
    for (int i = 0; i < 300; ++i)
        notes.push_back(note("note " + std::to_string(i), "body " + std::to_string(i * 7)));
    NoteSearchCache cache(testPlainText);
    cache.setThreads(3, 16);
    auto search = [&](const char* text) {
        std::vector<char> passes;
        cache.matchAll(notes, foldForSearch(std::string_view(text)), {}, passes);
        std::size_t n = 0;
        for (char p : passes) n += p != 0;
        return n;
    };
    const std::size_t all1 = search("1"), all12 = search("12");
    EXPECT_GT(all1, all12);
    search("123");
    const std::size_t scanned = cache.notesScanned();
    EXPECT_EQ(search("12"), all12);
    EXPECT_EQ(search("1"), all1);
    EXPECT_EQ(cache.notesScanned(), scanned) << "answered from before";
    notes[5]->set("name", Value::string("renamed 1212"));  // note 5 had no 12 in it
    EXPECT_EQ(search("12"), all12 + 1);
    EXPECT_GT(cache.notesScanned(), scanned);
}

// A window's search answers at once with the notes whose texts are ready; the notes whose bodies
// are still being made are answered once they are, the list arranged again on the window's
// queue, and nothing of the incomplete answers is taken for the text's answers.
TEST(NoteFilter, AWindowsSearchShowsWhatIsReadyAndFillsIn) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable opened;
        bool open = false;
    };
    auto gate = std::make_shared<Gate>();
    auto plain = [gate](const Bytes& b) {
        if (std::string(b.begin(), b.end()).rfind("slow", 0) == 0) {
            std::unique_lock lock(gate->mutex);
            gate->opened.wait(lock, [&] { return gate->open; });
        }
        return testPlainText(b);
    };
    RecordArray notes;
    for (int i = 0; i < 40; ++i)
        notes.push_back(note("fast " + std::to_string(i), "fast meet " + std::to_string(i)));
    for (int i = 0; i < 40; ++i)
        notes.push_back(note(i == 3 ? "meet in the title" : "slow " + std::to_string(i), "slow meet"));
    notes.push_back(note("no body", std::nullopt));
    ArrayController list(notes);
    NoteFilter filter(plain);
    filter.noteList = &list;
    HeadlessMainQueue queue;
    filter.completeSearchesLaterOn(&queue);
    filter.searchCache().setAnswersOnlyWhatIsReady(true, 0);
    std::size_t next = 0;
    filter.searchCache().prepare(notes, next, 40);  // the fast bodies, in a batch of their own
    for (int waited = 0; filter.searchCache().bodiesPrepared() < 40 && waited < 5000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    while (filter.searchCache().prepare(notes, next, 40)) {
    }

    filter.searchFieldChanged("meet");
    EXPECT_EQ(list.arrangedObjects().size(), 41u) << "the fast notes and a title";
    EXPECT_EQ(filter.searchCache().unanswered(), 39u);
    filter.searchFieldChanged("mee");
    filter.searchFieldChanged("meet");  // not from the incomplete answers of before
    EXPECT_EQ(filter.searchCache().unanswered(), 39u);

    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->opened.notify_all();
    filter.searchCache().waitUntilPrepared();
    queue.advance(1);
    EXPECT_EQ(list.arrangedObjects().size(), 80u);
    EXPECT_EQ(filter.searchCache().unanswered(), 0u);
    EXPECT_EQ(queue.pendingTasks(), 0u);

    // Without the window's queue every search answers every note.
    filter.completeSearchesLaterOn(nullptr);
    EXPECT_FALSE(filter.searchCache().answersOnlyWhatIsReady());
}

// Notes a preparation under way has not reached yet are left for it too, rather than read by
// the search; a preparation given up half-way leaves the search to read them itself.
TEST(NoteSearch, AnswersOnlyWhatIsReadyLeavesNotesThePreparationIsStillToReach) {
    RecordArray notes;
    for (int i = 0; i < 64; ++i)
        notes.push_back(note("title " + std::to_string(i), "body " + std::to_string(i)));
    for (const bool givenUp : {false, true}) {
        SCOPED_TRACE(givenUp ? "given up" : "taken on");
        NoteSearchCache cache(testPlainText);
        cache.setAnswersOnlyWhatIsReady(true, 0);
        std::size_t next = 0;
        cache.prepare(notes, next, 32);
        cache.waitUntilPrepared();
        if (givenUp) std::this_thread::sleep_for(std::chrono::milliseconds(600));
        std::vector<char> passes;
        cache.matchAll(notes, "body", {}, passes);
        EXPECT_EQ(std::count(passes.begin(), passes.end(), 1), givenUp ? 64 : 32);
        EXPECT_EQ(cache.unanswered(), givenUp ? 0u : 32u);
        EXPECT_EQ(cache.bodiesDecoded(), givenUp ? 32u : 0u);
        EXPECT_EQ(cache.preparing(), !givenUp);
        if (givenUp) continue;
        while (cache.prepare(notes, next, 32)) {
        }
        cache.waitUntilPrepared();
        EXPECT_FALSE(cache.preparing());
        cache.matchAll(notes, "body", {}, passes);
        EXPECT_EQ(std::count(passes.begin(), passes.end(), 1), 64);
        EXPECT_EQ(cache.unanswered(), 0u);
        EXPECT_EQ(cache.bodiesDecoded(), 0u);
    }
}

// A preparation in a given order (the table's, which need not be the stored one) makes the
// texts of the first places first: a search meanwhile answers those and leaves the others.
TEST(NoteSearch, PreparationGoesInTheOrderGiven) {
    RecordArray notes;
    for (int i = 0; i < 64; ++i)
        notes.push_back(note("title " + std::to_string(i), "body " + std::to_string(i)));
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 64; i-- > 0;) order.push_back(i);
    order.insert(order.begin() + 8, 1000);  // past the end: passed over
    NoteSearchCache cache(testPlainText);
    cache.setAnswersOnlyWhatIsReady(true, 0);
    std::size_t next = 0;
    ASSERT_TRUE(cache.prepare(notes, order, next, 33));
    cache.waitUntilPrepared();
    std::vector<char> passes;
    cache.matchAll(notes, "body", {}, passes);
    for (std::size_t i = 0; i < notes.size(); ++i) EXPECT_EQ(passes[i], i >= 32 ? 1 : 0) << i;
    EXPECT_EQ(cache.unanswered(), 32u);
    while (cache.prepare(notes, order, next, 33)) {
    }
    cache.waitUntilPrepared();
    cache.matchAll(notes, "body", {}, passes);
    EXPECT_EQ(std::count(passes.begin(), passes.end(), 1), 64);
    EXPECT_EQ(cache.unanswered(), 0u);
    EXPECT_EQ(cache.bodiesDecoded(), 0u);
    EXPECT_EQ(cache.size(), 64u);
}

// Against a plain search over texts long enough for the wide comparison, with matches at every
// place, near the ends, and before combining marks.
TEST(NoteSearch, FindAgreesWithAPlainSearch) {
    const char* const pieces[] = {"a", "b", "ab", " ", "\xC3\xA9", "e", "\xCC\x81", "e\xCC\x81"};
    // A hit followed by U+0301 does not count, because the needle's last letter would be only part
    // of an accented character. For "e" in "e\xCC\x81 e" the hit at 0 is passed over and the one
    // at byte 4 returned.
    auto plainFind = [](std::string_view hay, std::string_view needle, std::size_t from) {
        for (std::size_t at = hay.find(needle, from); at != std::string_view::npos;
             at = hay.find(needle, at + 1)) {
            if (hay.substr(at + needle.size(), 2) != "\xCC\x81") return at;
        }
        return std::string_view::npos;
    };
    // A fixed seed gives the same texts on every run. Unsigned arithmetic wraps by definition, and
    // the lowest eight bits are shifted out because in this kind of generator they repeat after
    // short periods.
    std::uint32_t seed = 12345;
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int round = 0; round < 400; ++round) {
        std::string hay;
        const std::size_t parts = next() % 60;
        for (std::size_t k = 0; k < parts; ++k) hay += pieces[next() % std::size(pieces)];
        std::string needle;
        // About three rounds in four cut the needle out of the text itself, so that long needles
        // have matches too. Position and length count bytes, so a needle may begin or end inside a
        // character.
        if (!hay.empty() && next() % 4 != 0) {
            const std::size_t at = next() % hay.size();
            needle = hay.substr(at, 1 + next() % 6);
        } else {
            // The last two pieces are left out here, so a needle built this way contains no
            // combining accent. It has one to three pieces and is never empty.
            for (std::size_t k = 1 + next() % 3; k > 0; --k) needle += pieces[next() % 6];
        }
        // Starting points include the very end, where a needle can no longer fit, and for a short
        // text several of them may coincide.
        for (std::size_t from : {std::size_t{0}, std::size_t{1}, hay.size() / 2, hay.size()}) {
            ASSERT_EQ(findFolded(hay, needle, from), plainFind(hay, needle, from))
                << "hay \"" << hay << "\" needle \"" << needle << "\" from " << from;
        }
    }
}

TEST(NoteSearch, FoldingAndBoundaries) {
    EXPECT_EQ(foldForSearch(std::string_view("MiXeD 12")), "mixed 12");
    EXPECT_EQ(foldForSearch(std::string_view("\xC3\x89T\xC3\x89")), "\xC3\xA9t\xC3\xA9");
    EXPECT_EQ(foldForSearch(std::u16string_view(u"\u1E9E")), "ss");  // capital sharp s
    EXPECT_TRUE(containsFolded("abc", ""));
    EXPECT_TRUE(containsFolded("e\xCC\x81 e", "e"));  // the second e is a whole character
    // The only "e" belongs to a decomposed é, so there is no whole character to find, in contrast
    // to the line above.
    EXPECT_FALSE(containsFolded("e\xCC\x81", "e"));
    EXPECT_FALSE(containsFolded("ab", "abc"));
    EXPECT_TRUE(containsFolded("xxab", "ab"));
    EXPECT_EQ(findFolded("abcabc", "bc"), 1u);
    // Positions count from the start of the text even when the search begins later: the answer is
    // 4, not 2.
    EXPECT_EQ(findFolded("abcabc", "bc", 2), 4u);
    EXPECT_EQ(findFolded("abcabc", "bc", 5), std::string_view::npos);
    // An empty needle matches wherever the search starts, the end included; a start beyond the
    // end, as in the next check, finds nothing.
    EXPECT_EQ(findFolded("abc", "", 3), 3u);
    EXPECT_EQ(findFolded("abc", "a", 4), std::string_view::npos);
}

// Typing into the search field over random notes, with notes edited, added and deleted between
// keystrokes, shows exactly the notes a plain scan of freshly folded texts finds. The texts mix
// case pairs that full folding joins ("ß" and "SS", the three forms of "ǅ", final and other sigma),
// accents, composed and decomposed spellings.
// Folding a text as a whole with ICU: decomposed, case-folded, composed again.
std::string foldWhole(std::u16string_view text) {
    // One status runs through all the ICU calls. They leave an earlier failure in it, so the check
    // near the end also sees an error from the first step.
    UErrorCode status = U_ZERO_ERROR;
    icu::UnicodeString u(text.data(), static_cast<int32_t>(text.size()));
    // Decomposing first lets folding work on letters and marks apart, and composing last gives
    // equal texts one spelling. "É" becomes E plus U+0301, then e plus U+0301, and finally the
    // single character é.
    u = icu::Normalizer2::getNFDInstance(status)->normalize(u, status);
    u.foldCase(U_FOLD_CASE_DEFAULT);
    u = icu::Normalizer2::getNFCInstance(status)->normalize(u, status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::string out;
    u.toUTF8String(out);
    return out;
}

TEST(NoteSearch, FoldingByPiecesAgreesWithFoldingTheWholeText) {
    // The pieces split before ASCII characters: each must start a segment in both forms.
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
    const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
    ASSERT_TRUE(U_SUCCESS(status));
    for (UChar32 c = 0; c < 0x80; ++c) {
        EXPECT_TRUE(nfd->hasBoundaryBefore(c) && nfc->hasBoundaryBefore(c)) << c;
    }
    // Characters that compose with what comes before, fold to ASCII (Kelvin sign), fold to
    // several characters, reorder (marks of different classes), and surrogate pairs.
    const std::u16string alphabet[] = {u"a",          u"E",
                                       u"z",          u" ",
                                       u"\n",         u"K",
                                       u"\u0301",     u"\u0323",
                                       u"\u0338",     u"\u212A",
                                       u"\u00DF",     u"\u1E9E",
                                       u"\u00C9",     u"\u0130",
                                       u"\u03A3",     u"\u1100",
                                       u"\u1161",     u"\u11A8",
                                       u"\uFFFC",     u"\U0001F600",
                                       u"\U00010400", u"\u2028",
                                       u"\u00E9",     u"=",
                                       u"<",          u"A Longer Stretch Of ASCII Text, Folded In Blocks "};
    // The standard fixes the numbers mt19937 yields for a seed, so the round printed on failure is
    // enough to find the text again.
    std::mt19937 rng(5);
    for (int round = 0; round < 4000; ++round) {
        std::u16string text;
        const std::size_t length = rng() % 48;
        // Joining at random puts marks behind ASCII letters. After "a" comes U+0301 now and then,
        // and folding by pieces must still give the single character á and not cut between the
        // two.
        for (std::size_t k = 0; k < length; ++k) text += alphabet[rng() % std::size(alphabet)];
        ASSERT_EQ(foldForSearch(std::u16string_view(text)), foldWhole(text)) << round;
    }
}

TEST(NoteSearch, TypingShowsWhatAPlainScanFinds) {
    // Many pieces have partners that fold alike, such as the ligature "ﬁ" and the letters "fi", so
    // a search has to find a note spelt with different characters from those typed.
    const char* const pieces[] = {"a",         "B",        "ss",       "\xC3\x9F", "SS",           "\xC7\x85",
                                  "\xC7\x84",  "\xC7\x86", "\xCF\x83", "\xCF\x82", "\xCE\xA3",     "\xC3\xA9",
                                  "e\xCC\x81", "e",        " ",        "x",        "\xEF\xAC\x81", "fi"};
    std::mt19937 rng(2024);
    // Gives 0 to n - 1, so n must be at least 1; for 0 the subtraction would wrap round to the
    // largest value. Unlike the generator, the distribution is not fixed by the standard, so the
    // texts may differ between standard libraries.
    auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng); };
    auto text = [&](std::size_t maxPieces) {
        std::string s;
        for (std::size_t k = pick(maxPieces + 1); k > 0; --k) s += pieces[pick(std::size(pieces))];
        return s;
    };
    auto cats = std::vector<RecordPtr>{category("One"), category("Two")};
    auto makeNote = [&] {
        // One draw in eight leaves out the title, one leaves out the body, and one stores a body
        // that cannot be read.
        const std::size_t kind = pick(8);
        return note(kind == 0 ? std::nullopt : std::optional<std::string>(text(4)),
                    kind == 1 ? std::nullopt : std::optional<std::string>(kind == 2 ? "!" : text(40)),
                    cats[pick(2)]);
    };
    // The plain scan: the rule on fresh texts, no cache.
    auto plainMatch = [](const Record& n, const std::string& search, const std::string& cat) {
        if (!cat.empty()) {
            // The path yields no string when the note lacks a category or the category lacks a
            // name, and such a note fails any category test.
            const std::string* name = n.valueForKeyPath("categoryPtr.cat_category").asString();
            if (!name || *name != cat) return false;
        }
        if (search.empty()) return true;
        const std::string needle = foldForSearch(std::string_view(search));
        auto title = n.stringForKey("name");
        if (title && containsFolded(foldForSearch(std::string_view(*title)), needle)) return true;
        auto body = n.get("dataBody").asData();
        return body && containsFolded(foldForSearch(std::u16string_view(testPlainText(*body))), needle);
    };
    // Code points of a text, for typing it one character at a time.
    auto characters = [](const std::string& s) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < s.size();) {
            // UTF-8 continuation bytes have the top bits 10, which is what the mask tests. For é,
            // the bytes C3 A9, the first is taken and A9 & C0 is 80, so the length becomes 2. Each
            // character has at least one byte, so the loop moves on even over malformed text.
            std::size_t len = 1;
            while (i + len < s.size() && (static_cast<unsigned char>(s[i + len]) & 0xC0) == 0x80) ++len;
            out.push_back(s.substr(i, len));
            i += len;
        }
        return out;
    };
    for (const bool sorted : {false, true}) {
        for (const unsigned threads : {1u, 4u}) {
            SCOPED_TRACE(std::string(sorted ? "sorted" : "stored order") + ", threads " +
                         std::to_string(threads));
            // Shared with the controller, so the edits made directly to the array further down are
            // there for the next arrangement.
            auto content = std::make_shared<RecordArray>();
            for (int i = 0; i < 400; ++i) content->push_back(makeNote());
            ArrayController list(content);
            if (sorted) list.setSortDescriptors({{"name", true, TextComparison::Plain}});
            NoteFilter filter(testPlainText);
            filter.searchCache().setThreads(threads, 16);
            filter.noteList = &list;
            std::string cat;
            for (int word = 0; word < 60; ++word) {
                std::string typed;
                const auto chars = characters(text(5));
                for (std::size_t c = 0; c < chars.size(); ++c) {
                    typed += chars[c];
                    // The shortened text stays in `typed`, so later characters are added after an
                    // incomplete UTF-8 sequence. The filter has to treat such a text as the plain
                    // scan does.
                    if (pick(6) == 0 && !typed.empty())
                        typed.pop_back();  // a byte lost: may split a character
                    // The one call made per keystroke. It has to take in every edit since the last
                    // one by itself, since the test does not arrange the list after changing notes
                    // or categories.
                    filter.searchFieldChanged(typed);
                    std::vector<const Record*> expected, shown;
                    for (const auto& n : *content) {
                        if (plainMatch(*n, typed, cat)) expected.push_back(n.get());
                    }
                    for (const auto& n : list.arrangedObjects()) shown.push_back(n.get());
                    // The plain scan collects notes in stored order, so for a sorted list both
                    // sides are put in pointer order and only the set of notes is compared.
                    // Without sorting, the sequence has to agree as well.
                    if (sorted) {
                        std::sort(expected.begin(), expected.end());
                        std::sort(shown.begin(), shown.end());
                    }
                    ASSERT_EQ(shown, expected) << "search \"" << typed << "\" category \"" << cat << "\"";
                    // Between keystrokes: edits, additions, deletions, another category.
                    switch (pick(12)) {
                        // Cases 0 to 5 change something and the other six of twelve do not, so
                        // remembered answers are tried both after edits and when nothing has
                        // changed.
                        case 0:
                            (*content)[pick(content->size())]->set("name", Value::string(text(4)));
                            break;
                        case 1: {
                            // May come out empty, which leaves the note with a body that is
                            // present but has no text.
                            const std::string b = text(40);
                            (*content)[pick(content->size())]->set("dataBody",
                                                                   Value::data(Bytes(b.begin(), b.end())));
                            break;
                        }
                        case 2:
                            content->push_back(makeNote());
                            break;
                        case 3:
                            // Goes through the controller, while the addition above changes the
                            // array behind its back; the filter must cope with both.
                            list.removeObject((*content)[pick(content->size())]);
                            break;
                        case 4:
                            // Half the draws clear the category and the rest choose one of the two
                            // names. Setting it only stores it; the next keystroke applies it.
                            cat = pick(2) ? "" : (pick(2) ? "One" : "Two");
                            filter.setCategoryString(cat);
                            break;
                        case 5:
                            // Renames a category without touching its notes, so which of them pass
                            // changes although no note was edited. Both categories may end up with
                            // the same name.
                            cats[pick(2)]->set("cat_category", Value::string(pick(2) ? "One" : "Two"));
                            break;
                        default:
                            break;
                    }
                }
            }
        }
    }
}

// Texts made ahead on the preparing thread give the answers a plain search gives, also for a
// search that comes before they are all made and for notes edited after they were handed over;
// every body is made once, by the thread or by the search.
TEST(NoteSearch, TextsMadeAheadAgreeAndAreMadeOnce) {
    std::atomic<int> reads{0};
    NoteSearchCache cache([&reads](const Bytes& b) {
        ++reads;
        return testPlainText(b);
    });
    RecordArray notes;
    for (int i = 0; i < 600; ++i) {
        const std::string body = i % 9 == 0 ? "!"
                                            : "body " + std::to_string(i) +
                                                  (i % 2 ? " Stra\xC3\x9F"
                                                           "e"
                                                         : " x");
        notes.push_back(note(i % 5 ? std::optional<std::string>("title " + std::to_string(i)) : std::nullopt,
                             i % 7 ? std::optional<std::string>(body) : std::nullopt));
    }
    notes.push_back(nullptr);
    auto expected = [&](const std::string& needle) {
        std::vector<char> out;
        for (const auto& n : notes) {
            bool found = false;
            if (n) {
                auto title = n->stringForKey("name");
                auto body = n->get("dataBody").asData();
                found = (title && containsFolded(foldForSearch(std::string_view(*title)), needle)) ||
                        (body &&
                         containsFolded(foldForSearch(std::u16string_view(testPlainText(*body))), needle));
            }
            out.push_back(found);
        }
        return out;
    };
    auto search = [&](const std::string& typed) {
        const std::string needle = foldForSearch(std::string_view(typed));
        std::vector<char> passes;
        cache.matchAll(notes, needle, {}, passes);
        for (char& p : passes) p = p != 0;
        EXPECT_EQ(passes, expected(needle)) << typed;
    };
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        cache.clear();
        cache.setThreads(threads, 16);
        reads = 0;
        const std::size_t before = cache.bodiesDecoded() + cache.bodiesPrepared();
        std::size_t next = 0;
        while (cache.prepare(notes, next, 64)) {
        }
        search("STRASSE");  // before the thread is through, most likely
        cache.waitUntilPrepared();
        search("zzz");  // needs every body
        const int bodies = static_cast<int>(std::count_if(
            notes.begin(), notes.end(), [](const RecordPtr& n) { return n && n->get("dataBody").asData(); }));
        // Once each, but for the few a preparing thread was making when the search came to
        // them (one a thread at most), which the search makes again rather than wait.
        EXPECT_GE(reads.load(), bodies);
        EXPECT_LE(reads.load(), bodies + static_cast<int>(NoteSearchCache::kMostPreparingThreads));
        const std::size_t made = cache.bodiesDecoded() + cache.bodiesPrepared() - before;
        EXPECT_GE(made, static_cast<std::size_t>(bodies));
        EXPECT_LE(made, static_cast<std::size_t>(bodies) + NoteSearchCache::kMostPreparingThreads);

        // Handed over, then edited before any search.
        next = 0;
        cache.clear();
        while (cache.prepare(notes, next, 64)) {
        }
        notes[1]->set("dataBody", Value::data(Bytes{'q', 'u', 'i', 'x'}));
        notes[2]->set("name", Value::string("quix title"));
        notes.push_back(note("late", "quixotic"));
        search("quix");
        cache.waitUntilPrepared();
        search("quix");
        search("body 1");
        notes.pop_back();
    }
}

}  // namespace
}  // namespace quillet
