/*
 * Lends one set of Qt services to the process-wide slots and to single documents, and on
 * destruction empties the slots that still hold them.
 */
#include "platform/QtPlatform.h"

namespace quillet::gui {

QtPlatform::QtPlatform() = default;

QtPlatform::~QtPlatform() {
    // Without installShared() no slot was filled from here. A slot that has since been given
    // another object fails its address comparison below and keeps that object.
    if (!installed_) return;
    if (&Pasteboard::general() == generalPasteboard.get()) Pasteboard::setGeneral(nullptr);
    if (&Pasteboard::find() == findPasteboard.get()) Pasteboard::setFind(nullptr);
    if (&TextMeasurer::shared() == textMeasurer.get()) TextMeasurer::setShared(nullptr);
    if (&FontManager::shared() == fontManager.get()) FontManager::setShared(nullptr);
    if (&ImageCodec::shared() == imageCodec.get()) ImageCodec::setShared(nullptr);
}

void QtPlatform::installShared() {
    Pasteboard::setGeneral(generalPasteboard);
    Pasteboard::setFind(findPasteboard);
    TextMeasurer::setShared(textMeasurer);
    FontManager::setShared(fontManager);
    ImageCodec::setShared(imageCodec);
    installed_ = true;
}

DocumentContext QtPlatform::documentContext() {
    return DocumentContext{mainQueue, alerts, workspace, {}};
}

void QtPlatform::attach(Document& document) {
    document.setPasteboard(generalPasteboard.get());
    document.setPanels(&panels);
    document.setFontManager(fontManager.get());
}

}  // namespace quillet::gui
