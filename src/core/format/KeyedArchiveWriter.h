#pragma once

// Writes a value graph as a keyed archive in binary property-list form straight to bytes, in
// the macOS archiver's layout: `$objects` numbered as the graph is walked (an object before its
// members, equal immutable leaves and one class entry per class shared), then the property list
// numbered depth-first from its top with equal leaves written once, smallest widths.
//
// No property-list objects are built on the way: the graph is walked once to number the
// archive's objects, and its `$objects` twice more, once to number the property list's objects
// and once to write them from the first byte to the last. Strings and data are hashed where they
// lie to find equal ones, never copied but into the output.

#include <cstdint>
#include <span>

#include "core/value/Value.h"

namespace quillet {

// Where an archive's bytes go while they are written: pieces in file order.
class ArchiveOutput {
  public:
    virtual ~ArchiveOutput() = default;
    // Takes the next piece: `piece` is left empty (with room the output may hand back, to be
    // filled next). False stops the writing.
    virtual bool append(Bytes& piece) = 0;
};

// Writes the archive of `root` to `output` in pieces of about `pieceSize` bytes (a piece holds at
// least one whole object of `$objects`). Returns the archive's size, or -1 when the output failed.
std::int64_t writeKeyedArchive(const Value& root, ArchiveOutput& output, std::size_t pieceSize = 1 << 20);

}  // namespace quillet
