/*
 * Saves documents under hostile conditions and checks that the file on disk is always a whole
 * version and that a failed save says why. Each test first puts a good document on disk, then
 * disturbs a later save by a kill, a removed folder, a size limit, a read-only folder or a full
 * disk. Conditions that would spoil the test process itself are set up in a forked child, whose
 * verdict travels back as a string through inChild to expectChild. The order matters throughout:
 * the old version must be written before the obstacle is put in place.
 */
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <random>
#include <thread>

#include "tests/core/storage/SaveTestSupport.h"

using namespace quillet;
using namespace quillet::testing;
namespace fs = std::filesystem;

namespace {

class SaveReliability : public SaveFolderTest {
  protected:
    std::string docPath() const { return (dir / "doc.quilx").string(); }

    // Writes the old version; the child then tries to save a bigger new one.
    void writeOldVersion(const std::string& path) {
        // The ASSERT below leaves only this helper, and in a child it is recorded only in the
        // child's copy of the test state. If this save fails there, saveMustFail notices it,
        // because the old version then does not read.
        DocumentServices s;
        auto doc = s.makeDocument();
        fillDocument(*doc, 2, 100, "old");
        SaveResult r = doc->document().saveToFile(path);
        ASSERT_TRUE(r) << r.message;
    }

    // In a child: reads the old version, saves a new one of `bodyBytes` per note, and answers
    // "" when the save failed as `expected` with a message naming the file, the old file
    // intact and nothing left in its folder.
    static std::string saveMustFail(const std::string& path, WriteFailure expected, std::size_t bodyBytes) {
        // Answers with a string instead of using EXPECT, since the parent never sees assertions
        // that fail in a forked child. The checks run in order and the first one that fails gives
        // the answer.
        DocumentServices s;
        auto doc = s.makeDocument();
        if (!doc->document().readFromFile(path)) return "the old version does not read";
        // Replaces the 2 old notes with 4 new ones in memory, so the count checked at the end
        // cannot be met by the old content.
        fillDocument(*doc, 4, bodyBytes, "new");
        SaveResult r = doc->document().saveToFile(path);
        if (r.ok()) return "the save succeeded";
        if (r.failure != expected) return "wrong failure: " + r.message;
        if (r.message.find(fs::path(path).filename().string()) == std::string::npos)
            return "no file name: " + r.message;
        // Reads the file again through a separate document. A file that no longer reads gives no
        // title, which also differs from "old", so a torn file and a replaced one are both caught
        // here.
        if (firstTitle(path) != "old") return "the old file was damaged";
        for (const auto& e : fs::directory_iterator(fs::path(path).parent_path())) {
            // Only the entry's own name is searched. The test folder's name contains
            // "quillet-save" too, so a search of the full path would report every file.
            const std::string name = e.path().filename().string();
            if (name.find("quillet-save") != std::string::npos) return "left behind: " + name;
        }
        if (doc->document().notes.size() != 4 || !doc->document().notes.front()->stringForKey(key::name))
            return "the document lost its changes";
        return "";
    }

    // A private mount namespace with a small tmpfs at `where` (root only); false when the system
    // does not allow it.
    static bool privateTmpfs(const fs::path& where, const std::string& size) {
        // Gives the calling process its own mount table, so this must run in a child. The mount
        // disappears with that child, and the parent then sees the plain, empty folder underneath.
        if (::unshare(CLONE_NEWNS) != 0) return false;
        // Mounts may be shared with the namespace this one was copied from. Without making them
        // private first, the tmpfs could also appear outside the child.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
        fs::create_directories(where);
        return ::mount("tmpfs", where.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }

    // GTEST_SKIP returns from this helper only, not from the test, so a call to it should be the
    // test's last statement.
    static void expectChild(const std::string& answer) {
        if (answer.rfind("skip:", 0) == 0) GTEST_SKIP() << answer;
        EXPECT_EQ(answer, "");
    }
};

// A save killed at any moment leaves the old file or a new one, whole, and the next save removes
// whatever the killed one left behind.
TEST_F(SaveReliability, ASaveKilledAtRandomMomentsLosesNothing) {
    const std::string path = docPath();
    DocumentServices s;
    auto doc = s.makeDocument();
    fillDocument(*doc, 20, 1000, "version 0");
    ASSERT_TRUE(doc->document().saveToFile(path));

    // How long one save takes here, so the kills land all over it.
    auto start = std::chrono::steady_clock::now();
    // These saves replace an existing file, as the child's saves do, so their average is a fair
    // measure for the delays.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(doc->document().saveToFile(path));
    const auto oneSave =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start) / 5;
    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    // Delays run from zero to one and a half saves, so a kill can hit the first save or the one
    // after it. A save of 2000 µs gives 0 to 3000; the floor of 50 µs keeps the range at 0 to 75
    // or wider on a fast disk.
    std::uniform_int_distribution<long> delay(0, 3 * std::max<long>(oneSave.count(), 50) / 2);
    SCOPED_TRACE("seed " + std::to_string(seed));

