/*
 * Converts property lists between XML text and the Plist object table. Reading first tells binary
 * from XML by the leading bytes, then makes one forward pass over the text, adding children to the
 * table before the container that holds them. Writing first estimates how large the text would
 * grow with shared objects repeated, then prints the graph from the top object down. Both
 * directions keep open containers on an explicit stack instead of recursing, and both report
 * failure by returning false with a reason in the caller's error string.
 */
#include "core/format/XmlPlist.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "core/util/CivilDate.h"

namespace quillet::plist {

namespace {

// Seconds between 1970-01-01 and 2001-01-01, whole.
constexpr auto kEpoch2001 = static_cast<std::int64_t>(kSecondsFrom1970To2001);

// Padding and whitespace also give -1, so parseData has to deal with them before it calls this.
int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Parser over a borrowed view of the text. The cursor pos_ moves only forward, apart from one
// rewind in run, and never passes the end. Each step returns false once error_ is set, and callers
// pass that straight up.
class XmlReader {
  public:
    XmlReader(std::string_view text, Plist& out, std::string& error) : s_(text), out_(out), error_(error) {}

    bool run() {
        out_.clear();
        if (s_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        if (!skipMisc(true)) return false;
        if (!startsWith("<")) return fail("not a property list");
        std::string_view name;
        bool selfClosing = false;
        // The first tag has to be read to learn whether the list is wrapped in a plist element. If
        // it is not, the cursor goes back so that parseValue sees the tag again; a bare dict is
        // therefore accepted as a whole document.
        std::size_t save = pos_;
        if (!readStartTag(name, selfClosing)) return false;
        bool wrapped = name == "plist";
        if (wrapped) {
            if (selfClosing) return fail("empty property list");
        } else {
            pos_ = save;
        }
        Ref top = kNoRef;
        if (!parseValue(top)) return false;
        if (!skipMisc(false)) return false;
        if (wrapped) {
            if (!expectEndTag("plist")) return false;
            if (!skipMisc(false)) return false;
        }
        // Only whitespace and comments may follow the root. The top object is set after this test,
        // so it is set only when the whole text has been accepted.
        if (pos_ != s_.size()) return fail("unexpected text after the property list");
        out_.setTop(top);
        return true;
    }

  private:
    // A container still being read. For a dictionary, items alternates key, value, key, value, and
    // pendingKey holds a key whose value has not arrived yet. An array leaves pendingKey at
    // kNoRef.
    struct Frame {
        bool isDict;
        std::vector<Ref> items;
        Ref pendingKey = kNoRef;
    };

    // Returns false in every case, so that callers can set the reason and leave in one statement.
    bool fail(std::string why) {
        error_ = std::move(why);
        return false;
    }
    // Needs pos_ to be at most the text size, because substr throws beyond it. At the very end it
    // compares an empty view and gives false.
    bool startsWith(std::string_view p) const { return s_.substr(pos_, p.size()) == p; }

    bool skipPast(std::string_view end) {
        auto at = s_.find(end, pos_);
        if (at == std::string_view::npos) return fail("unterminated markup");
        pos_ = at + end.size();
        return true;
    }

    // Whitespace, comments and (before the root) the declaration, instructions and DOCTYPE.
    bool skipMisc(bool prolog) {
        while (true) {
            while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
            if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else if (prolog && startsWith("<?")) {
                if (!skipPast("?>")) return false;
            } else if (prolog && startsWith("<!DOCTYPE")) {
                // An internal subset in square brackets may hold declarations that contain '>', so
                // only a '>' outside the brackets ends the DOCTYPE. Entities declared there are
                // not recorded; using one later fails as unknown in decodeEntities.
                int bracket = 0;
                for (; pos_ < s_.size(); ++pos_) {
                    char c = s_[pos_];
                    if (c == '[') ++bracket;
                    if (c == ']') --bracket;
                    if (c == '>' && bracket <= 0) break;
                }
                if (pos_ >= s_.size()) return fail("unterminated DOCTYPE");
                ++pos_;
            } else {
                return true;
            }
        }
    }

    // Expects the cursor on '<' and leaves it just after '>'. The name is a view into the text and
    // ends at whitespace, '>' or '/', so an end tag yields an empty name and is refused.
    bool readStartTag(std::string_view& name, bool& selfClosing) {
        ++pos_;  // '<'
        std::size_t start = pos_;
        while (pos_ < s_.size() && !isSpace(s_[pos_]) && s_[pos_] != '>' && s_[pos_] != '/') ++pos_;
        name = s_.substr(start, pos_ - start);
        if (name.empty()) return fail("malformed tag");
        // Attributes are skipped; quoted values may hold '>'.
        char quote = 0;
        for (; pos_ < s_.size(); ++pos_) {
            char c = s_[pos_];
            if (quote) {
                if (c == quote) quote = 0;
            } else if (c == '"' || c == '\'') {
                quote = c;
            } else if (c == '>') {
                break;
            }
        }
        if (pos_ >= s_.size()) return fail("unterminated tag <" + std::string(name) + ">");
        // The character before '>' decides. A slash inside a quoted attribute value does not
        // count, because the closing quote comes after it.
        selfClosing = s_[pos_ - 1] == '/';
        ++pos_;
        return true;
    }

    bool expectEndTag(std::string_view name) {
        if (!startsWith("</")) return fail("expected </" + std::string(name) + ">");
        pos_ += 2;
        if (s_.substr(pos_, name.size()) != name) return fail("expected </" + std::string(name) + ">");
        pos_ += name.size();
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
        // Whitespace may stand between the name and '>', but a longer name is refused: when
        // "array" is expected, "arrays" stops here at the 's'.
        if (pos_ >= s_.size() || s_[pos_] != '>') return fail("expected </" + std::string(name) + ">");
        ++pos_;
        return true;
    }

    // Character data up to the end tag, entities and CDATA sections resolved.
    bool readText(std::string_view name, std::string& text) {
        text.clear();
        // The text is gathered in pieces, because CDATA sections and comments may interrupt it.
        // CDATA content is copied without entity decoding and comments vanish. Any other markup
        // has to be the matching end tag, so a nested element is refused.
        while (true) {
            auto lt = s_.find('<', pos_);
            if (lt == std::string_view::npos) return fail("unterminated <" + std::string(name) + ">");
            if (!decodeEntities(s_.substr(pos_, lt - pos_), text)) return false;
            pos_ = lt;
            if (startsWith("<![CDATA[")) {
                auto end = s_.find("]]>", pos_);
                if (end == std::string_view::npos) return fail("unterminated CDATA section");
                // 9 is the length of the opening CDATA mark, and the 3 below that of its closing
                // mark.
                text.append(s_.substr(pos_ + 9, end - pos_ - 9));
                pos_ = end + 3;
            } else if (startsWith("<!--")) {
                if (!skipPast("-->")) return false;
            } else {
                return expectEndTag(name);
            }
        }
    }

    // Appends to text rather than replacing it, as readText calls it once per piece. Each
    // reference is decoded once and the scan resumes after its semicolon, so "&amp;lt;" becomes
    // "&lt;" and not '<'.
    bool decodeEntities(std::string_view raw, std::string& text) {
        std::size_t i = 0;
        while (i < raw.size()) {
            auto amp = raw.find('&', i);
            if (amp == std::string_view::npos) {
                text.append(raw.substr(i));
                return true;
            }
            text.append(raw.substr(i, amp - i));
            auto semi = raw.find(';', amp);
            if (semi == std::string_view::npos) return fail("bad entity reference");
            std::string_view ent = raw.substr(amp + 1, semi - amp - 1);
            if (ent == "lt") {
                text.push_back('<');
            } else if (ent == "gt") {
                text.push_back('>');
            } else if (ent == "amp") {
                text.push_back('&');
            } else if (ent == "quot") {
                text.push_back('"');
            } else if (ent == "apos") {
                text.push_back('\'');
            } else if (ent.size() > 1 && ent[0] == '#') {
                std::uint32_t cp = 0;
                bool hex = ent[1] == 'x' || ent[1] == 'X';
                // For "&#x41;" the digits are "41" in base 16, which gives 65, the letter A. The
                // check below demands that every digit is consumed, and refuses surrogates and
                // values above 0x10FFFF because they are not characters that UTF-8 can encode.
                std::string_view digits = ent.substr(hex ? 2 : 1);
                auto [p, ec] =
                    std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
                if (ec != std::errc() || p != digits.data() + digits.size() || digits.empty() ||
                    cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
                    return fail("bad character reference");
                }
                appendUtf8(text, cp);
            } else {
                return fail("unknown entity &" + std::string(ent) + ";");
            }
            i = semi + 1;
        }
        return true;
    }

    // Reads sign and magnitude separately, so that one unsigned parse covers everything from -2^63
    // to 2^64-1. A hexadecimal number may carry a sign too: "-0x10" gives -16.
    bool parseInteger(std::string_view t, Ref& r) {
        t = trim(t);
        bool negative = false;
        if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
            negative = t[0] == '-';
            t.remove_prefix(1);
        }
        int base = 10;
        if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
            base = 16;
            t.remove_prefix(2);
        }
        std::uint64_t v = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v, base);
        if (t.empty() || ec != std::errc() || p != t.data() + t.size()) return fail("bad <integer>");
        if (negative) {
            if (v > std::uint64_t{1} << 63) return fail("<integer> out of range");
            // The subtraction wraps in unsigned arithmetic and the cast brings back the negative
            // value. A magnitude of exactly 2^63 gives the smallest 64-bit integer, which negating
            // a signed value could not produce without overflow.
            r = out_.addInt(static_cast<std::int64_t>(0 - v));
        } else {
            r = out_.addUInt(v);
        }
        return true;
    }

