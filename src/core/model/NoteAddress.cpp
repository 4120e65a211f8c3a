/*
 * Builds, in one pass over the stored notes, the tables that translate between a note, its index
 * and its printable id. Lookups read only these tables, so they describe the list as it was at
 * construction; after the list changes, a new object is needed.
 */
#include "core/model/NoteAddress.h"

#include <charconv>

#include "core/util/CivilDate.h"

namespace quillet {

std::string baseNoteId(const Record& note) {
    if (const Date* date = note.get(key::creationDate).asDate()) {
        if (auto text = isoDateWithMilliseconds(*date)) return *text;
    }
    return "undated";
}

NoteAddresses::NoteAddresses(const RecordArray& notes) {
    ids_.reserve(notes.size());
    byId_.reserve(notes.size());
    byRecord_.reserve(notes.size());
    std::unordered_map<std::string, std::size_t> seen;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        std::string id = notes[i] ? baseNoteId(*notes[i]) : std::string("undated");
        const std::size_t count = ++seen[id];
        if (count > 1) id += "~" + std::to_string(count);
        byId_.emplace(id, i);
        ids_.push_back(std::move(id));
        // A null entry still takes an id, which keeps ids_ parallel to the stored list; only the
        // lookup by record leaves it out.
        if (notes[i]) byRecord_.emplace(notes[i].get(), i);
    }
}

std::optional<std::size_t> NoteAddresses::indexOf(const Record* note) const {
    auto it = byRecord_.find(note);
    if (it == byRecord_.end()) return std::nullopt;
    return it->second;
}

std::optional<std::size_t> NoteAddresses::find(std::string_view address) const {
    if (!address.empty() && address.find_first_not_of("0123456789") == std::string_view::npos) {
        std::size_t index = 0;
        auto [end, ec] = std::from_chars(address.data(), address.data() + address.size(), index);
        // A number too large for size_t fails to parse and gives none, as does "5" in a list of
        // five.
        if (ec != std::errc() || end != address.data() + address.size() || index >= ids_.size())
            return std::nullopt;
        return index;
    }
    auto it = byId_.find(std::string(address));
    if (it == byId_.end()) return std::nullopt;
    return it->second;
}

}  // namespace quillet
