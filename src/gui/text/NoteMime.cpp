/*
 * Turns note text into clipboard and drag data and turns pasted or dropped data back into note
 * text. Going out, one styled text is written in several forms into a single QMimeData, so the
 * receiver can pick the richest it understands. Coming in, the forms are tried from richest to
 * plainest, and one that cannot be read or yields nothing gives way to the next. A separate check
 * names the preferred form from the offered formats alone, without decoding, so its order has to
 * match that of the reader.
 */
#include "gui/text/NoteMime.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QMimeData>
#include <QStringList>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>

#include <memory>

#include "core/platform/AtomicFile.h"
#include "core/text/Body.h"
#include "core/text/HtmlWriter.h"
#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"
#include "core/text/Rtfd.h"
#include "gui/text/TextBridge.h"

namespace quillet::gui {

namespace {

constexpr std::int64_t kLargestAttachment = std::int64_t(kMaxImportedFileSize);

// The order here is the order in which a paste tries the types.
const QStringList kRtfTypes = {QStringLiteral("text/rtf"), QStringLiteral("application/rtf"),
                               QStringLiteral("text/richtext")};

// Copies the bytes, so the result may outlive `b`.
QByteArray byteArray(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// Borrows the bytes without copying: the QByteArray must outlive the view and stay unchanged,
// which is why callers keep it in a named variable.
ByteView byteView(const QByteArray& b) {
    return ByteView(reinterpret_cast<const std::uint8_t*>(b.constData()), static_cast<std::size_t>(b.size()));
}

std::shared_ptr<const Bytes> sharedBytes(const QByteArray& b) {
    const ByteView v = byteView(b);
    return std::make_shared<const Bytes>(v.begin(), v.end());
}

// Pasted HTML comes from anywhere: its images are taken only from data: addresses inside it,
// never fetched or read from files it names.
class PastedHtmlDocument : public QTextDocument {
  protected:
    // Never hands over to the base class, whose version would open local files. An invalid variant
    // means the image has no data.
    QVariant loadResource(int type, const QUrl& name) override {
        if (type != QTextDocument::ImageResource ||
            name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0)
            return {};
        const QByteArray url = name.toEncoded();
        const qsizetype comma = url.indexOf(',');
        if (comma < 0) return {};
        // Skips the five characters of "data:". In "data:image/png;base64,iVBO" the comma is at
        // 21, so this takes 16 characters, "image/png;base64".
        const QByteArray meta = url.mid(5, comma - 5);
        const QByteArray payload = QByteArray::fromPercentEncoding(url.mid(comma + 1));
        // Without the base64 mark the percent-decoded payload is already the data.
        QByteArray bytes = meta.endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
        // Bytes that do not decode as an image are dropped here; those that do are returned as
        // they came, not re-encoded.
        if (imageFromAttachmentData(bytes).isNull()) return {};
        return bytes;
    }
};

AttributedText imageAttachment(QByteArray bytes, const QString& fileName) {
    AttributedText text;
    Attachment a;
    a.fileName = fileName.toStdString();
    a.data = sharedBytes(bytes);
    text.appendAttachment(std::move(a), defaultCharAttributes());
    text.endParagraphs(ParagraphAttributes{});
    return text;
}

// Gives the offered PNG bytes unchanged when they decode. Otherwise it takes the toolkit's own
// image, then the first image/ format that decodes, and encodes that as PNG.
std::optional<AttributedText> imageFromMimeData(const QMimeData& data) {
    const QByteArray png = data.data(QStringLiteral("image/png"));
    if (!png.isEmpty() && !QImage::fromData(png, "PNG").isNull())
        return imageAttachment(png, QStringLiteral("Pasted Image.png"));
    QImage image;
    if (data.hasImage()) image = qvariant_cast<QImage>(data.imageData());
    for (const QString& format : data.formats()) {
        if (!image.isNull()) break;
        if (format.startsWith(QLatin1String("image/"))) image = QImage::fromData(data.data(format));
    }
    if (image.isNull()) return std::nullopt;
    const QByteArray bytes = encodePng(image);
    if (bytes.isEmpty()) return std::nullopt;
    return imageAttachment(bytes, QStringLiteral("Pasted Image.png"));
}

// Expects a canonical path, since links and ".." are not resolved here. The slash keeps the match
// to whole names: "/dev" and "/dev/null" match, "/devices" does not.
bool isSystemPath(const QString& path) {
    for (const char* root : {"/proc", "/sys", "/dev", "/run"}) {
        const QLatin1String r(root);
        if (path == r || path.startsWith(r + QLatin1Char('/'))) return true;
    }
    return false;
}

// Local files dropped or pasted become attachments, one after the other.
std::optional<AttributedText> filesFromMimeData(const QMimeData& data) {
    AttributedText text;
    for (const QUrl& url : data.urls()) {
        if (!url.isLocalFile()) continue;
        const QFileInfo info(url.toLocalFile());
        // Where the link really leads: what the system makes up (processes, devices, kernel
        // state) is never attached, whatever name reaches it.
        const QString real = info.canonicalFilePath();
        // The canonical path is empty when the file does not exist.
        if (real.isEmpty() || isSystemPath(real)) continue;
        // Only a regular file the user can read, opened without waiting on a pipe. A note body
        // measures its files in 32 bits; far smaller files already make a note unwieldy, so large
        // ones are left out rather than read into memory.
        Bytes bytes;
        std::string error;
        // A file that cannot be read is skipped; the others are still attached.
        if (!readWholeFile(real.toStdString(), bytes, error, nullptr, kLargestAttachment)) continue;
        Attachment a;
        // The name is the one the user picked, not the link's target: "plan.pdf" leading to
        // "/data/a1" is attached as "plan.pdf".
        a.fileName = info.fileName().toStdString();
        a.data = std::make_shared<const Bytes>(std::move(bytes));
        // Shown as the attachment's icon with its name, so the user sees what was taken.
        text.appendAttachment(std::move(a), defaultCharAttributes());
    }
    // With no file taken, none is returned so that the caller can go on to plain text.
    if (text.empty()) return std::nullopt;
    text.endParagraphs(ParagraphAttributes{});
    return text;
}

bool hasAnyImage(const QMimeData& data) {
    if (data.hasImage()) return true;
    for (const QString& format : data.formats()) {
        if (format.startsWith(QLatin1String("image/"))) return true;
    }
    return false;
}

bool hasLocalFiles(const QMimeData& data) {
    if (!data.hasUrls()) return false;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) return true;
    }
    return false;
}

bool hasRtf(const QMimeData& data) {
    for (const QString& t : kRtfTypes) {
        if (data.hasFormat(t)) return true;
    }
    return false;
}

}  // namespace

