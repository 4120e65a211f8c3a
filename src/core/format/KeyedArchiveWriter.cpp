#include "core/format/KeyedArchiveWriter.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/format/BinaryPlist.h"
#include "core/format/KeyedArchive.h"

namespace quillet {

namespace {

// An index into `$objects` (a UID) or a property-list object number.
using Index = std::uint32_t;
constexpr Index kNone = 0xFFFFFFFFu;

// ---------------------------------------------------------------------------------------------
// Hashing and uniquing

std::uint64_t load64(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

std::uint64_t load32(const std::uint8_t* p) {
    std::uint32_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

std::uint64_t mix(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ull;
    h ^= h >> 33;
    return h;
}

// Note bodies make up most of a document's bytes and each is hashed once to find equal ones:
// long runs are taken on four independent lanes. Equal hashes are still compared byte by byte.
std::uint64_t hashBytes(const std::uint8_t* p, std::size_t n) {
    constexpr std::uint64_t k1 = 0x9FB21C651E98DF25ull, k2 = 0xD6E8FEB86659FD93ull;
    constexpr std::uint64_t k3 = 0xA0761D6478BD642Full, k4 = 0xE7037ED1A0B428DBull;
    std::uint64_t a = 0x9E3779B97F4A7C15ull ^ n, b = 0xC2B2AE3D27D4EB4Full;
    if (n >= 16) {
        std::uint64_t c = 0x165667B19E3779F9ull, d = 0x27D4EB2F165667C5ull;
        std::size_t i = 0;
        for (; i + 32 <= n; i += 32) {
            a = std::rotl((a ^ load64(p + i)) * k1, 29);
            b = std::rotl((b ^ load64(p + i + 8)) * k2, 31);
            c = std::rotl((c ^ load64(p + i + 16)) * k3, 27);
            d = std::rotl((d ^ load64(p + i + 24)) * k4, 33);
        }
        // The last sixteen bytes, overlapping what was taken when the length is not a multiple.
        a = std::rotl((a ^ load64(p + n - 16)) * k1, 29);
        b = std::rotl((b ^ load64(p + n - 8)) * k2, 31);
        a ^= std::rotl(c, 17);
        b ^= std::rotl(d, 41);
    } else if (n >= 8) {
        a ^= load64(p);
        b ^= load64(p + n - 8);
    } else if (n >= 4) {
        a ^= load32(p);
        b ^= load32(p + n - 4);
    } else if (n > 0) {
        a ^= (std::uint64_t{p[0]} << 16) | (std::uint64_t{p[n >> 1]} << 8) | p[n - 1];
    }
    return mix(a * k3 ^ std::rotl(b * k4, 32));
}

const std::uint8_t* bytesOf(std::string_view s) {
    return reinterpret_cast<const std::uint8_t*>(s.data());
}

// What makes two leaves one: their kind, and their bytes (strings, data) or their bits.
struct LeafKey {
    const std::uint8_t* bytes = nullptr;
    std::uint64_t size = 0;  // the length of `bytes`, or the value's bits
    std::uint8_t kind = 0;
    bool single = false;
    bool hasBytes = false;

    static LeafKey ofBytes(std::uint8_t kind, const std::uint8_t* p, std::size_t n) {
        return {p, n, kind, false, true};
    }
    static LeafKey ofBits(std::uint8_t kind, std::uint64_t bits, bool single = false) {
        return {nullptr, bits, kind, single, false};
    }
    std::uint64_t hash() const {
        const std::uint64_t salt = (std::uint64_t{kind} << 1 | (single ? 1 : 0)) * 0x9E3779B97F4A7C15ull;
        return hasBytes ? hashBytes(bytes, size) ^ salt : mix(size ^ salt);
    }
    bool operator==(const LeafKey& o) const {
        return kind == o.kind && single == o.single && size == o.size &&
               (!hasBytes || size == 0 || std::memcmp(bytes, o.bytes, size) == 0);
    }
};

// An open-addressing table from leaves to numbers, keys left where they lie. The slots, where
// look-ups land at random, hold only part of the hash and where the key is: eight bytes, so that
// a table of a million leaves stays within reach of the caches; the keys and numbers are kept in
// the order they came.
class LeafTable {
  public:
    explicit LeafTable(std::size_t expected = 0) {
        std::size_t n = 64;
        while (n < expected * 2) n *= 2;
        slots_.assign(n, Slot{});
        keys_.reserve(expected);
    }
    // The number of an equal key; kNone when there is none yet, in which case the key is now in
    // the table: set its number through the reference before the next call.
    Index& at(const LeafKey& key) { return at(key, key.hash()); }
    // The same with the key's hash already taken.
    Index& at(const LeafKey& key, std::uint64_t h) {
        if ((keys_.size() + 1) * 2 > slots_.size()) grow();
        const std::size_t mask = slots_.size() - 1;
        const std::uint32_t tag = tagOf(h);
        for (std::size_t i = h & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.tag == 0) {
                s.tag = tag;
                s.key = static_cast<std::uint32_t>(keys_.size());
                keys_.push_back({key, static_cast<std::uint32_t>(h), kNone});
                return keys_.back().number;
            }
            if (s.tag == tag) {
                Key& k = keys_[s.key];
                if (k.low == static_cast<std::uint32_t>(h) && k.key == key) return k.number;
            }
        }
    }

    // Brings the slot of a key with this hash near: most leaves of a document are new, so nearly
    // every look-up would otherwise wait for memory.
    void prefetch(std::uint64_t h) const { __builtin_prefetch(&slots_[h & (slots_.size() - 1)]); }

  private:
    struct Slot {
        std::uint32_t tag = 0;  // 0: empty
        std::uint32_t key = 0;
    };
    // The slot's tag holds the hash's high half; the low half places the key when the table grows.
    struct Key {
        LeafKey key;
        std::uint32_t low;
        Index number;
    };
    static std::uint32_t tagOf(std::uint64_t h) { return static_cast<std::uint32_t>(h >> 32) | 1u; }
    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& s : old) {
            if (s.tag == 0) continue;
            std::size_t i = keys_[s.key].low & mask;
            while (slots_[i].tag != 0) i = (i + 1) & mask;
            slots_[i] = s;
        }
    }
    std::vector<Slot> slots_;
    std::vector<Key> keys_;
};

// Property-list leaf kinds, as the table tells them apart.
enum LeafKind : std::uint8_t {
    kNull,
    kBool,
    kInt,
    kUInt,
    kReal,
    kDate,
    kData,
    kString,
    kPointer,
    kTag,
    kNoLeaf
};

// ---------------------------------------------------------------------------------------------
// The `$objects` list

enum class EntryKind : std::uint8_t {
    Null,           // "$null"
    Scalar,         // a boolean, integer or real, inline: ptr is the Value
    String,         // an immutable string, inline: ptr and size are its text
    Data,           // immutable data, inline: ptr is the Bytes
    MutableString,  // {NS.string}: ptr is the std::string
    MutableData,    // {NS.data}: ptr is the Bytes
    Date,           // {NS.time}: size holds the seconds' bits
    Rect,           // {NS.special, NS.rectval}: one member, the text's UID
    List,           // {NS.objects}: ptr is the ValueList, size members
    Map,            // {NS.keys, NS.objects}: ptr is the Record, size pairs (keys' UIDs, then values')
    Object,         // an archived object: ptr is the ArchivedObject, size members in field order
    Class,          // a class entry: ptr is the ClassChain
};

struct Entry {
    const void* ptr = nullptr;
    std::uint64_t size = 0;
    Index cls = 0;      // the UID of the class entry
    Index members = 0;  // where the members' UIDs start in `members_`
    EntryKind kind = EntryKind::Null;
};

struct ClassChain {
    std::vector<std::string_view> names;  // most derived first
    std::vector<std::string_view> hints;
};

// The classes the encoder writes for the value kinds it maps itself.
enum FixedClass : std::uint8_t {
    kMutableDictionary,
    kDictionary,
    kMutableArray,
    kArray,
    kMutableString,
    kMutableData,
    kDateClass,
    kValueClass,
    kFixedClassCount
};

const std::vector<std::string_view>& fixedChain(FixedClass c) {
    static const std::vector<std::string_view> chains[kFixedClassCount] = {
        {"NSMutableDictionary", "NSDictionary", "NSObject"},
        {"NSDictionary", "NSObject"},
        {"NSMutableArray", "NSArray", "NSObject"},
        {"NSArray", "NSObject"},
        {"NSMutableString", "NSString", "NSObject"},
        {"NSMutableData", "NSData", "NSObject"},
        {"NSDate", "NSObject"},
        {"NSValue", "NSObject"},
    };
    return chains[c];
}

// Keys and strings the writer itself puts in every archive.
enum Literal : std::uint8_t {
    kVersionKey,
    kObjectsKey,
    kArchiverKey,
    kTopKey,
    kNullString,
    kArchiverName,
    kRootKey,
    kNSKeys,
    kNSObjects,
    kClassKey,
    kClassNameKey,
    kClassesKey,
    kClassHintsKey,
    kNSString,
    kNSData,
    kNSTime,
    kNSSpecial,
    kNSRectval,
    kLiteralCount
};

constexpr std::string_view kLiterals[kLiteralCount] = {
    "$version",    "$objects",  "$archiver",  "$top",    "$null",      "NSKeyedArchiver",
    "root",        "NS.keys",   "NS.objects", "$class",  "$classname", "$classes",
    "$classhints", "NS.string", "NS.data",    "NS.time", "NS.special", "NS.rectval",
};

std::string shortestNumber(double d) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

bool skippedInMap(const Value& v) {
    return v.kind() == Value::Kind::Reference || v.isNone();
}

// Bytes needed for a reference or an offset: 1, 2, 4 or 8.
unsigned byteCount(std::uint64_t v) {
    if (v <= 0xFF) return 1;
    if (v <= 0xFFFF) return 2;
    if (v <= 0xFFFFFFFFu) return 4;
    return 8;
}

bool isAscii(std::string_view s) {
    const std::uint8_t* p = bytesOf(s);
    const std::size_t n = s.size();
    std::size_t i = 0;
    std::uint64_t high = 0;
    for (; i + 8 <= n; i += 8) high |= load64(p + i);
    for (; i < n; ++i) high |= p[i];
    return (high & 0x8080808080808080ull) == 0;
}

// Numbers the archive's objects (the first walk), then writes them (the second).
class ArchiveWriter {
  public:
    explicit ArchiveWriter(const Value& root) {
        entries_.push_back({});  // "$null"
        root_ = encode(root);
        // The walk's tables are not needed again: let them go before the passes make theirs.
        strings_ = LeafTable();
        scalars_ = LeafTable();
        pointers_ = LeafTable();
        classes_ = LeafTable();
    }

