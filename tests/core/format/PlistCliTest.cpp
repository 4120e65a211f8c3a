/*
 * Runs the command-line tool through a shell and checks its exit status and output for a good, a
 * truncated and an absent property list, and for a call with no file. The input is built in memory
 * and written to a per-process temporary directory, and the in-process XML writer supplies the
 * text that the tool must print.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/format/BinaryPlist.h"
#include "core/format/XmlPlist.h"

using namespace quillet::plist;
namespace fs = std::filesystem;

namespace {

struct Run {
    int status;
    std::string out;
};

Run run(const std::string& args) {
    std::string cmd = std::string("'") + QUILLET_CLI_PATH + "' " + args;
    FILE* f = popen(cmd.c_str(), "r");
    Run r{-1, {}};
    if (!f) return r;
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) r.out.append(buf, n);
    // The loop has read to end of file by now; closing the pipe earlier could cut off a child
    // still writing.
    int st = pclose(f);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
}

}  // namespace

TEST(PlistCli, PrintsBinaryAsXmlAndRefusesBadFiles) {
    auto dir = fs::temp_directory_path() / ("quillet_plist_cli_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Plist p;
    std::vector<Ref> kv{p.addString("name"), p.addString("A & B"),
                        p.addString("n"),    p.addInt(-3),
                        p.addString("d"),    p.addData(std::vector<std::uint8_t>{1, 2, 3})};
    p.setTop(p.addDict(kv));
    auto bin = writeBinaryPlist(p);
    writeFile(dir / "good.bplist", std::string(bin.begin(), bin.end()));
    std::string expected, error;
    ASSERT_TRUE(writeXmlPlist(p, expected, error));

    auto ok = run("plist '" + (dir / "good.bplist").string() + "' 2>/dev/null");
    EXPECT_EQ(ok.status, 0);
    EXPECT_EQ(ok.out, expected);

    writeFile(dir / "bad.bplist", std::string(bin.begin(), bin.end() - 3));
    // Redirections apply left to right: stderr takes over the pipe first, then stdout goes to
    // /dev/null, so out holds only error text.
    auto bad = run("plist '" + (dir / "bad.bplist").string() + "' 2>&1 >/dev/null");
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.out.find("bad.bplist"), std::string::npos) << bad.out;
    EXPECT_NE(bad.out.find("trailer"), std::string::npos) << bad.out;

    auto missing = run("plist '" + (dir / "missing").string() + "' 2>&1 >/dev/null");
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.out.find("missing"), std::string::npos);
    EXPECT_EQ(run("plist 2>/dev/null").status, 2);
    fs::remove_all(dir);
}
