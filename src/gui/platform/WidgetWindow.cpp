/*
 * Passes the core's window requests on to the top-level window around a widget. The guarded
 * pointer becomes null when the widget is destroyed, after which isVisible() is false and the
 * other requests do nothing.
 */
#include "gui/platform/WidgetWindow.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace quillet::gui {

bool WidgetWindow::isVisible() const {
    return widget_ && widget_->window()->isVisible();
}

void WidgetWindow::center() {
    if (!widget_) return;
    QWidget* w = widget_->window();
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    w->setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, w->size(), screen->availableGeometry()));
}

void WidgetWindow::makeKeyAndOrderFront() {
    if (!widget_) return;
    QWidget* w = widget_->window();
    // show() alone would leave a minimized window minimized.
    if (w->isMinimized()) w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();
}

}  // namespace quillet::gui