  private:
    // Where the writing of `$objects` stands before an entry: what the numbering knew there, so
    // that the entries from there on can be written apart from those before.
    struct Resume {
        std::size_t uid = 0;
        std::size_t decided = 0;
        Index next = 0;
        Index literals[kLiteralCount] = {};
    };

    // A writer of the entries from `from` on, into its own bytes, its offsets counted from its
    // first byte.
    struct PartOf {};
    ArchiveWriter(const ArchiveWriter& whole, PartOf)
        : entries_(whole.entries_),
          members_(whole.members_),
          decisions_(whole.decisions_),
          uidNumbers_(whole.uidNumbers_) {
        numbering_ = false;
        refSize_ = whole.refSize_;
    }

    void resumeAt(const Resume& from) {
        next_ = from.next;
        decided_ = from.decided;
        std::copy(std::begin(from.literals), std::end(from.literals), std::begin(literalNumbers_));
    }

    Resume resumeHere(std::size_t uid) const {
        Resume r;
        r.uid = uid;
        r.decided = numbering_ ? decisions_.size() : decided_;
        r.next = next_;
        std::copy(std::begin(literalNumbers_), std::end(literalNumbers_), std::begin(r.literals));
        return r;
    }

  public:
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // With `output` null the archive is kept whole in `out_`.
    bool write(ArchiveOutput* output, std::size_t pieceSize) {
        output_ = output;
        pieceSize_ = pieceSize;
        // The first pass numbers the objects, which gives the reference width and the numbers
        // of `$objects`, written near the start; the second writes every byte in order.
        numbering_ = true;
        hashLeaves();
        writeAll();
        leafHashes_ = {};
        leaves_ = LeafTable();
        refSize_ = byteCount(next_);
        numbering_ = false;
        return writeAll();
    }

