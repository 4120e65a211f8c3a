/*
 * Prints the notes of a document in table order, as tab-separated lines or a JSON array. The
 * options are turned into settings of the session's own sort order and filter, and the result is
 * read back from the session's note list. Addresses come from the stored list instead, so
 * filtering and sorting change which rows appear and where, but not the index printed with a note.
 * The document is never saved.
 */
#include <iostream>

#include "CliDocument.h"
#include "Commands.h"
#include "NoteOutput.h"
#include "core/filter/NoteFilter.h"
#include "core/filter/NoteSorting.h"
#include "core/model/FilteringArrayController.h"
#include "core/storage/Records.h"

namespace quillet::cli {
namespace {

struct ListOptions {
    std::string file;
    // An unset value means the option was not given: without a sort the remembered order applies,
    // and without a comparison the preference reader is left as it is.
    std::optional<std::string> search, category, sort;
    std::optional<int> compare;
    bool json = false;
};

// "KEY" or "KEY:desc" (also "KEY:asc").
std::pair<std::string, bool> parseSort(const std::string& spec) {
    // The text is split at the first colon: "name:desc" gives name and false, and "name" alone
    // gives name and true. "name:" is refused, because its direction is empty, and so is
    // "name:desc:asc", whose direction is "desc:asc".
    std::string column = spec;
    bool ascending = true;
    if (auto colon = spec.find(':'); colon != std::string::npos) {
        column = spec.substr(0, colon);
        const std::string dir = spec.substr(colon + 1);
        if (dir == "desc") {
            ascending = false;
        } else if (dir != "asc") {
            throw Failure{kExitUsage, "--sort: unknown direction \"" + dir + "\" (use :desc or :asc)"};
        }
    }
    // The match is exact, case included, so "Name" is refused. This runs after the direction
    // check, so a spec with both parts wrong is reported for its direction.
    if (column != "name" && column != "category" && column != "creationDate" &&
        column != "modificationDate") {
        throw Failure{kExitUsage, "--sort: unknown column \"" + column +
                                      "\" (name, category, creationDate, modificationDate)"};
    }
    return {column, ascending};
}

void runList(const ListOptions& o) {
    // Parsed before the document is opened, so a mistyped --sort is reported without reading any
    // input.
    std::optional<std::pair<std::string, bool>> sort;
    if (o.sort) sort = parseSort(*o.sort);

    CliServices services;
    DocumentSession doc(services.context());
    openDocumentOrFail(doc, o.file);

    NoteSortOrder& order = doc.noteSortOrder;
    if (o.compare) {
        const std::int64_t value = *o.compare;
        // Captured by value, so the reader does not depend on this function's locals. It is put in
        // place before either ordering call below, and the parser has already limited the number
        // to 0, 1 or 2.
        order.setPreferenceReader([value] { return value; });
    }
    if (sort) {
        order.orderByColumnWithIdentifierAscending(sort->first, sort->second);
    } else {
        order.applyRememberedOrder();
    }

    NoteFilter& filter = doc.noteFilter;
    filter.setCategoryString(o.category);
    filter.setSearchText(o.search);
    // Called after both texts are set, so that the predicate is built from the two together.
    filter.setFilterPredicate();

    const FilteringArrayController& notes = doc.noteList;
    // Numbers the whole stored list: if the filter leaves only the third stored note, its line
    // shows index 2, which is the index that other commands accept.
    const NoteAddresses addresses(doc.document().notes);
    if (o.json) {
        Json out = Json::array();
        // Notes are looked up by pointer and the answer is dereferenced unchecked, which relies on
        // the arranged notes being the same objects as the stored ones.
        for (const auto& note : notes.arrangedObjects())
            out.push_back(noteSummaryJson(addresses, *addresses.indexOf(note.get()), *note));
        std::cout << jsonText(out) << "\n";
        return;
    }
    for (const auto& note : notes.arrangedObjects())
        std::cout << noteLine(addresses, *addresses.indexOf(note.get()), *note) << '\n';
}

const CommandRegistration reg(150, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand(
        "list",
        "Print a document's notes as its note table shows them: filtered, then ordered.\n"
        "One line per note: index, id (see Note addresses in quillet-cli --help), title, category,\n"
        "creation date, modification date, editable or locked, separated by tabs (tabs, line breaks,\n"
        "backslashes and other control characters escaped as \\t \\n \\\\ \\u001b).");
    auto o = std::make_shared<ListOptions>();
    cmd->add_option("FILE", o->file, "the document (.quilx), - for standard input")->required();
    cmd->add_option("--search", o->search, "only notes whose title or text contains TEXT, ignoring case");
    cmd->add_option("--category", o->category, "only notes of the category named NAME (exact)");
    cmd->add_option("--sort", o->sort,
                    "order by name, category, creationDate or modificationDate; append :desc to reverse "
                    "(default: the order remembered in the document)");
    cmd->add_option("--compare", o->compare,
                    "text comparison for name and category: 0 character order, 1 localised, 2 localised "
                    "ignoring case (default: the tableSortCompare preference)")
        ->check(CLI::Range(0, 2));
    cmd->add_flag("--json", o->json,
                  "print a JSON array of objects: index, id, name, category, creationDate, modificationDate, "
                  "isEditable");
    cmd->callback([o] { runList(*o); });
});

}  // namespace
}  // namespace quillet::cli
