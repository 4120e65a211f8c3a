#pragma once

// Conversions between the model's colour maps and colours that can be drawn or edited.

#include "core/storage/Records.h"
#include "core/value/Color.h"

namespace quillet {

class ColorConversion {
  public:
    // Each component is read as a 32-bit float (a missing key reads 0) and widened again, so a
    // stored 0.1 comes back as the nearest float, exactly as the macOS release draws it.
    static Color colorFromDict(const ColorDict& dict);
    // A new mutable colour map holding the four components as doubles.
    static RecordPtr dictFromColor(const Color& color);
};

}  // namespace quillet
