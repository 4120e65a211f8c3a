/*
 * Exercises the atomic writer and the readers against real files in a scratch folder made for each
 * test. Most tests follow one path: put a known file in place, call writeFileAtomically in one of
 * its forms (bytes with an error string, bytes with options, or a producer that appends pieces),
 * then read the target back with plain streams. Counting the folder's entries afterwards shows
 * whether a temporary file was left. The later tests add options such as a stamp, a lock, checks
 * and callbacks, and compare the result's failure kind, error text and content hash with what the
 * disk holds.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <thread>

#include "core/platform/AtomicFile.h"
#include "core/util/ContentHash.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

// Gives each test an empty folder of its own, so that entries() counts just what that test made.
class AtomicFile : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test's name are both in the folder's name, so tests run at the
        // same time by separate processes do not share a folder.
        dir = fs::temp_directory_path() / ("quillet-atomic-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was killed never reached TearDown, and its process id can come round again,
        // so leftovers are cleared before the folder is made.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Reads through a plain stream and not readWholeFile, so the writer is checked independently
    // of the reader. A file that cannot be opened gives an empty string, not a failure.
    static std::string contents(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static Bytes bytes(std::string_view s) { return Bytes(s.begin(), s.end()); }
    // Counts the direct children of dir without going into subfolders; a folder counts as one
    // entry whatever it holds.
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
    // The replacement comes from a new file, so the 0640 set above survives only if the writer
    // carries the old file's mode over.
    ASSERT_TRUE(writeFileAtomically(target, bytes("second"), error)) << error;
    EXPECT_EQ(contents(target), "second");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions together with the setuid, setgid
    // and sticky bits, so an extra bit would fail the comparison too.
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
    // The link's text is relative and is resolved from the folder of the link, not from the
    // working directory of the test.
    fs::create_symlink("real.quilx", link);
    ASSERT_TRUE(writeFileAtomically(link, bytes("new"), error)) << error;
    // A rename onto the link's own path would put a regular file there and leave real.quilx with
    // "old"; these two checks together rule that out.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new");
}

TEST_F(AtomicFile, FailuresAreReportedAndLeaveNothingBehind) {
    std::string error;
    // The parent folder does not exist, so no temporary file can be made beside the target. The
    // message has to hold both the system's reason and the name of the file.
    EXPECT_FALSE(writeFileAtomically(dir / "missing" / "doc.quilx", bytes("x"), error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_NE(error.find("doc.quilx"), std::string::npos) << error;

    auto folder = dir / "folder.quilx";
    fs::create_directory(folder);
    // Cleared so that the check for a message below cannot pass on the text left by the failure
    // above.
    error.clear();
    EXPECT_FALSE(writeFileAtomically(folder, bytes("x"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    // The one entry is folder.quilx itself: the failed writes made neither the "missing" folder
    // nor a temporary file.
    EXPECT_EQ(entries(), 1u);

    Bytes read;
    EXPECT_FALSE(readWholeFile((dir / "absent").string(), read, error));
    EXPECT_NE(error.find("No such file"), std::string::npos);
    EXPECT_FALSE(readWholeFile(folder.string(), read, error));
}

TEST_F(AtomicFile, RefusesToOverwriteWhenAsked) {
    auto target = dir / "doc.quilx";
    std::string error;
    // The last argument forbids overwriting. The first call succeeds because nothing has the name
    // yet; the same call again must fail and keep the first content.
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
    // The link itself is harmless to open by name; what counts is the device it leads to, so the
    // kind has to be judged after following it.
    fs::create_symlink("/dev/zero", dir / "zero");
    fs::create_directory(dir / "folder");
    for (const char* name : {"pipe", "zero", "folder"}) {
        Bytes read;
        std::string error;
        EXPECT_FALSE(readWholeFile((dir / name).string(), read, error)) << name;
        EXPECT_TRUE(error == "not a regular file" || error == "it is a folder") << name << ": " << error;
        MappedFile mapped;
        error.clear();
        EXPECT_FALSE(mapped.open((dir / name).string(), error)) << name;
        EXPECT_FALSE(error.empty());
    }
    // A file over the bound is refused, not read.
    std::string error;
    Bytes read;
    std::ofstream(dir / "big") << std::string(4096, 'x');
    // The bound is inclusive: 4096 bytes are refused with a limit of 1024 and accepted with a
    // limit of 4096.
    EXPECT_FALSE(readWholeFile((dir / "big").string(), read, error, nullptr, 1024));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_TRUE(readWholeFile((dir / "big").string(), read, error, nullptr, 4096)) << error;
    EXPECT_EQ(read.size(), 4096u);
}

// Quillet's own files: private whatever the umask, and a link planted at their name is replaced,
// its target left alone.
TEST_F(AtomicFile, PrivateFilesIgnoreTheUmaskAndNeverFollowALink) {
    // With a umask of 0 the system takes no permission bits away, so a mode of 0600 below can come
    // only from the privateFile option. The umask belongs to the whole process and has to be put
    // back.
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
    // Checked after the umask is restored, because a failing ASSERT leaves the test function at
    // once.
    ASSERT_TRUE(r) << r.error;
    EXPECT_EQ(contents(victim), "precious");
    EXPECT_FALSE(fs::is_symlink(planted));
    EXPECT_EQ(contents(planted), "document");
    // The planted name is a regular file by now, so stat describes the new file: 0600, and not the
    // 0644 of the victim.
    ASSERT_EQ(::stat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Two saves from the same reading: the save lock runs from the stamp check to the rename, so the
// second sees the first's file and writes nothing (without it both pass the check and one is lost).
TEST_F(AtomicFile, TheSaveLockLetsOnlyOneOfTwoSavesFromTheSameVersionThrough) {
    auto target = dir / "doc.quilx";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, bytes("base"), error)) << error;
    // Taken once, before either save starts, so both claim to come from the same version. The file
    // must exist here, since the optional is dereferenced without a check.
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
    // The async policy gives each save a thread of its own; a deferred one would run only inside
    // get(), one after the other, and the two would never compete.
    auto first = std::async(std::launch::async, save, "first");
    auto second = std::async(std::launch::async, save, "second");
    AtomicWriteResult a = first.get(), b = second.get();
    // Exactly one may succeed, but either may be the one, so the checks below first work out which
    // was refused.
    EXPECT_NE(a.ok(), b.ok()) << a.error << " / " << b.error;
    const AtomicWriteResult& refused = a.ok() ? b : a;
    EXPECT_EQ(refused.failure, WriteFailure::ChangedOnDisk);
    EXPECT_EQ(contents(target), a.ok() ? "first" : "second");
    // Neither a temporary file nor a lock file remains beside the document.
    EXPECT_EQ(entries(), 1u);
}

}  // namespace

namespace {

// Makes n bytes that repeat every 23. As 23 shares no factor with a power of two, a block put at
// the wrong offset shows: 4096 % 23 is 2, so data shifted by 4096 bytes is two characters out.
// Starting at 'x' the values run past ASCII, which is fine as only equality matters.
std::string pattern(std::size_t n, char first) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i % 23);
    return s;
}

}  // namespace

// Content given in pieces of every size and alignment: the file holds what was given, the check
// sees those bytes (also those it said it was done with) and the hash is theirs.
TEST_F(AtomicFile, ProducedContentIsWhatWasGiven) {
    // The odd pieces begin at offsets 0, 1, 8, 17, 4116 and 4117, so most are not aligned. The
    // large case adds up to 14 MiB and 3 bytes, and an empty list must still produce an empty
    // file.
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"one piece", {pattern(100, 'a')}},
        {"nothing", {}},
        {"empty pieces", {"", pattern(5, 'a'), ""}},
        {"odd pieces", {"a", pattern(7, 'b'), pattern(9, 'c'), pattern(4099, 'd'), "e", pattern(8, 'f')}},
        {"many pieces", std::vector<std::string>(40, pattern(1001, 'x'))},
        {"large", {pattern(9u << 20, 'a'), pattern(3, 'b'), pattern(5u << 20, 'c')}},
    };
    const auto target = dir / "doc.quilx";
    for (const auto& [what, pieces] : cases) {
        std::string expected;
        for (const auto& piece : pieces) expected += piece;
        AtomicWriteOptions options;
        std::string checked;
        // The check lets go of the first half before it reads it: the bytes come back the same.
        options.verifyInPasses = [&checked](std::span<const std::uint8_t> written,
                                            const std::function<void(std::span<const std::uint8_t>)>& passed,
                                            std::string&) {
            // Says that the first half is done with, 50 of 100 bytes for the first case, although
            // the whole span is copied on the next line.
            passed(written.first(written.size() / 2));
            checked.assign(written.begin(), written.end());
            return true;
        };
        const AtomicWriteResult result = writeFileAtomically(
            target,
            [&pieces](FileContent& content) {
                Bytes buffer;
                for (const auto& piece : pieces) {
                    buffer.assign(piece.begin(), piece.end());
                    // A successful append must also leave the buffer empty; the loop fills it
                    // again for the next piece. Bytes still in it count as a failure and make the
                    // producer give up.
                    if (!content.append(buffer) || !buffer.empty()) return false;
                }
                return true;
            },
            options);
        ASSERT_TRUE(result) << what << ": " << result.error;
        // Comparing first means that a failure prints a bool and not two strings of up to 14 MiB.
        EXPECT_EQ(contents(target) == expected, true) << what;
        EXPECT_EQ(checked == expected, true) << what;
        EXPECT_EQ(result.contentHash, contentHash(bytes(expected))) << what;
        EXPECT_EQ(entries(), 1u) << what;
    }
}

// A producer that gives up, a file that does not hold what was given and a check that refuses:
// each fails and leaves the old file as it was.
TEST_F(AtomicFile, ProducedContentFailuresLeaveTheOldFile) {
    const auto target = dir / "doc.quilx";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, bytes("old"), error)) << error;
    const std::string piece = pattern(1000, 'a');
    // Appends one 1000-byte piece and passes on whether that worked; the cases below build on it.
    const auto give = [&piece](FileContent& c) {
        Bytes b(piece.begin(), piece.end());
        return c.append(b);
    };
    // Changes the temporary file behind the producer's back once the piece is in it, as a fault
    // of the system would.
    const auto tamper = [this, &piece] {
        // Polls because the bytes may reach the file some time after append returns: up to 5000
        // rounds with a pause of 1 ms, until the temporary file holds the whole piece.
        for (int wait = 0; wait < 5000; ++wait) {
            for (const auto& e : fs::directory_iterator(dir)) {
                if (!isTemporarySaveName(e.path().filename().string(), "doc.quilx")) continue;
                if (fs::file_size(e.path()) < piece.size()) continue;
                // Opening for both reading and writing keeps the content; output alone would
                // truncate the file.
                std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
                // Byte 500 is 'r', as 500 % 23 is 17, and becomes '!'. The size stays 1000, so
                // only a comparison of the content can notice the change.
                f.seekp(500);
                f.put('!');
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    const auto refuse = [](std::span<const std::uint8_t>, std::string& why) {
        why = "no";
        return false;
    };
    // One way to fail: the producer, an optional check (an empty function sets none) and the
    // failure kind the result must carry.
    struct Case {
        const char* what;
        std::function<bool(FileContent&)> produce;
        std::function<bool(std::span<const std::uint8_t>, std::string&)> verify;
        WriteFailure failure;
    };
    const std::vector<Case> cases = {
        {"gives up", [&](FileContent& c) { return give(c) && false; }, nullptr, WriteFailure::Other},
        {"file changed under it",
         [&](FileContent& c) {
             if (!give(c)) return false;
             tamper();
             return true;
         },
         nullptr, WriteFailure::VerifyFailed},
        {"check refuses", give, refuse, WriteFailure::VerifyFailed},
    };
    for (const auto& c : cases) {
        AtomicWriteOptions options;
        options.verify = c.verify;
        const AtomicWriteResult result = writeFileAtomically(target, c.produce, options);
        EXPECT_EQ(result.failure, c.failure) << c.what;
        EXPECT_FALSE(result.error.empty()) << c.what;
        // The target was not touched, and the single entry checked next shows that the temporary
        // file was removed as well.
        EXPECT_EQ(contents(target), "old") << c.what;
        EXPECT_EQ(entries(), 1u) << c.what;
    }
}
