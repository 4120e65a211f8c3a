/*
 * Exercises a document through its archived bytes and through the commands that act on it while it
 * is open. Tests either build Record trees by hand, encode them and pass them to readFromData, or
 * fill the model and decode what dataOfType wrote. The fixture supplies `doc` and `services`, and
 * a second document made from the same services serves as the reader in round trips. Work put on
 * services.mainQueue stays pending until a test drains it, so scrolls and search preparation have
 * to be checked after a drain.
 */
#include <gtest/gtest.h>

#include <thread>

#include "core/format/KeyedArchive.h"
#include "core/storage/ColorConversion.h"
#include "tests/core/storage/DocumentFixture.h"

using namespace quillet;
using quillet::testing::DocumentServices;
using quillet::testing::makeCategory;

namespace {

// Sets only the stored integer link. The run-time link under categoryPtr is absent, so a test that
// needs it must set it or have the document resolve the identifier.
RecordPtr makeNote(const std::string& name, std::int64_t catID) {
    auto note = Record::make();
    note->set(key::name, Value::string(name));
    note->set(key::isEditable, Value::boolean(true));
    note->set(key::cat_uniqueID, Value::integer(catID));
    return note;
}

// Accepts any root, which lets a test hand the reader a file with its arrays left out or its
// version changed.
Bytes archive(const RecordPtr& root) {
    return encodeKeyedArchive(Value::map(root));
}

// Builds a root at version 40000, which the reader accepts, with both arrays present even when
// empty. It writes no OSXPlatformDictionary, so a test of the layout has to get its root another
// way.
RecordPtr currentRoot(RecordArray notes, RecordArray cats) {
    auto root = Record::make();
    root->set("appversion", Value::integer(40000));
    auto content = ValueList::make();
    for (auto& n : notes) content->items.push_back(Value::map(n));
    auto categories = ValueList::make();
    for (auto& c : cats) categories->items.push_back(Value::map(c));
    root->set("contentArray", Value::list(content));
    root->set("categoryArray", Value::list(categories));
    return root;
}

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed decode
// the error text is reported and the test goes on with whatever the default Value gives as a map.
RecordPtr decodedRoot(const Bytes& bytes) {
    Value root;
    std::string error;
    EXPECT_TRUE(decodeKeyedArchive(bytes, root, error)) << error;
    return root.asMap();
}

// Returns -1 when the category has no member list, so an expected 0 also proves that an empty list
// was made.
std::int64_t members(const RecordPtr& cat) {
    auto list = cat->get(key::records).asList();
    return list ? static_cast<std::int64_t>(list->items.size()) : -1;
}

class DocumentIO : public quillet::testing::DocumentTestBase {
  protected:
    // Saves `doc` and opens the bytes in a fresh document.
    std::unique_ptr<DocumentSession> reopen(const DocumentSession& from) {
        auto again = services.makeDocument();
        // A failed read is recorded but the document is still returned, so callers check array
        // sizes with ASSERT before indexing where a short array would matter.
        EXPECT_TRUE(again->document().readFromData(from.document().dataOfType()).ok());
        return again;
    }
};

TEST_F(DocumentIO, EmptyCurrentFileOpensEmptyAndUnchanged) {
    auto root = Record::make();
    root->set("appversion", Value::integer(40000));
    // Marks the document as edited first; otherwise the later check could not show that reading
    // resets the edited state.
    doc->document().updateChangeCount(ChangeType::Done);
    // The root holds a version and nothing else: missing arrays count as empty and do not make the
    // read fail.
    ASSERT_TRUE(doc->document().readFromData(archive(root)).ok());
    EXPECT_TRUE(doc->document().notes.empty());
    EXPECT_TRUE(doc->document().categories.empty());
    // A file without a layout leaves a null pointer, not an empty record.
    EXPECT_EQ(doc->document().storedLayout, nullptr);
    EXPECT_FALSE(doc->document().isDocumentEdited());
    EXPECT_EQ(doc->document().appversionRead(), 40000u);
}

TEST_F(DocumentIO, LinkingByIdentifierRecomputesCountsAndMembers) {
    auto work = makeCategory("Work", 1);
    // Deliberately wrong: only notes a and b carry identifier 1, so the count must come out as 2
    // whatever the file says.
    work->set(key::cat_howManyUsingThis, Value::integer(7));
    auto home = makeCategory("Home", 2);
    auto twin = makeCategory("Twin of Work", 1);
    // The identifiers cover each outcome: a and b go to Work, c has 0 and d has 99, which match no
    // category, and e goes to Home. The expected counts are therefore 2, 1 and 0 for Work, Home
    // and the twin.
    RecordArray notes = {makeNote("a", 1), makeNote("b", 1), makeNote("c", 0), makeNote("d", 99),
                         makeNote("e", 2)};
    notes[2]->set(key::categoryPtr, Value::strongReference(home));  // stale run-time link is dropped
    ASSERT_TRUE(doc->document().readFromData(archive(currentRoot(notes, {work, home, twin}))).ok());

    ASSERT_EQ(doc->document().notes.size(), 5u);
    ASSERT_EQ(doc->document().categories.size(), 3u);
    auto& cats = doc->document().categories;
    EXPECT_EQ(cats[0]->get(key::cat_howManyUsingThis), Value::integer(2)) << "stored counts are not trusted";
    EXPECT_EQ(members(cats[0]), 2);
    EXPECT_EQ(cats[1]->intForKey(key::cat_howManyUsingThis), 1);
    EXPECT_EQ(cats[2]->intForKey(key::cat_howManyUsingThis), 0) << "a repeated identifier goes to the first";
    EXPECT_EQ(members(cats[2]), 0);
    EXPECT_EQ(doc->document().notes[0]->get(key::categoryPtr).asRecord(), cats[0]);
    EXPECT_EQ(doc->document().notes[4]->get(key::categoryPtr).asRecord(), cats[1]);
    // Index 2 is c, whose link to Home was set before archiving, and index 3 is d, whose 99 finds
    // no category. Neither may end up with a link.
    for (int i : {2, 3}) {
        EXPECT_FALSE(doc->document().notes[static_cast<std::size_t>(i)]->contains(key::categoryPtr)) << i;
    }
    EXPECT_EQ(doc->document().notes[3]->get(key::cat_uniqueID), Value::integer(99))
        << "the stored link stays";
    auto member = cats[0]->get(key::records).asList()->items[0];
    EXPECT_TRUE(member.isWeakReference()) << "members are weak, so notes and categories form no cycle";
    EXPECT_EQ(member.asRecord(), doc->document().notes[0]);
}

TEST_F(DocumentIO, ASnapshotCopiedInRangesOnSeveralThreadsIsTheSnapshot) {
    auto category = doc->categoryList.addWithName("Work");
    for (int i = 0; i < 3000; ++i) {
        // Mixes the cases a snapshot has to handle: 1000 notes are linked to the category, 429
        // have no stored identifier, and the 143 whose index divides by 21 are both.
        auto note = makeNote("note " + std::to_string(i), 0);
        if (i % 3 == 0) note->set(key::categoryPtr, Value::strongReference(category));
        if (i % 7 == 0) note->remove(key::cat_uniqueID);
        doc->document().notes.push_back(note);
    }
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    // A runner must cover every index from 0 to count and return only when all the work is
    // finished, since the caller goes on to use the result. This one records its ranges so that
    // the test can count them.
    const Document::RangeRunner runner = [&](std::size_t count,
                                             const std::function<void(std::size_t, std::size_t)>& work) {
        // Uneven ranges, the last first, three at a time.
        for (std::size_t begin = 0; begin < count; begin += 997)
            ranges.emplace_back(begin, std::min(count, begin + 997));
        std::vector<std::thread> threads;
        for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
            // The range is copied because `it` moves on while the thread runs. `work` can be
            // captured by reference, as each thread is joined before the runner returns.
            threads.emplace_back([&work, range = *it] { work(range.first, range.second); });
            if (threads.size() == 3) {
                for (auto& t : threads) t.join();
                threads.clear();
            }
        }
        // Joins the threads left over from the last incomplete batch, here the single one for the
        // first range. Destroying a std::thread that is still joinable would terminate the
        // program.
        for (auto& t : threads) t.join();
    };
    const Bytes inRanges = Document::encodeSaveSnapshot(doc->document().saveSnapshot(runner));
    // 3000 notes in steps of 997 give 0–997, 997–1994, 1994–2991 and 2991–3000. `ranges` is never
    // cleared, so a second call with a nonzero count would push the total above four.
    EXPECT_EQ(ranges.size(), 4u);
    // The snapshot made without a runner is the reference: neither the order of the ranges nor
    // their overlap in time may show in the bytes.
    EXPECT_EQ(inRanges, Document::encodeSaveSnapshot(doc->document().saveSnapshot()));
}

