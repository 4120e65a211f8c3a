/*
 * Turns an opened document into a single JSON object with its version, notes, categories and
 * window layout. documentJson gathers the parts from small converters; those for dates, strings,
 * rectangles and colours give null when the value is absent or of another kind, so an odd field
 * shows up as null and does not end the dump. The whole object is built in memory and printed
 * last, so a failure while opening or building leaves standard output empty.
 */
#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "CliDocument.h"
#include "Commands.h"
#include "core/storage/Records.h"
#include "core/text/Body.h"
#include "core/util/CivilDate.h"

namespace quillet::cli {
namespace {

using Json = nlohmann::ordered_json;

// "2024-03-07T10:00:00.000Z"; null for no date or one too far out to print.
Json dateJson(const Value& v) {
    const Date* date = v.asDate();
    if (!date) return nullptr;
    auto text = isoDateWithMilliseconds(*date);
    return text ? Json(*text) : Json(nullptr);
}

// Null keeps a field that holds no string apart from one that holds an empty string, which prints
// as "".
Json stringJson(const Value& v) {
    if (auto s = v.asString()) return *s;
    return nullptr;
}

// The four numbers are x, y, width and height in that order, so a frame 800 by 600 at 10, 20
// prints as 10, 20, 800, 600.
Json rectJson(const Value& v) {
    const Rect* r = v.asRect();
    if (!r) return nullptr;
    return Json::array({r->x, r->y, r->width, r->height});
}

// The older frames are plain rectangles with a flag beside them, so presence has to be passed in:
// a stored frame of zeros prints four zeros, one that was not stored prints null.
Json rectJson(bool present, const Rect& r) {
    if (!present) return nullptr;
    return Json::array({r.x, r.y, r.width, r.height});
}

Json colorJson(const Value& v) {
    auto dict = v.asMap();
    if (!dict) return nullptr;
    // A list of pairs that each begin with a string becomes an object in this library, not an
    // array. The components are printed as read, with no limit put on their range.
    return Json{{"r", dict->doubleForKey(key::r)},
                {"g", dict->doubleForKey(key::g)},
                {"b", dict->doubleForKey(key::b)},
                {"a", dict->doubleForKey(key::a)}};
}

// One note as the dump shows it.
Json noteJson(const NoteAddresses& addresses, std::size_t index, const NoteRecord& note) {
    Json j;
    j["index"] = index;
    j["id"] = addresses.id(index);
    j["name"] = stringJson(note.get(key::name));
    j["creationDate"] = dateJson(note.get(key::creationDate));
    j["modificationDate"] = dateJson(note.get(key::modificationDate));
    j["isEditable"] = note.boolForKey(key::isEditable);
    // Name and ID both come from the category record the note refers to, so both are null when it
    // refers to none.
    RecordPtr cat = note.get(key::categoryPtr).asRecord();
    j["category"] = cat ? stringJson(cat->get(key::cat_category)) : Json(nullptr);
    j["categoryID"] = cat ? Json(cat->intForKey(key::cat_uniqueID)) : Json(nullptr);
    auto body = note.get(key::dataBody).asData();
    // This is the size of the stored body, not the length of its text. A missing body shows 0, the
    // same as an empty one.
    j["bodyBytes"] = body ? body->size() : 0;
    // The body's plain text, attachments as U+FFFC; a body that cannot be decoded has none.
    j["text"] = body ? toUtf8(plainTextOfBody(ByteView(body->data(), body->size()))) : std::string();
    return j;
}

Json categoryJson(const CategoryRecord& cat) {
    Json j;
    j["name"] = stringJson(cat.get(key::cat_category));
    j["id"] = cat.intForKey(key::cat_uniqueID);
    // The count is the number stored in the category record. It is not worked out from the notes,
    // so it can differ from what the notes list shows.
    j["count"] = cat.intForKey(key::cat_howManyUsingThis);
    j["backColor"] = colorJson(cat.get(key::cat_backColor));
    j["textColor"] = colorJson(cat.get(key::cat_textColor));
    return j;
}

// The key names both the field read and the member written, and the flag picks how it is read:
// with "size" and false, an entry named "title" of width 120 gives a name and a size of 120.0.
Json columnEntries(const Value& v, std::string_view valueKey, bool asBool) {
    Json out = Json::array();
    auto list = v.asList();
    // A missing list gives an empty array, not null, so a reader of the dump can loop over it
    // without a test.
    if (!list) return out;
    for (const auto& item : list->items) {
        auto entry = item.asMap();
        // Entries that are not maps are left out, so places in the output need not match places in
        // the stored list.
        if (!entry) continue;
        Json e;
        e["name"] = stringJson(entry->get("name"));
        if (asBool) {
            e[std::string(valueKey)] = entry->boolForKey(valueKey);
        } else {
            e[std::string(valueKey)] = entry->doubleForKey(valueKey);
        }
        out.push_back(std::move(e));
    }
    return out;
}

Json layoutJson(const DocumentSession& doc) {
    // Without a stored layout the whole member is null, whereas legacyLayout below always has its
    // three members, each of which may be null.
    if (!doc.document().storedLayout) return nullptr;
    const Record& layout = *doc.document().storedLayout;
    Json j;
    j["windowFrame"] = rectJson(layout.get("windowFrame"));
    j["splitLeftFrame"] = rectJson(layout.get("splitLeftFrame"));
    j["splitRightFrame"] = rectJson(layout.get("splitRightFrame"));
    j["columnSizes"] = columnEntries(layout.get("columnSizes"), "size", false);
    j["columnVisibilities"] = columnEntries(layout.get("columnVisibilities"), "hidden", true);
    j["latestOrderedColumn"] = stringJson(layout.get("latestOrderedColumn"));
    j["latestOrderedColumnAscending"] = layout.boolForKey("latestOrderedColumnAscending");
    return j;
}

Json documentJson(const DocumentSession& doc) {
    Json j;
    j["appversion"] = doc.document().appversionRead();
    Json notes = Json::array();
    // Made once for the whole list, because an id can depend on the other notes: equal dates are
    // told apart by ~2, ~3 in stored order.
    const NoteAddresses addresses(doc.document().notes);
    for (std::size_t i = 0; i < doc.document().notes.size(); ++i)
        notes.push_back(noteJson(addresses, i, *doc.document().notes[i]));
    j["notes"] = std::move(notes);
    Json categories = Json::array();
    for (const auto& cat : doc.document().categories) categories.push_back(categoryJson(*cat));
    j["categories"] = std::move(categories);
    j["layout"] = layoutJson(doc);
    j["legacyLayout"] = Json{
        {"window", rectJson(doc.document().hasLegacyWindowFrame, doc.document().legacyWindowFrame)},
        {"left", rectJson(doc.document().hasLegacyLeftPaneFrame, doc.document().legacyLeftPaneFrame)},
        {"right", rectJson(doc.document().hasLegacyRightPaneFrame, doc.document().legacyRightPaneFrame)}};
    return j;
}

const CommandRegistration reg(100, [](CLI::App& app, int&) {
    auto* cmd = app.add_subcommand("dump", "Print a document as JSON");
    auto file = std::make_shared<std::string>();
    cmd->add_option("FILE", *file, "the document (.quilx), - for standard input")->required();
    cmd->callback([file] {
        CliServices services;
        DocumentSession doc(services.context());
        openDocumentOrFail(doc, *file);
        // Invalid UTF-8 in a hostile file is replaced, never a reason to fail half-way.
        std::cout << documentJson(doc).dump(2, ' ', false, Json::error_handler_t::replace) << "\n";
    });
});

}  // namespace
}  // namespace quillet::cli
