// Importing files and folders into a document: what is read, what is refused and why, the
// categories a folder brings, and the import as one undoable step that a cancel never starts.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "NoteCommandsTestSupport.h"
#include "core/model/NoteImport.h"
#include "core/text/ImportedNote.h"
#include "core/text/Markdown.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// Tests lay out files under a temporary folder, or take fixtures, and pass the paths to
// readImport, which knows nothing of the document and returns an ImportResult: notes in reading
// order, failures for files refused whole, warnings for parts left out of a note that did come in.
// addImportedNotes is the separate second step that changes the document. It takes the notes by
// move, so results are checked before it, and the queue is drained before the document is
// examined.
const std::string kPng = "\x89PNG\r\n\x1A\n\x01\x02\x03"s;

// Gives each test an empty folder, base, next to the document, queue and undo helpers inherited
// from DocumentWithServices.
class FileImport : public testing::DocumentWithServices {
  protected:
    void SetUp() override {
        DocumentWithServices::SetUp();
        // Process id and test name together keep tests that run at the same time out of each
        // other's folders.
        base = fs::temp_directory_path() / ("quillet-import-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a run that was killed may have left a folder of this very
        // name; its files would show up as extra notes.
        fs::remove_all(base);
        fs::create_directories(base);
    }
    void TearDown() override { fs::remove_all(base); }

    // Creates missing parent folders and replaces a file already there. Binary mode keeps line
    // ends and picture bytes as given, and the temporary stream closes at the end of its
    // statement, so the file is complete when the path is returned.
    fs::path write(const fs::path& rel, const std::string& bytes) {
        const fs::path p = base / rel;
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }

    // Matches the last path component only, and returns the first hit or null. The pointer leads
    // into r, so r must outlive it and stay unchanged.
    const ImportFailure* failureFor(const ImportResult& r, std::string_view name) {
        for (const auto& f : r.failures) {
            if (fs::path(f.path).filename() == name) return &f;
        }
        return nullptr;
    }

    // Returns the first note of that title or null; where titles repeat, check by index instead.
    // The pointer is of no use once r.notes has been moved away.
    const ImportedNote* noteTitled(const ImportResult& r, std::string_view title) {
        for (const auto& n : r.notes) {
            if (n.title == title) return &n;
        }
        return nullptr;
    }

    // Titles in document order, with an empty string for a note that has no name, so a missing
    // name still shows up in a comparison.
    std::vector<std::string> titles() {
        std::vector<std::string> out;
        for (const auto& n : doc->document().notes) out.push_back(n->stringForKey(key::name).value_or(""));
        return out;
    }

    fs::path base;
};

TEST_F(FileImport, AFolderBringsEveryKnownFileAndSaysWhyOthersWereNotRead) {
    const fs::path root = base / "notes";
    write("outside.png", kPng);  // beside the chosen folder, never to be read
    write("notes/pics/p.png", kPng);
    write("notes/Top.md", "# Top\n\n![p](pics/p.png)\n");
    // Four pictures, one for each case: inside the chosen folder, above it, by absolute path and
    // on the network. The one above and the absolute one both lead to outside.png, which exists,
    // so they are left out because of where they are and not because they are missing.
    write("notes/Work/Plan.md",
          "---\ntitle: The plan\n---\n![up](../pics/p.png) ![out](../../outside.png) "
          "![abs](" +
              (base / "outside.png").string() + ") ![net](https://example.org/a.png)\n");
    // From notes/Work/Deep three steps up lead to base, so this reaches the same outside.png from
    // HTML.
    write("notes/Work/Deep/page.html",
          "<title>Page</title><p>hi <img src=\"../../../outside.png\" alt=\"x\"></p>");
    write("notes/Work/todo.txt", "buy milk\n");
    // Names that begin with a dot, folders and files alike, are passed over silently: they must
    // appear neither among the notes nor among the failures.
    write("notes/.obsidian/hidden.md", "hidden\n");
    write("notes/.git/HEAD.md", "hidden\n");
    write("notes/Work/.draft.md", "hidden\n");
    write("notes/picture.png", kPng);  // not a kind of note: left alone, no failure
    // The byte E9 followed by a line end is not valid UTF-8. Such a file is still imported, with a
    // warning.
    write("notes/latin1.md", "caf\xE9\n");
    // Expanded, the title would be only 5 times 10 characters, so it is the declaration of
    // entities that gets the file refused, not its size.
    write("notes/laughs.note",
          "<?xml version=\"1.0\"?><!DOCTYPE n [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"
          "<note><title>&b;</title></note>");
    write("notes/fake.ctb", "this is not a database at all, just text");
    write("notes/bad.ctd", "<cherrytree><node name=\"x\">");
    fs::resize_file(write("notes/huge.md", ""), 100u * 1024 * 1024);  // sparse: nothing is really written
    // The link lies in the chosen folder and has a Markdown name, but its target lies outside; the
    // target decides.
    fs::create_symlink(base / "outside.png", root / "link.md");

    ImportResult r = readImport(std::vector<fs::path>{root});
    ASSERT_FALSE(r.cancelled);

    std::vector<std::string> found;
    for (const auto& n : r.notes) found.push_back(n.title + " [" + n.category + "]");
    // Categories are the folders' path below the chosen one; a text file's title has no extension.
    EXPECT_EQ(found, (std::vector<std::string>{"Top []", "Page [Work / Deep]", "The plan [Work]",
                                               "todo [Work]", "latin1 []"}));

    struct Expected {
        const char* file;
        const char* reason;
    } refused[] = {
        {"laughs.note", "declares entities"},     {"fake.ctb", "not an SQLite database"},
        {"bad.ctd", "not well-formed"},           {"huge.md", "larger than 64 MB"},
        {"link.md", "outside the chosen folder"},
    };
    // The exact count shows that picture.png and the hidden files were not reported as failures;
    // the loop then looks up each refused file by name.
    EXPECT_EQ(r.failures.size(), std::size(refused));
    for (const auto& e : refused) {
        const ImportFailure* f = failureFor(r, e.file);
        ASSERT_TRUE(f) << e.file;
        EXPECT_NE(f->reason.find(e.reason), std::string::npos) << e.file << ": " << f->reason;
    }

    // Pictures: inside the folder, embedded; outside it, above it, absolute or on the network, not.
    const ImportedNote* top = noteTitled(r, "Top");
    ASSERT_TRUE(top);
    ASSERT_EQ(top->text.attachments().size(), 1u);
    const ImportedNote* plan = noteTitled(r, "The plan");
    ASSERT_TRUE(plan);
    ASSERT_EQ(plan->text.attachments().size(), 1u);  // ../pics/p.png only
    // A picture that is left out leaves its alternative text in its place, so the sentence still
    // reads.
    EXPECT_NE(plan->text.text().find(u"out abs net"), std::u16string::npos) << plan->text.plainUtf8();
    const ImportedNote* page = noteTitled(r, "Page");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->text.attachments().empty());
    // Each comparison adds 0 or 1, so these count the warnings that contain the phrase.
    std::size_t outside = 0, absolute = 0, network = 0;
    for (const auto& w : r.warnings) {
        outside += w.reason.find("outside the chosen folder") != std::string::npos;
        absolute += w.reason.find("absolute path") != std::string::npos;
        network += w.reason.find("never fetched") != std::string::npos;
    }
    // link.md has the same reason but was refused whole, so it stands among the failures and does
    // not make this 3.
    EXPECT_EQ(outside, 2u);  // ../../outside.png and the page's ../../../outside.png
    EXPECT_EQ(absolute, 1u);
    EXPECT_EQ(network, 1u);

