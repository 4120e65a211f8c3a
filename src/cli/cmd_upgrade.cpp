/*
 * Reads a document and writes it back in the current format, to a file or to a stream. Only the
 * file route goes through saveDocumentOrFail and prints a summary.
 */
#include <iostream>
#include <memory>

#include "CliDocument.h"
#include "Commands.h"
#include "core/platform/StandardStreams.h"

namespace quillet::cli {
namespace {

// Shares number 120 with export. The sort in main is stable, so such commands stay in the order in
// which they were registered.
const CommandRegistration reg(120, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand("upgrade", "Save a document of any version in the current format");
    auto in = std::make_shared<std::string>();
    auto out = std::make_shared<std::string>();
    cmd->add_option("IN", *in, "the document to read, - for standard input")->required();
    cmd->add_option("OUT", *out,
                    "where to write it (default: IN, replaced in place; - or IN - : standard output)");
    cmd->callback([in, out] {
        CliServices services;
        DocumentSession doc(services.context());
        services.attach(doc);
        openDocumentOrFail(doc, *in);
        // An empty OUT means it was not given, so IN is the target: "doc.quilx" alone is replaced
        // in place, and "-" alone goes to standard output.
        const std::string& target = out->empty() ? *in : *out;
        if (isStandardOutput(target) || isStreamOutput(target)) {
            // The document itself is the output: nothing else may be printed with it.
            writeOutputOrFail(target, doc.document().dataOfType());
            return;
        }
        saveDocumentOrFail(doc, target);
        std::cout << target << ": written in release " << Document::kFormatVersion << " (read release "
                  << doc.document().appversionRead() << ")\n";
    });
});

}  // namespace
}  // namespace quillet::cli
