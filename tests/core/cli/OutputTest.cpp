// Where quillet-cli's output goes: every command that prints, into a regular file, a pipe, a
// full disk, a pipe nobody reads any more and a log it appends to; "-" and /dev/stdout as -o.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/core/CliTestSupport.h"

using quillet::testing::CliRun;
using quillet::testing::readTextFile;
namespace fs = std::filesystem;

namespace {

class Output : public quillet::testing::CliFixture {
  protected:
    void SetUp() override {
        CliFixture::SetUp();
        write("note.txt", "Bread, olives, coffee.\n");
        ASSERT_EQ(cli("add " + path("doc.quilx") + " --title Shopping " + path("note.txt")).status, 0);
    }

    // Runs the tool with standard output on `fd` (the test keeps its own end); the raw wait
    // status, and what it said on stderr.
    std::pair<int, std::string> cliOnDescriptor(const std::string& args, int fd) {
        const fs::path errFile = dir / "stderr-fd.txt";
        const std::string command = "exec " + quoted(QUILLET_CLI_PATH) + " " + args + " 2>" + quoted(errFile);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(fd, STDOUT_FILENO);
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return {status, readTextFile(errFile)};
    }

    // Every command that prints, each with what it must print.
    std::vector<std::string> printingCommands() {
        const std::string doc = path("doc.quilx");
        return {
            "dump " + doc,
            "list " + doc,
            "list " + doc + " --json",
            "check " + doc,
            "plist " + doc,
            "text " + path("note.txt"),
            "--help",
            "dump --help",
            "search " + doc + " olive",
            "cat " + doc + " --note 0",
            "export " + doc + " --note 0 --format txt -o -",
            "export " + doc + " --note 0 --format html -o /dev/stdout",
            "upgrade " + doc + " -",
        };
    }
};

TEST_F(Output, EveryCommandWritesAFileAPipeAndAnAppendedLogAlike) {
    for (const auto& command : printingCommands()) {
        SCOPED_TRACE(command);
        const CliRun piped = cli(command);
        ASSERT_EQ(piped.status, 0) << piped.err;
        EXPECT_FALSE(piped.out.empty());
        EXPECT_EQ(piped.err, "");

        const CliRun toFile = cli(command + " >" + path("out.txt"));
        EXPECT_EQ(toFile.status, 0) << toFile.err;
        EXPECT_EQ(readTextFile(dir / "out.txt"), piped.out);

        write("log.txt", "keep\n");
        const CliRun appended = cli(command + " >>" + path("log.txt"));
        EXPECT_EQ(appended.status, 0) << appended.err;
        EXPECT_EQ(readTextFile(dir / "log.txt"), "keep\n" + piped.out);
    }
}

TEST_F(Output, AFullDiskFailsEveryCommand) {
    for (const auto& command : printingCommands()) {
        const CliRun full = cli(command + " >/dev/full");
        EXPECT_EQ(full.status, 1) << command;
        EXPECT_EQ(full.err, "quillet-cli: cannot write the output: No space left on device\n") << command;
    }
    // A command that changed the document says so too: the note is in the file, the line is not.
    const CliRun added = cli("add " + path("doc.quilx") + " " + path("note.txt") + " >/dev/full");
    EXPECT_EQ(added.status, 1);
    EXPECT_EQ(added.err, "quillet-cli: cannot write the output: No space left on device\n");
    const std::string listed = cli("list " + path("doc.quilx")).out;
    EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 2) << listed;
    // An output file on the full device is named in the message.
    const CliRun device = cli("export " + path("doc.quilx") + " --note 0 --format txt -o /dev/full");
    EXPECT_EQ(device.status, 1);
    EXPECT_NE(device.err.find("cannot write \"/dev/full\": the disk is full"), std::string::npos)
        << device.err;
}

