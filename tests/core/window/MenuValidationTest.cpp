/*
 * Checks how a menu item's enabled, checked, title and passed-on values follow from an action and
 * a snapshot of the window. Most tests fill a MenuValidationState by hand and hand it to
 * validateUserInterfaceItem; one takes the snapshot from an ArrayController through ofNotes, which
 * ties the rules to a real note list. The others check that names and actions map back to each
 * other and that zoom steps land on exact values. The tests share only the small builders below
 * and no state.
 */
#include <gtest/gtest.h>

#include "core/model/ArrayController.h"
#include "core/storage/Records.h"
#include "core/window/MenuValidation.h"

using namespace quillet;

namespace {

using A = WindowAction;

// Sets the selection fields independently and does not make them agree. A caller that wants a
// locked note for the bulk lock commands has to raise selectedLocked as well as pass editable as
// false. An editable of nullopt goes with an empty selection, where there is no first note to ask.
MenuValidationState selection(std::size_t count, bool prev, bool next, std::optional<bool> editable) {
    MenuValidationState s;
    s.selectedNotes = count;
    s.canSelectPrevious = prev;
    s.canSelectNext = next;
    s.firstSelectedIsEditable = editable;
    return s;
}

// The first table compares whole results, so each of these builders sets one field and leaves the
// rest at their defaults. A row with enabled(false) thus also requires that checked, title and
// passedOn were left untouched.
MenuItemValidation enabled(bool on) {
    MenuItemValidation v;
    v.enabled = on;
    return v;
}
// Leaves enabled at its default, so the toggle rows also fail if the selection starts to influence
// whether the item can be chosen.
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
    // Two editable notes with others on both sides. The variant below makes one of them locked but
    // keeps firstSelectedIsEditable true, so the locked one is not the first.
    auto twoOneLocked = two;
    twoOneLocked.selectedLocked = 1;
    auto lastLocked = selection(1, true, false, false);
    lastLocked.selectedLocked = 1;
    // Only the middle segment is off, and only the creation date toggle is expected unchecked, so
    // a toggle that read its neighbour's segment would fail.
    MenuValidationState segments = two;
    segments.segmentSelected = {true, false, true};
    MenuItemValidation passed;
    passed.passedOn = true;

    struct Case {
        A action;
        MenuValidationState state;
        MenuItemValidation expected;
    };
    // The bulk lock rows come down to counting. With 2 selected and 1 locked, one note can be
    // unlocked and 2 - 1 = 1 can be locked, so both commands are enabled. With 0 of 2 locked only
    // locking is left to do, and with 1 of 1 locked only unlocking. An empty selection disables
    // both.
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
        // The rows have no names of their own, so a failure is labelled with the action and the
        // number of selected notes.
        SCOPED_TRACE(std::string(nameOfWindowAction(c.action)) + " with " +
                     std::to_string(c.state.selectedNotes));
        EXPECT_EQ(validateUserInterfaceItem(c.action, c.state), c.expected);
    }
}