    bool parseReal(std::string_view t, Ref& r) {
        t = trim(t);
        // from_chars accepts a leading minus but no plus. Dropping the plus also lets "+infinity",
        // as appendReal writes it, be read back.
        if (!t.empty() && t[0] == '+') t.remove_prefix(1);
        double d = 0;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
        if (t.empty() || (ec != std::errc() && ec != std::errc::result_out_of_range) ||
            p != t.data() + t.size()) {
            return fail("bad <real>");
        }
        r = out_.addReal(d);
        return true;
    }

    bool parseDate(std::string_view t, Ref& r) {
        t = trim(t);
        std::int64_t fields[6] = {0, 1, 1, 0, 0, 0};
        const char seps[] = {'-', '-', 'T', ':', ':', 'Z'};
        std::size_t i = 0;
        bool negativeYear = !t.empty() && t[0] == '-';
        if (negativeYear) i = 1;
        // Every field must have at least one digit and be followed by its own separator, ending in
        // 'Z'. The limit of 12 digits keeps each number far inside 64 bits, so the from_chars
        // result needs no check.
        for (int f = 0; f < 6; ++f) {
            std::size_t start = i;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
            if (i == start || i - start > 12) return fail("bad <date>");
            std::from_chars(t.data() + start, t.data() + i, fields[f]);
            if (i >= t.size() || t[i] != seps[f]) return fail("bad <date>");
            ++i;
        }
        if (i != t.size()) return fail("bad <date>");
        // These ranges must hold before month and day are narrowed to int below. Second 60 is let
        // through for leap seconds and counts as the first second of the next minute.
        if (fields[1] < 1 || fields[1] > 12 || fields[2] < 1 || fields[2] > 31 || fields[3] > 23 ||
            fields[4] > 59 || fields[5] > 60) {
            return fail("bad <date>");
        }
        std::int64_t year = negativeYear ? -fields[0] : fields[0];
        std::int64_t days = daysFromCivil(year, static_cast<int>(fields[1]), static_cast<int>(fields[2]));
        // Days and time of day are counted from 1970, then shifted to the 2001 epoch. For
        // 2001-01-02T00:00:10Z that is 11324 days, or 978393600 seconds, plus 10, minus 978307200,
        // which leaves 86410.
        double secs = static_cast<double>(days) * 86400.0 +
                      static_cast<double>(fields[3] * 3600 + fields[4] * 60 + fields[5]) -
                      static_cast<double>(kEpoch2001);
        r = out_.addDate(secs);
        return true;
    }

