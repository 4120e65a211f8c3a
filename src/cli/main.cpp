#include <malloc.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <optional>
#include <set>
#include <string>

#include "Commands.h"
#include "core/platform/StandardStreams.h"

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

namespace {

// The first word that is not an option must name a command (the tool's own options take no
// values); answers it when it does not.
std::optional<std::string> unknownCommand(int argc, char** argv, const std::set<std::string>& commands) {
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--") return std::nullopt;  // what follows is CLI11's to judge
        if (word.size() > 1 && word[0] == '-') continue;
        if (commands.contains(word)) return std::nullopt;
        return word;
    }
    return std::nullopt;
}

int run(CLI::App& app, int argc, char** argv, int& exitStatus) {
    std::set<std::string> commands;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        commands.insert(sub->get_name());
    if (auto word = unknownCommand(argc, argv, commands)) {
        std::cerr << "quillet-cli: '" << *word
                  << "' is not a quillet-cli command. See 'quillet-cli --help'.\n";
        return kExitUsage;
    }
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

}  // namespace

}  // namespace quillet::cli

int main(int argc, char** argv) {
    using namespace quillet::cli;
    // Over the file-size limit a write should fail and be reported, not end the process.
    std::signal(SIGXFSZ, SIG_IGN);
    TakeApartWhenChecking takeApart;
    // A document is read as many small allocations: let the heap grow in large steps, not
    // 128 KiB at a time (the pages are only touched as they are used).
    mallopt(M_TOP_PAD, 16 << 20);
    // Every write to standard output is checked, its final flush and close too: output that
    // could not be written is a failure, never a success.
    quillet::CheckedOutputBuffer output(STDOUT_FILENO);
    std::streambuf* const original = std::cout.rdbuf(&output);
    int status = kExitOk;
    {
        CLI::App app{"quillet-cli: read, check and change Quillet documents (.quilx)", "quillet-cli"};
        app.require_subcommand(1);
        app.set_version_flag("-V,--version", "quillet-cli 4.0", "Print the version and exit");
        app.failure_message([](const CLI::App* top, const CLI::Error& e) {
            std::string command = "quillet-cli";
            for (const CLI::App* sub : top->get_subcommands()) command += " " + sub->get_name();
            return "quillet-cli: " + std::string(e.what()) + "\nSee '" + command + " --help'.\n";
        });
        int exitStatus = kExitOk;
        auto& commands = registeredCommands();
        std::stable_sort(commands.begin(), commands.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (auto& [order, setup] : commands) setup(app, exitStatus);
        // After the commands, which would otherwise each repeat it.
        app.footer(std::string("\n") + kExitStatusHelp + "\n" + kAddressHelp);
        status = run(app, argc, argv, exitStatus);
    }
    std::cout.flush();
    if (const int error = output.finish()) {
        std::cerr << "quillet-cli: cannot write the output: " << std::strerror(error) << "\n";
        if (status == kExitOk) status = kExitBadFile;
    }
    std::cout.rdbuf(original);
    return status;
}
