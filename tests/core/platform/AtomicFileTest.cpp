#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "core/platform/AtomicFile.h"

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

}  // namespace
