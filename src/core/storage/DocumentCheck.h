#pragma once

// A thorough look at a document file: everything the reader would refuse, and everything it would
// quietly repair or drop (links to no category, wrong counts, duplicate identifiers).

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/storage/Document.h"

namespace quillet {

struct DocumentCheckReport {
    // Invalid: the reader refuses the file; NewerRelease: a newer release wrote it.
    ReadResult::Status status = ReadResult::Status::Ok;
    std::uint64_t appversion = 0;
    std::size_t noteCount = 0;
    std::size_t categoryCount = 0;
    // One sentence per finding; empty when the file is sound.
    std::vector<std::string> problems;

    bool fine() const { return status == ReadResult::Status::Ok && problems.empty(); }
};

// `decoded`, when set, receives what was read of the archive (its root value), so that the caller
// decides when it is let go: a tool about to exit need not take a large document apart.
DocumentCheckReport checkDocumentData(std::span<const std::uint8_t> bytes, Value* decoded = nullptr);

}  // namespace quillet
