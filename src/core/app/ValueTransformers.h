#pragma once

// Value transformers: the small named converters that bindings pass model values and
// preferences through before a control shows them (and, where reversible, back). Seven
// instances are registered under names by the application delegate; any transformer can also
// be looked up by its class name, which makes one with its plain initializer.
//
// "No value" is the none Value. A colour is passed as a map {r, g, b, a} of doubles
// (colorValue / colorFromValue); an image as the Value data of its encoded bytes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/Color.h"
#include "core/value/Value.h"

namespace quillet {

class ValueTransformer {
  public:
    virtual ~ValueTransformer() = default;
    virtual std::string_view className() const = 0;
    // The declared kind of the result: "number", "string", "image" or "colour".
    virtual std::string_view transformedValueClass() const = 0;
    virtual bool allowsReverseTransformation() const { return false; }
    virtual Value transformedValue(const Value& value) const = 0;
    // None for transformers that do not reverse.
    virtual Value reverseTransformedValue(const Value& value) const;

    // The registry, process-wide. Registering a name again replaces the earlier transformer;
    // null removes it.
    static void setValueTransformerForName(std::shared_ptr<const ValueTransformer> transformer,
                                           const std::string& name);
    // The transformer registered under `name`, else a new one of the class so named made with
    // its plain initializer, else null.
    static std::shared_ptr<const ValueTransformer> valueTransformerForName(const std::string& name);
    static std::vector<std::string> valueTransformerNames();  // in the order registered
    // Lets other parts of the application add classes to the lookup by class name.
    using Factory = std::function<std::shared_ptr<const ValueTransformer>()>;
    static void registerTransformerClass(const std::string& className, Factory factory);
    // Forgets the registered names (tests).
    static void removeAllNamedTransformers();
};

// A colour as a Value (map {r, g, b, a} of doubles) and back; none for anything else.
Value colorValue(const Color& c);
std::optional<Color> colorFromValue(const Value& v);

// Numeric readings of a value as the bindings see them.
std::int32_t int32Value(const Value& v);
std::int16_t int16Value(const Value& v);

#define QUILLET_TRANSFORMER_NAME(Name)                   \
    static constexpr std::string_view kClassName = Name; \
    std::string_view className() const override {        \
        return kClassName;                               \
    }

class IntToBool : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWIntToBool")
    std::string_view transformedValueClass() const override { return "number"; }
    bool allowsReverseTransformation() const override { return true; }
    Value transformedValue(const Value& value) const override;
    Value reverseTransformedValue(const Value& value) const override;
};

class NegateIntToBool : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWNegateIntToBool")
    std::string_view transformedValueClass() const override { return "number"; }
    bool allowsReverseTransformation() const override { return true; }
    Value transformedValue(const Value& value) const override;
    Value reverseTransformedValue(const Value& value) const override;
};

class OneIfNotZero : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LW1IfNot0")
    std::string_view transformedValueClass() const override { return "number"; }
    Value transformedValue(const Value& value) const override;
};

class BoolToNumber : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWNumberBoolToNumberNum")
    std::string_view transformedValueClass() const override { return "number"; }
    bool allowsReverseTransformation() const override { return true; }
    Value transformedValue(const Value& value) const override;
    Value reverseTransformedValue(const Value& value) const override;
};

// The comparison family: the value read as a signed 16-bit integer, widened, compared with the
// 32-bit reference; integer 1 or 0, none for none.
class ValueIsEqualToRef : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWValueIsEqualToRef")
    explicit ValueIsEqualToRef(std::int32_t ref = 0) : referenceValue(ref) {}
    std::string_view transformedValueClass() const override { return "number"; }
    bool allowsReverseTransformation() const override { return true; }
    Value transformedValue(const Value& value) const override;
    Value reverseTransformedValue(const Value& value) const override;
    const std::int32_t referenceValue;
};

class ValueNotEqualToRef : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWValueNotEqualToRef")
    explicit ValueNotEqualToRef(std::int32_t ref = 0) : referenceValue(ref) {}
    std::string_view transformedValueClass() const override { return "number"; }
    Value transformedValue(const Value& value) const override;
    const std::int32_t referenceValue;
};

