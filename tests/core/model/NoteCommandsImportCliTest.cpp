#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

using namespace std::string_literals;
namespace fs = std::filesystem;

namespace {

struct CliRun {
    int status = -1;
    std::string out, err;
};

std::string readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class ImportCli : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quillet-import-cli-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Arguments are paths made by the test (no quotes inside).
    CliRun cli(const std::string& args) {
        auto errFile = dir / "stderr.txt";
        std::string command = "'"s + QUILLET_CLI_PATH + "' " + args + " 2>'" + errFile.string() + "'";
        CliRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return run;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
        int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.err = readText(errFile);
        return run;
    }
    std::string path(const std::string& name) { return "'" + (dir / name).string() + "'"; }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    nlohmann::json dump(const std::string& name) {
        CliRun run = cli("dump " + path(name));
        EXPECT_EQ(run.status, 0) << run.err;
        return nlohmann::json::parse(run.out);
    }

    fs::path dir;
};

TEST_F(ImportCli, CreatesTheDocumentThenAppendsToIt) {
    write("Minutes.rtf", "{\\rtf1\\ansi {\\b Minutes} of the meeting}");
    write("todo.txt", "caf\xC3\xA9\n");
    CliRun run = cli("import " + path("doc.quilx") + " " + path("Minutes.rtf") + " " + path("todo.txt"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;

    nlohmann::json j = dump("doc.quilx");
    ASSERT_EQ(j["notes"].size(), 2u);
    EXPECT_EQ(j["notes"][0]["name"], "Minutes.rtf");
    EXPECT_EQ(j["notes"][0]["text"], "Minutes of the meeting");
    EXPECT_EQ(j["notes"][0]["category"], "Generic");
    EXPECT_EQ(j["notes"][0]["isEditable"], true);
    EXPECT_EQ(j["notes"][1]["name"], "todo.txt");
    EXPECT_EQ(j["notes"][1]["text"], "caf\xC3\xA9\n");
    ASSERT_EQ(j["categories"].size(), 1u);
    EXPECT_EQ(j["categories"][0]["name"], "Generic");
    EXPECT_EQ(j["categories"][0]["count"], 2);
    EXPECT_EQ(cli("check " + path("doc.quilx")).status, 0);

    // An existing document keeps what it holds; the new note follows, in the last category.
    write("broken.rtfd", "rtfd\0\0\0\0\3\0\0\0garbage"s);
    const fs::path package = fs::path(QUILLET_FIXTURES_DIR) / "text" / "note.rtfd";
    run = cli("import " + path("doc.quilx") + " '" + package.string() + "' " + path("broken.rtfd"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("broken.rtfd"), std::string::npos) << run.err;  // told, still added
    j = dump("doc.quilx");
    ASSERT_EQ(j["notes"].size(), 4u);
    EXPECT_EQ(j["notes"][0]["name"], "Minutes.rtf");
    EXPECT_EQ(j["notes"][2]["name"], "note.rtfd");
    EXPECT_NE(j["notes"][2]["text"].get<std::string>().find("\xEF\xBF\xBC"), std::string::npos);
    EXPECT_EQ(j["notes"][3]["name"], "broken.rtfd");
    EXPECT_EQ(j["notes"][3]["bodyBytes"], 0);
    EXPECT_EQ(j["categories"][0]["count"], 4);
}

TEST_F(ImportCli, NothingIsWrittenWhenAFileIsMissingOrTheDocumentIsBad) {
    write("a.txt", "a");
    CliRun run = cli("import " + path("doc.quilx") + " " + path("a.txt") + " " + path("missing.txt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("missing.txt"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / "doc.quilx"));

    ASSERT_EQ(cli("import " + path("doc.quilx") + " " + path("a.txt")).status, 0);
    const std::string before = readText(dir / "doc.quilx");
    run = cli("import " + path("doc.quilx") + " " + path("missing.txt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readText(dir / "doc.quilx"), before);

    write("not-a-document.quilx", "hello");
    run = cli("import " + path("not-a-document.quilx") + " " + path("a.txt"));
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(readText(dir / "not-a-document.quilx"), "hello");

    EXPECT_EQ(cli("import " + path("doc.quilx")).status, 2);
}

}  // namespace
