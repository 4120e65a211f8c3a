#pragma once

// A fresh folder per test, documents of a chosen size, and work run in a child process (for
// saves that are killed or hit a resource limit).

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "core/platform/AtomicFile.h"
#include "tests/core/storage/DocumentFixture.h"

namespace quillet::testing {

class SaveFolderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = std::filesystem::temp_directory_path() / ("quillet-save-" + std::to_string(::getpid()) + "-" +
                                                        info->test_suite_name() + "-" + info->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir, ec);
    }

    // The names in a folder (the test's folder unless given).
    std::set<std::string> names(const std::filesystem::path& folder = {}) const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::directory_iterator(folder.empty() ? dir : folder))
            out.insert(e.path().filename().string());
        return out;
    }

    std::filesystem::path dir;
};

// A document of `notes` notes, each with a body of about `bodyBytes` bytes; the first note's
// title is `title`.
inline void fillDocument(DocumentSession& doc, int notes, std::size_t bodyBytes, const std::string& title) {
    doc.document().categories = {makeCategory("Work", 1)};
    doc.document().notes.clear();
    for (int i = 0; i < notes; ++i) {
        auto note = Record::make();
        note->set(key::name, Value::string(i == 0 ? title : "note " + std::to_string(i)));
        note->set(key::cat_uniqueID, Value::integer(1));
        note->set(key::dataBody, Value::data(Bytes(bodyBytes, static_cast<std::uint8_t>('a' + i % 26))));
        doc.document().notes.push_back(note);
    }
    doc.document().restoreFromSaveOperationContentCategoryArray(doc.document().notes,
                                                                doc.document().categories);
    doc.noteList.rearrangeObjects();
}

// The title of the first note of the document at `path`, or none when it does not read.
inline std::optional<std::string> firstTitle(const std::string& path) {
    DocumentServices services;
    auto doc = services.makeDocument();
    if (!doc->document().readFromFile(path) || doc->document().notes.empty()) return std::nullopt;
    return doc->document().notes.front()->stringForKey(key::name);
}

// Runs `body` in a child process and answers what it returned: "" for success, "skip: ..." when
// the child could not set up what it needed, anything else is a failure to report.
inline std::string inChild(const std::function<std::string()>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return "pipe failed";
    pid_t pid = ::fork();
    if (pid < 0) return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        std::string answer = body();
        if (::write(fds[1], answer.data(), answer.size()) < 0) _exit(3);
        _exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buf[512];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) answer.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child ended abnormally: " + answer;
    return answer;
}

}  // namespace quillet::testing
