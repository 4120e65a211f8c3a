/*
 * Removes one or more notes from a document and prints their lines. It works in strict phases:
 * resolve the addresses, collect the records and their lines, remove, save, print. A bad address
 * therefore stops the command while the document is still untouched.
 */
#include <algorithm>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CliDocument.h"
#include "Commands.h"
#include "NoteOutput.h"
#include "core/model/NoteInput.h"

namespace quillet::cli {
namespace {

struct RemoveOptions {
    std::string file;
    std::vector<std::string> notes;
};

const CommandRegistration reg(170, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand(
        "rm",
        "Remove notes from a document and print the line of each removed note as list showed it.\n"
        "Every address is looked up before anything is removed: one that names no note removes none.");
    auto o = std::make_shared<RemoveOptions>();
    cmd->add_option("FILE", o->file, "the document (.quilx)")->required();
    cmd->add_option("--note", o->notes,
                    "the notes: indexes in the stored note list (from 0) or ids; one or more")
        ->required();
    cmd->callback([o] {
        requireDocumentFile(o->file, "rm");
        CliServices services;
        DocumentSession doc(services.context());
        services.attach(doc);
        openDocumentOrFail(doc, o->file);
        const NoteAddresses addresses(doc.document().notes);
        std::vector<std::size_t> indexes;
        for (const auto& address : o->notes) indexes.push_back(noteIndexOrFail(addresses, address, o->file));
        // The same note may be named twice, by index and by id. Sorting puts equal indexes side by
        // side, which std::unique needs: 4, 1, 4 becomes 1, 4.
        std::sort(indexes.begin(), indexes.end());
        indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());

        RecordArray gone;
        std::string lines;
        for (std::size_t index : indexes) {
            // Records are collected before the removal because the indexes describe the list as it
            // was; the line is built here for the same reason.
            gone.push_back(doc.document().notes[index]);
            lines += noteLine(addresses, index, *gone.back()) + "\n";
        }
        removeNotes(doc, gone);
        services.mainQueue.drain();
        saveDocumentOrFail(doc, o->file);
        // Printed only after the save, so a failed save does not report notes as removed.
        std::cout << lines;
    });
});

}  // namespace
}  // namespace quillet::cli
