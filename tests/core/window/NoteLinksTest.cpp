/*
 * Checks the quillet:note addresses by which notes refer to one another, from writing them with
 * noteLinkAddress to reading them with parseNoteLink and finding the note with noteForLink. A
 * creation date decides which note is meant, with the title as tie-breaker; without a date the
 * title alone decides. The last test covers the title lookups that offer notes while a title is
 * typed.
 */
#include <gtest/gtest.h>

#include "core/storage/Records.h"
#include "core/window/NoteLinks.h"

using namespace quillet;

namespace {

// An empty title leaves the name key unset, which makes an untitled note. The date counts seconds
// from the start of 2001 in UTC, so 0 is 2001-01-01T00:00:00Z.
RecordPtr note(std::string title, double created) {
    auto n = Record::make();
    if (!title.empty()) n->set(key::name, Value::string(std::move(title)));
    n->set(key::creationDate, Value::date(created));
    return n;
}

TEST(NoteLinks, AnAddressNamesItsNoteByCreationDateAndTitleTellsTwinsApart) {
    // 2024-03-07T10:00:00.123Z and a copy made in the same millisecond.
    const double created = 731498400.123;
    // The copy is 0.0002 s later, which is lost at the millisecond precision of an address: both
    // twins are written as .123Z, and only the title can separate them.
    const RecordArray notes = {note("Shopping", 700000000), note("Book ideas", created),
                               note("Book ideas (copy)", created + 0.0002), note("", 0)};
    const std::string address = noteLinkAddress(*notes[1]);
    EXPECT_EQ(address, "quillet:note?created=2024-03-07T10:00:00.123Z&title=Book%20ideas");
    EXPECT_EQ(noteForLink(notes, address), notes[1]);
    EXPECT_EQ(noteForLink(notes, noteLinkAddress(*notes[2])), notes[2]);
    // A renamed note is still found by its date; a title that fits no twin gives the first.
    EXPECT_EQ(noteForLink(notes, "quillet:note?created=2024-03-07T10:00:00.123Z&title=Old%20name"), notes[1]);
    EXPECT_EQ(noteForLink(notes, "quillet:note?created=2024-03-07T10:00:00.123Z"), notes[1]);
    // Seconds only, another millisecond, another date: as written.
    EXPECT_EQ(noteForLink(notes, "quillet:note?created=2023-03-07T10:00:00.124Z"), nullptr);
    EXPECT_EQ(noteForLink(notes, noteLinkAddress(*notes[0])), notes[0]);
    // Without a name the address has no title part, and the date alone has to find the note.
    const std::string untitled = noteLinkAddress(*notes[3]);
    EXPECT_EQ(untitled, "quillet:note?created=2001-01-01T00:00:00.000Z");
    EXPECT_EQ(noteForLink(notes, untitled), notes[3]);
    // A record without a creation date has nothing to be found by, so it gets an empty address.
    EXPECT_EQ(noteLinkAddress(*Record::make()), "");
}

TEST(NoteLinks, MalformedAndForeignAddressesNameNothing) {
    // The note is dated 2001-01-01T00:00:00Z on purpose. Several addresses below carry that day,
    // so a parser that overlooked their fault could find this note.
    const RecordArray notes = {note("A", 0)};
    for (const char* address :
         {"https://example.org/", "quillet:note?title=", "quillet:note?created=2001-01-01",
          "quillet:note?created=2001-13-01T00:00:00Z", "quillet:note?created=2001-01-01T00:00:00.Z",
          "quillet:note?created=2001-01-01T00:00:00Z&title=%4", "quillet:note?title=a%zz",
          "quillet:note?created=2001-01-01T00:00:00+01:00", "quillet:other?created=2001-01-01T00:00:00Z",
          ""}) {
        EXPECT_EQ(noteForLink(notes, address), nullptr) << address;
        EXPECT_FALSE(parseNoteLink(address)) << address;
    }
    // isNoteLink accepts an address whose date cannot be parsed, so a true result does not promise
    // that parseNoteLink succeeds.
    EXPECT_TRUE(isNoteLink("quillet:note?created=x"));
    EXPECT_FALSE(isNoteLink("https://quillet.example/"));
    const auto t = parseNoteLink("quillet:note?created=2001-01-01T00:00:01Z&title=%C3%84rger+und%26so");
    ASSERT_TRUE(t);
    // The start of 2001 is 978307200 s in Unix time; one second more, in milliseconds, gives this
    // value. In the title, %C3%84 is one letter in UTF-8, a plus sign is a space, and the encoded
    // ampersand does not end the parameter.
    EXPECT_EQ(t->createdMilliseconds, 978307201000);
    EXPECT_EQ(t->title, "\xC3\x84rger und&so");
}

// Imported wiki links name their note by title alone, perhaps with a heading after '#'.
TEST(NoteLinks, AnAddressWithoutADateNamesTheFirstNoteWithItsTitle) {
    // The last two titles differ only in case. Matching ignores case, so the earlier of them wins.
    const RecordArray notes = {note("Shopping", 1), note("Book ideas", 2), note("book ideas", 3)};
    EXPECT_EQ(noteForLink(notes, "quillet:note?title=Book%20ideas"), notes[1]);
    EXPECT_EQ(noteForLink(notes, "quillet:note?title=BOOK%20IDEAS#Chapter%201"), notes[1]);
    EXPECT_EQ(noteForLink(notes, "quillet:note?title=shopping"), notes[0]);
    EXPECT_EQ(noteForLink(notes, "quillet:note?title=Nothing%20here"), nullptr);
    const auto t = parseNoteLink("quillet:note?title=Book%20ideas#Part");
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->createdMilliseconds);
    EXPECT_EQ(t->title, "Book ideas");
    // A date still decides when there is one: the title only tells twins apart.
    EXPECT_EQ(noteForLink(notes, "quillet:note?created=2001-01-01T00:00:03.000Z&title=Shopping"), notes[2]);
}

TEST(NoteLinks, TitlesCompleteFromTheirStartThenFromWithin) {
    const RecordArray notes = {note("Meeting notes", 1), note("Book ideas", 2), note("", 3),
                               note("Notebook", 4), note("book club", 5)};
    auto titles = [&](std::string_view typed, std::size_t limit = 10) {
        std::vector<std::string> out;
        // Reading the name without a check relies on untitled notes never being offered.
        for (const RecordPtr& n : notesForTitleCompletion(notes, typed, limit))
            out.push_back(*n->stringForKey(key::name));
        return out;
    };
    // Notebook stands before book club in the list but comes last here, because it only contains
    // the typed text. The limit in the next check applies after this ordering.
    EXPECT_EQ(titles("BOOK"), (std::vector<std::string>{"Book ideas", "book club", "Notebook"}));
    EXPECT_EQ(titles("book", 2), (std::vector<std::string>{"Book ideas", "book club"}));
    EXPECT_EQ(titles("").size(), 4u);
    EXPECT_EQ(titles("zebra"), std::vector<std::string>{});
    EXPECT_EQ(noteTitled(notes, "notebook"), notes[3]);
    // Unlike completion, noteTitled needs the whole title, and an empty one does not match the
    // untitled note.
    EXPECT_EQ(noteTitled(notes, "Note"), nullptr);
    EXPECT_EQ(noteTitled(notes, ""), nullptr);
}

}  // namespace
