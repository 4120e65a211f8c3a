#pragma once

// The keys of the core's key table as Qt takes them.

#include <QKeySequence>
#include <QList>
#include <string_view>

#include "core/window/WindowKeys.h"

namespace quillet::gui {

// Every key the table gives `command`, the one its menu item shows first; empty when none.
inline QList<QKeySequence> windowShortcuts(std::string_view command) {
    QList<QKeySequence> out;
    for (std::string_view k : allKeysForCommand(command))
        out << QKeySequence(QString::fromLatin1(k.data(), static_cast<qsizetype>(k.size())),
                            QKeySequence::PortableText);
    return out;
}

}  // namespace quillet::gui
