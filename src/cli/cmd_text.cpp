/*
 * Prints the characters of a text file or package as UTF-8, with no line break added at the end.
 * No document session is involved: the path goes straight to the text reader, and a failed read
 * ends with status 1.
 */
#include <iostream>
#include <string>

#include "Commands.h"
#include "core/text/Body.h"

namespace quillet::cli {
namespace {

const CommandRegistration reg(300, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand(
        "text", "Print the plain text of an .rtf, .txt, flattened-RTFD file or .rtfd folder");
    auto path = std::make_shared<std::string>();
    cmd->add_option("PATH", *path, "File or .rtfd package folder")->required();
    cmd->callback([path] {
        std::string why;
        // Only the characters are printed: the styles are not built.
        auto text = readTextDocumentPlainText(*path, &why);
        if (!text) throw Failure{kExitBadFile, *path + ": " + why};
        std::cout << toUtf8(*text);
        std::cout.flush();
    });
});

}  // namespace
}  // namespace quillet::cli