TEST_F(DocumentIO, WritingStoresIdentifiersAndLeavesTheModelAlone) {
    // The new categories receive identifiers 1 and 2 in this order, which the stored values
    // checked below depend on.
    auto a = doc->categoryList.addWithName("A");
    auto b = doc->categoryList.addWithName("B");
    auto moved = makeNote("moved", 1);  // read with category 1, then moved to B
    moved->set(key::categoryPtr, Value::strongReference(b));
    auto orphan = Record::make();
    orphan->set(key::name, Value::string("orphan"));
    doc->document().notes = {moved, orphan};

    auto root = decodedRoot(doc->document().dataOfType());
    ASSERT_TRUE(root);
    EXPECT_EQ(root->get("appversion").toUInt64(), 40000u);
    auto content = root->get("contentArray").asList();
    ASSERT_TRUE(content && content->items.size() == 2);
    EXPECT_TRUE(content->isMutable);
    auto storedMoved = content->items[0].asMap();
    // The run-time link wins over the stored identifier: the note still says 1, but it points to
    // B, so 2 is written.
    EXPECT_EQ(storedMoved->get(key::cat_uniqueID), Value::integer(2));
    EXPECT_FALSE(storedMoved->contains(key::categoryPtr));
    // A note with neither a link nor an identifier is written with 0, so the key is present in the
    // file even though the record lacks it.
    EXPECT_EQ(content->items[1].asMap()->get(key::cat_uniqueID), Value::integer(0));
    auto storedCats = root->get("categoryArray").asList();
    ASSERT_TRUE(storedCats && storedCats->items.size() == 2);
    for (auto& c : storedCats->items) EXPECT_FALSE(c.asMap()->contains(key::records));

    // The document's own records are untouched.
    EXPECT_EQ(moved->get(key::cat_uniqueID), Value::integer(1));
    EXPECT_EQ(moved->get(key::categoryPtr).asRecord(), b);
    EXPECT_FALSE(orphan->contains(key::cat_uniqueID));
    // The member list is left out of the written category only; the open document still needs it.
    EXPECT_TRUE(a->contains(key::records));

    auto again = reopen(*doc);
    EXPECT_EQ(again->document().notes[0]->get(key::categoryPtr).asRecord()->stringForKey(key::cat_category),
              "B");
    // The 0 written for the orphan matches no category, so it comes back without a link.
    EXPECT_FALSE(again->document().notes[1]->contains(key::categoryPtr));
}

