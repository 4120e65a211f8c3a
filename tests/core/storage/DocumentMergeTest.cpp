/*
 * Tests the three-way merge of a document: a base version, mine and theirs go in, and one list of
 * notes, one of categories and a list of conflicts come out. Versions are written as small specs,
 * build() turns each into separate records, and the describe functions turn the result back into
 * short strings to compare with a table of cases. mergeDocuments leaves its inputs alone;
 * linkMergedContent must follow it before the result is used, and that step does write to mine's
 * categories. Later tests cover record identity, value kinds and real saved documents, and a
 * random test checks general rules instead of fixed results.
 */
#include "core/storage/DocumentMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>

#include "core/util/CivilDate.h"
#include "tests/core/storage/DocumentFixture.h"

using namespace quillet;

namespace {

// A version written compactly: categories by name and identifier, notes by creation date,
// title, text and category name ("" for none).
struct NoteSpec {
    // Seconds after kT. It also serves as the note's identity: the same number in two specs means
    // the same note, whatever its title says.
    double created;
    std::string title;
    std::string body;
    std::string category;
    double modified = 0;  // 0: created + 1
};
// Categories come first here, while DocumentVersion is filled with notes first in the test that
// reads saved documents. Mind the order when writing either as a braced list.
struct VersionSpec {
    std::vector<std::pair<std::string, std::int64_t>> categories;
    std::vector<NoteSpec> notes;
};

// Added to the small numbers of the specs to give plausible dates. Code that looks up a note by
// creation date has to add it as well.
constexpr double kT = 700000000.0;

// Each version is made of records of its own, as when it is read from its own file.
DocumentVersion build(const VersionSpec& spec) {
    DocumentVersion v;
    for (const auto& [name, id] : spec.categories)
        v.categories.push_back(quillet::testing::makeCategory(name, id));
    for (const auto& n : spec.notes) {
        auto note = Record::make();
        note->set(key::name, Value::string(n.title));
        // The text is wrapped in 7 bytes before and 1 after, and bodyText relies on exactly these
        // counts.
        const std::string rtf = "{\\rtf1 " + n.body + "}";
        note->set(key::dataBody, Value::data(Bytes(rtf.begin(), rtf.end())));
        note->set(key::creationDate, Value::date(kT + n.created));
        // A spec without a modification date gets created + 1, so an untouched note has equal
        // dates in all versions: created 2 gives kT + 3 in each of them.
        note->set(key::modificationDate, Value::date(kT + (n.modified != 0 ? n.modified : n.created + 1)));
        note->set(key::isEditable, Value::boolean(true));
        note->set(key::usageCount, Value::integer(0));
        // Categories are matched by name. A name that is not in the list, such as the empty one,
        // leaves the note without a category pointer or identifier, so a misspelt name in a spec
        // shows up as an unfiled note.
        for (const auto& cat : v.categories) {
            if (cat->stringForKey(key::cat_category) == n.category) {
                note->set(key::categoryPtr, Value::strongReference(cat));
                note->set(key::cat_uniqueID, cat->get(key::cat_uniqueID));
            }
        }
        v.notes.push_back(note);
    }
    // The lists start out empty even though notes already point at these categories.
    for (const auto& cat : v.categories) cat->set(key::records, Value::list(ValueList::make()));
    return v;
}

// Undoes the wrapping done in build(): "{\rtf1 a}" has 9 bytes, so it takes 9 - 8 = 1 byte from
// position 7, the "a". It works on bodies made that way; on one shorter than 7 bytes substr would
// throw.
std::string bodyText(const Record& note) {
    auto bytes = note.get(key::dataBody).asData();
    std::string s(bytes->begin(), bytes->end());
    return s.substr(7, s.size() - 8);
}

// "Title:text[Category]" for each note of the result.
std::vector<std::string> describeNotes(const MergeResult& r) {
    std::vector<std::string> out;
    for (const auto& note : r.notes) {
        std::string s = note->stringForKey(key::name).value_or("") + ":" + bodyText(*note);
        // An unfiled note gets no brackets at all, as in "T2:t2".
        if (auto cat = note->get(key::categoryPtr).asRecord()) {
            s += "[" + cat->stringForKey(key::cat_category).value_or("") + "]";
        }
        out.push_back(s);
    }
    return out;
}

// Gives "Name:identifier=count", so "Work:1=2" is category 1 with two notes. The count is the one
// stored in the record, not one worked out here, so it is checked against the expected notes by
// the table.
std::vector<std::string> describeCategories(const MergeResult& r) {
    std::vector<std::string> out;
    for (const auto& cat : r.categories) {
        out.push_back(cat->stringForKey(key::cat_category).value_or("") + ":" +
                      std::to_string(cat->intForKey(key::cat_uniqueID)) + "=" +
                      std::to_string(cat->intForKey(key::cat_howManyUsingThis)));
    }
    return out;
}

std::vector<std::string> describeConflicts(const MergeResult& r) {
    std::vector<std::string> out;
    for (const auto& c : r.conflicts) {
        std::string title = c.note->stringForKey(key::name).value_or("");
        // The copy is looked at for this kind alone. The other kind is an edit that met a
        // deletion, where a single note remains and the flag tells whose edit it was.
        if (c.kind == MergeConflict::Kind::ChangedOnBothSides) {
            out.push_back("both:" + title + "/" + c.copy->stringForKey(key::name).value_or(""));
        } else {
            out.push_back(std::string(c.keptTheirs ? "theirs-kept:" : "mine-kept:") + title);
        }
    }
    return out;
}

// A fixed time with an offset of 0, so that the titles of conflict copies can be written out in
// the expected results.
const Date kNow = dateFromComponents({2027, 1, 4, 10, 15, 0}, 0);

// Takes the version by value, so the change is made to a copy and kBase stays the same for the
// cases that follow.
VersionSpec with(VersionSpec v, const std::function<void(VersionSpec&)>& change) {
    change(v);
    return v;
}

// Creation dates 1, 2 and 3 identify the notes. The cases index into this list, so adding or
// reordering notes here changes what they edit.
const VersionSpec kBase{{{"Work", 1}, {"Home", 2}},
                        {{1, "A", "a", "Work"}, {2, "B", "b", "Work"}, {3, "C", "c", "Home"}}};

// The three lists are the expected result in the forms made by describeNotes, describeCategories
// and describeConflicts. The last two fields have defaults, so a case needs them just to depart
// from an ordinary merge of kBase.
struct Case {
    const char* name;
    VersionSpec mine;
    VersionSpec theirs;
    std::vector<std::string> notes;
    std::vector<std::string> categories;
    std::vector<std::string> conflicts;
    bool withoutBase = false;
    VersionSpec base = kBase;
};

const std::vector<Case>& cases() {
    // Built on the first call, when a test is running, so kBase has been initialised by then.
    static const std::vector<Case> all = {
        {"nothing changed",
         kBase,
         kBase,
         {"A:a[Work]", "B:b[Work]", "C:c[Home]"},
         {"Work:1=2", "Home:2=1"},
         {}},
        {"both sides add notes",
         with(kBase,
              [](auto& v) {
                  // Mine's new note is appended, but ends up behind T2 in the result: theirs'
                  // additions take their places first and mine's follow.
                  v.notes.push_back({10, "M", "m", "Home"});
              }),
         with(kBase,
              [](auto& v) {
                  // Inserted between A and B, and expected between them in the result, so an added
                  // note keeps its neighbours and is not simply moved to the end.
                  v.notes.insert(v.notes.begin() + 1, {11, "T1", "t1", "Work"});
                  v.notes.push_back({12, "T2", "t2", ""});
              }),
         {"A:a[Work]", "T1:t1[Work]", "B:b[Work]", "C:c[Home]", "T2:t2", "M:m[Home]"},
         {"Work:1=3", "Home:2=2"},
         {}},
        {"each side deletes a note",
         with(kBase, [](auto& v) { v.notes.erase(v.notes.begin()); }),
         with(kBase, [](auto& v) { v.notes.erase(v.notes.begin() + 2); }),
         {"B:b[Work]"},
         {"Work:1=1", "Home:2=0"},
         {}},
        {"both sides delete the same note",
         with(kBase, [](auto& v) { v.notes.erase(v.notes.begin() + 1); }),
         with(kBase, [](auto& v) { v.notes.erase(v.notes.begin() + 1); }),
         {"A:a[Work]", "C:c[Home]"},
         {"Work:1=1", "Home:2=1"},
         {}},
        {"edits of different notes",
         with(kBase,
              [](auto& v) {
                  // The last number is the modification date. Title and category repeat the base,
                  // so the text is the one real change.
                  v.notes[0] = {1, "A", "a mine", "Work", 50};
              }),
         with(kBase,
              [](auto& v) {
                  v.notes[2] = {3, "C theirs", "c", "Home", 60};
              }),
         {"A:a mine[Work]", "B:b[Work]", "C theirs:c[Home]"},
         {"Work:1=2", "Home:2=1"},
         {}},
        {"the same note edited on both sides",
         with(kBase,
              [](auto& v) {
                  v.notes[1] = {2, "B mine", "b mine", "Work", 50};
              }),
         with(kBase,
              [](auto& v) {
                  // Theirs is the later edit, 60 against 50, yet mine keeps its title and place.
                  // The dates do not pick a winner: the other version follows directly as a copy
                  // with the time in its title, filed in its own category.
                  v.notes[1] = {2, "B theirs", "b theirs", "Home", 60};
              }),
         {"A:a[Work]", "B mine:b mine[Work]", "B theirs (conflict 2027-01-04 10:15):b theirs[Home]",
          "C:c[Home]"},
         {"Work:1=2", "Home:2=2"},
         {"both:B mine/B theirs (conflict 2027-01-04 10:15)"}},
        {"title on one side, text and category on the other",
         with(kBase,
              [](auto& v) {
                  v.notes[1] = {2, "B mine", "b", "Work", 70};
              }),
         with(kBase,
              [](auto& v) {
                  // Title and text were changed on different sides, so both changes go into one
                  // note without a conflict. The modification dates differ on both sides too, and
                  // that alone must not count as one.
                  v.notes[1] = {2, "B", "b theirs", "Home", 60};
              }),
         {"A:a[Work]", "B mine:b theirs[Home]", "C:c[Home]"},
         {"Work:1=1", "Home:2=2"},
         {}},
        {"the same edit on both sides",
         with(kBase,
              [](auto& v) {
                  v.notes[1] = {2, "B2", "b2", "Work", 50};
              }),
         with(kBase,
              [](auto& v) {
                  // Equal to mine's edit except for the modification date, 60 against 50, which
                  // must not produce a second copy.
                  v.notes[1] = {2, "B2", "b2", "Work", 60};
              }),
         {"A:a[Work]", "B2:b2[Work]", "C:c[Home]"},
         {"Work:1=2", "Home:2=1"},
         {}},
        {"mine deletes a note theirs edited: the edit stays",
         with(kBase, [](auto& v) { v.notes.erase(v.notes.begin() + 1); }),
         with(kBase, [](auto& v) { v.notes[1].body = "b theirs"; }),
         {"A:a[Work]", "B:b theirs[Work]", "C:c[Home]"},
         {"Work:1=2", "Home:2=1"},
         {"theirs-kept:B"}},
        {"theirs deletes a note mine edited: the edit stays",
         with(kBase, [](auto& v) { v.notes[2].title = "C mine"; }),
         with(kBase, [](auto& v) { v.notes.erase(v.notes.begin() + 2); }),
         {"A:a[Work]", "B:b[Work]", "C mine:c[Home]"},
         {"Work:1=2", "Home:2=1"},
         {"mine-kept:C mine"}},
        {"theirs renames a category, mine moves a note out of it",
         with(kBase, [](auto& v) { v.notes[0].category = "Home"; }),
         with(kBase,
              [](auto& v) {
                  // The identifier stays 1, which is how the merge knows this for a rename and not
                  // for one category deleted and another added.
                  v.categories[0].first = "Job";
                  // build() files notes by category name, so the specs have to follow the rename
                  // or A and B would come out unfiled.
                  for (auto& n : v.notes) n.category = n.category == "Work" ? "Job" : n.category;
              }),
         {"A:a[Home]", "B:b[Job]", "C:c[Home]"},
         {"Job:1=1", "Home:2=2"},
         {}},
        {"both sides add a category under the same identifier",
         with(kBase,
              [](auto& v) {
                  v.categories.push_back({"Ideas", 3});
                  v.notes.push_back({10, "M", "m", "Ideas"});
              }),
         with(kBase,
              [](auto& v) {
                  // Takes identifier 3, as mine's Ideas does. The names differ, so both are kept:
                  // mine's keeps 3 and this one moves to the next free number, 4, taking its note
                  // along.
                  v.categories.push_back({"Travel", 3});
                  v.notes.push_back({11, "T", "t", "Travel"});
              }),
         {"A:a[Work]", "B:b[Work]", "C:c[Home]", "T:t[Travel]", "M:m[Ideas]"},
         {"Work:1=2", "Home:2=1", "Ideas:3=1", "Travel:4=1"},
         {}},
        {"both sides add a category of the same name",
         with(kBase,
              [](auto& v) {
                  v.categories.push_back({"Ideas", 3});
                  v.notes.push_back({10, "M", "m", "Ideas"});
              }),
         with(kBase,
              [](auto& v) {
                  // The identifiers cross over: theirs has Travel at 3 and Ideas at 4, mine has
                  // Ideas at 3. Added categories are joined by name, so both notes land in
                  // Ideas:3, and Travel, whose number is taken, becomes 4 and stays listed with no
                  // notes.
                  v.categories.push_back({"Travel", 3});
                  v.categories.push_back({"Ideas", 4});
                  v.notes.push_back({11, "T", "t", "Ideas"});
              }),
         {"A:a[Work]", "B:b[Work]", "C:c[Home]", "T:t[Ideas]", "M:m[Ideas]"},
         {"Work:1=2", "Home:2=1", "Ideas:3=2", "Travel:4=0"},
         {}},
        {"a category deleted on one side goes; one the other side still files a new note under stays",
         with(kBase,
              [](auto& v) {
                  // Mine removes Home and refiles its one note, C, under Work. The result keeps C
                  // there even when Home itself has to stay for the note that theirs adds.
                  v.categories.erase(v.categories.begin() + 1);
                  v.notes[2].category = "Work";
              }),
         with(kBase,
              [](auto& v) {
                  v.notes.push_back({11, "T", "t", "Home"});
              }),
         {"A:a[Work]", "B:b[Work]", "C:c[Work]", "T:t[Home]"},
         {"Work:1=3", "Home:2=1"},
         {}},
        {"a category deleted on one side and not used by the other's changes goes",
         with(kBase,
              [](auto& v) {
                  // Same deletion as in the case before, but theirs changes just the text of A.
                  // That theirs still has the untouched C under Home is no reason to keep the
                  // category.
                  v.categories.erase(v.categories.begin() + 1);
                  v.notes[2].category = "Work";
              }),
         with(kBase, [](auto& v) { v.notes[0].body = "a theirs"; }),
         {"A:a theirs[Work]", "B:b[Work]", "C:c[Work]"},
         {"Work:1=3"},
         {}},
        {"mine emptied, theirs unchanged",
         VersionSpec{kBase.categories, {}},
         kBase,
         {},
         {"Work:1=0", "Home:2=0"},
         {}},
        {"mine emptied, theirs edited one note",
         VersionSpec{kBase.categories, {}},
         with(kBase, [](auto& v) { v.notes[0].body = "a theirs"; }),
         {"A:a theirs[Work]"},
         {"Work:1=1", "Home:2=0"},
         {"theirs-kept:A"}},
        {"theirs blank (no notes, no categories) deletes nothing",
         kBase,
         VersionSpec{},
         {"A:a[Work]", "B:b[Work]", "C:c[Home]"},
         {"Work:1=2", "Home:2=1"},
         {}},
        {"notes sharing a creation date are matched by position",
         with(kBase,
              [](auto& v) {
                  // All three notes have creation date 5, so the date cannot tell them apart. Mine
                  // changes the second title and theirs the first text, and each change must reach
                  // the note at the same position.
                  v.notes = {{5, "X1", "x1", "Work"}, {5, "X2 mine", "x2", "Work"}, {5, "X3", "x3", "Work"}};
              }),
         with(
             kBase,
             [](auto& v) {
                 v.notes = {{5, "X1", "x1 theirs", "Work"}, {5, "X2", "x2", "Work"}, {5, "X3", "x3", "Work"}};
             }),
         {"X1:x1 theirs[Work]", "X2 mine:x2[Work]", "X3:x3[Work]"},
         {"Work:1=3", "Home:2=0"},
         {},
         false,
         with(kBase,
              [](auto& v) {
                  // A base of its own, as kBase has no notes with equal dates. The false before it
                  // fills withoutBase, which has to be given to reach this field.
                  v.notes = {{5, "X1", "x1", "Work"}, {5, "X2", "x2", "Work"}, {5, "X3", "x3", "Work"}};
              })},
        {"without a base: nothing is deleted, equal notes are one, differing ones are kept twice",
         with(kBase,
              [](auto& v) {
                  // Removes A, which moves B to index 0 for the next line. Without a base, a note
                  // absent on one side may as well have been added on the other, so A is back in
                  // the result.
                  v.notes.erase(v.notes.begin());
                  // B now differs in its title alone. With no base to tell which side changed it,
                  // both versions stay, which makes three notes in Work: A, B mine and the copy.
                  v.notes[0].title = "B mine";
              }),
         with(kBase,
              [](auto& v) {
                  v.notes.push_back({12, "T", "t", ""});
              }),
         {"A:a[Work]", "B mine:b[Work]", "B (conflict 2027-01-04 10:15):b[Work]", "C:c[Home]", "T:t"},
         {"Work:1=3", "Home:2=1"},
         {"both:B mine/B (conflict 2027-01-04 10:15)"},
         true},
    };
    return all;
}

TEST(DocumentMerge, CombinesTheTwoSidesNoteByNote) {
    for (const auto& c : cases()) {
        SCOPED_TRACE(c.name);
        DocumentVersion base = build(c.base), mine = build(c.mine), theirs = build(c.theirs);
        MergeResult r = c.withoutBase ? mergeDocumentsWithoutBase(mine, theirs, kNow)
                                      : mergeDocuments(base, mine, theirs, kNow);
        // Categories are described after this call, since theirs' changes to a category reach
        // mine's records here and not in the merge.
        linkMergedContent(r);
        EXPECT_EQ(describeNotes(r), c.notes);
        EXPECT_EQ(describeCategories(r), c.categories);
        EXPECT_EQ(describeConflicts(r), c.conflicts);

        // The same merge with the two sides swapped keeps the same set of notes (the order and
        // which version is the copy may differ).
        DocumentVersion base2 = build(c.base), mine2 = build(c.theirs), theirs2 = build(c.mine);
        // Works on versions built afresh, because linking the first result has already written to
        // mine's categories.
        MergeResult swapped = c.withoutBase ? mergeDocumentsWithoutBase(mine2, theirs2, kNow)
                                            : mergeDocuments(base2, mine2, theirs2, kNow);
        EXPECT_EQ(swapped.notes.size(), r.notes.size());
        EXPECT_EQ(swapped.conflicts.size(), r.conflicts.size());
    }
}

TEST(DocumentMerge, NotesNeitherSideChangedAreMineOwnRecords) {
    DocumentVersion base = build(kBase);
    DocumentVersion mine = build(with(kBase, [](auto& v) { v.notes[0].body = "mine"; }));
    DocumentVersion theirs = build(with(kBase, [](auto& v) { v.notes[2].body = "theirs"; }));
    MergeResult r = mergeDocuments(base, mine, theirs, kNow);
    ASSERT_EQ(r.notes.size(), 3u);
    // Compares pointers, not contents: the result must hold mine's record itself, so whatever else
    // refers to that note goes on referring to the right one.
    EXPECT_EQ(r.notes[0], mine.notes[0]);  // mine's edit
    EXPECT_EQ(r.notes[1], mine.notes[1]);  // untouched
    // An edit taken from theirs arrives in a new record. Putting theirs' own record in the result
    // would tie it to the other document and its categories.
    EXPECT_NE(r.notes[2], theirs.notes[2]);
    // Theirs' version shares its body's bytes and links to mine's category.
    EXPECT_EQ(r.notes[2]->get(key::dataBody).dataBytes(), theirs.notes[2]->get(key::dataBody).dataBytes());
    // Index 1 is Home. The pointer must lead to mine's record of it, as theirs' category is not in
    // the result's list.
    EXPECT_EQ(r.notes[2]->get(key::categoryPtr).asRecord(), mine.categories[1]);
    EXPECT_EQ(r.categories, mine.categories);
    EXPECT_FALSE(r.sameAsMine);

    // Here theirs equals the base, so there is nothing to bring in. The flag is about the result
    // against mine, and is true even though mine itself differs from the base.
    MergeResult unchanged = mergeDocuments(base, mine, build(kBase), kNow);
    EXPECT_TRUE(unchanged.sameAsMine);
    EXPECT_EQ(unchanged.notes, mine.notes);
}

TEST(DocumentMerge, KeepsEveryKeyWithItsKindAndChangesNoInput) {
    DocumentVersion base = build(kBase), mine = build(kBase), theirs = build(kBase);
    // Keys the model does not know, and kinds other than the usual ones, as an older file has them.
    for (auto* v : {&base, &mine, &theirs}) {
        v->notes[1]->set("customKey", Value::real(1.5, true));
        // build() stored a boolean under this key. The integer must come through as an integer: a
        // merge that tidied kinds would change what is saved for notes nobody edited.
        v->notes[1]->set(key::isEditable, Value::integer(1));
        v->categories[0]->set("extra", Value::string("x", true));
    }
    // Mine changes the title and theirs the text of one note, so it has to be combined field by
    // field, which is where a key or its kind could get lost.
    mine.notes[1]->set(key::name, Value::string("B mine", true));
    theirs.notes[1]->set(key::dataBody, Value::data(Bytes{'t'}, true));
    theirs.notes[1]->set("theirsKey", Value::integer(7));
    theirs.categories[0]->set(key::cat_backColor, Value::map(Record::make(false)));

    // Holds copies of the records, not pointers, or a change to an input would change the
    // reference along with it.
    std::vector<Record> before;
    for (auto* v : {&base, &mine, &theirs}) {
        for (auto& n : v->notes) before.push_back(*n);
        for (auto& c : v->categories) before.push_back(*c);
    }
    MergeResult r = mergeDocuments(base, mine, theirs, kNow);
    std::size_t i = 0;
    // Must walk the versions in the same order as the loop that filled the list, notes before
    // categories, as the shared index pairs them up. It also has to come before linkMergedContent,
    // which does alter mine's category.
    for (auto* v : {&base, &mine, &theirs}) {
        for (auto& n : v->notes) EXPECT_EQ(n->entries(), before[i++].entries());
        for (auto& c : v->categories) EXPECT_EQ(c->entries(), before[i++].entries());
    }

    // Carries the title from mine, the text and theirsKey from theirs, and the two odd keys from
    // the base, in a single record.
    const Record& combined = *r.notes[1];
    EXPECT_EQ(combined.get(key::name), Value::string("B mine", true));
    EXPECT_EQ(combined.get(key::dataBody), Value::data(Bytes{'t'}, true));
    EXPECT_EQ(combined.get("customKey"), Value::real(1.5, true));
    EXPECT_EQ(combined.get(key::isEditable), Value::integer(1));
    EXPECT_EQ(combined.get("theirsKey"), Value::integer(7));
    // Theirs' colour reaches mine's category only through linkMergedContent.
    ASSERT_EQ(r.categoryChanges.size(), 1u);
    // Until the link step the colour waits in categoryChanges, so a caller can drop a merge result
    // without having touched the open document.
    EXPECT_FALSE(mine.categories[0]->contains(key::cat_backColor));
    linkMergedContent(r);
    EXPECT_EQ(mine.categories[0]->get(key::cat_backColor).kind(), Value::Kind::Map);
    EXPECT_EQ(mine.categories[0]->get("extra"), Value::string("x", true));
}

TEST(DocumentMerge, ConflictTitleIsInTheUsersLanguageAndTimeZone) {
    MergeOptions options(kNow);
    // One hour east, so 10:15 becomes 11:15 in the titles below.
    options.utcOffsetSeconds = 3600;
    EXPECT_EQ(conflictCopyTitle("Plan", options), "Plan (conflict 2027-01-04 11:15)");
    // An empty title gives the bracketed part without a space in front.
    EXPECT_EQ(conflictCopyTitle("", options), "(conflict 2027-01-04 11:15)");
    // The message reaches the translator with its arguments separate: %1 is the title and %2 the
    // time, so a language can place them as it likes.
    options.translate = [](const Message& m) { return substituteArguments("%1 (Konflikt %2)", m.arguments); };
    EXPECT_EQ(conflictCopyTitle("Plan", options), "Plan (Konflikt 2027-01-04 11:15)");
}

// The versions as the document holds them: mine the open document, theirs a file read anew, the
// base a save snapshot (notes linked by identifier), and the result saved and read back.
TEST(DocumentMerge, MergesDocumentsReadFromFilesAndTheResultSavesAndReads) {
    quillet::testing::DocumentServices services;
    auto original = services.makeDocument();
    original->document().categories = {quillet::testing::makeCategory("Work", 1),
                                       quillet::testing::makeCategory("Home", 2)};
    for (int i = 0; i < 4; ++i) {
        auto note = Record::make();
        note->set(key::name, Value::string("Note " + std::to_string(i)));
        note->set(key::creationDate, Value::date(kT + i));
        // Alternates the identifiers 1, 2, 1, 2, which puts notes 0 and 2 in Work and 1 and 3 in
        // Home. Here a note gets just the identifier and no pointer to its category.
        note->set(key::cat_uniqueID, Value::integer(i % 2 + 1));
        original->document().notes.push_back(note);
    }
    original->document().restoreFromSaveOperationContentCategoryArray(original->document().notes,
                                                                      original->document().categories);
    const Bytes bytes = original->document().dataOfType();

    auto mineDoc = services.makeDocument();
    ASSERT_TRUE(mineDoc->document().readFromData(bytes));
    // Has to be taken before mine is edited below: it is the common ancestor, and an edit already
    // in it would not be seen as a change.
    Value snapshot = mineDoc->document().saveSnapshot();
    auto theirsDoc = services.makeDocument();
    // Read from the same bytes as mine, so both start equal but share no records.
    ASSERT_TRUE(theirsDoc->document().readFromData(bytes));

    Document& mine = mineDoc->document();
    Document& theirs = theirsDoc->document();
    mine.notes[0]->set(key::name, Value::string("Note 0 mine"));
    // Sets the pointer alone and leaves the note's identifier as it was. The expected "Note
    // 3[Work]" after saving and reading shows that the pointer decides.
    mine.notes[3]->set(key::categoryPtr, Value::strongReference(mine.categories[0]));
    theirs.notes.erase(theirs.notes.begin() + 1);
    auto added = Record::make();
    added->set(key::name, Value::string("Theirs"));
    added->set(key::creationDate, Value::date(kT + 100));
    // Points at a category record of theirs. After the merge the note must be linked to mine's
    // Home, or saving mine would meet a category it does not list.
    added->set(key::categoryPtr, Value::strongReference(theirs.categories[1]));
    theirs.notes.push_back(added);

    DocumentVersion base;
    for (const auto& n : snapshot.asMap()->get("contentArray").asList()->items)
        base.notes.push_back(n.asMap());
    for (const auto& c : snapshot.asMap()->get("categoryArray").asList()->items)
        base.categories.push_back(c.asMap());
    // The braces list notes first and then categories. The records in them are the open document's
    // own, so notes that are kept remain the same objects.
    MergeResult r =
        mergeDocuments(base, {mine.notes, mine.categories}, {theirs.notes, theirs.categories}, kNow);
    EXPECT_TRUE(r.conflicts.empty());
    linkMergedContent(r);
    mine.notes = r.notes;
    mine.categories = r.categories;

    auto reread = services.makeDocument();
    // Compares what a reader finds in the saved bytes, so a wrong link that looks right in memory
    // would show here.
    ASSERT_TRUE(reread->document().readFromData(mine.dataOfType()));
    std::vector<std::string> got;
    for (const auto& n : reread->document().notes) {
        auto cat = n->get(key::categoryPtr).asRecord();
        got.push_back(n->stringForKey(key::name).value_or("") + "[" +
                      (cat ? cat->stringForKey(key::cat_category).value_or("") : "-") + "]");
    }
    EXPECT_EQ(
        got, (std::vector<std::string>{"Note 0 mine[Work]", "Note 2[Work]", "Note 3[Work]", "Theirs[Home]"}));
}

}  // namespace