    const ImportedNote* latin = noteTitled(r, "latin1");
    ASSERT_TRUE(latin);
    // The unreadable byte becomes one U+FFFD and the rest of the word survives.
    EXPECT_NE(latin->text.text().find(u"caf\uFFFD"), std::u16string::npos);
    bool toldUtf8 = false;
    for (const auto& w : r.warnings) toldUtf8 |= w.reason.find("not valid UTF-8") != std::string::npos;
    EXPECT_TRUE(toldUtf8);
}

TEST_F(FileImport, AnObsidianVaultBringsItsPicturesByNameDatesAndCategories) {
    write("vault/Attachments/Engelbart.jpg", kPng);
    // Same file name with other bytes, so that the content of the attachment tells which of the
    // two was taken.
    write("vault/Work/Images/Engelbart.jpg", "a second file of that name, further down");
    write("vault/Home/Images/note.md", "x\n");
    write("vault/Work/Images/note.md", "y\n");
    // One date has a time and one is a bare day, which is read as midnight UTC. The first embed
    // has a "#outline" part that must not count as file name, and the second names a picture that
    // is not there.
    write("vault/Work/Plan.md",
          "---\ncreated: 2021-03-04T05:06:07Z\nupdated: 2022-01-01\n---\n"
          "See [[Other note|the other]] and ![[Engelbart.jpg#outline]] and ![[Missing.png]].\n");
    const fs::path top = write("vault/Top.md", "no dates of its own #home\n");
    // 400 days back, so the file's own time cannot be mistaken for the time of the import.
    const auto fileTime = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    fs::last_write_time(top, fileTime);

    ImportResult r = readImport(std::vector<fs::path>{base / "vault"});
    // The message is evaluated only when the assertion fails, so an empty failures list is never
    // indexed.
    ASSERT_TRUE(r.failures.empty()) << r.failures[0].reason;
    std::vector<std::string> found;
    // Two notes called "note" under two folders called Images stay apart because the category is
    // the whole path.
    for (const auto& n : r.notes) found.push_back(n.title + " [" + n.category + "]");
    EXPECT_EQ(found, (std::vector<std::string>{"note [Home / Images]", "Top []", "note [Work / Images]",
                                               "Plan [Work]"}));
    const ImportedNote* plan = noteTitled(r, "Plan");
    ASSERT_TRUE(plan);
    // The embed is found by its name, as Obsidian finds it: the first in path order.
    ASSERT_EQ(plan->text.attachments().size(), 1u);
    // Attachments sorts before Work, so the picture bytes are expected and not the text of the
    // second file.
    EXPECT_EQ(*plan->text.attachments()[0].attachment.data, Bytes(kPng.begin(), kPng.end()));
    // A missing picture leaves its name in the text, and the note is imported all the same.
    EXPECT_NE(plan->text.text().find(u"and Missing.png."), std::u16string::npos) << plan->text.plainUtf8();
    ASSERT_TRUE(plan->created && plan->modified);
    // Dates count seconds from 2001-01-01 UTC; 978307200 is the distance from the Unix epoch. So
    // 2021-03-04T05:06:07Z, 1614834367 in Unix time, is stored as 636527167.
    EXPECT_DOUBLE_EQ(plan->created->seconds, 1614834367.0 - 978307200.0);
    EXPECT_DOUBLE_EQ(plan->modified->seconds, 1640995200.0 - 978307200.0);
    const ImportedNote* topNote = noteTitled(r, "Top");
    ASSERT_TRUE(topNote && topNote->created && topNote->modified);
    const double expected =
        std::chrono::duration<double>(std::chrono::file_clock::to_sys(fileTime).time_since_epoch()).count() -
        978307200.0;
    // Without dates in the text, both come from the file's modification time. The tolerance allows
    // for rounding between the clocks.
    EXPECT_NEAR(topNote->created->seconds, expected, 1e-3);
    EXPECT_NEAR(topNote->modified->seconds, expected, 1e-3);
    // An inline "#home" becomes a tag without its sign, and does not set the category, which was
    // empty above.
    EXPECT_EQ(topNote->tags, std::vector<std::string>{"home"});
}

