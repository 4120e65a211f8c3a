/*
 * Adds files, folders and standard input as new notes to a document, creating the document when it
 * does not exist. Each path takes one of three routes: standard input through readInputNote,
 * single text or RTF files through addNoteFromFile, and the rest through readImport. The routes
 * share the counts of added and refused items, which decide whether the document is saved. The
 * save comes once, after the last path.
 */
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <system_error>
#include <vector>

#include "CliDocument.h"
#include "Commands.h"
#include "core/model/NoteImport.h"

namespace quillet::cli {
namespace {

struct ImportOptions {
    std::string file;
    std::vector<std::string> paths;
};

// A .txt, .text, .rtf or .rtfd file named on its own comes in as it always has: a file that
// cannot be read still gives a note, without a body.
bool isLegacyImport(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    // Only ASCII letters are lowered, whatever the locale: adding 32 turns 'R' (82) into 'r'
    // (114), so .RTF and .rtf compare equal.
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    // With an error code, a path that cannot be examined counts as no folder instead of throwing
    // an exception that main does not catch.
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(path, ec);
    // An .rtfd matches as a folder or as a flat file, but the other endings match only when the
    // path is no folder: a folder named notes.txt goes to readImport.
    return ext == ".rtfd" || (!folder && (ext == ".txt" || ext == ".text" || ext == ".rtf"));
}

const CommandRegistration reg(140, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand(
        "import",
        "Add files and folders as new notes: .txt, .rtf, .rtfd, Markdown, HTML, CherryTree (.ctd, .ctb), "
        "Gnote/Tomboy (.note), and Evernote (.enex), Joplin (.jex or a RAW folder) and Simplenote "
        "(notes.json) "
        "exports; a folder's subfolders become categories (creates FILE if needed)");
    auto o = std::make_shared<ImportOptions>();
    cmd->add_option("FILE", o->file, "the document (.quilx)")->required();
    cmd->add_option("PATH", o->paths,
                    "the files and folders to add, in this order; - for standard input (text, or RTF)")
        ->required();
    cmd->callback([o] {
        requireDocumentFile(o->file, "import");
        // Every file is looked for before anything is written.
        requireInputsExist(o->paths);
        if (std::count(o->paths.begin(), o->paths.end(), "-") > 1)
            throw Failure{kExitUsage, "standard input (-) can be read only once"};

        CliServices services;
        DocumentSession doc(services.context());
        services.attach(doc);
        std::error_code ec;
        // Looked up once and used three times: to open or start a document, to allow overwriting
        // in the save, and to word the final message.
        const bool exists = std::filesystem::exists(o->file, ec);
        if (exists) {
            openDocumentOrFail(doc, o->file);
        } else {
            doc.addCategoryIfCategoryIsEmpty();
        }
        // Nobody selected a note: the first new note goes under the last category, the ones
        // after it under the category of the note added before.
        doc.noteList.setSelectionIndexes({});

        std::size_t added = 0, refused = 0;
        for (const auto& path : o->paths) {
            if (isStandardStream(path)) {
                InputNote in = readInputNote(path);
                if (in.note) {
                    added += addImportedNotes(doc, {std::move(*in.note)});
                    services.mainQueue.drain();
                } else {
                    std::cerr << "quillet-cli: " << inputName(path) << ": not imported (" << in.failure
                              << ")\n";
                    ++refused;
                }
                continue;
            }
            if (isLegacyImport(path)) {
                std::string why;
                // A failure here is only a warning. The note exists without its body, so it counts
                // as added and never as refused.
                if (!doc.noteCommands().addNoteFromFile(path, &why)) {
                    std::cerr << "quillet-cli: " << path << ": added without a body (" << why << ")\n";
                }
                services.mainQueue.drain();
                ++added;
                continue;
            }
            // Read one path at a time, so that notes keep the order of the command line even when
            // the three routes are mixed, and a refusal does not stop the paths after it.
            ImportResult result = readImport(std::vector<std::filesystem::path>{path});
            for (const auto& f : result.failures)
                std::cerr << "quillet-cli: " << f.path << ": not imported (" << f.reason << ")\n";
            for (const auto& w : result.warnings)
                std::cerr << "quillet-cli: " << w.path << ": " << w.reason << "\n";
            refused += result.failures.size();
            added += addImportedNotes(doc, std::move(result.notes));
            services.mainQueue.drain();
        }
        // Nothing to save, and a script must hear that the import failed.
        if (added == 0 && refused > 0)
            throw Failure{kExitBadFile, "no note added: " + std::to_string(refused) +
                                            (refused == 1 ? " file was" : " files were") + " refused"};

        // Reached when a note was added or nothing was refused. With 3 added and 1 refused the
        // document is saved, and the refusal shows only on standard error.
        SaveOptions options;
        // When no document was found at the start, the save is told not to overwrite, in case a
        // file has appeared under that name since.
        options.overwrite = exists;
        saveDocumentOrFail(doc, o->file, options);
        std::cout << o->file << ": " << (exists ? "" : "created, ") << added
                  << (added == 1 ? " note" : " notes") << " added\n";
    });
});

}  // namespace
}  // namespace quillet::cli
