/*
 * Checks the in-memory pasteboard: how declaring types, setting data and clearing affect what can
 * be read back, and how property lists and the find text are stored on top of that. Declaring
 * replaces the contents, while setting data for a further type adds to them. Reads signal absence
 * through an empty optional or a none value.
 */
#include <gtest/gtest.h>

#include "core/platform/Pasteboard.h"

using namespace quillet;

TEST(Pasteboard, DeclareClearsAndDataFollowsTheTypes) {
    HeadlessPasteboard pb;
    pb.setString(kPasteboardTypeString, "old");
    auto before = pb.changeCount();
    auto after = pb.declareTypes({std::string(kPasteboardTypeRTFD)});
    // Only growth of the change count is checked, not its size, as readers need to know just that
    // something changed.
    EXPECT_GT(after, before);
    EXPECT_EQ(pb.types(), std::vector<std::string>{std::string(kPasteboardTypeRTFD)});
    EXPECT_EQ(pb.stringForType(kPasteboardTypeString), std::nullopt) << "declaring empties the board";
    EXPECT_EQ(pb.dataForType(kPasteboardTypeRTFD), std::nullopt) << "declared but not yet provided";

    pb.setData(kPasteboardTypeRTFD, Bytes{0x72, 0x74, 0x66, 0x64});
    EXPECT_EQ(pb.dataForType(kPasteboardTypeRTFD), (Bytes{0x72, 0x74, 0x66, 0x64}));
    EXPECT_TRUE(pb.hasType(kPasteboardTypeRTFD));
    // Setting a type that wasn't declared adds it to the list and keeps the RTFD data, hence two
    // types below.
    pb.setString(kPasteboardTypeString, "caf\xC3\xA9");
    EXPECT_EQ(pb.stringForType(kPasteboardTypeString), "caf\xC3\xA9");
    EXPECT_EQ(pb.types().size(), 2u);

    pb.clearContents();
    EXPECT_TRUE(pb.types().empty());
}

TEST(Pasteboard, PropertyListsRoundTripAndBadDataReadsAsNone) {
    HeadlessPasteboard pb;
    auto m = Record::make();
    m->set("a", Value::integer(7));
    m->set("b", Value::list(ValueList::make({Value::string("x"), Value::boolean(false)})));
    ASSERT_TRUE(pb.setPropertyList("org.example.plist", Value::map(m)));
    auto back = pb.propertyListForType("org.example.plist").asMap();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->intForKey("a"), 7);
    EXPECT_EQ(back->get("b").asList()->items.size(), 2u);

    // Property lists have no rectangle type, so the value is refused through the return value.
    EXPECT_FALSE(pb.setPropertyList("org.example.rect", Value::rect(Rect{})));
    // Replaces the valid list with plain text under the same type; reading it as a property list
    // then gives none.
    pb.setString("org.example.plist", "not a plist");
    EXPECT_TRUE(pb.propertyListForType("org.example.plist").isNone());
}

TEST(Pasteboard, FindPasteboardCarriesTextAndOptions) {
    HeadlessPasteboard pb;
    EXPECT_EQ(readFindPasteboard(pb), std::nullopt);
    writeFindPasteboard(pb, {"needle", true, TextFinderMatchingType::Contains});
    // The search text goes under the ordinary string type, so readers that know nothing of the
    // options can still use it. The options follow as a second type.
    EXPECT_EQ(pb.types(), (std::vector<std::string>{std::string(kPasteboardTypeString),
                                                    std::string(kPasteboardTypeTextFinderOptions)}));
    auto options = pb.propertyListForType(kPasteboardTypeTextFinderOptions).asMap();
    ASSERT_TRUE(options);
    EXPECT_EQ(options->get(kTextFinderCaseInsensitiveKey), Value::boolean(true));
    // The matching type is stored as an integer, and Contains is 0.
    EXPECT_EQ(options->get(kTextFinderMatchingTypeKey), Value::integer(0));
    auto read = readFindPasteboard(pb);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, "needle");
    EXPECT_TRUE(read->caseInsensitive);

    // The process-wide boards are distinct and replaceable.
    auto mine = std::make_shared<HeadlessPasteboard>();
    Pasteboard::setFind(mine);
    EXPECT_EQ(&Pasteboard::find(), mine.get());
    EXPECT_NE(&Pasteboard::general(), &Pasteboard::find());
    // The find board is shared by the whole process, so leaving this test's board installed would
    // carry it into later tests.
    Pasteboard::setFind(nullptr);
}
