#pragma once

// The document window's own keys, in the portable text form Qt and the README use
// ("Ctrl+Shift+N"), and the keys a text field keeps for itself on KDE and GNOME. A command that
// works on notes never takes a text field's key, so a key that edits text in the focused field
// never runs a note command; and no two commands that can be reached at once share a key.

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillet {

struct WindowKey {
    enum class Scope {
        // Anywhere in the window: must leave the text fields' keys alone.
        Window,
        // Only while the note table has the focus.
        NoteTable,
        // Acts on the focused text itself (edit and format commands): may use a text key.
        FocusedText,
    };
    std::string_view command;  // the action's object name
    std::string_view keys;     // "" for none
    Scope scope = Scope::Window;
};

// Every command of the document window that has a key of ours, one row per key (the standard
// File and Edit commands whose key Qt always knows take the desktop's own and are not listed).
std::span<const WindowKey> windowKeys();
// The first key of `command` (the one its menu item shows); empty when it has none.
std::string_view keysForCommand(std::string_view command);
// Every key of `command`, the first one first.
std::vector<std::string_view> allKeysForCommand(std::string_view command);
// Keys the desktop's line and text editors use for editing and moving (delete a word, move by
// word, to the start or end, the clipboard's older keys).
std::span<const std::string_view> textFieldKeys();

// What is wrong with a set of keys: a key given twice where both can be reached at once, or a
// window-wide key that a text field uses. One sentence per fault; empty when there is none.
std::vector<std::string> keyConflicts(std::span<const WindowKey> keys);

}  // namespace quillet
