#include "core/window/WindowKeys.h"

#include <algorithm>
#include <array>

namespace quillet {

namespace {

using Scope = WindowKey::Scope;

// A command with two keys has two rows, its first key first (the one the menu shows). The File,
// Edit and Find commands whose standard key Qt leaves empty without a desktop's platform theme
// (openbox, Xfce, sway) are given theirs here.
constexpr std::array kWindowKeys = {
    WindowKey{"saveDocumentAs", "Ctrl+Shift+S"},
    WindowKey{"terminate", "Ctrl+Q"},
    WindowKey{"orderFrontPreferencesPanel", "Ctrl+,"},
    WindowKey{"showFindPanel", "Ctrl+F"},
    WindowKey{"findNext", "F3"},
    WindowKey{"findNext", "Ctrl+G"},
    WindowKey{"findPrevious", "Shift+F3"},
    WindowKey{"findPrevious", "Ctrl+Shift+G"},
    WindowKey{"findAndReplace", "Ctrl+H"},
    WindowKey{"useSelectionForFind", "Ctrl+Shift+E"},
    WindowKey{"showUserGuide", "F1"},
    WindowKey{"addNewNote", "Ctrl+Shift+N"},
    WindowKey{"addNoteFromFileSelect", "Ctrl+Shift+I"},
    WindowKey{"duplicateNote", "Ctrl+D"},
    // Delete deletes text in a text field; in the table it deletes the selected notes.
    WindowKey{"removeSelectedNotes", "Del", Scope::NoteTable},
    WindowKey{"preventEditing", "Ctrl+L"},
    // Ctrl+M is KDE's Show Menubar, a command of the applications that offer it (their menu bar
    // can be hidden), not a key of the desktop itself: Plasma never takes it from a window. This
    // window's menu bar cannot be hidden, so the key is free here, as in GNOME.
    WindowKey{"makePlainText", "Ctrl+M", Scope::FocusedText},
    WindowKey{"editCategoriesSheet", "Ctrl+Shift+K"},
    WindowKey{"copyNote", "Ctrl+Shift+C"},
    WindowKey{"copyNoteTextOnly", "Ctrl+Alt+C"},
    WindowKey{"prevNote", "Alt+Up"},
    WindowKey{"nextNote", "Alt+Down"},
    WindowKey{"makeToolbarSearchFieldFirstResponder", "Ctrl+Alt+F"},
    WindowKey{"openInfoWindow", "Ctrl+Alt+I"},
    // The Format menu: keys of the focused text, as word processors on KDE and GNOME have them.
    WindowKey{"toggleBold", "Ctrl+B", Scope::FocusedText},
    WindowKey{"toggleItalic", "Ctrl+I", Scope::FocusedText},
    WindowKey{"toggleUnderline", "Ctrl+U", Scope::FocusedText},
    WindowKey{"makeFontBigger", "Ctrl+>", Scope::FocusedText},
    WindowKey{"makeFontSmaller", "Ctrl+<", Scope::FocusedText},
    WindowKey{"alignCenter", "Ctrl+E", Scope::FocusedText},
    WindowKey{"alignRight", "Ctrl+R", Scope::FocusedText},
    WindowKey{"alignJustified", "Ctrl+J", Scope::FocusedText},
    WindowKey{"indent", "Ctrl+]", Scope::FocusedText},
    WindowKey{"outdent", "Ctrl+[", Scope::FocusedText},
    // In the note text Ctrl+K edits the link (the line fields keep it for deleting to the end).
    WindowKey{"editLink", "Ctrl+K", Scope::FocusedText},
    WindowKey{"toggleCheckbox", "Ctrl+Return", Scope::FocusedText},
    // The editor's zoom, wherever the focus is: the view only.
    WindowKey{"zoomIn", "Ctrl++"},
    WindowKey{"zoomOut", "Ctrl+-"},
    WindowKey{"zoomReset", "Ctrl+0"},
};

// QLineEdit and QTextEdit on X11 (KDE and GNOME bindings alike).
constexpr std::array<std::string_view, 24> kTextFieldKeys = {
    "Backspace",  "Del",        "Ctrl+Backspace",  "Ctrl+Del",
    "Ctrl+Left",  "Ctrl+Right", "Ctrl+Shift+Left", "Ctrl+Shift+Right",
    "Home",       "End",        "Ctrl+Home",       "Ctrl+End",
    "Shift+Home", "Shift+End",  "Ctrl+Shift+Home", "Ctrl+Shift+End",
    "Shift+Del",  "Shift+Ins",  "Ctrl+Ins",        "Ctrl+K",
    "Return",     "Tab",        "Shift+Tab",       "Ctrl+Tab",
};

// Symmetric in its arguments, since keyConflicts tests each pair in one order.
bool overlaps(Scope a, Scope b) {
    // The table never has a text cursor, so its keys and the text's own never meet.
    if (a == Scope::NoteTable) return b != Scope::FocusedText;
    if (b == Scope::NoteTable) return a != Scope::FocusedText;
    return true;
}

}  // namespace

std::span<const WindowKey> windowKeys() {
    return kWindowKeys;
}

std::string_view keysForCommand(std::string_view command) {
    // The first row wins if a command is listed twice.
    for (const WindowKey& k : kWindowKeys)
        if (k.command == command) return k.keys;
    return {};
}

std::vector<std::string_view> allKeysForCommand(std::string_view command) {
    std::vector<std::string_view> keys;
    for (const WindowKey& k : kWindowKeys)
        if (k.command == command && !k.keys.empty()) keys.push_back(k.keys);
    return keys;
}

std::span<const std::string_view> textFieldKeys() {
    return kTextFieldKeys;
}

std::vector<std::string> keyConflicts(std::span<const WindowKey> keys) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        const WindowKey& k = keys[i];
        // Commands without a key would otherwise all clash with each other on the empty string.
        if (k.keys.empty()) continue;
        // Starting after i reports a clashing pair once and never compares a row with itself.
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            if (keys[j].keys == k.keys && overlaps(k.scope, keys[j].scope))
                faults.push_back(std::string(k.keys) + " runs both " + std::string(k.command) + " and " +
                                 std::string(keys[j].command));
        }
        const bool textKey =
            std::find(kTextFieldKeys.begin(), kTextFieldKeys.end(), k.keys) != kTextFieldKeys.end();
        // Scope decides here: "Del" is a text key, yet passes for removeSelectedNotes because that
        // row is limited to the note table.
        if (textKey && k.scope == Scope::Window)
            faults.push_back(std::string(k.keys) + " edits text in a field but runs " +
                             std::string(k.command));
    }
    return faults;
}

}  // namespace quillet
