#pragma once

namespace quillet {

// A colour in the calibrated (device-independent) RGB space, components 0 to 1.
struct Color {
    double r = 0, g = 0, b = 0, a = 1;
    bool operator==(const Color&) const = default;
};

}  // namespace quillet