// A save snapshot is the document at one moment: notes read from the file share their entries
// with it (no copy of each), it changes no record anyone has seen (no change count), and what
// is done after it stays out of it.
TEST_F(DocumentIO, SnapshotSharesNotesAndIsTheDocumentAtItsMoment) {
    auto work = makeCategory("Work", 1);
    RecordArray stored = {makeNote("a", 1), makeNote("b", 0), makeNote("c", 1)};
    stored[1]->set("extra", Value::string("kept"));
    ASSERT_TRUE(doc->document().readFromData(archive(currentRoot(stored, {work}))).ok());
    // A reference to the live array, so the edits further down change the document's own records
    // and not copies of them.
    const RecordArray& notes = doc->document().notes;
    // Encoded before any edit, as the reference that the snapshot must still match afterwards.
    const Bytes before = doc->document().dataOfType();

    // The counter belongs to Record as a whole and not to one record, so nothing but the snapshot
    // may touch records between the two readings.
    const std::uint64_t changes = Record::changeCount();
    const Value snapshot = doc->document().saveSnapshot();
    EXPECT_EQ(Record::changeCount(), changes) << "a snapshot changes no record";
    auto content = snapshot.asMap()->get("contentArray").asList();
    ASSERT_TRUE(content && content->items.size() == 3);
    for (std::size_t i = 0; i < 3; ++i) {
        const auto saved = content->items[i].asMap();
        // Comparing the address of the entries proves sharing; comparing their contents would also
        // pass for a copy.
        EXPECT_EQ(saved->entries().data(), notes[i]->entries().data()) << "shared: " << i;
        // Notes a and c are linked to Work while the document is open, yet the saved records that
        // share their entries show no link.
        EXPECT_FALSE(saved->contains(key::categoryPtr)) << i;
    }

    // Three kinds of change after the snapshot: a value replaced, a key removed and a link
    // dropped. Since the entries were shared until now, each edit has to leave the snapshot's view
    // of them intact.
    notes[0]->set(key::name, Value::string("renamed"));
    notes[1]->remove("extra");
    notes[2]->remove(key::categoryPtr);  // its category gone
    EXPECT_EQ(Document::encodeSaveSnapshot(snapshot), before) << "the snapshot holds the earlier moment";
    const Bytes after = doc->document().dataOfType();
    auto root = decodedRoot(after);
    auto savedNotes = root->get("contentArray").asList();
    EXPECT_EQ(savedNotes->items[0].asMap()->stringForKey(key::name), "renamed");
    EXPECT_FALSE(savedNotes->items[1].asMap()->contains("extra"));
    // This note came from the file with identifier 1. With its link removed it is saved as 0, so
    // the old identifier does not bring it back into Work.
    EXPECT_EQ(savedNotes->items[2].asMap()->get(key::cat_uniqueID), Value::integer(0));
}

