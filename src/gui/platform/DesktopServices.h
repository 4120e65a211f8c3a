#pragma once

// One of each Qt platform service, made in one place by the application once its QApplication
// exists. installShared() makes them the process's pasteboards, text measurer, font manager and
// image codec; a document gets the rest through documentContext() and attach().
//
//     DesktopServices platform;
//     platform.installShared();
//     auto doc = std::make_unique<DocumentSession>(platform.documentContext());
//     platform.attach(*doc);
//     // the document's window (a QWidget and a DocumentWindow) shows the document's sheets:
//     doc->setWindow(window);
//     WindowHandles::addDocumentWindow(window);

#include <memory>

#include "core/model/DocumentSession.h"
#include "gui/platform/ClipboardPasteboard.h"
#include "gui/platform/DesktopWorkspace.h"
#include "gui/platform/EventLoopQueue.h"
#include "gui/platform/FileDialogPanels.h"
#include "gui/platform/ImageReaderCodec.h"
#include "gui/platform/MessageBoxAlerts.h"
#include "gui/platform/SystemFileWatcher.h"
#include "gui/platform/SystemFonts.h"

namespace quillet::gui {

class DesktopServices {
  public:
    DesktopServices();
    // Puts the process's headless services back if they are still this platform's.
    ~DesktopServices();
    DesktopServices(const DesktopServices&) = delete;
    DesktopServices& operator=(const DesktopServices&) = delete;

    void installShared();
    DocumentContext documentContext();
    // The pasteboard, panels and font manager of this platform for `document`.
    void attach(DocumentSession& document);

    EventLoopQueue mainQueue;
    MessageBoxAlerts alerts;
    FileDialogPanels panels;
    DesktopWorkspace workspace;
    SystemFileWatcher fileWatcher;
    std::shared_ptr<ClipboardPasteboard> generalPasteboard = std::make_shared<ClipboardPasteboard>();
    std::shared_ptr<FindClipboard> findPasteboard = std::make_shared<FindClipboard>();
    std::shared_ptr<FontMetricsMeasurer> textMeasurer = std::make_shared<FontMetricsMeasurer>();
    std::shared_ptr<SystemFonts> fontManager = std::make_shared<SystemFonts>();
    std::shared_ptr<ImageReaderCodec> imageCodec = std::make_shared<ImageReaderCodec>();

  private:
    bool installed_ = false;
};

}  // namespace quillet::gui
