/*
 * Checks the offer to merge copies that a sync program leaves beside a document. The fixture
 * writes a shared original and a changed copy to a temporary folder, then changes the open
 * document without saving it, so both sides have news. Each test sets the answer the alerts will
 * give, calls check, and looks at the alerts, the notes and the files left behind.
 * SyncConflictOffer remembers declined copies for as long as it lives.
 */
#include "core/window/SyncConflictOffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/platform/Trash.h"
#include "tests/core/storage/SaveTestSupport.h"

using namespace quillet;
using namespace quillet::testing;
namespace fs = std::filesystem;

namespace {

// The small offset gives each note its own creation date, one second apart per unit.
RecordPtr note(const std::string& title, double created) {
    auto n = Record::make();
    n->set(key::name, Value::string(title));
    n->set(key::creationDate, Value::date(700000000.0 + created));
    n->set(key::modificationDate, Value::date(700000000.0 + created));
    return n;
}

std::vector<std::string> titles(const Document& doc) {
    std::vector<std::string> out;
    for (const auto& n : doc.notes) out.push_back(n->stringForKey(key::name).value_or(""));
    return out;
}

class SyncConflictOfferTest : public SaveFolderTest {
  protected:
    void SetUp() override {
        SaveFolderTest::SetUp();
        path = (dir / "Notes.quilx").string();
        copyPath = (dir / "Notes.sync-conflict-20270104-101500-ABCDEFG.quilx").string();
        // The document as both machines had it, then what the other machine made of it: the copy
        // Syncthing kept beside it is a file that machine's Quillet saved.
        auto original = services.makeDocument();
        original->document().categories = {makeCategory("Work", 1)};
        original->document().notes = {note("A", 1), note("B", 2)};
        original->document().restoreFromSaveOperationContentCategoryArray(original->document().notes,
                                                                          original->document().categories);
        ASSERT_TRUE(original->document().saveToFile(path));
        // These changes go only into the copy. The file at path was written before them and keeps
        // the state both sides started from.
        original->document().notes[1]->set(key::name, Value::string("B theirs"));
        original->document().notes.push_back(note("C theirs", 3));
        ASSERT_TRUE(original->document().saveToFile(copyPath, {.force = true, .overwrite = true}));

        ASSERT_TRUE(doc->document().readFromFile(path));
        // Not saved, so the merge has to start from the notes in memory; reading path again would
        // lose them.
        doc->document().notes[1]->set(key::name, Value::string("B mine"));
        doc->document().notes.push_back(note("D mine", 4));
        // Sends trashed files to a folder inside the test's own directory, away from the user's
        // trash.
        trashPlaces.dataHome = (dir / "share").string();
    }
    SyncConflictOffer::Services services_() {
        SyncConflictOffer::Services s;
        // The lambda uses the fixture's trashPlaces through this, so an offer built from it must
        // not outlive the fixture.
        s.moveToTrash = [this](const std::string& p, std::string& error) {
            return moveToTrash(p, error, nullptr, trashPlaces);
        };
        return s;
    }

