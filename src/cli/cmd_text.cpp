#include <iostream>
#include <string>

#include "CliDocument.h"
#include "Commands.h"
#include "core/text/Body.h"

namespace quillet::cli {
namespace {

const CommandRegistration reg(300, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand(
        "text", "Print the plain text of an .rtf, .txt, flattened-RTFD file or .rtfd folder");
    auto path = std::make_shared<std::string>();
    cmd->add_option("PATH", *path, "the file or .rtfd package folder, - for standard input")->required();
    cmd->callback([path] {
        if (isStandardStream(*path)) {
            // Told apart by content, as a file would be: flattened RTFD, RTF, else plain text.
            const Bytes bytes = readInputOrFail(*path, static_cast<std::int64_t>(kMaxImportedFileSize));
            std::cout << toUtf8(plainTextOfBody(bytes));
            return;
        }
        std::string why;
        // Only the characters are printed: the styles are not built.
        auto text = readTextDocumentPlainText(*path, &why);
        if (!text) throw Failure{kExitBadFile, *path + ": " + why};
        std::cout << toUtf8(*text);
    });
});

}  // namespace
}  // namespace quillet::cli
