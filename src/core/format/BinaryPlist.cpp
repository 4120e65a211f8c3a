/*
 * Converts between the bytes of a binary property list and a Plist, a flat object table whose
 * strings, data and child references sit in shared side arrays and are named by index. Reading
 * checks the trailer, then walks the references from the top object with an explicit stack, so
 * objects that cannot be reached from it are not parsed. Writing first numbers the objects
 * reachable from the top, merging equal leaves, and then emits objects, offset table and trailer.
 * A separate check runs once over a file laid out as the writer lays it out, without building a
 * Plist. Plists with borrowed data point into the caller's bytes, which have to stay in place as
 * long as the Plist is used.
 */
#include "core/format/BinaryPlist.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace quillet::plist {

// ---------------------------------------------------------------------------------------------
// The object table

double Plist::real(Ref r) const {
    // Reals and dates both keep the bit pattern of their double in `bits`, so this serves either
    // type; the writer calls it for dates too.
    return std::bit_cast<double>(objects_[r].bits);
}

// The view points into the shared pool, so adding more strings or copied data may move the pool
// and leave the view dangling.
std::string_view Plist::string(Ref r) const {
    const auto& o = objects_[r];
    return std::string_view(pool_).substr(o.start, o.count);
}

// The bytes can live in three places. With `flag` set, `start` is an offset into the file being
// borrowed; with `bits` nonzero, it is an index into `external_`; otherwise it is an offset into
// the pool, where the bytes were copied.
std::span<const std::uint8_t> Plist::data(Ref r) const {
    const auto& o = objects_[r];
    if (o.flag) return borrowed_.subspan(o.start, o.count);
    if (o.bits) return external_[o.start];
    return {reinterpret_cast<const std::uint8_t*>(pool_.data()) + o.start, o.count};
}

// For a dictionary `count` is the number of pairs, and its references alternate key, value, key,
// value, so 3 pairs give a span of 6. Adding another container may move `refs_` and invalidate the
// span.
std::span<const Ref> Plist::children(Ref r) const {
    const auto& o = objects_[r];
    std::size_t n = o.type == Type::Dict ? 2 * std::size_t{o.count} : o.count;
    return {refs_.data() + o.start, n};
}

// Linear search; with duplicate keys the first one wins. Passing kNoRef or something other than a
// dictionary gives kNoRef, so lookups can be chained without testing each step.
Ref Plist::find(Ref dict, std::string_view key) const {
    if (dict == kNoRef || type(dict) != Type::Dict) return kNoRef;
    auto kids = children(dict);
    for (std::size_t i = 0; i + 1 < kids.size(); i += 2) {
        if (isString(kids[i], key)) return kids[i + 1];
    }
    return kNoRef;
}

// The ref is the object's index, so unlike pointers and views it stays valid while the table
// grows.
Ref Plist::push(Object o) {
    objects_.push_back(o);
    return static_cast<Ref>(objects_.size() - 1);
}

Ref Plist::addNull() {
    return push({Type::Null, false, 0, 0, 0});
}
Ref Plist::addBool(bool b) {
    return push({Type::Bool, false, 0, 0, b ? 1u : 0u});
}
// Negative numbers are kept as their two's complement bits in the unsigned field.
Ref Plist::addInt(std::int64_t i) {
    return push({Type::Int, false, 0, 0, static_cast<std::uint64_t>(i)});
}
// Values that fit a signed 64-bit integer are stored as Int, so the same number has the same type
// however it was added and the writer can merge it. Thus 5 becomes an Int, while 2^63 is the
// smallest value to become a UInt.
Ref Plist::addUInt(std::uint64_t u) {
    if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        return addInt(static_cast<std::int64_t>(u));
    }
    return push({Type::UInt, false, 0, 0, u});
}
// The value is held as a double either way; `single` only records that it belongs in the 4-byte
// form, which the writer then uses.
Ref Plist::addReal(double d, bool single) {
    return push({Type::Real, single, 0, 0, std::bit_cast<std::uint64_t>(d)});
}
Ref Plist::addDate(double secondsSince2001) {
    return push({Type::Date, false, 0, 0, std::bit_cast<std::uint64_t>(secondsSince2001)});
}
Ref Plist::addData(std::span<const std::uint8_t> bytes) {
    std::uint64_t start = pool_.size();
    pool_.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return push({Type::Data, false, static_cast<std::uint32_t>(bytes.size()), start, 0});
}
// Only the span is kept, not the bytes, so the caller's memory must outlive the use of this
// object. The final 1 goes into `bits` and tells data() that `start` is an index into `external_`
// rather than a pool offset.
Ref Plist::addBorrowedData(std::span<const std::uint8_t> bytes) {
    external_.push_back(bytes);
    externalBytes_ += bytes.size();
    return push({Type::Data, false, static_cast<std::uint32_t>(bytes.size()), external_.size() - 1, 1});
}
Ref Plist::addString(std::string_view utf8) {
    std::uint64_t start = pool_.size();
    pool_.append(utf8);
    return push({Type::String, false, static_cast<std::uint32_t>(utf8.size()), start, 0});
}
Ref Plist::addUid(std::uint64_t uid) {
    return push({Type::Uid, false, 0, 0, uid});
}
// The references are copied to the end of `refs_` as one run, which is what lets children() return
// a span. `refs` must not itself be a span from children(), because inserting a vector's own
// elements into it is not allowed.
Ref Plist::addContainer(Type t, std::span<const Ref> refs, std::uint32_t count) {
    std::uint64_t start = refs_.size();
    refs_.insert(refs_.end(), refs.begin(), refs.end());
    return push({t, false, count, start, 0});
}
Ref Plist::addArray(std::span<const Ref> elements) {
    return addContainer(Type::Array, elements, static_cast<std::uint32_t>(elements.size()));
}
Ref Plist::addSet(std::span<const Ref> elements) {
    return addContainer(Type::Set, elements, static_cast<std::uint32_t>(elements.size()));
}
// `pairs` alternates keys and values, and the stored count is that of the pairs: 6 references make
// a dictionary with count 3.
Ref Plist::addDict(std::span<const Ref> pairs) {
    return addContainer(Type::Dict, pairs, static_cast<std::uint32_t>(pairs.size() / 2));
}

