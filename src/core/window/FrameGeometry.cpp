/*
 * Converts window frames between a stored form with y growing upwards and screen coordinates with
 * y growing downwards, and chooses frames that fit the screens at hand. These functions work on
 * their arguments alone; moveFrameOntoScreens changes a frame only when frameIsReachable turns it
 * down. FramePlacement is the one part with state: place records what was asked for and what was
 * given, and marginsKnown compares the window with that record.
 */
#include "core/window/FrameGeometry.h"

#include <algorithm>
#include <cmath>

namespace quillet {

// With a primary screen 1080 high at y 0, a stored y of 100 and height 700 put the top edge 800
// above the bottom, so the screen y is 1080 - 800 = 280.
Rect storedFrameToScreen(Rect stored, Rect primaryScreen) {
    return Rect{primaryScreen.x + stored.x,
                primaryScreen.y + primaryScreen.height - (stored.y + stored.height), stored.width,
                stored.height};
}

Rect screenFrameToStored(Rect screen, Rect primaryScreen) {
    return Rect{screen.x - primaryScreen.x,
                primaryScreen.y + primaryScreen.height - (screen.y + screen.height), screen.width,
                screen.height};
}

namespace {

struct Overlap {
    double width = 0, height = 0;
};

// A negative width or height is the gap between rectangles that do not meet, so callers have to
// check the signs.
Overlap overlap(Rect a, Rect b) {
    return Overlap{std::min(a.x + a.width, b.x + b.width) - std::max(a.x, b.x),
                   std::min(a.y + a.height, b.y + b.height) - std::max(a.y, b.y)};
}

// Distance between the nearest points of the two rectangles; 0 when they touch or overlap.
double distance(Rect a, Rect b) {
    const double dx = std::max({0.0, b.x - (a.x + a.width), a.x - (b.x + b.width)});
    const double dy = std::max({0.0, b.y - (a.y + a.height), a.y - (b.y + b.height)});
    return std::hypot(dx, dy);
}

double overlapArea(Rect a, Rect b) {
    const Overlap o = overlap(a, b);
    // Both signs are tested because two negative extents would multiply to a positive area.
    return o.width > 0 && o.height > 0 ? o.width * o.height : 0;
}

}  // namespace

bool frameIsReachable(Rect frame, std::span<const Rect> screens) {
    const double stripHeight = std::min(frame.height, kReachableTitleHeight);
    const Rect strip{frame.x, frame.y, frame.width, stripHeight};
    const double needWidth = std::min(frame.width, kReachableTitleWidth);
    for (const Rect& s : screens) {
        // The strip must fit one screen at its full height; parts on two screens do not add up. On
        // a screen from x 0 to 1920, a wide frame at x 1872 shows 48 and passes, at 1873 it fails.
        const Overlap o = overlap(strip, s);
        if (o.width >= needWidth && o.height >= stripHeight && o.width > 0 && o.height > 0) return true;
    }
    return false;
}

Rect moveFrameOntoScreens(Rect frame, std::span<const Rect> screens) {
    if (screens.empty() || frameIsReachable(frame, screens)) return frame;
    const Rect* nearest = &screens.front();
    double bestDistance = distance(frame, *nearest);
    double bestArea = overlapArea(frame, *nearest);
    for (const Rect& s : screens.subspan(1)) {
        const double d = distance(frame, s);
        const double area = overlapArea(frame, s);
        if (d < bestDistance || (d == bestDistance && area > bestArea)) {
            nearest = &s;
            bestDistance = d;
            bestArea = area;
        }
    }
    const Rect& s = *nearest;
    Rect moved = frame;
    // The size is cut before the position is set, because std::clamp needs an upper bound that is
    // not below the lower one.
    moved.width = std::min(frame.width, s.width);
    moved.height = std::min(frame.height, s.height);
    moved.x = std::clamp(frame.x, s.x, s.x + s.width - moved.width);
    moved.y = std::clamp(frame.y, s.y, s.y + s.height - moved.height);
    return moved;
}

Rect newWindowFrame(double width, double height, Rect screen, double minimumWidth, double minimumHeight) {
    // Room for the window manager's decorations and a little of the desktop around.
    constexpr double kMargin = 24, kTitleBar = 32;
    // The minimum is applied last and so wins over the screen; the offsets below then stop at 0,
    // keeping the top-left corner on the screen.
    const double w = std::max(minimumWidth, std::min(width, screen.width - 2 * kMargin));
    const double h = std::max(minimumHeight, std::min(height, screen.height - 2 * kMargin - kTitleBar));
    return {screen.x + std::max(0.0, (screen.width - w) / 2),
            screen.y + std::max(0.0, (screen.height - h) / 2), w, h};
}

Rect innerFrame(Rect outer, FrameMargins m) {
    return {outer.x + m.left, outer.y + m.top, std::max(1.0, outer.width - m.left - m.right),
            std::max(1.0, outer.height - m.top - m.bottom)};
}

Rect outerFrame(Rect inner, FrameMargins m) {
    return {inner.x - m.left, inner.y - m.top, inner.width + m.left + m.right,
            inner.height + m.top + m.bottom};
}

Rect FramePlacement::place(Rect outer, FrameMargins known) {
    wanted_ = outer;
    placedWith_ = known;
    placedInner_ = innerFrame(outer, known);
    return placedInner_;
}

std::optional<Rect> FramePlacement::marginsKnown(FrameMargins margins, Rect inner) {
    if (!wanted_ || margins == placedWith_) return std::nullopt;
    // Sizes are whole pixels on screen: a stored 900.5 comes out as 900 or 901.
    const bool asPlaced =
        std::abs(inner.width - placedInner_.width) < 1 && std::abs(inner.height - placedInner_.height) < 1;
    if (!asPlaced) {
        // Forgetting the wanted frame ends the following until place is called again.
        wanted_.reset();
        return std::nullopt;
    }
    // Placing again records the new margins, so a second report of the same margins gives none.
    return place(*wanted_, margins);
}

}  // namespace quillet
