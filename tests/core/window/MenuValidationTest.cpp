/*
 * Checks which menu items are enabled, checked or retitled for a given window state. Validation
 * takes an action and a plain MenuValidationState, so the large table can build its states by
 * hand, without notes or a window. The last test covers the other half, where ofNotes derives such
 * a state from a note list and its selection, and ends by passing one through validation.
 */
#include <gtest/gtest.h>

#include "core/model/ArrayController.h"
#include "core/storage/Records.h"
#include "core/window/MenuValidation.h"

using namespace quillet;

namespace {

using A = WindowAction;

// Leaves selectedLocked and segmentSelected at their defaults, so a state with locked notes must
// set the count itself, to agree with editable. An editable of nullopt means that no first note
// exists.
MenuValidationState selection(std::size_t count, bool prev, bool next, std::optional<bool> editable) {
    MenuValidationState s;
    s.selectedNotes = count;
    s.canSelectPrevious = prev;
    s.canSelectNext = next;
    s.firstSelectedIsEditable = editable;
    return s;
}

// Like checked and titled below, sets one field and leaves the rest at their defaults, so each
// expected row names just the field that its action decides.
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
    const auto two = selection(2, true, true, true);
    auto twoOneLocked = two;
    // The first note stays editable, so the locked one is the other. With one of each kind
    // selected, both locking and unlocking have something to do.
    twoOneLocked.selectedLocked = 1;
    auto lastLocked = selection(1, true, false, false);
    // The count has to match the false passed above: 1 locked of 1 selected means there is nothing
    // left to lock.
    lastLocked.selectedLocked = 1;
    MenuValidationState segments = two;
    // The order is editable, creation date, modification date. The middle one is off so that a
    // toggle reading the wrong index is noticed.
    segments.segmentSelected = {true, false, true};
    MenuItemValidation passed;
    // An action that validation does not know gets passedOn and no decision of its own.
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
        // Plain text: the one note the editor shows, while it can be edited.
        {A::MakePlainText, firstOfThree, enabled(true)},
        {A::MakePlainText, lastLocked, enabled(false)},
        {A::MakePlainText, two, enabled(false)},
        {A::MakePlainText, none, enabled(false)},
        // Locking and unlocking several: some selected note that is not already so.
        {A::SetSelectedNotesNotEditable, two, enabled(true)},
        {A::SetSelectedNotesEditable, two, enabled(false)},
        {A::SetSelectedNotesEditable, twoOneLocked, enabled(true)},
        {A::SetSelectedNotesNotEditable, twoOneLocked, enabled(true)},
        {A::SetSelectedNotesNotEditable, lastLocked, enabled(false)},
        {A::SetSelectedNotesEditable, lastLocked, enabled(true)},
        {A::SetSelectedNotesEditable, none, enabled(false)},
        {A::SetSelectedNotesNotEditable, none, enabled(false)},
        {A::Other, none, passed},
    };
    for (const auto& c : cases) {
        // Several rows share an action, so the trace adds the number of selected notes to tell
        // them apart.
        SCOPED_TRACE(std::string(nameOfWindowAction(c.action)) + " with " +
                     std::to_string(c.state.selectedNotes));
        EXPECT_EQ(validateUserInterfaceItem(c.action, c.state), c.expected);
    }
}

// Other is left out because it is the answer for an unknown name, not for one particular name.
TEST(MenuValidation, ActionNamesRoundTrip) {
    for (A a :
         {A::ToggleEditableVisibility, A::ToggleDataCreationVisibility, A::ToggleDataModificationVisibility,
          A::CopyNote, A::CopyNoteTextOnly, A::DuplicateNote, A::RemoveNote, A::PrevNote, A::NextNote,
          A::PreventEditing, A::MakePlainText, A::SetSelectedNotesEditable, A::SetSelectedNotesNotEditable}) {
        EXPECT_EQ(windowActionForName(nameOfWindowAction(a)), a);
    }
    // MakePlainText and RemoveNote round-trip above, so their real names must differ from these
    // two. A near miss gives Other, not the closest action.
    EXPECT_EQ(windowActionForName("makePlainText"), A::Other);
    EXPECT_EQ(windowActionForName("removeNote"), A::Other);
}

TEST(MenuValidation, StateOfTheNoteList) {
    RecordArray notes;
    // With the note added below, the locks by index are: editable, locked, editable, locked.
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
    // Tests that the optional is empty; one holding false would fail here. The later comparison
    // with false demands a value, so an empty one would fail there.
    EXPECT_FALSE(s.firstSelectedIsEditable);

    // The first selected note is index 1, which is locked, while index 2 is editable: two
    // selected, one locked.
    list.setSelectionIndexes({1, 2});
    s = MenuValidationState::ofNotes(list);
    EXPECT_EQ(s.selectedNotes, 2u);
    EXPECT_EQ(s.firstSelectedIsEditable, false);
    EXPECT_EQ(s.selectedLocked, 1u);

    list.setSelectionIndexes({0});
    // The state is a snapshot, so it is taken again after every change of selection.
    s = MenuValidationState::ofNotes(list);
    EXPECT_FALSE(s.canSelectPrevious);
    EXPECT_TRUE(s.canSelectNext);
    EXPECT_EQ(s.firstSelectedIsEditable, true);

    // The last note has no next one, and its missing isEditable has to come through as a lock for
    // the title to offer "Allow Editing".
    list.setSelectionIndexes({3});
    s = MenuValidationState::ofNotes(list);
    EXPECT_TRUE(s.canSelectPrevious);
    EXPECT_FALSE(s.canSelectNext);
    EXPECT_EQ(validateUserInterfaceItem(A::PreventEditing, s).title, "Allow Editing");
}