void Plist::reserve(std::size_t objects, std::size_t refs, std::size_t poolBytes) {
    objects_.reserve(objects);
    refs_.reserve(refs);
    pool_.reserve(poolBytes);
}

// Refs handed out earlier mean nothing after this. The views of borrowed memory are dropped too,
// so this Plist no longer needs the caller's bytes.
void Plist::clear() {
    objects_.clear();
    refs_.clear();
    pool_.clear();
    borrowed_ = {};
    external_.clear();
    externalBytes_ = 0;
    top_ = kNoRef;
}

// ---------------------------------------------------------------------------------------------
// Reading

namespace {

// Within the trailer, byte 6 is the width of an offset and byte 7 the width of a reference; the
// object count, the top object and the position of the offset table follow as 8-byte big-endian
// numbers at 8, 16 and 24.
constexpr std::size_t kTrailerSize = 32;
constexpr std::size_t kHeaderSize = 8;

// Most significant byte first: the bytes 01 2C give 300. `width` must be at most 8, since the top
// bytes of anything longer would be shifted out; callers check widths taken from a file before
// using them here.
std::uint64_t readBE(const std::uint8_t* p, unsigned width) {
    std::uint64_t v = 0;
    for (unsigned i = 0; i < width; ++i) v = (v << 8) | p[i];
    return v;
}

// Bytes needed for a reference or an offset, as Apple's writer picks them: 1, 2, 4 or 8.
unsigned byteCount(std::uint64_t v) {
    // Reading accepts every width from 1 to 8, but only these four are written: 255 takes 1 byte,
    // 256 takes 2, 65536 takes 4.
    if (v <= 0xFF) return 1;
    if (v <= 0xFFFF) return 2;
    if (v <= 0xFFFFFFFFu) return 4;
    return 8;
}

}  // namespace

// Decodes the UTF-8 sequence at `i`, which must be inside `s`, and moves `i` past it. Malformed
// input yields U+FFFD and moves on by a single byte, so a loop over the text always advances and
// picks up again at the next valid sequence. For example E2 82 AC gives 2, then 0x82, then 0x20AC.
std::uint32_t nextCodePoint(std::string_view s, std::size_t& i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = byte(i);
    if (c < 0x80) {
        ++i;
        return c;
    }
    unsigned len = 0;
    std::uint32_t cp = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 are left out because they could only start an overlong form of a character below
    // 0x80.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0Fu;
        // After E0, a second byte below A0 would encode a character that fits in two bytes.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;  // no surrogates
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07u;
        // F0 followed by less than 90 would be an overlong form of something below U+10000, and F4
        // followed by more than 8F would go past U+10FFFF.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The length is tested first, so the second byte is read only when the whole sequence lies
    // inside the text.
    if (i + len > s.size() || byte(i + 1) < lo || byte(i + 1) > hi) {
        ++i;
        return 0xFFFD;
    }
    for (unsigned k = 1; k < len; ++k) {
        unsigned char b = byte(i + k);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3Fu);
    }
    i += len;
    return cp;
}

// Replaces the contents of `units`, so one buffer can be reused for many strings. Characters from
// U+10000 become a surrogate pair: U+1F600 less 0x10000 is 0xF600, whose upper ten bits give D83D
// and lower ten DE00.
void utf16UnitsOf(std::string_view s, std::vector<std::uint16_t>& units) {
    units.clear();
    for (std::size_t i = 0; i < s.size();) {
        std::uint32_t cp = nextCodePoint(s, i);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            units.push_back(static_cast<std::uint16_t>(0xD800 + (cp >> 10)));
            units.push_back(static_cast<std::uint16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            units.push_back(static_cast<std::uint16_t>(cp > 0xFFFF ? 0xFFFD : cp));
        }
    }
}

// Returns the text with each malformed byte replaced by U+FFFD, so the result is always
// well-formed UTF-8. Pure ASCII is the quick case and is copied as it is.
std::string validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size() && static_cast<unsigned char>(s[i]) < 0x80) ++i;
    if (i == s.size()) return std::string(s);
    std::string out(s.substr(0, i));
    // A replaced byte grows from one byte to three, so the spare 8 bytes cover four replacements
    // before the string has to grow again.
    out.reserve(s.size() + 8);
    while (i < s.size()) {
        std::size_t start = i;
        std::uint32_t cp = nextCodePoint(s, i);
        // The decoder returns U+FFFD both for a bad byte and for a real U+FFFD in the text; only
        // the real one uses up three bytes with exactly this spelling.
        if (cp == 0xFFFD && !(i - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD")) {
            out += "\xEF\xBF\xBD";
        } else {
            out.append(s.substr(start, i - start));
        }
    }
    return out;
}

// Only seven characters are compared, so the last digit of the version is left open: both bplist00
// and bplist01 pass.
bool isBinaryPlist(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 7 && std::memcmp(bytes.data(), "bplist0", 7) == 0;
}

