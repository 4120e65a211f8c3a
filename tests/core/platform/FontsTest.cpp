/*
 * Checks how a stored font name is turned into one the desktop has. A headless font manager with
 * five installed families stands in for the desktop, and the lookups fall back on its override of
 * genericFamily.
 */
#include <gtest/gtest.h>

#include "core/platform/Fonts.h"

using namespace quillet;

namespace {

// A desktop whose interface font, sans-serif, serif and monospace are families of its own.
class Desktop : public HeadlessFontManager {
  public:
    Desktop()
        : HeadlessFontManager({"Cantarell", "DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Zapfino"}) {
        userFontFamily = "Cantarell";
    }
    std::string genericFamily(GenericFamily kind) const override {
        switch (kind) {
            case GenericFamily::SansSerif:
                return "DejaVu Sans";
            case GenericFamily::Serif:
                return "DejaVu Serif";
            case GenericFamily::Monospace:
                return "DejaVu Sans Mono";
            case GenericFamily::Interface:
                // Interface leaves the switch and takes the return below it, the same family that
                // the constructor sets as the user's font.
                break;
        }
        return "Cantarell";
    }
};

TEST(Fonts, AFamilyThatIsNotInstalledBecomesTheDesktopsFontOfItsKind) {
    const Desktop fonts;
    struct Case {
        const char* stored;
        const char* shown;
    };
    const Case cases[] = {
        {"Zapfino", "Zapfino"},               // installed: itself
        {"Lucida Grande", "Cantarell"},       // the macOS default: the desktop's interface font
        {"Helvetica", "DejaVu Sans"},         // sans-serif
        {"Times New Roman", "DejaVu Serif"},  // serif
        {"Monaco", "DejaVu Sans Mono"},       // monospace
        {"Menlo", "DejaVu Sans Mono"},
        {"Some Font Nobody Has", "Cantarell"},
    };
    for (const Case& c : cases) EXPECT_EQ(fonts.closestInstalledFamily(c.stored), c.shown) << c.stored;

    // A family that is not installed is replaced but its size of 14 is kept. With no family and
    // size 0 the result is the interface font at 12, and an empty name counts as no name while its
    // size of 11 stays.
    EXPECT_EQ(fonts.preferredFont(std::string("Courier"), 14), (FontDescription{"DejaVu Sans Mono", 14}));
    EXPECT_EQ(fonts.preferredFont(std::nullopt, 0), (FontDescription{"Cantarell", 12}));
    EXPECT_EQ(fonts.preferredFont(std::string(), 11), (FontDescription{"Cantarell", 11}));
}

}  // namespace
