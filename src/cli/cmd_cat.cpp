/*
 * Registers the cat subcommand, which opens a document, finds the note that --note names and
 * writes it to standard output. Each step throws Failure when it cannot go on, so the callback
 * tests no results, and the document is not saved.
 */
#include <memory>
#include <string>

#include "CliDocument.h"
#include "Commands.h"
#include "NoteOutput.h"

namespace quillet::cli {
namespace {

struct CatOptions {
    std::string file;
    std::string note;
    std::string format = "txt";
};

const CommandRegistration reg(160, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand(
        "cat", "Print one note to standard output: its plain text, or RTF, HTML or Markdown");
    auto opt = std::make_shared<CatOptions>();
    cmd->add_option("FILE", opt->file, "the document (.quilx), - for standard input")->required();
    cmd->add_option("--note", opt->note, "the note: its index in the stored note list (from 0) or its id")
        ->required();
    // The formats offered leave out rtfd, which writeNoteOrFail refuses for a stream.
    cmd->add_option("--format", opt->format,
                    "txt (UTF-8, the default), rtf, html (standalone) or md (without its pictures)")
        ->check(CLI::IsMember({"txt", "rtf", "html", "md"}));
    cmd->callback([opt] {
        CliServices services;
        DocumentSession doc(services.context());
        openDocumentOrFail(doc, opt->file);
        const NoteAddresses addresses(doc.document().notes);
        // The address is resolved before the call, so an unknown one ends with a usage error and
        // no output.
        writeNoteOrFail(doc, noteIndexOrFail(addresses, opt->note, opt->file), opt->format, "-", opt->file);
    });
});

}  // namespace
}  // namespace quillet::cli