// Checks structure in one pass in table order, without allocating per object. It is stricter than
// the reader: the first object must start right after the header, each next one where the previous
// ended, and the last must end at the offset table, so gaps and shared offsets are refused.
// Reference cycles, key types and text are not examined. `why` is set only on failure, and
// `passed`, when given, receives stretches of bytes that the pass has finished with.
bool checkWrittenBinaryPlist(std::span<const std::uint8_t> bytes, std::string& why,
                             const std::function<void(std::span<const std::uint8_t>)>& passed) {
    auto fail = [&why](const char* reason) {
        why = reason;
        return false;
    };
    const std::uint8_t* p = bytes.data();
    const std::size_t size = bytes.size();
    if (size < kHeaderSize + kTrailerSize + 1 || !isBinaryPlist(bytes))
        return fail("not a binary property list");
    const std::uint8_t* t = p + size - kTrailerSize;
    const unsigned offsetSize = t[6], refSize = t[7];
    const std::uint64_t count = readBE(t + 8, 8), top = readBE(t + 16, 8), table = readBE(t + 24, 8);
    if (offsetSize < 1 || offsetSize > 8 || refSize < 1 || refSize > 8) return fail("bad trailer");
    std::uint64_t tableBytes = 0, end = 0;
    // These are raw 64-bit numbers from the file, so the products and sums are checked for
    // overflow. Once `end` equals the file size, the entire offset table is known to lie inside
    // the buffer, which the reads in the loop rely on.
    if (count < 1 || top >= count || table < kHeaderSize + 1 ||
        __builtin_mul_overflow(count, std::uint64_t{offsetSize}, &tableBytes) ||
        __builtin_add_overflow(table, tableBytes, &end) || __builtin_add_overflow(end, kTrailerSize, &end) ||
        end != size)
        return fail("file length does not match its trailer");
    // Where object i ends, from its marker; false when it runs past the table.
    std::uint64_t next = kHeaderSize;
    constexpr std::uint64_t kPassedStep = 8u << 20;
    // The pass reads in two places at once, the objects and their table entries, so each has its
    // own mark for how far it has been reported.
    std::uint64_t objectsPassed = 0, tablePassed = table;
    for (std::uint64_t i = 0; i < count; ++i) {
        // Reports happen only between objects, once at least 8 MiB of them have piled up. What
        // follows the last report is not reported, so a file with less than that in objects makes
        // no call at all.
        if (passed && next - objectsPassed >= kPassedStep) {
            passed(bytes.subspan(objectsPassed, next - objectsPassed));
            objectsPassed = next;
            const std::uint64_t tableAt = table + i * offsetSize;
            passed(bytes.subspan(tablePassed, tableAt - tablePassed));
            tablePassed = tableAt;
        }
        const std::uint64_t off = readBE(p + table + i * offsetSize, offsetSize);
        if (off != next) return fail("objects do not lie back to back");
        // Being back to back is not enough: if the previous object ended exactly at the table
        // while more objects are announced, `off` equals `table` and there is no marker to read.
        if (off >= table) return fail("object offset out of range");
        const std::uint8_t marker = p[off];
        std::uint64_t pos = off + 1;
        std::uint64_t length = marker & 0x0F;
        // A low nibble of 15 means that the real count follows as an integer object of 1, 2, 4 or
        // 8 bytes. For 5F 10 14 the width is 1, the count 20, and `pos` moves 2 bytes on to the
        // text. Only types that carry a count call this; for the others the nibble has another
        // meaning.
        auto counted = [&]() -> bool {
            if (length != 0x0F) return true;
            if (pos >= table || (p[pos] & 0xF0) != 0x10 || (p[pos] & 0x0F) > 3) return false;
            const unsigned width = 1u << (p[pos] & 0x0F);
            if (table - pos - 1 < width) return false;
            length = readBE(p + pos + 1, width);
            pos += 1 + width;
            return true;
        };
        std::uint64_t body = 0, refs = 0;
        switch (marker >> 4) {
            case 0x0:
                if (marker != 0x00 && marker != 0x08 && marker != 0x09) return fail("unknown object type");
                break;
            case 0x1:
                if (length > 4) return fail("bad integer");
                // The nibble is an exponent: 0x10 has 1 byte, 0x13 has 8 and 0x14 has 16.
                body = std::uint64_t{1} << length;
                break;
            case 0x2:
                if (length != 2 && length != 3) return fail("bad real");
                body = std::uint64_t{1} << length;
                break;
            case 0x3:
                if (marker != 0x33) return fail("bad date");
                body = 8;
                break;
            case 0x4:
            case 0x5:
            case 0x6:
                if (!counted()) return fail("bad object count");
                body = length;
                // The count is in UTF-16 units of two bytes each.
                if ((marker >> 4) == 0x6 && __builtin_mul_overflow(length, 2, &body))
                    return fail("bad object count");
                break;
            case 0x8:
                // The nibble of a UID is its width less one, so 0x80 is followed by one byte.
                body = length + 1;
                break;
            case 0xA:
            case 0xC:
            case 0xD:
                if (!counted()) return fail("bad object count");
                refs = (marker >> 4) == 0xD ? 2 * length : length;
                // Doubling a dictionary's count can wrap around: a count of 2^63 doubles to 0. A
                // wrapped result is always smaller than the count, which is what the first test
                // catches.
                if (refs < length || __builtin_mul_overflow(refs, std::uint64_t{refSize}, &body))
                    return fail("bad object count");
                break;
            default:
                return fail("unknown object type");
        }
        // `pos` is at most `table` here, so the subtraction cannot wrap, whereas `pos + body`
        // could.
        if (body > table - pos) return fail("object runs past the table");
        for (std::uint64_t k = 0; k < refs; ++k) {
            if (readBE(p + pos + k * refSize, refSize) >= count) return fail("object reference out of range");
        }
        next = pos + body;
    }
    if (next != table) return fail("objects do not end at the table");
    return true;
}

// Parses one file into one Plist and is meant for a single run. It keeps references to the output
// and the error text, and reads the file's bytes in place.
class BinaryReader {
  public:
    BinaryReader(std::span<const std::uint8_t> bytes, Plist& out, std::string& error, bool borrowData)
        : p_(bytes.data()), size_(bytes.size()), out_(out), error_(error), borrow_(borrowData) {}

