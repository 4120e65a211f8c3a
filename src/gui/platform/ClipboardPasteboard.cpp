/*
 * Bridges named pasteboard types to the MIME formats of the system clipboard. A clipboard write
 * rebuilds one QMimeData from types_ and data_ and hands it over stamped with token_; a read first
 * asks ownsClipboard(), which looks for that stamp, and answers from the kept copies or else from
 * the clipboard's own formats. A foreign change drops the copies and raises changeCount_. The find
 * variant keeps its data in HeadlessPasteboard and mirrors just the text to and from the desktop's
 * find buffer.
 */
#include "gui/platform/ClipboardPasteboard.h"

#include <QGuiApplication>
#include <QMimeData>
#include <QVariant>
#include <algorithm>
#include <atomic>

namespace quillet::gui {

namespace {

constexpr const char* kOwnerProperty = "quilletPasteboardToken";
constexpr QLatin1String kPrivatePrefix("application/x-quillet-");

struct Mapping {
    std::string_view type;
    const char* mime;
};
constexpr Mapping kMappings[] = {
    {kPasteboardTypeString, "text/plain"},
    {kPasteboardTypeRTF, "text/rtf"},
    {kPasteboardTypeRTFD, "application/x-quillet-rtfd"},
    {"public.html", "text/html"},
    {"public.png", "image/png"},
    {"public.tiff", "image/tiff"},
};

// Other programs offer RTF under this name too.
constexpr QLatin1String kRTFAlias("application/rtf");

QByteArray toByteArray(const Bytes& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

Bytes toBytes(const QByteArray& a) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(a.constData());
    return Bytes(p, p + a.size());
}

// Starts at 1, since a QMimeData without the property reads as 0 in ownsClipboard() and must match
// no pasteboard. Separate tokens also keep two pasteboards of one process apart.
quint64 nextToken() {
    static std::atomic<quint64> counter{0};
    return ++counter;
}

}  // namespace

QString mimeTypeForPasteboardType(std::string_view type) {
    for (const auto& m : kMappings)
        if (m.type == type) return QString::fromLatin1(m.mime);
    // A type outside the table keeps its name behind the prefix, so "com.example.x" becomes
    // "application/x-quillet-com.example.x" and pasteboardTypeForMimeType() can recover it.
    return kPrivatePrefix + QString::fromUtf8(type.data(), static_cast<qsizetype>(type.size()));
}

std::string pasteboardTypeForMimeType(const QString& mime) {
    for (const auto& m : kMappings)
        if (mime == QLatin1String(m.mime)) return std::string(m.type);
    if (mime == kRTFAlias) return std::string(kPasteboardTypeRTF);
    if (mime.startsWith(QLatin1String("text/plain;"))) return std::string(kPasteboardTypeString);
    // The bare prefix names no type and falls through to the empty answer.
    if (mime.startsWith(kPrivatePrefix) && mime.size() > kPrivatePrefix.size())
        return mime.mid(kPrivatePrefix.size()).toStdString();
    return {};
}

// --- ClipboardPasteboard ---------------------------------------------------------------------------------

ClipboardPasteboard::ClipboardPasteboard(QClipboard::Mode mode) : mode_(mode), token_(nextToken()) {
    // context_ is the receiver because the pasteboard is no QObject; its destruction ends the
    // connection, and with it the use of the captured pointer.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &context_,
                     [this](QClipboard::Mode m) { clipboardChanged(m); });
}

ClipboardPasteboard::~ClipboardPasteboard() = default;

bool ClipboardPasteboard::ownsClipboard() const {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(mode_);
    return mime && mime->property(kOwnerProperty).toULongLong() == token_;
}

void ClipboardPasteboard::forgetAfterForeignChange() {
    types_.clear();
    data_.clear();
    ++changeCount_;
}

void ClipboardPasteboard::clipboardChanged(QClipboard::Mode mode) {
    // Our own writes arrive here too (at once or later, depending on the platform).
    if (mode != mode_ || ownsClipboard()) return;
    forgetAfterForeignChange();
}

void ClipboardPasteboard::publish() {
    auto* mime = new QMimeData;
    // The stamp goes on before setMimeData(), which may emit changed() at once; without it
    // clipboardChanged() would take our own write for a foreign one and clear types_ and data_.
    mime->setProperty(kOwnerProperty, QVariant::fromValue(token_));
    for (const auto& type : types_) {
        auto it = data_.find(type);
        if (it == data_.end()) continue;
        if (type == kPasteboardTypeString) {
            mime->setText(QString::fromUtf8(toByteArray(it->second)));
        } else {
            mime->setData(mimeTypeForPasteboardType(type), toByteArray(it->second));
        }
    }
    // The clipboard takes ownership of the object, so it is not deleted here and each call needs a
    // new one.
    QGuiApplication::clipboard()->setMimeData(mime, mode_);
}

