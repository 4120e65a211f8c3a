#include "core/filter/SortDescriptor.h"

#include "core/filter/ParallelFor.h"
#include "core/value/RecordPrefetch.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <numeric>
#include <string_view>

namespace quillet {

TextComparison textComparisonForPreference(std::int64_t value) {
    if (value == 0) return TextComparison::Plain;
    if (value == 1) return TextComparison::Localized;
    return TextComparison::LocalizedCaseInsensitive;
}

namespace {

// Order of value kinds against each other; within a kind values compare by content.
enum Rank : std::uint8_t { kNone = 0, kNumber, kDate, kString, kOther };

Rank rankOf(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::None:
            return kNone;
        case Value::Kind::Bool:
        case Value::Kind::Int:
        case Value::Kind::UInt:
        case Value::Kind::Real:
            return kNumber;
        case Value::Kind::Date:
            return kDate;
        case Value::Kind::String:
            return kString;
        default:
            return kOther;
    }
}

// UTF-8 byte order is code point order; text compared character by character follows UTF-16
// code units, which differ only in that U+E000..U+FFFF (lead bytes EE, EF) sort after the
// supplementary planes (lead bytes F0..F4). Lifting those two lead bytes past F4 at the first
// difference gives UTF-16 order without converting.
int comparePlainUtf8(std::string_view a, std::string_view b) {
    auto [ia, ib] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    if (ia == a.end()) return ib == b.end() ? 0 : -1;
    if (ib == b.end()) return 1;
    auto lift = [](unsigned char c) -> unsigned { return c == 0xEE || c == 0xEF ? c + 7u : c; };
    unsigned ca = lift(static_cast<unsigned char>(*ia)), cb = lift(static_cast<unsigned char>(*ib));
    return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

int compareBytes(std::string_view a, std::string_view b) {
    int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// The user's locale for collation. The C/POSIX locale (ICU's en_US_POSIX) collates in code
// point order, which is not what a list shown to a user should do: it gets the root order.
icu::Locale collationLocale() {
    icu::Locale loc = icu::Locale::getDefault();
    if (std::string_view(loc.getVariant()) == "POSIX") return icu::Locale::getRoot();
    return loc;
}

// One collator per localised comparison, made for the current locale on first use.
icu::Collator* collatorFor(TextComparison comparison) {
    static std::unique_ptr<icu::Collator> sensitive, insensitive;
    static bool made = false;
    if (!made) {
        made = true;
        const icu::Locale loc = collationLocale();
        UErrorCode status = U_ZERO_ERROR;
        sensitive.reset(icu::Collator::createInstance(loc, status));
        if (U_FAILURE(status)) sensitive.reset();
        status = U_ZERO_ERROR;
        insensitive.reset(icu::Collator::createInstance(loc, status));
        if (U_FAILURE(status)) {
            insensitive.reset();
        } else {
            // Secondary strength: accents count, letter case does not.
            insensitive->setStrength(icu::Collator::SECONDARY);
        }
        if (sensitive) sensitive->setStrength(icu::Collator::TERTIARY);
    }
    switch (comparison) {
        case TextComparison::Localized:
            return sensitive.get();
        case TextComparison::LocalizedCaseInsensitive:
            return insensitive.get();
        case TextComparison::Plain:
            break;
    }
    return nullptr;
}

std::string collationKey(icu::Collator& coll, const std::string& utf8) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(utf8);
    std::string key(std::max<std::size_t>(16, u.length() * 4u + 16u), '\0');
    int32_t n = coll.getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), static_cast<int32_t>(key.size()));
    if (n > static_cast<int32_t>(key.size())) {
        key.assign(static_cast<std::size_t>(n), '\0');
        n = coll.getSortKey(u, reinterpret_cast<uint8_t*>(key.data()), n);
    }
    key.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return key;
}

// The first eight bytes of a byte string as a big-endian number, so that most comparisons
// are one integer comparison without touching the bytes themselves. `lift` applies the
// UTF-16 adjustment of comparePlainUtf8 byte by byte, which keeps the order of the prefixes.
std::uint64_t prefixOf(std::string_view bytes, bool lift) {
    std::uint64_t p = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        unsigned c = i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u;
        if (lift && (c == 0xEE || c == 0xEF)) c += 7;
        p = (p << 8) | c;
    }
    return p;
}