    // Nothing is written to the output until the trailer has passed, so a file refused before that
    // leaves the old contents alone. A failure later on leaves the Plist partly filled, with no
    // top object set.
    bool run() {
        if (size_ < kHeaderSize + kTrailerSize + 1 || !isBinaryPlist({p_, size_})) {
            return fail("not a binary property list");
        }
        if (size_ > std::numeric_limits<std::uint32_t>::max()) return fail("file too large");
        const std::uint8_t* t = p_ + size_ - kTrailerSize;
        offsetSize_ = t[6];
        refSize_ = t[7];
        count_ = readBE(t + 8, 8);
        std::uint64_t top = readBE(t + 16, 8);
        tableOffset_ = readBE(t + 24, 8);
        if (offsetSize_ < 1 || offsetSize_ > 8 || refSize_ < 1 || refSize_ > 8) {
            return fail("bad offset or reference size in trailer");
        }
        if (count_ < 1) return fail("no objects");
        if (top >= count_) return fail("top object out of range");
        if (tableOffset_ < kHeaderSize + 1) return fail("offset table overlaps the header");
        // The file must end exactly after the offset table and the trailer.
        std::uint64_t tableBytes = 0, end = 0;
        if (__builtin_mul_overflow(count_, std::uint64_t{offsetSize_}, &tableBytes) ||
            __builtin_add_overflow(tableOffset_, tableBytes, &end) ||
            __builtin_add_overflow(end, std::uint64_t{kTrailerSize}, &end) || end != size_) {
            return fail("file length does not match its trailer");
        }
        // A width of 8 is excluded because shifting a 64-bit number by 64 is undefined. With
        // 1-byte references up to 255 objects pass and 256 do not.
        if (refSize_ < 8 && (count_ >> (8 * refSize_)) != 0) return fail("reference size too small");
        if (offsetSize_ < 8 && (tableOffset_ >> (8 * offsetSize_)) != 0) return fail("offset size too small");
        // Keeps every object index within 32 bits, as `canon_` stores them, with room to spare for
        // the two marks in `memo_`.
        if (count_ > std::numeric_limits<std::uint32_t>::max() - 2) return fail("too many objects");

        // Several table entries may name one object: parse each offset once.
        canon_.clear();
        // Strictly increasing offsets cannot contain a duplicate, so the usual file skips the sort
        // and `canon_` stays empty. Offsets out of order need not have duplicates; the sort finds
        // out.
        std::uint64_t prev = 0;
        bool increasing = true;
        for (std::uint64_t i = 0; i < count_; ++i) {
            std::uint64_t off = offsetOf(i);
            if (i > 0 && off <= prev) increasing = false;
            prev = off;
        }
        if (!increasing) buildCanonicalIndexes();

        memo_.assign(count_, kUnvisited);
        out_.clear();
        // Data objects then hold positions in these bytes, so this must be set before any of them
        // is looked up.
        if (borrow_) out_.borrowed_ = {p_, size_};
        // Borrowed data leaves only the strings for the pool, a small part of a document: room
        // for the whole file would double what reading it holds at its peak.
        out_.reserve(count_, 0, borrow_ ? 0 : tableOffset_);
        // Objects at different offsets may still overlap, for instance one starting inside the
        // data of another, and so decode to far more than the file holds. Objects that do not
        // overlap spend at most `tableOffset_` in total; with a table at 1000 the limit is 8096
        // bytes.
        budget_ = tableOffset_ * 4 + 4096;

        Ref topRef = kNoRef;
        if (!resolve(canonical(top), topRef)) return false;
        // Depth-first walk without recursion. Each round reads one reference of the innermost open
        // container; if that is itself a container not seen before, its frame goes on top and is
        // completed before the outer one continues. The memo entry changes from in progress to the
        // finished ref only when the frame is popped.
        while (!stack_.empty()) {
            Frame& f = stack_.back();
            if (f.next == f.total) {
                memo_[f.index] = f.self;
                stack_.pop_back();
                continue;
            }
            // Advanced in the stack itself before the copy is taken, so the progress is kept when
            // resolve() moves the frames.
            std::uint64_t k = f.next++;
            const Frame frame = f;  // resolve() may push and move the stack
            std::uint64_t child = readBE(p_ + frame.refPos + k * refSize_, refSize_);
            if (child >= count_) return fail("object reference out of range");
            Ref childRef = kNoRef;
            if (!resolve(canonical(child), childRef)) return false;
            std::uint64_t slot = frame.start + k;
            if (frame.isDict) {
                // The file lists all keys and then all values, while the Plist wants them
                // alternating. With 3 pairs, the second key has k = 1 and goes to slot 2 from the
                // start; its value has k = 4 and goes to slot 2 * (4 - 3) + 1 = 3.
                std::uint64_t pairs = frame.total / 2;
                if (k < pairs) {
                    if (out_.objects_[childRef].type != Type::String)
                        return fail("dictionary key is not a string");
                    slot = frame.start + 2 * k;
                } else {
                    slot = frame.start + 2 * (k - pairs) + 1;
                }
            }
            // Addressed by index and only after resolve(), which may have enlarged and moved
            // `refs_`.
            out_.refs_[slot] = childRef;
        }
        out_.setTop(topRef);
        return true;
    }

  private:
    static constexpr Ref kUnvisited = kNoRef;
    // Marks a container whose references are still being read, that is, one enclosing the object
    // now at hand.
    static constexpr Ref kInProgress = kNoRef - 1;

    // A container whose references are being read. It holds positions rather than pointers because
    // the output arrays move as they grow.
    struct Frame {
        std::uint64_t index;  // canonical object index
        Ref self;
        std::uint64_t refPos;  // file offset of the first reference
        std::uint64_t start;   // first slot in the refs table
        std::uint64_t total;   // number of references to read
        // References read so far; the container is complete when this reaches `total`.
        std::uint64_t next;
        bool isDict;
    };

    bool fail(const char* why) {
        error_ = why;
        return false;
    }

    std::uint64_t offsetOf(std::uint64_t index) const {
        return readBE(p_ + tableOffset_ + index * offsetSize_, offsetSize_);
    }

