/*
 * Reads a property list, binary or XML, and prints it as XML. Both kinds are parsed and converted
 * first, so the input is checked before anything is printed.
 */
#include <iostream>
#include <string>
#include <vector>

#include "CliDocument.h"
#include "Commands.h"
#include "core/format/XmlPlist.h"
#include "core/platform/AtomicFile.h"

namespace quillet::cli {
namespace {

const CommandRegistration reg(200, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand("plist", "Print a binary or XML property list as an XML property list");
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "the property list, - for standard input")->required();
    cmd->callback([file] {
        const Bytes bytes = readInputOrFail(*file, kMaxReadSize);
        plist::Plist p;
        std::string error, xml;
        // The writer runs only when the reader succeeded, so error holds the message of the step
        // that failed. XML input goes through both steps too, although its converted text is then
        // not used.
        if (!plist::readPropertyList(bytes, p, error) || !plist::writeXmlPlist(p, xml, error)) {
            throw Failure{kExitBadFile, *file + ": " + error};
        }
        // As plistutil does, a file that is already an XML property list is printed as it is.
        if (!plist::isBinaryPlist(bytes)) {
            std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                            static_cast<std::streamsize>(bytes.size()));
        } else {
            std::cout << xml;
        }
    });
});

}  // namespace
}  // namespace quillet::cli
