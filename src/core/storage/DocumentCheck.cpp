/*
 * Turns the bytes of a document into a report: the archive is decoded, its appversion picks a row
 * of rules, and then lists, categories, links, counts and window layout are checked in that order.
 * Undecodable bytes, a root that is no dictionary and a too high appversion end the check at once.
 * After that, findings gather in one shared vector. A list or list entry of the wrong kind also
 * sets a fatal flag, which becomes Invalid at the very end, so a report may be Ok and still name
 * problems.
 */
#include "core/storage/DocumentCheck.h"

#include <map>
#include <unordered_map>

#include "core/format/KeyedArchive.h"
#include "core/storage/LegacyVersions.h"

namespace quillet {

namespace {

std::string describeKind(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::None:
            return "nothing";
        case Value::Kind::Bool:
            return "a boolean";
        case Value::Kind::Int:
        case Value::Kind::UInt:
            return "an integer";
        case Value::Kind::Real:
            return "a real number";
        case Value::Kind::Date:
            return "a date";
        case Value::Kind::Data:
            return "data";
        case Value::Kind::String:
            return "a string";
        case Value::Kind::List:
            return "an array";
        case Value::Kind::Map:
            return "a dictionary";
        case Value::Kind::Reference:
            return "a reference";
        case Value::Kind::Rect:
            return "a rectangle";
        case Value::Kind::Object:
            return "an object of class " + v.asObject()->className();
    }
    return "a value";
}

// The records of a stored list; problems for the list itself and for entries that are no records.
std::vector<RecordPtr> records(const Record& root, std::string_view listKey, std::string_view what,
                               std::vector<std::string>& problems, bool& fatal) {
    std::vector<RecordPtr> out;
    const Value& v = root.get(listKey);
    // A missing list is no problem and gives no records, while a value of another kind is fatal.
    if (v.isNone()) return out;
    auto list = v.asList();
    if (!list) {
        problems.push_back(std::string(listKey) + " is " + describeKind(v) + ", not an array");
        fatal = true;
        return out;
    }
    // A bad entry is reported by its place in the stored list, counted from 1, and the loop goes
    // on, so one pass names each bad entry.
    for (std::size_t i = 0; i < list->items.size(); ++i) {
        if (auto r = list->items[i].asMap()) {
            out.push_back(std::move(r));
        } else {
            problems.push_back(std::string(what) + " " + std::to_string(i + 1) + " is " +
                               describeKind(list->items[i]) + ", not a dictionary");
            fatal = true;
        }
    }
    return out;
}

// Index 0 with the name Work gives: category 1 ("Work"). Without a string under nameKey the number
// stands alone.
std::string label(const Record& r, std::string_view what, std::size_t index, std::string_view nameKey) {
    std::string s = std::string(what) + " " + std::to_string(index + 1);
    if (auto name = r.stringForKey(nameKey)) s += " (\"" + *name + "\")";
    return s;
}

// A dictionary passes in both forms, without a look at its contents. An archived colour object
// passes only when archivedForm is set and colorFromArchivedObject can convert it; being an object
// is not enough.
void checkColor(const Record& cat, std::string_view colorKey, const std::string& who, bool archivedForm,
                std::vector<std::string>& problems) {
    const Value& v = cat.get(colorKey);
    if (v.isNone()) {
        problems.push_back(who + " has no " + std::string(colorKey));
        return;
    }
    if (v.asMap()) return;
    if (archivedForm) {
        if (auto object = v.asObject(); object && colorFromArchivedObject(*object)) return;
        problems.push_back(who + ": " + std::string(colorKey) + " is not a readable colour");
        return;
    }
    problems.push_back(who + ": " + std::string(colorKey) + " is " + describeKind(v) +
                       ", not a colour dictionary");
}

// Layout parts may be absent, and a wrong kind is reported but leaves the status alone, since no
// fatal flag is passed in.
void checkLayout(const Record& layout, std::vector<std::string>& problems) {
    for (std::string_view k : {"windowFrame", "splitLeftFrame", "splitRightFrame"}) {
        const Value& v = layout.get(k);
        if (!v.isNone() && !v.asRect()) {
            problems.push_back("OSXPlatformDictionary: " + std::string(k) + " is " + describeKind(v) +
                               ", not a rectangle");
        }
    }
    for (std::string_view k : {"columnSizes", "columnVisibilities"}) {
        const Value& v = layout.get(k);
        if (!v.isNone() && !v.asList()) {
            problems.push_back("OSXPlatformDictionary: " + std::string(k) + " is " + describeKind(v) +
                               ", not an array");
        }
    }
}

}  // namespace