    Bytes take() { return std::move(out_); }
    std::uint64_t size() const { return base_ + out_.size(); }

  private:
    // --- Numbering the archive ---------------------------------------------------------------

    Index add(EntryKind kind, const void* ptr = nullptr, std::uint64_t size = 0) {
        entries_.push_back({ptr, size, 0, 0, kind});
        return static_cast<Index>(entries_.size() - 1);
    }

    // Members gathered from `start` on in the arena become the entry's.
    void takeMembers(Index uid, std::size_t start) {
        entries_[uid].members = static_cast<Index>(members_.size());
        entries_[uid].size = arena_.size() - start;
        members_.insert(members_.end(), arena_.begin() + static_cast<std::ptrdiff_t>(start), arena_.end());
        arena_.resize(start);
    }

    // One class entry per class name: the first chain given for a name is the one written.
    Index classUid(std::string_view name, const ClassChain& chain) {
        Index& uid = classes_.at(LeafKey::ofBytes(kTag, bytesOf(name), name.size()));
        if (uid != kNone) return uid;
        const Index made = add(EntryKind::Class, &chains_.emplace_back(chain));
        contentBytes_ += 64;
        for (auto n : chain.names) contentBytes_ += n.size() + 2;
        for (auto n : chain.hints) contentBytes_ += n.size() + 2;
        uid = made;
        return made;
    }

    Index classUid(FixedClass c) {
        Index& cached = fixedClasses_[c];
        if (cached == kNone) cached = classUid(fixedChain(c).front(), ClassChain{fixedChain(c), {}});
        return cached;
    }

    Index sharedScalar(char tag, std::uint64_t bits, const Value& v) {
        Index& uid = scalars_.at(LeafKey::ofBits(static_cast<std::uint8_t>(tag), bits));
        if (uid != kNone) return uid;
        uid = add(EntryKind::Scalar, &v);
        contentBytes_ += 17;
        return uid;
    }

    Index stringUid(std::string_view s) {
        Index& uid = strings_.at(LeafKey::ofBytes(kString, bytesOf(s), s.size()));
        if (uid != kNone) return uid;
        uid = add(EntryKind::String, s.data(), s.size());
        contentBytes_ += 2 * s.size() + 10;
        return uid;
    }

    // The UID already given to the object at `p`, or kNone (then `slot` is where to put it).
    Index* pointerSlot(const void* p) {
        return &pointers_.at(LeafKey::ofBits(kPointer, reinterpret_cast<std::uintptr_t>(p)));
    }

    void classed(Index uid, Index cls, std::uint64_t bytes) {
        entries_[uid].cls = cls;
        contentBytes_ += bytes;
    }

    Index encode(const Value& v) {
        switch (v.kind()) {
            case Value::Kind::None:
            case Value::Kind::Reference:
                return 0;
            case Value::Kind::Bool:
                return sharedScalar('b', v.toUInt64(), v);
            case Value::Kind::Int:
                return sharedScalar('i', v.toUInt64(), v);
            case Value::Kind::UInt:
                return sharedScalar('u', v.toUInt64(), v);
            case Value::Kind::Real:
                return sharedScalar(v.isSingle() ? 'f' : 'd', std::bit_cast<std::uint64_t>(v.toDouble()), v);
            case Value::Kind::String: {
                const std::string& s = *v.asString();
                if (!v.isMutable()) return stringUid(s);
                const Index uid = add(EntryKind::MutableString, &s);
                classed(uid, classUid(kMutableString), 2 * s.size() + 40);
                return uid;
            }
            case Value::Kind::Data: {
                const Bytes* bytes = v.dataBytes();
                if (v.isMutable()) {
                    const Index uid = add(EntryKind::MutableData, bytes);
                    classed(uid, classUid(kMutableData), bytes->size() + 40);
                    return uid;
                }
                Index* slot = pointerSlot(bytes);
                if (*slot != kNone) return *slot;
                const Index uid = add(EntryKind::Data, bytes);
                *slot = uid;
                contentBytes_ += bytes->size() + 10;
                return uid;
            }
            case Value::Kind::Date: {
                const std::uint64_t bits = std::bit_cast<std::uint64_t>(v.asDate()->seconds);
                Index& shared = scalars_.at(LeafKey::ofBits('t', bits));
                if (shared != kNone) return shared;
                const Index uid = add(EntryKind::Date, nullptr, bits);
                shared = uid;
                classed(uid, classUid(kDateClass), 40);
                return uid;
            }
            case Value::Kind::Rect: {
                const Rect& rc = *v.asRect();
                std::string text = "{{" + shortestNumber(rc.x) + ", " + shortestNumber(rc.y) + "}, {" +
                                   shortestNumber(rc.width) + ", " + shortestNumber(rc.height) + "}}";
                const Index uid = add(EntryKind::Rect);
                const Index textUid = stringUid(texts_.emplace_back(std::move(text)));
                entries_[uid].members = static_cast<Index>(members_.size());
                entries_[uid].size = 1;
                members_.push_back(textUid);
                classed(uid, classUid(kValueClass), 60);
                return uid;
            }
            case Value::Kind::List:
                return encodeList(*v.asList());
            case Value::Kind::Map:
                return encodeMap(*v.asMap());
            case Value::Kind::Object:
                return encodeObject(*v.asObject());
        }
        return 0;
    }

