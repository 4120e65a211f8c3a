/*
 * Registers a subcommand that prints a fixed version line; its order 1000 sorts it after upgrade's
 * 120.
 */
#include <iostream>

#include "Commands.h"

namespace quillet::cli {
namespace {

const CommandRegistration reg(1000, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand("version", "Print the version of quillet-cli");
    cmd->callback([] { std::cout << "quillet-cli 4.0\n"; });
});

}  // namespace
}  // namespace quillet::cli
