/*
 * Checks the permissions of backup and journal files and what happens when a symbolic link already
 * occupies one of their names. The fixture clears the umask, so restrictive modes can come only
 * from the storage code itself. Both tests plant a link to a file outside the storage folder,
 * write through the real classes, then confirm that the target is untouched, the link is gone and
 * the modes are 0700 for folders and 0600 for files.
 */
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "core/platform/DataFolders.h"
#include "core/storage/DocumentBackups.h"
#include "core/storage/EditJournal.h"
#include "tests/core/storage/SaveTestSupport.h"

using namespace quillet;
using namespace quillet::testing;
namespace fs = std::filesystem;

namespace {

// Unsaved words and replaced versions are the user's alone, whatever the umask, and a link
// planted at one of their names never redirects a write.
class PrivateFiles : public SaveFolderTest {
  protected:
    // With a mask of 0 a file gets exactly the mode its creator asks for, so a careless 0666 would
    // be visible.
    void SetUp() override {
        SaveFolderTest::SetUp();
        oldMask = ::umask(0);
    }
    // The mask belongs to the whole process, so it has to be put back or later tests would run
    // without one.
    void TearDown() override {
        ::umask(oldMask);
        SaveFolderTest::TearDown();
    }
    // lstat reports on a link itself rather than its target. A failure gives 0, which no
    // expectation here accepts.
    static unsigned modeOf(const fs::path& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path plantVictim() const {
        auto victim = dir / "victim";
        std::ofstream(victim) << "precious";
        return victim;
    }

    DocumentServices services;
    mode_t oldMask = 0;
};

TEST_F(PrivateFiles, BackupsAndTheirFolders) {
    const fs::path folder = dir / "data" / "backups";
    DocumentBackups backups(folder.string());
    auto doc = services.makeDocument();
    doc->document().setBackups(&backups);
    const std::string path = (dir / "doc.quilx").string();
    fillDocument(*doc, 1, 10, "one");
    ASSERT_TRUE(doc->document().saveToFile(path));

    // The next save keeps this version under a name known in advance: a link is planted there.
    const fs::path own = folder / documentKeyForPath(path);
    // Created under the cleared umask, this folder starts wide open, so finding 0700 later means
    // the backup code tightened an existing folder.
    ASSERT_TRUE(fs::create_directories(own));
    char name[40];
    // The modification time is padded with zeros to 20 digits; with ".quilx" and the terminator
    // that takes 27 of the 40 bytes.
    std::snprintf(name, sizeof name, "%020lld.quilx",
                  static_cast<long long>(FileStamp::ofPath(path)->mtimeNanoseconds));
    const fs::path victim = plantVictim();
    fs::create_symlink(victim, own / name);

    fillDocument(*doc, 1, 10, "two");
    SaveResult r = doc->document().saveToFile(path);
    ASSERT_TRUE(r) << r.message;
    // A backup that fails shows up as a warning on a successful save, so an empty warning matters
    // here.
    EXPECT_EQ(r.warning, "");
    EXPECT_EQ(contents(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(own / name));
    ASSERT_EQ(backups.backupsOf(path).size(), 1u);

    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(own), 0700u);
    for (const auto& e : fs::directory_iterator(own)) EXPECT_EQ(modeOf(e.path()), 0600u) << e.path();
}

TEST_F(PrivateFiles, JournalsAndTheirFolders) {
    const fs::path folder = dir / "journal";
    fs::create_directory(folder);
    ::chmod(folder.c_str(), 0755);  // as an older release left it
    EditJournal journal(folder.string());
    ASSERT_TRUE(journal.usable());
    const fs::path victim = plantVictim();
    fs::create_symlink(victim, folder / "planted.journal");

    auto doc = services.makeDocument();
    fillDocument(*doc, 1, 10, "unsaved");
    doc->markEdited();
    std::string error;
    ASSERT_TRUE(journal.writeDocument("planted", doc->document(), "doc", error)) << error;
    // A second name without a link covers the ordinary path.
    ASSERT_TRUE(journal.writeDocument("plain", doc->document(), "doc", error)) << error;
    EXPECT_EQ(contents(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(folder / "planted.journal"));

    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(folder / "sessions"), 0700u);
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_directory()) {
            EXPECT_EQ(modeOf(e.path()), 0600u) << e.path();
        }
    }
}

}  // namespace