    Index encodeList(const ValueList& list) {
        Index* slot = pointerSlot(&list);
        if (*slot != kNone) return *slot;
        const Index uid = add(EntryKind::List, &list);
        *slot = uid;
        const std::size_t start = arena_.size();
        for (const auto& item : list.items) {
            if (item.kind() == Value::Kind::Reference) continue;
            const Index member = encode(item);
            arena_.push_back(member);
        }
        takeMembers(uid, start);
        const std::uint64_t n = entries_[uid].size;
        classed(uid, classUid(list.isMutable ? kMutableArray : kArray), 40 + 10 * n);
        return uid;
    }

    Index encodeMap(const Record& rec) {
        Index* slot = pointerSlot(&rec);
        if (*slot != kNone) return *slot;
        const Index uid = add(EntryKind::Map, &rec);
        *slot = uid;
        const std::size_t start = arena_.size();
        for (const auto& [k, val] : rec.entries()) {
            if (skippedInMap(val)) continue;
            const Index key = stringUid(std::string_view(k));
            arena_.push_back(key);
        }
        for (const auto& [k, val] : rec.entries()) {
            if (skippedInMap(val)) continue;
            const Index member = encode(val);
            arena_.push_back(member);
        }
        takeMembers(uid, start);
        entries_[uid].size /= 2;
        const std::uint64_t n = entries_[uid].size;
        classed(uid, classUid(rec.isMutable() ? kMutableDictionary : kDictionary), 50 + 20 * n);
        return uid;
    }

    // The UIDs an inline field holds, in the order they are written.
    void inlineMembers(const Value& v) {
        switch (v.kind()) {
            case Value::Kind::List:
                for (const auto& item : v.asList()->items) {
                    const Index member = encode(item);
                    arena_.push_back(member);
                }
                contentBytes_ += 10 + 10 * v.asList()->items.size();
                break;
            case Value::Kind::Map:
                for (const auto& [k, val] : v.asMap()->entries()) {
                    const Index member = encode(val);
                    arena_.push_back(member);
                    contentBytes_ += 2 * std::string_view(k).size() + 20;
                }
                contentBytes_ += 10;
                break;
            case Value::Kind::None:
            case Value::Kind::Reference:
            case Value::Kind::Rect:
            case Value::Kind::Object: {
                const Index member = encode(v);
                arena_.push_back(member);
                contentBytes_ += 10;
                break;
            }
            default:
                contentBytes_ += 20;
                if (const std::string* s = v.asString()) contentBytes_ += 2 * s->size();
                if (const Bytes* b = v.dataBytes()) contentBytes_ += b->size();
                break;
        }
    }

    Index encodeObject(const ArchivedObject& obj) {
        Index* slot = pointerSlot(&obj);
        if (*slot != kNone) return *slot;
        const Index uid = add(EntryKind::Object, &obj);
        *slot = uid;
        const std::size_t start = arena_.size();
        for (const auto& f : obj.fields) {
            if (f.isInline) {
                inlineMembers(f.value);
            } else {
                const Index member = encode(f.value);
                arena_.push_back(member);
                contentBytes_ += 10;
            }
            contentBytes_ += 2 * f.key.size() + 20;
        }
        takeMembers(uid, start);
        ClassChain chain;
        for (const auto& c : obj.classes) chain.names.emplace_back(c);
        if (chain.names.empty()) chain.names.emplace_back("NSObject");
        for (const auto& h : obj.classHints) chain.hints.emplace_back(h);
        classed(uid, classUid(chain.names.front(), chain), 40);
        return uid;
    }

    // --- Writing the property list -------------------------------------------------------------

    void reset() {
        out_.clear();
        base_ = 0;
        next_ = 0;
        decided_ = 0;
        for (auto& n : literalNumbers_) n = kNone;
        if (numbering_) {
            leaves_ = LeafTable(entries_.size() + 64);
            uidNumbers_.assign(entries_.size(), kNone);
            entryNumbers_.assign(entries_.size(), kNone);
            decisions_.clear();
            decisions_.reserve(entries_.size() * 2);
            parts_.clear();
        } else {
            offsets_.clear();
            offsets_.reserve(objectCount_);
            if (!output_) out_.reserve(contentBytes_ + objectCount_ * (refSize_ + 9) + 4096);
        }
    }

    // Offsets are kept in 32 bits, their order giving the high bits back, which holds while no
    // object is 4 GB or more (a document is read up to 1 GB); one that large would make the table
    // wrong, and the check of the written file would refuse the save.
    std::uint64_t offsetAt(std::size_t i) {
        if (i == 0) readHigh_ = 0;
        if (i > 0 && offsets_[i] < offsets_[i - 1]) readHigh_ += std::uint64_t{1} << 32;
        return readHigh_ + offsets_[i];
    }

    // A new object: the next number, starting here.
    Index begin() {
        if (!numbering_) offsets_.push_back(static_cast<std::uint32_t>(base_ + out_.size()));
        return next_++;
    }

    // A leaf's number. Numbering, it is an equal leaf's (found by `key`) or the next one;
    // writing, it is what the numbering found, and a new leaf is written by `write`.
    template <class Write>
    Index leaf(const LeafKey& key, Write&& write) {
        if (numbering_) {
            const bool ahead = aheadKey_.kind == key.kind && aheadKey_.bytes == key.bytes &&
                               aheadKey_.size == key.size && aheadKey_.single == key.single;
            Index& n = ahead ? leaves_.at(key, aheadHash_) : leaves_.at(key);
            if (n == kNone) n = next_++;
            decisions_.push_back(n);
            return n;
        }
        const Index n = decisions_[decided_++];
        if (n == next_) {
            begin();
            write();
        }
        return n;
    }

    std::uint8_t* grow(std::size_t n) {
        const std::size_t at = out_.size();
        out_.resize(at + n);
        return out_.data() + at;
    }

