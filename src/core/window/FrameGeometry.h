#pragma once

// Window frames between their stored form and the screen. Documents store the frame as the macOS
// release wrote it: the window's bottom-left corner measured from the bottom-left corner of the
// primary screen, y growing upwards. On screen a frame is its top-left corner in the desktop's
// coordinates, y growing downwards.

#include <optional>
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

// Where a new window of the designed size opens on `screen` (its available area): centred, and
// no larger than the screen less a margin all round (a small screen, a large scale factor), but
// never below `minimum`.
Rect newWindowFrame(double width, double height, Rect screen, double minimumWidth = 0,
                    double minimumHeight = 0);

// The widths of the decorations (title bar, borders) a window system puts around a window.
struct FrameMargins {
    double left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const FrameMargins&) const = default;
};

// The inner area of the outer frame `outer` (screen coordinates, y downwards).
Rect innerFrame(Rect outer, FrameMargins margins);
// The outer frame around the inner area `inner`.
Rect outerFrame(Rect inner, FrameMargins margins);

// Places a window by its outer frame, the form documents store, while the window manager may add
// its decorations only after the window is mapped. Placed with margins not yet known, the
// window would come out larger by its title bar and borders, and grow again on every save and
// reopen; so when the margins arrive, its inner size is set again to what the outer frame
// leaves. A window that was resized since (by the user or the window manager) is left as it is.
class FramePlacement {
  public:
    // The inner frame to give a window that is to have the outer frame `outer`, with the
    // margins known now.
    Rect place(Rect outer, FrameMargins known);
    // The window now has `margins` around the inner frame `inner`: the inner frame to set
    // again, or none when nothing needs doing.
    std::optional<Rect> marginsKnown(FrameMargins margins, Rect inner);
    // The outer frame asked for, while it is still being followed.
    const std::optional<Rect>& wanted() const { return wanted_; }

  private:
    std::optional<Rect> wanted_;
    FrameMargins placedWith_;
    Rect placedInner_;
};

}  // namespace quillet