struct Key {
    Rank rank = kNone;
    double number = 0;
    std::uint64_t prefix = 0;
    std::string_view bytes;  // plain: the UTF-8 text; localised: the collation key
};

// Reads one value's key, and the fingerprint the cache compares (for text its hash and length,
// for numbers and dates their bits). Reads only the value.
void readKey(const Value& v, bool plainText, Key& k, std::size_t& hash, std::size_t& size) {
    k.rank = rankOf(v);
    hash = 0;
    size = 0;
    switch (k.rank) {
        case kNumber:
            k.number = v.toDouble();
            std::memcpy(&hash, &k.number, sizeof hash);
            break;
        case kDate:
            k.number = v.asDate()->seconds;
            std::memcpy(&hash, &k.number, sizeof hash);
            break;
        case kString: {
            const std::string& s = *v.asString();
            hash = std::hash<std::string_view>{}(s);
            size = s.size();
            if (plainText) {
                k.bytes = s;
                k.prefix = prefixOf(s, true);
            }
            break;
        }
        default:
            break;
    }
}

int compareKeys(const Key& a, const Key& b, bool plainText) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    switch (a.rank) {
        case kNumber:
        case kDate:
            return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        case kString:
            if (a.prefix != b.prefix) return a.prefix < b.prefix ? -1 : 1;
            return plainText ? comparePlainUtf8(a.bytes, b.bytes) : compareBytes(a.bytes, b.bytes);
        default:
            return 0;
    }
}

}  // namespace

struct SortKeyCache::Impl {
    static constexpr std::uint32_t kNoEntry = UINT32_MAX;
    struct Entry {
        const Record* record = nullptr;
        std::uint32_t next = kNoEntry;  // asked for after this one last time
        bool made = false;
        Rank rank = kNone;
        std::uint64_t prefix = 0;
        // Fingerprint of the value the key was made from (checking it reads only the record):
        // for text its hash and length, for numbers and dates their bits.
        std::size_t sourceHash = 0;
        std::size_t sourceSize = 0;
        std::string key;  // collation key (localised comparisons only)
    };
    struct Table {
        std::string keyPath;
        TextComparison comparison;
        std::vector<Entry> entries;
        std::unordered_map<const Record*, std::uint32_t> index;
        std::uint32_t last = kNoEntry;
        // The list the last pass saw and the entry of each of its records: the same list again
        // needs neither hashing nor a walk through the entries.
        std::vector<const Record*> lastRecords;
        std::vector<std::uint32_t> lastSlots;

        // The entries of every record of the list, made where missing (null records: none).
        const std::vector<std::uint32_t>& slotsFor(const RecordArray& records) {
            const std::size_t n = records.size();
            const bool same = lastRecords.size() == n &&
                              std::equal(records.begin(), records.end(), lastRecords.begin(),
                                         [](const RecordPtr& r, const Record* p) { return r.get() == p; });
            if (!same) {
                lastRecords.resize(n);
                lastSlots.resize(n);
                for (std::size_t i = 0; i < n; ++i) {
                    lastRecords[i] = records[i].get();
                    if (!records[i]) {
                        lastSlots[i] = kNoEntry;
                        continue;
                    }
                    auto [it, added] =
                        index.try_emplace(records[i].get(), static_cast<std::uint32_t>(entries.size()));
                    if (added) {
                        entries.emplace_back();
                        entries.back().record = records[i].get();
                    }
                    lastSlots[i] = it->second;
                }
            }
            return lastSlots;
        }

        // Sorting passes go over lists in much the same order each time, so the entry after
        // the last one is usually the one wanted and no hashing is needed.
        Entry& entryFor(const Record* r) {
            std::uint32_t at = kNoEntry;
            if (last != kNoEntry) {
                const std::uint32_t predicted = entries[last].next;
                if (predicted != kNoEntry && entries[predicted].record == r) at = predicted;
            }
            if (at == kNoEntry) {
                auto [it, added] = index.try_emplace(r, static_cast<std::uint32_t>(entries.size()));
                if (added) {
                    entries.emplace_back();
                    entries.back().record = r;
                }
                at = it->second;
                if (last != kNoEntry) entries[last].next = at;
            }
            last = at;
            return entries[at];
        }