    static void putBE(std::uint8_t* p, std::uint64_t v, unsigned width) {
        for (unsigned i = 0; i < width; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
    }

    void appendBE(std::uint64_t v, unsigned width) { putBE(grow(width), v, width); }

    void appendInt(std::uint64_t v) {
        const unsigned w = byteCount(v);
        std::uint8_t* p = grow(1 + w);
        p[0] = static_cast<std::uint8_t>(0x10 | std::countr_zero(w));
        putBE(p + 1, v, w);
    }

    void appendMarker(std::uint8_t type, std::uint64_t count) {
        if (count < 15) {
            out_.push_back(static_cast<std::uint8_t>(type | count));
        } else {
            out_.push_back(static_cast<std::uint8_t>(type | 0x0F));
            appendInt(count);
        }
    }

    void appendBytes(const std::uint8_t* p, std::size_t n) {
        if (n) std::memcpy(grow(n), p, n);
    }

    // Leaves: the number of an equal one written before, else a new one written here.
    Index stringLeaf(std::string_view s) {
        return leaf(LeafKey::ofBytes(kString, bytesOf(s), s.size()), [&] { writeString(s); });
    }

    Index literal(Literal l) {
        Index& n = literalNumbers_[l];
        if (n == kNone) n = stringLeaf(kLiterals[l]);
        return n;
    }

    Index dataLeaf(const Bytes& bytes) {
        return leaf(LeafKey::ofBytes(kData, bytes.data(), bytes.size()), [&] {
            appendMarker(0x40, bytes.size());
            appendBytes(bytes.data(), bytes.size());
        });
    }

    Index intLeaf(std::int64_t i) {
        return leaf(LeafKey::ofBits(kInt, static_cast<std::uint64_t>(i)), [&] {
            if (i < 0) {
                out_.push_back(0x13);
                appendBE(static_cast<std::uint64_t>(i), 8);
            } else {
                appendInt(static_cast<std::uint64_t>(i));
            }
        });
    }

    Index unsignedLeaf(std::uint64_t u) {
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return intLeaf(static_cast<std::int64_t>(u));
        return leaf(LeafKey::ofBits(kUInt, u), [&] {
            out_.push_back(0x14);
            appendBE(0, 8);
            appendBE(u, 8);
        });
    }

    Index realLeaf(double d, bool single) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(d);
        return leaf(LeafKey::ofBits(kReal, bits, single), [&] {
            if (single) {
                out_.push_back(0x22);
                appendBE(std::bit_cast<std::uint32_t>(static_cast<float>(d)), 4);
            } else {
                out_.push_back(0x23);
                appendBE(bits, 8);
            }
        });
    }

    Index dateLeaf(double seconds) {
        const std::uint64_t bits = std::bit_cast<std::uint64_t>(seconds);
        return leaf(LeafKey::ofBits(kDate, bits), [&] {
            out_.push_back(0x33);
            appendBE(bits, 8);
        });
    }

    Index boolLeaf(bool b) {
        return leaf(LeafKey::ofBits(kBool, b ? 1 : 0), [&] { out_.push_back(b ? 0x09 : 0x08); });
    }

    Index nullLeaf() {
        return leaf(LeafKey::ofBits(kNull, 0), [&] { out_.push_back(0x00); });
    }

    // UIDs are numbered by value: the first one of each value is the new one.
    Index uidLeaf(Index uid) {
        Index& n = uidNumbers_[uid];
        if (numbering_) {
            if (n == kNone) n = next_++;
            return n;
        }
        if (n == next_) {
            begin();
            const unsigned w = uid <= 0xFF ? 1 : uid <= 0xFFFF ? 2 : 4;
            std::uint8_t* p = grow(1 + w);
            p[0] = static_cast<std::uint8_t>(0x80 | (w - 1));
            putBE(p + 1, uid, w);
        }
        return n;
    }

    // A scalar as a property-list object, kind for kind.
    Index scalarLeaf(const Value& v) {
        switch (v.kind()) {
            case Value::Kind::Bool:
                return boolLeaf(v.toBool());
            case Value::Kind::Int:
                return intLeaf(v.toInt64());
            case Value::Kind::UInt:
                return unsignedLeaf(v.toUInt64());
            case Value::Kind::Real:
                return realLeaf(v.toDouble(), v.isSingle());
            case Value::Kind::Date:
                return dateLeaf(v.asDate()->seconds);
            case Value::Kind::Data:
                return dataLeaf(*v.dataBytes());
            case Value::Kind::String:
                return stringLeaf(*v.asString());
            default:
                return nullLeaf();
        }
    }

    // ASCII as one byte per character, anything else as UTF-16BE.
    void writeString(std::string_view s) {
        if (isAscii(s)) {
            appendMarker(0x50, s.size());
            appendBytes(bytesOf(s), s.size());
            return;
        }
        plist::utf16UnitsOf(s, units_);
        appendMarker(0x60, units_.size());
        std::uint8_t* p = grow(2 * units_.size());
        for (std::uint16_t u : units_) {
            *p++ = static_cast<std::uint8_t>(u >> 8);
            *p++ = static_cast<std::uint8_t>(u);
        }
    }

    // A container: its number, and where its reference slots start in `out_` (filled by setRef
    // as its members are numbered; no piece is handed on while an entry is written).
    struct Open {
        Index number;
        std::size_t at;
    };

    Open openContainer(std::uint8_t marker, std::uint64_t count, std::uint64_t refs) {
        const Index n = begin();
        if (numbering_) return {n, 0};
        appendMarker(marker, count);
        const std::size_t at = out_.size();
        grow(refs * refSize_);
        return {n, at};
    }

    void setRef(const Open& c, std::size_t i, Index number) {
        if (!numbering_) putBE(out_.data() + c.at + i * refSize_, number, refSize_);
    }

    Index uidArray(const Index* uids, std::size_t n) {
        const Open a = openContainer(0xA0, n, n);
        for (std::size_t i = 0; i < n; ++i) setRef(a, i, uidLeaf(uids[i]));
        return a.number;
    }