// Lists the actions that come from the first table. Those from Bold onwards are covered by the
// loop at the end of the format menu test.
TEST(MenuValidation, ActionNamesRoundTrip) {
    for (A a :
         {A::ToggleEditableVisibility, A::ToggleDataCreationVisibility, A::ToggleDataModificationVisibility,
          A::CopyNote, A::CopyNoteTextOnly, A::DuplicateNote, A::RemoveNote, A::PrevNote, A::NextNote,
          A::PreventEditing, A::MakePlainText, A::SetSelectedNotesEditable, A::SetSelectedNotesNotEditable}) {
        EXPECT_EQ(windowActionForName(nameOfWindowAction(a)), a);
    }
    // A name that only resembles a known action gives Other, the action that validation passes on,
    // and not the closest match.
    EXPECT_EQ(windowActionForName("makePlainText"), A::Other);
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

    // An empty selection has to leave firstSelectedIsEditable without a value. EXPECT_FALSE on an
    // optional checks just that, whereas the comparison with false further down needs a value that
    // is present and false.
    list.setSelectionIndexes({});
    MenuValidationState s = MenuValidationState::ofNotes(list);
    EXPECT_EQ(s.selectedNotes, 0u);
    EXPECT_FALSE(s.firstSelectedIsEditable);

    // Index 1 is locked and index 2 is editable, so the first selected note reads as not editable
    // and one of the two counts as locked.
    list.setSelectionIndexes({1, 2});
    s = MenuValidationState::ofNotes(list);
    EXPECT_EQ(s.selectedNotes, 2u);
    EXPECT_EQ(s.firstSelectedIsEditable, false);
    EXPECT_EQ(s.selectedLocked, 1u);

    list.setSelectionIndexes({0});
    s = MenuValidationState::ofNotes(list);
    EXPECT_FALSE(s.canSelectPrevious);
    EXPECT_TRUE(s.canSelectNext);
    EXPECT_EQ(s.firstSelectedIsEditable, true);

    // The last note has a previous one but no next. Its missing isEditable has to lead through the
    // snapshot to the title that offers unlocking.
    list.setSelectionIndexes({3});
    s = MenuValidationState::ofNotes(list);
    EXPECT_TRUE(s.canSelectPrevious);
    EXPECT_FALSE(s.canSelectNext);
    EXPECT_EQ(validateUserInterfaceItem(A::PreventEditing, s).title, "Allow Editing");
}

TEST(MenuValidation, TheFormatMenuFollowsTheTextAtTheCursor) {
    using List = TextCursorState::List;
    // text.editable stays at its default here, and the rows expect that to disable formatting.
    // Bold and the link are set to show that check marks and opening a link do not depend on it.
    MenuValidationState locked = selection(1, false, false, false);
    locked.text.bold = true;
    locked.text.onLink = true;
    MenuValidationState plain = selection(1, false, false, true);
    plain.text.editable = true;
    // Differs from plain in nearly every field the format menu reads, so one state serves the
    // checked rows of several groups. Its zoom sits at the upper bound, which is why zooming in is
    // expected to be disabled.
    MenuValidationState styled = plain;
    styled.text.bold = styled.text.strikethrough = true;
    styled.text.alignment = TextAlignment::Natural;
    styled.text.direction = WritingDirection::RightToLeft;
    styled.text.rightToLeft = true;
    styled.text.lineSpacing = 1.5;
    styled.text.list = List::Checklist;
    styled.text.inTable = true;
    styled.text.onLink = true;
    styled.text.zoom = kMaximumZoom;
    MenuValidationState centred = plain;
    centred.text.alignment = TextAlignment::Center;
    centred.text.zoom = kMinimumZoom;
    // A paragraph of its own direction left to right, and a natural one written right to left.
    MenuValidationState leftToRight = plain;
    leftToRight.text.direction = WritingDirection::LeftToRight;
    MenuValidationState naturallyRightToLeft = plain;
    // Only the direction the text runs in is changed, not the paragraph's own setting. Right
    // alignment is then checked because natural alignment starts on the right, while the direction
    // items still show natural.
    naturallyRightToLeft.text.rightToLeft = true;

    struct Case {
        A action;
        // A reference to one of the locals above, where the first table holds copies. Changing a
        // local after the table is built would change its rows too.
        const MenuValidationState& state;
        bool enabled;
        // Without a value the item must carry no check mark state at all, which is different from
        // being unchecked.
        std::optional<bool> checked;
    };
    const Case cases[] = {
        // A locked note's text keeps its formatting; its check marks still tell the text.
        {A::Bold, locked, false, true},
        {A::Bold, plain, true, false},
        {A::Bold, styled, true, true},
        {A::Strikethrough, styled, true, true},
        {A::Italic, styled, true, false},
        {A::FontBigger, locked, false, std::nullopt},
        {A::ShowFonts, plain, true, std::nullopt},
        // Natural alignment is the writing direction's start.
        {A::AlignLeft, plain, true, true},
        {A::AlignRight, plain, true, false},
        {A::AlignRight, styled, true, true},
        {A::AlignLeft, styled, true, false},
        {A::AlignCenter, centred, true, true},
        {A::AlignLeft, centred, true, false},
        {A::AlignRight, naturallyRightToLeft, true, true},
        // The paragraph's own direction: one of natural, left to right, right to left.
        {A::RightToLeft, styled, true, true},
        {A::LeftToRight, styled, true, false},
        {A::NaturalDirection, styled, true, false},
        {A::NaturalDirection, plain, true, true},
        {A::LeftToRight, plain, true, false},
        {A::LeftToRight, leftToRight, true, true},
        {A::NaturalDirection, leftToRight, true, false},
        {A::NaturalDirection, naturallyRightToLeft, true, true},
        {A::RightToLeft, naturallyRightToLeft, true, false},
        {A::NaturalDirection, locked, false, true},
        {A::LineSpacingOneAndAHalf, styled, true, true},
        {A::LineSpacingSingle, styled, true, false},
        {A::LineSpacingSingle, plain, true, true},
        {A::Checklist, styled, true, true},
        {A::BulletedList, styled, true, false},
        {A::NumberedList, locked, false, false},
        // Table commands: only with the cursor in a table; inserting one anywhere editable.
        {A::InsertTable, plain, true, std::nullopt},
        {A::InsertTable, locked, false, std::nullopt},
        {A::DeleteRow, plain, false, std::nullopt},
        {A::DeleteTable, styled, true, std::nullopt},
        {A::InsertColumnAfter, styled, true, std::nullopt},
        // Links: a locked note's link opens, but is neither edited nor removed.
        {A::EditLink, plain, true, std::nullopt},
        {A::EditLink, locked, false, std::nullopt},
        {A::RemoveLink, plain, false, std::nullopt},
        {A::RemoveLink, styled, true, std::nullopt},
        {A::RemoveLink, locked, false, std::nullopt},
        {A::OpenLink, locked, true, std::nullopt},
        {A::OpenLink, plain, false, std::nullopt},
        // Zoom: within its bounds, for a locked note too.
        {A::ZoomIn, locked, true, std::nullopt},
        {A::ZoomIn, styled, false, std::nullopt},
        {A::ZoomOut, centred, false, std::nullopt},
        {A::ZoomReset, plain, false, std::nullopt},
        {A::ZoomReset, centred, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(nameOfWindowAction(c.action)));
        const MenuItemValidation v = validateUserInterfaceItem(c.action, c.state);
        // Format actions have to be decided here even when the answer is disabled; only Other is
        // passed on.
        EXPECT_FALSE(v.passedOn);
        EXPECT_EQ(v.enabled, c.enabled);
        EXPECT_EQ(v.checked, c.checked);
    }
    // Steps through the enumerators by number, which needs the actions from Bold up to Other to
    // have consecutive values. An action added between the two is then covered without being
    // listed.
    for (A a = A::Bold; a != A::Other; a = static_cast<A>(static_cast<int>(a) + 1))
        EXPECT_EQ(windowActionForName(nameOfWindowAction(a)), a) << nameOfWindowAction(a);
}

