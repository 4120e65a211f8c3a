#pragma once

// Property lists held as a flat table of objects, and the binary (`bplist00`) reader and writer.
//
// A parsed or built property list is one `Plist`: objects are addressed by `Ref`, containers hold
// the refs of their children, strings are UTF-8 and data is raw bytes, both kept in one pool. An
// object shared by several containers is stored once. The table has no cycles: the reader refuses
// them and the builder can only refer to objects that already exist.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/Utf8.h"

namespace quillet::plist {

enum class Type : std::uint8_t { Null, Bool, Int, UInt, Real, Date, Data, String, Uid, Array, Set, Dict };

using Ref = std::uint32_t;
inline constexpr Ref kNoRef = 0xFFFFFFFFu;

// Containers nest at most this deep (the limit of Apple's reader).
inline constexpr std::size_t kMaxDepth = 512;

class Plist {
  public:
    Plist() = default;

    // Reading.
    Ref top() const { return top_; }
    std::size_t size() const { return objects_.size(); }
    // Bytes of string and data content held.
    std::size_t poolSize() const { return pool_.size() + externalBytes_; }
    Type type(Ref r) const { return objects_[r].type; }
    bool boolean(Ref r) const { return objects_[r].bits != 0; }
    // Int: the signed value. UInt: a value above INT64_MAX (the 16-byte form).
    std::int64_t integer(Ref r) const { return static_cast<std::int64_t>(objects_[r].bits); }
    std::uint64_t unsignedInteger(Ref r) const { return objects_[r].bits; }
    // Real and Date (seconds since 2001-01-01 UTC).
    double real(Ref r) const;
    // Real: whether it was a 32-bit float.
    bool isSingle(Ref r) const { return objects_[r].flag; }
    std::uint64_t uid(Ref r) const { return objects_[r].bits; }
    std::string_view string(Ref r) const;
    std::span<const std::uint8_t> data(Ref r) const;
    // Array and Set: the number of elements. Dict: the number of pairs.
    std::size_t count(Ref r) const { return objects_[r].count; }
    // Array and Set: the elements. Dict: key and value refs interleaved (k0, v0, k1, v1, ...).
    std::span<const Ref> children(Ref r) const;
    Ref dictKey(Ref dict, std::size_t i) const { return refs_[objects_[dict].start + 2 * i]; }
    Ref dictValue(Ref dict, std::size_t i) const { return refs_[objects_[dict].start + 2 * i + 1]; }
    // The value for a string key in a dict, or kNoRef.
    Ref find(Ref dict, std::string_view key) const;
    bool isString(Ref r, std::string_view s) const { return type(r) == Type::String && string(r) == s; }

    // Building. Children must exist before the container that holds them.
    Ref addNull();
    Ref addBool(bool b);
    Ref addInt(std::int64_t i);
    // Values up to INT64_MAX become Int.
    Ref addUInt(std::uint64_t u);
    Ref addReal(double d, bool single = false);
    Ref addDate(double secondsSince2001);
    Ref addData(std::span<const std::uint8_t> bytes);
    // Data left where it is, not copied into the pool: it must outlive the plist (or last until it
    // is cleared). What encoders use for large bodies they already hold.
    Ref addBorrowedData(std::span<const std::uint8_t> bytes);
    Ref addString(std::string_view utf8);
    Ref addUid(std::uint64_t uid);
    Ref addArray(std::span<const Ref> elements);
    Ref addSet(std::span<const Ref> elements);
    // `pairs` holds key and value refs interleaved; keys must be strings.
    Ref addDict(std::span<const Ref> pairs);
    void setTop(Ref r) { top_ = r; }
    void reserve(std::size_t objects, std::size_t refs, std::size_t poolBytes);
    void clear();

  private:
    friend class BinaryReader;
    struct Object {
        Type type;
        bool flag;  // Real: 32-bit. Data: held in `borrowed_`, not in the pool.
        std::uint32_t count;
        std::uint64_t start;  // pool offset (data, string) or refs offset (containers)
        std::uint64_t bits;   // integer / uid value, real bits, bool
    };
    Ref push(Object o);
    Ref addContainer(Type t, std::span<const Ref> refs, std::uint32_t count);

    std::vector<Object> objects_;
    std::vector<Ref> refs_;
    std::string pool_;
    // The file a reader left data objects in.
    std::span<const std::uint8_t> borrowed_;
    // Data added by addBorrowedData (its objects have `bits` 1 and `start` indexing here).
    std::vector<std::span<const std::uint8_t>> external_;
    std::size_t externalBytes_ = 0;
    Ref top_ = kNoRef;
};

// Reads one code point of UTF-8 at `i` and advances past it; a malformed sequence yields U+FFFD
// and advances one byte.
std::uint32_t nextCodePoint(std::string_view s, std::size_t& i);

// The UTF-16 code units of UTF-8 text, as a property list stores a string that is not ASCII,
// into `units` (cleared first; a caller keeps it to reuse its memory).
void utf16UnitsOf(std::string_view s, std::vector<std::uint16_t>& units);

// `s` with every malformed UTF-8 sequence replaced by U+FFFD.
std::string validUtf8(std::string_view s);

// True when the bytes start like a binary property list.
bool isBinaryPlist(std::span<const std::uint8_t> bytes);

// Parses a `bplist00` file. On failure returns false with a short reason in `error`; `out` is then
// left in an unspecified state.
// With `borrowData`, data objects are not copied: they are read from `bytes`, which must then
// outlive `out` (or last until it is cleared).
bool readBinaryPlist(std::span<const std::uint8_t> bytes, Plist& out, std::string& error,
                     bool borrowData = false);

// Whether `bytes`, written by writeBinaryPlist, are whole: the trailer and the offset table
// agree with the length, the objects lie back to back in table order from the header to the
// table (each with a known marker, ending where the next begins), and every reference and the
// top name an object. Reads no value: the check of a file just saved, whose bytes have been
// compared with the ones meant, costing a pass over the table rather than a decoding.
// `passed`, when given, is told of the bytes the check is done with as it goes (in order, a
// piece of the objects and of the offset table every few megabytes), so that a caller reading a
// mapped file can let them go.
bool checkWrittenBinaryPlist(std::span<const std::uint8_t> bytes, std::string& why,
                             const std::function<void(std::span<const std::uint8_t>)>& passed = {});

// Writes `plist` from its top object as Apple's writer does: objects depth-first in pre-order (a
// dict's keys, then its values), equal leaves written once, smallest widths.
std::vector<std::uint8_t> writeBinaryPlist(const Plist& plist);

}  // namespace quillet::plist