    std::set<std::string> seenTitles;
    for (int round = 0; round < 200; ++round) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child leaves only by _exit or by the kill, so it never returns into the test runner.
        // Code 2 stands for a failed start and code 3 for a failed save.
        if (pid == 0) {
            ::close(ready[0]);
            DocumentServices cs;
            auto child = cs.makeDocument();
            if (!child->document().readFromFile(path)) _exit(2);
            // Reports readiness only after the document is loaded, so the parent's delay is spent
            // on saving and not on start-up.
            if (::write(ready[1], "r", 1) != 1) _exit(2);
            for (int v = 1;; ++v) {
                child->document().notes.front()->set(
                    key::name, Value::string("version " + std::to_string(round) + "." + std::to_string(v)));
                if (!child->document().saveToFile(path)) _exit(3);
            }
        }
        ::close(ready[1]);
        char c;
        // Blocks until the child is ready. The parent has already closed its own write end, so a
        // child that dies early gives end of file and a failed assertion, not a hang.
        ASSERT_EQ(::read(ready[0], &c, 1), 1);
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::microseconds(delay(random)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The save loop has no normal end, so a child that was not killed by the signal must have
        // had a save fail.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the saving child failed with " << WEXITSTATUS(status);

        // Whole, one of the versions, and the next save cleans up.
        auto next = s.makeDocument();
        ReadResult read = next->document().readFromFile(path);
        ASSERT_TRUE(read) << "round " << round << ": " << read.message;
        ASSERT_EQ(next->document().notes.size(), 20u);
        auto title = next->document().notes.front()->stringForKey(key::name);
        // Both the first title, "version 0", and a child's title such as "version 7.3" begin this
        // way; the kill decides which one is found.
        ASSERT_TRUE(title && title->rfind("version ", 0) == 0);
        seenTitles.insert(*title);
        // This save also becomes the starting file of the next round, carrying over whichever
        // version survived.
        ASSERT_TRUE(next->document().saveToFile(path));
        ASSERT_EQ(names(), std::set<std::string>{"doc.quilx"}) << "round " << round;
    }
    // A single title would mean the file never changed, so the rounds would have proved nothing
    // about interrupted replacement.
    EXPECT_GT(seenTitles.size(), 1u) << "the kills never let a save finish";
}

TEST_F(SaveReliability, AFolderThatVanishedIsReported) {
    const fs::path sub = dir / "sub";
    fs::create_directory(sub);
    const std::string path = (sub / "doc.quilx").string();
    writeOldVersion(path);
    DocumentServices s;
    auto doc = s.makeDocument();
    ASSERT_TRUE(doc->document().readFromFile(path));
    // Sets the edited mark before the failing save, so the last check shows that a failed save
    // does not clear it.
    doc->markEdited();
    fs::remove_all(sub);
    SaveResult r = doc->document().saveToFile(path);
    EXPECT_EQ(r.failure, WriteFailure::FolderMissing);
    EXPECT_NE(r.message.find("doc.quilx"), std::string::npos);
    EXPECT_NE(r.message.find("folder"), std::string::npos) << r.message;
    EXPECT_TRUE(doc->document().isDocumentEdited());
}

TEST_F(SaveReliability, AFileSizeLimitIsReported) {
    const std::string path = docPath();
    writeOldVersion(path);
    expectChild(inChild([&] {
        // By default this signal ends the process. When it is ignored, the write that crosses the
        // limit returns an error that the save can report.
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit {};
        // The limit leaves room for the old file plus 512 bytes, while the new bodies alone hold 4
        // × 4000 = 16000 bytes. It binds regular files only, so the answer still gets through the
        // pipe.
        limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(fs::file_size(path) + 512);
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return std::string("skip: no file-size limit");
        return saveMustFail(path, WriteFailure::TooLarge, 4000);
    }));
}

TEST_F(SaveReliability, AReadOnlyFolderIsReported) {
    const fs::path folder = dir / "ro";
    expectChild(inChild([&] {
        if (::geteuid() != 0) {
            // Permissions hold for anybody but root.
            fs::create_directories(folder);
            const std::string path = (folder / "doc.quilx").string();
            writeOldVersion(path);
            // Without write permission no entry can be added to or renamed in the folder, yet the
            // old file stays readable for the checks.
            fs::permissions(folder, fs::perms(0555));
            std::string answer = saveMustFail(path, WriteFailure::NotPermitted, 100);
            // TearDown restores permissions on the test's own folder but not on this one inside
            // it, so without this line its contents could not be removed.
            fs::permissions(folder, fs::perms(0755));
            return answer;
        }
        // Root ignores permissions; a file system mounted read-only stops it.
        if (!privateTmpfs(folder, "1m")) return std::string("skip: cannot mount a file system here");
        const std::string path = (folder / "doc.quilx").string();
        writeOldVersion(path);
        // The switch to read-only has to follow the old version's save, which needs a writable
        // file system.
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
            return std::string("skip: cannot remount read-only");
        return saveMustFail(path, WriteFailure::ReadOnly, 100);
    }));
}

TEST_F(SaveReliability, AFullDiskIsReported) {
    const fs::path folder = dir / "small";
    expectChild(inChild([&] {
        if (::geteuid() != 0 || !privateTmpfs(folder, "256k"))
            return std::string("skip: cannot mount a small file system here");
        const std::string path = (folder / "doc.quilx").string();
        writeOldVersion(path);
        // Fill what is left, but for a little less than the new version needs.
        {
            std::ofstream filler(folder / "filler", std::ios::binary);
            std::string block(4096, 'f');
            // The flush after each block makes a full disk show at once instead of staying hidden
            // in the stream's buffer.
            while (filler.write(block.data(), static_cast<std::streamsize>(block.size())) && filler.flush()) {
            }
        }
        // Frees 8192 bytes, which gives a save room to begin but not to finish: the new bodies
        // alone hold 4 × 20000 = 80000 bytes. The stream was closed by the end of its block, so
        // the size read here is final.
        fs::resize_file(folder / "filler", fs::file_size(folder / "filler") - 8192);
        return saveMustFail(path, WriteFailure::DiskFull, 20000);
    }));
}

}  // namespace
