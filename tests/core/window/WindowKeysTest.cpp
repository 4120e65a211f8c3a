#include <gtest/gtest.h>

#include "core/window/WindowKeys.h"

using namespace quillet;

namespace {

using Scope = WindowKey::Scope;

TEST(WindowKeys, TheWindowsOwnKeysClashNeitherWithEachOtherNorWithTextFields) {
    EXPECT_EQ(keyConflicts(windowKeys()), std::vector<std::string>{});
    // Deleting notes is the table's Delete, never a key a text field deletes words with.
    EXPECT_EQ(keysForCommand("removeSelectedNotes"), "Del");
    EXPECT_EQ(keysForCommand("noSuchCommand"), "");
    // Commands with a second key list both, the one the menu shows first.
    EXPECT_EQ(allKeysForCommand("findNext"), (std::vector<std::string_view>{"F3", "Ctrl+G"}));
    EXPECT_EQ(keysForCommand("findPrevious"), "Shift+F3");
    EXPECT_EQ(allKeysForCommand("noSuchCommand"), std::vector<std::string_view>{});
}

TEST(WindowKeys, ClashesAreFoundByScope) {
    struct Case {
        std::vector<WindowKey> keys;
        std::size_t faults;
    };
    const Case cases[] = {
        // The fault once on main: deleting a word deleted the note.
        {{{"removeSelectedNotes", "Ctrl+Backspace"}}, 1},
        {{{"a", "Ctrl+L"}, {"b", "Ctrl+L"}}, 1},
        {{{"a", "Ctrl+L"}, {"b", "Ctrl+L", Scope::FocusedText}}, 1},
        // The table's Delete and the text's own Delete are never reached at once.
        {{{"a", "Del", Scope::NoteTable}, {"b", "Del", Scope::FocusedText}}, 0},
        {{{"a", "Del", Scope::NoteTable}, {"b", "Del", Scope::NoteTable}}, 1},
        {{{"a", "Ctrl+Del", Scope::FocusedText}}, 0},
        {{{"a", ""}, {"b", ""}}, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(keyConflicts(c.keys).size(), c.faults) << c.keys.front().keys;
}

}  // namespace
