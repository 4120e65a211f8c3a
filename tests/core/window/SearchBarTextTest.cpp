/*
 * Checks the English sentence the search bar shows for a category, a search text and a number of
 * notes.
 */
#include <gtest/gtest.h>

#include "core/window/SearchBarText.h"

using namespace quillet;

namespace {

TEST(SearchBarText, SaysWhichNotesAreShownAndHowMany) {
    struct Case {
        // An empty string counts the same as no value: neither adds its part to the sentence.
        std::optional<std::string> category, search;
        std::size_t shown;
        const char* english;
    };
    const Case cases[] = {
        {"Work", "d", 3, "3 notes in “Work” containing “d”"},
        {"Work", "d", 1, "One note in “Work” containing “d”"},
        {"Work", "d", 0, "No notes in “Work” contain “d”"},
        {"Work", std::nullopt, 2, "2 notes in “Work”"},
        {"Work", "", 1, "One note in “Work”"},
        {"Work", "", 0, "No notes in “Work”"},
        {std::nullopt, "plan %1", 12, "12 notes containing “plan %1”"},
        {"", "x", 0, "No notes contain “x”"},
        {std::nullopt, std::nullopt, 5, "5 notes"},
    };
    for (const Case& c : cases) {
        const Message m = searchBarMessage(c.category, c.search, c.shown);
        // The sentence must remain a translatable message, so matching English text alone is not
        // enough.
        EXPECT_TRUE(m.isTranslatable());
        EXPECT_EQ(toEnglish(m), c.english);
    }
}

}  // namespace