TEST_F(FileImport, NotesThatNameNoCategoryGoToTheFirstNotTheSelectedNotesCategory) {
    // Makes sure that there is a first category, before Work and Home are added behind it.
    doc->addCategoryIfCategoryIsEmpty();
    const RecordPtr generic = doc->document().categories.front();
    const RecordPtr work = category("Work");
    const RecordPtr home = category("Home");
    const RecordPtr selected = addNote("Selected", "", work);
    // Selecting a note in Work makes the wrong default visible: an uncategorized import that
    // followed the selection would end up in Work.
    select({selected});

    // Files copied together share their time: the creation dates that name the notes stay apart.
    const double taken = selected->get(key::creationDate).asDate()->seconds;
    std::vector<ImportedNote> notes(2);
    notes[0].title = "Top of the folder";
    notes[0].created = Date{taken};
    notes[1].title = "Tagged";
    // No category is called "travel", so the search goes on to the second tag, which matches Home.
    notes[1].tags = {"travel", "Home"};
    notes[1].created = Date{taken};
    addImportedNotes(*doc, std::move(notes));
    queue.drain();
    ASSERT_EQ(doc->document().notes.size(), 3u);
    EXPECT_EQ(doc->document().notes[1]->get(key::categoryPtr).asRecord(), generic);
    EXPECT_EQ(doc->document().notes[2]->get(key::categoryPtr).asRecord(), home);
    // A creation date already in use moves on by a millisecond until it is free: the selected note
    // holds taken, the first import gets taken + 0.001 and the second taken + 0.002.
    EXPECT_NEAR(doc->document().notes[1]->get(key::creationDate).asDate()->seconds, taken + 0.001, 1e-6);
    EXPECT_NEAR(doc->document().notes[2]->get(key::creationDate).asDate()->seconds, taken + 0.002, 1e-6);
    expectCategoriesConsistent();
}

