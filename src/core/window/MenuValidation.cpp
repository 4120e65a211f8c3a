/*
 * Maps action names to WindowAction values and back, and decides how a menu or toolbar item should
 * look. The caller takes the note list's part of the state with ofNotes, fills in the column
 * segments itself, and passes the snapshot to validateUserInterfaceItem. That function reads
 * nothing but its two arguments, so its answer is only as fresh as the snapshot.
 */
#include "core/window/MenuValidation.h"

#include <utility>

#include "core/model/ArrayController.h"
#include "core/storage/Records.h"

namespace quillet {

namespace {

// Serves both lookups, so each action and each name may appear once. A new action needs a row here
// as well as a case in the switch; Other has no row, which is why its name is empty.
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
};

// Title and check mark stay unset, so the item keeps those it has.
MenuItemValidation enabledIf(bool enabled) {
    MenuItemValidation v;
    v.enabled = enabled;
    return v;
}

// The item stays enabled by default; only its check mark is decided.
MenuItemValidation checkedIf(bool on) {
    MenuItemValidation v;
    v.checked = on;
    return v;
}

}  // namespace

// The match is exact, including case and the trailing colon: "copyNote" without the colon gives
// Other.
WindowAction windowActionForName(std::string_view name) {
    for (const auto& [a, n] : kNames)
        if (n == name) return a;
    return WindowAction::Other;
}

std::string_view nameOfWindowAction(WindowAction a) {
    for (const auto& [x, n] : kNames)
        if (x == a) return n;
    return {};
}

MenuValidationState MenuValidationState::ofNotes(const ArrayController& notes) {
    MenuValidationState s;
    s.selectedNotes = notes.selectionIndexes().size();
    s.canSelectPrevious = notes.canSelectPrevious();
    s.canSelectNext = notes.canSelectNext();
    auto row = notes.selectionIndex();
    // Left unset when there is no usable row, so that callers can tell no selection from a locked
    // note.
    if (row && *row < notes.arrangedObjects().size())
        s.firstSelectedIsEditable = notes.arrangedObjects()[*row]->boolForKey(key::isEditable);
    for (std::size_t i : notes.selectionIndexes())
        if (i < notes.arrangedObjects().size() && !notes.arrangedObjects()[i]->boolForKey(key::isEditable))
            ++s.selectedLocked;
    return s;
}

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
            // Stricter than copying or duplicating, which accept several notes: removal through
            // this item needs exactly one.
            return enabledIf(canRemove && s.selectedNotes == 1);
        case WindowAction::PrevNote:
            return enabledIf(s.canSelectPrevious);
        case WindowAction::NextNote:
            return enabledIf(s.canSelectNext);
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
            return enabledIf(s.selectedLocked > 0);
        case WindowAction::SetSelectedNotesNotEditable:
            // True when at least one selected note is not locked. With 5 selected and 2 locked,
            // both this item and its opposite are enabled; with none selected, 0 > 0 disables it.
            return enabledIf(s.selectedNotes > s.selectedLocked);
        case WindowAction::Other:
            break;
    }
    // enabled is still true here, so the caller has to look at passedOn before relying on it.
    MenuItemValidation v;
    v.passedOn = true;
    return v;
}

}  // namespace quillet
