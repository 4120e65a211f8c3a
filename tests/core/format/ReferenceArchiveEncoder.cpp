/*
 * Turns a value graph into keyed-archive bytes in two stages: it fills an in-memory property list,
 * then serializes that list in one call. Encoding walks the graph depth first and returns each
 * value's UID, its index in what becomes the $objects array. Containers take a slot and record
 * their address before descending, so cycles and repeated references resolve to a UID already
 * given out; the slot is filled once the children are done. UIDs follow the order in which slots
 * are taken, so reordering the encoding, reserving or class calls changes the output.
 */
#include "tests/core/format/ReferenceArchiveEncoder.h"

#include <bit>
#include <charconv>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/format/BinaryPlist.h"
#include "core/format/PlistScalar.h"

namespace quillet::testing {

namespace {

using plist::kNoRef;
using plist::Plist;
using plist::Ref;

// ---------------------------------------------------------------------------------------------
// Encoding

std::string shortestNumber(double d) {
    // The shortest round-trip form of a double needs at most 24 characters, so the result code is
    // not checked. to_chars writes no terminator, hence the string is built from the pointer pair:
    // 10.0 gives "10", 20.5 gives "20.5".
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, d);
    return std::string(buf, res.ptr);
}

// is_transparent, together with equal_to<>, lets the maps be searched with a string_view without
// building a std::string.
struct SvHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
// Owns its keys, for text that may die before the encoder does, such as the local class chain in
// encodeObject.
template <class V>
using SvMap = std::unordered_map<std::string, V, SvHash, std::equal_to<>>;
// Keyed by text the encoded graph holds (or the encoder keeps): no copy per string.
template <class V>
using ViewMap = std::unordered_map<std::string_view, V, SvHash, std::equal_to<>>;

// A scalar leaf by kind tag and bits, for sharing equal ones.
struct LeafKey {
    // Keeps kinds apart when their bits agree: true, signed 1 and unsigned 1 can all carry bits 1
    // but get separate entries.
    char tag;
    std::uint64_t bits;
    bool operator==(const LeafKey&) const = default;
};
struct LeafHash {
    std::size_t operator()(const LeafKey& k) const {
        return std::hash<std::uint64_t>{}(k.bits * 31 + static_cast<unsigned char>(k.tag));
    }
};

// Good for one run: the tables are not cleared afterwards. Several of them hold views or addresses
// into the graph, so the graph must stay alive and unchanged until run returns.
class Encoder {
  public:
    Bytes run(const Value& root) {
        byPointer_.reserve(1024);
        strings_.reserve(1024);
        // Must be the first entry: encode returns 0 for a value with nothing to write, and UID 0
        // has to mean "$null".
        objects_.push_back(p_.addString("$null"));
        std::uint64_t rootUid = encode(root);
        // Built only after the root is encoded, when every reserved slot has been filled.
        Ref objects = p_.addArray(objects_);
        Ref topDict = pairs({{key("root"), p_.addUid(rootUid)}});
        Ref top = pairs({{key("$version"), p_.addInt(100000)},
                         {key("$objects"), objects},
                         {key("$archiver"), p_.addString("NSKeyedArchiver")},
                         {key("$top"), topDict}});
        p_.setTop(top);
        return plist::writeBinaryPlist(p_);
    }

  private:
    // `k` must outlive the encoder: a literal or a key of the graph.
    Ref key(std::string_view k) {
        // These are plain strings used as dictionary keys, not $objects entries, so they have a
        // table apart from strings_.
        auto it = keys_.find(k);
        if (it != keys_.end()) return it->second;
        Ref r = p_.addString(k);
        keys_.emplace(k, r);
        return r;
    }

    Ref pairs(std::initializer_list<std::pair<Ref, Ref>> kv) {
        // The caller's list is fully evaluated before this point, so clearing the shared buffer
        // cannot disturb its refs.
        scratch_.clear();
        for (auto& [k, v] : kv) {
            scratch_.push_back(k);
            scratch_.push_back(v);
        }
        return p_.addDict(scratch_);
    }

    std::uint64_t reserveUid() {
        // The placeholder must be replaced through finish before run builds $objects. With only
        // "$null" present, the first call returns 1.
        objects_.push_back(kNoRef);
        return objects_.size() - 1;
    }

