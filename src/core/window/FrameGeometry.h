#pragma once

// Window frames between their stored form and the screen. Documents store the frame as the macOS
// release wrote it: the window's bottom-left corner measured from the bottom-left corner of the
// primary screen, y growing upwards. On screen a frame is its top-left corner in the desktop's
// coordinates, y growing downwards.

#include <span>

#include "core/value/Value.h"

namespace quillet {

// Stored frame -> screen frame. `primaryScreen` is the primary screen's full frame in screen
// coordinates (its origin need not be 0, 0 on a desktop of several screens).
Rect storedFrameToScreen(Rect stored, Rect primaryScreen);
// Screen frame -> stored frame; the inverse of storedFrameToScreen.
Rect screenFrameToStored(Rect screen, Rect primaryScreen);

// How much of a window's top edge must lie on a screen for the user to reach its title bar.
inline constexpr double kReachableTitleWidth = 48;
inline constexpr double kReachableTitleHeight = 24;

// Whether the top strip of the frame (its title bar) lies on one of the screens far enough to be
// grabbed.
bool frameIsReachable(Rect frame, std::span<const Rect> screens);
// The frame itself when reachable (or when there are no screens); otherwise moved onto the
// nearest screen (the one at the shortest distance, the largest overlap breaking ties, then the
// first listed), made no larger than that screen.
Rect moveFrameOntoScreens(Rect frame, std::span<const Rect> screens);

}  // namespace quillet