    bool parseData(std::string_view t, Ref& r) {
        std::vector<std::uint8_t> bytes;
        bytes.reserve(t.size() / 4 * 3 + 3);
        std::uint32_t acc = 0;
        int bits = 0;
        bool padding = false;
        // Each character adds 6 bits, and a byte is taken whenever 8 are waiting. In "TWE=", T and
        // W give 12 bits, so byte 77 goes out and 4 bits remain; E makes 10, so byte 97 goes out.
        // The last 2 bits are dropped. Once a '=' is seen, only whitespace and more '=' may
        // follow.
        for (char c : t) {
            if (isSpace(c)) continue;
            if (c == '=') {
                padding = true;
                continue;
            }
            int v = base64Value(c);
            if (v < 0 || padding) return fail("bad base64 in <data>");
            // Old bits simply shift out of the top of the accumulator; at most 12 are still
            // needed, and the cast to a byte cuts off those already written.
            acc = (acc << 6) | static_cast<std::uint32_t>(v);
            bits += 6;
            if (bits >= 8) {
                bits -= 8;
                bytes.push_back(static_cast<std::uint8_t>(acc >> bits));
            }
        }
        r = out_.addData(bytes);
        return true;
    }

    // Hands a finished value to the enclosing container, or makes it the result.
    bool deliver(std::vector<Frame>& stack, Ref r, Ref& result) {
        // With no container open, the value is the root, and the loop in parseValue ends because
        // the stack is still empty.
        if (stack.empty()) {
            result = r;
            return true;
        }
        Frame& f = stack.back();
        if (f.isDict) {
            if (f.pendingKey == kNoRef) return fail("dictionary value without a <key>");
            // Key and value are added together, so items has an even length at all times and can
            // go straight to addDict.
            f.items.push_back(f.pendingKey);
            f.items.push_back(r);
            f.pendingKey = kNoRef;
        } else {
            f.items.push_back(r);
        }
        return true;
    }

