#pragma once

// A folder of the benchmark program's own under the temporary folder, "<prefix>-<pid>", made
// empty; the program removes it when it is done with it.

#include <unistd.h>

#include <filesystem>
#include <string>

namespace quillet::bench {

inline std::filesystem::path scratchFolder(const std::string& prefix) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace quillet::bench
