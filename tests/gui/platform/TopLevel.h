#pragma once

// Finding the dialogs the platform services put up, and cleaning up after them.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace quillet::gui::test {

// The visible top-level widget of type T, or null.
template <typename T>
T* visibleTopLevel() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible()) return t;
    }
    return nullptr;
}

// Deletes what deleteLater() left behind.
inline void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace quillet::gui::test
