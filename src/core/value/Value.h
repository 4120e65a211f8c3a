#pragma once

// The value kinds a record can hold. A value keeps the exact kind it was read with
// (integer, unsigned, 32- or 64-bit real, boolean, date, data, string, list, map, rectangle,
// or an archived object of a class we do not model) so that a save writes back what was read.

#include <atomic>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace quillet {

using Bytes = std::vector<std::uint8_t>;

class Record;
class Value;
struct ValueList;
struct ArchivedObject;

using RecordPtr = std::shared_ptr<Record>;
using ListPtr = std::shared_ptr<ValueList>;
using ObjectPtr = std::shared_ptr<ArchivedObject>;

// A point in time: seconds since 2001-01-01 00:00:00 UTC, never rounded.
struct Date {
    double seconds = 0;
    bool operator==(const Date&) const = default;
};

// The platform's rectangle (origin and size, each a double).
struct Rect {
    double x = 0, y = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

class Value {
  public:
    enum class Kind { None, Bool, Int, UInt, Real, Date, Data, String, List, Map, Reference, Rect, Object };

    Value() = default;
    static Value boolean(bool b);
    static Value integer(std::int64_t i);
    // Only for values above INT64_MAX (stored as the 16-byte form); smaller ones are integers.
    static Value unsignedInteger(std::uint64_t u);
    static Value real(double d, bool single = false);
    static Value date(double secondsSince2001);
    static Value data(Bytes bytes, bool isMutable = false);
    static Value data(std::shared_ptr<const Bytes> bytes, bool isMutable = false);
    static Value string(std::string utf8, bool isMutable = false);
    static Value list(ListPtr l);
    static Value map(RecordPtr r);
    // A run-time link to another record; never stored in a file. A strong link keeps its target
    // alive (a note's category), a weak one does not (a category's member list).
    static Value strongReference(RecordPtr r);
    static Value weakReference(const RecordPtr& r);
    static Value rect(Rect r);
    static Value object(ObjectPtr o);

    Kind kind() const;
    bool isNone() const { return kind() == Kind::None; }
    bool isNumber() const;  // Bool, Int, UInt or Real

    // Numeric reads accept integer, real and boolean forms; anything else reads 0/false.
    // A real is truncated toward zero (clamped to the target range; NaN reads 0).
    std::int64_t toInt64() const;
    std::uint64_t toUInt64() const;
    double toDouble() const;
    float toFloat() const;
    bool toBool() const;

    // Typed access; a kind mismatch yields nullptr / nullopt.
    const std::string* asString() const;
    std::optional<std::string> stringValue() const;
    std::shared_ptr<const Bytes> asData() const;
    // The same bytes without taking a share of them (no reference-count traffic); valid while
    // this value holds them. For identity checks in hot loops.
    const Bytes* dataBytes() const;
    ListPtr asList() const;
    RecordPtr asMap() const;
    // The target of a reference, or of a map value (key paths walk through both).
    RecordPtr asRecord() const;
    RecordPtr asReference() const;
    // The target of a strong reference without taking a share of it (null for anything else):
    // valid while this value holds it. For reads in hot loops.
    const Record* strongTarget() const;
    const Rect* asRect() const;
    ObjectPtr asObject() const;
    const Date* asDate() const;
    // For reals: whether the value was a 32-bit float. For strings/data: whether mutable class.
    bool isSingle() const;
    bool isMutable() const;
    bool isWeakReference() const;

    // Deep structural equality; references and archived objects compare by identity of target.
    bool operator==(const Value& other) const;

  private:
    // Every kind fits in two words, so that a value is three: records hold many. What does not
    // (text, rectangles) is kept in a block of its own, shared by copies of the value; a class's
    // mutable form is a kind of its own rather than a flag beside it.
    struct RealV {
        double d;
        bool single;
    };
    template <bool Mutable>
    struct StringV {
        std::shared_ptr<const std::string> s;
    };
    template <bool Mutable>
    struct DataV {
        std::shared_ptr<const Bytes> bytes;
    };
    struct StrongRefV {
        std::shared_ptr<Record> target;
    };
    struct WeakRefV {
        std::weak_ptr<Record> target;
    };
    struct RectV {
        std::shared_ptr<const Rect> rect;
    };
    using Storage = std::variant<std::monostate, bool, std::int64_t, std::uint64_t, RealV, Date, DataV<false>,
                                 DataV<true>, StringV<false>, StringV<true>, ListPtr, RecordPtr, StrongRefV,
                                 WeakRefV, RectV, ObjectPtr>;
    explicit Value(Storage s) : v_(std::move(s)) {}
    Storage v_;
};
static_assert(sizeof(Value) <= 24);

// An ordered, mutable list (NSMutableArray, or NSArray when isMutable is false).
struct ValueList {
    std::vector<Value> items;
    bool isMutable = true;