// As git does: a reader that went away ends the tool by SIGPIPE, quietly.
TEST_F(Output, AClosedPipeEndsQuietly) {
    for (const auto& command : printingCommands()) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ::close(ends[0]);
        auto [status, err] = cliOnDescriptor(command, ends[1]);
        ::close(ends[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << command << ": status " << status;
        EXPECT_EQ(err, "") << command;
    }
}

TEST_F(Output, DashAndDevStdoutAreStandardOutputNotFiles) {
    const std::string doc = path("doc.quilx");
    const CliRun dash = cli("export " + doc + " --note 0 --format txt -o -");
    EXPECT_EQ(dash.out, "Bread, olives, coffee.\n");
    EXPECT_FALSE(fs::exists(dir / "-"));

    // Into a pipe, and into a log it appends to, never replacing it.
    EXPECT_EQ(cli("export " + doc + " --note 0 --format txt -o /dev/stdout").out, dash.out);
    write("log.txt", "keep\n");
    struct stat before {};
    ASSERT_EQ(::stat((dir / "log.txt").c_str(), &before), 0);
    ASSERT_EQ(cli("export " + doc + " --note 0 --format txt -o /dev/stdout >>" + path("log.txt")).status, 0);
    ASSERT_EQ(cli("export " + doc + " --note 0 --format md -o /dev/fd/1 >>" + path("log.txt")).status, 0);
    const std::string log = readTextFile(dir / "log.txt");
    EXPECT_TRUE(log.starts_with("keep\nBread, olives, coffee.\n---\ntitle: \"Shopping\"\n")) << log;
    struct stat st {};
    ::stat((dir / "log.txt").c_str(), &st);
    EXPECT_EQ(st.st_ino, before.st_ino) << "the log was replaced";

    // A folder cannot go to standard output.
    const CliRun rtfd = cli("export " + doc + " --note 0 --format rtfd -o -");
    EXPECT_EQ(rtfd.status, 2);
    EXPECT_NE(rtfd.err.find("rtfd is a folder"), std::string::npos) << rtfd.err;
    const CliRun folder = cli("export-all " + doc + " --format md -o -");
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("name the folder, not -"), std::string::npos) << folder.err;
}

TEST_F(Output, AFifoIsWrittenInPlace) {
    ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0600), 0);
    std::string got;
    std::thread reader([&] { got = readTextFile(dir / "pipe"); });
    const CliRun run = cli("export " + path("doc.quilx") + " --note 0 --format txt -o " + path("pipe"));
    reader.join();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(got, "Bread, olives, coffee.\n");
    EXPECT_EQ(fs::status(dir / "pipe").type(), fs::file_type::fifo);
}

TEST_F(Output, DashIsStandardInputForEveryDocumentAndFile) {
    const std::string doc = path("doc.quilx");
    // "@" stands for the document: its name, or - with the document on standard input.
    const std::vector<std::string> commands = {
        "dump @",         "list @ --json",  "plist @",
        "search @ olive", "cat @ --note 0", "export @ --note 0 --format txt -o -",
        "upgrade @ -",
    };
    for (const auto& command : commands) {
        std::string withFile = command, withInput = command;
        withFile.replace(command.find('@'), 1, doc);
        withInput.replace(command.find('@'), 1, "-");
        const CliRun fromFile = cli(withFile);
        const CliRun fromInput = cli(withInput + " <" + doc);
        EXPECT_EQ(fromInput.status, 0) << withInput << ": " << fromInput.err;
        EXPECT_FALSE(fromInput.out.empty()) << withInput;
        EXPECT_EQ(fromInput.out, fromFile.out) << withInput;
    }
    EXPECT_EQ(cli("check - <" + doc).out, "-: ok (release 40000, 1 notes, 1 categories)\n");
    EXPECT_EQ(cli("text - <" + path("note.txt")).out, "Bread, olives, coffee.\n");
    const CliRun notADocument = cli("dump - <" + path("note.txt"));
    EXPECT_EQ(notADocument.status, 1);
    EXPECT_NE(notADocument.err.find("cannot open standard input: not a keyed archive"), std::string::npos)
        << notADocument.err;
    // A document saved in place must be a file.
    for (const std::string command : {"add - ", "rm - --note 0", "set - --note 0 --lock", "new -"}) {
        const CliRun refused = cli(command + " <" + doc);
        EXPECT_EQ(refused.status, 2) << command;
        EXPECT_NE(refused.err.find("name its file, not -"), std::string::npos) << refused.err;
    }
    const CliRun import = cli("import - " + path("note.txt"));
    EXPECT_EQ(import.status, 2);
    EXPECT_NE(import.err.find("name its file, not -"), std::string::npos) << import.err;
    EXPECT_FALSE(fs::exists(dir / "-"));
}

}  // namespace
