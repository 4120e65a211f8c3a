#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>
#include <set>

#include "core/platform/FileSystem.h"
#include "core/storage/EditJournal.h"
#include "tests/core/storage/SaveTestSupport.h"

using namespace quillet;
using namespace quillet::testing;
namespace fs = std::filesystem;

namespace {

class EditJournalTest : public SaveFolderTest {
  protected:
    // Every EditJournal in a test opens this same folder; that is how a later session comes to see
    // an earlier one's journals.
    std::string journalFolder() const { return (dir / "journal").string(); }
    std::string docPath() const { return (dir / "doc.quilx").string(); }
    DocumentServices services;
};

// A session killed while the user typed: every edit whose journal write had finished is there
// at the next start, in a document that is edited and still belongs to its file.
TEST_F(EditJournalTest, AKilledSessionsEditsAreRecovered) {
    {
        auto doc = services.makeDocument();
        fillDocument(*doc, 3, 50, "saved");
        ASSERT_TRUE(doc->document().saveToFile(docPath()));
    }
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);

    for (int round = 0; round < 5; ++round) {
        int typed[2];
        ASSERT_EQ(::pipe(typed), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(typed[0]);
            EditJournal journal(journalFolder());
            DocumentServices cs;
            auto doc = cs.makeDocument();
            if (!doc->document().readFromFile(docPath())) _exit(2);
            const std::string name = EditJournal::journalNameFor(docPath());
            for (int edit = 1;; ++edit) {
                // One keystroke more in the first note's title, one note more.
                auto title = *doc->document().notes.front()->stringForKey(key::name);
                doc->document().notes.front()->set(key::name, Value::string(title + "k"));
                auto note = Record::make();
                note->set(key::name, Value::string("typed " + std::to_string(edit)));
                doc->document().notes.push_back(note);
                doc->markEdited();
                std::string error;
                if (!journal.writeDocument(name, doc->document(), "doc", error)) _exit(3);
                if (::write(typed[1], &edit, sizeof edit) != sizeof edit) _exit(4);
            }
        }
        ::close(typed[1]);
        // Let it type a random number of edits, then kill it.
        const int wanted = std::uniform_int_distribution<int>(1, 30)(random);
        int last = 0;
        while (last < wanted && ::read(typed[0], &last, sizeof last) == sizeof last) {
        }
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Edits written after the last one read from the pipe may be in the journal too.
        int more;
        while (::read(typed[0], &more, sizeof more) == sizeof more) last = more;
        ::close(typed[0]);
        ASSERT_TRUE(WIFSIGNALED(status));

        EditJournal next(journalFolder());
        auto found = next.recoverable();
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].documentPath, docPath());
        EXPECT_EQ(found[0].displayName, "doc");
        JournalContent content;
        std::string error;
        ASSERT_TRUE(EditJournal::read(found[0], content, error)) << error;
        auto recovered = services.makeDocument();
        ASSERT_TRUE(EditJournal::recoverInto(recovered->document(), content));
        EXPECT_TRUE(recovered->document().isDocumentEdited());
        EXPECT_EQ(recovered->document().fileURL(), docPath());
        const std::size_t edits = recovered->document().notes.size() - 3;
        EXPECT_GE(edits, static_cast<std::size_t>(last));
        EXPECT_LE(edits, static_cast<std::size_t>(last) + 1);
        EXPECT_EQ(recovered->document().notes.front()->stringForKey(key::name),
                  "saved" + std::string(edits, 'k'));
        EXPECT_EQ(recovered->document().notes.back()->stringForKey(key::name),
                  "typed " + std::to_string(edits));
        EXPECT_TRUE(next.discard(found[0].name));
        EXPECT_TRUE(next.recoverable().empty());
    }
}