TEST_F(DocumentIO, EveryKindOfValueSurvivesSaveAndReopen) {
    auto cat = doc->categoryList.addDefault();
    cat->set("cat_extra", Value::string("kept"));
    // The 1 has to equal the identifier of the category just added, because cat_uniqueID is among
    // the keys compared after reopening.
    auto note = makeNote("all kinds", 1);
    note->set(key::categoryPtr, Value::strongReference(cat));
    note->set(key::dataBody, Value::data(Bytes{'{', '\\', 'r', 't', 'f', '1', '}'}, true));
    note->set(key::creationDate, Value::date(700000000.25));
    note->set(key::modificationDate, Value::date(700000100.5));
    note->set(key::usageCount, Value::integer(0));
    note->set("unknownBool", Value::boolean(false));
    note->set("unknownInt", Value::integer(-5));
    // The largest 64-bit unsigned number does not fit a signed integer, so it fails if the value
    // passes through the signed form on the way.
    note->set("unknownHuge", Value::unsignedInteger(18446744073709551615ull));
    // 0.1f widened to double is about 0.10000000149, not 0.1. Together with the next entry this
    // shows up a mix of single and double precision.
    note->set("unknownFloat", Value::real(0.1f, true));
    note->set("unknownDouble", Value::real(0.1));
    // Holds two-byte UTF-8 sequences, so the string cannot be stored as plain ASCII.
    note->set("unknownString", Value::string("\xc3\xa9t\xc3\xa9", true));
    note->set("unknownData", Value::data(Bytes{0, 1, 2}));
    note->set("unknownRect", Value::rect(Rect{1.5, 2, 300, 400}));
    note->set("unknownList", Value::list(ValueList::make({Value::integer(1), Value::string("x")}, false)));
    auto inner = Record::make(false);
    inner->set("k", Value::string("v"));
    note->set("unknownMap", Value::map(inner));
    note->set("unknownObject", Value::object(archivedObjectFromColor(Color{0.25, 0.5, 0.75, 1})));
    doc->document().notes = {note};

    auto again = reopen(*doc);
    ASSERT_EQ(again->document().notes.size(), 1u);
    // Refers to a record of `again`, which therefore has to stay alive until the last loop is
    // done.
    const Record& back = *again->document().notes[0];
    for (const auto& [k, v] : note->entries()) {
        // The link leads to a category of the other document, and the archived object is compared
        // by class and colour below, so neither is compared as a plain value.
        if (k == key::categoryPtr || k == "unknownObject") continue;
        EXPECT_EQ(back.get(k), v) << k;
    }
    auto object = back.get("unknownObject").asObject();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->className(), "NSColor");
    // These components are exact in binary floating point, so strict equality is fair after the
    // round trip.
    EXPECT_EQ(colorFromArchivedObject(*object), (Color{0.25, 0.5, 0.75, 1}));
    EXPECT_EQ(again->document().categories[0]->get("cat_extra"), Value::string("kept"));

    // A second save of the reopened document reads back to the same records.
    auto third = reopen(*again);
    // Walks the entries of the reopened note rather than the original, so a key that appeared in
    // the first round trip is checked as well.
    for (const auto& [k, v] : back.entries()) {
        if (k == key::categoryPtr || k == "unknownObject") continue;
        EXPECT_EQ(third->document().notes[0]->get(k), v) << k;
    }
}

