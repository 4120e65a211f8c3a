/*
 * Checks that the selected notes remembered per document come back unchanged, and that anything
 * unknown, forgotten or unreadable gives an empty list. Both tests use remember() and find() on a
 * file in the fixture's fresh folder, and the first also damages that file by hand.
 */
#include <fstream>

#include "core/storage/RememberedSelections.h"
#include "tests/core/storage/SaveTestSupport.h"

using namespace quillet;
using namespace quillet::testing;

namespace {

using RememberedSelectionsTest = SaveFolderTest;

TEST_F(RememberedSelectionsTest, EachDocumentKeepsItsOwnUntilForgottenAndABadFileReadsAsNone) {
    const std::string a = (dir / "a.quilx").string(), b = (dir / "b.quilx").string();
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    // The "state" folder does not exist yet, so the first remember() has to create it.
    RememberedSelections store((dir / "state" / "selections.plist").string());
    std::string error;
    // 726000000.125 needs 33 significant bits, so a float or a rounded decimal on the way to the
    // file would fail the comparison.
    const std::vector<RememberedNote> two = {{3, 726'000'000.125}, {0, 1.5}};
    ASSERT_TRUE(store.remember(a, two, error)) << error;
    ASSERT_TRUE(store.remember(b, {{7, 2}}, error)) << error;
    EXPECT_EQ(store.find(a), two);
    EXPECT_EQ(store.find(b), (std::vector<RememberedNote>{{7, 2}}));
    // The same file by another spelling.
    EXPECT_EQ(store.find((dir / "state" / ".." / "a.quilx").string()), two);
    EXPECT_EQ(store.find((dir / "c.quilx").string()), std::vector<RememberedNote>{});
    // Remembering an empty list forgets the document and leaves the other's entry alone.
    ASSERT_TRUE(store.remember(a, {}, error));
    EXPECT_EQ(store.find(a), std::vector<RememberedNote>{});
    EXPECT_EQ(store.find(b).size(), 1u);

    std::ofstream(store.file(), std::ios::trunc) << "not a property list";
    EXPECT_EQ(store.find(b), std::vector<RememberedNote>{});
    ASSERT_TRUE(store.remember(a, two, error)) << error;
    EXPECT_EQ(store.find(a), two);
}

TEST_F(RememberedSelectionsTest, OnlyTheMostRecentDocumentsAreKept) {
    RememberedSelections store((dir / "selections.plist").string());
    std::string error;
    // The bound is inclusive, so one document too many is stored and d0, the oldest, drops out.
    for (std::size_t i = 0; i <= RememberedSelections::kMaxDocuments; ++i)
        ASSERT_TRUE(store.remember((dir / ("d" + std::to_string(i))).string(), {{i, 0}}, error)) << error;
    EXPECT_EQ(store.find((dir / "d0").string()), std::vector<RememberedNote>{});
    EXPECT_EQ(store.find((dir / "d1").string()), (std::vector<RememberedNote>{{1, 0}}));
    const std::string last = (dir / ("d" + std::to_string(RememberedSelections::kMaxDocuments))).string();
    EXPECT_EQ(store.find(last).size(), 1u);
}

}  // namespace
