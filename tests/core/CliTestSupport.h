#pragma once

// Runs quillet-cli as a user would, in a fresh temporary folder per test.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace quillet::testing {

struct CliRun {
    int status = -1;
    std::string out, err;
};

inline std::string readTextFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class CliFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() /
              ("quillet-cli-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // The tool keeps backups of what it replaces; they go into the test's folder.
        ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // Runs the tool through the shell; arguments are made by the test (quote paths with quoted()).
    CliRun cli(const std::string& args) {
        // One file per run: tests run several at once.
        static std::atomic<int> runs{0};
        auto errFile = dir / ("stderr-" + std::to_string(++runs) + ".txt");
        std::string command = quoted(QUILLET_CLI_PATH) + " " + args + " 2>" + quoted(errFile);
        CliRun run;
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return run;
        char buf[4096];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, pipe)) > 0) run.out.append(buf, n);
        int raw = ::pclose(pipe);
        run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        run.err = readTextFile(errFile);
        return run;
    }

    // Paths made by the tests never hold a single quote.
    static std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }
    // A file of the test folder, quoted for cli().
    std::string path(const std::string& name) const { return quoted(dir / name); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    std::filesystem::path dir;
};

}  // namespace quillet::testing
