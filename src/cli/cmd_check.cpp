/*
 * Registers the check subcommand, which runs checkDocumentData over the raw bytes and turns its
 * report into lines on standard output and an exit status. A file is mapped and standard input is
 * read into a buffer, and both are then seen through one span. The order of the tests on the
 * report matters: newer release first, then invalid, then problems, and the ok line is reached
 * only when none applies.
 */
#include <iostream>
#include <memory>

#include "CliDocument.h"
#include "Commands.h"
#include "core/platform/AtomicFile.h"
#include "core/storage/AppSupport.h"
#include "core/storage/DocumentCheck.h"

namespace quillet::cli {
namespace {

const CommandRegistration reg(110, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand("check", "Validate a document and say what is wrong");
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "the document (.quilx), - for standard input")->required();
    cmd->callback([file] {
        // Declared outside the branches because the span points into one of these two and they
        // must outlive it.
        MappedFile mapped;
        Bytes input;
        std::span<const std::uint8_t> bytes;
        if (isStandardStream(*file)) {
            input = readInputOrFail(*file, kMaxReadSize);
            bytes = input;
        } else {
            std::string error;
            if (!mapped.open(*file, error))
                throw Failure{kExitBadFile, "cannot open \"" + *file + "\": " + error};
            bytes = mapped.bytes();
        }
        Value decoded;
        DocumentCheckReport report = checkDocumentData(bytes, &decoded);
        // Handed over ahead of the throws below, so that a failing check is also spared taking the
        // tree apart.
        leaveToExit(std::move(decoded));
        if (report.status == ReadResult::Status::NewerRelease) {
            throw Failure{kExitNewerRelease, *file + ": " + AppSupport::newerVersionAlert().messageText +
                                                 " (release " + std::to_string(report.appversion) + ")"};
        }
        for (const auto& problem : report.problems) std::cout << *file << ": " << problem << "\n";
        // The problems are already printed, so the reasons stand before this verdict.
        if (report.status == ReadResult::Status::Invalid) {
            throw Failure{kExitBadFile, "\"" + *file + "\" cannot be opened"};
        }
        // A document that can be opened but has problems still ends with status 1.
        if (!report.problems.empty()) {
            throw Failure{kExitBadFile, "\"" + *file + "\": " + std::to_string(report.problems.size()) +
                                            (report.problems.size() == 1 ? " problem" : " problems")};
        }
        std::cout << *file << ": ok (release " << report.appversion << ", " << report.noteCount << " notes, "
                  << report.categoryCount << " categories)\n";
    });
});

}  // namespace
}  // namespace quillet::cli
