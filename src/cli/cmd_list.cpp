/*
 * Prints a document's notes, filtered and ordered, as tab-separated lines or as a JSON array. The
 * command line fills ListOptions; runList then opens the document, sets the order and the filter
 * on the session, and reads the outcome from the session's note list, so no sorting or filtering
 * is done here. Settings left out stay empty optionals, which keeps "not given" apart from a real
 * value. Both output forms walk the same arranged notes, but a missing text or date is null in
 * JSON and an empty field in a line.
 */
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CliDocument.h"
#include "Commands.h"
#include "core/filter/NoteFilter.h"
#include "core/filter/NoteSorting.h"
#include "core/model/FilteringArrayController.h"
#include "core/storage/Records.h"
#include "core/util/CivilDate.h"

namespace quillet::cli {
namespace {

using Json = nlohmann::ordered_json;

// "2024-03-07T10:00:00.000Z" (UTC, milliseconds); none for no date or one too far out to print.
std::optional<std::string> dateText(const Value& v) {
    const Date* date = v.asDate();
    if (!date) return std::nullopt;
    // The conversion can itself give none, so a stored date may still come out as missing.
    return isoDateWithMilliseconds(*date);
}

Json optionalJson(const std::optional<std::string>& s) {
    return s ? Json(*s) : Json(nullptr);
}

// Follows the note's category reference to the name in one step; the result is empty when the path
// leads to no string.
std::optional<std::string> categoryName(const Record& note) {
    return note.valueForKeyPath("categoryPtr.cat_category").stringValue();
}

// One field of a text line: tabs, line breaks and backslashes escaped, so a note is one line.
std::string field(const std::optional<std::string>& s) {
    std::string out;
    // A missing value and an empty string both give an empty field, so the number of tabs in a
    // line stays the same.
    if (!s) return out;
    for (char c : *s) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            // The backslash has to be escaped as well, or a title holding a backslash followed by
            // "t" would look the same as one holding a tab.
            case '\\':
                out += "\\\\";
                break;
            default:
                out += c;
        }
    }
    return out;
}

struct ListOptions {
    std::string file;
    std::optional<std::string> search, category, sort;
    // Optional because 0 is a valid comparison and could not stand for "not given".
    std::optional<int> compare;
    bool json = false;
};

// "KEY" or "KEY:desc" (also "KEY:asc").
std::pair<std::string, bool> parseSort(const std::string& spec) {
    // Without a colon the whole text is the column and the order is ascending; "name:desc" gives
    // "name" and false. The split is at the first colon, so "name:" fails with an empty direction
    // and "name:desc:asc" with the direction "desc:asc".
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
    // Checked with or without a direction; an empty column, as in ":desc", is refused here.
    if (column != "name" && column != "category" && column != "creationDate" &&
        column != "modificationDate") {
        throw Failure{kExitUsage, "--sort: unknown column \"" + column +
                                      "\" (name, category, creationDate, modificationDate)"};
    }
    return {column, ascending};
}

void runList(const ListOptions& o) {
    std::optional<std::pair<std::string, bool>> sort;
    // Parsed before the document is opened, so a mistyped --sort gives status 2 even when the file
    // is unreadable too.
    if (o.sort) sort = parseSort(*o.sort);

    CliServices services;
    DocumentSession doc(services.context());
    openDocumentOrFail(doc, o.file);

    NoteSortOrder& order = doc.noteSortOrder;
    // Set ahead of both ordering calls below, so the chosen comparison is in place when they run.
    // The reader holds its own copy of the number and does not depend on the options staying
    // alive.
    if (o.compare) {
        const std::int64_t value = *o.compare;
        order.setPreferenceReader([value] { return value; });
    }
    // An explicit --sort takes the place of the remembered order for this run only, as the
    // document is not saved.
    if (sort) {
        order.orderByColumnWithIdentifierAscending(sort->first, sort->second);
    } else {
        order.applyRememberedOrder();
    }

    NoteFilter& filter = doc.noteFilter;
    // Options that were not given are passed on as empty optionals. Both criteria are set before
    // setFilterPredicate is called, so it sees the two together.
    filter.setCategoryString(o.category);
    filter.setSearchText(o.search);
    filter.setFilterPredicate();

    // Read only after the order and the filter are set; an earlier walk would not reflect the
    // options.
    const FilteringArrayController& notes = doc.noteList;
    if (o.json) {
        Json out = Json::array();
        for (const auto& note : notes.arrangedObjects()) {
            Json j;
            j["name"] = optionalJson(note->stringForKey(key::name));
            j["category"] = optionalJson(categoryName(*note));
            j["creationDate"] = optionalJson(dateText(note->get(key::creationDate)));
            j["modificationDate"] = optionalJson(dateText(note->get(key::modificationDate)));
            j["isEditable"] = note->boolForKey(key::isEditable);
            out.push_back(std::move(j));
        }
        // Invalid UTF-8 in a hostile file is replaced, never a reason to fail half-way.
        std::cout << out.dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
        return;
    }
    for (const auto& note : notes.arrangedObjects()) {
        std::cout << field(note->stringForKey(key::name)) << '\t' << field(categoryName(*note)) << '\t'
                  << dateText(note->get(key::creationDate)).value_or("") << '\t'
                  << dateText(note->get(key::modificationDate)).value_or("") << '\t'
                  << (note->boolForKey(key::isEditable) ? "editable" : "locked") << '\n';
    }
}

const CommandRegistration reg(150, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand(
        "list",
        "Print a document's notes as its note table shows them: filtered, then ordered.\n"
        "One line per note: title, category, creation date, modification date, editable or\n"
        "locked, separated by tabs (tabs, line breaks and backslashes escaped as \\t \\n \\\\).");
    auto o = std::make_shared<ListOptions>();
    cmd->add_option("FILE", o->file, "the document (.quilx)")->required();
    cmd->add_option("--search", o->search, "only notes whose title or text contains TEXT, ignoring case");
    cmd->add_option("--category", o->category, "only notes of the category named NAME (exact)");
    cmd->add_option("--sort", o->sort,
                    "order by name, category, creationDate or modificationDate; append :desc to reverse "
                    "(default: the order remembered in the document)");
    cmd->add_option("--compare", o->compare,
                    "text comparison for name and category: 0 character order, 1 localised, 2 localised "
                    "ignoring case (default: the tableSortCompare preference)")
        ->check(CLI::Range(0, 2));
    cmd->add_flag("--json", o->json, "print a JSON array");
    cmd->callback([o] { runList(*o); });
});

}  // namespace
}  // namespace quillet::cli
