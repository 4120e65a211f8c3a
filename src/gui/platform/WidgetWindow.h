#pragma once

// The application logic's view of a top-level widget (the preferences window, for one).

#include <QPointer>
#include <QWidget>

#include "core/platform/Window.h"

namespace quillet::gui {

class WidgetWindow : public Window {
  public:
    explicit WidgetWindow(QWidget* widget) : widget_(widget) {}

    bool isVisible() const override;
    // Centres the window on the screen it is on (the primary one before it was shown).
    void center() override;
    void makeKeyAndOrderFront() override;

    QWidget* widget() const { return widget_; }

  private:
    QPointer<QWidget> widget_;
};

}  // namespace quillet::gui