// The layout a window hands its document.
WindowLayout fakeLayout() {
    auto size = Record::make();
    size->set("name", Value::string("name"));
    // 120.5 is exact in single precision, so the width compares equal after a round trip.
    size->set("size", Value::real(120.5f, true));
    auto hidden = Record::make();
    hidden->set("name", Value::string("editable"));
    hidden->set("hidden", Value::boolean(true));
    // The frames fit together: left width 300, a gap of 1 and right width 499 make the window's
    // 800.
    return WindowLayout{{10, 20, 800, 600},
                        {0, 0, 300, 600},
                        {301, 0, 499, 600},
                        ValueList::make({Value::map(size)}),
                        ValueList::make({Value::map(hidden)})};
}

// Stands in for a real window and counts scroll requests, which lets a test see both that one
// arrived and when.
class FakeWindow : public DocumentWindow {
  public:
    void scrollCategoryViewToBottom() override { ++scrolls; }
    int scrolls = 0;
};

TEST_F(DocumentIO, LayoutComesFromTheWindow) {
    const WindowLayout window = fakeLayout();
    doc->document().setWindowLayout(window);
    doc->document().latestOrderedColumn = "creationDate";
    doc->document().latestOrderedColumnAscending = true;
    auto root = decodedRoot(doc->document().dataOfType());
    auto layout = root->get("OSXPlatformDictionary").asMap();
    ASSERT_TRUE(layout);
    // Collected in entry order, so the comparison fails on a changed order as well as on a missing
    // or extra key.
    std::vector<std::string> keys;
    for (auto& [k, v] : layout->entries()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"windowFrame", "splitLeftFrame", "splitRightFrame",
                                              "columnSizes", "columnVisibilities", "latestOrderedColumn",
                                              "latestOrderedColumnAscending"}));
    EXPECT_EQ(layout->get("windowFrame"), Value::rect({10, 20, 800, 600}));
    EXPECT_EQ(layout->get("latestOrderedColumnAscending"), Value::boolean(true));

    // Descending: no direction key; reads back descending.
    doc->document().latestOrderedColumnAscending = false;
    auto again = reopen(*doc);
    // The flag is written only when true; its absence is what the reader takes as descending.
    EXPECT_FALSE(again->document().storedLayout->contains("latestOrderedColumnAscending"));
    EXPECT_EQ(again->document().latestOrderedColumn, "creationDate");
    EXPECT_FALSE(again->document().latestOrderedColumnAscending);
    EXPECT_EQ(again->document().storedLayout->get("columnSizes"), Value::list(window.columnSizes));
    doc->document().setWindowLayout(std::nullopt);
}

TEST_F(DocumentIO, WithoutAWindowTheStoredLayoutIsKept) {
    // A new document: zero frames, empty column lists, no order.
    auto fresh = decodedRoot(doc->document().dataOfType())->get("OSXPlatformDictionary").asMap();
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->get("windowFrame"), Value::rect({}));
    EXPECT_EQ(fresh->get("splitRightFrame"), Value::rect({}));
    EXPECT_EQ(fresh->get("columnSizes"), Value::list(ValueList::make()));
    // With no ordered column there is nothing for a direction to describe, so both keys are left
    // out.
    EXPECT_FALSE(fresh->contains("latestOrderedColumn"));
    EXPECT_FALSE(fresh->contains("latestOrderedColumnAscending"));

    // A read layout goes back as it was, unknown keys included, with the document's order.
    const WindowLayout window = fakeLayout();
    // Gives the first document a layout just to obtain a file with real frames; the reader below
    // never gets a window of its own.
    doc->document().setWindowLayout(window);
    doc->document().latestOrderedColumn = "name";
    doc->document().latestOrderedColumnAscending = true;
    auto withLayout = decodedRoot(doc->document().dataOfType());
    // Edits the decoded tree in place, so the key is part of the bytes archived next. It imitates
    // an entry this program does not know.
    withLayout->get("OSXPlatformDictionary").asMap()->set("futureKey", Value::integer(3));
    doc->document().setWindowLayout(std::nullopt);
    auto reader = services.makeDocument();
    ASSERT_TRUE(reader->document().readFromData(archive(withLayout)).ok());
    EXPECT_EQ(reader->document().latestOrderedColumn, "name");
    EXPECT_TRUE(reader->document().latestOrderedColumnAscending);
    auto kept = decodedRoot(reader->document().dataOfType())->get("OSXPlatformDictionary").asMap();
    EXPECT_EQ(kept->get("windowFrame"), Value::rect({10, 20, 800, 600}));
    EXPECT_EQ(kept->get("columnVisibilities"), Value::list(window.columnVisibilities));
    EXPECT_EQ(kept->get("futureKey"), Value::integer(3));
    EXPECT_EQ(kept->get("latestOrderedColumnAscending"), Value::boolean(true));

    // The document's current order replaces the stored one. The file that was read had the
    // ascending flag set, so that key must be removed from the kept layout, not just left
    // unwritten.
    reader->document().latestOrderedColumn = "modificationDate";
    reader->document().latestOrderedColumnAscending = false;
    kept = decodedRoot(reader->document().dataOfType())->get("OSXPlatformDictionary").asMap();
    EXPECT_EQ(kept->get("latestOrderedColumn"), Value::string("modificationDate"));
    EXPECT_FALSE(kept->contains("latestOrderedColumnAscending"));
}