TEST_F(EditJournalTest, ALiveSessionsJournalsAreNotOffered) {
    // Held by pointer so that the session can be ended in the middle of the test.
    auto first = std::make_unique<EditJournal>(journalFolder());
    ASSERT_TRUE(first->usable());
    auto doc = services.makeDocument();
    fillDocument(*doc, 1, 10, "untitled edits");
    const std::string untitled = first->newUntitledJournalName();
    EXPECT_NE(untitled, first->newUntitledJournalName());
    std::string error;
    ASSERT_TRUE(first->writeDocument(untitled, doc->document(), "Untitled", error)) << error;

    EditJournal second(journalFolder());
    EXPECT_TRUE(second.recoverable().empty()) << "another running window owns them";
    EXPECT_TRUE(first->recoverable().empty()) << "nor does a session offer its own";

    first.reset();  // the session ends without the journal discarded: as after a crash
    // What a killed session leaves: a lock file nobody holds. The next session clears it.
    std::ofstream(fs::path(journalFolder()) / "sessions" / "0123456789abcdef.lock");
    EditJournal third(journalFolder());
    EXPECT_FALSE(fs::exists(fs::path(journalFolder()) / "sessions" / "0123456789abcdef.lock"));
    // The two are those of second and third; the lock of first went when it was reset.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(journalFolder()) / "sessions"), {}), 2)
        << "the two live sessions' locks stay";
    // second was opened while first still lived, so ownership has to be looked up at each call and
    // not once at construction.
    auto found = second.recoverable();
    ASSERT_EQ(found.size(), 1u);
    // A document that was never saved has no path, and so no stamp of a file to compare with
    // later.
    EXPECT_EQ(found[0].documentPath, "");
    JournalContent content;
    ASSERT_TRUE(EditJournal::read(found[0], content, error));
    EXPECT_FALSE(content.baseStamp);

    // Files that are not journals are left alone.
    std::ofstream(fs::path(journalFolder()) / "junk.journal") << "not a journal";
    EXPECT_EQ(second.recoverable().size(), 1u);
    // The journal folder lies directly in dir, so a name taken literally would put the file at
    // dir/escape.journal, which the next check looks for.
    EXPECT_FALSE(second.write("../escape", content, error));
    EXPECT_FALSE(fs::exists(dir / "escape.journal"));
}

// A file changed since the edits began is not overwritten by the recovered edits: they are merged
// into it, and the recovered document belongs to the file as it is now, so that a save keeps both
// and a change after the recovery is still noticed.
TEST_F(EditJournalTest, RecoveredEditsDoNotOverwriteANewerFile) {
    auto doc = services.makeDocument();
    fillDocument(*doc, 1, 10, "base");
    ASSERT_TRUE(doc->document().saveToFile(docPath()));
    JournalContent content;
    {
        EditJournal journal(journalFolder());
        doc->markEdited();
        std::string error;
        ASSERT_TRUE(
            journal.writeDocument(EditJournal::journalNameFor(docPath()), doc->document(), "doc", error));
    }
    auto other = services.makeDocument();
    fillDocument(*other, 2, 10, "newer");
    ASSERT_TRUE(other->document().saveToFile(docPath(), SaveOptions{true, true}));

    EditJournal next(journalFolder());
    auto found = next.recoverable();
    ASSERT_EQ(found.size(), 1u);
    std::string error;
    ASSERT_TRUE(EditJournal::read(found[0], content, error));
    auto recovered = services.makeDocument();
    ASSERT_TRUE(EditJournal::recoverInto(recovered->document(), content));
    EXPECT_EQ(recovered->document().fileStateOnDisk(), Document::DiskState::Unchanged);
    ASSERT_TRUE(recovered->document().saveToFile(docPath()));
    auto saved = services.makeDocument();
    ASSERT_TRUE(saved->document().readFromFile(docPath()));
    std::string titles;
    for (const auto& note : saved->document().notes)
        titles += note->stringForKey(key::name).value_or("") + "|";
    // Without dates the notes are matched by place: the newer file's first note is kept beside
    // the recovered one as its conflict copy.
    EXPECT_EQ(titles.rfind("base|", 0), 0u) << titles;
    EXPECT_NE(titles.find("|newer"), std::string::npos) << titles;
    EXPECT_NE(titles.find("|note 1|"), std::string::npos) << titles;
}

