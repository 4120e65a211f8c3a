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

// The exit statuses and the note addresses as --help and the manual page explain them.
inline constexpr const char* kExitStatusHelp =
    "Exit status:\n"
    "  0  success (update-check: up to date)\n"
    "  1  an unreadable or invalid file, a document that could not be saved, output that could not be\n"
    "     written, a refused change (a locked note's title), an import that added nothing because\n"
    "     every file was refused (update-check: no server gave a usable answer)\n"
    "  2  a usage error, also a --note that names no note of the document\n"
    "  3  a document written by a newer release\n"
    "  4  update-check: a newer release is available\n";
inline constexpr const char* kAddressHelp =
    "Note addresses:\n"
    "  INDEX  the note's place in the stored note list, from 0: the file's order, not the table's\n"
    "  ID     the note's creation date as 2024-03-07T10:00:00.000Z (UTC), which stays while notes are\n"
    "         reordered, added or removed; notes whose dates read the same get ~2, ~3 in stored order,\n"
    "         a note without a date is undated (undated~2 ...). --note takes either; list, search,\n"
    "         dump, add, set and rm print both\n";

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
