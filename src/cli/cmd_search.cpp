/*
 * Finds the notes that contain a text and shows the place where each one holds it. The session's
 * filter selects the notes and its remembered order arranges them; this code then works out the
 * context of each match from the note's body. Text lines are printed as the loop goes, while JSON
 * is gathered and printed at the end.
 */
#include <iostream>
#include <memory>
#include <string>

#include "CliDocument.h"
#include "Commands.h"
#include "NoteOutput.h"
#include "core/filter/SearchContext.h"
#include "core/text/Body.h"

namespace quillet::cli {
namespace {

struct SearchOptions {
    std::string file;
    std::string text;
    bool json = false;
};

const CommandRegistration reg(155, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand(
        "search",
        "Find the notes whose title or text contains TEXT, ignoring case, as the window's search\n"
        "field does, in the order the note table shows them. One line per note: index, id, title\n"
        "and the line of its text that holds TEXT (cut around it when long; empty when only the title\n"
        "holds it), separated by tabs and escaped as list does. Exit status 0 also when nothing is found.");
    auto o = std::make_shared<SearchOptions>();
    cmd->add_option("FILE", o->file, "the document (.quilx), - for standard input")->required();
    cmd->add_option("TEXT", o->text, "what to look for: exact text, blanks included, no patterns")
        ->required();
    cmd->add_flag("--json", o->json,
                  "print a JSON array of objects: index, id, name, category, creationDate, modificationDate, "
                  "isEditable, context");
    cmd->callback([o] {
        CliServices services;
        DocumentSession doc(services.context());
        openDocumentOrFail(doc, o->file);
        doc.noteSortOrder.applyRememberedOrder();
        // No category is set, so the search text is the only condition given here. It has to be
        // set before the predicate is built.
        doc.noteFilter.setSearchText(o->text);
        doc.noteFilter.setFilterPredicate();

        const NoteAddresses addresses(doc.document().notes);
        Json out = Json::array();
        for (const auto& note : doc.noteList.arrangedObjects()) {
            // The position in the stored list and not the row in the result, so it can be passed
            // on as a note address.
            const std::size_t index = *addresses.indexOf(note.get());
            // A note without a body can still match by its title; its context is then an empty
            // string.
            auto body = note->get(key::dataBody).asData();
            const std::string context =
                body ? searchContext(plainTextOfBody(ByteView(body->data(), body->size())), o->text)
                     : std::string();
            if (o->json) {
                Json j = noteSummaryJson(addresses, index, *note);
                j["context"] = context;
                out.push_back(std::move(j));
            } else {
                // Title and context go through lineField, so a tab or line break inside them
                // cannot add a column or a row. A missing title prints as an empty column.
                std::cout << index << '\t' << addresses.id(index) << '\t'
                          << lineField(note->stringForKey(key::name).value_or("")) << '\t'
                          << lineField(context) << '\n';
            }
        }
        // With no match this still prints an array, an empty one, while the text form prints
        // nothing.
        if (o->json) std::cout << jsonText(out) << "\n";
    });
});

}  // namespace
}  // namespace quillet::cli