// Joplin's export written by its rules (no real one is public): items named by their ids, each
// ending in its metadata, the files in "resources"; the same files tarred are a JEX archive.
TEST_F(FileImport, JoplinExportsComeInAsARawFolderAndAsAJexArchive) {
    // Seven ids of 32 hex digits that differ in the first digit only. Items refer to each other by
    // these and not by title.
    const std::string work = "0123456789abcdef0123456789abcdef", plans = "1123456789abcdef0123456789abcdef",
                      first = "2123456789abcdef0123456789abcdef", second = "3123456789abcdef0123456789abcdef",
                      picture = "4123456789abcdef0123456789abcdef", tag = "5123456789abcdef0123456789abcdef",
                      link = "6123456789abcdef0123456789abcdef";
    // Writes the content, a blank line and then the metadata block. The block has to end the file,
    // so meta is given without a final line end.
    auto item = [&](const std::string& id, const std::string& content, const std::string& meta) {
        write("raw/" + id + ".md", content + "\n\nid: " + id + "\n" + meta);
    };
    item(work, "Work", "created_time: 2020-01-01T00:00:00.000Z\nparent_id: \ntype_: 2");
    // The parent_id chain gives the category path: First note lies in Plans, Plans in Work, hence
    // "Work / Plans".
    item(plans, "Plans", "parent_id: " + work + "\ntype_: 2");
    item(first, "First note\n\nSome **bold** text and ![a picture](:/" + picture + ").",
         "parent_id: " + plans +
             "\ncreated_time: 2021-02-03T04:05:06.000Z\nupdated_time: 2021-02-04T04:05:06.000Z\n"
             "user_created_time: 2021-02-03T04:05:06.000Z\nuser_updated_time: 2021-02-04T04:05:06.000Z\n"
             "is_todo: 0\nmarkup_language: 1\ntype_: 1");
    item(second, "Second note\n\nSee [the first](:/" + first + ").", "parent_id: " + work + "\ntype_: 1");
    item(picture, "photo.png", "mime: image/png\nfilename: \nfile_extension: png\ntype_: 4");
    // On disk the file is called by its id; the attachment takes the name photo.png from the
    // item's own content.
    write("raw/resources/" + picture + ".png", kPng);
    item(tag, "Ideas", "type_: 5");
    // Has no content: it only ties a note to a tag, and this is how First note gets "Ideas".
    item(link, "", "note_id: " + first + "\ntag_id: " + tag + "\ntype_: 6");

    // Run on both the folder and the archive, so the two ways in must give equal results.
    auto check = [&](const ImportResult& r) {
        ASSERT_TRUE(r.failures.empty()) << r.failures[0].reason;
        ASSERT_EQ(r.notes.size(), 2u);
        const ImportedNote* one = noteTitled(r, "First note");
        const ImportedNote* two = noteTitled(r, "Second note");
        ASSERT_TRUE(one && two);
        EXPECT_EQ(one->category, "Work / Plans");
        EXPECT_EQ(two->category, "Work");
        EXPECT_EQ(one->tags, std::vector<std::string>{"Ideas"});
        ASSERT_TRUE(one->created && one->modified);
        EXPECT_DOUBLE_EQ(one->created->seconds, importtext::parseIsoDate("2021-02-03T04:05:06Z")->seconds);
        // The title line is gone from the body, and the picture stands in the text as U+FFFC, the
        // object replacement character.
        EXPECT_EQ(one->text.plainUtf8(), "Some bold text and \xEF\xBF\xBC.");
        ASSERT_EQ(one->text.attachments().size(), 1u);
        EXPECT_EQ(one->text.attachments()[0].attachment.fileName, "photo.png");
        const std::size_t at = two->text.text().find(u"the first");
        ASSERT_NE(at, std::u16string::npos);
        // A link to a note's id is turned into an address by that note's title, since the ids are
        // not kept as addresses.
        EXPECT_EQ(two->text.characterAttributesAt(at).link, noteAddressForTitle("First note"));
    };
    check(readImport(std::vector<fs::path>{base / "raw"}));
    // Needs a tar program on the path. With -C and "." the entries are named relative to the raw
    // folder, not by absolute path.
    ASSERT_EQ(
        std::system(("tar -C '" + (base / "raw").string() + "' -cf '" + (base / "notes.jex").string() + "' .")
                        .c_str()),
        0);
    check(readImport(std::vector<fs::path>{base / "notes.jex"}));

    // 700 bytes are more than one 512-byte tar block, so a full header is there to be read and
    // found wrong.
    write("broken.jex", std::string(700, 'x'));
    ImportResult broken = readImport(std::vector<fs::path>{base / "broken.jex"});
    ASSERT_EQ(broken.failures.size(), 1u);
    EXPECT_NE(broken.failures[0].reason.find("tar"), std::string::npos) << broken.failures[0].reason;
}