        void prune(const RecordArray& live) {
            if (entries.size() <= 2 * live.size() + 64) return;
            std::vector<Entry> kept;
            std::unordered_map<const Record*, std::uint32_t> idx;
            for (const auto& r : live) {
                auto it = index.find(r.get());
                if (it == index.end() || idx.count(r.get())) continue;
                idx.emplace(r.get(), static_cast<std::uint32_t>(kept.size()));
                kept.push_back(std::move(entries[it->second]));
                kept.back().next = kNoEntry;
            }
            entries = std::move(kept);
            index = std::move(idx);
            last = kNoEntry;
            lastRecords.clear();
            lastSlots.clear();
        }
    };
    std::deque<Table> tables;  // deque: a table stays put while others are added

    Table& table(const SortDescriptor& d) {
        for (auto& t : tables) {
            if (t.keyPath == d.key && t.comparison == d.comparison) return t;
        }
        tables.push_back({d.key, d.comparison, {}, {}, kNoEntry, {}, {}});
        return tables.back();
    }
};

SortKeyCache::SortKeyCache() : impl_(std::make_unique<Impl>()) {}
SortKeyCache::~SortKeyCache() = default;
void SortKeyCache::clear() {
    impl_->tables.clear();
}
std::size_t SortKeyCache::size() const {
    std::size_t n = 0;
    for (const auto& t : impl_->tables) n += t.entries.size();
    return n;
}

namespace {
// Lists this long have their keys read on a few threads.
constexpr std::size_t kParallelMinimum = 8192;
constexpr std::size_t kSortThreads = 3;
}  // namespace

namespace {

// Breaks of an order that are mended by moving records rather than sorting.
constexpr std::size_t kFewBreaks = 4;
// Changes to records after which an order is mended from the records' change log.
constexpr std::size_t kFewChanges = 16;

// Takes the records on either side of each break out of `order`; when the rest is in order,
// puts each back where the stable sort of the whole would put it (after the equal records that
// came before it in `order`, before those after it) and returns true. Otherwise leaves `order`
// as it was and returns false.
// Takes the records at `outAt` (ascending positions) out of `order` and puts each back where the
// stable sort would; with `check`, only when the rest is in order.
template <class Before>
bool reinsert(std::vector<std::uint32_t>& order, const std::vector<std::size_t>& outAt, Before before,
              bool check) {
    // The rest, with each one's position in the old order (for ties).
    std::vector<std::uint32_t> rest;
    std::vector<std::uint32_t> restAt;
    rest.reserve(order.size());
    restAt.reserve(order.size());
    for (std::size_t i = 0, k = 0; i < order.size(); ++i) {
        if (k < outAt.size() && outAt[k] == i) {
            ++k;
            continue;
        }
        rest.push_back(order[i]);
        restAt.push_back(static_cast<std::uint32_t>(i));
    }
    for (std::size_t i = 1; check && i < rest.size(); ++i)
        if (before(rest[i], rest[i - 1])) return false;
    for (std::size_t at : outAt) {
        const std::uint32_t record = order[at];
        // Among the records it ties with, it goes by its old position.
        const auto first = std::lower_bound(rest.begin(), rest.end(), record,
                                            [&](std::uint32_t a, std::uint32_t b) { return before(a, b); });
        const auto last = std::upper_bound(first, rest.end(), record,
                                           [&](std::uint32_t a, std::uint32_t b) { return before(a, b); });
        const auto fromAt = restAt.begin() + (first - rest.begin());
        const auto toAt = restAt.begin() + (last - rest.begin());
        const auto place = std::upper_bound(fromAt, toAt, static_cast<std::uint32_t>(at));
        const std::ptrdiff_t where = place - restAt.begin();
        rest.insert(rest.begin() + where, record);
        restAt.insert(restAt.begin() + where, static_cast<std::uint32_t>(at));
    }
    order = std::move(rest);
    return true;
}

template <class Before>
bool reinsertFew(std::vector<std::uint32_t>& order, const std::vector<std::size_t>& breaks, Before before) {
    std::vector<std::size_t> outAt;  // positions in `order`, ascending
    for (std::size_t b : breaks) {
        if (outAt.empty() || outAt.back() != b - 1) outAt.push_back(b - 1);
        outAt.push_back(b);
    }
    return reinsert(order, outAt, before, true);
}

}  // namespace