DocumentCheckReport checkDocumentData(std::span<const std::uint8_t> bytes, Value* decoded) {
    using Status = ReadResult::Status;
    using Categories = LegacyVersionRow::Categories;
    DocumentCheckReport report;
    auto& problems = report.problems;

    Value rootValue;
    // Hands the archive over on every way out, after the last use of it.
    struct HandOver {
        // A reference to rootValue, which must therefore be declared before handOver: locals are
        // destroyed in reverse order, so the move runs while rootValue still exists and after
        // root, notes and categories are gone. The early returns for bad archives go through it
        // too, and a null decoded skips the move.
        Value& from;
        Value* to;
        ~HandOver() {
            if (to) *to = std::move(from);
        }
    } handOver{rootValue, decoded};
    std::string error;
    if (!decodeKeyedArchive(bytes, rootValue, error)) {
        report.status = Status::Invalid;
        problems.push_back("not a keyed archive (" + error + ")");
        return report;
    }
    RecordPtr root = rootValue.asMap();
    if (!root) {
        report.status = Status::Invalid;
        problems.push_back("the archive's root object is " + describeKind(rootValue) + ", not a dictionary");
        return report;
    }

    report.appversion = root->unsignedForKey("appversion");
    // Checked before the rules are looked up, so a newer file gets no further findings and its
    // counts stay 0.
    if (report.appversion > Document::kFormatVersion) {
        report.status = Status::NewerRelease;
        problems.push_back("written by a newer release (" + std::to_string(report.appversion) + ")");
        return report;
    }
    const LegacyVersionRow row = legacyVersionRow(report.appversion);
    // An unknown number and a missing appversion both end in this row; contains tells them apart
    // for the message. The check goes on with the notes, but the categories are skipped.
    if (row.categories == Categories::Fallback) {
        problems.push_back(root->contains("appversion")
                               ? "release number " + std::to_string(report.appversion) +
                                     " is unknown: the file is read as the oldest format and its categories "
                                     "are not read"
                               : "no appversion: the file is read as the oldest format and its categories "
                                 "are not read");
    }

    // Shared by both calls of records, which set it but do not clear it, so a bad note list still
    // counts after good categories.
    bool fatal = false;
    auto notes = records(*root, "contentArray", "note", problems, fatal);
    std::vector<RecordPtr> categories;
    if (row.categories != Categories::Fallback)
        categories = records(*root, "categoryArray", "category", problems, fatal);
    report.noteCount = notes.size();
    report.categoryCount = categories.size();

    const bool byName = row.link == LegacyVersionRow::Link::ByName;
    const bool renumbered = row.categories == Categories::AncientAdjustment;

    // Categories: identifiers and colours.
    std::map<std::int64_t, std::size_t> firstWithID;
    for (std::size_t i = 0; i < categories.size(); ++i) {
        const Record& cat = *categories[i];
        const std::string who = label(cat, "category", i, "cat_category");
        if (!cat.stringForKey("cat_category")) problems.push_back(who + " has no name");
        if (!renumbered) {
            std::int64_t id = cat.intForKey("cat_uniqueID");
            // Zero and negative identifiers are reported and kept out of firstWithID, so they do
            // not show up as repeats as well.
            if (id <= 0) {
                problems.push_back(who + " has no valid cat_uniqueID (" + std::to_string(id) + ")");
            } else if (auto [it, inserted] = firstWithID.emplace(id, i); !inserted) {
                // With identifiers 4, 7, 4 the third emplace finds the 4 already there, keeps
                // index 0, and the message names category 1.
                problems.push_back(who + " repeats the identifier " + std::to_string(id) + " of category " +
                                   std::to_string(it->second + 1) + "; its notes go to the earlier one");
            }
        }
        if (row.categories == Categories::AsStored || row.categories == Categories::ColourConversion) {
            const bool archived = row.categories == Categories::ColourConversion;
            checkColor(cat, "cat_backColor", who, archived, problems);
            checkColor(cat, "cat_textColor", who, archived, problems);
        }
    }

    // Links and counts.
    std::vector<std::int64_t> linked(categories.size(), 0);
    // emplace leaves an existing key alone, so of two categories with the same identifier or name
    // the first gets the links, as the message about repeats says.
    std::unordered_map<std::int64_t, std::size_t> indexByID;
    std::unordered_map<std::string, std::size_t> indexByName;
    for (std::size_t c = 0; c < categories.size(); ++c) {
        indexByID.emplace(categories[c]->intForKey("cat_uniqueID"), c);
        if (auto name = categories[c]->stringForKey("cat_category")) indexByName.emplace(*name, c);
    }
    auto findCategory = [&](const Record& note) -> std::ptrdiff_t {
        if (byName) {
            auto name = note.stringForKey("cat_category");
            if (!name) return -1;
            auto it = indexByName.find(*name);
            return it == indexByName.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
        }
        auto it = indexByID.find(note.intForKey("cat_uniqueID"));
        return it == indexByID.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    };
    // In the Fallback row the category list is empty, and without this test each note with a
    // category would be reported as pointing nowhere.
    if (row.categories != Categories::Fallback) {
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const Record& note = *notes[i];
            auto c = findCategory(note);
            if (c >= 0) {
                ++linked[static_cast<std::size_t>(c)];
                continue;
            }
            const std::string who = label(note, "note", i, "name");
            // A note that names no category, or has identifier 0, is simply without one and gives
            // no finding.
            if (byName) {
                auto name = note.stringForKey("cat_category");
                if (name)
                    problems.push_back(who + " names the category \"" + *name + "\", which does not exist");
            } else if (std::int64_t id = note.intForKey("cat_uniqueID"); id != 0) {
                problems.push_back(who + " refers to category " + std::to_string(id) +
                                   ", which does not exist");
            }
        }
        if (!renumbered) {
            for (std::size_t c = 0; c < categories.size(); ++c) {
                const Record& cat = *categories[c];
                // A category without a stored count makes no claim to compare. With 5 stored and
                // three notes linked, the finding says it claims 5 notes but 3 refer to it.
                if (!cat.contains("cat_howManyUsingThis")) continue;
                std::int64_t stored = cat.intForKey("cat_howManyUsingThis");
                if (stored != linked[c]) {
                    problems.push_back(label(cat, "category", c, "cat_category") + " claims " +
                                       std::to_string(stored) + " notes but " + std::to_string(linked[c]) +
                                       " refer to it");
                }
            }
        }
    }

    if (row.layout == LegacyVersionRow::Layout::PlatformDictionary) {
        const Value& layout = root->get("OSXPlatformDictionary");
        if (auto map = layout.asMap()) {
            checkLayout(*map, problems);
        } else if (!layout.isNone()) {
            problems.push_back("OSXPlatformDictionary is " + describeKind(layout) + ", not a dictionary");
        }
    }

    // Set last so that the checks above have added their findings even for a file that the lists
    // already made invalid.
    if (fatal) report.status = Status::Invalid;
    return report;
}

}  // namespace quillet
