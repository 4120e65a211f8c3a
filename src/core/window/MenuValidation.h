#pragma once

// Which of the document window's menu and toolbar items are enabled, and the titles and check
// marks some of them carry, decided from a snapshot of the window's state. The window maps
// its actions onto WindowAction (or looks them up by their action names) and asks each time a
// menu is about to show or the toolbar is validated.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "core/util/Message.h"

namespace quillet {

class ArrayController;

enum class WindowAction {
    ToggleEditableVisibility,
    ToggleDataCreationVisibility,
    ToggleDataModificationVisibility,
    CopyNote,
    CopyNoteTextOnly,
    DuplicateNote,
    RemoveNote,
    PrevNote,
    NextNote,
    PreventEditing,
    MakePlainText,
    SetSelectedNotesEditable,
    SetSelectedNotesNotEditable,
    // Any other command of the window: not decided here.
    Other,
};

// The action names, as the window's menus and toolbar items are wired.
namespace action {
inline constexpr std::string_view toggleEditableVisibility = "toggleEditableVisibility:";
inline constexpr std::string_view toggleDataCreationVisibility = "toggleDataCreationVisibility:";
inline constexpr std::string_view toggleDataModificationVisibility = "toggleDataModificationVisibility:";
inline constexpr std::string_view copyNote = "copyNote:";
inline constexpr std::string_view copyNoteTextOnly = "copyNoteTextOnly:";
inline constexpr std::string_view duplicateNote = "duplicateNote:";
inline constexpr std::string_view removeNote = "removeNote:";
inline constexpr std::string_view prevNote = "prevNote:";
inline constexpr std::string_view nextNote = "nextNote:";
inline constexpr std::string_view preventEditing = "preventEditing:";
inline constexpr std::string_view makePlainText = "makePlainText:";
inline constexpr std::string_view setSelectedNotesEditable = "setSelectedNotesEditable:";
inline constexpr std::string_view setSelectedNotesNotEditable = "setSelectedNotesNotEditable:";
}  // namespace action

// WindowAction::Other for a name not listed above.
WindowAction windowActionForName(std::string_view name);
// The empty string for Other.
std::string_view nameOfWindowAction(WindowAction action);

// The titles of the editing-lock item.
inline constexpr std::string_view kPreventEditingTitle = QUILLET_TEXT("Menu", "Prevent Editing");
inline constexpr std::string_view kAllowEditingTitle = QUILLET_TEXT("Menu", "Allow Editing");

struct MenuValidationState {
    std::size_t selectedNotes = 0;
    bool canSelectPrevious = false;
    bool canSelectNext = false;
    // isEditable of the first selected note; none when nothing is selected.
    std::optional<bool> firstSelectedIsEditable;
    // How many of the selected notes are locked.
    std::size_t selectedLocked = 0;
    // The column-visibility control: 0 editable, 1 creation date, 2 modification date.
    std::array<bool, 3> segmentSelected{};

    // The note list's part of the state (the segments are left as they are).
    static MenuValidationState ofNotes(const ArrayController& notes);
};

struct MenuItemValidation {
    bool enabled = true;
    std::optional<std::string> title;  // none: keep the item's title
    std::optional<bool> checked;       // none: keep the item's state
    // Not an action decided here: the window applies its own rules (undo, save, ...).
    bool passedOn = false;

    bool operator==(const MenuItemValidation&) const = default;
};

MenuItemValidation validateUserInterfaceItem(WindowAction action, const MenuValidationState& state);

}  // namespace quillet