// Simplenote's notes.json, written by its rules: the title is the first line.
TEST_F(FileImport, SimplenoteExportsComeInWithTheirTagsAndDates) {
    // In the raw string the \r\n stay as JSON escapes and become line ends only when parsed. Just
    // the first note is flagged as Markdown, and the trashed one must not come in.
    write("simple/source/notes.json", R"({"activeNotes": [
      {"id": "a1", "content": "Groceries\r\n\r\n- [ ] milk\r\n- [x] bread", "creationDate": "2022-05-01T10:00:00.000Z",
       "lastModified": "2022-05-02T10:00:00.000Z", "tags": ["home", "shopping"], "markdown": true},
      {"id": "b2", "content": "Plain *not markdown*\nsecond line", "creationDate": "2022-05-03T10:00:00.000Z",
       "lastModified": "2022-05-03T11:00:00.000Z", "tags": []}],
     "trashedNotes": [{"id": "c3", "content": "Deleted", "tags": []}]})");
    // A JSON file with no notes in it is passed over in a folder without counting as a failure.
    write("simple/source/package.json", R"({"name": "not notes"})");
    ImportResult r = readImport(std::vector<fs::path>{base / "simple"});
    ASSERT_TRUE(r.failures.empty()) << r.failures[0].reason;
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0].title, "Groceries");
    EXPECT_EQ(r.notes[0].category, "home");
    // The first tag became the category and only the others are listed at the end. The task items
    // show as U+2610 for open and U+2611 for done.
    EXPECT_EQ(r.notes[0].text.plainUtf8(), "\t\xE2\x98\x90\tmilk\n\t\xE2\x98\x91\tbread\n\nTags: shopping");
    ASSERT_TRUE(r.notes[0].created);
    EXPECT_DOUBLE_EQ(r.notes[0].created->seconds, importtext::parseIsoDate("2022-05-01T10:00:00Z")->seconds);
    EXPECT_EQ(r.notes[1].title, "Plain *not markdown*");  // not Markdown: read as it stands
    EXPECT_EQ(r.notes[1].text.plainUtf8(), "second line");

    // 200 arrays inside each other are well-formed JSON, so the refusal is for the depth alone.
    write("bad.json", std::string(200, '[') + std::string(200, ']'));
    ImportResult bad = readImport(std::vector<fs::path>{base / "bad.json"});
    ASSERT_EQ(bad.failures.size(), 1u);
    EXPECT_NE(bad.failures[0].reason.find("nests too deeply"), std::string::npos);
}

