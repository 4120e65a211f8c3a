#include <gtest/gtest.h>

#include "core/model/ArrayController.h"
#include "core/storage/Records.h"
#include "core/window/MenuValidation.h"

using namespace quillet;

namespace {

using A = WindowAction;

MenuValidationState selection(std::size_t count, bool prev, bool next, std::optional<bool> editable) {
    MenuValidationState s;
    s.selectedNotes = count;
    s.canSelectPrevious = prev;
    s.canSelectNext = next;
    s.firstSelectedIsEditable = editable;
    return s;
}

MenuItemValidation enabled(bool on) {
    MenuItemValidation v;
    v.enabled = on;
    return v;
}
MenuItemValidation checked(bool on) {
    MenuItemValidation v;
    v.checked = on;
    return v;
}
MenuItemValidation titled(std::string title) {
    MenuItemValidation v;
    v.title = std::move(title);
    return v;
}

}  // namespace

TEST(MenuValidation, EveryRowOfTheTable) {
    const auto none = selection(0, false, false, std::nullopt);
    const auto firstOfThree = selection(1, false, true, true);
    const auto lastLocked = selection(1, true, false, false);
    const auto two = selection(2, true, true, true);
    MenuValidationState segments = two;
    segments.segmentSelected = {true, false, true};
    MenuItemValidation passed;
    passed.passedOn = true;

    struct Case {
        A action;
        MenuValidationState state;
        MenuItemValidation expected;
    };
    const Case cases[] = {
        // Column toggles: always enabled, checked exactly when their segment is selected.
        {A::ToggleEditableVisibility, segments, checked(true)},
        {A::ToggleDataCreationVisibility, segments, checked(false)},
        {A::ToggleDataModificationVisibility, segments, checked(true)},
        {A::ToggleEditableVisibility, none, checked(false)},
        // Copy, copy text only, duplicate: at least one note selected.
        {A::CopyNote, two, enabled(true)},
        {A::CopyNoteTextOnly, two, enabled(true)},
        {A::DuplicateNote, two, enabled(true)},
        {A::CopyNote, none, enabled(false)},
        {A::CopyNoteTextOnly, none, enabled(false)},
        {A::DuplicateNote, none, enabled(false)},
        // Remove: exactly one.
        {A::RemoveNote, firstOfThree, enabled(true)},
        {A::RemoveNote, two, enabled(false)},
        {A::RemoveNote, none, enabled(false)},
        {A::PrevNote, firstOfThree, enabled(false)},
        {A::PrevNote, lastLocked, enabled(true)},
        {A::NextNote, firstOfThree, enabled(true)},
        {A::NextNote, lastLocked, enabled(false)},
        // The editing lock: always enabled, titled by the first selected note's lock.
        {A::PreventEditing, firstOfThree, titled("Prevent Editing")},
        {A::PreventEditing, lastLocked, titled("Allow Editing")},
        {A::PreventEditing, none, titled("Prevent Editing")},
        {A::Other, none, passed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(nameOfWindowAction(c.action)) + " with " +
                     std::to_string(c.state.selectedNotes));
        EXPECT_EQ(validateUserInterfaceItem(c.action, c.state), c.expected);
    }
}

TEST(MenuValidation, ActionNamesRoundTrip) {
    for (A a : {A::ToggleEditableVisibility, A::ToggleDataCreationVisibility,
                A::ToggleDataModificationVisibility, A::CopyNote, A::CopyNoteTextOnly, A::DuplicateNote,
                A::RemoveNote, A::PrevNote, A::NextNote, A::PreventEditing}) {
        EXPECT_EQ(windowActionForName(nameOfWindowAction(a)), a);
    }
    EXPECT_EQ(windowActionForName("makePlainText:"), A::Other);
    EXPECT_EQ(windowActionForName("removeNote"), A::Other);
}

TEST(MenuValidation, StateOfTheNoteList) {
    RecordArray notes;
    for (bool editable : {true, false, true}) {
        auto n = Record::make();
        n->set(key::isEditable, Value::boolean(editable));
        notes.push_back(n);
    }
    notes.push_back(Record::make());  // no isEditable: reads as locked
    ArrayController list(notes);

    list.setSelectionIndexes({});
    MenuValidationState s = MenuValidationState::ofNotes(list);
    EXPECT_EQ(s.selectedNotes, 0u);
    EXPECT_FALSE(s.firstSelectedIsEditable);

    list.setSelectionIndexes({1, 2});
    s = MenuValidationState::ofNotes(list);
    EXPECT_EQ(s.selectedNotes, 2u);
    EXPECT_EQ(s.firstSelectedIsEditable, false);

    list.setSelectionIndexes({0});
    s = MenuValidationState::ofNotes(list);
    EXPECT_FALSE(s.canSelectPrevious);
    EXPECT_TRUE(s.canSelectNext);
    EXPECT_EQ(s.firstSelectedIsEditable, true);

    list.setSelectionIndexes({3});
    s = MenuValidationState::ofNotes(list);
    EXPECT_TRUE(s.canSelectPrevious);
    EXPECT_FALSE(s.canSelectNext);
    EXPECT_EQ(validateUserInterfaceItem(A::PreventEditing, s).title, "Allow Editing");
}