bool sortOrder(const RecordArray& records, const std::vector<SortDescriptor>& descriptors,
               SortKeyCache& cache, std::vector<std::uint32_t>& order, bool orderIsPrevious,
               const std::function<void(std::size_t)>& visit) {
    const std::size_t n = records.size(), d = descriptors.size();
    if (order.size() != n) {
        order.resize(n);
        std::iota(order.begin(), order.end(), std::uint32_t{0});
        orderIsPrevious = false;
    }
    if (d == 0 || n < 2) {
        if (visit) {
            for (std::size_t i = 0; i < n; ++i) visit(i);
        }
        return false;
    }

    // Keys are made in the records' own order (the order the cache and memory hold them in);
    // views point into the records or into the cache, neither of which changes while we sort.
    std::vector<Key> keys(n * d);
    std::vector<bool> plain(d);
    bool changed = false;
    // Reads one value's key, and the fingerprint the cache compares (for text its hash and
    // length, for numbers and dates their bits). Reads only the value.
    // Brings the entry up to date with the value read into `k`.
    // The records whose keys changed, while they are few.
    std::vector<std::uint32_t> changedRecords;
    auto update = [&](SortKeyCache::Impl::Entry& e, const Value& v, icu::Collator* coll, const Key& k,
                      std::size_t hash, std::size_t size, std::size_t i) {
        if (e.made && e.rank == k.rank && e.sourceHash == hash && e.sourceSize == size) return;
        changed = true;
        if (changedRecords.size() <= kFewBreaks &&
            (changedRecords.empty() || changedRecords.back() != static_cast<std::uint32_t>(i)))
            changedRecords.push_back(static_cast<std::uint32_t>(i));
        e.made = true;
        e.rank = k.rank;
        e.sourceHash = hash;
        e.sourceSize = size;
        if (coll && k.rank == kString) {
            e.key = collationKey(*coll, *v.asString());
            e.prefix = prefixOf(e.key, false);
        } else {
            e.key.clear();
        }
    };
    for (std::size_t j = 0; j < d; ++j) {
        const SortDescriptor& desc = descriptors[j];
        icu::Collator* coll = collatorFor(desc.comparison);
        plain[j] = coll == nullptr;
        SortKeyCache::Impl::Table& table = cache.impl_->table(desc);
        // A long list without a visitor has its values read on a few threads; key paths through
        // other records stay on this one (the steps share those records' reference counts).
        if (!visit && n >= kParallelMinimum && desc.key.find('.') == std::string::npos) {
            const std::vector<std::uint32_t>& slots = table.slotsFor(records);
            std::vector<char> stale(n, 0);
            parallelFor(n, kSortThreads, 1024, [&](std::size_t begin, std::size_t end, std::size_t) {
                for (std::size_t i = begin; i < end; ++i) {
                    prefetchRecordsAhead(records, i);
                    if (!records[i]) continue;
                    Key& k = keys[i * d + j];
                    std::size_t hash, size;
                    readKey(records[i]->valueForKeyPath(desc.key), !coll, k, hash, size);
                    const auto& e = table.entries[slots[i]];
                    if (!e.made || e.rank != k.rank || e.sourceHash != hash || e.sourceSize != size) {
                        stale[i] = 1;
                    } else if (coll && k.rank == kString) {
                        k.prefix = e.prefix;
                        k.bytes = e.key;
                    }
                }
            });
            // New keys are made here: the entries do not move any more, so views of them hold.
            for (std::size_t i = 0; i < n; ++i) {
                if (!stale[i]) continue;
                Key& k = keys[i * d + j];
                const Value& v = records[i]->valueForKeyPath(desc.key);
                std::size_t hash, size;
                readKey(v, !coll, k, hash, size);
                auto& e = table.entries[slots[i]];
                update(e, v, coll, k, hash, size, i);
                if (coll && k.rank == kString) {
                    k.prefix = e.prefix;
                    k.bytes = e.key;
                }
            }
            continue;
        }
        std::vector<std::uint32_t> entryOf;
        if (coll) entryOf.assign(n, SortKeyCache::Impl::kNoEntry);
        for (std::size_t i = 0; i < n; ++i) {
            prefetchRecordsAhead(records, i);
            Key& k = keys[i * d + j];
            if (!records[i]) {
                if (j == 0 && visit) visit(i);
                continue;
            }
            const Value& v = records[i]->valueForKeyPath(desc.key);
            auto& e = table.entryFor(records[i].get());
            std::size_t hash, size;
            readKey(v, !coll, k, hash, size);
            update(e, v, coll, k, hash, size, i);
            if (coll && k.rank == kString) {
                k.prefix = e.prefix;
                entryOf[i] = static_cast<std::uint32_t>(&e - table.entries.data());
            }
            if (j == 0 && visit) visit(i);
        }
        // Entries may have moved while the table grew: point at them only now.
        if (coll) {
            for (std::size_t i = 0; i < n; ++i) {
                if (entryOf[i] != SortKeyCache::Impl::kNoEntry)
                    keys[i * d + j].bytes = table.entries[entryOf[i]].key;
            }
        }
    }
    for (auto& t : cache.impl_->tables) t.prune(records);
    // The same records with the same values as when `order` was made: it still holds.
    if (orderIsPrevious && !changed) return false;

    auto before = [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t j = 0; j < d; ++j) {
            int c = compareKeys(keys[a * d + j], keys[b * d + j], plain[j]);
            if (c != 0) return descriptors[j].ascending ? c < 0 : c > 0;
        }
        return false;
    };
    // Only a permutation can be checked; anything else starts afresh.
    std::vector<bool> seen(n);
    bool permutation = true;
    for (std::uint32_t i : order) {
        if (i >= n || seen[i]) {
            permutation = false;
            break;
        }
        seen[i] = true;
    }
    if (!permutation) std::iota(order.begin(), order.end(), std::uint32_t{0});
    // Where the order breaks. An edit of one record (a rename) breaks it in one place or two:
    // the few records there are taken out and put back where they belong, which is what the
    // stable sort would do, at the cost of two passes instead of a sort of the whole list.
    if (permutation && orderIsPrevious && changedRecords.size() <= kFewBreaks) {
        // The last order with a few keys changed: the rest is in order without a look.
        std::sort(changedRecords.begin(), changedRecords.end());
        changedRecords.erase(std::unique(changedRecords.begin(), changedRecords.end()), changedRecords.end());
        std::vector<std::size_t> outAt;
        for (std::size_t i = 0; i < n; ++i)
            if (std::binary_search(changedRecords.begin(), changedRecords.end(), order[i]))
                outAt.push_back(i);
        if (reinsert(order, outAt, before, false)) return true;
    }
    std::vector<std::size_t> breaks;
    if (permutation) {
        for (std::size_t i = 1; i < n && breaks.size() <= kFewBreaks; ++i)
            if (before(order[i], order[i - 1])) breaks.push_back(i);
        if (breaks.empty()) return false;
        if (breaks.size() <= kFewBreaks && reinsertFew(order, breaks, before)) return true;
    }
    std::stable_sort(order.begin(), order.end(), before);
    return true;
}

