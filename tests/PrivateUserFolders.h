#pragma once

// Points HOME and the XDG folders of a test or benchmark program at a fresh folder of its own, so
// that preferences, journals, backups, remembered selections and the trash of the code under test
// never land in the user's own folders (nor meet those of programs running side by side). XDG
// folders are where the code should write; HOME itself must stay empty: what lands there was
// written past the XDG variables (or by a test that unset them and forgot), and leftovers() names
// it so the program can fail.

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace quillet::testing {

class PrivateUserFolders {
  public:
    PrivateUserFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillet-home-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        std::filesystem::create_directories(home());
        ::setenv("HOME", home().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (root_ / "state").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (root_ / "cache").c_str(), 1);
    }
    ~PrivateUserFolders() {
        std::error_code ignored;
        if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
    }
    PrivateUserFolders(const PrivateUserFolders&) = delete;
    PrivateUserFolders& operator=(const PrivateUserFolders&) = delete;

    bool ok() const { return !root_.empty(); }
    std::filesystem::path home() const { return root_ / "home"; }

    // What was written into HOME itself, relative to it. ~/.dbus is left out: without a session
    // bus, libdbus's X11 autolaunch starts one and keeps its address there (the system's doing,
    // not the code under test's).
    std::vector<std::string> leftovers() const {
        std::vector<std::string> found;
        std::error_code error;
        for (auto it = std::filesystem::recursive_directory_iterator(home(), error);
             !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
            const std::string name = it->path().lexically_relative(home()).string();
            if (name == ".dbus") {
                it.disable_recursion_pending();
                continue;
            }
            found.push_back(name);
        }
        return found;
    }

    // The tests' result, failed when they left something in HOME (each named on stderr).
    int checked(int testsResult) const {
        const std::vector<std::string> found = leftovers();
        for (const std::string& name : found) std::fprintf(stderr, "written into HOME: ~/%s\n", name.c_str());
        if (!ok()) std::fprintf(stderr, "no private HOME could be made\n");
        return found.empty() && ok() ? testsResult : 1;
    }

  private:
    std::filesystem::path root_;
};

}  // namespace quillet::testing
