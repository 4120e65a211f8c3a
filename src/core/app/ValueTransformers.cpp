/*
 * Turns model values into what a control shows, for some transformers also back again, and keeps
 * the process-wide registry through which they are found. The registry has two levels: instances
 * stored under a name, and factories by class name that make a new object when no such name is
 * stored. The transformers share small helpers that narrow integers, compare values and resolve
 * bookmarks. Input that does not fit gives none, an empty result or a plain yes or no, depending
 * on the transformer, so its handling of none is part of what a binding relies on.
 */
#include "core/app/ValueTransformers.h"

#include <algorithm>
#include <map>
#include <utility>

#include "core/platform/Bookmarks.h"
#include "core/platform/Clock.h"
#include "core/platform/Images.h"
#include "core/storage/ColorConversion.h"
#include "core/storage/LegacyVersions.h"
#include "core/util/DateTag.h"
#include "core/util/StringUtils.h"

namespace quillet {

namespace {

// The names are in a vector to keep the order of registration that valueTransformerNames reports;
// a map would sort them.
struct Registry {
    std::vector<std::pair<std::string, std::shared_ptr<const ValueTransformer>>> named;
    std::map<std::string, ValueTransformer::Factory, std::less<>> classes;
};

// Archived rich text shown as plain text; the conversion lives with the legacy readers.
class UnarchiveFromDataToText : public ValueTransformer {
  public:
    std::string_view className() const override { return "LWUnarchivieFromDataToText"; }
    std::string_view transformedValueClass() const override { return "string"; }
    Value transformedValue(const Value& value) const override {
        return UnarchiveDataToText().transformedValue(value);
    }
};

// The factory passes no arguments, so a transformer looked up by class has its default reference:
// 0, none or an empty list. emplace keeps an entry that is already there.
template <typename T>
void addClass(Registry& r) {
    r.classes.emplace(std::string(T::kClassName), [] { return std::make_shared<const T>(); });
}

// Filled on first use, so a lookup made during another file's static initialisation still finds
// the built-in classes.
Registry& registry() {
    static Registry r = [] {
        Registry reg;
        addClass<IntToBool>(reg);
        addClass<NegateIntToBool>(reg);
        addClass<OneIfNotZero>(reg);
        addClass<BoolToNumber>(reg);
        addClass<ValueIsEqualToRef>(reg);
        addClass<ValueNotEqualToRef>(reg);
        addClass<ValueIsGreaterThanRef>(reg);
        addClass<ValueIsLessThanRef>(reg);
        addClass<ValueMultipliedBy>(reg);
        addClass<HeightForFontSize>(reg);
        addClass<ValueIsEqualToString>(reg);
        addClass<ConstantString>(reg);
        addClass<ValueIsInSet>(reg);
        addClass<ValueIsInArray>(reg);
        addClass<OneIfOneInArray>(reg);
        addClass<EmptyTrimmedString>(reg);
        addClass<FilledTrimmedString>(reg);
        addClass<ImageData>(reg);
        addClass<PathFromBookmark>(reg);
        addClass<NameFromBookmark>(reg);
        addClass<ExpandedDateTag>(reg);
        addClass<DictToColor>(reg);
        // Added by hand because this class has no kClassName for addClass to read.
        reg.classes.emplace("LWUnarchivieFromDataToText",
                            [] { return std::make_shared<const UnarchiveFromDataToText>(); });
        return reg;
    }();
    return r;
}

Value integerResult(bool b) {
    return Value::integer(b ? 1 : 0);
}

// Object equality as the platform's collections test it: numbers by value (a boolean is 1 or 0),
// everything else structurally.
bool sameObject(const Value& a, const Value& b) {
    if (a.isNumber() && b.isNumber()) {
        bool aReal = a.kind() == Value::Kind::Real, bReal = b.kind() == Value::Kind::Real;
        // One real operand is enough to compare both as doubles, so integer 1 equals 1.0.
        if (aReal || bReal) return a.toDouble() == b.toDouble();
        // The kinds are compared first, so a UInt matches only another UInt and a negative signed
        // number is not read as a large unsigned one.
        if (a.kind() == Value::Kind::UInt || b.kind() == Value::Kind::UInt)
            return a.kind() == b.kind() && a.toUInt64() == b.toUInt64();
        return a.toInt64() == b.toInt64();
    }
    return a == b;
}

bool containsObject(const std::vector<Value>& list, const Value& v) {
    return std::any_of(list.begin(), list.end(), [&v](const Value& x) { return sameObject(x, v); });
}

// true when the value is a string of nothing but spaces (or empty); a value that is not a
// string is not empty.
bool isEmptyTrimmed(const Value& v) {
    const std::string* s = v.asString();
    return s && StringUtils::trimLateralSpace(*s).empty();
}

// /docs/a.txt gives a.txt, /docs/ gives docs, and / stays /. The result is empty only for an empty
// path, which is what brings up the placeholder in NameFromBookmark.
std::string lastPathComponent(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (p == "/") return p;
    auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::optional<std::string> resolvedBookmarkPath(const Value& v) {
    auto data = v.asData();
    if (!data) return std::nullopt;
    return BookmarkResolver::shared().resolveBookmarkData(*data, kBookmarkResolutionWithSecurityScope);
}

}  // namespace

Value ValueTransformer::reverseTransformedValue(const Value&) const {
    return Value();
}

// Replacing keeps the name's place in the order; removing it and registering it again moves it to
// the end.
void ValueTransformer::setValueTransformerForName(std::shared_ptr<const ValueTransformer> transformer,
                                                  const std::string& name) {
    auto& named = registry().named;
    auto it = std::find_if(named.begin(), named.end(), [&](const auto& p) { return p.first == name; });
    if (!transformer) {
        if (it != named.end()) named.erase(it);
        return;
    }
    if (it != named.end()) {
        it->second = std::move(transformer);
    } else {
        named.emplace_back(name, std::move(transformer));
    }
}

// A stored name wins over a class of the same name. Lookups by stored name share one instance,
// while a class lookup makes a new one each time and does not store it. An empty factory counts as
// not found, since calling it would throw.
std::shared_ptr<const ValueTransformer> ValueTransformer::valueTransformerForName(const std::string& name) {
    auto& reg = registry();
    for (const auto& [n, t] : reg.named)
        if (n == name) return t;
    auto c = reg.classes.find(name);
    if (c != reg.classes.end() && c->second) return c->second();
    return nullptr;
}

std::vector<std::string> ValueTransformer::valueTransformerNames() {
    std::vector<std::string> names;
    for (const auto& p : registry().named) names.push_back(p.first);
    return names;
}

// Unlike addClass, this replaces an existing entry, built-in classes included.
void ValueTransformer::registerTransformerClass(const std::string& className, Factory factory) {
    registry().classes[className] = std::move(factory);
}

void ValueTransformer::removeAllNamedTransformers() {
    registry().named.clear();
}

Value colorValue(const Color& c) {
    auto m = Record::make();
    m->set("r", Value::real(c.r));
    m->set("g", Value::real(c.g));
    m->set("b", Value::real(c.b));
    m->set("a", Value::real(c.a));
    return Value::map(m);
}

std::optional<Color> colorFromValue(const Value& v) {
    auto m = v.asMap();
    if (!m) return std::nullopt;
    return Color{m->doubleForKey("r"), m->doubleForKey("g"), m->doubleForKey("b"), m->doubleForKey("a")};
}

// Keeps the low 32 bits: 4294967296 reads as 0, so IntToBool takes it for false.
std::int32_t int32Value(const Value& v) {
    return static_cast<std::int32_t>(v.toInt64());
}

// Keeps the low 16 bits, so 65541 reads as 5 and 40000 as -25536; the comparisons with a reference
// work on these readings.
std::int16_t int16Value(const Value& v) {
    return static_cast<std::int16_t>(v.toInt64());
}

Value IntToBool::transformedValue(const Value& v) const {
    return Value::boolean(int32Value(v) != 0);
}
// The round trip does not restore the number: 5 shows as true and comes back as 1.
Value IntToBool::reverseTransformedValue(const Value& v) const {
    return integerResult(v.toBool());
}

Value NegateIntToBool::transformedValue(const Value& v) const {
    return Value::boolean(int32Value(v) == 0);
}
Value NegateIntToBool::reverseTransformedValue(const Value& v) const {
    return integerResult(!v.toBool());
}

Value OneIfNotZero::transformedValue(const Value& v) const {
    return integerResult(int32Value(v) != 0);
}

Value BoolToNumber::transformedValue(const Value& v) const {
    return integerResult(v.toBool());
}
Value BoolToNumber::reverseTransformedValue(const Value& v) const {
    // Tests the whole 64-bit integer reading, not the narrowed one; 0.5 truncates to 0 and so
    // gives false.
    return Value::boolean(v.toInt64() != 0);
}

Value ValueIsEqualToRef::transformedValue(const Value& v) const {
    if (v.isNone()) return Value();
    // A reference outside -32768 to 32767 cannot be matched, because the value is narrowed before
    // the comparison.
    return integerResult(static_cast<std::int32_t>(int16Value(v)) == referenceValue);
}
// Only true names a number to store; false cannot say which other value was meant, so it gives
// none.
Value ValueIsEqualToRef::reverseTransformedValue(const Value& v) const {
    return v.toBool() ? Value::integer(referenceValue) : Value();
}

Value ValueNotEqualToRef::transformedValue(const Value& v) const {
    if (v.isNone()) return Value();
    return integerResult(static_cast<std::int32_t>(int16Value(v)) != referenceValue);
}

Value ValueIsGreaterThanRef::transformedValue(const Value& v) const {
    if (v.isNone()) return Value();
    return integerResult(static_cast<std::int32_t>(int16Value(v)) > referenceValue);
}

Value ValueIsLessThanRef::transformedValue(const Value& v) const {
    if (v.isNone()) return Value();
    return integerResult(static_cast<std::int32_t>(int16Value(v)) < referenceValue);
}

Value ValueMultipliedBy::transformedValue(const Value& v) const {
    if (v.isNone()) return Value();
    // Both factors are rounded to single precision first: 16777217 times 1 gives 16777216.
    float product = v.toFloat() * referenceValue.toFloat();
    return Value::real(product, true);
}

Value HeightForFontSize::transformedValue(const Value& v) const {
    if (v.isNone()) return Value();
    // Single precision throughout: 1.4f is 1.39999998.
    const float size = v.toFloat();
    // Storing each step in a float rounds it, and the truncation below depends on that: for size
    // 10 the product rounds to 14 and the height is 16, while the same steps kept in double would
    // end just under 16 and give 15.
    const float product = size * 1.4f;
    const float height = product + 2.0f;
    // Truncated toward zero (clamped; NaN reads 0) by the real value's integer reading.
    return Value::integer(Value::real(height, true).toInt64());
}

Value ValueIsEqualToString::transformedValue(const Value& v) const {
    if (v.isNone()) return Value();
    const std::string* s = v.asString();
    return Value::boolean(s && referenceString && *s == *referenceString);
}

Value ConstantString::transformedValue(const Value&) const {
    return referenceString ? Value::string(*referenceString) : Value();
}

Value ValueIsInSet::transformedValue(const Value& v) const {
    if (v.isNone()) return Value();
    return Value::boolean(containsObject(referenceSet, v));
}

// Runs the same linear search as ValueIsInSet, so neither order nor duplicates in the list change
// the answer.
Value ValueIsInArray::transformedValue(const Value& v) const {
    if (v.isNone()) return Value();
    return Value::boolean(containsObject(referenceArray, v));
}

Value OneIfOneInArray::transformedValue(const Value& v) const {
    auto list = v.asList();
    return integerResult(list && list->items.size() > 1);
}
Value OneIfOneInArray::reverseTransformedValue(const Value&) const {
    return Value::list(ValueList::make());
}

// The exact opposite of FilledTrimmedString: none gives true here and false there, 42 gives false
// here and true there. A change to one needs the matching change in the other.
Value EmptyTrimmedString::transformedValue(const Value& v) const {
    return Value::boolean(v.isNone() || isEmptyTrimmed(v));
}

Value FilledTrimmedString::transformedValue(const Value& v) const {
    return Value::boolean(!v.isNone() && !isEmptyTrimmed(v));
}

// None gives empty data, bytes the codec does not recognise give none, and recognised bytes pass
// through without conversion.
Value ImageData::transformedValue(const Value& v) const {
    if (v.isNone()) return Value::data(Bytes{});  // an empty image
    auto data = v.asData();
    if (!data || !ImageCodec::shared().isImageData(*data)) return Value();
    return Value::data(data);
}
Value ImageData::reverseTransformedValue(const Value& v) const {
    auto data = v.asData();
    if (!data) return Value();
    auto tiff = ImageCodec::shared().tiffRepresentation(*data);
    return tiff ? Value::data(std::move(*tiff)) : Value();
}

Value PathFromBookmark::transformedValue(const Value& v) const {
    auto path = resolvedBookmarkPath(v);
    if (!path) return Value();
    return Value::string(path->empty() ? std::string("FILe NOT FOUND") : *path);
}

Value NameFromBookmark::transformedValue(const Value& v) const {
    auto path = resolvedBookmarkPath(v);
    if (!path) return Value();
    std::string name = lastPathComponent(*path);
    return Value::string(name.empty() ? std::string("FILE NOT FOUND") : name);
}

Value ExpandedDateTag::transformedValue(const Value& v) const {
    const std::string* s = v.asString();
    if (!s) return Value::string("");
    // The clock is read at each call, so the same template can expand to different text later.
    const Clock& clock = Clock::current();
    return Value::string(expandDateTagTemplate(*s, clock.localComponents(clock.now())));
}

// Through the float, a stored 0.1 comes out as about 0.1000000015. The way back reads the
// components as doubles through colorFromValue.
Value DictToColor::transformedValue(const Value& v) const {
    auto m = v.asMap();
    if (!m) return Value();
    // Each component makes a trip through a 32-bit float, as the stored colours are drawn.
    return colorValue(
        Color{m->floatForKey("r"), m->floatForKey("g"), m->floatForKey("b"), m->floatForKey("a")});
}
Value DictToColor::reverseTransformedValue(const Value& v) const {
    auto c = colorFromValue(v);
    if (!c) return Value();
    return Value::map(ColorConversion::dictFromColor(*c));
}

}  // namespace quillet
