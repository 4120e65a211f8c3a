/*
 * Decides from a snapshot of the note list, the text cursor and the zoom whether a window command
 * is enabled, and which check mark or title its item shows. An action name can be turned into a
 * WindowAction through a table; validateUserInterfaceItem then reads the snapshot and answers
 * without changing anything. ofNotes fills the note-list part of that snapshot, and the column
 * segments and the text state stay at their defaults until the caller sets them.
 */
#include "core/window/MenuValidation.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/model/ArrayController.h"
#include "core/storage/Records.h"

namespace quillet {

namespace {

// Searched in both directions, by name and by action, and the first matching row wins, so neither
// may occur twice. Other has no row, which makes both lookups fall through to their defaults. A
// new action needs a row here and a case in validateUserInterfaceItem: without the row its name
// reads as Other, without the case its item is passed on.
constexpr std::pair<WindowAction, std::string_view> kNames[] = {
    {WindowAction::ToggleEditableVisibility, action::toggleEditableVisibility},
    {WindowAction::ToggleDataCreationVisibility, action::toggleDataCreationVisibility},
    {WindowAction::ToggleDataModificationVisibility, action::toggleDataModificationVisibility},
    {WindowAction::CopyNote, action::copyNote},
    {WindowAction::CopyNoteTextOnly, action::copyNoteTextOnly},
    {WindowAction::DuplicateNote, action::duplicateNote},
    {WindowAction::RemoveNote, action::removeNote},
    {WindowAction::PrevNote, action::prevNote},
    {WindowAction::NextNote, action::nextNote},
    {WindowAction::PreventEditing, action::preventEditing},
    {WindowAction::MakePlainText, action::makePlainText},
    {WindowAction::SetSelectedNotesEditable, action::setSelectedNotesEditable},
    {WindowAction::SetSelectedNotesNotEditable, action::setSelectedNotesNotEditable},
    {WindowAction::Bold, action::toggleBold},
    {WindowAction::Italic, action::toggleItalic},
    {WindowAction::Underline, action::toggleUnderline},
    {WindowAction::Strikethrough, action::toggleStrikethrough},
    {WindowAction::FontBigger, action::makeFontBigger},
    {WindowAction::FontSmaller, action::makeFontSmaller},
    {WindowAction::TextColor, action::chooseTextColor},
    {WindowAction::HighlightColor, action::chooseHighlightColor},
    {WindowAction::ShowFonts, action::showFonts},
    {WindowAction::AlignLeft, action::alignLeft},
    {WindowAction::AlignCenter, action::alignCenter},
    {WindowAction::AlignRight, action::alignRight},
    {WindowAction::Justify, action::alignJustified},
    {WindowAction::NaturalDirection, action::writingDirectionNatural},
    {WindowAction::LeftToRight, action::writingDirectionLeftToRight},
    {WindowAction::RightToLeft, action::writingDirectionRightToLeft},
    {WindowAction::LineSpacingSingle, action::lineSpacingSingle},
    {WindowAction::LineSpacingOneAndAQuarter, action::lineSpacingOneAndAQuarter},
    {WindowAction::LineSpacingOneAndAHalf, action::lineSpacingOneAndAHalf},
    {WindowAction::LineSpacingDouble, action::lineSpacingDouble},
    {WindowAction::Indent, action::indent},
    {WindowAction::Outdent, action::outdent},
    {WindowAction::BulletedList, action::toggleBulletedList},
    {WindowAction::NumberedList, action::toggleNumberedList},
    {WindowAction::Checklist, action::toggleChecklist},
    {WindowAction::InsertTable, action::insertTable},
    {WindowAction::InsertRowAbove, action::insertRowAbove},
    {WindowAction::InsertRowBelow, action::insertRowBelow},
    {WindowAction::InsertColumnBefore, action::insertColumnBefore},
    {WindowAction::InsertColumnAfter, action::insertColumnAfter},
    {WindowAction::DeleteRow, action::deleteRow},
    {WindowAction::DeleteColumn, action::deleteColumn},
    {WindowAction::DeleteTable, action::deleteTable},
    {WindowAction::EditLink, action::editLink},
    {WindowAction::RemoveLink, action::removeLink},
    {WindowAction::OpenLink, action::openLink},
    {WindowAction::ZoomIn, action::zoomIn},
    {WindowAction::ZoomOut, action::zoomOut},
    {WindowAction::ZoomReset, action::zoomReset},
};

// The closest two multiples lie 0.15 apart, far more than the tolerance of 0.005 used when they
// are compared, so at most one spacing item is checked. Multiples less than 0.01 apart could both
// match.
constexpr std::pair<WindowAction, double> kLineSpacings[] = {
    {WindowAction::LineSpacingSingle, 1.0},
    {WindowAction::LineSpacingOneAndAQuarter, 1.15},
    {WindowAction::LineSpacingOneAndAHalf, 1.5},
    {WindowAction::LineSpacingDouble, 2.0},
};

// Leaves checked at none, which keeps the item's state; false would clear the mark instead.
MenuItemValidation enabledIf(bool enabled) {
    MenuItemValidation v;
    v.enabled = enabled;
    return v;
}

MenuItemValidation checkedIf(bool on) {
    MenuItemValidation v;
    v.checked = on;
    return v;
}

// The two are independent: bold text in a locked note gives a disabled item that still carries its
// check mark.
MenuItemValidation enabledAndCheckedIf(bool enabled, bool on) {
    MenuItemValidation v;
    v.enabled = enabled;
    v.checked = on;
    return v;
}

}  // namespace

double lineSpacingOfAction(WindowAction a) {
    for (const auto& [x, multiple] : kLineSpacings)
        if (x == a) return multiple;
    // No multiple in the table is 0, so a caller can tell an action that sets no spacing.
    return 0;
}

// Moves one step on a grid whose width depends on the direction at 2: zooming in from there uses
// halves and gives 2.5, zooming out uses tenths and gives 1.9. From 2.5, zooming out counts 5 half
// steps, takes one off and lands on 2.
double nextZoom(double zoom, bool in) {
    // Whole steps from 1, so that zooming in and out again comes back to the text's own size.
    const double step = (in ? zoom >= 2 : zoom > 2) ? 0.5 : 0.1;
    // Rounding to a whole count puts a factor that is off the grid back on it: 1.23 is 12.3 steps,
    // rounded to 12, and zooming in makes 13 steps, or 1.3.
    const double steps = std::round(zoom / step);
    const double next = (steps + (in ? 1 : -1)) * step;
    // Multiplying by 0.1 leaves a binary residue (12 * 0.1 is slightly more than 1.2), which
    // rounding to hundredths removes. Validation compares the zoom exactly with 1 and with the
    // bounds, so a residue could leave Reset enabled at normal size. The clamp comes last: from 4,
    // zooming in makes 4.5 and returns 4.
    return std::clamp(std::round(next * 100) / 100, kMinimumZoom, kMaximumZoom);
}

// Compares the whole name, including case and the trailing colon: "copyNote" without its colon
// gives Other.
WindowAction windowActionForName(std::string_view name) {
    for (const auto& [a, n] : kNames)
        if (n == name) return a;
    return WindowAction::Other;
}

std::string_view nameOfWindowAction(WindowAction a) {
    for (const auto& [x, n] : kNames)
        if (x == a) return n;
    // This view has a null data(), so test it with empty() before handing it to anything that
    // expects a C string.
    return {};
}

// The values are copied out, so the state must be taken again once the selection or a note's lock
// has changed.
MenuValidationState MenuValidationState::ofNotes(const ArrayController& notes) {
    MenuValidationState s;
    s.selectedNotes = notes.selectionIndexes().size();
    s.canSelectPrevious = notes.canSelectPrevious();
    s.canSelectNext = notes.canSelectNext();
    // Without a selection, or with an index beyond the arranged rows, firstSelectedIsEditable
    // stays none. Validation then reads it as editable for the title of the lock item, but as not
    // editable for MakePlainText.
    auto row = notes.selectionIndex();
    if (row && *row < notes.arrangedObjects().size())
        s.firstSelectedIsEditable = notes.arrangedObjects()[*row]->boolForKey(key::isEditable);
    // Counts among the same indexes as selectedNotes, so selectedLocked cannot exceed it;
    // validation compares the two to find out whether an unlocked note is left.
    for (std::size_t i : notes.selectionIndexes())
        if (i < notes.arrangedObjects().size() && !notes.arrangedObjects()[i]->boolForKey(key::isEditable))
            ++s.selectedLocked;
    return s;
}

// The first switch settles the commands that depend on the note list and the columns, the second
// those that depend on the text state. An action with a case in neither comes out with passedOn
// set.
MenuItemValidation validateUserInterfaceItem(WindowAction a, const MenuValidationState& s) {
    // At least one note selected is what lets the note list remove.
    const bool canRemove = s.selectedNotes > 0;
    switch (a) {
        case WindowAction::ToggleEditableVisibility:
            return checkedIf(s.segmentSelected[0]);
        case WindowAction::ToggleDataCreationVisibility:
            return checkedIf(s.segmentSelected[1]);
        case WindowAction::ToggleDataModificationVisibility:
            return checkedIf(s.segmentSelected[2]);
        case WindowAction::CopyNote:
        case WindowAction::CopyNoteTextOnly:
        case WindowAction::DuplicateNote:
            return enabledIf(canRemove);
        case WindowAction::RemoveNote:
            // Copying and duplicating accept several notes, removing just one: with three
            // selected, CopyNote is enabled and RemoveNote is not.
            return enabledIf(canRemove && s.selectedNotes == 1);
        case WindowAction::PrevNote:
            return enabledIf(s.canSelectPrevious);
        case WindowAction::NextNote:
            return enabledIf(s.canSelectNext);
        // This item stays enabled and only its title changes. The first selected note decides: if
        // it is locked and two others are not, the title offers to allow editing.
        case WindowAction::PreventEditing: {
            MenuItemValidation v;
            // With nothing selected the item reads as for a new note, which is editable.
            const bool editable = s.firstSelectedIsEditable.value_or(true);
            v.title = std::string(editable ? kPreventEditingTitle : kAllowEditingTitle);
            return v;
        }
        case WindowAction::MakePlainText:
            // The editor shows one note, and a locked one keeps its text.
            return enabledIf(s.selectedNotes == 1 && s.firstSelectedIsEditable.value_or(false));
        case WindowAction::SetSelectedNotesEditable:
            // A mixed selection enables both lock commands: with three notes of which one is
            // locked, 1 > 0 here and 3 > 1 below. With nothing selected both counts are 0 and
            // neither is enabled.
            return enabledIf(s.selectedLocked > 0);
        case WindowAction::SetSelectedNotesNotEditable:
            return enabledIf(s.selectedNotes > s.selectedLocked);
        default:
            break;
    }
    const TextCursorState& t = s.text;
    // The characters and paragraphs of a locked note (or of no note) stay as they are.
    const bool edit = t.editable;
    using List = TextCursorState::List;
    switch (a) {
        case WindowAction::Bold:
            return enabledAndCheckedIf(edit, t.bold);
        case WindowAction::Italic:
            return enabledAndCheckedIf(edit, t.italic);
        case WindowAction::Underline:
            return enabledAndCheckedIf(edit, t.underline);
        case WindowAction::Strikethrough:
            return enabledAndCheckedIf(edit, t.strikethrough);
        case WindowAction::AlignLeft:
            // Natural alignment reads as the writing direction's start.
            return enabledAndCheckedIf(edit, t.alignment == TextAlignment::Left ||
                                                 (t.alignment == TextAlignment::Natural && !t.rightToLeft));
        case WindowAction::AlignCenter:
            return enabledAndCheckedIf(edit, t.alignment == TextAlignment::Center);
        case WindowAction::AlignRight:
            return enabledAndCheckedIf(edit, t.alignment == TextAlignment::Right ||
                                                 (t.alignment == TextAlignment::Natural && t.rightToLeft));
        case WindowAction::Justify:
            return enabledAndCheckedIf(edit, t.alignment == TextAlignment::Justified);
        // The paragraph's own direction, one of the three: natural until one is set.
        case WindowAction::NaturalDirection:
            // Tests direction, not rightToLeft: a natural paragraph of Hebrew text has rightToLeft
            // set, yet the natural item is the one checked here, while natural alignment checks
            // AlignRight above.
            return enabledAndCheckedIf(edit, t.direction == WritingDirection::Natural);
        case WindowAction::LeftToRight:
            return enabledAndCheckedIf(edit, t.direction == WritingDirection::LeftToRight);
        case WindowAction::RightToLeft:
            return enabledAndCheckedIf(edit, t.direction == WritingDirection::RightToLeft);
        case WindowAction::LineSpacingSingle:
        case WindowAction::LineSpacingOneAndAQuarter:
        case WindowAction::LineSpacingOneAndAHalf:
        case WindowAction::LineSpacingDouble:
            // The tolerance absorbs floating-point error in the stored multiple: 1.152 still
            // checks the 1.15 item, while 1.2 checks none of the four.
            return enabledAndCheckedIf(edit, std::abs(t.lineSpacing - lineSpacingOfAction(a)) < 0.005);
        case WindowAction::BulletedList:
            return enabledAndCheckedIf(edit, t.list == List::Bulleted);
        case WindowAction::NumberedList:
            return enabledAndCheckedIf(edit, t.list == List::Numbered);
        case WindowAction::Checklist:
            return enabledAndCheckedIf(edit, t.list == List::Checklist);
        case WindowAction::FontBigger:
        case WindowAction::FontSmaller:
        case WindowAction::TextColor:
        case WindowAction::HighlightColor:
        case WindowAction::ShowFonts:
        case WindowAction::Indent:
        case WindowAction::Outdent:
        case WindowAction::InsertTable:
            return enabledIf(edit);
        case WindowAction::InsertRowAbove:
        case WindowAction::InsertRowBelow:
        case WindowAction::InsertColumnBefore:
        case WindowAction::InsertColumnAfter:
        case WindowAction::DeleteRow:
        case WindowAction::DeleteColumn:
        case WindowAction::DeleteTable:
            return enabledIf(edit && t.inTable);
        case WindowAction::EditLink:
            // Does not ask for onLink, unlike the two link items below, so it is also enabled on
            // text without a link.
            return enabledIf(edit);
        case WindowAction::RemoveLink:
            return enabledIf(edit && t.onLink);
        case WindowAction::OpenLink:
            // Following a link changes nothing: a locked note's links open too.
            return enabledIf(t.onLink);
        case WindowAction::ZoomIn:
            // Disabled at the bound itself, where nextZoom would clamp and return the same factor.
            return enabledIf(t.zoom < kMaximumZoom);
        case WindowAction::ZoomOut:
            return enabledIf(t.zoom > kMinimumZoom);
        case WindowAction::ZoomReset:
            return enabledIf(t.zoom != 1);
        default:
            break;
    }
    MenuItemValidation v;
    // enabled is still true here by default, so the caller must look at passedOn first and not
    // take this for a decision.
    v.passedOn = true;
    return v;
}

}  // namespace quillet
