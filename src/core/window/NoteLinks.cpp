/*
 * Builds addresses that point at notes and finds the notes again, by creation time first and by
 * title where the address has no date. The same title folding serves the lookup by title and the
 * completion list, so both ignore case in the same way.
 */
#include "core/window/NoteLinks.h"

#include "core/filter/NoteSearch.h"
#include "core/storage/Records.h"
#include "core/util/CivilDate.h"
#include "core/util/PercentEncoding.h"

namespace quillet {

namespace {

// A missing date and a value that is not a date both give none, which never equals a date taken
// from a link.
std::optional<std::int64_t> createdMilliseconds(const Record& note) {
    const Value* v = note.find(key::creationDate);
    const Date* d = v ? v->asDate() : nullptr;
    if (!d) return std::nullopt;
    return unixMillisecondsOfDate(*d);
}

std::string titleOf(const Record& note) {
    return note.stringForKey(key::name).value_or(std::string());
}

}  // namespace

std::string noteLinkAddress(const Record& note) {
    const Value* v = note.find(key::creationDate);
    const Date* d = v ? v->asDate() : nullptr;
    const std::optional<std::string> iso = d ? isoDateWithMilliseconds(*d) : std::nullopt;
    // A date that cannot be written in ISO form is treated like a missing one.
    if (!iso) return {};
    std::string address = std::string(kNoteLinkPrefix) + "created=" + *iso;
    const std::string title = titleOf(note);
    if (!title.empty()) address += "&title=" + percentEncoded(title);
    return address;
}

RecordPtr noteForLink(const RecordArray& notes, std::string_view address) {
    const std::optional<NoteLinkTarget> target = parseNoteLink(address);
    if (!target) return nullptr;
    if (!target->createdMilliseconds) return noteTitled(notes, target->title);
    RecordPtr first;
    for (const RecordPtr& note : notes) {
        if (!note || createdMilliseconds(*note) != target->createdMilliseconds) continue;
        // Titles are compared exactly here. If two notes share the millisecond and the link's
        // title fits neither, because of a rename for instance, the first of them is returned.
        if (target->title.empty() || titleOf(*note) == target->title) return note;
        if (!first) first = note;
    }
    return first;
}

std::vector<RecordPtr> notesForTitleCompletion(const RecordArray& notes, std::string_view typed,
                                               std::size_t limit) {
    const std::string needle = foldForSearch(typed);
    std::vector<RecordPtr> starting, containing;
    for (const RecordPtr& note : notes) {
        if (!note) continue;
        const std::string title = titleOf(*note);
        if (title.empty()) continue;
        const std::string folded = foldForSearch(title);
        const std::size_t at = findFolded(folded, needle);
        if (at == 0)
            starting.push_back(note);
        else if (at != std::string::npos)
            containing.push_back(note);
    }
    // Cut only after joining, since a late prefix match outranks earlier ones: "book" with a limit
    // of 1 picks "Books" even when "My book" comes first.
    starting.insert(starting.end(), containing.begin(), containing.end());
    if (starting.size() > limit) starting.resize(limit);
    return starting;
}

RecordPtr noteTitled(const RecordArray& notes, std::string_view title) {
    const std::string wanted = foldForSearch(title);
    // The test for an empty title keeps untitled notes, whose title reads as empty, from matching.
    for (const RecordPtr& note : notes)
        if (note && !wanted.empty() && foldForSearch(titleOf(*note)) == wanted) return note;
    return nullptr;
}

}  // namespace quillet
