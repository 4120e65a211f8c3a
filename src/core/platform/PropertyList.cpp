/*
 * Converts values to property-list bytes and back through an in-memory plist::Plist. Encoding
 * first checks the whole tree with isStorable, then addValue builds the objects from the leaves up
 * and the root becomes the top object for the binary or XML writer. Decoding lets the reader fill
 * the Plist, and readValue then walks down from its top object.
 */
#include "core/platform/PropertyList.h"

#include "core/format/BinaryPlist.h"
#include "core/format/PlistScalar.h"
#include "core/format/XmlPlist.h"

namespace quillet {

namespace {

bool isStorable(const Value& v, std::size_t depth) {
    // The root counts as depth 1, so containers may nest down to kMaxDepth and anything below is
    // refused. The same limit stops a list that contains itself, which would otherwise recurse
    // without end.
    if (depth > plist::kMaxDepth) return false;
    switch (v.kind()) {
        case Value::Kind::Bool:
        case Value::Kind::Int:
        case Value::Kind::UInt:
        case Value::Kind::Real:
        case Value::Kind::Date:
        case Value::Kind::Data:
        case Value::Kind::String:
            return true;
        case Value::Kind::List:
            for (const auto& item : v.asList()->items)
                if (!isStorable(item, depth + 1)) return false;
            return true;
        case Value::Kind::Map:
            for (const auto& [k, item] : v.asMap()->entries())
                if (!isStorable(item, depth + 1)) return false;
            return true;
        default:
            return false;
    }
}

// Expects a value that isStorable has accepted, since it has no depth check of its own. Children
// are added before their container, because addArray and addDict take finished references.
plist::Ref addValue(plist::Plist& p, const Value& v) {
    if (auto scalar = plist::addScalar(p, v)) return *scalar;
    switch (v.kind()) {
        case Value::Kind::List: {
            std::vector<plist::Ref> refs;
            for (const auto& item : v.asList()->items) refs.push_back(addValue(p, item));
            return p.addArray(refs);
        }
        case Value::Kind::Map: {
            // Keys and values alternate in one flat list: {a: 1, b: 2} becomes a, 1, b, 2.
            std::vector<plist::Ref> refs;
            for (const auto& [k, item] : v.asMap()->entries()) {
                refs.push_back(p.addString(k));
                refs.push_back(addValue(p, item));
            }
            return p.addDict(refs);
        }
        default:
            return p.addNull();  // not reached: isStorable refuses the other kinds
    }
}

// The reader refuses cycles and nesting beyond kMaxDepth, so this recursion is bounded.
Value readValue(const plist::Plist& p, plist::Ref r) {
    using plist::Type;
    // None here means that the object is not a scalar, so containers, null and uid go on to the
    // switch.
    if (auto scalar = plist::scalarValue(p, r); !scalar.isNone()) return scalar;
    switch (p.type(r)) {
        case Type::Array:
        case Type::Set: {
            auto list = ValueList::make();
            for (auto c : p.children(r)) list->items.push_back(readValue(p, c));
            return Value::list(list);
        }
        case Type::Dict: {
            auto rec = Record::make();
            for (std::size_t i = 0; i < p.count(r); ++i) {
                plist::Ref k = p.dictKey(r, i);
                // An entry whose key is not a string is dropped together with its value; the rest
                // of the dictionary is still read.
                if (p.type(k) != Type::String) continue;
                rec->set(p.string(k), readValue(p, p.dictValue(r, i)));
            }
            return Value::map(rec);
        }
        default:
            return Value();  // null and uid have no preference form
    }
}

}  // namespace

bool isPropertyListValue(const Value& v) {
    return isStorable(v, 1);
}

std::optional<Bytes> encodePropertyList(const Value& v) {
    if (!isStorable(v, 1)) return std::nullopt;
    plist::Plist p;
    p.setTop(addValue(p, v));
    return plist::writeBinaryPlist(p);
}

std::optional<std::string> encodeXmlPropertyList(const Value& v) {
    if (!isStorable(v, 1)) return std::nullopt;
    plist::Plist p;
    p.setTop(addValue(p, v));
    std::string out, error;
    // The writer's own message is discarded, so the caller learns only that there is no XML form.
    if (!plist::writeXmlPlist(p, out, error)) return std::nullopt;
    return out;
}

std::optional<Value> decodePropertyList(const Bytes& bytes, std::string& error) {
    plist::Plist p;
    if (!plist::readPropertyList(bytes, p, error)) return std::nullopt;
    // Bytes can parse and still name no top object; readValue needs a real reference to start
    // from.
    if (p.top() == plist::kNoRef) {
        error = "no top object";
        return std::nullopt;
    }
    return readValue(p, p.top());
}

}  // namespace quillet
