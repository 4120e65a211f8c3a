/*
 * Checks text measuring, the conversion between FontDescription and QFont, and the choice of
 * families and traits in SystemFonts. The tests run against the fonts of the machine, so most
 * expected values are worked out from Qt's font database and metrics instead of being written
 * down. Where a check depends on a family being present or absent, the test looks that up first
 * and adapts or skips the check.
 */
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QSet>
#include <algorithm>

#include "gui/platform/SystemFonts.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

// An installed family with regular, bold and italic faces, found through the database itself.
std::string familyWithAllFaces() {
    // The two flags of hasFace are bold and italic, in that order. A face that is both is not
    // required here, so callers must not count on one.
    for (const QString& f : QFontDatabase::families()) {
        const std::string name = f.toStdString();
        if (SystemFonts::hasFace(name, false, false) && SystemFonts::hasFace(name, true, false) &&
            SystemFonts::hasFace(name, false, true))
            return name;
    }
    // An empty name means that no installed family qualifies.
    return {};
}

}  // namespace

TEST(FontMetricsMeasurer, WidthsAreTheFontMetricsOfTheSameFont) {
    FontMetricsMeasurer m;
    const FontDescription font{QFontDatabase::systemFont(QFontDatabase::GeneralFont).family().toStdString(),
                               13};
    EXPECT_EQ(m.widthOfString("", font), 0);

    // The text holds a two-byte and a four-byte UTF-8 character, so a width taken per byte would
    // differ. The four-byte one also takes two UTF-16 units in a QString.
    const std::string text = "Groceries: caf\xC3\xA9, 2 \xF0\x9F\x8D\x8B";
    const QFontMetricsF metrics(qFontFromDescription(font));
    EXPECT_DOUBLE_EQ(m.widthOfString(text, font), metrics.horizontalAdvance(QString::fromStdString(text)));

    // Longer text is wider; so is the same text larger.
    double previous = 0;
    // The first ten bytes, "Groceries:", are plain ASCII, so no prefix cuts a character in half.
    for (std::size_t n = 1; n <= 10; ++n) {
        const double w = m.widthOfString(text.substr(0, n), font);
        EXPECT_GT(w, previous) << n;
        previous = w;
    }
    FontDescription larger = font;
    larger.size = 26;
    // The size doubles from 13 to 26, but hinting and rounding keep widths from scaling exactly,
    // hence the factor of 1.5.
    EXPECT_GT(m.widthOfString("Groceries", larger), 1.5 * m.widthOfString("Groceries", font));
    FontDescription bold = font;
    bold.bold = true;
    EXPECT_DOUBLE_EQ(m.widthOfString("Groceries", bold),
                     QFontMetricsF(qFontFromDescription(bold)).horizontalAdvance(QStringLiteral("Groceries")))
        << "a change of font is measured in the new one";
}

TEST(SystemFonts, DescriptionsAndQFontsConvertBothWays) {
    // The cases vary size and both traits; 9.5 shows that fractional point sizes survive the round
    // trip.
    const FontDescription cases[] = {
        {"DejaVu Serif", 12, false, false},
        {"DejaVu Sans", 9.5, true, false},
        {"DejaVu Sans Mono", 18, true, true},
    };
    for (const auto& d : cases) {
        const QFont f = qFontFromDescription(d);
        EXPECT_DOUBLE_EQ(f.pointSizeF(), d.size);
        EXPECT_EQ(descriptionFromQFont(f), d) << d.family;
    }
    EXPECT_EQ(qFontFromDescription({"DejaVu Sans", -3}).pointSizeF(), 12) << "an unusable size reads as 12";
}

TEST(SystemFonts, FamiliesAreTheDatabasesSortedOnce) {
    SystemFonts fm;
    const auto families = fm.availableFontFamilies();
    ASSERT_FALSE(families.empty());
    EXPECT_TRUE(
        std::is_sorted(families.begin(), families.end(), [](const std::string& a, const std::string& b) {
            // Order ignores case, so a family in lower case sorts among the others and not after
            // them.
            return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
        }));
    // is_sorted accepts equal neighbours, so repeated names need a check of their own.
    QSet<QString> seen;
    for (const auto& f : families) {
        EXPECT_FALSE(seen.contains(QString::fromStdString(f))) << f;
        seen.insert(QString::fromStdString(f));
    }
    EXPECT_TRUE(fm.hasFamily(families.front()));
    EXPECT_FALSE(fm.hasFamily("No Such Family 4711"));
    EXPECT_EQ(fm.fontWithFamily(families.front(), 11), (FontDescription{families.front(), 11, false, false}));

    // A size of -1 is unusable and gives 12, whereas 15 below is kept.
    const FontDescription user = fm.userFontOfSize(-1);
    EXPECT_EQ(user.size, 12);
    // The installed family the system font's name resolves to (not an alias without faces).
    EXPECT_EQ(QString::fromStdString(user.family),
              QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family());
    EXPECT_TRUE(fm.hasFamily(user.family));
    EXPECT_EQ(fm.userFontOfSize(15).size, 15);
}

