#pragma once

// Records are scattered over the heap, each with its entry table, entries and texts in blocks of
// their own; fetching those of the records a few steps ahead (each step once the one before has
// arrived) keeps a pass over a long list from waiting on memory at every record.

#include <algorithm>
#include <cstddef>
#include <string>

#include "core/value/Value.h"

namespace quillet {

inline void prefetchRecordsAhead(const std::vector<RecordPtr>& list, std::size_t i) {
    constexpr std::size_t kRecord = 32, kTable = 22, kEntries = 14, kStrings = 7;
    const std::size_t n = list.size();
    if (i + kRecord < n && list[i + kRecord]) __builtin_prefetch(list[i + kRecord].get());
    if (i + kTable < n && list[i + kTable]) list[i + kTable]->prefetchEntryTable();
    if (i + kEntries < n && list[i + kEntries]) {
        const auto& entries = list[i + kEntries]->entries();
        const char* p = reinterpret_cast<const char*>(entries.data());
        const std::size_t bytes = std::min<std::size_t>(entries.size() * sizeof(entries[0]), 512);
        for (std::size_t off = 0; off < bytes; off += 64) __builtin_prefetch(p + off);
    }
    if (i + kStrings < n && list[i + kStrings]) {
        std::size_t seen = 0;
        for (const auto& e : list[i + kStrings]->entries()) {
            if (++seen > 6) break;
            if (const std::string* s = e.second.asString()) __builtin_prefetch(s->data());
        }
    }
}

}  // namespace quillet
