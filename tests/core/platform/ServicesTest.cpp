/*
 * Checks the small platform services that the rest of the program is given: clocks, fonts, text
 * measuring and file panels. Most tests use the headless versions, whose answers are fixed by rule
 * or by script and so can be compared exactly. The exception is the system clock, which is only
 * held to a plausible range.
 */
#include <gtest/gtest.h>

#include "core/platform/Clock.h"
#include "core/platform/Fonts.h"
#include "core/platform/Panels.h"
#include "core/platform/TextMeasurer.h"

using namespace quillet;

TEST(Clock, ComponentsAndDatesConvertBothWays) {
    // 2001-01-01 00:00:00 UTC is the reference date.
    EXPECT_EQ(componentsOfDate(Date{0}, 0), (DateComponents{2001, 1, 1, 0, 0, 0}));
    // Half a second before the reference date belongs to the last second of 2000, so the split
    // rounds down. Cutting towards zero would give midnight of 1 January 2001.
    EXPECT_EQ(componentsOfDate(Date{-0.5}, 0), (DateComponents{2000, 12, 31, 23, 59, 59}));
    struct Case {
        DateComponents c;
        // Seconds to add to UTC for local time: 3600 is one hour east, -5 * 3600 five hours west.
        std::int64_t offset;
    };
    // The cases cover a leap day, dates before 1970 and before 2001, and an offset of half an
    // hour. 2100 isn't a leap year although it divides by four, so its last day shows a wrong
    // century rule.
    const Case cases[] = {
        {{2024, 2, 29, 23, 59, 59}, 0},        {{2024, 3, 7, 9, 5, 3}, 3600},
        {{1969, 12, 31, 23, 0, 0}, -5 * 3600}, {{1600, 3, 1, 12, 0, 0}, 0},
        {{2100, 12, 31, 0, 0, 1}, 1800},
    };
    for (const auto& tc : cases) {
        Date d = dateFromComponents(tc.c, tc.offset);
        EXPECT_EQ(componentsOfDate(d, tc.offset), tc.c) << tc.c.year << "-" << tc.c.month << "-" << tc.c.day;
    }
    // The same instant one hour east is one hour later on the wall clock.
    Date d = dateFromComponents({2024, 3, 7, 9, 0, 0}, 0);
    // The round trips above would also hold with the sign of the offset reversed. This fixes the
    // direction: 9:00 UTC reads as 10:00 at +3600.
    EXPECT_EQ(componentsOfDate(d, 3600).hour, 10);

    auto fixed = FixedClock::atLocal({2024, 3, 5, 7, 8, 9}, 3600);
    EXPECT_EQ(fixed->localComponents(fixed->now()), (DateComponents{2024, 3, 5, 7, 8, 9}));
    fixed->advance(60);
    // 7:08:09 plus 60 seconds is 7:09:09.
    EXPECT_EQ(fixed->localComponents(fixed->now()).minute, 9);
}

TEST(Clock, SystemClockIsNearTheCurrentTime) {
    SystemClock c;
    // The lower bound below is 8401 days after the reference date, in early January 2024. The test
    // therefore needs a machine whose clock is set.
    Date d = c.now();
    // Later than 2024 and the local split gives a sane year.
    EXPECT_GT(d.seconds, 725846400.0);
    EXPECT_GE(c.localComponents(d).year, 2024);
}

TEST(Fonts, FamiliesAndTraits) {
    HeadlessFontManager fm({"Alpha", "Beta"});
    fm.familiesWithoutItalic = {"Beta"};
    EXPECT_TRUE(fm.hasFamily("Alpha"));
    EXPECT_EQ(fm.fontWithFamily("Gamma", 12), std::nullopt);
    // A size of zero gives no font, just as an unknown family does.
    EXPECT_EQ(fm.fontWithFamily("Alpha", 0), std::nullopt);
    auto f = fm.fontWithFamily("Beta", 13);
    ASSERT_TRUE(f);
    // The italic step leaves the font as it is when the family has no italic face, and the bold
    // trait from the first step survives.
    auto bi = fm.convertToItalic(fm.convertToBold(*f));
    EXPECT_EQ(bi, (FontDescription{"Beta", 13, true, false})) << "Beta has no italic face";
    EXPECT_EQ(fm.convertToItalic(*fm.fontWithFamily("Alpha", 9)), (FontDescription{"Alpha", 9, false, true}));
    // A size that isn't positive falls back to 12 points.
    EXPECT_EQ(fm.userFontOfSize(-1).size, 12);
}

TEST(TextMeasurer, HeadlessWidthCountsCodePoints) {
    HeadlessTextMeasurer m;
    FontDescription f{"Alpha", 10};
    EXPECT_EQ(m.widthOfString("", f), 0);
    // Each character is half the font size wide: 3 characters at size 10 give 15.
    EXPECT_EQ(m.widthOfString("abc", f), 15);
    // The six bytes form two code points, of two and four bytes, so the width is 2 times 5.
    EXPECT_EQ(m.widthOfString("\xC3\xA9\xF0\x9F\x98\x80", f), 10) << "é and an emoji are one character each";
    // A width given to the constructor is used for each character whatever the font size: 2 times
    // 7 is 14.
    EXPECT_EQ(HeadlessTextMeasurer(7).widthOfString("ab", f), 14);
}

TEST(Panels, HeadlessPanelsRecordAndAnswerFromScript) {
    HeadlessPanelPresenter p;
    OpenPanelOptions o;
    o.prompt = "Select file to add as new note";
    o.allowedFileTypes = {"quilx"};
    // One scripted answer holding two files. The options don't ask for multiple selection, so only
    // the first file comes back.
    p.scriptOpenAnswers({std::vector<std::string>{"/tmp/a.txt", "/tmp/b.txt"}});
    auto r = p.runOpenPanel(o);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, std::vector<std::string>{"/tmp/a.txt"}) << "one file at a time";
    int window = 0;
    bool called = false;
    // The callback runs before this call returns, which is why `called` can be checked straight
    // after it.
    p.beginOpenSheet(o, &window, [&](PanelPresenter::OpenResult res) {
        called = true;
        EXPECT_FALSE(res) << "the script ran out: cancelled";
    });
    EXPECT_TRUE(called);
    // A cancelled panel is recorded like an answered one, so both requests are listed in order.
    ASSERT_EQ(p.openPanels().size(), 2u);
    EXPECT_EQ(p.openPanels()[1].options.prompt, "Select file to add as new note");
    EXPECT_TRUE(p.openPanels()[1].asSheet);
    EXPECT_EQ(p.openPanels()[1].window, &window);

    SavePanelOptions s;
    s.nameFieldStringValue = "Untitled.txt";
    // Answers are used up in order, and an empty optional scripts a cancelled panel.
    p.scriptSaveAnswers({std::string("/tmp/out.txt"), std::nullopt});
    EXPECT_EQ(p.runSavePanel(s), "/tmp/out.txt");
    EXPECT_EQ(p.runSavePanel(s), std::nullopt);
    EXPECT_EQ(p.savePanels().at(0).options.nameFieldStringValue, "Untitled.txt");
}
