#include <malloc.h>

#include <csignal>

#include <algorithm>
#include <iostream>

#include "Commands.h"

namespace quillet::cli {

std::vector<std::pair<int, CommandSetup>>& registeredCommands() {
    static std::vector<std::pair<int, CommandSetup>> commands;
    return commands;
}

CommandRegistration::CommandRegistration(int order, CommandSetup setup) {
    registeredCommands().emplace_back(order, std::move(setup));
}

namespace {
// Never destroyed: what it holds is still reachable at exit, so it is not a leak.
std::vector<Value>& leftovers() {
    static auto* kept = new std::vector<Value>();
    return *kept;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kCheckingLeaks = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kCheckingLeaks = true;
#else
constexpr bool kCheckingLeaks = false;
#endif
#else
constexpr bool kCheckingLeaks = false;
#endif

struct TakeApartWhenChecking {
    ~TakeApartWhenChecking() {
        if (kCheckingLeaks) leftovers().clear();
    }
};
}  // namespace

void leaveToExit(Value value) {
    leftovers().push_back(std::move(value));
}

}  // namespace quillet::cli

int main(int argc, char** argv) {
    using namespace quillet::cli;
    // Over the file-size limit a write should fail and be reported, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    TakeApartWhenChecking takeApart;
    // A document is read as many small allocations: let the heap grow in large steps, not
    // 128 KiB at a time (the pages are only touched as they are used).
    mallopt(M_TOP_PAD, 16 << 20);
    CLI::App app{"quillet-cli: read, check and convert Quillet documents (.quilx)", "quillet-cli"};
    app.require_subcommand(1);
    app.set_version_flag("--version", "quillet-cli 4.0", "Print the version and exit");
    int exitStatus = kExitOk;

    auto& commands = registeredCommands();
    std::stable_sort(commands.begin(), commands.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [order, setup] : commands) setup(app, exitStatus);
    // After the commands, which would otherwise each repeat it.
    app.footer(
        "\nExit status:\n  0  success (update-check: up to date)\n  1  an unreadable or invalid file "
        "(update-check: no server gave a usable answer)\n  2  a usage error\n  3  a document written by a "
        "newer release\n  4  update-check: a newer release is available");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        app.exit(e);
        return kExitUsage;
    } catch (const Failure& f) {
        if (!f.message.empty()) std::cerr << "quillet-cli: " << f.message << "\n";
        return f.status;
    }
    return exitStatus;
}
