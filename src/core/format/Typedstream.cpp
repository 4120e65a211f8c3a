/*
 * Pulls the plain characters out of an NSArchiver stream without decoding the rest of the object
 * graph. A Reader moves one cursor forward through the bytes and fills two tables, strings and
 * objects, whose entries later parts of the stream name by number. Both must be filled in stream
 * order, or later references would resolve to the wrong entry. The entry point therefore reads in
 * a fixed order: header, type "@", attributed string object, type "@", string object, type "+",
 * bytes. The first mismatch ends the read with nullopt.
 */
#include "core/format/Typedstream.h"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/format/BinaryPlist.h"

namespace quillet {

namespace {

// Tags of the stream (as signed bytes they are -127 ... -110).
constexpr std::uint8_t kInt16 = 0x81;
constexpr std::uint8_t kInt32 = 0x82;
constexpr std::uint8_t kNew = 0x84;
constexpr std::uint8_t kNil = 0x85;
// A one-byte reference is read as a signed number, so 0x92 is -110 and means entry 0, while 0x94
// is -108 and means entry 2.
constexpr std::int64_t kFirstReference = 0x92 - 0x100;  // reference numbers start here

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> b) : b_(b) {}

    // The spelling of the signature decides the byte order, so this has to run before any
    // multi-byte integer is read. The version after the 13 signature bytes is read only to move
    // past it.
    bool header() {
        if (b_.size() < 13 || b_[0] != 4 || b_[1] != 11) return false;
        if (std::memcmp(b_.data() + 2, "streamtyped", 11) == 0) {
            bigEndian_ = false;
        } else if (std::memcmp(b_.data() + 2, "typedstream", 11) == 0) {
            bigEndian_ = true;
        } else {
            return false;
        }
        pos_ = 13;
        std::int64_t systemVersion = 0;
        return integer(systemVersion);
    }

    bool byte(std::uint8_t& out) {
        if (pos_ >= b_.size()) return false;
        out = b_[pos_++];
        return true;
    }

    bool fixed(unsigned width, std::int64_t& out) {
        // pos_ never passes the end, so this subtraction cannot wrap.
        if (b_.size() - pos_ < width) return false;
        std::uint64_t v = 0;
        for (unsigned i = 0; i < width; ++i) {
            unsigned shift = bigEndian_ ? 8 * (width - 1 - i) : 8 * i;
            v |= std::uint64_t{b_[pos_ + i]} << shift;
        }
        pos_ += width;
        // The narrowing cast restores the sign: the two bytes FF FF give 65535, which becomes -1.
        out = width == 2 ? static_cast<std::int16_t>(v) : static_cast<std::int32_t>(v);
        return true;
    }

    // An integer whose first byte was `head`.
    bool integerFrom(std::uint8_t head, std::int64_t& out) {
        if (head == kInt16) return fixed(2, out);
        if (head == kInt32) return fixed(4, out);
        out = static_cast<std::int8_t>(head);
        return true;
    }

    bool integer(std::int64_t& out) {
        std::uint8_t head = 0;
        return byte(head) && integerFrom(head, out);
    }

    // A shared string (type encodings and class names): new, or a reference to an earlier one.
    bool sharedString(std::string& out) {
        std::uint8_t head = 0;
        if (!byte(head) || head == kNil) return false;
        if (head == kNew) {
            std::int64_t len = 0;
            if (!integer(len) || len < 0 || static_cast<std::uint64_t>(len) > b_.size() - pos_) return false;
            out.assign(reinterpret_cast<const char*>(b_.data() + pos_), static_cast<std::size_t>(len));
            pos_ += static_cast<std::size_t>(len);
            strings_.push_back(out);
            return true;
        }
        std::int64_t ref = 0;
        if (!integerFrom(head, ref)) return false;
        ref -= kFirstReference;
        if (ref < 0 || static_cast<std::uint64_t>(ref) >= strings_.size()) return false;
        out = strings_[static_cast<std::size_t>(ref)];
        return true;
    }

    // The start of a new object: its class chain; returns the most derived class name.
    bool newObject(std::string& className) {
        std::uint8_t head = 0;
        if (!byte(head) || head != kNew) return false;
        objects_.emplace_back();  // the object itself takes a reference number
        className.clear();
        // Classes run from the most derived to the base, each new one taking the number after the
        // last. If NSAttributedString and NSObject are new, the object is 0 and they are 1 and 2;
        // a following string object is 3, NSString is 4, and head 0x94 points back to NSObject.
        for (int depth = 0; depth < 64; ++depth) {
            if (!byte(head)) return false;
            if (head == kNil) return !className.empty();
            if (head != kNew) {
                // A class seen before ends the chain.
                std::int64_t ref = 0;
                if (!integerFrom(head, ref)) return false;
                ref -= kFirstReference;
                if (ref < 0 || static_cast<std::uint64_t>(ref) >= objects_.size()) return false;
                // Plain objects have an empty entry, so a reference to one cannot supply the class
                // name and the read fails.
                if (className.empty()) className = objects_[static_cast<std::size_t>(ref)];
                return !className.empty();
            }
            std::string name;
            std::int64_t version = 0;
            if (!sharedString(name) || !integer(version)) return false;
            objects_.push_back(name);
            if (className.empty()) className = name;
        }
        return false;
    }

    // Laid out like a new shared string but not recorded, since an extra entry in strings_ would
    // shift the numbers of later strings.
    bool unsharedBytes(std::string& out) {
        std::int64_t len = 0;
        if (!integer(len) || len < 0 || static_cast<std::uint64_t>(len) > b_.size() - pos_) return false;
        out.assign(reinterpret_cast<const char*>(b_.data() + pos_), static_cast<std::size_t>(len));
        pos_ += static_cast<std::size_t>(len);
        return true;
    }

  private:
    std::span<const std::uint8_t> b_;
    std::size_t pos_ = 0;
    bool bigEndian_ = false;
    std::vector<std::string> strings_;
    std::vector<std::string> objects_;  // class names; empty for plain objects
};

bool endsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

}  // namespace

// Looks at the 13 signature bytes alone; Reader::header also needs a readable version after them.
bool isTypedstream(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 13 && bytes[0] == 4 && bytes[1] == 11 &&
           (std::memcmp(bytes.data() + 2, "streamtyped", 11) == 0 ||
            std::memcmp(bytes.data() + 2, "typedstream", 11) == 0);
}

// An archived attributed string begins with the object, whose first value is its string: an
// NSString object holding its UTF-8 bytes as one unshared "+" value.
std::optional<std::string> plainTextOfTypedstreamAttributedString(std::span<const std::uint8_t> bytes) {
    Reader r(bytes);
    std::string type, cls, text;
    // Matching by suffix lets the mutable class names through as well.
    if (!r.header() || !r.sharedString(type) || type != "@" || !r.newObject(cls) ||
        !endsWith(cls, "AttributedString")) {
        return std::nullopt;
    }
    if (!r.sharedString(type) || type != "@" || !r.newObject(cls) || !endsWith(cls, "String")) {
        return std::nullopt;
    }
    if (!r.sharedString(type) || type != "+" || !r.unsharedBytes(text)) return std::nullopt;
    return plist::validUtf8(text);
}

}  // namespace quillet
