#pragma once

// A note's text on the clipboard and in drags: our own flattened RTFD first (nothing lost), then
// the forms other applications read (RTF for word processors, HTML for browsers and mail, PNG
// for a note that is one image, plain text), and the reverse for what is pasted.

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

#include "core/text/AttributedText.h"
#include "core/text/Body.h"

class QMimeData;

namespace quillet::gui {

// The flattened RTFD of a note body (what the other platform's pasteboard type
// com.apple.flat-rtfd holds).
inline const QString kMimeTypeRtfd = QStringLiteral("application/x-quillet-rtfd");

// What a paste would take from the data, in order of preference.
enum class MimeContent { None, Rtfd, Rtf, Html, Image, Files, PlainText };
MimeContent bestMimeContent(const QMimeData& data);

// New mime data for `text`; `rtfdBody` is its flattened RTFD (written from `text` when empty).
QMimeData* mimeDataForNote(const quillet::AttributedText& text, std::span<const std::uint8_t> rtfdBody);

// The styled text of what was copied or dropped; none when nothing usable is offered. Local files
// become attachments; images become a PNG attachment; plain text gets the default attributes.
// `typing` is the style of where it lands: HTML that sets no font or size takes its family and
// size (as plain text does), rather than the toolkit's.
std::optional<quillet::AttributedText> attributedTextFromMimeData(
    const QMimeData& data, const quillet::CharAttributes& typing = quillet::defaultCharAttributes());

}  // namespace quillet::gui
