/*
 * Registers the export command, which opens a document, finds one note by index or id and hands it
 * to writeNoteOrFail with the format and the destination. Registration happens during static
 * initialisation; main later sorts the commands by their number and runs each setup function, and
 * the callback does the work once the command line has been parsed.
 */
#include <memory>
#include <string>

#include "CliDocument.h"
#include "Commands.h"
#include "NoteOutput.h"

namespace quillet::cli {
namespace {

struct ExportOptions {
    std::string file;
    std::string note;
    std::string format;
    std::string out;
};

const CommandRegistration reg(120, [](CLI::App& app, int&) {
    auto* cmd =
        app.add_subcommand("export", "Export one note's body as RTF, RTFD, plain text, HTML or Markdown");
    // Shared, because the parser fills these fields through references after this setup function
    // has returned; the callback's copy of the pointer keeps them alive.
    auto opt = std::make_shared<ExportOptions>();
    cmd->add_option("FILE", opt->file, "the document (.quilx), - for standard input")->required();
    cmd->add_option("--note", opt->note, "the note: its index in the stored note list (from 0) or its id")
        ->required();
    cmd->add_option("--format", opt->format,
                    "rtf, rtfd (a package folder), txt (UTF-8), html (standalone) or md (pictures beside it)")
        ->required()
        ->check(CLI::IsMember({"rtf", "rtfd", "txt", "html", "md"}));
    cmd->add_option("-o,--output", opt->out,
                    "the file (or .rtfd folder) to write; - for standard output (md: without its pictures)")
        ->required();
    cmd->callback([opt] {
        CliServices services;
        DocumentSession doc(services.context());
        openDocumentOrFail(doc, opt->file);
        const NoteAddresses addresses(doc.document().notes);
        writeNoteOrFail(doc, noteIndexOrFail(addresses, opt->note, opt->file), opt->format, opt->out,
                        opt->file);
    });
});

}  // namespace
}  // namespace quillet::cli