    // Maps every table entry to the lowest index with the same offset. Sorting by offset and then
    // index puts duplicates side by side, lowest first, and each later one copies the answer of
    // its neighbour: offsets 20, 8, 20 give 0, 1, 0.
    void buildCanonicalIndexes() {
        std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted(count_);
        for (std::uint64_t i = 0; i < count_; ++i) sorted[i] = {offsetOf(i), static_cast<std::uint32_t>(i)};
        std::sort(sorted.begin(), sorted.end());
        canon_.resize(count_);
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            bool same = i > 0 && sorted[i].first == sorted[i - 1].first;
            canon_[sorted[i].second] = same ? canon_[sorted[i - 1].second] : sorted[i].second;
        }
    }

    std::uint64_t canonical(std::uint64_t index) const { return canon_.empty() ? index : canon_[index]; }

    // Charged for strings, data and reference lists, the objects whose size the file chooses. The
    // comparison comes before the subtraction, so the budget cannot wrap below zero.
    bool spend(std::uint64_t bytes) {
        if (bytes > budget_) return fail("overlapping objects expand too far");
        budget_ -= bytes;
        return true;
    }

    // Reads the count of a data, string or container object. `pos` is just after the marker.
    bool readCount(std::uint8_t marker, std::uint64_t& pos, std::uint64_t& count) {
        count = marker & 0x0F;
        if (count != 0x0F) return true;
        if (pos >= tableOffset_) return fail("object runs past the end");
        std::uint8_t m = p_[pos];
        if ((m & 0xF0) != 0x10 || (m & 0x0F) > 3) return fail("bad object count");
        unsigned width = 1u << (m & 0x0F);
        if (tableOffset_ - pos - 1 < width) return fail("object runs past the end");
        count = readBE(p_ + pos + 1, width);
        // An 8-byte count is taken as signed, so the top bit must be clear; this also lets a
        // dictionary double its count without overflow.
        if (width == 8 && static_cast<std::int64_t>(count) < 0) return fail("bad object count");
        pos += 1 + width;
        return true;
    }

    // Checks that `count` items of `unit` bytes fit between `pos` and the offset table.
    bool fits(std::uint64_t pos, std::uint64_t count, std::uint64_t unit) {
        // `pos` must not lie beyond the offset table, or the subtraction would wrap. It holds
        // after a marker inside the object area, and readCount() keeps it so.
        std::uint64_t bytes = 0;
        if (__builtin_mul_overflow(count, unit, &bytes) || bytes > tableOffset_ - pos) {
            return fail("object runs past the end");
        }
        return true;
    }

    // Produces the ref of object `index`: parses a leaf, or starts a container (pushing a frame).
    bool resolve(std::uint64_t index, Ref& result) {
        // An object named by several references is parsed once and shared through the same ref.
        // Meeting one in progress means that a container holds itself, directly or through others,
        // which is refused.
        Ref m = memo_[index];
        if (m == kInProgress) return fail("reference cycle");
        if (m != kUnvisited) {
            result = m;
            return true;
        }
        std::uint64_t off = offsetOf(index);
        if (off < kHeaderSize || off >= tableOffset_) return fail("object offset out of range");
        std::uint8_t marker = p_[off];
        std::uint64_t pos = off + 1;
        std::uint8_t low = marker & 0x0F;
        Ref r = kNoRef;
        switch (marker >> 4) {
            case 0x0:
                if (marker == 0x00) {
                    r = out_.addNull();
                } else if (marker == 0x08 || marker == 0x09) {
                    r = out_.addBool(marker == 0x09);
                } else {
                    return fail("unknown object type");
                }
                break;
            case 0x1: {
                if (low > 4) return fail("integer wider than 16 bytes");
                unsigned width = 1u << low;
                if (!fits(pos, width, 1)) return false;
                // Integers of 1, 2 and 4 bytes are unsigned and only the 8-byte form is signed: a
                // single FF is 255, while eight of them are -1.
                if (width <= 4) {
                    r = out_.addInt(static_cast<std::int64_t>(readBE(p_ + pos, width)));
                } else if (width == 8) {
                    r = out_.addInt(static_cast<std::int64_t>(readBE(p_ + pos, 8)));
                } else {
                    // A 16-byte integer is accepted only if it fits 64 bits. An upper half of zero
                    // leaves an unsigned number; an upper half of all ones with the top bit of the
                    // lower half set is a sign-extended negative one.
                    std::uint64_t high = readBE(p_ + pos, 8), lowHalf = readBE(p_ + pos + 8, 8);
                    if (high == 0) {
                        r = out_.addUInt(lowHalf);
                    } else if (high == ~std::uint64_t{0} && static_cast<std::int64_t>(lowHalf) < 0) {
                        r = out_.addInt(static_cast<std::int64_t>(lowHalf));
                    } else {
                        return fail("integer wider than 64 bits");
                    }
                }
                break;
            }
            case 0x2:
                if (low == 2) {
                    if (!fits(pos, 4, 1)) return false;
                    // Widening a float to double is exact for every number, and the true passed
                    // along makes the writer use 4 bytes again.
                    float f = std::bit_cast<float>(static_cast<std::uint32_t>(readBE(p_ + pos, 4)));
                    r = out_.addReal(static_cast<double>(f), true);
                } else if (low == 3) {
                    if (!fits(pos, 8, 1)) return false;
                    r = out_.addReal(std::bit_cast<double>(readBE(p_ + pos, 8)), false);
                } else {
                    return fail("real of unsupported size");
                }
                break;
            case 0x3:
                if (marker != 0x33) return fail("unknown object type");
                if (!fits(pos, 8, 1)) return false;
                r = out_.addDate(std::bit_cast<double>(readBE(p_ + pos, 8)));
                break;
            case 0x4: {
                std::uint64_t n = 0;
                if (!readCount(marker, pos, n) || !fits(pos, n, 1) || !spend(n)) return false;
                // When borrowing, only the position in the file is recorded and the flag tells
                // data() to look there; otherwise the bytes are copied to the pool.
                r = borrow_ ? out_.push({Type::Data, true, static_cast<std::uint32_t>(n), pos, 0})
                            : out_.addData({p_ + pos, static_cast<std::size_t>(n)});
                break;
            }
            case 0x5: {
                std::uint64_t n = 0;
                if (!readCount(marker, pos, n) || !fits(pos, n, 1) || !spend(n)) return false;
                r = addLatin1(p_ + pos, n);
                break;
            }
            case 0x6: {
                std::uint64_t n = 0;
                if (!readCount(marker, pos, n) || !fits(pos, n, 2) || !spend(2 * n)) return false;
                r = addUtf16(p_ + pos, n);
                break;
            }
            case 0x8: {
                unsigned width = low + 1u;
                if (width > 8) return fail("UID wider than 8 bytes");
                if (!fits(pos, width, 1)) return false;
                std::uint64_t v = readBE(p_ + pos, width);
                if (v > std::numeric_limits<std::uint32_t>::max()) return fail("UID out of range");
                r = out_.addUid(v);
                break;
            }
            case 0xA:
            case 0xC:
            case 0xD: {
                std::uint64_t n = 0;
                if (!readCount(marker, pos, n)) return false;
                bool isDict = (marker >> 4) == 0xD;
                std::uint64_t refs = isDict ? 2 * n : n;  // n < 2^63, so no overflow
                if (!fits(pos, refs, refSize_) || !spend(refs * refSize_)) return false;
                // The stack holds exactly the containers that enclose this one, so its size is the
                // nesting depth.
                if (stack_.size() >= kMaxDepth) return fail("nesting too deep");
                Type t = isDict ? Type::Dict : (marker >> 4) == 0xA ? Type::Array : Type::Set;
                std::uint64_t start = out_.refs_.size();
                // All slots are claimed now, before any child is read, so that this container's
                // references stay together even though nested containers append theirs behind
                // them.
                out_.refs_.resize(start + refs, kNoRef);
                r = out_.push({t, false, static_cast<std::uint32_t>(n), start, 0});
                // Containers return from here rather than falling through to the end, where the
                // memo would be set to a finished ref and a cycle would go unnoticed.
                memo_[index] = kInProgress;
                stack_.push_back({index, r, pos, start, refs, 0, isDict});
                result = r;
                return true;
            }
            default:
                return fail("unknown object type");
        }
        memo_[index] = r;
        result = r;
        return true;
    }

    // One-byte strings: ASCII, with bytes from 0x80 read as ISO-8859-1 as Apple's reader does.
    Ref addLatin1(const std::uint8_t* s, std::uint64_t n) {
        std::string& pool = out_.pool_;
        std::uint64_t start = pool.size();
        bool ascii = true;
        for (std::uint64_t i = 0; i < n; ++i) {
            if (s[i] & 0x80) {
                ascii = false;
                break;
            }
        }
        // ASCII is the same in UTF-8 and is copied in one go. Other bytes take two in UTF-8, E9
        // becoming C3 A9, so the stored length is measured from the growth of the pool and not
        // taken from `n`.
        if (ascii) {
            pool.append(reinterpret_cast<const char*>(s), n);
        } else {
            for (std::uint64_t i = 0; i < n; ++i) appendUtf8(pool, s[i]);
        }
        return out_.push({Type::String, false, static_cast<std::uint32_t>(pool.size() - start), start, 0});
    }

    // UTF-16BE; an unpaired surrogate becomes U+FFFD.
    Ref addUtf16(const std::uint8_t* s, std::uint64_t n) {
        std::string& pool = out_.pool_;
        std::uint64_t start = pool.size();
        for (std::uint64_t i = 0; i < n; ++i) {
            std::uint32_t u = (std::uint32_t{s[2 * i]} << 8) | s[2 * i + 1];
            // A high surrogate is joined only with a low one right behind it, and `i + 1 < n`
            // keeps that look ahead inside the string. D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
            // U+1F600. The extra step skips the low half; a surrogate without its partner drops
            // through to the replacement below.
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
                std::uint32_t lo = (std::uint32_t{s[2 * i + 2]} << 8) | s[2 * i + 3];
                if (lo >= 0xDC00 && lo <= 0xDFFF) {
                    appendUtf8(pool, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                    ++i;
                    continue;
                }
            }
            if (u >= 0xD800 && u <= 0xDFFF) u = 0xFFFD;
            appendUtf8(pool, u);
        }
        // The flag notes that the string came in the two-byte form. The writer does not consult it
        // and chooses the form from the text alone.
        return out_.push({Type::String, true, static_cast<std::uint32_t>(pool.size() - start), start, 0});
    }

    const std::uint8_t* p_;
    std::uint64_t size_;
    Plist& out_;
    std::string& error_;
    bool borrow_ = false;
    unsigned offsetSize_ = 0, refSize_ = 0;
    std::uint64_t count_ = 0, tableOffset_ = 0, budget_ = 0;
    // Empty when the offsets are strictly increasing, in which case each index stands for itself.
    std::vector<std::uint32_t> canon_;
    // Indexed by canonical object index: the ref made for that object, or one of the two marks.
    std::vector<Ref> memo_;
    std::vector<Frame> stack_;
};

