#pragma once

// The core's strings are UTF-8 std::strings; these are the widgets' QStrings made from them.

#include <QString>
#include <string>

namespace quillet::gui {

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

}  // namespace quillet::gui