    static ListPtr make(std::vector<Value> items = {}, bool isMutable = true);
};

// A record's key. Records hold few distinct keys many times over (every note has the same
// handful), so a key is a pointer to one shared copy of its text, kept for the life of the
// process; beyond a bound (a file with very many distinct or long keys) a key holds its own
// copy. Either way it is exactly the text it was made from.
class RecordKey {
  public:
    RecordKey() : RecordKey(std::string_view{}) {}
    explicit RecordKey(std::string_view text);
    explicit RecordKey(const std::string& text) : RecordKey(std::string_view(text)) {}
    explicit RecordKey(const char* text) : RecordKey(std::string_view(text)) {}
    RecordKey(const RecordKey& other);
    RecordKey(RecordKey&& other) noexcept : bits_(other.bits_) { other.bits_ = emptyBits(); }
    RecordKey& operator=(const RecordKey& other);
    RecordKey& operator=(RecordKey&& other) noexcept;
    ~RecordKey();

    const std::string& str() const { return *reinterpret_cast<const std::string*>(bits_ & ~kOwned); }
    operator const std::string&() const { return str(); }
    operator std::string_view() const { return str(); }
    const char* data() const { return str().data(); }
    std::size_t size() const { return str().size(); }
    bool empty() const { return str().empty(); }

    friend bool operator==(const RecordKey& a, const RecordKey& b) {
        // Shared keys are equal exactly when they are the same copy.
        if (a.bits_ == b.bits_) return true;
        if (!(a.bits_ & kOwned) && !(b.bits_ & kOwned)) return false;
        return a.str() == b.str();
    }
    friend bool operator==(const RecordKey& a, std::string_view b) { return a.str() == b; }
    friend std::string operator+(const std::string& a, const RecordKey& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const RecordKey& b) { return a + b.str(); }
    friend std::string operator+(const RecordKey& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const RecordKey& a, const char* b) { return a.str() + b; }

  private:
    static constexpr std::uintptr_t kOwned = 1;
    static std::uintptr_t emptyBits();
    std::uintptr_t bits_;
};

std::ostream& operator<<(std::ostream& out, const RecordKey& key);

// An ordered key/value map (NSMutableDictionary, or NSDictionary when mutable() is false).
// Keys keep the order in which they were first set. A copy of a record shares its entries
// with the original until either is written (the first write copies them), so that a save
// snapshot of many records costs a pointer each.
class Record {
  public:
    using Entry = std::pair<RecordKey, Value>;
    // A record's entries in their order: valid until the record is next written.
    class Entries : public std::span<const Entry> {
      public:
        using std::span<const Entry>::span;
        Entries(std::span<const Entry> s) : std::span<const Entry>(s) {}
        bool operator==(const Entries& other) const;
        bool operator==(const std::vector<Entry>& other) const { return *this == Entries(other); }
        operator std::vector<Entry>() const { return {begin(), end()}; }
    };

    Record() { noteChange(); }
    Record(const Record& other) : body_(other.body_), size_(other.size_), mutable_(other.mutable_) {
        noteChange();
    }
    Record& operator=(const Record& other) {
        body_ = other.body_;
        size_ = other.size_;
        mutable_ = other.mutable_;
        noteChangeOf({});
        return *this;
    }
    ~Record() = default;

    // Counts the changes made to any record of the process (made, a key set or removed, a value
    // reached for writing): whoever saw the same count before knows that no record changed since,
    // and may keep what it derived from records without reading them again.
    static std::uint64_t changeCount() { return changes_.load(std::memory_order_acquire); }

    // A change to a record that existed before it (a key set or removed, a value reached for
    // writing): the record and the key, as a hash (kEveryKey: the record was replaced whole).
    struct Change {
        const Record* record = nullptr;
        std::size_t keyHash = 0;
    };
    static constexpr std::size_t kEveryKey = 0;
    static std::size_t keyHash(std::string_view key);
    // The changes made to records after the change count `since`, oldest first, while they are
    // at most `limit` and all still remembered (the last few hundred are); none otherwise. Lets
    // whoever derived something from many records mend it for the few that changed. Making a
    // record counts as a change but is not listed: a new record is in no list yet.
    static std::optional<std::vector<Change>> changesSince(std::uint64_t since, std::size_t limit);