TEST(MenuValidation, ZoomStepsComeBackToTheTextsOwnSize) {
    double zoom = 1;
    std::vector<double> in;
    // Twenty steps are more than the way up needs, so the last ones also check that the factor
    // stays at the maximum. The forty steps down do the same for the minimum.
    for (int i = 0; i < 20; ++i) in.push_back(zoom = nextZoom(zoom, true));
    EXPECT_EQ(in.front(), 1.1);
    // The tenth step from 1 is exactly 2.0 and the next is 2.5, so steps of 0.1 give way to wider
    // ones there. The comparison is exact, and a sum of repeated 0.1 would drift away from these
    // values.
    EXPECT_EQ(in[9], 2.0);
    EXPECT_EQ(in[10], 2.5);
    EXPECT_EQ(in.back(), kMaximumZoom);
    for (int i = 0; i < 40; ++i) zoom = nextZoom(zoom, false);
    EXPECT_EQ(zoom, kMinimumZoom);
    // Five steps lie between the minimum and 1, so going up from the bound returns to exactly the
    // text's own size.
    for (int i = 0; i < 5; ++i) zoom = nextZoom(zoom, true);
    EXPECT_EQ(zoom, 1.0);
    // A factor between steps goes to the next one each way.
    EXPECT_EQ(nextZoom(1.23, true), 1.3);
    EXPECT_EQ(nextZoom(1.23, false), 1.1);
}
