#include "core/window/FrameGeometry.h"

#include <gtest/gtest.h>

#include <vector>

using namespace quillet;

TEST(FrameGeometry, StoredFramesAreMeasuredFromTheBottomOfThePrimaryScreen) {
    struct Case {
        Rect primary, stored, screen;
    };
    const Case cases[] = {
        {{0, 0, 1920, 1080}, {100, 200, 1000, 700}, {100, 180, 1000, 700}},
        {{0, 0, 1920, 1080}, {0, 0, 800, 600}, {0, 480, 800, 600}},
        // Above the primary screen: a negative screen y.
        {{0, 0, 1920, 1080}, {10, 1200, 800, 600}, {10, -720, 800, 600}},
        // The primary screen need not start at 0, 0.
        {{1280, 0, 1920, 1200}, {100.5, 200.25, 1000, 700}, {1380.5, 299.75, 1000, 700}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(storedFrameToScreen(c.stored, c.primary), c.screen);
        EXPECT_EQ(screenFrameToStored(c.screen, c.primary), c.stored);
    }
}

TEST(FrameGeometry, ReachableFramesStay) {
    const std::vector<Rect> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    for (const Rect& r : {Rect{100, 100, 800, 600}, Rect{1800, 50, 400, 300},  // across both screens
                          Rect{-700, 10, 748, 500},                            // 48 points showing
                          Rect{1900, 1000, 800, 600},                          // title bar still on
                          Rect{3000, 100, 20, 10}}) {                          // small, fully on
        EXPECT_TRUE(frameIsReachable(r, screens)) << r.x << "," << r.y;
        EXPECT_EQ(moveFrameOntoScreens(r, screens), r);
    }
}

TEST(FrameGeometry, UnreachableFramesMoveOntoTheNearestScreen) {
    const std::vector<Rect> screens = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        Rect frame, moved;
    };
    const Case cases[] = {
        // Far to the left: onto the primary screen's left edge.
        {{-5000, 100, 800, 600}, {0, 100, 800, 600}},
        // Far to the right: onto the second screen.
        {{9000, 200, 800, 600}, {2400, 200, 800, 600}},
        // Below every screen (a screen of the Mac that this desktop does not have).
        {{2000, 1100, 800, 600}, {2000, 424, 800, 600}},
        // Title bar above the top edge.
        {{300, -400, 800, 600}, {300, 0, 800, 600}},
        // Only 20 points showing.
        {{-780, 100, 800, 600}, {0, 100, 800, 600}},
        // Larger than the nearest screen: made to fit it.
        {{8000, -3000, 3000, 2000}, {1920, 0, 1280, 1024}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(frameIsReachable(c.frame, screens)) << c.frame.x << "," << c.frame.y;
        EXPECT_EQ(moveFrameOntoScreens(c.frame, screens), c.moved) << c.frame.x << "," << c.frame.y;
    }
}

TEST(FrameGeometry, WithoutScreensNothingMoves) {
    const Rect r{-5000, -5000, 800, 600};
    EXPECT_EQ(moveFrameOntoScreens(r, {}), r);
}

TEST(FrameGeometry, ANewWindowOpensCentredAndWithinASmallScreen) {
    struct Case {
        Rect screen;
        Rect expected;
    };
    const Case cases[] = {
        // Room enough: the designed size, centred.
        {{0, 0, 1920, 1080}, {410, 190, 1100, 700}},
        // A second screen to the right: on it.
        {{1920, 0, 1920, 1080}, {2330, 190, 1100, 700}},
        // 1600x1000 at twice the scale, 800x500 logical pixels: the screen less its margins.
        {{0, 0, 800, 500}, {24, 40, 752, 420}},
    };
    for (const Case& c : cases) EXPECT_EQ(newWindowFrame(1100, 700, c.screen), c.expected) << c.screen.width;
    // Never below the window's own minimum.
    EXPECT_EQ(newWindowFrame(1100, 700, {0, 0, 600, 300}, 740, 300), (Rect{0, 0, 740, 300}));
}
