/*
 * Runs the atomic file writer and the bounded readers against real files in a temporary folder
 * made for each test. A typical test writes a target, changes something about it (its mode, a
 * link, a competing save), writes again, and then looks at the result, the error text and the
 * number of entries left in the folder. That count is how leftover temporaries are noticed, so a
 * test that relies on it must account for each file it creates itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "core/platform/AtomicFile.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

class AtomicFile : public ::testing::Test {
  protected:
    // The process id and the test name keep parallel runs apart. The folder is removed before it
    // is created because a run that ended without TearDown may have left one under the same name,
    // and its files would upset entries().
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quillet-atomic-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
    // Counts the direct children of the folder only, without descending, and a subfolder counts as
    // one.
    std::size_t entries() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {}));
    }

    fs::path dir;
};

TEST_F(AtomicFile, ReplacesAndKeepsPermissions) {
    auto target = dir / "doc.quilx";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, bytes("first"), error)) << error;
    ::chmod(target.c_str(), 0640);
    // The second write replaces a file whose mode was changed to 0640 in between. The replacement
    // must take that mode over from the old file, not start again with the mode of a new one.
    ASSERT_TRUE(writeFileAtomically(target, bytes("second"), error)) << error;
    EXPECT_EQ(contents(target), "second");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // st_mode also holds the file type; the mask 07777 leaves just the permission and set-id bits
    // to compare.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), 1u) << "no temporary file is left behind";

    Bytes read;
    ASSERT_TRUE(readWholeFile(target, read, error)) << error;
    EXPECT_EQ(read, bytes("second"));
}

TEST_F(AtomicFile, WritesThroughASymbolicLink) {
    auto real = dir / "real.quilx";
    auto link = dir / "link.quilx";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(real, bytes("old"), error));
    // The link holds a relative path, which is resolved against the folder of the link and not the
    // working directory. A writer that resolved it differently would miss real.quilx.
    fs::create_symlink("real.quilx", link);
    ASSERT_TRUE(writeFileAtomically(link, bytes("new"), error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new");
}

TEST_F(AtomicFile, FailuresAreReportedAndLeaveNothingBehind) {
    std::string error;
    // The parent folder doesn't exist, and the writer reports that instead of creating it. The
    // message must carry both the system's reason and the file name.
    EXPECT_FALSE(writeFileAtomically(dir / "missing" / "doc.quilx", bytes("x"), error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_NE(error.find("doc.quilx"), std::string::npos) << error;

    auto folder = dir / "folder.quilx";
    fs::create_directory(folder);
    // The text of the previous failure would otherwise satisfy the non-empty check below even if
    // this call reported nothing.
    error.clear();
    EXPECT_FALSE(writeFileAtomically(folder, bytes("x"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    // The one entry is the folder itself, so the failed write left no temporary next to it.
    EXPECT_EQ(entries(), 1u);

    Bytes read;
    EXPECT_FALSE(readWholeFile((dir / "absent").string(), read, error));
    EXPECT_NE(error.find("No such file"), std::string::npos);
    EXPECT_FALSE(readWholeFile(folder.string(), read, error));
}

TEST_F(AtomicFile, RefusesToOverwriteWhenAsked) {
    auto target = dir / "doc.quilx";
    std::string error;
    // The last argument forbids replacing an existing file. With no target yet the first write
    // goes through; the second then finds "keep" in its way and must leave it untouched.
    ASSERT_TRUE(writeFileAtomically(target, bytes("keep"), error, false)) << error;
    EXPECT_FALSE(writeFileAtomically(target, bytes("lost"), error, false));
    EXPECT_NE(error.find("already exists"), std::string::npos);
    EXPECT_EQ(contents(target), "keep");
    EXPECT_EQ(entries(), 1u);
}

// A pipe, a device or a folder is refused before anything is read: a pipe without a writer does
// not block the open, a device does not give bytes without end.
TEST_F(AtomicFile, ReadersRefuseWhatIsNotARegularFile) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_directory(dir / "folder");
    for (const char* name : {"pipe", "zero", "folder"}) {
        Bytes read;
        std::string error;
        EXPECT_FALSE(readWholeFile((dir / name).string(), read, error)) << name;
        // A folder may be reported in its own words, so either message is accepted; the pipe and
        // the device share the same loop.
        EXPECT_TRUE(error == "not a regular file" || error == "it is a folder") << name << ": " << error;
        MappedFile mapped;
        error.clear();
        EXPECT_FALSE(mapped.open((dir / name).string(), error)) << name;
        EXPECT_FALSE(error.empty());
    }
    // A file over the bound is refused, not read.
    std::string error;
    Bytes read;
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before it is read.
    std::ofstream(dir / "big") << std::string(4096, 'x');
    // The bound is inclusive: 4096 bytes are refused at 1024 but accepted at exactly 4096.
    EXPECT_FALSE(readWholeFile((dir / "big").string(), read, error, nullptr, 1024));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_TRUE(readWholeFile((dir / "big").string(), read, error, nullptr, 4096)) << error;
    EXPECT_EQ(read.size(), 4096u);
}

// Quillet's own files: private whatever the umask, and a link planted at their name is replaced,
// its target left alone.
TEST_F(AtomicFile, PrivateFilesIgnoreTheUmaskAndNeverFollowALink) {
    // With a umask of 0 the system strips no permission bits, so the 0600 seen below has to come
    // from the writer. The umask belongs to the whole process, which is why the old value is kept
    // for restoring.
    const mode_t old = ::umask(0);
    AtomicWriteOptions options;
    options.privateFile = true;
    options.followLinks = false;
    auto target = dir / "journal";
    ASSERT_TRUE(writeFileAtomically(target.string(), bytes("secret"), options)) << "first";
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    auto victim = dir / "victim";
    std::ofstream(victim) << "precious";
    ::chmod(victim.c_str(), 0644);
    auto planted = dir / "backup";
    fs::create_symlink(victim, planted);
    AtomicWriteResult r = writeFileAtomically(planted.string(), bytes("document"), options);
    ::umask(old);
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(contents(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(planted));
    EXPECT_EQ(contents(planted), "document");
    // stat follows links, so if the link were still there this would read the victim's 0644
    // instead of 0600.
    ASSERT_EQ(::stat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Two saves from the same reading: the save lock runs from the stamp check to the rename, so the
// second sees the first's file and writes nothing (without it both pass the check and one is lost).
TEST_F(AtomicFile, TheSaveLockLetsOnlyOneOfTwoSavesFromTheSameVersionThrough) {
    auto target = dir / "doc.quilx";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, bytes("base"), error)) << error;
    // Taken once before either thread starts, so both saves claim to have read the "base" version.
    const FileStamp base = *FileStamp::ofPath(target.string());
    auto save = [&](std::string text) {
        AtomicWriteOptions options;
        options.expected = base;
        options.lockFile = true;
        // Keeps the moment between the check and the rename wide open.
        options.beforeReplace = [](std::span<const std::uint8_t>, const FileStamp&) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        };
        return writeFileAtomically(target.string(), bytes(text), options);
    };
    // The async policy forces real threads. A deferred task would run inside get(), one save after
    // the other, and the two would never compete.
    auto first = std::async(std::launch::async, save, "first");
    auto second = std::async(std::launch::async, save, "second");
    AtomicWriteResult a = first.get(), b = second.get();
    // Comparing the two flags for inequality means exactly one save succeeded. Which one wins
    // depends on scheduling, so the checks below pick the refused result and the expected text
    // from the outcome.
    EXPECT_NE(a.ok(), b.ok()) << a.error << " / " << b.error;
    const AtomicWriteResult& refused = a.ok() ? b : a;
    EXPECT_EQ(refused.failure, WriteFailure::ChangedOnDisk);
    EXPECT_EQ(contents(target), a.ok() ? "first" : "second");
    // Neither a temporary nor a lock file remains beside the document.
    EXPECT_EQ(entries(), 1u);
}

}  // namespace