// A journal of a file holds only the notes typed and names the others by their place in the
// file. After the crash the file changed: a note imported into it, a rewrite of the same size with
// its time put back (the stamp the same), the file gone or garbage. Recovery gives back every note
// typed, and every note the file holds now, each once; it never puts a note of the file at the
// place of another. Where the journal's copy of the file as the edits began is intact (the file
// was replaced, not written over), the edits merge cleanly; where it is not (written over in
// place), a note changed on both sides is kept twice.
TEST_F(EditJournalTest, EveryTypedNoteComesBackWhateverTheFileNowHolds) {
    const auto makeNote = [](const std::string& title, double created) {
        auto note = Record::make();
        note->set(key::name, Value::string(title));
        note->set(key::creationDate, Value::date(created));
        note->set(key::cat_uniqueID, Value::integer(1));
        note->set(key::dataBody, Value::data(Bytes(40, static_cast<std::uint8_t>('a' + title.size()))));
        return note;
    };
    // one, two, three: the same size each, so that two swapped are a file of the same size.
    const auto writeFile = [&](const std::vector<std::pair<std::string, double>>& notes, bool inPlace) {
        auto doc = services.makeDocument();
        doc->document().categories = {makeCategory("Work", 1)};
        for (const auto& [title, created] : notes) doc->document().notes.push_back(makeNote(title, created));
        doc->document().restoreFromSaveOperationContentCategoryArray(doc->document().notes,
                                                                     doc->document().categories);
        if (!inPlace) {
            ASSERT_TRUE(doc->document().saveToFile(docPath(), SaveOptions{.force = true}));
            return;
        }
        // In place, the same inode, the old time put back: only the bytes tell.
        const auto stamp = FileStamp::ofPath(docPath());
        const Bytes bytes = doc->document().dataOfType();
        ASSERT_EQ(static_cast<std::int64_t>(bytes.size()), stamp->size);
        std::ofstream(docPath(), std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        setFileModificationTime(docPath(), stamp->mtimeNanoseconds);
        ASSERT_EQ(FileStamp::ofPath(docPath()), stamp);
    };
    struct Case {
        const char* what;
        std::function<void()> change;
        std::multiset<std::string> fileNotes;  // the notes of the file now, besides those typed
    };
    const Case cases[] = {
        {"unchanged", [] {}, {"one", "three"}},
        {"a note imported",
         [&] {
             writeFile({{"one", 1}, {"two", 2}, {"three", 3}, {"imported", 4}}, false);
         },
         {"one", "three", "imported"}},
        {"rewritten in place, time put back",
         [&] {
             writeFile({{"one", 1}, {"three", 3}, {"two", 2}}, true);
         },
         {"one", "three", "two (conflict"}},
        {"gone", [&] { fs::remove(docPath()); }, {"one", "three"}},
        // Written over in place: the journal's copy (a link to the same file) went with it, and only
        // the typed notes are left to give back.
        {"garbage written over it",
         [&] { std::ofstream(docPath(), std::ios::trunc) << "not a document"; },
         {}},
        {"garbage put in its place",
         [&] {
             fs::remove(docPath());
             std::ofstream(docPath()) << "not a document";
         },
         {"one", "three"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeFile({{"one", 1}, {"two", 2}, {"three", 3}}, false);
        {
            // The crashed session: "two" retitled, a note typed; its journal names one and three
            // by their place in the file.
            auto doc = services.makeDocument();
            ASSERT_TRUE(doc->document().readFromFile(docPath()));
            const Value base = doc->document().saveSnapshot();
            doc->document().notes[1]->set(key::name, Value::string("two typed"));
            auto typed = makeNote("typed", 5);
            typed->set(key::categoryPtr, Value::strongReference(doc->document().categories.front()));
            doc->document().notes.push_back(typed);
            JournalContent content;
            content.documentPath = docPath();
            content.baseStamp = doc->document().fileStamp();
            content.baseHash = doc->document().fileHash();
            content.archive = journalArchive(doc->document().saveSnapshot(), &base, content.notesFromBase);
            ASSERT_EQ(content.notesFromBase, (std::vector<std::int32_t>{0, -1, 2, -1}));
            EditJournal journal(journalFolder());
            std::string error;
            ASSERT_TRUE(journal.write(EditJournal::journalNameFor(docPath()), content, error)) << error;
        }
        c.change();

        EditJournal next(journalFolder());
        const auto found = next.recoverable();
        ASSERT_EQ(found.size(), 1u);
        JournalContent content;
        std::string error;
        ASSERT_TRUE(EditJournal::read(found[0], content, error)) << error;
        auto recovered = services.makeDocument();
        ASSERT_TRUE(
            EditJournal::recoverInto(recovered->document(), content, MergeOptions(Date{800000000.0})));
        std::multiset<std::string> titles;
        for (const auto& note : recovered->document().notes) {
            std::string title = note->stringForKey(key::name).value_or("");
            if (title.find(" (conflict") != std::string::npos)
                title = title.substr(0, title.find(" (conflict") + 10);
            titles.insert(title);
        }
        std::multiset<std::string> expected = c.fileNotes;
        expected.insert({"two typed", "typed"});
        EXPECT_EQ(titles, expected);
        EXPECT_TRUE(recovered->document().isDocumentEdited());
        EXPECT_EQ(recovered->document().fileURL(), docPath());
        for (const auto& note : recovered->document().notes)
            EXPECT_TRUE(note->get(key::categoryPtr).asRecord()) << "filed as they were";
        EXPECT_TRUE(next.discard(found[0].name));
    }
}

}  // namespace