    // Turns a finished frame into an object. A dictionary becomes a UID only when CF$UID is its
    // sole key and the value is an integer from 0 to 0xFFFFFFFF; otherwise it stays an ordinary
    // dictionary. This undoes what writeXmlPlist prints for a UID.
    Ref closeContainer(const Frame& f) {
        if (!f.isDict) return out_.addArray(f.items);
        // The archiver's UID, spelled in XML as {CF$UID: n}.
        if (f.items.size() == 2 && out_.isString(f.items[0], "CF$UID") &&
            out_.type(f.items[1]) == Type::Int && out_.integer(f.items[1]) >= 0 &&
            out_.integer(f.items[1]) <= 0xFFFFFFFFll) {
            return out_.addUid(static_cast<std::uint64_t>(out_.integer(f.items[1])));
        }
        return out_.addDict(f.items);
    }

    bool parseValue(Ref& result) {
        std::vector<Frame> stack;
        std::string text;
        result = kNoRef;
        // Each pass handles one tag. A continue in a do-while jumps to the condition, so a scalar
        // or self-closed root ends the loop after one pass, while an open container keeps it going
        // until its end tag is delivered.
        do {
            if (!skipMisc(false)) return false;
            if (pos_ >= s_.size()) return fail("unexpected end of property list");
            if (!stack.empty() && startsWith("</")) {
                // The frame is moved out and popped before delivery, so that the finished
                // container goes to its parent and not into itself.
                Frame f = std::move(stack.back());
                stack.pop_back();
                if (!expectEndTag(f.isDict ? "dict" : "array")) return false;
                if (f.isDict && f.pendingKey != kNoRef) return fail("<key> without a value");
                if (!deliver(stack, closeContainer(f), result)) return false;
                continue;
            }
            if (!startsWith("<")) return fail("unexpected text in property list");
            std::string_view name;
            bool selfClosing = false;
            if (!readStartTag(name, selfClosing)) return false;
            std::string tag(name);
            if (tag == "array" || tag == "dict") {
                if (selfClosing) {
                    Ref r = tag == "dict" ? out_.addDict({}) : out_.addArray({});
                    if (!deliver(stack, r, result)) return false;
                } else {
                    // Tested before the push, so the stack never holds more than kMaxDepth frames.
                    // Self-closed containers are delivered at once and do not count.
                    if (stack.size() >= kMaxDepth) return fail("nesting too deep");
                    stack.push_back(Frame{tag == "dict", {}, kNoRef});
                }
                continue;
            }
            if (tag == "true" || tag == "false") {
                // The long form with a separate end tag is accepted as well, but nothing may stand
                // between the two tags.
                if (!selfClosing && !expectEndTag(tag)) return false;
                if (!deliver(stack, out_.addBool(tag == "true"), result)) return false;
                continue;
            }
            // A self-closed element is treated as having empty text. That makes an empty string or
            // empty data, while parseInteger, parseReal and parseDate refuse it.
            if (selfClosing) {
                text.clear();
            } else if (!readText(tag, text)) {
                return false;
            }
            Ref r = kNoRef;
            if (tag == "key") {
                // A second key before the first has its value is refused here as well; otherwise
                // it would overwrite the waiting one.
                if (stack.empty() || !stack.back().isDict || stack.back().pendingKey != kNoRef) {
                    return fail("<key> outside a dictionary");
                }
                stack.back().pendingKey = out_.addString(validUtf8(text));
                continue;
            } else if (tag == "string") {
                r = out_.addString(validUtf8(text));
            } else if (tag == "integer") {
                if (!parseInteger(text, r)) return false;
            } else if (tag == "real") {
                if (!parseReal(text, r)) return false;
            } else if (tag == "date") {
                if (!parseDate(text, r)) return false;
            } else if (tag == "data") {
                if (!parseData(text, r)) return false;
            } else {
                return fail("unknown element <" + tag + ">");
            }
            if (!deliver(stack, r, result)) return false;
        } while (!stack.empty());
        return true;
    }