TEST_F(DocumentIO, NewerReleaseIsRefusedAndNothingIsTakenOver) {
    // Gives the document content of its own, so that a refused read which cleared or replaced it
    // would be noticed.
    doc->categoryList.addDefault();
    auto root = currentRoot({makeNote("future", 0)}, {});
    // One above the accepted 40000, the smallest step that must be refused.
    root->set("appversion", Value::integer(40001));
    // The second button declines the download, so the alert is shown but no address is opened.
    services.alerts.defaultAnswer = AlertAnswer::Second;
    ReadResult result = doc->document().readFromData(archive(root));
    EXPECT_EQ(result.status, ReadResult::Status::NewerRelease);
    EXPECT_EQ(
        result.message,
        "The document you requested to open was created with a more recent version of this application");
    ASSERT_EQ(services.alerts.shown().size(), 1u);
    EXPECT_TRUE(services.workspace.openedURLs.empty());
    EXPECT_TRUE(doc->document().notes.empty());
    EXPECT_EQ(doc->document().categories.size(), 1u);

    services.alerts.defaultAnswer = AlertAnswer::First;
    // The same file is refused again whatever the answer. The opened count of 1 belongs to this
    // attempt alone, since the first one opened nothing.
    EXPECT_EQ(doc->document().readFromData(archive(root)).status, ReadResult::Status::NewerRelease);
    EXPECT_EQ(services.workspace.openedURLs.size(), 1u) << "the download button opens the site once";
}

TEST_F(DocumentIO, CategoryCommands) {
    FakeWindow window;
    // The document keeps a pointer to a local object, and `doc` belongs to the fixture and
    // outlives it. The pointer is therefore reset before the test ends.
    doc->setWindow(&window);
    EXPECT_TRUE(doc->addCategoryIfCategoryIsEmpty());
    EXPECT_TRUE(doc->document().isDocumentEdited());
    // Clears the edit left by the first call, so the second can prove that it neither adds a
    // category nor marks the document.
    doc->document().updateChangeCount(ChangeType::Cleared);
    EXPECT_FALSE(doc->addCategoryIfCategoryIsEmpty());
    EXPECT_FALSE(doc->document().isDocumentEdited());
    ASSERT_EQ(doc->document().categories.size(), 1u);
    EXPECT_EQ(doc->document().categories[0]->stringForKey(key::cat_category), "Generic");

    doc->addNewCategory();
    EXPECT_EQ(doc->document().categories.size(), 2u);
    EXPECT_EQ(doc->categoryList.selectedObjects(), RecordArray{doc->document().categories[1]});
    EXPECT_EQ(window.scrolls, 0) << "the scroll waits for the current event to end";
    services.mainQueue.drain();
    EXPECT_EQ(window.scrolls, 1);

    // Removing the last category leaves one new default category, selected.
    doc->document().categories.erase(doc->document().categories.begin());
    // The erase above went straight to the model's array, behind the list's back, so the list has
    // to rebuild its arrangement before removeCategory works from it.
    doc->categoryList.rearrangeObjects();
    auto last = doc->document().categories[0];
    doc->removeCategory();
    ASSERT_EQ(doc->document().categories.size(), 1u);
    EXPECT_NE(doc->document().categories[0], last);
    EXPECT_EQ(doc->document().categories[0]->stringForKey(key::cat_category), "Generic");
    EXPECT_TRUE(doc->categoryList.canRemove());
    // Detached before the drain, so whatever is still queued runs without a window to scroll.
    doc->setWindow(nullptr);
    services.mainQueue.drain();
    EXPECT_EQ(window.scrolls, 1) << "no window, no scroll";

    // A scroll queued by a document that has gone does nothing.
    {
        auto shortLived = services.makeDocument();
        shortLived->addNewCategory();
    }
    // The drain before this block emptied the queue, so the 1 is the scroll of the destroyed
    // document. It still runs, and so must cope with its document being gone.
    EXPECT_EQ(services.mainQueue.drain(), 1u);
}

