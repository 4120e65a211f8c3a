/*
 * Checks that the tests run on the offscreen platform, without a display.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>

TEST(GuiPlatform, RunsOnTheOffscreenPlatform) {
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
}