    std::string_view s_;
    std::size_t pos_ = 0;
    Plist& out_;
    std::string& error_;
};

// ---------------------------------------------------------------------------------------------
// Writing, as plistutil prints

constexpr std::uint64_t kMaxXmlBytes = std::uint64_t{1} << 30;

// Seventeen significant digits are enough to read back exactly the same double, at the price of
// output such as 0.10000000000000001 for 0.1. Negative zero compares equal to zero and so loses
// its sign.
void appendReal(std::string& out, double d) {
    if (std::isnan(d)) {
        out += "nan";
    } else if (std::isinf(d)) {
        out += d > 0 ? "+infinity" : "-infinity";
    } else if (d == 0.0) {
        out += "0.0";
    } else {
        char buf[64];
        auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17);
        out.append(buf, res.ptr);
    }
}

void appendDate(std::string& out, double secs) {
    // Keeps the cast to an integer defined and the later multiplication by 1000 within 64 bits:
    // 1e15 seconds become about 1e18 milliseconds, below the limit of roughly 9.2e18.
    if (!std::isfinite(secs) || std::fabs(secs) > 1e15) {
        out += "<date/>";
        return;
    }
    // The order matters for fractions before 2001: -0.5 truncates to 0 and prints as
    // 2001-01-01T00:00:00, whereas adding the epoch first would print the second before it.
    const std::int64_t t = static_cast<std::int64_t>(secs) + kEpoch2001;  // truncated toward zero first
    out += "<date>";
    out += isoDateTimeUtc(t * 1000, false);
    out += "</date>";
}

// Copies unchanged runs in one piece and replaces only the three special characters. Quotes stay
// as they are, because the text is placed between tags and never inside an attribute.
void appendEscaped(std::string& out, std::string_view s) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char* rep = nullptr;
        switch (s[i]) {
            case '<':
                rep = "&lt;";
                break;
            case '>':
                rep = "&gt;";
                break;
            case '&':
                rep = "&amp;";
                break;
            default:
                continue;
        }
        out.append(s.substr(start, i - start));
        out += rep;
        start = i + 1;
    }
    out.append(s.substr(start));
}