    // {key: value, "$class": class} with one value written by `value`.
    template <class F>
    Index wrappedDict(Literal key, Index cls, F&& value) {
        const Open d = openContainer(0xD0, 2, 4);
        setRef(d, 0, literal(key));
        setRef(d, 1, literal(kClassKey));
        setRef(d, 2, value());
        setRef(d, 3, uidLeaf(cls));
        return d.number;
    }

    // An inline field of an archived object: scalars as they are, collections member by member.
    Index inlineField(const Value& v, const Index*& member) {
        switch (v.kind()) {
            case Value::Kind::List: {
                const auto& items = v.asList()->items;
                const Open a = openContainer(0xA0, items.size(), items.size());
                for (std::size_t i = 0; i < items.size(); ++i) setRef(a, i, uidLeaf(*member++));
                return a.number;
            }
            case Value::Kind::Map: {
                const Record& rec = *v.asMap();
                const std::size_t n = rec.size();
                const Open d = openContainer(0xD0, n, 2 * n);
                std::size_t i = 0;
                for (const auto& [k, val] : rec.entries()) setRef(d, i++, stringLeaf(std::string_view(k)));
                for (std::size_t j = 0; j < n; ++j) setRef(d, n + j, uidLeaf(*member++));
                return d.number;
            }
            case Value::Kind::None:
            case Value::Kind::Reference:
            case Value::Kind::Rect:
            case Value::Kind::Object:
                return uidLeaf(*member++);
            default:
                return scalarLeaf(v);
        }
    }

    Index writeEntry(const Entry& e) {
        const Index* members = members_.data() + e.members;
        switch (e.kind) {
            case EntryKind::Null:
                return literal(kNullString);
            case EntryKind::Scalar:
                return scalarLeaf(*static_cast<const Value*>(e.ptr));
            case EntryKind::String:
                return stringLeaf(std::string_view(static_cast<const char*>(e.ptr), e.size));
            case EntryKind::Data:
                return dataLeaf(*static_cast<const Bytes*>(e.ptr));
            case EntryKind::MutableString:
                return wrappedDict(kNSString, e.cls,
                                   [&] { return stringLeaf(*static_cast<const std::string*>(e.ptr)); });
            case EntryKind::MutableData:
                return wrappedDict(kNSData, e.cls,
                                   [&] { return dataLeaf(*static_cast<const Bytes*>(e.ptr)); });
            case EntryKind::Date:
                return wrappedDict(kNSTime, e.cls,
                                   [&] { return realLeaf(std::bit_cast<double>(e.size), false); });
            case EntryKind::Rect: {
                const Open d = openContainer(0xD0, 3, 6);
                setRef(d, 0, literal(kNSSpecial));
                setRef(d, 1, literal(kNSRectval));
                setRef(d, 2, literal(kClassKey));
                setRef(d, 3, intLeaf(3));
                setRef(d, 4, uidLeaf(members[0]));
                setRef(d, 5, uidLeaf(e.cls));
                return d.number;
            }
            case EntryKind::List: {
                const Open d = openContainer(0xD0, 2, 4);
                setRef(d, 0, literal(kNSObjects));
                setRef(d, 1, literal(kClassKey));
                setRef(d, 2, uidArray(members, e.size));
                setRef(d, 3, uidLeaf(e.cls));
                return d.number;
            }
            case EntryKind::Map: {
                const Open d = openContainer(0xD0, 3, 6);
                setRef(d, 0, literal(kNSKeys));
                setRef(d, 1, literal(kNSObjects));
                setRef(d, 2, literal(kClassKey));
                setRef(d, 3, uidArray(members, e.size));
                setRef(d, 4, uidArray(members + e.size, e.size));
                setRef(d, 5, uidLeaf(e.cls));
                return d.number;
            }
            case EntryKind::Object: {
                const auto& obj = *static_cast<const ArchivedObject*>(e.ptr);
                const std::size_t n = obj.fields.size();
                const Open d = openContainer(0xD0, n + 1, 2 * (n + 1));
                for (std::size_t i = 0; i < n; ++i) setRef(d, i, stringLeaf(obj.fields[i].key));
                setRef(d, n, literal(kClassKey));
                for (std::size_t i = 0; i < n; ++i) {
                    const auto& f = obj.fields[i];
                    setRef(d, n + 1 + i, f.isInline ? inlineField(f.value, members) : uidLeaf(*members++));
                }
                setRef(d, 2 * n + 1, uidLeaf(e.cls));
                return d.number;
            }
            case EntryKind::Class: {
                const auto& chain = *static_cast<const ClassChain*>(e.ptr);
                const bool hints = !chain.hints.empty();
                const std::size_t pairs = hints ? 3 : 2;
                const Open d = openContainer(0xD0, pairs, 2 * pairs);
                setRef(d, 0, literal(kClassNameKey));
                setRef(d, 1, literal(kClassesKey));
                if (hints) setRef(d, 2, literal(kClassHintsKey));
                setRef(d, pairs, stringLeaf(chain.names.front()));
                setRef(d, pairs + 1, stringArray(chain.names));
                if (hints) setRef(d, pairs + 2, stringArray(chain.hints));
                return d.number;
            }
        }
        return nullLeaf();
    }

    Index stringArray(const std::vector<std::string_view>& strings) {
        const Open a = openContainer(0xA0, strings.size(), strings.size());
        for (std::size_t i = 0; i < strings.size(); ++i) setRef(a, i, stringLeaf(strings[i]));
        return a.number;
    }