    std::uint64_t classUid(std::initializer_list<std::string_view> chain) {
        // Looked up by view first, so the strings are built only for a class not yet written. The
        // chain must not be empty.
        auto it = classUids_.find(*chain.begin());
        if (it != classUids_.end()) return it->second;
        std::vector<std::string> names(chain.begin(), chain.end());
        return classUid(names, {});
    }

    std::uint64_t classUid(const std::vector<std::string>& chain, const std::vector<std::string>& hints) {
        // Only the first name identifies a class: the chain and hints from its first use stay in
        // force for later uses.
        auto it = classUids_.find(chain.front());
        if (it != classUids_.end()) return it->second;
        std::vector<Ref> names;
        for (const auto& c : chain) names.push_back(p_.addString(c));
        std::vector<Ref> kv{key("$classname"), p_.addString(chain.front()), key("$classes"),
                            p_.addArray(names)};
        if (!hints.empty()) {
            std::vector<Ref> h;
            for (const auto& c : hints) h.push_back(p_.addString(c));
            kv.push_back(key("$classhints"));
            kv.push_back(p_.addArray(h));
        }
        objects_.push_back(p_.addDict(kv));
        std::uint64_t uid = objects_.size() - 1;
        classUids_.emplace(chain.front(), uid);
        return uid;
    }

    // Inline $objects entries for immutable leaves, shared when equal.
    std::uint64_t sharedLeaf(LeafKey k, const Value& v) {
        // Only the key is compared, so it must capture everything about the value that affects the
        // output.
        auto it = leaves_.find(k);
        if (it != leaves_.end()) return it->second;
        objects_.push_back(inlineScalar(v));
        std::uint64_t uid = objects_.size() - 1;
        leaves_.emplace(k, uid);
        return uid;
    }

    // `s` must outlive the encoder: text of the graph, or kept in owned_.
    std::uint64_t stringUid(std::string_view s) {
        auto [it, inserted] = strings_.try_emplace(s, 0);
        if (!inserted) return it->second;
        objects_.push_back(p_.addString(s));
        it->second = objects_.size() - 1;
        return it->second;
    }

    Ref inlineScalar(const Value& v) {
        if (auto scalar = plist::addScalar(p_, v)) return *scalar;
        return p_.addNull();
    }

    // Callers encode the children first and compute `cls` in the call itself, so a class seen for
    // the first time is numbered after its first instance's contents. A root immutable list
    // holding "a" gives: 0 "$null", 1 the list, 2 "a", 3 the NSArray class.
    std::uint64_t finish(std::uint64_t uid, std::vector<Ref>& kv, std::uint64_t cls) {
        kv.push_back(key("$class"));
        kv.push_back(p_.addUid(cls));
        objects_[uid] = p_.addDict(kv);
        return uid;
    }

    std::uint64_t wrapped(const char* field, Ref value, std::initializer_list<std::string_view> chain) {
        std::uint64_t uid = reserveUid();
        std::vector<Ref> kv{key(field), value};
        return finish(uid, kv, classUid(chain));
    }

