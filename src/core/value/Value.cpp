/*
 * Stores a value of one of many kinds in a variant, and records as ordered lists of keyed values
 * that are searched from the front. Copies of a record share one entry list until a write, and
 * writes go through own(), which first gives the record a list of its own. Keys mostly point into
 * one process-wide table of texts. Changes are counted and noted in a ring, from which
 * changesSince() tells which records and keys changed after a given count.
 */
#include "core/value/Value.h"

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <ostream>
#include <unordered_set>

namespace quillet {

namespace {

// Joins several lambdas into one visitor for std::visit. A lambda that takes the exact type wins
// over the one taking const auto&, which answers for the remaining kinds.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Converting a double outside the integer's range is undefined in C++, so NaN and both ends are
// answered before the cast.
std::int64_t clampToInt64(double d) {
    if (std::isnan(d)) return 0;
    // 2^63 is exactly representable; anything at or above it saturates.
    if (d >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(d);  // truncates toward zero
}

std::uint64_t clampToUInt64(double d) {
    if (std::isnan(d) || d <= -1.0) {
        // Negative reals read as their truncated signed value reinterpreted, as an integer would.
        return static_cast<std::uint64_t>(clampToInt64(d));
    }
    if (d >= 18446744073709551616.0) return std::numeric_limits<std::uint64_t>::max();
    if (d < 0) return 0;
    return static_cast<std::uint64_t>(d);
}

}  // namespace

// A single lasting instance, so that lookups which return a reference have something to refer to
// when a key is missing.
const Value& noneValue() {
    static const Value none;
    return none;
}

Value Value::boolean(bool b) {
    return Value(Storage(b));
}
Value Value::integer(std::int64_t i) {
    return Value(Storage(i));
}
// A number that fits is stored as signed, so integer(5) and unsignedInteger(5) are equal;
// operator== would otherwise tell them apart by their alternative. Just the values from 2^63 up
// are held as unsigned.
Value Value::unsignedInteger(std::uint64_t u) {
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return Value(Storage(static_cast<std::int64_t>(u)));
    }
    return Value(Storage(u));
}
Value Value::real(double d, bool single) {
    return Value(Storage(RealV{d, single}));
}
Value Value::date(double secondsSince2001) {
    return Value(Storage(Date{secondsSince2001}));
}
Value Value::data(Bytes bytes, bool isMutable) {
    return data(std::make_shared<const Bytes>(std::move(bytes)), isMutable);
}
// A null pointer becomes an empty block, because operator== reads the bytes without a test for
// null.
Value Value::data(std::shared_ptr<const Bytes> bytes, bool isMutable) {
    if (!bytes) bytes = std::make_shared<const Bytes>();
    return isMutable ? Value(Storage(DataV<true>{std::move(bytes)}))
                     : Value(Storage(DataV<false>{std::move(bytes)}));
}
// The flag picks the variant's alternative, so a mutable and an immutable string with the same
// text are not equal. The same holds for data.
Value Value::string(std::string utf8, bool isMutable) {
    auto s = std::make_shared<const std::string>(std::move(utf8));
    return isMutable ? Value(Storage(StringV<true>{std::move(s)}))
                     : Value(Storage(StringV<false>{std::move(s)}));
}
// A null pointer gives the none value, here and in the makers of maps, references and objects
// below. That lets isMutable() and operator== follow a stored list or record pointer untested.
Value Value::list(ListPtr l) {
    return l ? Value(Storage(std::move(l))) : Value();
}
Value Value::map(RecordPtr r) {
    return r ? Value(Storage(std::move(r))) : Value();
}
Value Value::strongReference(RecordPtr r) {
    return r ? Value(Storage(StrongRefV{std::move(r)})) : Value();
}
Value Value::weakReference(const RecordPtr& r) {
    return r ? Value(Storage(WeakRefV{r})) : Value();
}
Value Value::rect(Rect r) {
    return Value(Storage(RectV{std::make_shared<const Rect>(r)}));
}
Value Value::object(ObjectPtr o) {
    return o ? Value(Storage(std::move(o))) : Value();
}

// The table is indexed by the position in the variant, so its order must follow the order of
// Storage's alternatives. The assertion checks just the number of them. Data, strings and
// references have two alternatives each, which share a kind.
Value::Kind Value::kind() const {
    static constexpr Kind kinds[] = {Kind::None,      Kind::Bool,      Kind::Int,  Kind::UInt,
                                     Kind::Real,      Kind::Date,      Kind::Data, Kind::Data,
                                     Kind::String,    Kind::String,    Kind::List, Kind::Map,
                                     Kind::Reference, Kind::Reference, Kind::Rect, Kind::Object};
    static_assert(std::size(kinds) == std::variant_size_v<Storage>);
    return kinds[v_.index()];
}

// A boolean counts as a number; the conversions below read it as 1 or 0.
bool Value::isNumber() const {
    auto k = kind();
    return k == Kind::Bool || k == Kind::Int || k == Kind::UInt || k == Kind::Real;
}

// An unsigned integer keeps its bits, so 2^63 reads as -2^63, whereas a real of 2^63 saturates at
// 2^63 - 1. Kinds that are not numbers give 0; the text of a string is not parsed.
std::int64_t Value::toInt64() const {
    return std::visit(Overloaded{[](bool b) -> std::int64_t { return b ? 1 : 0; },
                                 [](std::int64_t i) -> std::int64_t { return i; },
                                 [](std::uint64_t u) -> std::int64_t { return static_cast<std::int64_t>(u); },
                                 [](const RealV& r) -> std::int64_t { return clampToInt64(r.d); },
                                 [](const auto&) -> std::int64_t { return 0; }},
                      v_);
}

// The mirror of toInt64(): the integer -1 reads as 2^64 - 1, and so does the real -1.0.
std::uint64_t Value::toUInt64() const {
    return std::visit(
        Overloaded{[](bool b) -> std::uint64_t { return b ? 1 : 0; },
                   [](std::int64_t i) -> std::uint64_t { return static_cast<std::uint64_t>(i); },
                   [](std::uint64_t u) -> std::uint64_t { return u; },
                   [](const RealV& r) -> std::uint64_t { return clampToUInt64(r.d); },
                   [](const auto&) -> std::uint64_t { return 0; }},
        v_);
}

// Integers beyond 2^53 in size can lose their lowest digits here.
double Value::toDouble() const {
    return std::visit(
        Overloaded{[](bool b) -> double { return b ? 1.0 : 0.0; },
                   [](std::int64_t i) -> double { return static_cast<double>(i); },
                   [](std::uint64_t u) -> double { return static_cast<double>(u); },
                   [](const RealV& r) -> double { return r.d; }, [](const auto&) -> double { return 0.0; }},
        v_);
}

float Value::toFloat() const {
    return static_cast<float>(toDouble());
}

// By that rule 0.5 and NaN are false and -1.5 is true. A real too large for an integer saturates
// and so stays true.
bool Value::toBool() const {
    return std::visit(
        Overloaded{[](bool b) { return b; }, [](std::int64_t i) { return i != 0; },
                   [](std::uint64_t u) { return u != 0; },
                   // A real reads as an integer first, as the platform's boolValue does.
                   [](const RealV& r) { return clampToInt64(r.d) != 0; }, [](const auto&) { return false; }},
        v_);
}

// The pointer leads into the shared text and takes no hold on it: it is good only as long as some
// value keeps that text.
const std::string* Value::asString() const {
    if (auto* s = std::get_if<StringV<false>>(&v_)) return s->s.get();
    if (auto* s = std::get_if<StringV<true>>(&v_)) return s->s.get();
    return nullptr;
}

std::optional<std::string> Value::stringValue() const {
    if (auto* s = asString()) return *s;
    return std::nullopt;
}

const Bytes* Value::dataBytes() const {
    if (auto* d = std::get_if<DataV<false>>(&v_)) return d->bytes.get();
    if (auto* d = std::get_if<DataV<true>>(&v_)) return d->bytes.get();
    return nullptr;
}

// Unlike dataBytes(), this shares ownership, so the bytes can outlive the value.
std::shared_ptr<const Bytes> Value::asData() const {
    if (auto* d = std::get_if<DataV<false>>(&v_)) return d->bytes;
    if (auto* d = std::get_if<DataV<true>>(&v_)) return d->bytes;
    return nullptr;
}

ListPtr Value::asList() const {
    if (auto* l = std::get_if<ListPtr>(&v_)) return *l;
    return nullptr;
}

RecordPtr Value::asMap() const {
    if (auto* r = std::get_if<RecordPtr>(&v_)) return *r;
    return nullptr;
}

// A weak link whose record is gone gives null, so a value of kind Reference can still have no
// target.
RecordPtr Value::asReference() const {
    if (auto* r = std::get_if<StrongRefV>(&v_)) return r->target;
    if (auto* r = std::get_if<WeakRefV>(&v_)) return r->target.lock();
    return nullptr;
}

// Takes no hold on the record, and answers null for a weak link even while its record lives.
const Record* Value::strongTarget() const {
    if (auto* r = std::get_if<StrongRefV>(&v_)) return r->target.get();
    return nullptr;
}

// The record whether it is contained or linked, which is what valueForKeyPath() needs to step
// through either.
RecordPtr Value::asRecord() const {
    if (auto m = asMap()) return m;
    return asReference();
}

const Rect* Value::asRect() const {
    if (auto* r = std::get_if<RectV>(&v_)) return r->rect.get();
    return nullptr;
}

ObjectPtr Value::asObject() const {
    if (auto* o = std::get_if<ObjectPtr>(&v_)) return *o;
    return nullptr;
}

const Date* Value::asDate() const {
    return std::get_if<Date>(&v_);
}

bool Value::isSingle() const {
    if (auto* r = std::get_if<RealV>(&v_)) return r->single;
    return false;
}

// Strings and data carry the flag in their type. Lists and records carry it in the object pointed
// to, so all values sharing that object see the same flag.
bool Value::isMutable() const {
    if (std::holds_alternative<StringV<true>>(v_) || std::holds_alternative<DataV<true>>(v_)) return true;
    if (auto* l = std::get_if<ListPtr>(&v_)) return (*l)->isMutable;
    if (auto* m = std::get_if<RecordPtr>(&v_)) return (*m)->isMutable();
    return false;
}

bool Value::isWeakReference() const {
    return std::holds_alternative<WeakRefV>(v_);
}

bool Value::operator==(const Value& other) const {
    // A strong and a weak link to one record are the same value.
    if (kind() == Kind::Reference && other.kind() == Kind::Reference)
        return asReference() == other.asReference();
    // From here on both sides hold the same alternative, so no std::get below can throw. It also
    // means that true, the integer 1 and the real 1.0 are three different values.
    if (v_.index() != other.v_.index()) return false;
    return std::visit(
        Overloaded{
            [](std::monostate) { return true; },
            [&](bool b) { return b == std::get<bool>(other.v_); },
            [&](std::int64_t i) { return i == std::get<std::int64_t>(other.v_); },
            [&](std::uint64_t u) { return u == std::get<std::uint64_t>(other.v_); },
            [&](const RealV& r) {
                const auto& o = std::get<RealV>(other.v_);
                // NaN equals NaN here, so a real equals its own copy. The single flag has to agree
                // as well.
                return r.single == o.single && (r.d == o.d || (std::isnan(r.d) && std::isnan(o.d)));
            },
            [&](const Date& d) { return d == std::get<Date>(other.v_); },
            [&]<bool M>(const DataV<M>& d) {
                const auto& o = std::get<DataV<M>>(other.v_);
                // The same block is equal without reading its bytes; strings, lists and records
                // take the same shortcut.
                return d.bytes == o.bytes || *d.bytes == *o.bytes;
            },
            [&]<bool M>(const StringV<M>& s) {
                const auto& o = std::get<StringV<M>>(other.v_);
                return s.s == o.s || *s.s == *o.s;
            },
            [&](const ListPtr& l) {
                const auto& o = std::get<ListPtr>(other.v_);
                return l == o || (l->isMutable == o->isMutable && l->items == o->items);
            },
            [&](const RecordPtr& r) {
                const auto& o = std::get<RecordPtr>(other.v_);
                // Compared by content and in entry order: the same keys in another order make two
                // records unequal. Objects, by contrast, are equal only when they are the same
                // object.
                return r == o || (r->isMutable() == o->isMutable() && r->entries() == o->entries());
            },
            [](const StrongRefV&) { return false; },  // answered above
            [](const WeakRefV&) { return false; },
            [&](const RectV& r) { return *r.rect == *std::get<RectV>(other.v_).rect; },
            [&](const ObjectPtr& p) { return p == std::get<ObjectPtr>(other.v_); },
        },
        v_);
}

ListPtr ValueList::make(std::vector<Value> items, bool isMutable) {
    auto l = std::make_shared<ValueList>();
    l->items = std::move(items);
    l->isMutable = isMutable;
    return l;
}

// --- Keys ------------------------------------------------------------------------------------

namespace {

// The shared copies of keys. Nodes never move, so a key may point at its text; the table only
// grows, within bounds that no real document comes near.
struct TextHash {
    using is_transparent = void;
    // With is_transparent and std::equal_to<>, a string_view can be looked up without building a
    // std::string first.
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// The mutex guards the set, not the texts: an entry is neither changed nor removed once it is in,
// so a key can read its text without the lock.
struct KeyTable {
    static constexpr std::size_t kMostKeys = 1u << 16;
    static constexpr std::size_t kLongestKey = 256;
    std::mutex mutex;
    std::unordered_set<std::string, TextHash, std::equal_to<>> keys;
};

KeyTable& keyTable() {
    static KeyTable* table = new KeyTable;  // outlives every static record
    return *table;
}

}  // namespace

std::uintptr_t RecordKey::emptyBits() {
    static const std::uintptr_t empty = RecordKey(std::string_view{}).bits_;
    return empty;
}

// A key is one word, the address of its text. The text lies in the table or, with kOwned set in
// the word, in a string that this key must delete.
RecordKey::RecordKey(std::string_view text) {
    KeyTable& table = keyTable();
    if (text.size() <= KeyTable::kLongestKey) {
        std::lock_guard lock(table.mutex);
        auto it = table.keys.find(text);
        // A full table still answers for the texts it has. As it never shrinks, a given text is
        // either shared by all keys made from it or owned by each of them.
        if (it == table.keys.end() && table.keys.size() < KeyTable::kMostKeys) {
            it = table.keys.emplace(text).first;
        }
        if (it != table.keys.end()) {
            bits_ = reinterpret_cast<std::uintptr_t>(&*it);
            return;
        }
    }
    bits_ = reinterpret_cast<std::uintptr_t>(new std::string(text)) | kOwned;
}

RecordKey::RecordKey(const RecordKey& other) : bits_(other.bits_) {
    // Shared text needs just the same address, but an owned string must be duplicated, or two
    // destructors would delete it.
    if (bits_ & kOwned) bits_ = reinterpret_cast<std::uintptr_t>(new std::string(other.str())) | kOwned;
}

RecordKey& RecordKey::operator=(const RecordKey& other) {
    if (this != &other) {
        // The copy is made before this key changes, so a failed allocation leaves it as it was.
        // After the swap the copy's destructor frees the old text.
        RecordKey copy(other);
        std::swap(bits_, copy.bits_);
    }
    return *this;
}

RecordKey& RecordKey::operator=(RecordKey&& other) noexcept {
    // The old text goes to the other key, whose destructor frees it. Moving a key onto itself
    // changes nothing.
    std::swap(bits_, other.bits_);
    return *this;
}

RecordKey::~RecordKey() {
    if (bits_ & kOwned) delete reinterpret_cast<std::string*>(bits_ & ~kOwned);
}

std::ostream& operator<<(std::ostream& out, const RecordKey& key) {
    return out << key.str();
}

// --- Records -----------------------------------------------------------------------------------

bool Record::Entries::operator==(const Entries& other) const {
    // Sizes come first: records sharing one list may see different lengths of it, so the same
    // address means the same entries only once the sizes agree.
    if (size() != other.size()) return false;
    if (data() == other.data()) return true;
    return std::equal(begin(), end(), other.begin());
}

RecordPtr Record::make(bool isMutable) {
    auto r = std::make_shared<Record>();
    r->mutable_ = isMutable;
    return r;
}

RecordPtr Record::makeUncounted(bool isMutable) {
    auto r = std::make_shared<Record>(Uncounted{});
    r->mutable_ = isMutable;
    return r;
}

// Copies no entries: both records share the list until one of them writes and own() separates
// them. Lists and records nested inside stay shared even then. The copy is mutable whatever the
// source was.
RecordPtr Record::shallowCopy() const {
    auto r = std::make_shared<Record>();
    r->body_ = body_;
    r->size_ = size_;
    r->mutable_ = true;
    return r;
}

// Shares the list but sees only its start: for 2 of 5 entries, size_ is 2 while the list still
// holds 5. A record's length is therefore size_, never the length of the list. A count beyond the
// end gives all the entries.
RecordPtr Record::sharedPrefix(std::size_t count) const {
    auto r = makeUncounted(true);
    r->body_ = body_;
    r->size_ = static_cast<std::uint32_t>(std::min<std::size_t>(count, size_));
    return r;
}

// The vector must not grow after this, since sharedPrefix() hands out pointers to its elements.
Record::CopyBlock::CopyBlock(std::size_t count) : records_(std::make_shared<std::vector<Record>>()) {
    records_->reserve(count);
    for (std::size_t i = 0; i < count; ++i) records_->emplace_back(Uncounted{});
}

// The slot must be below the block's count. Using one slot twice changes the record handed out for
// it before.
RecordPtr Record::CopyBlock::sharedPrefix(std::size_t slot, const Record& source, std::size_t count) {
    Record& r = (*records_)[slot];
    r.body_ = source.body_;
    r.size_ = static_cast<std::uint32_t>(std::min<std::size_t>(count, source.size_));
    // The pointer leads to one record but owns the whole vector, so a single record still in use
    // keeps the entire block alive.
    return RecordPtr(records_, &r);
}

// Gives a list that no other record holds, cut to exactly size_ entries. A caller that adds or
// removes entries must adjust size_ itself. Pointers to entries taken earlier may be stale
// afterwards.
std::vector<Record::Entry>& Record::own() {
    if (!body_) {
        body_ = std::make_shared<std::vector<Entry>>();
    } else if (body_.use_count() == 1) {
        // Whoever shared the entries let go: what they read happened before (as with any
        // reference count reaching one).
        std::atomic_thread_fence(std::memory_order_acquire);
        // A prefix whose sharers are gone still has the entries beyond its end; without the cut,
        // an appended entry would land behind them.
        if (body_->size() > size_) body_->erase(body_->begin() + size_, body_->end());
    } else {
        // Room for one more, which is what a write after a copy most often adds.
        auto copy = std::make_shared<std::vector<Entry>>();
        copy->reserve(size_ + 1);
        copy->assign(body_->begin(), body_->begin() + size_);
        body_ = std::move(copy);
    }
    return *body_;
}

void Record::reserve(std::size_t entries) {
    // On a record that shares its entries this already makes the copy.
    own().reserve(entries);
}

// The first match wins, should a key occur twice.
const Value* Record::find(std::string_view key) const {
    for (const auto& e : entries()) {
        if (e.first == key) return &e.second;
    }
    return nullptr;
}

std::atomic<std::uint64_t> Record::changes_{0};

namespace {
// The last changes to existing records, by their change count. Records are changed on many
// threads (a document read on a worker), so the ring is guarded; a change costs one uncontended
// lock.
struct ChangeLog {
    // A reader that has missed more than this many noted changes gets no list from changesSince().
    static constexpr std::size_t kSize = 512;
    struct Slot {
        // 0 marks a slot not used yet; the counts given out start at 1.
        std::uint64_t count = 0;
        Record::Change change;
    };
    std::mutex mutex;
    std::array<Slot, kSize> slots{};
    std::size_t next = 0;
    // The newest count a slot was taken from: changes up to it may be forgotten.
    std::uint64_t forgottenUpTo = 0;
};

ChangeLog& changeLog() {
    static ChangeLog log;
    return log;
}
}  // namespace

// kEveryKey is kept for changes that name no key, so a key that hashes to it is moved to 1.
// Different keys can share a hash: a match says that a key may have changed, not that it did.
std::size_t Record::keyHash(std::string_view key) {
    const std::size_t h = std::hash<std::string_view>{}(key);
    return h == kEveryKey ? 1 : h;
}

void Record::noteChangeOf(std::optional<std::string_view> key) {
    const std::size_t hash = key ? keyHash(*key) : kEveryKey;
    ChangeLog& log = changeLog();
    std::lock_guard lock(log.mutex);
    // Counted under the lock, so that the ring holds the changes in the order of their counts.
    const std::uint64_t count = changes_.fetch_add(1, std::memory_order_acq_rel) + 1;
    ChangeLog::Slot& slot = log.slots[log.next];
    // Slots are filled in the order of their counts, so the one being reused holds the oldest: the
    // 513th noted change pushes out the first.
    if (slot.count != 0) log.forgottenUpTo = slot.count;
    // Only the record's address is noted, which does not keep it alive; it may be gone when the
    // change is read.
    slot = {count, {this, hash}};
    log.next = (log.next + 1) % ChangeLog::kSize;
}

// None means that a full list cannot be given, because the ring has dropped a change after `since`
// or more than `limit` followed it. The caller then has to assume that anything may have changed.
// An empty list means that no later change was noted.
std::optional<std::vector<Record::Change>> Record::changesSince(std::uint64_t since, std::size_t limit) {
    ChangeLog& log = changeLog();
    std::lock_guard lock(log.mutex);
    if (log.forgottenUpTo > since) return std::nullopt;
    std::vector<Change> out;
    // Oldest first: from the slot to be taken next, round the ring.
    for (std::size_t k = 0; k < ChangeLog::kSize; ++k) {
        const ChangeLog::Slot& slot = log.slots[(log.next + k) % ChangeLog::kSize];
        // This skips unused slots too, as their count of 0 is never above `since`.
        if (slot.count <= since) continue;
        if (out.size() == limit) return std::nullopt;
        out.push_back(slot.change);
    }
    return out;
}

// Counts as a change and ends the sharing of entries even if the caller only reads, so use the
// const overload for reading. The pointer is good until entries are next added, removed or copied.
Value* Record::find(std::string_view key) {
    // The caller may write through the pointer.
    if (!static_cast<const Record*>(this)->find(key)) {
        // Noted although the key is missing, because set() relies on it when it adds the entry.
        noteChangeOf(key);
        return nullptr;
    }
    noteChangeOf(key);
    // Searched again, since own() may have moved the entries to a new list.
    for (auto& e : own()) {
        if (e.first == key) return &e.second;
    }
    return nullptr;
}

// Being const, this calls the find() that neither counts a change nor copies entries.
const Value& Record::get(std::string_view key) const {
    if (auto* v = find(key)) return *v;
    return noneValue();
}

void Record::set(std::string_view key, Value value) {
    // Storing none removes the key, so a missing key and one set to none read alike.
    if (value.isNone()) {
        remove(key);
        return;
    }
    if (auto* v = find(key)) {
        *v = std::move(value);
    } else {
        // find() counted the change. A few entries of room at a time: records are many and small.
        auto& entries = own();
        // Full at 8 entries, the list makes room for 8 + 1 + 2 = 11.
        if (entries.size() == entries.capacity()) entries.reserve(entries.size() + 1 + entries.size() / 4);
        entries.emplace_back(RecordKey(key), std::move(value));
        // Must follow each append: the next own() cuts the list to size_ and would drop an entry
        // not counted here.
        ++size_;
    }
}

// Does not look for the key, so the caller must know that it is new; find() would never reach a
// second entry with the same key.
void Record::appendNew(RecordKey key, Value value) {
    if (value.isNone()) return;
    // A map being filled: its making counted as the change.
    own().emplace_back(std::move(key), std::move(value));
    ++size_;
}

void Record::remove(std::string_view key) {
    // The search comes before own(), so removing a missing key neither copies the entries nor
    // counts as a change.
    const auto held = entries();
    for (std::size_t i = 0; i < held.size(); ++i) {
        if (held[i].first == key) {
            noteChangeOf(key);
            auto& entries = own();
            // The place is carried over as an index, because own() may have put the entries into
            // another list.
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            --size_;
            return;
        }
    }
}

// For "a.b" this looks up a, takes the record it contains or links to, and looks up b there. A
// step that is missing or no record ends in the none value. Dots always separate, so a key
// containing one cannot be reached.
const Value& Record::valueForKeyPath(std::string_view path) const {
    const Record* current = this;
    RecordPtr hold;  // keeps a weakly referenced step alive while we walk on
    while (true) {
        auto dot = path.find('.');
        const Value& v = current->get(path.substr(0, dot));
        if (dot == std::string_view::npos) return v;
        // v lies inside the record held so far, which is let go only after the next one has been
        // taken from v.
        hold = v.asRecord();
        if (!hold) return noneValue();
        current = hold.get();
        path.remove_prefix(dot + 1);
    }
}

// The first class name; with none, a lasting empty string keeps the returned reference valid.
const std::string& ArchivedObject::className() const {
    static const std::string empty;
    return classes.empty() ? empty : classes.front();
}

// The first field with the key, or null. The pointer leads into `fields` and goes stale when that
// list is changed.
const ArchivedObject::Field* ArchivedObject::field(std::string_view key) const {
    for (const auto& f : fields) {
        if (f.key == key) return &f;
    }
    return nullptr;
}

}  // namespace quillet