    // The leaf an entry is or wraps, the one look-up it makes that is likely new.
    static std::optional<LeafKey> mainLeaf(const Entry& e) {
        switch (e.kind) {
            case EntryKind::Scalar: {
                const Value& v = *static_cast<const Value*>(e.ptr);
                switch (v.kind()) {
                    case Value::Kind::Bool:
                        return LeafKey::ofBits(kBool, v.toBool() ? 1 : 0);
                    case Value::Kind::Int:
                        return LeafKey::ofBits(kInt, v.toUInt64());
                    case Value::Kind::UInt:
                        return LeafKey::ofBits(v.toUInt64() <= static_cast<std::uint64_t>(
                                                                   std::numeric_limits<std::int64_t>::max())
                                                   ? kInt
                                                   : kUInt,
                                               v.toUInt64());
                    case Value::Kind::Real:
                        return LeafKey::ofBits(kReal, std::bit_cast<std::uint64_t>(v.toDouble()),
                                               v.isSingle());
                    default:
                        return std::nullopt;
                }
            }
            case EntryKind::String:
                return LeafKey::ofBytes(kString, static_cast<const std::uint8_t*>(e.ptr), e.size);
            case EntryKind::MutableString: {
                const auto& str = *static_cast<const std::string*>(e.ptr);
                return LeafKey::ofBytes(kString, bytesOf(str), str.size());
            }
            case EntryKind::Data:
            case EntryKind::MutableData: {
                const auto& bytes = *static_cast<const Bytes*>(e.ptr);
                return LeafKey::ofBytes(kData, bytes.data(), bytes.size());
            }
            case EntryKind::Date:
                return LeafKey::ofBits(kReal, e.size);
            default:
                return std::nullopt;
        }
    }

    // While entry `uid` is numbered, the slot of a later entry's leaf is fetched: its hash is
    // kept until that entry's turn.
    void lookAhead(std::size_t uid) {
        constexpr std::size_t kAhead = 8;
        if (uid + kAhead < entries_.size()) {
            Ahead& later = ahead_[(uid + kAhead) % kAheadRing];
            later.key = mainLeaf(entries_[uid + kAhead]).value_or(LeafKey::ofBits(kNoLeaf, 0));
            later.hash = leafHashes_[uid + kAhead];
            if (later.key.kind != kNoLeaf) leaves_.prefetch(later.hash);
        }
        const Ahead& now = ahead_[uid % kAheadRing];
        aheadKey_ = uid >= kAhead ? now.key : LeafKey::ofBits(kNoLeaf, 0);
        aheadHash_ = now.hash;
    }

    // The hashes of every entry's main leaf, taken before the numbering on several threads when
    // there are many: hashing the note bodies is most of the numbering's work otherwise.
    void hashLeaves() {
        const std::size_t n = entries_.size();
        leafHashes_.assign(n, 0);
        const auto hashRange = [this](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                if (const auto key = mainLeaf(entries_[i])) leafHashes_[i] = key->hash();
            }
        };
        constexpr std::size_t kPerThread = 1 << 14;
        const std::size_t threads =
            std::min<std::size_t>({n / kPerThread, std::max(1u, std::thread::hardware_concurrency()), 4});
        if (threads <= 1) {
            hashRange(0, n);
            return;
        }
        // Interleaved blocks, so that a run of large bodies does not fall to one thread.
        constexpr std::size_t kBlock = 1024;
        std::vector<std::thread> workers;
        workers.reserve(threads - 1);
        const auto work = [&](std::size_t t) {
            for (std::size_t b = t * kBlock; b < n; b += threads * kBlock)
                hashRange(b, std::min(n, b + kBlock));
        };
        for (std::size_t t = 1; t < threads; ++t) workers.emplace_back(work, t);
        work(0);
        for (auto& w : workers) w.join();
    }

