#pragma once

// Values as property lists, for the places the platform keeps them as bytes (the preferences
// file, pasteboard entries): booleans, integers, reals, dates, data, strings, lists and maps.

#include <optional>
#include <string>

#include "core/value/Value.h"

namespace quillet {

// Whether the value (and everything in it) has a property-list form.
bool isPropertyListValue(const Value& v);
// The binary property list of the value; none when it has no property-list form.
std::optional<Bytes> encodePropertyList(const Value& v);
// The XML property list of the value, as a person reads it; none when it has no such form.
std::optional<std::string> encodeXmlPropertyList(const Value& v);
// The value of a binary or XML property list; none with a reason in `error` when the bytes are
// neither. Sets become lists; null and uid objects read as none.
std::optional<Value> decodePropertyList(const Bytes& bytes, std::string& error);

}  // namespace quillet