// Judges by what is offered, so a paste may end up with a later form if the first proves
// unreadable. Files come before plain text because Qt also reports text for data that has only
// URLs.
MimeContent bestMimeContent(const QMimeData& data) {
    if (data.hasFormat(kMimeTypeRtfd)) return MimeContent::Rtfd;
    if (hasRtf(data)) return MimeContent::Rtf;
    if (data.hasHtml()) return MimeContent::Html;
    if (hasAnyImage(data)) return MimeContent::Image;
    if (hasLocalFiles(data)) return MimeContent::Files;
    if (data.hasText()) return MimeContent::PlainText;
    return MimeContent::None;
}

// The caller owns the returned object.
QMimeData* mimeDataForNote(const AttributedText& text, std::span<const std::uint8_t> rtfdBody) {
    auto* mime = new QMimeData;
    const QByteArray rtfd = rtfdBody.empty() ? byteArray(writeFlattenedRtfd(text))
                                             : QByteArray(reinterpret_cast<const char*>(rtfdBody.data()),
                                                          static_cast<qsizetype>(rtfdBody.size()));
    mime->setData(kMimeTypeRtfd, rtfd);
    const QByteArray rtf = byteArray(writeRtf(text));
    mime->setData(QStringLiteral("text/rtf"), rtf);
    mime->setData(QStringLiteral("application/rtf"), rtf);
    mime->setHtml(QString::fromStdString(writeHtml(text)));
    // Only a text that is a single attachment and nothing else is also offered as a picture; the
    // attachment's data may be null.
    if (text.length() == 1 && text.attachments().size() == 1 && text.attachments().front().attachment.data) {
        const Bytes& bytes = *text.attachments().front().attachment.data;
        const QByteArray raw = byteArray(bytes);
        const QImage image = imageFromAttachmentData(raw);
        if (!image.isNull()) {
            // Data that is already PNG goes out byte for byte; other image types are converted.
            mime->setData(QStringLiteral("image/png"),
                          mimeTypeOf(bytes, text.attachments().front().attachment.fileName) == "image/png"
                              ? raw
                              : encodePng(image));
        }
    }
    mime->setText(QString::fromStdU16String(text.text()));
    return mime;
}

std::optional<AttributedText> attributedTextFromMimeData(const QMimeData& data,
                                                         const CharAttributes& typing) {
    if (data.hasFormat(kMimeTypeRtfd)) {
        const QByteArray bytes = data.data(kMimeTypeRtfd);
        // Unreadable RTFD, or RTFD without an RTF part, falls through to the next form.
        if (auto contents = readFlattenedRtfd(byteView(bytes)); contents && contents->rtf)
            return attributedTextFromRtfd(*contents);
    }
    for (const QString& type : kRtfTypes) {
        if (!data.hasFormat(type)) continue;
        const QByteArray bytes = data.data(type);
        // The label alone is not trusted: data that does not look like RTF is passed over for the
        // next type, then for HTML.
        if (looksLikeRtf(byteView(bytes))) return readRtf(byteView(bytes));
    }
    if (data.hasHtml()) {
        PastedHtmlDocument doc;
        // What the HTML does not set comes from where it lands.
        QFont font = doc.defaultFont();
        if (!typing.fontFamily.empty()) font.setFamily(QString::fromStdString(typing.fontFamily));
        // A size of zero or less counts as not given and leaves the document's own.
        if (typing.fontSize > 0) font.setPointSizeF(typing.fontSize);
        doc.setDefaultFont(font);
        doc.setHtml(data.html());
        AttributedText text = attributedTextFromDocument(doc);
        // A copied web image comes as HTML naming an address we do not fetch, with the image
        // beside it: nothing usable from the HTML then.
        if (!text.empty()) return text;
    }
    if (auto image = imageFromMimeData(data)) return image;
    if (auto files = filesFromMimeData(data)) return files;
    if (data.hasText()) return AttributedText(data.text().toStdU16String(), defaultCharAttributes());
    return std::nullopt;
}

}  // namespace quillet::gui