    // Writes the parts of `$objects` on up to four threads, at most two parts a thread ahead of
    // the output, and hands them on in order.
    bool writeParts() {
        const std::size_t count = parts_.size() - 1;
        struct Part {
            Bytes bytes;
            std::vector<std::uint32_t> offsets;
            bool done = false;
        };
        std::vector<Part> done(count);
        const std::size_t threads =
            std::min<std::size_t>({count, std::max(1u, std::thread::hardware_concurrency()), 4});
        const std::size_t ahead = 2 * threads;
        std::mutex mutex;
        std::condition_variable changed;
        std::size_t claimed = 0, handedOn = 0;
        bool stop = false;
        const auto work = [&] {
            ArchiveWriter writer(*this, PartOf{});
            for (;;) {
                std::size_t k = 0;
                {
                    std::unique_lock lock(mutex);
                    changed.wait(lock,
                                 [&] { return stop || claimed == count || claimed < handedOn + ahead; });
                    if (stop || claimed == count) return;
                    k = claimed++;
                }
                writer.resumeAt(parts_[k]);
                writer.out_.clear();
                writer.offsets_.clear();
                writer.out_.reserve(pieceSize_ + (pieceSize_ >> 2));
                for (std::size_t uid = parts_[k].uid; uid < parts_[k + 1].uid; ++uid) {
                    writer.writeEntry(entries_[uid]);
                }
                {
                    std::lock_guard lock(mutex);
                    done[k].bytes = std::move(writer.out_);
                    done[k].offsets = std::move(writer.offsets_);
                    done[k].done = true;
                }
                changed.notify_all();
            }
        };
        std::vector<std::thread> workers;
        workers.reserve(threads);
        for (std::size_t t = 0; t < threads; ++t) workers.emplace_back(work);
        bool ok = true;
        for (std::size_t k = 0; k < count && ok; ++k) {
            Part part;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return done[k].done; });
                part = std::move(done[k]);
            }
            // The parts' offsets count from their first byte; kept in 32 bits as offsets_ are.
            for (const std::uint32_t at : part.offsets)
                offsets_.push_back(static_cast<std::uint32_t>(base_ + at));
            base_ += part.bytes.size();
            if (!part.bytes.empty()) ok = output_->append(part.bytes);
            {
                std::lock_guard lock(mutex);
                ++handedOn;
                if (!ok) stop = true;
            }
            changed.notify_all();
        }
        for (auto& w : workers) w.join();
        return ok;
    }

    bool flush() {
        if (!output_ || out_.empty()) return true;
        base_ += out_.size();
        const bool ok = output_->append(out_);
        out_.clear();
        return ok;
    }

    bool writeAll() {
        reset();
        if (!numbering_) appendBytes(bytesOf("bplist00"), 8);
        // The top: {$version: 100000, $objects: [...], $archiver: "NSKeyedArchiver", $top: {root}}.
        const Open top = openContainer(0xD0, 4, 8);
        setRef(top, 0, literal(kVersionKey));
        setRef(top, 1, literal(kObjectsKey));
        setRef(top, 2, literal(kArchiverKey));
        setRef(top, 3, literal(kTopKey));
        setRef(top, 4, intLeaf(100000));
        const Open objects = openContainer(0xA0, entries_.size(), entries_.size());
        setRef(top, 5, objects.number);
        // Known from the numbering: what `$objects` holds and the top's last two objects.
        setRef(top, 6, archiverNumber_);
        setRef(top, 7, topDictNumber_);
        for (std::size_t uid = 0; uid < entries_.size(); ++uid) setRef(objects, uid, entryNumbers_[uid]);

        if (!numbering_ && parts_.size() > 2) {
            // Written in parts on several threads, each part's bytes a piece.
            if (!flush() || !writeParts()) return false;
            resumeAt(parts_.back());
        } else {
            // Bytes about written since the last part began: a streamed archive is cut into
            // parts of about a piece each.
            std::uint64_t pending = 0;
            for (std::size_t uid = 0; uid < entries_.size(); ++uid) {
                if (numbering_) {
                    lookAhead(uid);
                    if (output_ && (uid == 0 || pending >= pieceSize_)) {
                        parts_.push_back(resumeHere(uid));
                        pending = 0;
                    }
                }
                const std::size_t decidedBefore = decisions_.size();
                const Index n = writeEntry(entries_[uid]);
                if (numbering_) {
                    entryNumbers_[uid] = n;
                    pending += 16 + (aheadKey_.hasBytes ? aheadKey_.size : 0) +
                               4 * (decisions_.size() - decidedBefore);
                }
                if (out_.size() >= pieceSize_ && !flush()) return false;
            }
            if (numbering_ && !parts_.empty()) parts_.push_back(resumeHere(entries_.size()));
        }
        archiverNumber_ = literal(kArchiverName);
        const Open topDict = openContainer(0xD0, 1, 2);
        topDictNumber_ = topDict.number;
        setRef(topDict, 0, literal(kRootKey));
        setRef(topDict, 1, uidLeaf(root_));
        if (numbering_) {
            objectCount_ = next_;
            return true;
        }

        // The offset table and the trailer.
        const std::uint64_t tableOffset = base_ + out_.size();
        const unsigned offsetSize = byteCount(tableOffset);
        for (std::size_t i = 0; i < offsets_.size(); i += 4096) {
            const std::size_t n = std::min<std::size_t>(4096, offsets_.size() - i);
            std::uint8_t* t = grow(n * offsetSize);
            for (std::size_t k = 0; k < n; ++k, t += offsetSize) putBE(t, offsetAt(i + k), offsetSize);
            if (out_.size() >= pieceSize_ && !flush()) return false;
        }
        std::uint8_t* trailer = grow(32);
        std::memset(trailer, 0, 6);
        trailer[6] = static_cast<std::uint8_t>(offsetSize);
        trailer[7] = static_cast<std::uint8_t>(refSize_);
        putBE(trailer + 8, next_, 8);
        putBE(trailer + 16, 0, 8);
        putBE(trailer + 24, tableOffset, 8);
        return flush();
    }

    // What the writers of parts of `$objects` share with this one (read only while writing).
    std::vector<Entry> ownEntries_;
    std::vector<Index> ownMembers_;
    std::vector<Index> ownDecisions_;
    std::vector<Index> ownUidNumbers_;
    std::vector<Entry>& entries_ = ownEntries_;
    std::vector<Index>& members_ = ownMembers_;
    // The number each leaf got while numbering, in the order leaves are met.
    std::vector<Index>& decisions_ = ownDecisions_;
    std::vector<Index>& uidNumbers_ = ownUidNumbers_;
    std::vector<Index> arena_;
    std::deque<ClassChain> chains_;
    std::deque<std::string> texts_;
    LeafTable strings_{1024};
    LeafTable scalars_{1024};
    LeafTable pointers_{1024};
    LeafTable classes_{16};
    Index fixedClasses_[kFixedClassCount] = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};
    Index root_ = 0;
    // About the bytes the archive takes, to make room for it at once.
    std::uint64_t contentBytes_ = 0;

    ArchiveOutput* output_ = nullptr;
    std::size_t pieceSize_ = 0;
    unsigned refSize_ = 1;
    std::vector<std::uint8_t> out_;
    std::uint64_t base_ = 0;
    Index next_ = 0;
    std::vector<std::uint32_t> offsets_;  // low halves (see offsetAt)
    std::uint64_t readHigh_ = 0;
    LeafTable leaves_;
    bool numbering_ = true;
    std::size_t decided_ = 0;
    std::uint64_t objectCount_ = 0;
    Index archiverNumber_ = 0;
    Index topDictNumber_ = 0;
    std::vector<Index> entryNumbers_;
    std::vector<std::uint64_t> leafHashes_;
    struct Ahead {
        LeafKey key;
        std::uint64_t hash = 0;
    };
    static constexpr std::size_t kAheadRing = 16;
    Ahead ahead_[kAheadRing];
    LeafKey aheadKey_ = LeafKey::ofBits(kNoLeaf, 0);
    std::uint64_t aheadHash_ = 0;
    Index literalNumbers_[kLiteralCount] = {};
    std::vector<std::uint16_t> units_;
    // Where the parts of `$objects` written on several threads start, and where they end.
    std::vector<Resume> parts_;
};

}  // namespace

std::int64_t writeKeyedArchive(const Value& root, ArchiveOutput& output, std::size_t pieceSize) {
    ArchiveWriter writer(root);
    if (!writer.write(&output, pieceSize)) return -1;
    return static_cast<std::int64_t>(writer.size());
}

Bytes encodeKeyedArchive(const Value& root) {
    ArchiveWriter writer(root);
    writer.write(nullptr, 0);
    return writer.take();
}

}  // namespace quillet
