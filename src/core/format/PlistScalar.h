#pragma once

// The model's scalar values as property-list objects and back, kind for kind (a boolean stays a boolean,
// a 32-bit real a 32-bit real), for the archive encoder and the preferences file alike.

#include <optional>

#include "core/format/BinaryPlist.h"
#include "core/value/Value.h"

namespace quillet::plist {

// Adds `v` when it is a boolean, integer, real, date, data or string; none for other kinds.
inline std::optional<Ref> addScalar(Plist& p, const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Bool:
            return p.addBool(v.toBool());
        case Value::Kind::Int:
            return p.addInt(v.toInt64());
        case Value::Kind::UInt:
            return p.addUInt(v.toUInt64());
        case Value::Kind::Real:
            return p.addReal(v.toDouble(), v.isSingle());
        case Value::Kind::Date:
            return p.addDate(v.asDate()->seconds);
        case Value::Kind::Data:
            return p.addData(*v.asData());
        case Value::Kind::String:
            return p.addString(*v.asString());
        default:
            return std::nullopt;
    }
}

// The value of a boolean, integer, real, date, data or string object; none for other types.
inline Value scalarValue(const Plist& p, Ref r) {
    switch (p.type(r)) {
        case Type::Bool:
            return Value::boolean(p.boolean(r));
        case Type::Int:
            return Value::integer(p.integer(r));
        case Type::UInt:
            return Value::unsignedInteger(p.unsignedInteger(r));
        case Type::Real:
            return Value::real(p.real(r), p.isSingle(r));
        case Type::String:
            return Value::string(std::string(p.string(r)));
        case Type::Data: {
            auto d = p.data(r);
            return Value::data(Bytes(d.begin(), d.end()));
        }
        case Type::Date:
            return Value::date(p.real(r));
        default:
            return Value();
    }
}

}  // namespace quillet::plist
