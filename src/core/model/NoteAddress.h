#pragma once

// Addresses of the notes of a document, for scripts that list notes and then act on them.
//
// A note has two: its index, its place in the stored note list (from 0; the order of the file,
// not of the note table), and its id, which stays while notes are reordered, added or taken
// out: its creation date as "2024-03-07T10:00:00.000Z" (UTC, milliseconds). Notes whose dates
// read the same get a number after a tilde, counted in stored order: the first keeps the plain
// date, the second is "2024-03-07T10:00:00.000Z~2", the third "~3". A note without a creation
// date (or one too far out to print) has the id "undated", numbered the same way. An id never
// looks like an index, so one argument takes either.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/storage/Records.h"

namespace quillet {

class NoteAddresses {
  public:
    explicit NoteAddresses(const RecordArray& notes);

    std::size_t size() const { return ids_.size(); }
    // The id of the note at `index` in the stored note list.
    const std::string& id(std::size_t index) const { return ids_[index]; }
    // The stored index of the note; none for a note not in the list.
    std::optional<std::size_t> indexOf(const Record* note) const;
    // The stored index an address names: a decimal index, or an id; none when no note has it.
    std::optional<std::size_t> find(std::string_view address) const;

  private:
    std::vector<std::string> ids_;
    std::unordered_map<std::string, std::size_t> byId_;
    std::unordered_map<const Record*, std::size_t> byRecord_;
};

// The id a note's creation date gives before it is made unique ("undated" without one).
std::string baseNoteId(const Record& note);

}  // namespace quillet