void appendBase64(std::string& out, const std::uint8_t* p, std::size_t n) {
    static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        std::uint32_t v = (std::uint32_t{p[i]} << 16) | (std::uint32_t{p[i + 1]} << 8) | p[i + 2];
        out.push_back(table[v >> 18]);
        out.push_back(table[(v >> 12) & 63]);
        out.push_back(table[(v >> 6) & 63]);
        out.push_back(table[v & 63]);
    }
    // One or two bytes remain and are padded to four characters. The single byte 77 gives 19 and
    // 16, so "TQ=="; two bytes would end in one '='.
    if (i < n) {
        std::uint32_t v = std::uint32_t{p[i]} << 16;
        if (i + 1 < n) v |= std::uint32_t{p[i + 1]} << 8;
        out.push_back(table[v >> 18]);
        out.push_back(table[(v >> 12) & 63]);
        out.push_back(i + 1 < n ? table[(v >> 6) & 63] : '=');
        out.push_back('=');
    }
}

// The size of the text, counting shared objects once per place they appear.
bool expandedSizeFits(const Plist& p, std::string& error) {
    // Sharing can make the text far larger than the table: thirty nested arrays that each hold the
    // next one twice print the innermost about 2^30 times. Sizes are therefore summed without
    // printing, and each object is computed once and reused. The walk relies on the graph having
    // no cycles.
    std::vector<std::uint64_t> size(p.size(), 0);
    std::vector<bool> done(p.size(), false);
    struct Item {
        Ref r;
        bool expanded;
    };
    std::vector<Item> stack{{p.top(), false}};
    while (!stack.empty()) {
        Item it = stack.back();
        stack.pop_back();
        // A shared object may be pushed several times before it is finished; the later entries are
        // dropped here.
        if (done[it.r]) continue;
        Type t = p.type(it.r);
        auto kids = (t == Type::Array || t == Type::Set || t == Type::Dict) ? p.children(it.r)
                                                                            : std::span<const Ref>{};
        if (!it.expanded && !kids.empty()) {
            // The object goes back under its children, so it comes up again only when all their
            // sizes are known.
            stack.push_back({it.r, true});
            for (Ref k : kids) {
                if (!done[k]) stack.push_back({k, false});
            }
            continue;
        }
        std::uint64_t s = 64;
        // Five is the worst growth of one character, an ampersand turning into "&amp;".
        if (t == Type::String) s += p.string(it.r).size() * 5;
        if (t == Type::Data) s += p.data(it.r).size() * 2;
        // Capping at one above the limit after every addition keeps the sum from overflowing and
        // still shows that the limit was exceeded.
        for (Ref k : kids) s = std::min(kMaxXmlBytes + 1, s + size[k]);
        size[it.r] = s;
        done[it.r] = true;
    }
    if (size[p.top()] > kMaxXmlBytes) {
        error = "property list too large to write as XML";
        return false;
    }
    return true;
}

}  // namespace

// The text is always taken as UTF-8, since the XML declaration is skipped without looking at its
// encoding.
bool readXmlPlist(std::span<const std::uint8_t> bytes, Plist& out, std::string& error) {
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return XmlReader(text, out, error).run();
}

// borrowData matters only for the binary reader; XML data is decoded from base64 into new bytes.
// The byte order mark and whitespace are skipped here just to find the first character, and the
// XML reader gets the full input and skips them again.
bool readPropertyList(std::span<const std::uint8_t> bytes, Plist& out, std::string& error, bool borrowData) {
    if (isBinaryPlist(bytes)) return readBinaryPlist(bytes, out, error, borrowData);
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos || text[first] != '<') {
        error = "not a property list";
        return false;
    }
    return readXmlPlist(bytes, out, error);
}