class ValueIsGreaterThanRef : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWValueIsGreaterOfRef")
    explicit ValueIsGreaterThanRef(std::int32_t ref = 0) : referenceValue(ref) {}
    std::string_view transformedValueClass() const override { return "number"; }
    Value transformedValue(const Value& value) const override;
    const std::int32_t referenceValue;
};

class ValueIsLessThanRef : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWValueIsSmallerOfRef")
    explicit ValueIsLessThanRef(std::int32_t ref = 0) : referenceValue(ref) {}
    std::string_view transformedValueClass() const override { return "number"; }
    Value transformedValue(const Value& value) const override;
    const std::int32_t referenceValue;
};

class ValueMultipliedBy : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWValueMultipliedBy")
    explicit ValueMultipliedBy(Value ref = Value()) : referenceValue(std::move(ref)) {}
    std::string_view transformedValueClass() const override { return "number"; }
    Value transformedValue(const Value& value) const override;
    const Value referenceValue;
};

class HeightForFontSize : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWHeightForFontSize")
    std::string_view transformedValueClass() const override { return "number"; }
    Value transformedValue(const Value& value) const override;
};

class ValueIsEqualToString : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWValueIsEqualToStr")
    explicit ValueIsEqualToString(std::optional<std::string> ref = std::nullopt)
        : referenceString(std::move(ref)) {}
    std::string_view transformedValueClass() const override { return "string"; }
    Value transformedValue(const Value& value) const override;
    const std::optional<std::string> referenceString;
};

class ConstantString : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWReturnInitStr")
    explicit ConstantString(std::optional<std::string> ref = std::nullopt)
        : referenceString(std::move(ref)) {}
    std::string_view transformedValueClass() const override { return "string"; }
    Value transformedValue(const Value& value) const override;
    const std::optional<std::string> referenceString;
};

class ValueIsInSet : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWValueIsInSet")
    explicit ValueIsInSet(std::vector<Value> set = {}) : referenceSet(std::move(set)) {}
    std::string_view transformedValueClass() const override { return "number"; }
    Value transformedValue(const Value& value) const override;
    const std::vector<Value> referenceSet;
};

class ValueIsInArray : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWValueIsInArray")
    explicit ValueIsInArray(std::vector<Value> array = {}) : referenceArray(std::move(array)) {}
    std::string_view transformedValueClass() const override { return "number"; }
    Value transformedValue(const Value& value) const override;
    const std::vector<Value> referenceArray;
};

class OneIfOneInArray : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWOneIfOneInArray")
    std::string_view transformedValueClass() const override { return "number"; }
    bool allowsReverseTransformation() const override { return true; }
    Value transformedValue(const Value& value) const override;
    Value reverseTransformedValue(const Value& value) const override;
};

// A value that is not a string counts as filled (something is there).
class EmptyTrimmedString : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWEmptyTrimmedString")
    std::string_view transformedValueClass() const override { return "number"; }
    Value transformedValue(const Value& value) const override;
};

class FilledTrimmedString : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWFilledTrimmedString")
    std::string_view transformedValueClass() const override { return "number"; }
    Value transformedValue(const Value& value) const override;
};

// Through ImageCodec::shared().
class ImageData : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWImgData")
    std::string_view transformedValueClass() const override { return "image"; }
    bool allowsReverseTransformation() const override { return true; }
    Value transformedValue(const Value& value) const override;
    Value reverseTransformedValue(const Value& value) const override;
};

// Through BookmarkResolver::shared().
class PathFromBookmark : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWPathFromBookmark")
    std::string_view transformedValueClass() const override { return "string"; }
    Value transformedValue(const Value& value) const override;
};

class NameFromBookmark : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWNameFromBookmark")
    std::string_view transformedValueClass() const override { return "string"; }
    Value transformedValue(const Value& value) const override;
};

// Through Clock::current().
class ExpandedDateTag : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWDateTagElaborated")
    std::string_view transformedValueClass() const override { return "string"; }
    Value transformedValue(const Value& value) const override;
};

class DictToColor : public ValueTransformer {
  public:
    QUILLET_TRANSFORMER_NAME("LWDictToNSColor")
    std::string_view transformedValueClass() const override { return "colour"; }
    bool allowsReverseTransformation() const override { return true; }
    Value transformedValue(const Value& value) const override;
    Value reverseTransformedValue(const Value& value) const override;
};

#undef QUILLET_TRANSFORMER_NAME

}  // namespace quillet