// With `borrowData` the data objects of `out` point into `bytes`, which must then outlive them;
// strings are copied in both cases. `error` is set only when the result is false.
bool readBinaryPlist(std::span<const std::uint8_t> bytes, Plist& out, std::string& error, bool borrowData) {
    BinaryReader reader(bytes, out, error, borrowData);
    return reader.run();
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// What makes two leaves the same object in the file. The type is part of it, so a string and data
// with equal bytes stay apart, and numbers compare by bit pattern, so 0.0 and -0.0 are kept
// distinct while a NaN equals its own copy. `bytes` is a view into the Plist.
struct LeafKey {
    Type type;
    bool single;
    std::uint64_t bits;
    std::string_view bytes;
    bool operator==(const LeafKey&) const = default;
};

// A hash of a leaf's bytes. Note bodies make up most of a document's bytes and every one is
// hashed to find equal ones, so long runs are taken eight bytes at a time on two independent
// lanes; equal hashes are still compared byte by byte.
std::uint64_t hashBytes(std::string_view s) {
    const std::size_t n = s.size();
    // Beyond keeping short strings simple, this guarantees that the reads of the last sixteen
    // bytes start inside the text.
    if (n < 32) return std::hash<std::string_view>{}(s);
    const char* p = s.data();
    constexpr std::uint64_t k1 = 0x9FB21C651E98DF25ull, k2 = 0xD6E8FEB86659FD93ull;
    std::uint64_t a = 0x9E3779B97F4A7C15ull ^ n, b = 0xC2B2AE3D27D4EB4Full;
    // memcpy allows reading at any alignment. The word follows the machine's byte order, so hashes
    // may differ between machines; they are used only in memory and do not reach the file.
    auto word = [p](std::size_t at) {
        std::uint64_t w;
        std::memcpy(&w, p + at, sizeof w);
        return w;
    };
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        a = std::rotl((a ^ word(i)) * k1, 29);
        b = std::rotl((b ^ word(i + 8)) * k2, 31);
    }
    // The last sixteen bytes, overlapping what was taken when the length is not a multiple.
    a = std::rotl((a ^ word(n - 16)) * k1, 29);
    b = std::rotl((b ^ word(n - 8)) * k2, 31);
    const std::uint64_t h = (a ^ std::rotl(b, 17)) * k1;
    // Multiplication carries differences only towards the higher bits, so the upper half is folded
    // back into the lower.
    return h ^ (h >> 32);
}

struct LeafHash {
    std::size_t operator()(const LeafKey& k) const {
        std::size_t h = hashBytes(k.bytes);
        h ^= std::hash<std::uint64_t>{}(k.bits) + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        return h ^ (static_cast<std::size_t>(k.type) << 1) ^ (k.single ? 0x100 : 0);
    }
};

bool isContainer(Type t) {
    return t == Type::Array || t == Type::Set || t == Type::Dict;
}