    // Declared before doc because doc is created from it. Members are destroyed in reverse order,
    // so the session also goes first.
    DocumentServices services;
    std::unique_ptr<DocumentSession> doc = services.makeDocument();
    std::string path;
    std::string copyPath;
    TrashPlaces trashPlaces;
};

TEST_F(SyncConflictOfferTest, MergingKeepsEveryNoteOfBothAndTrashesTheCopy) {
    SyncConflictOffer offer(*doc, services_());
    std::vector<std::string> reports;
    offer.report = [&](const Message& m) { reports.push_back(toEnglish(m)); };
    // Begins like a document copy, with the same name and a bracketed part, but is not marked as a
    // conflict and must be left alone.
    std::ofstream(dir / "Notes (unrelated).quilx") << "x";
    services.alerts.defaultAnswer = AlertAnswer::First;
    offer.check();

    ASSERT_EQ(services.alerts.shown().size(), 1u);
    const auto& shown = services.alerts.shown()[0];
    EXPECT_TRUE(shown.asSheet);
    EXPECT_EQ(shown.alert.messageText, "Merge the conflicting copy into “Notes.quilx”?");
    EXPECT_EQ(shown.alert.buttons, (std::vector<std::string>{"Merge", "Not Now"}));

    // Every note of both sides; the note both changed is there twice.
    const auto got = titles(doc->document());
    // Two shared notes, one new note from each side and a second version of the note both changed:
    // 2 + 1 + 1 + 1 = 5.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0], "A");
    EXPECT_EQ(got[1], "B mine");
    // The other side's version directly follows the local one. Only the start of its title is
    // compared, as the rest of the bracket varies.
    EXPECT_TRUE(got[2].starts_with("B theirs (conflict ")) << got[2];
    EXPECT_EQ(got[3], "C theirs");
    EXPECT_EQ(got[4], "D mine");
    EXPECT_TRUE(doc->document().isDocumentEdited());
    // The list the window shows must have taken up the merged notes as well, not just the
    // document.
    EXPECT_EQ(doc->noteList.arrangedObjects().size(), 5u);

    EXPECT_FALSE(fs::exists(copyPath));
    EXPECT_TRUE(fs::exists(dir / "share" / "Trash" / "files" / fs::path(copyPath).filename()));
    EXPECT_TRUE(fs::exists(dir / "Notes (unrelated).quilx"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(
        reports[0],
        "Merged the conflicting copy. A note changed on both sides is kept twice, the other version titled "
        "“(conflict …)”.");

    // Once merged it is gone: nothing is offered again.
    offer.check();
    EXPECT_EQ(services.alerts.shown().size(), 1u);
}

TEST_F(SyncConflictOfferTest, NotNowLeavesTheCopyAndAsksOnlyAboutNewOnes) {
    SyncConflictOffer offer(*doc, services_());
    // The second button is Not Now, so nothing may change, in the notes or on disk.
    services.alerts.defaultAnswer = AlertAnswer::Second;
    offer.check();
    ASSERT_EQ(services.alerts.shown().size(), 1u);
    EXPECT_EQ(titles(doc->document()), (std::vector<std::string>{"A", "B mine", "D mine"}));
    EXPECT_TRUE(fs::exists(copyPath));
    offer.check();  // the folder changed for another reason
    EXPECT_EQ(services.alerts.shown().size(), 1u);

    // A Nextcloud copy arrives: asked about that one only.
    fs::copy_file(copyPath, dir / "Notes (conflicted copy 2027-01-04 111500).quilx");
    // From here on alerts are answered with Merge. The copy declined earlier must still stay out
    // of the question, which therefore speaks of one copy.
    services.alerts.defaultAnswer = AlertAnswer::First;
    offer.check();
    ASSERT_EQ(services.alerts.shown().size(), 2u);
    EXPECT_EQ(services.alerts.shown()[1].alert.messageText, "Merge the conflicting copy into “Notes.quilx”?");
    EXPECT_TRUE(fs::exists(copyPath));
    EXPECT_FALSE(fs::exists(dir / "Notes (conflicted copy 2027-01-04 111500).quilx"));
    EXPECT_EQ(titles(doc->document()).size(), 5u);

    // A window opened on the document later asks again about the one left.
    SyncConflictOffer later(*doc, services_());
    later.check();
    EXPECT_EQ(services.alerts.shown().size(), 3u);
}

TEST_F(SyncConflictOfferTest, ACopyThatCannotBeReadOrTrashedIsSaidAndKept) {
    // The name marks it as a conflicting copy of this document, but the content cannot be read as
    // one.
    std::ofstream(dir / "Notes.sync-conflict-20270105-101500-XYZ.quilx") << "not a document";
    SyncConflictOffer::Services s;
    // A trash that always fails, to separate the merge from the clearing away that follows it.
    s.moveToTrash = [](const std::string&, std::string& error) {
        error = "the trash is full";
        return false;
    };
    SyncConflictOffer offer(*doc, s);
    std::vector<std::string> reports;
    offer.report = [&](const Message& m) { reports.push_back(toEnglish(m)); };
    offer.check();
    // Both copies are covered by a single question, and below by a single report that names each
    // problem.
    ASSERT_EQ(services.alerts.shown().size(), 1u);
    EXPECT_EQ(services.alerts.shown()[0].alert.messageText, "Merge 2 conflicting copies into “Notes.quilx”?");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(
                  "“Notes.sync-conflict-20270104-101500-ABCDEFG.quilx” was merged but could not be moved "
                  "to the trash: the trash is full"),
              std::string::npos)
        << reports[0];
    EXPECT_NE(reports[0].find(
                  "“Notes.sync-conflict-20270105-101500-XYZ.quilx” cannot be read and is left as it is"),
              std::string::npos)
        << reports[0];
    EXPECT_TRUE(fs::exists(copyPath));
    EXPECT_TRUE(fs::exists(dir / "Notes.sync-conflict-20270105-101500-XYZ.quilx"));
    // The readable copy was merged although it could not be trashed, and the unreadable one added
    // nothing.
    EXPECT_EQ(titles(doc->document()).size(), 5u);
}

}  // namespace
