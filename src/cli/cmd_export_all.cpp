/*
 * Writes the notes of one document into a folder through exportNotesToFolder and reports how that
 * went. A refused folder ends the command at once. Otherwise failed notes are listed on standard
 * error, the number written goes to standard output, and only then does a failure decide the exit
 * status.
 */
#include <iostream>
#include <memory>
#include <string>

#include "CliDocument.h"
#include "Commands.h"
#include "core/model/NoteFolderExport.h"

namespace quillet::cli {
namespace {

struct ExportAllOptions {
    std::string file;
    std::string format;
    std::string out;
    bool force = false;
};

const CommandRegistration reg(125, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand("export-all",
                                   "Export every note as a folder of Markdown or HTML files, one a note, "
                                   "categories as subfolders");
    auto opt = std::make_shared<ExportAllOptions>();
    cmd->add_option("FILE", opt->file, "the document (.quilx), - for standard input")->required();
    cmd->add_option("--format", opt->format, "md (pictures beside each file) or html (with an index.html)")
        ->required()
        ->check(CLI::IsMember({"md", "html"}));
    cmd->add_option("-o,--output", opt->out,
                    "the folder to write (created when missing; refused when it holds anything)")
        ->required();
    cmd->add_flag(
        "--force", opt->force,
        "write into a folder that holds files: nothing in it is replaced, a name it holds makes the "
        "new file take the next number (Plan 2.md)");
    cmd->callback([opt] {
        // Tested before the document is opened, so a wrong destination is reported without first
        // reading the input, which may itself be standard input.
        if (isStandardStream(opt->out))
            throw Failure{kExitUsage, "export-all writes a folder of files: name the folder, not -"};
        CliServices services;
        DocumentSession doc(services.context());
        openDocumentOrFail(doc, opt->file);
        FolderExportOptions options;
        options.force = opt->force;
        // The parser accepts only md and html, so whatever is not md here is html; a further
        // format needs its own case as well as a place in that list.
        FolderExportResult result = exportNotesToFolder(
            doc.document().notes, opt->out,
            opt->format == "md" ? FolderExportFormat::Markdown : FolderExportFormat::Html, options);
        if (result.folderNotEmpty)
            throw Failure{kExitBadFile, opt->out +
                                            ": the folder is not empty; nothing was written (--force writes "
                                            "beside what it holds, replacing nothing)"};
        for (const auto& f : result.failures)
            std::cerr << "quillet-cli: " << f.path << ": not exported (" << f.reason << ")\n";
        std::cout << opt->out << ": " << result.written << (result.written == 1 ? " note" : " notes")
                  << " written\n";
        // Thrown last so that the summary is printed even for a partial export: with 5 notes
        // written and 2 failed, standard output says 5 notes written and the command still ends
        // with kExitBadFile.
        if (!result.failures.empty())
            throw Failure{kExitBadFile,
                          std::to_string(result.failures.size()) + " notes could not be written"};
    });
});

}  // namespace
}  // namespace quillet::cli
