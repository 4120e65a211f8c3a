/*
 * Runs the command line tool several times at once on one document, then lists the document and
 * compares each run's exit status with what the file holds. A run that ends with 0 must have its
 * title in the list; one that met another save must end with 1 and say that nothing was written.
 * Timing decides how many are refused, so either outcome is accepted run by run. Pipes and endless
 * devices in place of files must be refused promptly.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "tests/core/CliTestSupport.h"

using quillet::testing::CliRun;
namespace fs = std::filesystem;

namespace {

class SafeCommands : public quillet::testing::CliFixture {};

// Every import that says it saved must find its note in the file: two saves that meet either both
// land or the later one refuses and writes nothing.
TEST_F(SafeCommands, ConcurrentImportsNeverLoseANoteThatWasReportedSaved) {
    ASSERT_EQ(cli("new " + path("d.quilx")).status, 0);
    // Keep the writers at ten or fewer, so that no title begins another: with eleven, a search for
    // note-0-1 would also be met by note-0-10.
    constexpr int kRounds = 6, kWriters = 8;
    int saved = 0, refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::future<CliRun>> runs;
        std::vector<std::string> titles;
        for (int w = 0; w < kWriters; ++w) {
            const std::string title = "note-" + std::to_string(round) + "-" + std::to_string(w);
            write(title + ".txt", "text of " + title);
            titles.push_back(title);
            // launch::async starts each run on its own thread; the default policy may put a run
            // off until get(), and then no saves would meet. The title is captured by value
            // because the loop's string may be gone when the thread reads it.
            runs.push_back(std::async(std::launch::async, [this, title] {
                return cli("import " + path("d.quilx") + " " + path(title + ".txt"));
            }));
        }
        std::vector<CliRun> results;
        // All runs are waited for first, so the list shows the file after the round's last save.
        for (auto& r : runs) results.push_back(r.get());
        const CliRun list = cli("list " + path("d.quilx"));
        ASSERT_EQ(list.status, 0) << list.err;
        for (int w = 0; w < kWriters; ++w) {
            const CliRun& r = results[static_cast<std::size_t>(w)];
            if (r.status == 0) {
                ++saved;
                EXPECT_NE(list.out.find(titles[static_cast<std::size_t>(w)]), std::string::npos)
                    << titles[static_cast<std::size_t>(w)] << " was reported saved but is not in the file";
            } else {
                ++refused;
                EXPECT_EQ(r.status, 1);
                EXPECT_NE(r.err.find("changed by another program while saving; nothing written"),
                          std::string::npos)
                    << r.err;
                EXPECT_EQ(list.out.find(titles[static_cast<std::size_t>(w)] + "\n"), std::string::npos);
            }
        }
    }
    // With no save at all, the search for lost notes would never have run.
    EXPECT_GT(saved, 0);
    EXPECT_EQ(saved + refused, kRounds * kWriters);
}

// The commands that change notes save as import does: a change reported saved is in the file,
// one that met another save is refused whole.
TEST_F(SafeCommands, ConcurrentChangesOfNotesNeverLoseOneReportedSaved) {
    constexpr int kNotes = 8;
    write("n.txt", "text");
    // These adds run one after another and must all succeed, so notes 0 to 7 exist before a set
    // below names one.
    for (int i = 0; i < kNotes; ++i)
        ASSERT_EQ(cli("add " + path("d.quilx") + " --title before-" + std::to_string(i) + " " + path("n.txt"))
                      .status,
                  0);
    std::vector<std::future<CliRun>> runs;
    for (int i = 0; i < kNotes; ++i) {
        runs.push_back(std::async(std::launch::async, [this, i] {
            // Odd runs retitle and even ones add: run 3 sets note 3 to after-3, run 4 adds
            // added-4.
            return i % 2 ? cli("set " + path("d.quilx") + " --note " + std::to_string(i) + " --title after-" +
                               std::to_string(i))
                         : cli("add " + path("d.quilx") + " --title added-" + std::to_string(i) + " " +
                               path("n.txt"));
        }));
    }
    std::vector<CliRun> results;
    for (auto& r : runs) results.push_back(r.get());
    const std::string out = cli("list " + path("d.quilx")).out;
    {
        for (int i = 0; i < kNotes; ++i) {
            const CliRun& r = results[static_cast<std::size_t>(i)];
            const std::string title = (i % 2 ? "after-" : "added-") + std::to_string(i);
            if (r.status == 0) {
                // The tabs on both sides make the title match a whole column.
                EXPECT_NE(out.find("\t" + title + "\t"), std::string::npos) << title << " was reported saved";
            } else {
                EXPECT_EQ(r.status, 1) << r.err;
                EXPECT_NE(r.err.find("changed by another program while saving; nothing written"),
                          std::string::npos)
                    << r.err;
                EXPECT_EQ(out.find("\t" + title + "\t"), std::string::npos) << title;
            }
        }
    }
    // The list's status is not checked above, and in an empty output every refused title would
    // count as rightly absent.
    EXPECT_FALSE(out.empty());
}

// A pipe or a device in a document's or a text file's place is refused at once, never read.
TEST_F(SafeCommands, SpecialFilesAreRefusedWithoutWaiting) {
    // Opening a pipe for reading normally blocks until someone opens it for writing, which nobody
    // does here.
    ASSERT_EQ(::mkfifo((dir / "pipe.quilx").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    // /dev/zero has no end, so reading it whole would never finish.
    fs::create_symlink("/dev/zero", dir / "zero.quilx");
    fs::create_symlink("/dev/zero", dir / "zero.txt");
    ASSERT_EQ(cli("new " + path("d.quilx")).status, 0);
    const std::vector<std::string> commands = {
        "dump " + path("pipe.quilx"),
        "check " + path("pipe.quilx"),
        "list " + path("pipe.quilx"),
        "text " + path("pipe.txt"),
        "dump " + path("zero.quilx"),
        "check " + path("zero.quilx"),
        "text " + path("zero.txt"),
        "plist " + path("zero.quilx"),
        "import " + path("pipe.quilx") + " " + path("d.quilx"),
    };
    for (const auto& command : commands) {
        const auto start = std::chrono::steady_clock::now();
        const CliRun run = cli(command);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.status, 1) << command << ": " << run.err;
        EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << command << ": " << run.err;
        EXPECT_LT(took, std::chrono::seconds(5)) << command;
    }
    // A text file that is a pipe gives a note without a body, and the document is still saved.
    const CliRun import = cli("import " + path("d.quilx") + " " + path("pipe.txt"));
    EXPECT_EQ(import.status, 0) << import.err;
    EXPECT_NE(import.err.find("not a regular file"), std::string::npos) << import.err;
}

}  // namespace
