#include "filter/SortDescriptor.h"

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

struct Key {
    Rank rank = kNone;
    double number = 0;
    std::string_view bytes;  // plain: the UTF-8 text; localised: the collation key
};

int compareKeys(const Key& a, const Key& b, bool plainText) {
    if (a.rank != b.rank) return a.rank < b.rank ? -1 : 1;
    switch (a.rank) {
        case kNumber:
        case kDate:
            return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
        case kString:
            return plainText ? comparePlainUtf8(a.bytes, b.bytes) : compareBytes(a.bytes, b.bytes);
        default:
            return 0;
    }
}

}  // namespace

struct SortKeyCache::Impl {
    struct Entry {
        std::string source;
        std::string key;
    };
    struct Table {
        std::string keyPath;
        TextComparison comparison;
        std::unordered_map<const Record*, Entry> entries;
    };
    std::deque<Table> tables;  // deque: a table stays put while others are added

    Table& table(const SortDescriptor& d) {
        for (auto& t : tables) {
            if (t.keyPath == d.key && t.comparison == d.comparison) return t;
        }
        tables.push_back({d.key, d.comparison, {}});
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

void sortRecords(RecordArray& records, const std::vector<SortDescriptor>& descriptors, SortKeyCache& cache) {
    if (descriptors.empty() || records.size() < 2) return;
    const std::size_t n = records.size(), d = descriptors.size();

    // Keys laid out record by record; views point into the records or into the cache, neither
    // of which changes while we sort.
    std::vector<Key> keys(n * d);
    std::vector<bool> plain(d);
    for (std::size_t j = 0; j < d; ++j) {
        const SortDescriptor& desc = descriptors[j];
        icu::Collator* coll = collatorFor(desc.comparison);
        plain[j] = coll == nullptr;
        SortKeyCache::Impl::Table* table = coll ? &cache.impl_->table(desc) : nullptr;
        for (std::size_t i = 0; i < n; ++i) {
            Key& k = keys[i * d + j];
            const Value& v = records[i]->valueForKeyPath(desc.key);
            k.rank = rankOf(v);
            switch (k.rank) {
                case kNumber:
                    k.number = v.toDouble();
                    break;
                case kDate:
                    k.number = v.asDate()->seconds;
                    break;
                case kString: {
                    const std::string& s = *v.asString();
                    if (!table) {
                        k.bytes = s;
                        break;
                    }
                    auto& e = table->entries[records[i].get()];
                    if (e.key.empty() || e.source != s) {
                        e.source = s;
                        e.key = collationKey(*coll, s);
                    }
                    k.bytes = e.key;
                    break;
                }
                default:
                    break;
            }
        }
    }

    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        for (std::size_t j = 0; j < d; ++j) {
            int c = compareKeys(keys[a * d + j], keys[b * d + j], plain[j]);
            if (c != 0) return descriptors[j].ascending ? c < 0 : c > 0;
        }
        return false;
    });
    RecordArray sorted;
    sorted.reserve(n);
    for (std::size_t i : order) sorted.push_back(std::move(records[i]));
    records = std::move(sorted);

    // Drop entries of records that are gone once they outnumber the live ones.
    for (auto& t : cache.impl_->tables) {
        if (t.entries.size() <= 2 * n + 64) continue;
        std::unordered_map<const Record*, SortKeyCache::Impl::Entry> kept;
        kept.reserve(n);
        for (const auto& r : records) {
            auto it = t.entries.find(r.get());
            if (it != t.entries.end()) kept.emplace(it->first, std::move(it->second));
        }
        t.entries = std::move(kept);
    }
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