// Writes one Plist and is good for a single run, because run() moves the result out. The Plist
// must not change meanwhile: leaves are looked up in it again for comparison and for writing.
class BinaryWriter {
  public:
    explicit BinaryWriter(const Plist& p) : p_(p) {}

    // A Plist without a top object gives an empty result. Flattening has to come first, since the
    // number of objects fixes the width of every reference and so the size of each container.
    std::vector<std::uint8_t> run() {
        if (p_.top() == kNoRef) return {};
        flatten();
        refSize_ = byteCount(order_.size());
        out_.reserve(64 + p_.poolSize() + p_.poolSize() / 8 + order_.size() * 12);
        out_.insert(out_.end(), {'b', 'p', 'l', 'i', 's', 't', '0', '0'});
        offsets_.reserve(order_.size());
        for (Ref r : order_) {
            // Noted just before the object is written, so entry n of the table belongs to object
            // number n and the objects lie back to back, as checkWrittenBinaryPlist() requires.
            offsets_.push_back(out_.size());
            writeObject(r);
        }
        std::uint64_t tableOffset = out_.size();
        // Every object starts before the table, so a width that holds the table's own offset holds
        // all the others.
        unsigned offsetSize = byteCount(tableOffset);
        for (std::uint64_t off : offsets_) appendBE(off, offsetSize);
        // These six bytes and the two widths make up the first 8 of the trailer's 32 bytes; the
        // three 8-byte numbers are the rest. The top object is written as 0 because flatten()
        // numbers it first.
        for (int i = 0; i < 6; ++i) out_.push_back(0);
        out_.push_back(static_cast<std::uint8_t>(offsetSize));
        out_.push_back(static_cast<std::uint8_t>(refSize_));
        appendBE(order_.size(), 8);
        appendBE(0, 8);
        appendBE(tableOffset, 8);
        return std::move(out_);
    }

  private:
    LeafKey keyOf(Ref r) const {
        Type t = p_.type(r);
        switch (t) {
            case Type::String:
                return {t, false, 0, p_.string(r)};
            case Type::Data: {
                auto d = p_.data(r);
                return {t, false, 0, std::string_view(reinterpret_cast<const char*>(d.data()), d.size())};
            }
            case Type::Real:
                return {t, p_.isSingle(r), std::bit_cast<std::uint64_t>(p_.real(r)), {}};
            case Type::Date:
                return {t, false, std::bit_cast<std::uint64_t>(p_.real(r)), {}};
            case Type::Bool:
                return {t, false, p_.boolean(r) ? 1u : 0u, {}};
            default:
                return {t, false, p_.unsignedInteger(r), {}};
        }
    }

    // The number of leaf `r`: that of an equal leaf already numbered, else the next one. Keyed
    // archives hold a UID leaf for nearly every reference, so those small values are looked up
    // by value; the rest go through an open-addressing table holding the first leaf of each value.
    Ref leafNumber(Ref r, Type t) {
        // Refs and UIDs are different numbers here: the array is indexed by the UID's value. A
        // given value always takes the same route, by array or by table, so it cannot be numbered
        // twice.
        if (t == Type::Uid && p_.uid(r) < uidNumbers_.size()) {
            Ref& n = uidNumbers_[p_.uid(r)];
            if (n == kNoRef) {
                n = static_cast<Ref>(order_.size());
                order_.push_back(r);
            }
            return n;
        }
        const LeafKey key = keyOf(r);
        // Mixed: the standard hash of an integer is the integer, whose low bits (reals, dates)
        // are often all zero.
        std::uint64_t hash = LeafHash{}(key);
        hash ^= hash >> 33;
        hash *= 0xFF51AFD7ED558CCDull;
        hash ^= hash >> 33;
        // Keeping the table at most half full ensures that the search below meets an empty slot
        // and ends.
        if ((leafCount_ + 1) * 2 > slots_.size()) growSlots();
        // Linear probing; the table's size is a power of two, so the mask replaces a remainder and
        // wraps the search to the start.
        for (std::size_t i = hash & (slots_.size() - 1);; i = (i + 1) & (slots_.size() - 1)) {
            Slot& slot = slots_[i];
            if (slot.object == kNoRef) {
                slot = {hash, r, static_cast<Ref>(order_.size())};
                ++leafCount_;
                order_.push_back(r);
                return slot.number;
            }
            // The stored hash rules out nearly all different leaves cheaply; the full comparison
            // then decides, so a collision cannot merge unequal values.
            if (slot.hash == hash && keyOf(slot.object) == key) return slot.number;
        }
    }