bool reorderAfterChanges(const RecordArray& records, const std::vector<SortDescriptor>& descriptors,
                         SortKeyCache& cache, std::vector<std::uint32_t>& order, std::uint64_t since) {
    const std::size_t n = records.size(), d = descriptors.size();
    if (order.size() != n || d == 0) return false;
    const std::optional<std::vector<Record::Change>> changes = Record::changesSince(since, kFewChanges);
    if (!changes) return false;
    // A key path through other records (a note's category name) is changed by changes to those
    // records too: then every changed record must be one of the list's.
    bool throughOthers = false;
    std::vector<std::size_t> firstKeys;
    for (const SortDescriptor& desc : descriptors) {
        const std::size_t dot = desc.key.find('.');
        throughOthers = throughOthers || dot != std::string::npos;
        firstKeys.push_back(Record::keyHash(std::string_view(desc.key).substr(0, dot)));
    }
    struct Changed {
        const Record* record;
        bool reorders;              // a key the order reads changed
        std::size_t at = SIZE_MAX;  // in `records`
    };
    std::vector<Changed> changed;
    for (const Record::Change& c : *changes) {
        const bool reorders = c.keyHash == Record::kEveryKey ||
                              std::find(firstKeys.begin(), firstKeys.end(), c.keyHash) != firstKeys.end();
        if (!reorders && !throughOthers) continue;
        auto same = std::find_if(changed.begin(), changed.end(),
                                 [&](const Changed& x) { return x.record == c.record; });
        if (same == changed.end()) {
            changed.push_back({c.record, reorders});
        } else {
            same->reorders = same->reorders || reorders;
        }
    }
    if (changed.empty()) return true;
    for (std::size_t i = 0; i < n; ++i) {
        const Record* r = records[i].get();
        for (Changed& c : changed) {
            if (c.record != r) continue;
            // A record listed twice has two places to mend: the whole order is made again.
            if (c.at != SIZE_MAX) return false;
            c.at = i;
        }
    }
    // A changed record the list does not hold changes nothing, unless the order reads it.
    for (const Changed& c : changed) {
        if (c.at == SIZE_MAX && throughOthers) return false;
    }

    // The keys of the records that changed are made now; the others are read from the cache as
    // the last sort left it, each checked against its value.
    std::vector<icu::Collator*> colls(d);
    std::vector<SortKeyCache::Impl::Table*> tables(d);
    for (std::size_t j = 0; j < d; ++j) {
        colls[j] = collatorFor(descriptors[j].comparison);
        tables[j] = &cache.impl_->table(descriptors[j]);
    }
    std::vector<std::size_t> outAt;
    for (const Changed& c : changed) {
        if (c.at == SIZE_MAX || !c.reorders) continue;
        for (std::size_t j = 0; j < d; ++j) {
            if (!colls[j]) continue;
            const Value& v = records[c.at]->valueForKeyPath(descriptors[j].key);
            auto& e = tables[j]->entryFor(records[c.at].get());
            Key k;
            std::size_t hash, size;
            readKey(v, false, k, hash, size);
            e.made = true;
            e.rank = k.rank;
            e.sourceHash = hash;
            e.sourceSize = size;
            e.key = k.rank == kString ? collationKey(*colls[j], *v.asString()) : std::string();
            e.prefix = prefixOf(e.key, false);
        }
        const auto pos = std::find(order.begin(), order.end(), static_cast<std::uint32_t>(c.at));
        if (pos == order.end()) return false;
        outAt.push_back(static_cast<std::size_t>(pos - order.begin()));
    }
    if (outAt.empty()) return true;
    std::sort(outAt.begin(), outAt.end());

    bool stale = false;
    auto keyOf = [&](std::uint32_t i, std::size_t j, Key& k) {
        if (!records[i]) {
            k = Key{};
            return;
        }
        const Value& v = records[i]->valueForKeyPath(descriptors[j].key);
        std::size_t hash, size;
        readKey(v, !colls[j], k, hash, size);
        if (!colls[j] || k.rank != kString) return;
        const auto& index = tables[j]->index;
        const auto it = index.find(records[i].get());
        const SortKeyCache::Impl::Entry* e = it == index.end() ? nullptr : &tables[j]->entries[it->second];
        if (!e || !e->made || e->rank != k.rank || e->sourceHash != hash || e->sourceSize != size) {
            stale = true;  // changed unseen: only a whole sort can tell
            return;
        }
        k.prefix = e->prefix;
        k.bytes = e->key;
    };
    auto before = [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t j = 0; j < d && !stale; ++j) {
            Key ka, kb;
            keyOf(a, j, ka);
            keyOf(b, j, kb);
            const int c = compareKeys(ka, kb, colls[j] == nullptr);
            if (c != 0) return descriptors[j].ascending ? c < 0 : c > 0;
        }
        return false;
    };
    std::vector<std::uint32_t> next = order;
    reinsert(next, outAt, before, false);
    if (stale) return false;
    order = std::move(next);
    return true;
}

void sortRecords(RecordArray& records, const std::vector<SortDescriptor>& descriptors, SortKeyCache& cache) {
    if (descriptors.empty() || records.size() < 2) return;
    std::vector<std::uint32_t> order;
    if (!sortOrder(records, descriptors, cache, order, false)) return;
    RecordArray sorted;
    sorted.reserve(records.size());
    for (std::uint32_t i : order) sorted.push_back(std::move(records[i]));
    records = std::move(sorted);
}

int compareValues(const Value& a, const Value& b, TextComparison comparison) {
    Key ka, kb;
    std::string sa, sb;
    icu::Collator* coll = collatorFor(comparison);
    auto fill = [&](const Value& v, Key& k, std::string& storage) {
        k.rank = rankOf(v);
        if (k.rank == kNumber) k.number = v.toDouble();
        if (k.rank == kDate) k.number = v.asDate()->seconds;
        if (k.rank == kString) {
            storage = coll ? collationKey(*coll, *v.asString()) : *v.asString();
            k.bytes = storage;
        }
    };
    fill(a, ka, sa);
    fill(b, kb, sb);
    return compareKeys(ka, kb, coll == nullptr);
}

}  // namespace quillet
