/*
 * Runs one update check and turns its outcome into printed text and an exit status. The addresses
 * come from the built-in set or from --url, and the checker gets headless services plus an alert
 * presenter that prints. The callback starts the check, works through the main queue until it has
 * ended, and only then reads the outcome. Anything other than "up to date" or "update available"
 * leaves as a Failure with status 1.
 */
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "Commands.h"
#include "core/app/AppDefaults.h"
#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/Workspace.h"
#include "core/update/UpdateChecker.h"

namespace quillet::cli {
namespace {

// Prints each alert the check would show and answers its last button, which opens nothing.
class PrintingAlerts : public AlertPresenter {
  public:
    AlertAnswer runModal(const AlertRequest& alert) override {
        std::cout << alert.messageText << "\n";
        if (!alert.informativeText.empty()) {
            std::cout << alert.informativeText;
            if (alert.informativeText.back() != '\n') std::cout << "\n";
        }
        std::cout.flush();
        // With three buttons this picks index 2. An empty list needs its own case, because 0 - 1
        // on an unsigned size wraps to a huge number.
        return answerForButton(alert.buttons.empty() ? 0 : alert.buttons.size() - 1);
    }
    // The alert is printed and answered on the spot, so completion runs before this returns. An
    // empty completion is skipped, since calling an empty std::function throws.
    void beginSheet(const AlertRequest& alert, void*, std::function<void(AlertAnswer)> completion) override {
        AlertAnswer answer = runModal(alert);
        if (completion) completion(answer);
    }
};

const CommandRegistration reg(400, [](CLI::App& app, int& exitStatus) {
    auto* cmd =
        app.add_subcommand("update-check",
                           "Ask the update servers whether a newer release exists, as the Software Update "
                           "menu command does, and print what it would show.\nExit status 0: up to date; "
                           "4: an update is available; 1: no server gave a usable answer");
    auto urls = std::make_shared<std::vector<std::string>>();
    cmd->add_option("--url", *urls,
                    "ask this address instead of the update servers (up to four, tried in order)");
    cmd->callback([urls, &exitStatus] {
        // Has to come before the loop below, which stores each address at its own index; only
        // slots 0 to 3 are passed to the checker.
        if (urls->size() > 4) throw Failure{kExitUsage, "at most four --url addresses"};
        UpdateAddresses addresses = builtInUpdateAddresses();
        if (!urls->empty()) {
            // Drops the built-in addresses first: with two --url values, slots 2 and 3 would
            // otherwise still hold built-in ones.
            addresses = {};
            for (std::size_t i = 0; i < urls->size(); ++i) {
                if (!isWebAddress((*urls)[i]))
                    throw Failure{kExitUsage, "not an http or https address: " + (*urls)[i]};
                addresses[i] = (*urls)[i];
            }
        }

        // The user's preferences are left alone: the check time goes to a store of its own.
        HeadlessMainQueue queue;
        PrintingAlerts alerts;
        HeadlessWorkspace workspace;
        UserDefaults defaults;
        defaults.registerDefaults(*registeredDefaults());
        PhoneHomeServices services;
        services.mainQueue = &queue;
        services.alerts = &alerts;
        services.workspace = &workspace;
        services.defaults = &defaults;
        // The services hold pointers to the locals above, which are declared first and so outlive
        // the checker.
        UpdateChecker checker(services);
        checker.SetValueAppReleaseAppNamePlistUrl1PlistUrl2PlistUrl3PlistUrl4(
            kQuilletReleaseNumber, std::string(kQuilletAppName), addresses[0], addresses[1], addresses[2],
            addresses[3]);
        checker.checkForLastReleaseAvailableWithNotify();
        // No event loop runs here, so this one takes its place: wait for a task, run what is
        // queued, ask again. Leaving early would read the outcome of a check still under way.
        while (checker.isChekingUpdateSystem()) {
            queue.waitForTask(1);
            queue.drain();
        }

        const auto& info = checker.lastUpdateInformation();
        switch (checker.lastOutcome()) {
            case UpdateCheckOutcome::UpdateAvailable:
                if (info->updateAddress) std::cout << "Download: " << *info->updateAddress << "\n";
                if (info->downloadPageAddress)
                    std::cout << "Download page: " << *info->downloadPageAddress << "\n";
                // Set through the reference and not thrown, because a found update is a result and
                // needs no message on stderr.
                exitStatus = kExitUpdateAvailable;
                return;
            case UpdateCheckOutcome::UpToDate:
                return;
            case UpdateCheckOutcome::NoReleaseNumber:
                throw Failure{kExitBadFile, "the update information names no release (\"LRA\")"};
            case UpdateCheckOutcome::None:
            case UpdateCheckOutcome::Failed:
                break;
        }
        std::string why;
        // Puts each failure on its own line, with no line break before the first. An empty list
        // leaves the text empty, which selects the fallback message below.
        for (const auto& failure : checker.lastFailures()) why += (why.empty() ? "" : "\n") + failure;
        throw Failure{kExitBadFile, why.empty() ? "no update server is set" : why};
    });
});

}  // namespace
}  // namespace quillet::cli
