#pragma once

// The preference keys the note commands read; the application registers their defaults with the
// others (app/AppDefaults.h).

#include <string_view>

namespace quillet::prefs {

inline constexpr std::string_view kNewNoteFontFamily = "newNoteFontFamily";
inline constexpr std::string_view kNewNoteFontSize = "newNoteFontSize";
inline constexpr std::string_view kNewNoteFontBold = "newNoteFontBold";
inline constexpr std::string_view kNewNoteFontItalic = "newNoteFontItalic";

}  // namespace quillet::prefs