TEST_F(DocumentIO, RemovedCategoryKeepsItsNotesUntilSaved) {
    auto a = doc->categoryList.addWithName("A");
    auto note = makeNote("n", 1);
    doc->document().notes = {note};
    // Resolves the identifier 1 into a link to A. The notes were assigned directly and not read
    // from a file, so nothing has linked them yet.
    doc->document().restoreFromSaveOperationContentCategoryArray(doc->document().notes,
                                                                 doc->document().categories);
    // removeCategory acts on the selection, so A is selected explicitly.
    doc->categoryList.setSelectedObjects({a});
    doc->removeCategory();
    EXPECT_EQ(note->get(key::categoryPtr).asRecord(), a) << "the note keeps its label";
    // The replacement category takes identifier 1 again, so the note comes back in it.
    auto again = reopen(*doc);
    ASSERT_EQ(again->document().categories.size(), 1u);
    EXPECT_EQ(again->document().notes[0]->get(key::categoryPtr).asRecord(), again->document().categories[0]);
}

// What the table shows comes first, from its top row down, then what it hides, as stored.
TEST_F(DocumentIO, SearchTextsAreMadeInTheTablesOrder) {
    RecordArray notes;
    for (int i = 0; i < 10; ++i) notes.push_back(makeNote("Note " + std::to_string(i), 0));
    ASSERT_TRUE(doc->document().readFromData(archive(currentRoot(notes, {}))).ok());
    services.mainQueue.drain();
    // With no sort and no filter the table shows the notes as stored, and nothing is hidden.
    EXPECT_EQ(doc->searchPreparationOrder(), (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    doc->noteList.setSortDescriptors({{std::string(key::name), false, TextComparison::Plain}});
    // Keeps the names that end in an odd digit: "Note 7" gives 7 % 2 == 1 and stays, while "Note
    // 4" is hidden.
    doc->noteList.setFilterPredicate(
        [](const Record& note) { return (note.stringForKey(key::name).value_or("").back() - '0') % 2 == 1; });
    // The visible rows come in the table's descending order, 9 to 1. The hidden notes follow in
    // stored order, 0 to 8, untouched by the sort.
    EXPECT_EQ(doc->searchPreparationOrder(), (std::vector<std::uint32_t>{9, 7, 5, 3, 1, 0, 2, 4, 6, 8}));
}

TEST_F(DocumentIO, OpeningMakesTheSearchTextsAhead) {
    RecordArray notes;
    // Enough notes that the preparation is split into more than one piece on the queue.
    for (int i = 0; i < 3000; ++i) {
        auto n = makeNote("Note " + std::to_string(i), 0);
        // The number makes each body distinct, and the word "body" does not occur in the names, so
        // the search below can match only through the body text.
        const std::string body = "{\\rtf1\\ansi body " + std::to_string(i) + "}";
        n->set(key::dataBody, Value::data(Bytes(body.begin(), body.end())));
        notes.push_back(n);
    }
    ASSERT_TRUE(doc->document().readFromData(archive(currentRoot(notes, {}))).ok());
    // A piece at a time after the current event: the queue sees several.
    EXPECT_GT(services.mainQueue.drain(), 1u);
    NoteSearchCache& cache = doc->noteFilter.searchCache();
    // Must follow the drain, which runs the queued pieces; this then waits until the cache reports
    // the texts as ready.
    cache.waitUntilPrepared();
    EXPECT_EQ(cache.bodiesPrepared(), 3000u);
    doc->noteFilter.searchFieldChanged("body 2999");
    // Zero shows that the search used the texts made ahead and decoded no body on demand.
    EXPECT_EQ(cache.bodiesDecoded(), 0u);
    ASSERT_EQ(doc->noteList.arrangedObjects().size(), 1u);
    EXPECT_EQ(doc->noteList.arrangedObjects()[0]->stringForKey(key::name), "Note 2999");
}

}  // namespace
