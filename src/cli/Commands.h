#pragma once

// Each command lives in its own cmd_*.cpp and registers itself here at start-up, so that
// adding a command never touches main.cpp.

#include <CLI/CLI.hpp>

#include <functional>
#include <string>
#include <vector>

#include "core/value/Value.h"

namespace quillet::cli {

// Exit statuses of quillet-cli.
enum Exit : int {
    kExitOk = 0,
    kExitBadFile = 1,          // unreadable or invalid file
    kExitUsage = 2,            // usage error
    kExitNewerRelease = 3,     // the document was written by a newer release
    kExitUpdateAvailable = 4,  // update-check: a newer release exists
};

// Thrown by a command to end with a message on stderr and the given status.
struct Failure {
    int status;
    std::string message;
};

// `setup` adds the subcommand to the app; the callback it installs may throw Failure.
using CommandSetup = std::function<void(CLI::App& app, int& exitStatus)>;

struct CommandRegistration {
    CommandRegistration(int order, CommandSetup setup);
};

std::vector<std::pair<int, CommandSetup>>& registeredCommands();

// Keeps what a command is done with until the process ends, when the system takes the memory
// back all at once: taking a large document apart record by record costs more than reading it.
// Builds that check for leaks take it apart before exit.
void leaveToExit(Value value);

}  // namespace quillet::cli