namespace {

// Many random edits of both sides: whatever either side typed (a title, a text, a note added)
// is in the result, a note deleted on one side and untouched on the other is gone, one neither
// side touched stays, and the categories stay consistent.
TEST(DocumentMerge, RandomEditsOnBothSidesLoseNothingTyped) {
    // The seed is fixed, so a failing round can be repeated. Numbers are taken with % from the
    // generator, whose sequence the C++ standard fixes, and not through a distribution, whose
    // results may differ between libraries.
    std::mt19937 rng(20270104);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        VersionSpec base{{{"C1", 1}, {"C2", 2}, {"C3", 3}}, {}};
        for (int i = 0; i < 12; ++i) {
            // Creation dates 0 to 11 identify the notes for the lookups after the merge.
            base.notes.push_back({double(i), "T" + std::to_string(i), "b" + std::to_string(i),
                                  "C" + std::to_string(1 + rng() % 3)});
        }
        // What each side did to each base note: 0 nothing, 1 title, 2 text, 3 category, 4 delete.
        std::vector<int> did[2];
        VersionSpec side[2] = {base, base};
        for (int s = 0; s < 2; ++s) {
            const std::string who = s == 0 ? "m" : "t";
            std::vector<NoteSpec> kept;
            for (const auto& n : base.notes) {
                // Six outcomes for five operations: doing nothing has two chances in six and each
                // change one, so untouched notes and clashes both turn up often.
                int op = static_cast<int>(rng() % 6);  // 5: nothing as well
                if (op == 5) op = 0;
                // One entry for each base note, deleted ones included, so the index still matches
                // base.notes after the side's own list has become shorter.
                did[s].push_back(op);
                NoteSpec e = n;
                e.modified = 100 + s;
                if (op == 1) e.title += "-" + who;
                if (op == 2) e.body += "-" + who;
                // Gives a category other than the old one in each case: C1 goes to C2, and C2 and
                // C3 go to C1.
                if (op == 3) e.category = e.category == "C1" ? "C2" : "C1";
                if (op == 4) continue;
                // An untouched note is stored as it was. The edited copy has a new modification
                // date, which would make a note nobody changed look different.
                kept.push_back(op == 0 ? n : e);
            }
            // The bound is drawn again on each pass and is at most 2, so a side adds no more than
            // two notes. Hoisting it out of the loop would change the numbers drawn in every later
            // round.
            for (int a = 0; a < static_cast<int>(rng() % 3); ++a) {
                // Mine's additions are dated 1000 and 1001 and theirs 1100 and 1101, clear of each
                // other and of the base notes. The + 1 lets a note be inserted at the very end.
                kept.insert(kept.begin() + static_cast<long>(rng() % (kept.size() + 1)),
                            {1000.0 + s * 100 + a, "New" + who + std::to_string(a), "n" + who, "C3"});
            }
            side[s].notes = kept;
            // Both sides use identifier 4 under different names, so in rounds where both add one
            // the merge has to renumber.
            if (rng() % 4 == 0) side[s].categories.push_back({"Extra" + who, 4});
        }
        DocumentVersion b = build(base), m = build(side[0]), t = build(side[1]);
        std::vector<std::vector<Record::Entry>> before;
        for (auto* v : {&b, &m, &t}) {
            // Covers the notes but not the categories, because the link step below is allowed to
            // write to mine's categories.
            for (auto& n : v->notes) before.push_back(n->entries());
        }
        MergeResult r = mergeDocuments(b, m, t, kNow);
        linkMergedContent(r);
        std::size_t k = 0;
        for (auto* v : {&b, &m, &t}) {
            for (auto& n : v->notes) ASSERT_EQ(n->entries(), before[k++]);
        }

        // Finds the notes of the result by creation date. A conflict copy keeps the date of its
        // original, so one base note may give two.
        auto notesCreated = [&](double created) {
            std::vector<RecordPtr> out;
            for (const auto& n : r.notes) {
                if (n->get(key::creationDate).asDate()->seconds == kT + created) out.push_back(n);
            }
            return out;
        };
        for (std::size_t i = 0; i < base.notes.size(); ++i) {
            const auto found = notesCreated(double(i));
            const int mine = did[0][i], theirs = did[1][i];
            // A deletion stands when the other side did nothing or deleted as well. Any change by
            // the other side, a new category included, must bring the note back.
            if ((mine == 4 && theirs == 0) || (mine == 0 && theirs == 4) || (mine == 4 && theirs == 4)) {
                EXPECT_TRUE(found.empty()) << "note " << i << " deleted and not changed elsewhere is back";
                continue;
            }
            ASSERT_FALSE(found.empty()) << "note " << i << " is lost (" << mine << ", " << theirs << ")";
            // Two is the most one note can become: the kept version and one conflict copy.
            EXPECT_LE(found.size(), 2u);
            for (int s = 0; s < 2; ++s) {
                const std::string who = s == 0 ? "m" : "t";
                const int op = did[s][i];
                const auto has = [&](const std::function<bool(const Record&)>& test) {
                    return std::any_of(found.begin(), found.end(),
                                       [&](const RecordPtr& n) { return test(*n); });
                };
                if (op == 1) {
                    const std::string title = base.notes[i].title + "-" + who;
                    EXPECT_TRUE(has([&](const Record& n) {
                        // Tests the start of the title, since a conflict copy adds its time after
                        // it: "T3-t" may appear as "T3-t (conflict 2027-01-04 10:15)".
                        return n.stringForKey(key::name).value_or("").starts_with(title);
                    })) << "title typed by "
                        << who << " on note " << i << " is lost";
                }
                if (op == 2) {
                    const std::string body = base.notes[i].body + "-" + who;
                    // The text has to match in full, as a conflict copy changes the title and not
                    // the body.
                    EXPECT_TRUE(has([&](const Record& n) { return bodyText(n) == body; }))
                        << "text typed by " << who << " on note " << i << " is lost";
                }
            }
        }
        for (int s = 0; s < 2; ++s) {
            for (const auto& n : side[s].notes) {
                // Dates below 1000 belong to base notes, which were checked above.
                if (n.created < 1000) continue;
                const auto found = notesCreated(n.created);
                // An added note exists on one side alone, so it can neither be duplicated nor get
                // a conflict title.
                ASSERT_EQ(found.size(), 1u) << n.title;
                EXPECT_EQ(found[0]->stringForKey(key::name), n.title);
            }
        }
        // Listed categories have distinct identifiers, and every note's category is listed or was
        // removed on a side (never a record of theirs the result does not know).
        std::set<std::int64_t> ids;
        std::set<const Record*> listed;
        for (const auto& c : r.categories) {
            // insert reports false for a number already present, which would mean that two
            // categories share an identifier and notes linked by it could land in the wrong one.
            EXPECT_TRUE(ids.insert(c->intForKey(key::cat_uniqueID)).second);
            listed.insert(c.get());
        }
        std::int64_t counted = 0;
        for (const auto& c : r.categories) counted += c->intForKey(key::cat_howManyUsingThis);
        std::int64_t inListed = 0;
        // Counts the notes whose category is in the result's list, compared by record and not by
        // name. A pointer to a category of theirs is left out here, so the total of the stored
        // counts would no longer agree.
        for (const auto& n : r.notes) {
            auto c = n->get(key::categoryPtr).asRecord();
            if (c && listed.contains(c.get())) ++inListed;
        }
        EXPECT_EQ(counted, inListed);
    }
}

}  // namespace
