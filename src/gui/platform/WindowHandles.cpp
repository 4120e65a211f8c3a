/*
 * Maps opaque handles to widgets in one process-wide table. A handle serves as a key and is not
 * dereferenced, and each entry keeps its connection to the widget's destroyed signal so that it
 * can be cut again.
 */
#include "gui/platform/WindowHandles.h"

#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>

namespace quillet::gui {

namespace {

struct Entry {
    QPointer<QWidget> widget;
    QMetaObject::Connection onDestroyed;
};

QHash<const void*, Entry>& entries() {
    static QHash<const void*, Entry> map;
    return map;
}

}  // namespace

void WindowHandles::add(const void* handle, QWidget* widget) {
    if (!handle) return;
    // Also cuts the old connection; otherwise the end of the earlier widget would erase the new
    // entry under the same handle.
    remove(handle);
    if (!widget) return;
    Entry e;
    e.widget = widget;
    e.onDestroyed = QObject::connect(widget, &QObject::destroyed, [handle] { entries().remove(handle); });
    entries().insert(handle, e);
}

void WindowHandles::remove(const void* handle) {
    auto it = entries().find(handle);
    if (it == entries().end()) return;
    QObject::disconnect(it->onDestroyed);
    entries().erase(it);
}

QWidget* WindowHandles::widgetForHandle(const void* handle) {
    if (!handle) return nullptr;
    auto it = entries().constFind(handle);
    if (it == entries().constEnd() || !it->widget) return nullptr;
    return it->widget->window();
}

}  // namespace quillet::gui