    static RecordPtr make(bool isMutable = true);
    // A new map that nothing has read yet, as make() does, but not counted as a change: for
    // copies made only to be written out (a save snapshot), which no one derives anything from.
    static RecordPtr makeUncounted(bool isMutable = true);
    // A new map holding the same keys and values (values are shared, not copied).
    RecordPtr shallowCopy() const;
    // A new map holding the first `count` entries, sharing them with this record until either
    // is written; not counted as a change (see makeUncounted).
    RecordPtr sharedPrefix(std::size_t count) const;
    // Room for many such copies made at once, in one block of memory that lives while any of
    // them does: what a snapshot of a whole document makes.
    class CopyBlock {
      public:
        explicit CopyBlock(std::size_t count);
        // As source.sharedPrefix(count), made in place `slot` (below the block's count; each
        // slot once). Distinct slots may be filled on several threads at once.
        RecordPtr sharedPrefix(std::size_t slot, const Record& source, std::size_t count);

      private:
        std::shared_ptr<std::vector<Record>> records_;
    };

    Entries entries() const { return body_ ? Entries(body_->data(), size_) : Entries(); }
    // A hint for a pass over many records: fetch the table that locates this record's entries.
    void prefetchEntryTable() const {
        if (body_) __builtin_prefetch(body_.get());
    }
    std::size_t size() const { return size_; }
    bool contains(std::string_view key) const { return find(key) != nullptr; }
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // The value for key, or a none value.
    const Value& get(std::string_view key) const;
    // Setting a key to none removes it.
    void set(std::string_view key, Value value);
    void remove(std::string_view key);
    // Adds an entry without looking for the key (the caller knows it is new): lets a reader fill a
    // large map in linear time. Only for a map being filled, before anyone has read it: this
    // does not count as a change.
    void appendNew(RecordKey key, Value value);
    void appendNew(std::string_view key, Value value) { appendNew(RecordKey(key), std::move(value)); }
    // Room for this many entries, for a reader that knows how many come.
    void reserve(std::size_t entries);

    // Reads as the model reads them: a missing key is 0 / false / none.
    std::int64_t intForKey(std::string_view key) const { return get(key).toInt64(); }
    std::uint64_t unsignedForKey(std::string_view key) const { return get(key).toUInt64(); }
    double doubleForKey(std::string_view key) const { return get(key).toDouble(); }
    float floatForKey(std::string_view key) const { return get(key).toFloat(); }
    bool boolForKey(std::string_view key) const { return get(key).toBool(); }
    std::optional<std::string> stringForKey(std::string_view key) const { return get(key).stringValue(); }

    // Follows a dotted path ("categoryPtr.cat_category") through references and maps.
    // Any missing step yields none.
    const Value& valueForKeyPath(std::string_view path) const;

    bool isMutable() const { return mutable_; }
    void setMutable(bool m) { mutable_ = m; }

  private:
    struct Uncounted {};

  public:
    // For makeUncounted (its tag cannot be named elsewhere).
    explicit Record(Uncounted) {}

  private:
    static void noteChange() { changes_.fetch_add(1, std::memory_order_acq_rel); }
    // Counts the change and remembers it (keyHash as Change::keyHash).
    void noteChangeOf(std::optional<std::string_view> key);
    // The entries, this record's own from now on (copied when shared), for writing.
    std::vector<Entry>& own();

    static std::atomic<std::uint64_t> changes_;
    // Shared with copies of this record; this record holds the first size_ of them.
    std::shared_ptr<std::vector<Entry>> body_;
    std::uint32_t size_ = 0;
    bool mutable_ = true;
};

// An archived object of a class the model does not interpret, kept so that it is written back
// unchanged: its class chain and its encoded fields in their stored order.
struct ArchivedObject {
    struct Field {
        std::string key;
        Value value;
        // true when the field was stored inline in the owner (encodeInt:, encodeBool:, ...),
        // false when it was a reference to a separate archived object.
        bool isInline = false;
    };
    std::vector<std::string> classes;  // most derived first, e.g. {"NSColor", "NSObject"}
    std::vector<Field> fields;
    // Any $classhints list of the class entry, kept verbatim.
    std::vector<std::string> classHints;

    const std::string& className() const;
    const Field* field(std::string_view key) const;
};

const Value& noneValue();

}  // namespace quillet
