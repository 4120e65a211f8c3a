#pragma once

// The core names a window by an opaque handle (for a document, the address of its
// DocumentWindow). A window registers its handle here so that sheets find the widget to attach
// to; the entry goes when the widget is destroyed.

#include "core/model/DocumentWindow.h"

class QWidget;

namespace quillet::gui {

class WindowHandles {
  public:
    // For a widget that is also its document's DocumentWindow: registers the handle the document
    // hands to sheets, the address of the DocumentWindow part (not the widget's own address).
    template <typename W>
    static void addDocumentWindow(W* window) {
        add(static_cast<const DocumentWindow*>(window), window);
    }

    // Registers (or re-registers) `widget` as the window behind `handle`. Null `widget` removes it.
    static void add(const void* handle, QWidget* widget);
    static void remove(const void* handle);
    // The top-level widget of the window registered for `handle`; null for null or unknown handles.
    static QWidget* widgetForHandle(const void* handle);
};

}  // namespace quillet::gui
