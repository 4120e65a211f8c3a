#pragma once

// The model's scalar values as property-list objects, kind for kind (a boolean stays a boolean,
// a 32-bit real a 32-bit real), for the archive encoder and the preferences file alike.

#include <optional>

#include "model/Value.h"
#include "storage/BinaryPlist.h"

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

}  // namespace quillet::plist
