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

class AtomicFile : public ::testing::Test {
  protected:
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
    ASSERT_TRUE(writeFileAtomically(target, bytes("second"), error)) << error;
    EXPECT_EQ(contents(target), "second");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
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
    fs::create_symlink("real.quilx", link);
    ASSERT_TRUE(writeFileAtomically(link, bytes("new"), error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(contents(real), "new");
}

TEST_F(AtomicFile, FailuresAreReportedAndLeaveNothingBehind) {
    std::string error;
    EXPECT_FALSE(writeFileAtomically(dir / "missing" / "doc.quilx", bytes("x"), error));
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    EXPECT_NE(error.find("doc.quilx"), std::string::npos) << error;

    auto folder = dir / "folder.quilx";
    fs::create_directory(folder);
    error.clear();
    EXPECT_FALSE(writeFileAtomically(folder, bytes("x"), error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(entries(), 1u);

    Bytes read;
    EXPECT_FALSE(readWholeFile((dir / "absent").string(), read, error));
    EXPECT_NE(error.find("No such file"), std::string::npos);
    EXPECT_FALSE(readWholeFile(folder.string(), read, error));
}

TEST_F(AtomicFile, RefusesToOverwriteWhenAsked) {
    auto target = dir / "doc.quilx";
    std::string error;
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
    EXPECT_FALSE(readWholeFile((dir / "big").string(), read, error, nullptr, 1024));
    EXPECT_NE(error.find("larger than"), std::string::npos) << error;
    EXPECT_TRUE(readWholeFile((dir / "big").string(), read, error, nullptr, 4096)) << error;
    EXPECT_EQ(read.size(), 4096u);
}

// Quillet's own files: private whatever the umask, and a link planted at their name is replaced,
// its target left alone.
TEST_F(AtomicFile, PrivateFilesIgnoreTheUmaskAndNeverFollowALink) {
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
    ASSERT_EQ(::stat(planted.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// Two saves from the same reading: the save lock runs from the stamp check to the rename, so the
// second sees the first's file and writes nothing (without it both pass the check and one is lost).
TEST_F(AtomicFile, TheSaveLockLetsOnlyOneOfTwoSavesFromTheSameVersionThrough) {
    auto target = dir / "doc.quilx";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, bytes("base"), error)) << error;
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
    auto first = std::async(std::launch::async, save, "first");
    auto second = std::async(std::launch::async, save, "second");
    AtomicWriteResult a = first.get(), b = second.get();
    EXPECT_NE(a.ok(), b.ok()) << a.error << " / " << b.error;
    const AtomicWriteResult& refused = a.ok() ? b : a;
    EXPECT_EQ(refused.failure, WriteFailure::ChangedOnDisk);
    EXPECT_EQ(contents(target), a.ok() ? "first" : "second");
    EXPECT_EQ(entries(), 1u);
}

}  // namespace

namespace {

// One call a producer makes: append `bytes`, overwrite them at `offset`, or start again.
struct ContentStep {
    enum Kind { Append, Overwrite, Restart } kind;
    std::string bytes;
    std::uint64_t offset = 0;
};

std::string pattern(std::size_t n, char first) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(first + i % 23);
    return s;
}

}  // namespace

// Content given in pieces of every alignment, changed afterwards across word edges and the last
// partial word, or started again: the file holds what was given, the check sees those bytes and
// the hash is theirs.
TEST_F(AtomicFile, ProducedContentIsWhatWasGiven) {
    using S = ContentStep;
    const std::vector<std::pair<const char*, std::vector<ContentStep>>> cases = {
        {"one piece", {{S::Append, pattern(100, 'a')}}},
        {"nothing", {}},
        {"odd pieces",
         {{S::Append, "a"},
          {S::Append, pattern(7, 'b')},
          {S::Append, pattern(9, 'c')},
          {S::Append, pattern(4099, 'd')},
          {S::Append, "e"}}},
        {"head changed last",
         {{S::Append, pattern(40, 'a')},
          {S::Append, pattern(5000, 'b')},
          {S::Overwrite, "HEAD", 0},
          {S::Overwrite, "mid", 13}}},
        {"change in the partial word",
         {{S::Append, pattern(21, 'a')}, {S::Overwrite, "XYZW", 17}, {S::Append, "tail"}}},
        {"change across every word of a piece",
         {{S::Append, pattern(64, 'a')}, {S::Overwrite, pattern(63, 'Z'), 1}}},
        {"started again",
         {{S::Append, pattern(300, 'a')},
          {S::Restart, ""},
          {S::Append, pattern(11, 'q')},
          {S::Overwrite, "!", 10}}},
        {"large",
         {{S::Append, pattern(9u << 20, 'a')},
          {S::Append, pattern(3, 'b')},
          {S::Overwrite, "big", 8u << 20}}},
    };
    const auto target = dir / "doc.quilx";
    for (const auto& [what, steps] : cases) {
        std::string expected;
        for (const auto& step : steps) {
            if (step.kind == S::Append) expected += step.bytes;
            if (step.kind == S::Overwrite) expected.replace(step.offset, step.bytes.size(), step.bytes);
            if (step.kind == S::Restart) expected.clear();
        }
        AtomicWriteOptions options;
        std::string checked;
        options.verify = [&checked](std::span<const std::uint8_t> written, std::string&) {
            checked.assign(written.begin(), written.end());
            return true;
        };
        const AtomicWriteResult result = writeFileAtomically(
            target,
            [&steps](FileContent& content) {
                for (const auto& step : steps) {
                    const auto* p = reinterpret_cast<const std::uint8_t*>(step.bytes.data());
                    const std::span<const std::uint8_t> b(p, step.bytes.size());
                    const bool ok = step.kind == S::Append      ? content.append(b)
                                    : step.kind == S::Overwrite ? content.overwrite(step.offset, b)
                                                                : content.restart();
                    if (!ok) return false;
                }
                return true;
            },
            options);
        ASSERT_TRUE(result) << what << ": " << result.error;
        EXPECT_EQ(contents(target) == expected, true) << what;
        EXPECT_EQ(checked == expected, true) << what;
        EXPECT_EQ(result.contentHash, contentHash(bytes(expected))) << what;
        EXPECT_EQ(entries(), 1u) << what;
    }
}

// A producer that gives up, a change beyond what was given, a file that does not hold what was
// given and a check that refuses: each fails and leaves the old file as it was.
TEST_F(AtomicFile, ProducedContentFailuresLeaveTheOldFile) {
    const auto target = dir / "doc.quilx";
    std::string error;
    ASSERT_TRUE(writeFileAtomically(target, bytes("old"), error)) << error;
    const auto piece = bytes(pattern(1000, 'a'));
    // Changes the temporary file behind the producer's back, as a fault of the system would.
    const auto tamper = [this] {
        for (const auto& e : fs::directory_iterator(dir)) {
            if (!isTemporarySaveName(e.path().filename().string(), "doc.quilx")) continue;
            std::fstream f(e.path(), std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(500);
            f.put('!');
        }
    };
    const std::vector<std::pair<const char*, std::function<bool(FileContent&)>>> producers = {
        {"gives up", [&](FileContent& c) { return c.append(piece) && false; }},
        {"changes beyond the end",
         [&](FileContent& c) { return c.append(piece) && c.overwrite(998, bytes("xyz")); }},
        {"file changed under it",
         [&](FileContent& c) {
             if (!c.append(piece)) return false;
             tamper();
             return true;
         }},
    };
    for (const auto& [what, produce] : producers) {
        const AtomicWriteResult result = writeFileAtomically(target, produce, AtomicWriteOptions{});
        EXPECT_FALSE(result) << what;
        EXPECT_FALSE(result.error.empty()) << what;
        EXPECT_EQ(contents(target), "old") << what;
        EXPECT_EQ(entries(), 1u) << what;
    }
    const AtomicWriteResult tampered = writeFileAtomically(target, producers[2].second, AtomicWriteOptions{});
    EXPECT_EQ(tampered.failure, WriteFailure::VerifyFailed);

    AtomicWriteOptions refusing;
    refusing.verify = [](std::span<const std::uint8_t>, std::string& why) {
        why = "no";
        return false;
    };
    const AtomicWriteResult refused = writeFileAtomically(
        target, [&](FileContent& c) { return c.append(piece); }, refusing);
    EXPECT_EQ(refused.failure, WriteFailure::VerifyFailed);
    EXPECT_NE(refused.error.find("(no)"), std::string::npos) << refused.error;
    EXPECT_EQ(contents(target), "old");
}