TEST_F(FileImport, TheImportIsOneUndoStepThatTakesItsNewCategoriesAlong) {
    RecordPtr existing = category("Work");
    addNote("Before");
    // Compared relative to this count, so the test does not depend on how many categories the
    // setup makes.
    const std::size_t categoriesBefore = doc->document().categories.size();
    const std::size_t undoBefore = undo().undoCount();

    std::vector<ImportedNote> notes(3);
    notes[0].title = "In Work";
    notes[0].category = "Work";
    notes[1].title = "In Travel";
    notes[1].category = "Travel";
    notes[1].created = Date{100};
    notes[1].modified = Date{200};
    notes[1].text = AttributedText(u"body", importtext::body());
    notes[2].title = "Tagged";
    notes[2].tags = {"nothing", "Work"};
    // Ends the group that the setup above may have left open; otherwise the import could join it
    // and the undo would take "Before" along.
    undo().closeEventGroup();
    EXPECT_EQ(addImportedNotes(*doc, std::move(notes)), 3u);
    queue.drain();
    undo().closeEventGroup();

    EXPECT_EQ(titles(), (std::vector<std::string>{"Before", "In Work", "In Travel", "Tagged"}));
    // Exactly one more: "Travel" was named as a category and is created, while the unknown tag
    // "nothing" creates none.
    ASSERT_EQ(doc->document().categories.size(), categoriesBefore + 1);
    RecordPtr travel = doc->categoryList.categoryWithTitle("Travel");
    ASSERT_TRUE(travel);
    // Compares the records themselves, so a second category also called "Work" would fail here.
    EXPECT_EQ(doc->document().notes[1]->get(key::categoryPtr).asRecord(), existing);
    EXPECT_EQ(doc->document().notes[2]->get(key::categoryPtr).asRecord(), travel);
    EXPECT_EQ(doc->document().notes[3]->get(key::categoryPtr).asRecord(), existing);
    EXPECT_EQ(doc->document().notes[2]->get(key::creationDate).asDate()->seconds, 100);
    EXPECT_EQ(doc->document().notes[2]->get(key::modificationDate).asDate()->seconds, 200);
    auto body = doc->document().notes[2]->get(key::dataBody).asData();
    ASSERT_TRUE(body);
    EXPECT_EQ(plainTextOfBody(ByteView(body->data(), body->size())), u"body");
    expectCategoriesConsistent();

    EXPECT_EQ(undo().undoCount(), undoBefore + 1);
    EXPECT_EQ(undo().undoActionName(), kImportActionName);
    ASSERT_TRUE(undo().undo());
    queue.drain();
    EXPECT_EQ(titles(), std::vector<std::string>{"Before"});
    EXPECT_EQ(doc->document().categories.size(), categoriesBefore);
    expectCategoriesConsistent();

    ASSERT_TRUE(undo().redo());
    queue.drain();
    EXPECT_EQ(titles(), (std::vector<std::string>{"Before", "In Work", "In Travel", "Tagged"}));
    // Redo must bring back the very record that undo removed, not a new one with the same title.
    EXPECT_EQ(doc->categoryList.categoryWithTitle("Travel"), travel);
    expectCategoriesConsistent();
}

TEST_F(FileImport, ACancelledImportBringsNothing) {
    write("f/a.md", "a\n");
    write("f/b.md", "b\n");
    write("f/c.md", "c\n");
    std::vector<std::size_t> seen;
    // The callback runs once a file with the number done so far, starting at 1, and returning
    // false stops the import. Here 1 < 2 goes on and 2 < 2 stops, so c.md gets no call.
    ImportResult r = readImport(std::vector<fs::path>{base / "f"}, [&](std::size_t done, std::size_t total) {
        seen.push_back(done);
        EXPECT_EQ(total, 3u);
        return done < 2;
    });
    EXPECT_TRUE(r.cancelled);
    // Notes already read are dropped as well: a cancelled result is empty, not partial.
    EXPECT_TRUE(r.notes.empty());
    EXPECT_EQ(seen, (std::vector<std::size_t>{1, 2}));
    EXPECT_EQ(addImportedNotes(*doc, std::move(r.notes)), 0u);
    EXPECT_TRUE(doc->document().notes.empty());
}