    std::uint64_t encode(const Value& v) {
        switch (v.kind()) {
            case Value::Kind::None:
            case Value::Kind::Reference:
                // Lists and maps drop references themselves; one reaches this case as the root, an
                // object's field or a member of an inline collection.
                return 0;
            case Value::Kind::Bool:
                return sharedLeaf({'b', v.toUInt64()}, v);
            case Value::Kind::Int:
                return sharedLeaf({'i', v.toUInt64()}, v);
            case Value::Kind::UInt:
                return sharedLeaf({'u', v.toUInt64()}, v);
            case Value::Kind::Real:
                // Comparing bits rather than numbers keeps 0.0 and -0.0 apart and lets identical
                // NaNs share an entry. Single and double precision have different tags.
                return sharedLeaf({v.isSingle() ? 'f' : 'd', std::bit_cast<std::uint64_t>(v.toDouble())}, v);
            case Value::Kind::String:
                // Mutable strings and data get a new entry at each occurrence; they are looked up
                // neither by content nor by address.
                if (v.isMutable()) {
                    return wrapped("NS.string", p_.addString(*v.asString()),
                                   {"NSMutableString", "NSString", "NSObject"});
                }
                return stringUid(*v.asString());
            case Value::Kind::Data: {
                if (v.isMutable()) {
                    return wrapped("NS.data", p_.addBorrowedData(*v.asData()),
                                   {"NSMutableData", "NSData", "NSObject"});
                }
                auto bytes = v.asData();
                // Shared by buffer address, not content: two buffers with equal bytes make two
                // entries.
                auto it = byPointer_.find(bytes.get());
                if (it != byPointer_.end()) return it->second;
                objects_.push_back(p_.addBorrowedData(*bytes));
                byPointer_.emplace(bytes.get(), objects_.size() - 1);
                return objects_.size() - 1;
            }
            case Value::Kind::Date: {
                // Cannot use sharedLeaf, because a date is a wrapped object. For the first date
                // the NSDate class lands in the slot after it, so the last index would name the
                // class; the UID from wrapped is the one to keep.
                LeafKey k{'t', std::bit_cast<std::uint64_t>(v.asDate()->seconds)};
                auto it = leaves_.find(k);
                if (it != leaves_.end()) return it->second;
                std::uint64_t uid =
                    wrapped("NS.time", p_.addReal(v.asDate()->seconds), {"NSDate", "NSObject"});
                leaves_.emplace(k, uid);
                return uid;
            }
            case Value::Kind::Rect: {
                const Rect& rc = *v.asRect();
                // For x 0, y 0, width 10, height 20.5 the text is "{{0, 0}, {10, 20.5}}".
                std::string text = "{{" + shortestNumber(rc.x) + ", " + shortestNumber(rc.y) + "}, {" +
                                   shortestNumber(rc.width) + ", " + shortestNumber(rc.height) + "}}";
                std::uint64_t uid = reserveUid();
                // strings_ keeps a view of this text, so it needs a lasting home. The slot for the
                // rectangle is taken first and therefore precedes its text.
                std::uint64_t textUid = stringUid(owned_.emplace_back(std::move(text)));
                std::vector<Ref> kv{key("NS.special"), p_.addInt(3), key("NS.rectval"), p_.addUid(textUid)};
                return finish(uid, kv, classUid({"NSValue", "NSObject"}));
            }
            case Value::Kind::List:
                return encodeList(v.asList());
            case Value::Kind::Map:
                return encodeMap(v.asMap());
            case Value::Kind::Object:
                return encodeObject(v.asObject());
        }
        return 0;
    }

    std::uint64_t encodeList(const ListPtr& list) {
        if (auto it = byPointer_.find(list.get()); it != byPointer_.end()) return it->second;
        std::uint64_t uid = reserveUid();
        // Must come before the members are encoded, or a list that contains itself would recurse
        // without end.
        byPointer_.emplace(list.get(), uid);
        // The members' refs go to the end of the arena; members encoded meanwhile put theirs
        // after them and take them back before they return, so the slots are written by index.
        const std::size_t start = arena_.size();
        std::size_t n = 0;
        // None members are counted and written as UID 0, which keeps their positions; only
        // references are left out.
        for (const auto& item : list->items) n += item.kind() != Value::Kind::Reference;
        arena_.resize(start + n);
        std::size_t at = start;
        for (const auto& item : list->items) {
            if (item.kind() == Value::Kind::Reference) continue;
            // encode may grow and reallocate arena_, so the slot is addressed only after it
            // returns. If this list holds slots 0-1 and a member list needs three, that one uses
            // 2-4 and shrinks the arena back to 2.
            const Ref ref = p_.addUid(encode(item));
            arena_[at++] = ref;
        }
        const Ref items = p_.addArray(std::span(arena_).subspan(start, n));
        arena_.resize(start);
        std::vector<Ref> kv{key("NS.objects"), items};
        return finish(uid, kv,
                      list->isMutable ? classUid({"NSMutableArray", "NSArray", "NSObject"})
                                      : classUid({"NSArray", "NSObject"}));
    }

