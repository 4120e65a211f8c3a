/*
 * Registers the add subcommand, which stores one more note in a document and prints its line. The
 * callback reads the input note in full before it opens the document, so a bad input ends the
 * command with the document untouched. It then opens FILE or starts a new document, adds the note,
 * drains the main queue and saves. The line is printed after the save, so an address on standard
 * output belongs to a note that was stored.
 */
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "CliDocument.h"
#include "Commands.h"
#include "NoteOutput.h"
#include "core/model/NoteImport.h"

namespace quillet::cli {
namespace {

struct AddOptions {
    std::string file;
    std::string input = "-";
    // Optional tells an option not given from one given empty: an empty --title replaces the
    // input's title, while an empty --category is refused.
    std::optional<std::string> title, category, format;
};

std::optional<NoteInputFormat> formatNamed(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    if (*name == "md") return NoteInputFormat::Markdown;
    if (*name == "html") return NoteInputFormat::Html;
    if (*name == "rtf") return NoteInputFormat::Rtf;
    // The option's check lets four names through, so what remains here is "txt".
    return NoteInputFormat::Text;
}

const CommandRegistration reg(145, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand(
        "add",
        "Add one note from a file or standard input and print its line as list does (its address\n"
        "first). Creates FILE if needed.");
    // Shared with the callback, because the options are filled in by the parser after this setup
    // function has returned.
    auto o = std::make_shared<AddOptions>();
    cmd->add_option("FILE", o->file, "the document (.quilx)")->required();
    cmd->add_option("INPUT", o->input, "the note's text: a file, or - for standard input (the default)");
    cmd->add_option("--title", o->title,
                    "the note's title (default: the Markdown front matter's or the HTML page's, else the "
                    "file's name, else Untitled)");
    cmd->add_option("--category", o->category, "file it under this category (created when missing)");
    cmd->add_option("--format", o->format,
                    "how to read INPUT: txt, md, html or rtf (default: by the file's extension, md for .md; "
                    "standard input: rtf when it is RTF, else txt)")
        ->check(CLI::IsMember({"txt", "md", "html", "rtf"}));
    cmd->callback([o] {
        requireDocumentFile(o->file, "add");
        if (o->category && o->category->empty()) throw Failure{kExitUsage, "--category needs a name"};
        requireInputsExist({o->input});
        InputNote in = readInputNote(o->input, formatNamed(o->format));
        if (!in.note) throw Failure{kExitBadFile, inputName(o->input) + ": not added (" + in.failure + ")"};
        ImportedNote note = std::move(*in.note);
        if (o->title) note.title = *o->title;
        if (o->category) note.category = *o->category;

        CliServices services;
        DocumentSession doc(services.context());
        services.attach(doc);
        std::error_code ec;
        // The answer is kept because it decides twice: whether to open the file, and whether the
        // save may overwrite.
        const bool exists = std::filesystem::exists(o->file, ec);
        if (exists) {
            openDocumentOrFail(doc, o->file);
        } else {
            doc.addCategoryIfCategoryIsEmpty();
        }
        doc.noteList.setSelectionIndexes({});
        addImportedNotes(doc, {std::move(note)});
        // Work waiting on the queue has to run before the save for its changes to be in the file.
        services.mainQueue.drain();

        SaveOptions options;
        options.overwrite = exists;
        saveDocumentOrFail(doc, o->file, options);
        // Built after the note is added, since the addresses cover the list they are made from.
        const NoteAddresses addresses(doc.document().notes);
        // Relies on the new note being stored last: after three notes it has index 3.
        const std::size_t index = doc.document().notes.size() - 1;
        std::cout << noteLine(addresses, index, *doc.document().notes[index]) << "\n";
    });
});

}  // namespace
}  // namespace quillet::cli
