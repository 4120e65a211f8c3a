#pragma once

// Which of the document window's menu and toolbar items are enabled, and the titles and check
// marks some of them carry, decided from a snapshot of the window's state. The window maps
// its actions onto WindowAction (or looks them up by their action names) and asks each time a
// menu is about to show or the toolbar is validated.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/text/AttributedText.h"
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
    // The Format menu: on the text of the note the editor shows.
    Bold,
    Italic,
    Underline,
    Strikethrough,
    FontBigger,
    FontSmaller,
    TextColor,
    HighlightColor,
    ShowFonts,
    AlignLeft,
    AlignCenter,
    AlignRight,
    Justify,
    NaturalDirection,
    LeftToRight,
    RightToLeft,
    LineSpacingSingle,
    LineSpacingOneAndAQuarter,  // 1.15
    LineSpacingOneAndAHalf,
    LineSpacingDouble,
    Indent,
    Outdent,
    BulletedList,
    NumberedList,
    Checklist,
    InsertTable,
    InsertRowAbove,
    InsertRowBelow,
    InsertColumnBefore,
    InsertColumnAfter,
    DeleteRow,
    DeleteColumn,
    DeleteTable,
    EditLink,
    RemoveLink,
    OpenLink,
    // The View menu's zoom of the editor (the view only, never the note).
    ZoomIn,
    ZoomOut,
    ZoomReset,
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
inline constexpr std::string_view toggleBold = "toggleBold:";
inline constexpr std::string_view toggleItalic = "toggleItalic:";
inline constexpr std::string_view toggleUnderline = "toggleUnderline:";
inline constexpr std::string_view toggleStrikethrough = "toggleStrikethrough:";
inline constexpr std::string_view makeFontBigger = "makeFontBigger:";
inline constexpr std::string_view makeFontSmaller = "makeFontSmaller:";
inline constexpr std::string_view chooseTextColor = "chooseTextColor:";
inline constexpr std::string_view chooseHighlightColor = "chooseHighlightColor:";
inline constexpr std::string_view showFonts = "showFonts:";
inline constexpr std::string_view alignLeft = "alignLeft:";
inline constexpr std::string_view alignCenter = "alignCenter:";
inline constexpr std::string_view alignRight = "alignRight:";
inline constexpr std::string_view alignJustified = "alignJustified:";
inline constexpr std::string_view writingDirectionNatural = "writingDirectionNatural:";
inline constexpr std::string_view writingDirectionLeftToRight = "writingDirectionLeftToRight:";
inline constexpr std::string_view writingDirectionRightToLeft = "writingDirectionRightToLeft:";
inline constexpr std::string_view lineSpacingSingle = "lineSpacingSingle:";
inline constexpr std::string_view lineSpacingOneAndAQuarter = "lineSpacing115:";
inline constexpr std::string_view lineSpacingOneAndAHalf = "lineSpacingOneAndAHalf:";
inline constexpr std::string_view lineSpacingDouble = "lineSpacingDouble:";
inline constexpr std::string_view indent = "indent:";
inline constexpr std::string_view outdent = "outdent:";
inline constexpr std::string_view toggleBulletedList = "toggleBulletedList:";
inline constexpr std::string_view toggleNumberedList = "toggleNumberedList:";
inline constexpr std::string_view toggleChecklist = "toggleChecklist:";
inline constexpr std::string_view insertTable = "insertTable:";
inline constexpr std::string_view insertRowAbove = "insertRowAbove:";
inline constexpr std::string_view insertRowBelow = "insertRowBelow:";
inline constexpr std::string_view insertColumnBefore = "insertColumnBefore:";
inline constexpr std::string_view insertColumnAfter = "insertColumnAfter:";
inline constexpr std::string_view deleteRow = "deleteRow:";
inline constexpr std::string_view deleteColumn = "deleteColumn:";
inline constexpr std::string_view deleteTable = "deleteTable:";
inline constexpr std::string_view editLink = "editLink:";
inline constexpr std::string_view removeLink = "removeLink:";
inline constexpr std::string_view openLink = "openLink:";
inline constexpr std::string_view zoomIn = "zoomIn:";
inline constexpr std::string_view zoomOut = "zoomOut:";
inline constexpr std::string_view zoomReset = "zoomReset:";
}  // namespace action

// The line-height multiple a line-spacing item sets; 0 for any other action.
double lineSpacingOfAction(WindowAction action);

// WindowAction::Other for a name not listed above.
WindowAction windowActionForName(std::string_view name);
// The empty string for Other.
std::string_view nameOfWindowAction(WindowAction action);

// The titles of the editing-lock item.
inline constexpr std::string_view kPreventEditingTitle = QUILLET_TEXT("Menu", "Prevent Editing");
inline constexpr std::string_view kAllowEditingTitle = QUILLET_TEXT("Menu", "Allow Editing");

// What the Format menu is decided from: the editor and the text at its cursor.
struct TextCursorState {
    // The editor shows one note that may be edited.
    bool editable = false;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikethrough = false;
    TextAlignment alignment = TextAlignment::Natural;
    // The paragraph's own writing direction (natural: none of its own), and the one it is
    // written in (a natural paragraph's follows its first strong character).
    WritingDirection direction = WritingDirection::Natural;
    bool rightToLeft = false;
    double lineSpacing = 1;  // the paragraph's line-height multiple (1: single)
    enum class List : std::uint8_t { None, Bulleted, Numbered, Checklist };
    List list = List::None;
    bool inTable = false;
    // The cursor stands in a link (or the selection is one).
    bool onLink = false;
    // The editor's zoom, as a factor of the text's own size.
    double zoom = 1;
};

// The zoom factors the View menu steps through.
inline constexpr double kMinimumZoom = 0.5;
inline constexpr double kMaximumZoom = 4;
// The next zoom factor in or out from `zoom` (steps of a tenth up to double size, of a half
// beyond), held within the bounds.
double nextZoom(double zoom, bool in);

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
    TextCursorState text;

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