std::int64_t ClipboardPasteboard::declareTypes(const std::vector<std::string>& types) {
    types_.clear();
    data_.clear();
    // Empty names and repeats are dropped, keeping first-seen order: {A, B, A} becomes {A, B}.
    for (const auto& t : types)
        if (!t.empty() && std::find(types_.begin(), types_.end(), t) == types_.end()) types_.push_back(t);
    ++changeCount_;
    publish();
    return changeCount_;
}

std::int64_t ClipboardPasteboard::clearContents() {
    // Declaring nothing still publishes an empty, stamped QMimeData, which displaces another
    // program's content as well.
    return declareTypes({});
}

// Adds or replaces one type and republishes the whole set; the change count stays as it is unless
// a takeover is noticed here. If clipboardChanged() has already cleared both containers, the
// takeover is not counted twice.
bool ClipboardPasteboard::setData(std::string_view type, Bytes data) {
    if (type.empty()) return false;
    // Another program took the clipboard since our declaration: what we declared is gone.
    if (!ownsClipboard() && (!types_.empty() || !data_.empty())) forgetAfterForeignChange();
    if (std::find(types_.begin(), types_.end(), type) == types_.end()) types_.emplace_back(type);
    data_.insert_or_assign(std::string(type), std::move(data));
    publish();
    return true;
}

std::vector<std::string> ClipboardPasteboard::types() const {
    if (ownsClipboard()) return types_;
    std::vector<std::string> out;
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(mode_);
    if (!mime) return out;
    auto add = [&out](std::string t) {
        if (!t.empty() && std::find(out.begin(), out.end(), t) == out.end()) out.push_back(std::move(t));
    };
    if (mime->hasText()) add(std::string(kPasteboardTypeString));
    for (const QString& format : mime->formats()) add(pasteboardTypeForMimeType(format));
    return out;
}

std::optional<Bytes> ClipboardPasteboard::dataForType(std::string_view type) const {
    if (ownsClipboard()) {
        auto it = data_.find(type);
        if (it == data_.end()) return std::nullopt;
        return it->second;
    }
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData(mode_);
    if (!mime) return std::nullopt;
    if (type == kPasteboardTypeString) {
        if (!mime->hasText()) return std::nullopt;
        return toBytes(mime->text().toUtf8());
    }
    QString format = mimeTypeForPasteboardType(type);
    if (!mime->hasFormat(format) && type == kPasteboardTypeRTF) format = kRTFAlias;
    if (!mime->hasFormat(format)) return std::nullopt;
    return toBytes(mime->data(format));
}

// --- FindClipboard -----------------------------------------------------------------------------

FindClipboard::FindClipboard() : mirror_(QGuiApplication::clipboard()->supportsFindBuffer()) {
    if (!mirror_) return;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::findBufferChanged, &context_,
                     [this] { findBufferChanged(); });
}

FindClipboard::~FindClipboard() = default;

bool FindClipboard::setData(std::string_view type, Bytes data) {
    const bool isText = type == kPasteboardTypeString;
    // Decoded here because data is moved from in the next step.
    QString text = isText ? QString::fromUtf8(toByteArray(data)) : QString();
    if (!HeadlessPasteboard::setData(type, std::move(data))) return false;
    if (mirror_ && isText) {
        // The signal may come back during setText(); the flag keeps findBufferChanged() from
        // treating it as foreign. One that comes later is stopped there by the equal text.
        writing_ = true;
        QGuiApplication::clipboard()->setText(text, QClipboard::FindBuffer);
        writing_ = false;
    }
    return true;
}

void FindClipboard::findBufferChanged() {
    if (writing_) return;
    const std::string text = QGuiApplication::clipboard()->text(QClipboard::FindBuffer).toStdString();
    if (stringForType(kPasteboardTypeString) == text) return;
    // Another program's search: its text, with the default options.
    HeadlessPasteboard::declareTypes({std::string(kPasteboardTypeString)});
    // The base version is called by name because the override would write the text straight back
    // to the find buffer.
    HeadlessPasteboard::setData(kPasteboardTypeString, Bytes(text.begin(), text.end()));
}

}  // namespace quillet::gui