// When this returns false, out may hold the beginning of the text, as a null object is found only
// while printing.
bool writeXmlPlist(const Plist& p, std::string& out, std::string& error) {
    out.clear();
    if (p.top() == kNoRef) {
        error = "empty property list";
        return false;
    }
    if (!expandedSizeFits(p, error)) return false;
    out +=
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
    // An open container: next is the index of the child to print next, and depth is the number of
    // tabs before its tags.
    struct Frame {
        Ref r;
        std::uint32_t depth;
        std::size_t next;
    };
    auto tabs = [&](std::uint32_t n) { out.append(n, '\t'); };
    std::vector<Frame> stack;
    // Writes one element; containers with children are opened and pushed.
    auto element = [&](Ref r, std::uint32_t depth, bool isKey) -> bool {
        tabs(depth);
        Type t = p.type(r);
        if (isKey) {
            out += "<key>";
            appendEscaped(out, p.string(r));
            out += "</key>\n";
            return true;
        }
        char buf[64];
        switch (t) {
            case Type::Null:
                error = "a null object cannot be written as XML";
                return false;
            case Type::Bool:
                out += p.boolean(r) ? "<true/>" : "<false/>";
                break;
            case Type::Int:
            case Type::UInt: {
                auto res = t == Type::Int ? std::to_chars(buf, buf + sizeof buf, p.integer(r))
                                          : std::to_chars(buf, buf + sizeof buf, p.unsignedInteger(r));
                out += "<integer>";
                out.append(buf, res.ptr);
                out += "</integer>";
                break;
            }
            case Type::Real:
                out += "<real>";
                appendReal(out, p.real(r));
                out += "</real>";
                break;
            case Type::Date:
                appendDate(out, p.real(r));
                break;
            case Type::String:
                out += "<string>";
                appendEscaped(out, p.string(r));
                out += "</string>";
                break;
            case Type::Data: {
                out += "<data>\n";
                auto d = p.data(r);
                // Lines aim at 76 columns with a tab counted as 8. At depth 1 that leaves 68
                // characters, or 51 bytes. The cap of 8 leaves 12 characters, or 9 bytes; without
                // it the unsigned subtraction would wrap from depth 10 on. A multiple of 3 bytes
                // per line keeps padding off all but the last line.
                std::uint32_t indent = std::min<std::uint32_t>(depth, 8);
                std::size_t perLine = ((76 - (indent << 3)) >> 2) * 3;
                for (std::size_t i = 0; i < d.size(); i += perLine) {
                    tabs(indent);
                    appendBase64(out, d.data() + i, std::min(perLine, d.size() - i));
                    out += '\n';
                }
                tabs(depth);
                out += "</data>";
                break;
            }
            case Type::Uid: {
                auto res = std::to_chars(buf, buf + sizeof buf, p.uid(r));
                out += "<dict>\n";
                tabs(depth + 1);
                out += "<key>CF$UID</key>\n";
                tabs(depth + 1);
                out += "<integer>";
                out.append(buf, res.ptr);
                out += "</integer>\n";
                tabs(depth);
                out += "</dict>";
                break;
            }
            case Type::Array:
            case Type::Set:
            case Type::Dict: {
                // Sets are printed as arrays, so they read back as arrays. Empty containers are
                // closed in place and never pushed.
                const char* name = t == Type::Dict ? "dict" : "array";
                if (p.count(r) == 0) {
                    out += '<';
                    out += name;
                    out += "/>";
                    break;
                }
                out += '<';
                out += name;
                out += ">\n";
                stack.push_back({r, depth, 0});
                // Leaves early because the opening tag has already ended its line; the main loop
                // prints the children and the end tag.
                return true;
            }
        }
        out += '\n';
        return true;
    };
    if (!element(p.top(), 0, false)) return false;
    while (!stack.empty()) {
        Frame& f = stack.back();
        auto kids = p.children(f.r);
        // All children are printed, so the end tag goes out at the same depth as the opening one.
        if (f.next == kids.size()) {
            tabs(f.depth);
            out += p.type(f.r) == Type::Dict ? "</dict>\n" : "</array>\n";
            stack.pop_back();
            continue;
        }
        std::size_t i = f.next++;
        // The children of a dictionary alternate between key and value, so the even positions are
        // keys.
        bool isKey = p.type(f.r) == Type::Dict && i % 2 == 0;
        std::uint32_t depth = f.depth + 1;
        if (!element(kids[i], depth, isKey)) return false;  // may push, invalidating f
    }
    out += "</plist>\n";
    return true;
}

}  // namespace quillet::plist
