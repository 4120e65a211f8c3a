#pragma once

// The pasteboards on QClipboard.
//
// Types map to MIME types: the plain-text type is "text/plain", RTF "text/rtf", flat RTFD
// "application/x-quillet-rtfd", HTML, PNG and TIFF their standard types, and any other type T
// "application/x-quillet-T". While the clipboard holds what this pasteboard put there, its
// declared types and data are answered as written (a declared type without data yet reads as
// none, as the clipboard cannot carry it); once another program or pasteboard takes the
// clipboard, the change count goes up and the clipboard's own formats are read.

#include <QClipboard>
#include <QObject>
#include <QString>
#include <map>

#include "core/platform/Pasteboard.h"

namespace quillet::gui {

QString mimeTypeForPasteboardType(std::string_view type);
// The pasteboard type of a MIME type; empty for a MIME type no pasteboard type maps to.
std::string pasteboardTypeForMimeType(const QString& mime);

class ClipboardPasteboard : public Pasteboard {
  public:
    explicit ClipboardPasteboard(QClipboard::Mode mode = QClipboard::Clipboard);
    ~ClipboardPasteboard() override;

    std::int64_t declareTypes(const std::vector<std::string>& types) override;
    std::int64_t clearContents() override;
    bool setData(std::string_view type, Bytes data) override;
    std::vector<std::string> types() const override;
    std::optional<Bytes> dataForType(std::string_view type) const override;
    std::int64_t changeCount() const override { return changeCount_; }

    // True while the clipboard holds what this pasteboard last put there.
    bool ownsClipboard() const;

  private:
    void publish();
    void clipboardChanged(QClipboard::Mode mode);
    void forgetAfterForeignChange();

    QClipboard::Mode mode_;
    QObject context_;
    quint64 token_;
    std::vector<std::string> types_;
    std::map<std::string, Bytes, std::less<>> data_;
    std::int64_t changeCount_ = 0;
};

// The find pasteboard: one search text (and its options) for the whole application, kept in
// the process. Where the desktop has a find buffer the text is also put there and taken back
// from it when another program changes it.
class FindClipboard : public HeadlessPasteboard {
  public:
    FindClipboard();
    ~FindClipboard() override;

    bool setData(std::string_view type, Bytes data) override;

  private:
    void findBufferChanged();
    QObject context_;
    bool mirror_ = false;
    bool writing_ = false;
};

}  // namespace quillet::gui
