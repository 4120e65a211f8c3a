/*
 * Moves real files to a trash and checks where they land, what the info file says and that nothing
 * is lost on failure. Each test works in a fresh temporary folder and passes its own TrashPlaces,
 * so the home trash it uses lies inside that folder. The last test needs a second file system and
 * uses /dev/shm, where the trash is a shared place; it therefore cleans up by hand.
 */
#include "core/platform/Trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

using namespace quillet;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a comparison with expected text still
// fails.
std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Looks at a link itself and not at its target. On failure it gives 0, which cannot be mistaken
// for the expected 0700.
unsigned modeOf(const fs::path& p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class TrashTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quillet-trash-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so it needs an array it may change and not
        // a string literal.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // Only the path is set. The folder is not made, so moveToTrash has to create the whole
        // chain down to the trash.
        places.dataHome = (dir / "home" / ".local" / "share").string();
        fs::create_directories(dir / "docs");
    }
    void TearDown() override {
        // With an error code remove_all reports failure instead of throwing out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    fs::path file(const std::string& name, const std::string& text) {
        const fs::path p = dir / "docs" / name;
        std::ofstream(p) << text;
        return p;
    }
    fs::path dir;
    TrashPlaces places;
};

TEST_F(TrashTest, AFileGoesToTheHomeTrashWithItsInfoAndNamesNeverCollide) {
    // A umask of 0 hides nothing: folders made with a looser mode would show it in the check for
    // 0700 below.
    const mode_t old = ::umask(0);
    const fs::path first = file("Notes 100% (conflicted copy).quilx", "first");
    std::string error;
    TrashedFile trashed;
    ASSERT_TRUE(moveToTrash(first.string(), error, &trashed, places)) << error;
    ::umask(old);
    const fs::path trash = fs::path(places.dataHome) / "Trash";
    EXPECT_FALSE(fs::exists(first));
    EXPECT_EQ(trashed.trashedPath, (trash / "files" / first.filename()).string());
    EXPECT_EQ(contents(trashed.trashedPath), "first");
    // The info file, as the freedesktop Trash format has it: the escaped absolute path and the local time.
    const std::string info = contents(trashed.infoPath);
    EXPECT_EQ(trashed.infoPath, (trash / "info" / (first.filename().string() + ".trashinfo")).string());
    // In the path a space becomes %20, the percent sign %25 and the brackets %28 and %29, while
    // slashes and dots stay. The date is matched by its form only, as its value depends on the
    // clock.
    EXPECT_TRUE(
        std::regex_match(info, std::regex("\\[Trash Info\\]\nPath=" + dir.string() +
                                          "/docs/Notes%20100%25%20%28conflicted%20copy%29\\.quilx\n"
                                          "DeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n")))
        << info;
    // Folders made for it are the user's alone, whatever the umask.
    for (const fs::path& folder : {trash, trash / "files", trash / "info", fs::path(places.dataHome)}) {
        EXPECT_EQ(modeOf(folder), 0700u) << folder;
    }

    // A second file of the same name takes another name; neither replaces the other.
    const fs::path second = file("Notes 100% (conflicted copy).quilx", "second");
    ASSERT_TRUE(moveToTrash(second.string(), error, &trashed, places)) << error;
    // The number goes before the extension, so the file keeps its type: ".2.quilx" and not
    // ".quilx.2". The info file takes the same new name.
    EXPECT_EQ(fs::path(trashed.trashedPath).filename(), "Notes 100% (conflicted copy).2.quilx");
    EXPECT_EQ(contents(trash / "files" / first.filename()), "first");
    EXPECT_EQ(contents(trashed.trashedPath), "second");
    EXPECT_TRUE(fs::exists(trash / "info" / "Notes 100% (conflicted copy).2.quilx.trashinfo"));
}

TEST_F(TrashTest, WhatCannotBeTrashedStaysWhereItIs) {
    std::string error;
    EXPECT_FALSE(moveToTrash((dir / "docs" / "missing.quilx").string(), error, nullptr, places));
    EXPECT_NE(error, "");

    // The trash's place is taken by a file: nothing is moved, nothing deleted.
    const fs::path keep = file("keep.quilx", "keep");
    // The parent has to exist here so that a plain file can be put where the Trash folder would
    // go.
    fs::create_directories(places.dataHome);
    std::ofstream(fs::path(places.dataHome) / "Trash") << "not a folder";
    error.clear();
    EXPECT_FALSE(moveToTrash(keep.string(), error, nullptr, places));
    EXPECT_NE(error, "");
    EXPECT_EQ(contents(keep), "keep");
}

// A file on another file system than the home goes to that file system's own trash, so that it is
// moved rather than copied.
TEST_F(TrashTest, AFileOnAnotherFileSystemGoesToThatFileSystemsTrash) {
    struct stat shm {
    }, tmp{};
    // Two paths are on different file systems when their device numbers differ. If they are equal,
    // or /dev/shm is absent or not writable, this case cannot be set up and the test is skipped.
    if (::stat("/dev/shm", &shm) != 0 || ::stat(dir.c_str(), &tmp) != 0 || shm.st_dev == tmp.st_dev ||
        ::access("/dev/shm", W_OK) != 0) {
        GTEST_SKIP() << "no writable second file system at /dev/shm";
    }
    char tmpl[] = "/dev/shm/quillet-trash-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const fs::path elsewhere = fs::path(tmpl) / "Notes.sync-conflict-20270104-101500-AB.quilx";
    std::ofstream(elsewhere) << "elsewhere";
    const fs::path volumeTrash = fs::path("/dev/shm") / (".Trash-" + std::to_string(::geteuid()));
    // Remembered because this trash may already belong to the user running the test; it is removed
    // at the end only if it was not there before.
    const bool trashExisted = fs::exists(volumeTrash);
    std::string error;
    TrashedFile trashed;
    const bool moved = moveToTrash(elsewhere.string(), error, &trashed, places);
    // Runs before the ASSERT so that a failed move does not leave the folder in /dev/shm. A
    // trashed file is already outside it by then.
    fs::remove_all(tmpl);
    ASSERT_TRUE(moved) << error;
    EXPECT_EQ(fs::path(trashed.trashedPath).parent_path(), volumeTrash / "files");
    EXPECT_EQ(contents(trashed.trashedPath), "elsewhere");
    // The path is given from the file system's top folder.
    EXPECT_NE(contents(trashed.infoPath).find("\nPath=" + fs::path(tmpl).filename().string() + "/Notes.sync"),
              std::string::npos)
        << contents(trashed.infoPath);
    EXPECT_EQ(modeOf(volumeTrash), 0700u);
    // The home trash must not have received a copy as well.
    EXPECT_FALSE(fs::exists(fs::path(places.dataHome) / "Trash" / "files" / elsewhere.filename()));
    // Removes just this test's two files, so that other content of a trash that was there before
    // stays.
    fs::remove(trashed.trashedPath);
    fs::remove(trashed.infoPath);
    if (!trashExisted) fs::remove_all(volumeTrash);
}

}  // namespace
