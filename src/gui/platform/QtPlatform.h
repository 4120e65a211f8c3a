#pragma once

// One of each Qt platform service, made in one place by the application once its QApplication
// exists. installShared() makes them the process's pasteboards, text measurer, font manager and
// image codec; a document gets the rest through documentContext() and attach().
//
//     QtPlatform platform;
//     platform.installShared();
//     auto doc = std::make_unique<Document>(platform.documentContext());
//     platform.attach(*doc);
//     // the document's window (a QWidget and a DocumentWindow) shows the document's sheets:
//     doc->setWindow(window);
//     QtWindowHandles::addDocumentWindow(window);

#include <memory>

#include "platform/QtAlertPresenter.h"
#include "platform/QtFonts.h"
#include "platform/QtImageCodec.h"
#include "platform/QtMainQueue.h"
#include "platform/QtPanelPresenter.h"
#include "platform/QtPasteboard.h"
#include "platform/QtWorkspace.h"
#include "storage/Document.h"

namespace quillet::gui {

class QtPlatform {
  public:
    QtPlatform();
    // Puts the process's headless services back if they are still this platform's.
    ~QtPlatform();
    QtPlatform(const QtPlatform&) = delete;
    QtPlatform& operator=(const QtPlatform&) = delete;

    void installShared();
    DocumentContext documentContext();
    // The pasteboard, panels and font manager of this platform for `document`.
    void attach(Document& document);

    QtMainQueue mainQueue;
    QtAlertPresenter alerts;
    QtPanelPresenter panels;
    QtWorkspace workspace;
    std::shared_ptr<QtPasteboard> generalPasteboard = std::make_shared<QtPasteboard>();
    std::shared_ptr<QtFindPasteboard> findPasteboard = std::make_shared<QtFindPasteboard>();
    std::shared_ptr<QtTextMeasurer> textMeasurer = std::make_shared<QtTextMeasurer>();
    std::shared_ptr<QtFontManager> fontManager = std::make_shared<QtFontManager>();
    std::shared_ptr<QtImageCodec> imageCodec = std::make_shared<QtImageCodec>();

  private:
    bool installed_ = false;
};

}  // namespace quillet::gui