    std::uint64_t encodeMap(const RecordPtr& rec) {
        if (auto it = byPointer_.find(rec.get()); it != byPointer_.end()) return it->second;
        std::uint64_t uid = reserveUid();
        byPointer_.emplace(rec.get(), uid);
        // Keys, then values, in the arena (see encodeList).
        const std::size_t start = arena_.size();
        // All keys get their UIDs before any value does. For {"a": 1, "b": "a"} as the root: 1 the
        // map, 2 "a", 3 "b", 4 the number, and the value "a" reuses 2. stringUid does not touch
        // arena_, so the keys can simply be appended.
        for (const auto& [k, val] : rec->entries()) {
            if (val.kind() == Value::Kind::Reference || val.isNone()) continue;
            arena_.push_back(p_.addUid(stringUid(k)));
        }
        const std::size_t n = arena_.size() - start;
        arena_.resize(start + 2 * n);
        std::size_t at = start + n;
        for (const auto& [k, val] : rec->entries()) {
            // Must be the same test as in the key pass, or keys and values would no longer pair
            // up. Unlike lists, maps drop None as well.
            if (val.kind() == Value::Kind::Reference || val.isNone()) continue;
            const Ref ref = p_.addUid(encode(val));
            arena_[at++] = ref;
        }
        const Ref keys = p_.addArray(std::span(arena_).subspan(start, n));
        const Ref values = p_.addArray(std::span(arena_).subspan(start + n, n));
        arena_.resize(start);
        std::vector<Ref> kv{key("NS.keys"), keys, key("NS.objects"), values};
        return finish(uid, kv,
                      rec->isMutable() ? classUid({"NSMutableDictionary", "NSDictionary", "NSObject"})
                                       : classUid({"NSDictionary", "NSObject"}));
    }

    // An inline field of an archived object: scalars as they are, collections member by member.
    Ref inlineField(const Value& v) {
        switch (v.kind()) {
            case Value::Kind::List: {
                // A local vector, since encoding a member can come back into this method. Inline
                // collections are not recorded by address, so each occurrence is written out
                // again.
                std::vector<Ref> items;
                for (const auto& item : v.asList()->items) items.push_back(fieldMember(item));
                return p_.addArray(items);
            }
            case Value::Kind::Map: {
                std::vector<Ref> kv;
                // Unlike encodeMap, this keeps None and reference values, as UID 0.
                for (const auto& [k, val] : v.asMap()->entries()) {
                    kv.push_back(key(k));
                    kv.push_back(fieldMember(val));
                }
                return p_.addDict(kv);
            }
            case Value::Kind::None:
            case Value::Kind::Reference:
            case Value::Kind::Rect:
            case Value::Kind::Object:
                return p_.addUid(encode(v));
            default:
                // Strings and data end up here even when mutable, so they get no wrapper object or
                // class entry.
                return inlineScalar(v);
        }
    }

    // Members of an inline collection are written as object references.
    Ref fieldMember(const Value& v) { return p_.addUid(encode(v)); }

    std::uint64_t encodeObject(const ObjectPtr& obj) {
        if (auto it = byPointer_.find(obj.get()); it != byPointer_.end()) return it->second;
        std::uint64_t uid = reserveUid();
        byPointer_.emplace(obj.get(), uid);
        std::vector<Ref> kv;
        for (const auto& f : obj->fields) {
            kv.push_back(key(f.key));
            kv.push_back(f.isInline ? inlineField(f.value) : p_.addUid(encode(f.value)));
        }
        std::vector<std::string> chain = obj->classes;
        // classUid reads the first name, so an object without classes needs one.
        if (chain.empty()) chain = {"NSObject"};
        return finish(uid, kv, classUid(chain, obj->classHints));
    }

    Plist p_;
    // Index is the UID, value is the node in p_.
    std::vector<Ref> objects_;
    std::vector<Ref> scratch_;
    // Used as a stack: each list or map restores the size it found.
    std::vector<Ref> arena_;
    // A deque, because appending leaves existing strings where they are; a growing vector would
    // move short strings and break the views in strings_.
    std::deque<std::string> owned_;
    ViewMap<Ref> keys_;
    ViewMap<std::uint64_t> strings_;
    SvMap<std::uint64_t> classUids_;
    std::unordered_map<LeafKey, std::uint64_t, LeafHash> leaves_;
    // Holds data buffers, lists, maps and objects, matched by identity.
    std::unordered_map<const void*, std::uint64_t> byPointer_;
};
}  // namespace

Bytes referenceKeyedArchive(const Value& root) {
    // A new encoder per call, so no UIDs or views carry over from one archive to the next.
    return Encoder().run(root);
}

}  // namespace quillet::testing
