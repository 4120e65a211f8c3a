/*
 * Turns the bytes of an NSKeyedArchiver property list into Values, and converts between archived
 * NSColor objects and Color. An entry point parses the bytes into a Plist, opens a Decoder on it
 * and asks for one top-level key or one object number. The decoder then follows UIDs recursively,
 * keeping a result and a state per object, so a shared object is decoded once and a cycle is
 * refused. Familiar Foundation classes become plain values; others become ArchivedObjects, whose
 * fields the colour and attributed-string functions read. The Plist must outlive its Decoder, and
 * open() must succeed before anything is decoded.
 */
#include "core/format/KeyedArchive.h"

#include "core/format/PlistScalar.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "core/format/Typedstream.h"
#include "core/format/XmlPlist.h"

namespace quillet {

using plist::kNoRef;
using plist::Plist;
using plist::Ref;
using plist::Type;

namespace {

// Archived objects nest at most this deep; the decoder recurses once per level.
constexpr int kMaxArchiveDepth = 256;

// The leaves that plist::scalarValue is asked to convert. Uid is left out because it is a
// reference to follow, and Null because the decoder refuses it wherever it meets one.
bool isScalar(Type t) {
    return t == Type::Bool || t == Type::Int || t == Type::UInt || t == Type::Real || t == Type::String ||
           t == Type::Data || t == Type::Date;
}

// Numbers amid punctuation, as in "{{10, 20}, {300.5, 400}}".
std::vector<double> numbersIn(std::string_view s) {
    // Characters that cannot begin a number are stepped over one at a time, so braces, commas and
    // spaces all work as separators and the example above yields 10, 20, 300.5, 400. Text without
    // numbers gives an empty list, so callers check the count.
    std::vector<double> out;
    std::size_t i = 0;
    while (i < s.size()) {
        char c = s[i];
        if ((c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.') {
            const char* b = s.data() + i;
            // std::from_chars accepts a leading minus but not a plus, so the plus is skipped by
            // hand.
            if (*b == '+') ++b;
            double d = 0;
            auto [p, ec] = std::from_chars(b, s.data() + s.size(), d);
            if (ec == std::errc() && p > b) {
                out.push_back(d);
                // Resume after the whole number; otherwise its remaining digits would be read
                // again as further numbers.
                i = static_cast<std::size_t>(p - s.data());
                continue;
            }
        }
        // Also reached for a sign or dot with no number behind it, such as a lone hyphen, which is
        // dropped.
        ++i;
    }
    return out;
}

// What a class entry of $objects says: the class chain, whose first element is the object's own
// class, and the class hints.
struct ClassInfo {
    std::vector<std::string> classes;
    std::vector<std::string> hints;
};

// Whether a key comes for the first time while a map is read. A note has a handful of keys:
// looking through those it has is cheaper than a hash set made for each one; long maps use one.
class KeySeen {
  public:
    // The count is only a hint for reserving; what decides between the two methods is how many
    // entries the record has when first() is called.
    explicit KeySeen(std::size_t count) {
        if (count > kLinear) set_.reserve(count);
    }
    // Must be called before the entry is added, since on the short path the record itself is the
    // list of keys seen. The set holds views, so the text behind each key must stay alive and in
    // place until the map is read.
    bool first(const Record& soFar, std::string_view key) {
        if (soFar.size() < kLinear && set_.empty()) return !soFar.contains(key);
        if (set_.empty()) {
            // Runs once, when the record first holds 16 entries: those keys were checked by
            // scanning and are not in the set yet. Without this, a 17th key equal to an earlier
            // one would count as new.
            for (const auto& e : soFar.entries()) set_.insert(std::string_view(e.first));
        }
        return set_.insert(key).second;
    }

  private:
    static constexpr std::size_t kLinear = 16;
    std::unordered_set<std::string_view> set_;
};

// Decodes objects from one parsed archive. A failed decode leaves the objects on its path marked
// as in progress, so a decoder that has returned false should be dropped, not asked again.
class Decoder {
  public:
    // The budget bounds the string bytes copied for repeated references: 16 times the input plus
    // 16 MiB. An input of 1,000 bytes gives 16,000 + 16,777,216 = 16,793,216 bytes, so small files
    // with ordinary sharing have ample room.
    Decoder(const Plist& p, std::size_t inputSize, std::string& error)
        : p_(p), error_(error), copyBudget_(16 * inputSize + (16u << 20)) {}

    // Validates the archive's top level.
    bool open() {
        Ref top = p_.top();
        if (p_.type(top) != Type::Dict) return fail("not a keyed archive: top level is not a dictionary");
        Ref archiver = p_.find(top, "$archiver");
        if (archiver == kNoRef || !p_.isString(archiver, "NSKeyedArchiver")) {
            return fail("not a keyed archive: $archiver is not NSKeyedArchiver");
        }
        Ref version = p_.find(top, "$version");
        if (version == kNoRef || p_.type(version) != Type::Int || p_.integer(version) != 100000) {
            return fail("unsupported keyed archive version");
        }
        top_ = p_.find(top, "$top");
        if (top_ == kNoRef || p_.type(top_) != Type::Dict) return fail("keyed archive without $top");
        Ref objects = p_.find(top, "$objects");
        if (objects == kNoRef || p_.type(objects) != Type::Array)
            return fail("keyed archive without $objects");
        // A view into the plist's own table, so the plist must not change while the decoder is in
        // use.
        objects_ = p_.children(objects);
        if (objects_.empty() || !p_.isString(objects_[0], "$null")) {
            return fail("keyed archive whose $objects does not start with $null");
        }
        // Both tables are indexed by UID and sized here once; decodeUid relies on their having the
        // same length as objects_.
        memo_.assign(objects_.size(), Value());
        state_.assign(objects_.size(), 0);
        return true;
    }

    bool decodeTop(std::string_view key, Value& out) {
        // Entries of $top must be UIDs; an inline value there is refused like a missing key.
        Ref r = p_.find(top_, key);
        if (r == kNoRef || p_.type(r) != Type::Uid) {
            return fail(key == "root" ? "keyed archive without a root object" : "no such top-level object");
        }
        return decodeUid(p_.uid(r), out);
    }

    // Every reference to an archived object comes through here. `out` is assigned only on success,
    // so a caller's value is untouched after a failure.
    bool decodeUid(std::uint64_t uid, Value& out) {
        if (uid >= objects_.size()) return fail("object reference out of range");
        // Entry 0 is the "$null" string checked in open(); it stands for no object and must not
        // come out as text.
        if (uid == 0) {
            out = Value();
            return true;
        }
        if (state_[uid] == 2) {
            // Strings are held by value: a file naming one long string from many places must not
            // make us copy it without bound.
            if (const std::string* s = memo_[uid].asString()) {
                // Only repeated uses are charged; the first decoding of a string costs nothing.
                // With 100 bytes of budget left, a shared string of 60 bytes passes once and is
                // refused the next time.
                if (s->size() > copyBudget_) return fail("shared strings expand too far");
                copyBudget_ -= s->size();
            }
            out = memo_[uid];
            return true;
        }
        // State 1 means this object is still being decoded further up the call stack, so it
        // contains itself. Following it would recurse without end.
        if (state_[uid] == 1) return fail("cycle in the object graph");
        if (depth_ >= kMaxArchiveDepth) return fail("objects nested too deeply");
        // Marked before descending, so that a reference back to this object from its own children
        // is seen as a cycle.
        state_[uid] = 1;
        ++depth_;
        bool ok = decodeObject(objects_[uid], out);
        // The depth counts objects on the current path, not objects decoded, so siblings do not
        // add up.
        --depth_;
        if (!ok) return false;
        memo_[uid] = out;
        state_[uid] = 2;
        return true;
    }

  private:
    bool fail(const char* why) {
        error_ = why;
        return false;
    }

    // Every note of a file names the same few keys: each is looked up in the shared table once.
    const RecordKey& keyFor(std::string_view text) {
        auto it = keys_.find(text);
        if (it == keys_.end()) {
            RecordKey key(text);
            // The map key is a view of text owned by the RecordKey stored beside it, not of
            // `text`, which may belong to a short-lived string. This relies on the key's text
            // staying where it is when the RecordKey is moved.
            it = keys_.emplace(std::string_view(key), std::move(key)).first;
        }
        return it->second;
    }

    // Returns the class of an archived dictionary, or null with the error set. The pointer stays
    // valid while nested objects add more classes, because an unordered_map does not move its
    // elements when it grows; decodeObject depends on that.
    const ClassInfo* classOf(Ref dict) {
        Ref cls = p_.find(dict, "$class");
        if (cls == kNoRef || p_.type(cls) != Type::Uid) {
            fail("archived object without a class");
            return nullptr;
        }
        std::uint64_t uid = p_.uid(cls);
        if (uid == 0 || uid >= objects_.size()) {
            fail("class reference out of range");
            return nullptr;
        }
        auto it = classes_.find(uid);
        if (it != classes_.end()) return &it->second;
        Ref entry = objects_[uid];
        Ref name = p_.find(entry, "$classname");
        if (name == kNoRef || p_.type(name) != Type::String) {
            fail("class entry without a $classname");
            return nullptr;
        }
        ClassInfo info;
        Ref chain = p_.find(entry, "$classes");
        if (chain != kNoRef && p_.type(chain) == Type::Array) {
            for (Ref c : p_.children(chain)) {
                if (p_.type(c) != Type::String) {
                    fail("class chain holds a non-string");
                    return nullptr;
                }
                info.classes.emplace_back(p_.string(c));
            }
        }
        // Makes the front of the chain the object's own class, which decodeObject dispatches on. A
        // $classname of "A" with $classes ["B"] gives ["A", "B"]; a missing chain gives just
        // ["A"].
        if (info.classes.empty() || info.classes.front() != p_.string(name)) {
            info.classes.insert(info.classes.begin(), std::string(p_.string(name)));
        }
        Ref hints = p_.find(entry, "$classhints");
        if (hints != kNoRef && p_.type(hints) == Type::Array) {
            for (Ref h : p_.children(hints)) {
                // Hints that are not strings are skipped, whereas a non-string in the class chain
                // fails the decode.
                if (p_.type(h) == Type::String) info.hints.emplace_back(p_.string(h));
            }
        }
        return &classes_.emplace(uid, std::move(info)).first->second;
    }

    // A list of UIDs (the NS.keys / NS.objects of collections), decoded.
    bool decodeUidArray(Ref arr, std::vector<Value>& out) {
        // A missing list counts as empty, so a collection without members decodes. For a
        // dictionary with only one of its two lists filled, the count check in decodeObject then
        // refuses it.
        if (arr == kNoRef) return true;
        if (p_.type(arr) != Type::Array) return fail("collection whose members are not an array");
        auto kids = p_.children(arr);
        out.reserve(kids.size());
        for (Ref k : kids) {
            Value v;
            if (p_.type(k) == Type::Uid) {
                if (!decodeUid(p_.uid(k), v)) return false;
            } else if (isScalar(p_.type(k))) {
                // Members written inline instead of through a UID are accepted when they are
                // leaves.
                v = plist::scalarValue(p_, k);
            } else {
                return fail("collection member is not an object reference");
            }
            out.push_back(std::move(v));
        }
        return true;
    }

    // Dispatches on the object's own class name, not on its ancestors, so a subclass of NSArray is
    // kept as a generic object. A known class whose contents do not have the expected shape also
    // falls through to decodeGeneric, while an error in a child ends the decode.
    bool decodeObject(Ref r, Value& out) {
        Type t = p_.type(r);
        if (isScalar(t)) {
            out = plist::scalarValue(p_, r);
            return true;
        }
        if (t != Type::Dict) return fail("archived object of an unexpected kind");
        const ClassInfo* info = classOf(r);
        if (!info) return false;
        const std::string& name = info->classes.front();
        if (name == "NSDictionary" || name == "NSMutableDictionary") {
            std::vector<Value> keys, values;
            if (!decodeUidArray(p_.find(r, "NS.keys"), keys) ||
                !decodeUidArray(p_.find(r, "NS.objects"), values)) {
                return false;
            }
            if (keys.size() != values.size()) return fail("dictionary with unequal key and value counts");
            // Records are keyed by text, so a dictionary with any other kind of key is kept as a
            // generic object. Its members are then fetched from the memo, not decoded again. An
            // empty dictionary passes this test and becomes an empty map.
            bool stringKeys =
                std::all_of(keys.begin(), keys.end(), [](const Value& k) { return k.asString(); });
            if (stringKeys) {
                auto rec = Record::make(name == "NSMutableDictionary");
                // Room for one more: a note read from a document is given the link to its
                // category next, which would otherwise move every entry of every note.
                rec->reserve(keys.size() + 1);
                // The views it keeps point into `keys`, which is not altered during the loop; only
                // `values` is moved from.
                KeySeen seen(keys.size());
                for (std::size_t i = 0; i < keys.size(); ++i) {
                    const std::string& k = *keys[i].asString();
                    if (seen.first(*rec, k)) {
                        rec->appendNew(keyFor(k), std::move(values[i]));
                    } else {
                        rec->set(k, std::move(values[i]));  // a repeated key: the last value wins
                    }
                }
                out = Value::map(rec);
                return true;
            }
        } else if (name == "NSArray" || name == "NSMutableArray") {
            std::vector<Value> items;
            if (!decodeUidArray(p_.find(r, "NS.objects"), items)) return false;
            out = Value::list(ValueList::make(std::move(items), name == "NSMutableArray"));
            return true;
        } else if (name == "NSString" || name == "NSMutableString") {
            Ref s = p_.find(r, "NS.string");
            if (s != kNoRef && p_.type(s) == Type::String) {
                out = Value::string(std::string(p_.string(s)), name == "NSMutableString");
                return true;
            }
            Ref b = p_.find(r, "NS.bytes");
            if (b != kNoRef && p_.type(b) == Type::Data) {
                auto d = p_.data(b);
                // Raw bytes may be malformed UTF-8, so bad sequences become U+FFFD before the text
                // is stored.
                out = Value::string(plist::validUtf8({reinterpret_cast<const char*>(d.data()), d.size()}),
                                    name == "NSMutableString");
                return true;
            }
        } else if (name == "NSData" || name == "NSMutableData") {
            Ref d = p_.find(r, "NS.data");
            // The second name is tried only when the first is absent, not when it holds something
            // other than data.
            if (d == kNoRef) d = p_.find(r, "NS.bytes");
            if (d != kNoRef && p_.type(d) == Type::Data) {
                auto bytes = p_.data(d);
                // Copied, because the plist's data may still lie in the caller's input, which the
                // value can outlive.
                out = Value::data(Bytes(bytes.begin(), bytes.end()), name == "NSMutableData");
                return true;
            }
        } else if (name == "NSDate") {
            Ref time = p_.find(r, "NS.time");
            if (time != kNoRef && (p_.type(time) == Type::Real || p_.type(time) == Type::Int)) {
                // Seconds since 2001-01-01 UTC; a whole number may have been stored as an integer
                // and is widened.
                out = Value::date(p_.type(time) == Type::Real ? p_.real(time)
                                                              : static_cast<double>(p_.integer(time)));
                return true;
            }
        } else if (name == "NSValue") {
            Ref special = p_.find(r, "NS.special");
            Ref rect = p_.find(r, "NS.rectval");
            // Only this combination is read as a rectangle; other NSValues stay generic objects.
            if (special != kNoRef && p_.type(special) == Type::Int && p_.integer(special) == 3 &&
                rect != kNoRef) {
                Value text;
                if (p_.type(rect) == Type::Uid) {
                    if (!decodeUid(p_.uid(rect), text)) return false;
                } else if (p_.type(rect) == Type::String) {
                    text = Value::string(std::string(p_.string(rect)));
                }
                if (auto* s = text.asString()) {
                    auto n = numbersIn(*s);
                    // The text "{{10, 20}, {300.5, 400}}" gives Rect{10, 20, 300.5, 400}. Any
                    // other count of numbers leaves the object generic.
                    if (n.size() == 4) {
                        out = Value::rect(Rect{n[0], n[1], n[2], n[3]});
                        return true;
                    }
                }
            }
        }
        return decodeGeneric(r, *info, out);
    }

    // A field's value: scalars stay inline, UIDs name objects, inline arrays and dicts are walked.
    bool decodeField(Ref v, Value& out, bool& isInline, int nesting) {
        Type t = p_.type(v);
        // Tells the caller whether the value stood in the object itself or was reached through a
        // UID, a distinction the decoded value alone does not keep.
        isInline = t != Type::Uid;
        if (t == Type::Uid) return decodeUid(p_.uid(v), out);
        if (isScalar(t)) {
            out = plist::scalarValue(p_, v);
            return true;
        }
        // Bounds inline containers, which do not pass through decodeUid and so are not counted by
        // depth_. The outermost is at nesting 0, so nine levels are accepted and a tenth is
        // refused. An object reached through a UID starts again from 0.
        if (nesting > 8) return fail("objects nested too deeply");
        // Only the outermost value of a field reports whether it is inline; the answers for nested
        // items are discarded.
        bool unused = false;
        if (t == Type::Array) {
            std::vector<Value> items;
            for (Ref k : p_.children(v)) {
                Value item;
                if (!decodeField(k, item, unused, nesting + 1)) return false;
                items.push_back(std::move(item));
            }
            out = Value::list(ValueList::make(std::move(items), false));
            return true;
        }
        if (t == Type::Dict) {
            auto rec = Record::make(false);
            rec->reserve(p_.count(v));
            KeySeen seen(p_.count(v));
            for (std::size_t i = 0; i < p_.count(v); ++i) {
                Value item;
                if (!decodeField(p_.dictValue(v, i), item, unused, nesting + 1)) return false;
                std::string_view k = p_.string(p_.dictKey(v, i));
                if (seen.first(*rec, k)) {
                    rec->appendNew(keyFor(k), std::move(item));
                } else {
                    // As in decodeObject, a repeated key takes the last value.
                    rec->set(k, std::move(item));
                }
            }
            out = Value::map(rec);
            return true;
        }
        return fail("archived field of an unexpected kind");
    }

    // Keeps an object of no special class as its class chain plus its fields in file order, with
    // repeated keys kept as separate fields. NSColor and NSAttributedString arrive this way, which
    // is what the functions at the end of this source expect.
    bool decodeGeneric(Ref r, const ClassInfo& info, Value& out) {
        auto obj = std::make_shared<ArchivedObject>();
        obj->classes = info.classes;
        obj->classHints = info.hints;
        for (std::size_t i = 0; i < p_.count(r); ++i) {
            std::string_view key = p_.string(p_.dictKey(r, i));
            // The class is already held in `classes`; as a field it would make decodeField decode
            // the class entry as an object.
            if (key == "$class") continue;
            ArchivedObject::Field f;
            f.key = std::string(key);
            if (!decodeField(p_.dictValue(r, i), f.value, f.isInline, 0)) return false;
            obj->fields.push_back(std::move(f));
        }
        out = Value::object(std::move(obj));
        return true;
    }

    const Plist& p_;
    std::string& error_;
    Ref top_ = kNoRef;
    std::span<const Ref> objects_;
    // Results by UID, meaningful only where state_ is 2.
    std::vector<Value> memo_;
    std::vector<std::uint8_t> state_;  // 0 not seen, 1 being decoded, 2 done
    std::unordered_map<std::uint64_t, ClassInfo> classes_;
    std::unordered_map<std::string_view, RecordKey> keys_;  // viewing the keys' own text
    // Number of decodeUid calls now decoding an object, limited by kMaxArchiveDepth.
    int depth_ = 0;
    // String bytes that repeated references may still copy; it only goes down.
    std::size_t copyBudget_;
};

// The plist lives only while the archive is decoded, within the life of `bytes`: its data is
// left there, copied once into the values.
bool openArchive(std::span<const std::uint8_t> bytes, Plist& p, std::string& error) {
    std::string why;
    if (!plist::readPropertyList(bytes, p, why, true)) {
        // The plain text reader's refusal already says "not a property list".
        error = why.starts_with("not a property list") ? why : "not a property list (" + why + ")";
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Colours

std::vector<double> components(const Value& v) {
    // Colour components are stored as text in data or in a string. A value that is neither leaves
    // this view empty and yields no numbers.
    std::string_view text;
    if (auto d = v.asData()) {
        text = std::string_view(reinterpret_cast<const char*>(d->data()), d->size());
    } else if (auto* s = v.asString()) {
        text = *s;
    }
    // The text may end in a NUL, as archivedObjectFromColor writes it; anything after the first
    // NUL is ignored.
    if (auto nul = text.find('\0'); nul != std::string_view::npos) text = text.substr(0, nul);
    return numbersIn(text);
}

}  // namespace

bool decodeKeyedArchiveTop(std::span<const std::uint8_t> bytes, std::string_view key, Value& out,
                           std::string& error) {
    Plist p;
    if (!openArchive(bytes, p, error)) return false;
    Decoder d(p, bytes.size(), error);
    // The && matters: open() sets up the tables that decodeTop reads.
    return d.open() && d.decodeTop(key, out);
}

bool decodeKeyedArchive(std::span<const std::uint8_t> bytes, Value& root, std::string& error) {
    return decodeKeyedArchiveTop(bytes, "root", root, error);
}

// Decodes one object by its index in $objects, without going through $top. Index 0 succeeds with
// an empty value; an index past the end fails.
bool decodeKeyedArchiveObject(std::span<const std::uint8_t> bytes, std::uint64_t uid, Value& out,
                              std::string& error) {
    Plist p;
    if (!openArchive(bytes, p, error)) return false;
    Decoder d(p, bytes.size(), error);
    return d.open() && d.decodeUid(uid, out);
}

// Device RGB and sRGB components are taken as calibrated values: there is no colour-management
// engine here, and for label colours the difference is below what the eye tells apart.
std::optional<Color> colorFromArchivedObject(const ArchivedObject& object) {
    const ArchivedObject* o = &object;
    // Model 6 leads to another NSColor, so colours can be chained. At most eight are looked at,
    // and a longer chain gives no colour.
    for (int hop = 0; hop < 8 && o; ++hop) {
        if (o->className() != "NSColor") return std::nullopt;
        const auto* space = o->field("NSColorSpace");
        if (!space) return std::nullopt;
        std::int64_t model = space->value.toInt64();
        auto componentsOf = [&](const char* key) -> std::vector<double> {
            const auto* f = o->field(key);
            return f ? components(f->value) : std::vector<double>{};
        };
        if (model == 6) {
            const auto* fallback = o->field("NSColor");
            // The bare pointer stays valid after the temporary is gone, because the field,
            // reachable from `object`, still owns the colour.
            o = fallback ? fallback->value.asObject().get() : nullptr;
            continue;
        }
        std::vector<double> c = componentsOf("NSComponents");
        // When present, NSComponents takes precedence over NSRGB and NSWhite for models 1 to 4.
        // Model 5 reads only its own key.
        bool custom = !c.empty() && (model == 1 || model == 2 || model == 3 || model == 4);
        if (custom) {
            // A custom space: sRGB holds r g b a, a grey space w a.
            if (c.size() >= 3) return Color{c[0], c[1], c[2], c.size() >= 4 ? c[3] : 1.0};
            // One or two numbers mean grey: "0.5 0.25" gives red, green and blue 0.5 with alpha
            // 0.25, and "0.5" alone is opaque.
            return Color{c[0], c[0], c[0], c.size() >= 2 ? c[1] : 1.0};
        }
        switch (model) {
            case 1:
            case 2:
                c = componentsOf("NSRGB");
                if (c.size() < 3) return std::nullopt;
                return Color{c[0], c[1], c[2], c.size() >= 4 ? c[3] : 1.0};
            case 3:
            case 4:
                c = componentsOf("NSWhite");
                if (c.empty()) return std::nullopt;
                return Color{c[0], c[0], c[0], c.size() >= 2 ? c[1] : 1.0};
            case 5: {
                c = componentsOf("NSCYMK");
                if (c.size() < 4) return std::nullopt;
                double k = c[3];
                // Components are cyan, magenta, yellow, black (the key's spelling notwithstanding).
                return Color{(1 - c[0]) * (1 - k), (1 - c[1]) * (1 - k), (1 - c[2]) * (1 - k),
                             c.size() >= 5 ? c[4] : 1.0};
            }
            default:
                return std::nullopt;
        }
    }
    return std::nullopt;
}

// Builds an object that colorFromArchivedObject can read back through its model 1 branch, with
// components kept to ten significant digits.
ObjectPtr archivedObjectFromColor(const Color& color) {
    char buf[128];
    // Alpha is written only when it is not 1, which the reader assumes when there are three
    // numbers. A number takes at most 17 characters here, so four with their spaces fit the buffer
    // easily.
    int n = color.a == 1.0 ? std::snprintf(buf, sizeof buf, "%.10g %.10g %.10g", color.r, color.g, color.b)
                           : std::snprintf(buf, sizeof buf, "%.10g %.10g %.10g %.10g", color.r, color.g,
                                           color.b, color.a);
    Bytes rgb(buf, buf + n);
    // Ends the text with a NUL inside the data; components() cuts there when reading.
    rgb.push_back(0);
    auto obj = std::make_shared<ArchivedObject>();
    obj->classes = {"NSColor", "NSObject"};
    obj->fields.push_back({"NSRGB", Value::data(std::move(rgb)), true});
    obj->fields.push_back({"NSColorSpace", Value::integer(1), true});
    return obj;
}

std::optional<std::string> plainTextOfArchivedAttributedString(std::span<const std::uint8_t> bytes) {
    // Tested first because a typedstream is not a property list and the keyed archive reader would
    // refuse it.
    if (isTypedstream(bytes)) return plainTextOfTypedstreamAttributedString(bytes);
    Value root;
    std::string error;
    // The whole archive is decoded, attributes included, so an error anywhere in it gives no text.
    // The reason is dropped, since callers learn only whether there is text.
    if (!decodeKeyedArchive(bytes, root, error)) return std::nullopt;
    auto obj = root.asObject();
    if (!obj ||
        (obj->className() != "NSAttributedString" && obj->className() != "NSMutableAttributedString")) {
        return std::nullopt;
    }
    const auto* f = obj->field("NSString");
    if (!f) return std::nullopt;
    if (auto* s = f->value.asString()) return *s;
    return std::nullopt;
}

}  // namespace quillet