    // Doubles the table, keeping its size a power of two. The leaves in it are already known to
    // differ, so they are placed by their stored hashes without comparing values.
    void growSlots() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(64, old.size() * 2), Slot{});
        for (const Slot& slot : old) {
            if (slot.object == kNoRef) continue;
            std::size_t i = slot.hash & (slots_.size() - 1);
            while (slots_[i].object != kNoRef) i = (i + 1) & (slots_.size() - 1);
            slots_[i] = slot;
        }
    }

    // Numbers objects in pre-order from the top; equal leaves share one number.
    void flatten() {
        number_.assign(p_.size(), kNoRef);
        uidNumbers_.assign(p_.size(), kNoRef);
        // The smallest power of two, from 64 up, that is at least half the object count: 1000
        // objects start with 512 slots.
        std::size_t slots = 64;
        while (slots < p_.size() / 2) slots *= 2;
        slots_.assign(slots, Slot{});
        std::vector<Ref> stack{p_.top()};
        while (!stack.empty()) {
            Ref r = stack.back();
            stack.pop_back();
            // An object reached again through another parent keeps its first number and its
            // children are not walked twice.
            if (number_[r] != kNoRef) continue;
            Type t = p_.type(r);
            if (!isContainer(t)) {
                number_[r] = leafNumber(r, t);
                continue;
            }
            // Numbered before its children are pushed, which puts it ahead of them. Containers are
            // shared only when they are the same ref; two with equal contents are both written.
            number_[r] = static_cast<Ref>(order_.size());
            order_.push_back(r);
            auto kids = p_.children(r);
            if (t == Type::Dict) {
                // Popped in order: every key, then every value.
                for (std::size_t i = kids.size(); i >= 2; i -= 2) stack.push_back(kids[i - 1]);
                for (std::size_t i = kids.size(); i >= 2; i -= 2) stack.push_back(kids[i - 2]);
            } else {
                // Pushed last to first, so that they are popped in their own order.
                for (std::size_t i = kids.size(); i > 0; --i) stack.push_back(kids[i - 1]);
            }
        }
    }

    void appendBE(std::uint64_t v, unsigned width) {
        std::size_t at = out_.size();
        out_.resize(at + width);
        for (unsigned i = 0; i < width; ++i)
            out_[at + i] = static_cast<std::uint8_t>(v >> (8 * (width - 1 - i)));
    }

    void appendInt(std::uint64_t v) {
        unsigned w = byteCount(v);
        // The marker holds the width as a power of two, which is the count of trailing zero bits:
        // 300 needs 2 bytes, so it is written as 11 01 2C.
        out_.push_back(static_cast<std::uint8_t>(0x10 | std::countr_zero(w)));
        appendBE(v, w);
    }

    void appendMarker(std::uint8_t type, std::uint64_t count) {
        // 15 in the low nibble announces a separate count, so a count of 15 already needs one: a
        // 15-character ASCII string starts 5F 10 0F.
        if (count < 15) {
            out_.push_back(static_cast<std::uint8_t>(type | count));
        } else {
            out_.push_back(static_cast<std::uint8_t>(type | 0x0F));
            appendInt(count);
        }
    }

    void writeObject(Ref r) {
        switch (p_.type(r)) {
            case Type::Null:
                out_.push_back(0x00);
                break;
            case Type::Bool:
                out_.push_back(p_.boolean(r) ? 0x09 : 0x08);
                break;
            case Type::Int: {
                std::int64_t i = p_.integer(r);
                // Narrower integers are read as unsigned, so a negative number needs all 8 bytes,
                // even -1.
                if (i < 0) {
                    out_.push_back(0x13);
                    appendBE(static_cast<std::uint64_t>(i), 8);
                } else {
                    appendInt(static_cast<std::uint64_t>(i));
                }
                break;
            }
            case Type::UInt:
                // The 8-byte form is signed and would turn 2^63 into a negative number, so such
                // values take 16 bytes with an upper half of zero.
                out_.push_back(0x14);
                appendBE(0, 8);
                appendBE(p_.unsignedInteger(r), 8);
                break;
            case Type::Real:
                if (p_.isSingle(r)) {
                    out_.push_back(0x22);
                    appendBE(std::bit_cast<std::uint32_t>(static_cast<float>(p_.real(r))), 4);
                } else {
                    out_.push_back(0x23);
                    appendBE(std::bit_cast<std::uint64_t>(p_.real(r)), 8);
                }
                break;
            case Type::Date:
                out_.push_back(0x33);
                appendBE(std::bit_cast<std::uint64_t>(p_.real(r)), 8);
                break;
            case Type::Data: {
                auto d = p_.data(r);
                appendMarker(0x40, d.size());
                out_.insert(out_.end(), d.begin(), d.end());
                break;
            }
            case Type::String:
                writeString(p_.string(r));
                break;
            case Type::Uid: {
                std::uint64_t v = p_.uid(r);
                // The marker carries the width less one, giving 80, 81, 83 or 87; a UID of 70000
                // is written as 83 and four bytes.
                unsigned w = v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFFFFu ? 4 : 8;
                out_.push_back(static_cast<std::uint8_t>(0x80 | (w - 1)));
                appendBE(v, w);
                break;
            }
            case Type::Array:
            case Type::Set:
            case Type::Dict: {
                Type t = p_.type(r);
                auto kids = p_.children(r);
                std::uint8_t marker = t == Type::Array ? 0xA0 : t == Type::Set ? 0xC0 : 0xD0;
                appendMarker(marker, p_.count(r));
                if (t == Type::Dict) {
                    // The Plist alternates keys and values but the file wants all keys first, so
                    // the list is gone through twice. Refs are translated to file numbers, which
                    // flatten() has set for every child.
                    for (std::size_t i = 0; i < kids.size(); i += 2) appendBE(number_[kids[i]], refSize_);
                    for (std::size_t i = 1; i < kids.size(); i += 2) appendBE(number_[kids[i]], refSize_);
                } else {
                    for (Ref k : kids) appendBE(number_[k], refSize_);
                }
                break;
            }
        }
    }

    // ASCII as one byte per character, anything else as UTF-16BE.
    void writeString(std::string_view s) {
        bool ascii = std::all_of(s.begin(), s.end(),
                                 [](char c) { return (static_cast<unsigned char>(c) & 0x80) == 0; });
        if (ascii) {
            appendMarker(0x50, s.size());
            out_.insert(out_.end(), s.begin(), s.end());
            return;
        }
        // The count written is that of UTF-16 units, not characters, so U+1F600 counts as two.
        // Malformed UTF-8 comes out as U+FFFD.
        utf16UnitsOf(s, units_);
        appendMarker(0x60, units_.size());
        for (std::uint16_t u : units_) appendBE(u, 2);
    }

    const Plist& p_;
    // Indexed by ref: the object's number in the file, or kNoRef while unvisited. Equal leaves
    // hold the same number.
    std::vector<Ref> number_;
    // The reverse direction, by file number: the ref to write there. For merged leaves it is the
    // first one met.
    std::vector<Ref> order_;
    std::vector<std::uint64_t> offsets_;
    // An entry of the leaf table, empty while `object` is kNoRef. Keeping the full hash saves
    // computing it again when the table grows.
    struct Slot {
        std::uint64_t hash = 0;
        Ref object = kNoRef;
        Ref number = kNoRef;
    };
    std::vector<Slot> slots_;
    std::size_t leafCount_ = 0;
    // Indexed by UID value and as long as the Plist has objects; larger UIDs go through `slots_`.
    std::vector<Ref> uidNumbers_;
    std::vector<std::uint16_t> units_;
    std::vector<std::uint8_t> out_;
    unsigned refSize_ = 1;
};

}  // namespace

// Objects that cannot be reached from the top are left out, and borrowed data is copied in, so the
// result stands on its own.
std::vector<std::uint8_t> writeBinaryPlist(const Plist& plist) {
    return BinaryWriter(plist).run();
}

}  // namespace quillet::plist
