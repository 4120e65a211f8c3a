/*
 * Saves documents into a real folder and checks what is on disk afterwards: names, modes, owners,
 * contents and backups. The tests fill a session with fillDocument, save it with saveToFile, and
 * often read the file back in a separate session through firstTitle, so the result does not depend
 * on the state of the session that saved. A document knows its file as it last read or wrote it,
 * and a later save is refused when another program has changed that file since. Backups come from
 * the version a save replaces, so a first save leaves none.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "core/storage/DocumentBackups.h"
#include "tests/core/storage/SaveTestSupport.h"

using namespace quillet;
using namespace quillet::testing;
namespace fs = std::filesystem;

namespace {

class SafeSave : public SaveFolderTest {
  protected:
    std::string docPath() const { return (dir / "doc.quilx").string(); }
    // The stream is a temporary that closes at the end of the statement, so the text is on disk
    // before the next line runs.
    static void touch(const fs::path& p, const std::string& text = "x") { std::ofstream(p) << text; }
    DocumentServices services;
};

TEST_F(SafeSave, LeftoverTemporariesOfTheSameFileGoAtTheNextSave) {
    auto doc = services.makeDocument();
    fillDocument(*doc, 2, 10, "first");
    ASSERT_TRUE(doc->document().saveToFile(docPath()));

    // Ab12Cd is six letters and digits, Ab12C is one short, and Ab12C! has a sixth character that
    // is neither.
    touch(dir / ".doc.quilx.quillet-save-Ab12Cd");    // what a killed save leaves: removed
    touch(dir / ".doc.quilx.quillet-save-Ab12C");     // not the pattern
    touch(dir / ".doc.quilx.quillet-save-Ab12C!");    // not the pattern
    touch(dir / ".other.quilx.quillet-save-Ab12Cd");  // another document's
    touch(dir / "outside", "keep");
    // LINK00, DIR000 and Locked all fit the six-character suffix, so it is being a link, a folder
    // or locked that spares them, not their names.
    fs::create_symlink(dir / "outside", dir / ".doc.quilx.quillet-save-LINK00");
    fs::create_directory(dir / ".doc.quilx.quillet-save-DIR000");
    // A save running in another process holds its temporary file locked.
    touch(dir / ".doc.quilx.quillet-save-Locked");
    // A flock belongs to the open file description, so this lock also conflicts with one taken
    // through another open in the same process. It has to be held until the save has returned.
    int held = ::open((dir / ".doc.quilx.quillet-save-Locked").c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);

    fillDocument(*doc, 2, 10, "second");
    // The result is kept and checked only after the descriptor is closed, because a failing ASSERT
    // would return with it still open.
    SaveResult r = doc->document().saveToFile(docPath());
    ::close(held);
    ASSERT_TRUE(r) << r.message;
    EXPECT_EQ(firstTitle(docPath()), "second");
    // Of the names set up above only the Ab12Cd file is gone, and the save has left no temporary
    // of its own.
    const std::set<std::string> expected = {"doc.quilx",
                                            ".doc.quilx.quillet-save-Ab12C",
                                            ".doc.quilx.quillet-save-Ab12C!",
                                            ".other.quilx.quillet-save-Ab12Cd",
                                            "outside",
                                            ".doc.quilx.quillet-save-LINK00",
                                            ".doc.quilx.quillet-save-DIR000",
                                            ".doc.quilx.quillet-save-Locked"};
    EXPECT_EQ(names(), expected);
    // Had the cleanup or the save written through the link, the text of its target would have
    // changed.
    std::ifstream in(dir / "outside");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

TEST_F(SafeSave, AWriteThatDoesNotReadBackLeavesTheOldFile) {
    std::string error;
    ASSERT_TRUE(writeFileAtomically(docPath(), Bytes{'o', 'l', 'd'}, error));
    AtomicWriteOptions options;
    std::string seen;
    // The callback keeps the bytes it was given and then rejects them, which makes an otherwise
    // good write fail at its last check.
    options.verify = [&](std::span<const std::uint8_t> written, std::string& why) {
        seen.assign(written.begin(), written.end());
        why = "broken";
        return false;
    };
    AtomicWriteResult r = writeFileAtomically(docPath(), Bytes{'n', 'e', 'w'}, options);
    EXPECT_EQ(r.failure, WriteFailure::VerifyFailed);
    EXPECT_NE(r.error.find("doc.quilx"), std::string::npos) << r.error;
    EXPECT_EQ(seen, "new") << "the check reads what is on disk";
    Bytes now;
    ASSERT_TRUE(readWholeFile(docPath(), now, error));
    EXPECT_EQ(now, (Bytes{'o', 'l', 'd'}));
    // The rejected temporary must be removed as well, so the old file stands alone in the folder.
    EXPECT_EQ(names(), std::set<std::string>{"doc.quilx"});
}

TEST_F(SafeSave, NewFilesTakeTheUmaskAndReplacedOnesKeepTheirMode) {
    auto doc = services.makeDocument();
    fillDocument(*doc, 1, 10, "a");
    // A new file asks for 0666, and a umask of 027 leaves 0640. The umask belongs to the whole
    // process, so it is put back before the first ASSERT can leave the test.
    mode_t old = ::umask(027);
    SaveResult first = doc->document().saveToFile(docPath());
    ::umask(old);
    ASSERT_TRUE(first);
    EXPECT_EQ(fs::status(docPath()).permissions(), fs::perms(0640));
    // 0604 is a mode that neither 027 nor the usual 022 would give a new file, so finding it after
    // the save shows it was carried over from the replaced one.
    fs::permissions(docPath(), fs::perms(0604));
    ASSERT_TRUE(doc->document().saveToFile(docPath()));
    EXPECT_EQ(fs::status(docPath()).permissions(), fs::perms(0604));

    // Root saving another user's file leaves it theirs.
    if (::geteuid() != 0) return;
    // Giving a file away needs root, hence the return above for other users. A save that puts a
    // new file in place would leave it owned by root unless it sets the owner and group itself.
    ASSERT_EQ(::chown(docPath().c_str(), 65534, 65534), 0);
    ASSERT_TRUE(doc->document().saveToFile(docPath()));
    struct stat st {};
    ASSERT_EQ(::stat(docPath().c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    // The mask drops the file type bits that stat reports along with the permissions.
    EXPECT_EQ(st.st_mode & 07777, 0604u);
}

// Another program's save (a new file in place) and an in-place edit are both noticed; the
// document's own saves are not.
TEST_F(SafeSave, AFileChangedByAnotherProgramIsNeverOverwrittenSilently) {
    struct Case {
        const char* name;
        std::function<void(const std::string&)> otherProgram;
    };
    // The first case puts another file under the same name, while the second keeps the file and
    // makes it longer, so a check of the file's identity alone would miss it.
    const Case cases[] = {
        {"replaced",
         [](const std::string& p) {
             DocumentServices s;
             auto other = s.makeDocument();
             fillDocument(*other, 3, 10, "theirs");
             ASSERT_TRUE(other->document().saveToFile(p, SaveOptions{true, true}));
         }},
        {"appended in place", [](const std::string& p) { std::ofstream(p, std::ios::app) << "more"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a file and with a new session, so nothing known from the
        // previous case affects the first save.
        fs::remove(docPath());
        auto mine = services.makeDocument();
        fillDocument(*mine, 2, 10, "mine");
        ASSERT_TRUE(mine->document().saveToFile(docPath()));
        // This passes only if the document takes note of the file again after writing it;
        // otherwise its own first save would look like another program's change.
        ASSERT_TRUE(mine->document().saveToFile(docPath())) << "its own save is not a change";
        EXPECT_EQ(mine->document().fileStateOnDisk(), Document::DiskState::Unchanged);

        c.otherProgram(docPath());
        // The stamp is taken after the other program is done, so comparing it again after the
        // refused save shows that the refusal left the file alone.
        const auto theirs = FileStamp::ofPath(docPath());
        EXPECT_EQ(mine->document().fileStateOnDisk(), Document::DiskState::Changed);
        SaveResult refused = mine->document().saveToFile(docPath());
        EXPECT_EQ(refused.status, SaveResult::Status::ChangedOnDisk);
        EXPECT_NE(refused.message.find("doc.quilx"), std::string::npos);
        EXPECT_EQ(FileStamp::ofPath(docPath()), theirs) << "their file is as they left it";

        // Saving a copy elsewhere is no conflict; keeping mine replaces theirs.
        EXPECT_TRUE(mine->document().saveToFile((dir / "copy.quilx").string()));
        fs::remove(dir / "copy.quilx");
        // The same save that was just refused goes through with these options, although the file
        // still differs from the one the document knows.
        SaveResult forced = mine->document().saveToFile(docPath(), SaveOptions{true, true});
        EXPECT_TRUE(forced) << forced.message;
        EXPECT_EQ(firstTitle(docPath()), "mine");
    }
    // Reads the file the last case left behind, so the document knows a file that is then deleted.
    // Missing is told apart from Changed because there is nothing to overwrite, and a plain save
    // may go ahead.
    auto doc = services.makeDocument();
    ASSERT_TRUE(doc->document().readFromFile(docPath()));
    fs::remove(docPath());
    EXPECT_EQ(doc->document().fileStateOnDisk(), Document::DiskState::Missing);
    EXPECT_TRUE(doc->document().saveToFile(docPath())) << "a file deleted meanwhile is written again";
}

TEST_F(SafeSave, ReloadingAChangedFileKeepsTheSelectedNotes) {
    auto doc = services.makeDocument();
    fillDocument(*doc, 4, 10, "first");
    ASSERT_TRUE(doc->document().saveToFile(docPath()));
    ASSERT_TRUE(doc->document().readFromFile(docPath()));
    doc->noteList.setSelectionIndexes({2});
    // The title is taken before the reload because a note put in front can shift the indexes; the
    // check afterwards compares titles, not positions.
    const auto selectedTitle = doc->noteList.selectedObjects().front()->stringForKey(key::name);

    // Another program puts a note in front.
    {
        // The second session reads the file before saving, so its save starts from the four notes
        // on disk and makes them five.
        DocumentServices s;
        auto other = s.makeDocument();
        ASSERT_TRUE(other->document().readFromFile(docPath()));
        auto note = Record::make();
        note->set(key::name, Value::string("inserted"));
        other->document().notes.insert(other->document().notes.begin(), note);
        ASSERT_TRUE(other->document().saveToFile(docPath()));
    }
    ASSERT_EQ(doc->document().fileStateOnDisk(), Document::DiskState::Changed);
    // With no unsaved edits, the reload has nothing of the document's own to lose.
    ASSERT_FALSE(doc->document().isDocumentEdited());
    ASSERT_TRUE(doc->reloadFromDiskKeepingSelection());
    EXPECT_EQ(doc->document().notes.size(), 5u);
    ASSERT_EQ(doc->noteList.selectedObjects().size(), 1u);
    EXPECT_EQ(doc->noteList.selectedObjects().front()->stringForKey(key::name), selectedTitle);
    EXPECT_EQ(doc->document().fileStateOnDisk(), Document::DiskState::Unchanged);
    EXPECT_TRUE(doc->document().saveToFile(docPath())) << "the reloaded file is the one the document knows";
}

TEST_F(SafeSave, TheLastThreeReplacedVersionsAreKeptAsBackups) {
    // Declared before the document, which is given a bare pointer to it, so that it is destroyed
    // after the document.
    DocumentBackups backups((dir / "backups").string());
    auto doc = services.makeDocument();
    doc->document().setBackups(&backups);
    const fs::path docs = dir / "docs";
    fs::create_directory(docs);
    const std::string path = (docs / "notes.quilx").string();
    for (int v = 1; v <= 5; ++v) {
        fillDocument(*doc, 1, 10, "version " + std::to_string(v));
        SaveResult r = doc->document().saveToFile(path);
        ASSERT_TRUE(r) << r.message;
        EXPECT_EQ(r.warning, "");
    }
    ASSERT_TRUE(doc->document().saveToFile(path)) << "saving unchanged does not push a version out";
    // The first save replaces nothing, saves two to five replace versions 1 to 4, and the sixth
    // replaces version 5. With three kept, versions 5, 4 and 3 remain, newest first.
    auto entries = backups.backupsOf(path);
    ASSERT_EQ(entries.size(), 3u);
    std::vector<std::string> titles;
    for (const auto& e : entries) {
        EXPECT_EQ(e.documentPath, fs::absolute(path).string());
        Bytes bytes;
        std::string error;
        ASSERT_TRUE(DocumentBackups::read(e, bytes, error)) << error;
        // Each backup is read into a session of its own, so the document that made them keeps its
        // contents and its file.
        auto restored = services.makeDocument();
        ASSERT_TRUE(restored->document().readFromData(bytes));
        titles.push_back(*restored->document().notes.front()->stringForKey(key::name));
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"version 5", "version 4", "version 3"}));
    // Equal times are allowed, since two quick saves may get the same clock reading.
    EXPECT_GE(entries[0].savedAtNanoseconds, entries[1].savedAtNanoseconds);
    EXPECT_TRUE(backups.backupsOf((docs / "other.quilx").string()).empty());

    // A document of the same name in another folder has backups of its own.
    fs::create_directory(dir / "elsewhere");
    const std::string twin = (dir / "elsewhere" / "notes.quilx").string();
    // The first save here finds no file to replace and the second replaces the first, which makes
    // one backup. The three of the other folder stay as they were.
    ASSERT_TRUE(doc->document().saveToFile(twin));
    ASSERT_TRUE(doc->document().saveToFile(twin));
    EXPECT_EQ(backups.backupsOf(twin).size(), 1u);
    EXPECT_EQ(backups.backupsOf(path).size(), 3u);
}

TEST_F(SafeSave, ABackupThatCannotBeKeptDoesNotStopTheSave) {
    touch(dir / "backups");  // a file where the folder should be
    DocumentBackups backups((dir / "backups").string());
    auto doc = services.makeDocument();
    doc->document().setBackups(&backups);
    fillDocument(*doc, 1, 10, "one");
    // Nothing is replaced yet, so no backup is needed and the unusable folder does not show until
    // the second save.
    ASSERT_TRUE(doc->document().saveToFile(docPath()));
    fillDocument(*doc, 1, 10, "two");
    SaveResult r = doc->document().saveToFile(docPath());
    ASSERT_TRUE(r) << r.message;
    // The failure is reported in the warning while the result still counts as success, so a caller
    // that looks only at success will not notice it.
    EXPECT_NE(r.warning.find("backups"), std::string::npos) << r.warning;
    EXPECT_EQ(firstTitle(docPath()), "two");
}

TEST_F(SafeSave, ABackupRestoresAsAnEdit) {
    DocumentBackups backups((dir / "backups").string());
    auto doc = services.makeDocument();
    doc->document().setBackups(&backups);
    fillDocument(*doc, 1, 10, "first");
    ASSERT_TRUE(doc->document().saveToFile(docPath()));
    fillDocument(*doc, 2, 10, "second");
    ASSERT_TRUE(doc->document().saveToFile(docPath()));
    auto entries = backups.backupsOf(docPath());
    // The second save replaced "first", and that is the one backup.
    ASSERT_EQ(entries.size(), 1u);
    // Restoring changes the notes but not which file the document belongs to. It therefore counts
    // as edited, still matches the disk, and the next save is an ordinary one that is not refused.
    ASSERT_TRUE(DocumentBackups::restoreInto(doc->document(), entries[0]));
    EXPECT_EQ(doc->document().notes.front()->stringForKey(key::name), "first");
    EXPECT_TRUE(doc->document().isDocumentEdited());
    EXPECT_EQ(doc->document().fileStateOnDisk(), Document::DiskState::Unchanged)
        << "still the document's own file";
    ASSERT_TRUE(doc->document().saveToFile(docPath()));
    EXPECT_EQ(firstTitle(docPath()), "first");
}

}  // namespace
