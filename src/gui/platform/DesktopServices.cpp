/*
 * Installs one set of Qt services as the process's shared ones, passes services on to documents,
 * and on destruction withdraws the shared ones still in place.
 */
#include "gui/platform/DesktopServices.h"

namespace quillet::gui {

DesktopServices::DesktopServices() = default;

DesktopServices::~DesktopServices() {
    if (!installed_) return;
    // Each slot is compared by address first, so a service installed later by someone else is not
    // withdrawn here.
    if (&Pasteboard::general() == generalPasteboard.get()) Pasteboard::setGeneral(nullptr);
    if (&Pasteboard::find() == findPasteboard.get()) Pasteboard::setFind(nullptr);
    if (&TextMeasurer::shared() == textMeasurer.get()) TextMeasurer::setShared(nullptr);
    if (&FontManager::shared() == fontManager.get()) FontManager::setShared(nullptr);
    if (&ImageCodec::shared() == imageCodec.get()) ImageCodec::setShared(nullptr);
}

void DesktopServices::installShared() {
    Pasteboard::setGeneral(generalPasteboard);
    Pasteboard::setFind(findPasteboard);
    TextMeasurer::setShared(textMeasurer);
    FontManager::setShared(fontManager);
    ImageCodec::setShared(imageCodec);
    installed_ = true;
}

DocumentContext DesktopServices::documentContext() {
    return DocumentContext{mainQueue, alerts, workspace, {}};
}

void DesktopServices::attach(DocumentSession& document) {
    // Plain pointers keep nothing alive, so this object must outlive the document's use of them.
    document.setPasteboard(generalPasteboard.get());
    document.setPanels(&panels);
    document.setFontManager(fontManager.get());
}

}  // namespace quillet::gui
