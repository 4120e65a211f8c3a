#pragma once

// The preference keys and the defaults registered at every start.

#include <cstdint>
#include <string_view>

#include "core/model/NotePreferences.h"
#include "core/value/Value.h"

namespace quillet {

namespace prefs {
inline constexpr std::string_view kNotifyUpdate = "notifyUpdate";
inline constexpr std::string_view kLastVersionUsedToUpdatePref = "lastVersionUsedToUpdatePref";
inline constexpr std::string_view kStartupActionTag = "StartupActionTag";
inline constexpr std::string_view kStartupSelectedDoc = "StartupSelectedDoc";
inline constexpr std::string_view kTableFontFamily = "tableFontFamily";
inline constexpr std::string_view kTableFontSize = "tableFontSize";
inline constexpr std::string_view kTableFontBold = "tableFontBold";
inline constexpr std::string_view kTableFontItalic = "tableFontItalic";
inline constexpr std::string_view kStartWithRuler = "StartWithRuler";
inline constexpr std::string_view kStartWithSpelling = "StartWithSpelling";
// kNewNoteFont*: core/model/NotePreferences.h
inline constexpr std::string_view kTableSortCompare = "tableSortCompare";
// Written by the application, never registered: absent until then.
inline constexpr std::string_view kStartupSelectedDocPath = "StartupSelectedDocPath";
inline constexpr std::string_view kStartupSelectedDocBookmark = "StartupSelectedDocBookmark";
inline constexpr std::string_view kLastCheckDateForUpdate = "lastCheckDateForUpdate";
}  // namespace prefs

// The start-up actions (StartupActionTag).
enum StartupAction : std::int32_t {
    kStartupNewDocument = 0,     // a second after launching, a new document unless one is open
    kStartupOpenDialog = 1,      // a second after launching, the open dialog unless one is open
    kStartupOpenDialogNow = 2,   // the open dialog at once
    kStartupOpenSelectedDoc = 3  // the start-up document chosen in the preferences
};

// Release number of this application (the one written into documents) and its name.
inline constexpr std::int32_t kQuilletReleaseNumber = 40000;
inline constexpr std::string_view kQuilletAppName = "Quillet";

// A new map with the fifteen registered defaults, in their order and with their kinds.
RecordPtr registeredDefaults();

}  // namespace quillet
