#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>

#include "core/storage/EditJournal.h"
#include "tests/core/storage/SaveTestSupport.h"

using namespace quillet;
using namespace quillet::testing;
namespace fs = std::filesystem;

namespace {

class EditJournalTest : public SaveFolderTest {
  protected:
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
        const AlertRequest ask = EditJournal::recoveryAlert(found);
        EXPECT_EQ(ask.buttons, (std::vector<std::string>{"Recover", "Not Now", "Discard"}));
        EXPECT_NE(ask.informativeText.find("doc (" + docPath() + ")"), std::string::npos)
            << ask.informativeText;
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
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(journalFolder()) / "sessions"), {}), 2)
        << "the two live sessions' locks stay";
    auto found = second.recoverable();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].documentPath, "");
    JournalContent content;
    ASSERT_TRUE(EditJournal::read(found[0], content, error));
    EXPECT_FALSE(content.baseStamp);

    // Files that are not journals are left alone.
    std::ofstream(fs::path(journalFolder()) / "junk.journal") << "not a journal";
    EXPECT_EQ(second.recoverable().size(), 1u);
    EXPECT_FALSE(second.write("../escape", content, error));
    EXPECT_FALSE(fs::exists(dir / "escape.journal"));
}

// The recovered document still knows the file as it was when the edits began: a file changed
// since is not overwritten by the recovered edits without asking.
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
    EXPECT_EQ(recovered->document().fileStateOnDisk(), Document::DiskState::Changed);
    EXPECT_EQ(recovered->document().saveToFile(docPath()).status, SaveResult::Status::ChangedOnDisk);
    EXPECT_EQ(firstTitle(docPath()), "newer");
}

}  // namespace
