#pragma once

// Ordering of records by key path. Text is compared in one of three ways (character order, the
// user's locale, the user's locale ignoring case); every other kind of value in its natural
// order. Sorting works on precomputed keys (collation keys for localised text), so the cost of
// a sort is one key per record plus byte comparisons, and keys are reused between sorts while
// the value they came from stays the same.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/value/Value.h"

namespace quillet {

using RecordArray = std::vector<RecordPtr>;

enum class TextComparison {
    Plain,                     // code unit by code unit, case-sensitive, not localised
    Localized,                 // as lists shown to the user, case-sensitive
    LocalizedCaseInsensitive,  // as lists shown to the user, ignoring letter case
};

// The comparison chosen by the integer preference value: 0 plain, 1 localised, anything else
// localised ignoring case.
TextComparison textComparisonForPreference(std::int64_t value);

struct SortDescriptor {
    std::string key;  // key path on a record, e.g. "categoryPtr.cat_category"
    bool ascending = true;
    TextComparison comparison = TextComparison::Plain;

    bool operator==(const SortDescriptor&) const = default;
};

// Remembers the sort keys made for each record, so that sorting again after a keystroke or an
// edit only makes keys for values that changed. A cache entry is reused only when the value it
// was made from is still the same, so a stale entry never yields a wrong order.
class SortKeyCache {
  public:
    SortKeyCache();
    ~SortKeyCache();
    SortKeyCache(const SortKeyCache&) = delete;
    SortKeyCache& operator=(const SortKeyCache&) = delete;

    void clear();
    std::size_t size() const;

  private:
    friend bool sortOrder(const RecordArray&, const std::vector<SortDescriptor>&, SortKeyCache&,
                          std::vector<std::uint32_t>&, bool, const std::function<void(std::size_t)>&);
    friend bool reorderAfterChanges(const RecordArray&, const std::vector<SortDescriptor>&, SortKeyCache&,
                                    std::vector<std::uint32_t>&, std::uint64_t);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Orders `records` by the descriptors, the first deciding first. A record without a value for a
// key comes before every record with one when ascending, after them when descending. Records
// that compare equal keep their relative order.
void sortRecords(RecordArray& records, const std::vector<SortDescriptor>& descriptors, SortKeyCache& cache);

// The same order as a permutation: on return `order` lists indexes of `records` in sorted
// order. Pass the previous result back in: when it still holds, it is only checked (no sort),
// and records that compare equal keep their places in it. Any `order` that is not a
// permutation of the right size starts from the records' own order. `orderIsPrevious` says
// that `order` came from the last call with these records and descriptors and this cache: then
// it is not even checked when no value changed. `visit`, when set, is called with each index
// right after that record's keys were read (while the record is at hand in memory). Returns
// false when `order` was already right.
bool sortOrder(const RecordArray& records, const std::vector<SortDescriptor>& descriptors,
               SortKeyCache& cache, std::vector<std::uint32_t>& order, bool orderIsPrevious = false,
               const std::function<void(std::size_t)>& visit = {});

// Brings `order`, the last result of sortOrder for these records, descriptors and cache, made
// at the record change count `since`, up to date with the records changed since, reading only
// those: each one whose sort key changed is taken out and put back where sortOrder would put
// it. Returns false, leaving `order` as it was, when that cannot be told from the records'
// change log (too many changes, a change reaching the order through another record, a value
// changed unseen): sortOrder must then be asked.
bool reorderAfterChanges(const RecordArray& records, const std::vector<SortDescriptor>& descriptors,
                         SortKeyCache& cache, std::vector<std::uint32_t>& order, std::uint64_t since);

// Compares two values as one descriptor would (negative, 0, positive; ascending sense).
int compareValues(const Value& a, const Value& b, TextComparison comparison);

}  // namespace quillet
