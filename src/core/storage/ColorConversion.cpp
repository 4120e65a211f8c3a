/*
 * Moves a colour between a stored map and the plain struct, one component at a time and without
 * clamping, so values outside 0 to 1 pass through both ways.
 */
#include "core/storage/ColorConversion.h"

namespace quillet {

Color ColorConversion::colorFromDict(const ColorDict& dict) {
    Color c;
    c.r = static_cast<double>(dict.floatForKey(key::r));
    c.g = static_cast<double>(dict.floatForKey(key::g));
    c.b = static_cast<double>(dict.floatForKey(key::b));
    c.a = static_cast<double>(dict.floatForKey(key::a));
    return c;
}

RecordPtr ColorConversion::dictFromColor(const Color& color) {
    // The map is made mutable so that the four components can be set here and changed later by
    // whoever receives it.
    auto dict = Record::make(true);
    dict->set(key::r, Value::real(color.r));
    dict->set(key::g, Value::real(color.g));
    dict->set(key::b, Value::real(color.b));
    dict->set(key::a, Value::real(color.a));
    return dict;
}

}  // namespace quillet