TEST_F(FileImport, GnoteFolderNotebooksBecomeCategoriesAndTemplatesAndBackupsStayOut) {
    // The title is repeated as the first line of the content, as these files have it; the import
    // must drop that line, leaving "body of One".
    auto note = [](const std::string& title, const std::string& tags) {
        return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<note version=\"0.3\" "
               "xmlns:link=\"http://beatniksoftware.com/tomboy/link\" "
               "xmlns:size=\"http://beatniksoftware.com/tomboy/size\" "
               "xmlns=\"http://beatniksoftware.com/tomboy\">"
               "<title>" +
               title + "</title><text xml:space=\"preserve\"><note-content version=\"0.1\">" + title +
               "\n\nbody of " + title +
               "</note-content></text>"
               "<last-change-date>2020-01-02T03:04:05.0000000+00:00</last-change-date>"
               "<create-date>2020-01-01T00:00:00.0000000+00:00</create-date><tags>" +
               tags + "</tags></note>";
    };
    write("gnote/1.note", note("One", "<tag>system:notebook:Recipes</tag>"));
    write("gnote/2.note", note("Two", ""));
    // Has a notebook tag too, yet the template tag wins: it is counted in skippedTemplates and is
    // neither a note nor a failure.
    write("gnote/3.note",
          note("Recipes Template", "<tag>system:template</tag><tag>system:notebook:Recipes</tag>"));
    write("gnote/Backup/0.note", note("Deleted long ago", ""));  // where Gnote keeps deleted notes
    ImportResult r = readImport(std::vector<fs::path>{base / "gnote"});
    EXPECT_TRUE(r.failures.empty());
    EXPECT_EQ(r.skippedTemplates, 1u);
    ASSERT_EQ(r.notes.size(), 2u);
    EXPECT_EQ(r.notes[0].category, "Recipes");
    EXPECT_EQ(r.notes[0].text.plainUtf8(), "body of One");
    addImportedNotes(*doc, std::move(r.notes));
    queue.drain();
    EXPECT_EQ(titles(), (std::vector<std::string>{"One", "Two"}));
    EXPECT_TRUE(doc->categoryList.categoryWithTitle("Recipes"));
    expectCategoriesConsistent();
}

// --- CherryTree's SQLite document ----------------------------------------------------------------

TEST_F(FileImport, CherryTreeDatabasesAndEvernoteExportsComeInThroughTheImport) {
    // CherryTree's own test document (tests/fixtures/cherrytree): its table of tables is "grid".
    const fs::path ctb = fs::path(QUILLET_FIXTURES_DIR) / "cherrytree" / "test_document.ctb";
    ImportResult r = readImport(std::vector<fs::path>{ctb});
    ASSERT_TRUE(r.failures.empty()) << r.failures[0].reason;
    EXPECT_TRUE(r.warnings.empty()) << r.warnings[0].reason;
    ASSERT_EQ(r.notes.size(), 9u);
    // The slash belongs to the title and must not be split like the " / " in a category path.
    EXPECT_EQ(r.notes[2].title, "b / c");
    const ImportedNote* e = noteTitled(r, "e");
    ASSERT_TRUE(e);
    // A table is read as text with a tab between cells and a line end after each row.
    EXPECT_NE(e->text.plainText().find(u"h1\th2\n"), std::u16string::npos) << e->text.plainUtf8();

    // An Evernote export: its notes, their first tag the category (Joplin's test data).
    const fs::path enex = fs::path(QUILLET_FIXTURES_DIR) / "evernote" / "images_with_and_without_size.enex";
    r = readImport(std::vector<fs::path>{enex});
    ASSERT_TRUE(r.failures.empty()) << r.failures[0].reason;
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_EQ(r.notes[0].category, "MLNP");
    EXPECT_EQ(r.notes[0].text.attachments().size(), 2u);
    // The kind is told from the extension in the name, whatever its case; no such file exists
    // here.
    EXPECT_TRUE(isImportableFile("Export.ENEX"));

    // The same refusal as inside a folder must come when the file is chosen directly.
    write("fake.ctb", "this is not a database at all, just text");
    r = readImport(std::vector<fs::path>{base / "fake.ctb"});
    ASSERT_EQ(r.failures.size(), 1u);
    EXPECT_NE(r.failures[0].reason.find("not an SQLite database"), std::string::npos);
}

}  // namespace
}  // namespace quillet