// The desktop's fonts of each kind are installed families of the list, and a macOS family that
// is not installed becomes one of them; no family carries Qt's "[foundry]".
TEST(SystemFonts, DesktopFamiliesStandInForMacFamilies) {
    SystemFonts fm;
    const auto families = fm.availableFontFamilies();
    // Qt appends the foundry in brackets when several foundries supply one family. Such a name
    // must not reach the list.
    for (const std::string& f : families) EXPECT_EQ(f.find(" ["), std::string::npos) << f;
    for (GenericFamily kind : {GenericFamily::Interface, GenericFamily::SansSerif, GenericFamily::Serif,
                               GenericFamily::Monospace}) {
        const std::string family = fm.genericFamily(kind);
        EXPECT_TRUE(fm.hasFamily(family)) << family;
    }
    EXPECT_EQ(fm.genericFamily(GenericFamily::Interface), fm.userFontOfSize(12).family);
    if (!fm.hasFamily("Monaco")) {
        EXPECT_EQ(fm.closestInstalledFamily("Monaco"), fm.genericFamily(GenericFamily::Monospace));
    }
    if (!fm.hasFamily("Lucida Grande")) {
        EXPECT_EQ(fm.preferredFont(std::string("Lucida Grande"), 12).family, fm.userFontOfSize(12).family);
    }
    // Fontconfig's monospace is fixed-pitch.
    EXPECT_TRUE(
        QFontInfo(QFont(QString::fromStdString(fm.genericFamily(GenericFamily::Monospace)))).fixedPitch());
}

TEST(SystemFonts, TraitsOnlyWhereTheFamilyHasTheFace) {
    SystemFonts fm;
    const std::string family = familyWithAllFaces();
    ASSERT_FALSE(family.empty()) << "the test machine has no family with bold and italic faces";
    const FontDescription plain{family, 12};
    EXPECT_EQ(fm.convertToBold(plain), (FontDescription{family, 12, true, false}));
    EXPECT_EQ(fm.convertToItalic(plain), (FontDescription{family, 12, false, true}));
    const FontDescription bold = fm.convertToBold(plain);
    EXPECT_EQ(fm.convertToBold(bold), bold) << "already bold";
    // The family found may lack a bold italic face. In that case the italic trait must stay off,
    // so the expectation asks the database.
    EXPECT_EQ(fm.convertToItalic(bold).italic, SystemFonts::hasFace(family, true, true));

    // A family that is not installed has no faces to switch to, so the description comes back
    // unchanged.
    const FontDescription missing{"No Such Family 4711", 12};
    EXPECT_EQ(fm.convertToBold(missing), missing);
    EXPECT_EQ(fm.convertToItalic(missing), missing);

    // A family without an italic face keeps its upright one, when the machine has such a family.
    for (const QString& f : QFontDatabase::families()) {
        const std::string name = f.toStdString();
        // The first family with an upright but no italic face is enough. If the machine has none,
        // the loop ends without checking anything.
        if (SystemFonts::hasFace(name, false, false) && !SystemFonts::hasFace(name, false, true)) {
            EXPECT_FALSE(fm.convertToItalic({name, 12}).italic) << name;
            break;
        }
    }
}

namespace quillet::test {

TEST(SystemFonts, BoldAndItalicTogetherKeepBothTraits) {
    const gui::SystemFonts fonts;
    // DejaVu Sans has oblique faces, which Qt does not call italic; a family missing from the
    // preferences gives the system's font, which gets both too.
    for (const std::string& family : {std::string("DejaVu Sans"), fonts.userFontOfSize(12).family}) {
        SCOPED_TRACE(family);
        const FontDescription regular{family, 12, false, false};
        // The second conversion must not lose the trait set by the first, and the reverse order
        // below has to reach an equal description.
        const FontDescription both = fonts.convertToItalic(fonts.convertToBold(regular));
        EXPECT_TRUE(both.bold);
        EXPECT_TRUE(both.italic);
        const FontDescription reversed = fonts.convertToBold(fonts.convertToItalic(regular));
        EXPECT_EQ(reversed, both);
    }
}

}  // namespace quillet::test
