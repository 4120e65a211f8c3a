/*
 * Checks where the program keeps its state and how files from the former journal folder are
 * carried over. The tests redirect the environment variables into a temporary root, lay out old
 * and new folders there, trigger the move and then compare both sides. The move is a merge: files
 * the new folder lacks are taken over, while a file present in both stays in both.
 */
#include "core/platform/DataFolders.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "core/storage/EditJournal.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

// Sets variables of the environment for one test and puts the old values back.
class ScopedEnvironment {
  public:
    // Only the first call for a name records the old value, so a test may set the same variable
    // repeatedly and still get the original back. A null value removes the variable.
    void set(const char* name, const char* value) {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            // The value is copied into a string because the pointer from getenv may stop being
            // valid once the environment changes.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // A variable that wasn't set before is removed again, not left behind as an empty one, since
    // the two can mean different things to code that reads it.
    ~ScopedEnvironment() {
        for (const auto& [name, value] : saved_) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

  private:
    // A name present here has been saved already; an empty optional means the variable didn't
    // exist.
    std::map<std::string, std::optional<std::string>> saved_;
};

class DataFoldersTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("quillet-folders-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    static void write(const fs::path& file, const std::string& text) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    static std::string read(const fs::path& file) {
        std::ifstream in(file);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path root_;
    // Destroyed with the fixture, after TearDown, so the overrides last for the whole test.
    ScopedEnvironment env_;
};

TEST_F(DataFoldersTest, StateFolderFollowsXdgStateHomeElseHome) {
    struct Case {
        const char* stateHome;
        const char* home;
        std::string expected;
    };
    const Case cases[] = {
        {"/x/state", "/home/u", "/x/state/quillet"},
        {nullptr, "/home/u", "/home/u/.local/state/quillet"},
        // A relative value is to be ignored.
        {"relative/state", "/home/u", "/home/u/.local/state/quillet"},
        {nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        // Both variables are set or removed in each round, so neither the previous case nor the
        // environment of the test run can influence the result.
        env_.set("XDG_STATE_HOME", c.stateHome);
        env_.set("HOME", c.home);
        EXPECT_EQ(quilletStateFolder(), c.expected) << (c.stateHome ? c.stateHome : "(unset)");
    }
}

TEST_F(DataFoldersTest, JournalLivesInStateAndTakesOverWhatOlderBuildsLeftInData) {
    // Both base folders point below root_, which keeps the move away from the real folders of
    // whoever runs the test.
    env_.set("XDG_DATA_HOME", (root_ / "data").c_str());
    env_.set("XDG_STATE_HOME", (root_ / "state").c_str());
    const fs::path legacy = root_ / "data/quillet/journal";
    write(legacy / "Notes.quilx-1.journal", "old edits");
    write(legacy / "sessions/ab.lock", "");
    // The backups stay data.
    write(root_ / "data/quillet/backups/k/1.quilx", "backup");

    // Asking for the folder also performs the move, so the legacy files must be in place before
    // this call.
    EXPECT_EQ(EditJournal::defaultFolder(), (root_ / "state/quillet/journal").string());
    EXPECT_EQ(read(root_ / "state/quillet/journal/Notes.quilx-1.journal"), "old edits");
    EXPECT_TRUE(fs::exists(root_ / "state/quillet/journal/sessions/ab.lock"));
    // The old folder goes too once it is empty, together with its sessions subfolder.
    EXPECT_FALSE(fs::exists(legacy));
    EXPECT_TRUE(fs::exists(root_ / "data/quillet/backups/k/1.quilx"));
    // The folder ends up with mode 0700: the owner has full access, group and others have none.
    EXPECT_EQ(fs::status(root_ / "state/quillet/journal").permissions() & fs::perms::all,
              fs::perms::owner_all);
}

TEST_F(DataFoldersTest, MoveNeverReplacesWhatTheNewFolderHolds) {
    const fs::path from = root_ / "old", to = root_ / "new";
    write(from / "same.journal", "older");
    write(from / "only-old.journal", "kept");
    write(from / "sessions/s1.lock", "");
    write(to / "same.journal", "newer");
    write(to / "sessions/s2.lock", "");

    std::string error;
    // A clash doesn't make the move fail: the call returns true although same.journal could not be
    // taken over.
    ASSERT_TRUE(moveLegacyFolder(from.string(), to.string(), error)) << error;
    EXPECT_EQ(read(to / "same.journal"), "newer");
    EXPECT_EQ(read(to / "only-old.journal"), "kept");
    // sessions exists on both sides and is merged file by file. Treating the folder as one
    // clashing entry would have left s1.lock behind.
    EXPECT_TRUE(fs::exists(to / "sessions/s1.lock"));
    EXPECT_TRUE(fs::exists(to / "sessions/s2.lock"));
    // The clash stays where it was, so nothing is lost; the rest has gone.
    EXPECT_EQ(read(from / "same.journal"), "older");
    EXPECT_FALSE(fs::exists(from / "only-old.journal"));
    EXPECT_FALSE(fs::exists(from / "sessions"));

    // Nothing left to move: nothing happens.
    EXPECT_TRUE(moveLegacyFolder((root_ / "absent").string(), to.string(), error));
    // A missing source counts as success and isn't created by the attempt.
    EXPECT_FALSE(fs::exists(root_ / "absent"));
}

}  // namespace
}  // namespace quillet
