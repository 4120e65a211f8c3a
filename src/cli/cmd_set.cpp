/*
 * Changes the title, category or lock of one note and prints the resulting line. The options are
 * gathered into a single NoteChange and applied by one changeNote call. The document's own edited
 * state, not the options given, then decides whether it is saved.
 */
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "CliDocument.h"
#include "Commands.h"
#include "NoteOutput.h"
#include "core/model/NoteInput.h"

namespace quillet::cli {
namespace {

struct SetOptions {
    std::string file;
    std::string note;
    // An unset value means the option was not given, and it is passed on unset to the change.
    std::optional<std::string> title, category;
    bool lock = false, unlock = false;
};

const CommandRegistration reg(175, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand(
        "set",
        "Change a note's title, category or lock and print its line as list does. A locked note keeps\n"
        "its title unless --unlock is given too. Nothing is saved when nothing changes.");
    auto o = std::make_shared<SetOptions>();
    cmd->add_option("FILE", o->file, "the document (.quilx)")->required();
    cmd->add_option("--note", o->note, "the note: its index in the stored note list (from 0) or its id")
        ->required();
    cmd->add_option("--title", o->title, "the new title");
    cmd->add_option("--category", o->category, "file it under this category (created when missing)");
    auto* lock = cmd->add_flag("--lock", o->lock, "prevent editing the note");
    // The parser refuses both flags together, so at most one of the two assignments to
    // change.editable below takes effect; with neither flag it keeps its initial value.
    cmd->add_flag("--unlock", o->unlock, "allow editing the note")->excludes(lock);
    cmd->callback([o] {
        requireDocumentFile(o->file, "set");
        // Tells an empty name from a missing option, and does so before the document is opened.
        if (o->category && o->category->empty()) throw Failure{kExitUsage, "--category needs a name"};
        CliServices services;
        DocumentSession doc(services.context());
        services.attach(doc);
        openDocumentOrFail(doc, o->file);
        const NoteAddresses addresses(doc.document().notes);
        const std::size_t index = noteIndexOrFail(addresses, o->note, o->file);
        const RecordPtr note = doc.document().notes[index];

        NoteChange change;
        change.title = o->title;
        change.category = o->category;
        if (o->lock) change.editable = false;
        if (o->unlock) change.editable = true;
        std::string why;
        // Title and unlocking travel in the same call, which is what lets a locked note be renamed
        // when --unlock is given too.
        if (!changeNote(doc, note, change, why)) throw Failure{kExitBadFile, "note " + o->note + ": " + why};
        services.mainQueue.drain();
        // Checked after the queue has been drained, so that changes made by queued work count as
        // well.
        if (doc.document().isDocumentEdited()) saveDocumentOrFail(doc, o->file);
        // The addresses are built afresh from the changed list, but the index is reused, which
        // relies on the note keeping its place there.
        std::cout << noteLine(NoteAddresses(doc.document().notes), index, *note) << "\n";
    });
});

}  // namespace
}  // namespace quillet::cli
