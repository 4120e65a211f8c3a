#pragma once

// A note body whatever it holds: flattened RTFD (what the macOS release stores), RTF, or plain
// text (what imports of other writers may have stored). Entry points for the editor, search,
// import and export.

#include <filesystem>
#include <optional>
#include <string>

#include "core/text/AttributedText.h"
#include "core/text/Rtfd.h"
#include "core/value/Value.h"

namespace quillet {

enum class BodyKind { Empty, FlattenedRtfd, Rtf, PlainText };

BodyKind bodyKind(ByteView body);

// The styled text of a body. Nothing when the body is flattened RTFD whose structure is invalid
// or that has no TXT.rtf (such a body holds no text). An empty body gives empty text.
std::optional<AttributedText> attributedTextFromBody(ByteView body);

// The body as an RTF file: the bytes writeRtf gives for attributedTextFromBody, but each
// distinct style is held once, so that large bodies export in bounded memory. Nothing when
// attributedTextFromBody gives nothing.
std::optional<Bytes> rtfOfBody(ByteView body);

// The characters of a body, attachments as U+FFFC, without building styles (fast: search uses
// it on every note). Empty when the body cannot be decoded. Same characters as
// attributedTextFromBody, less hidden text.
std::u16string plainTextOfBody(ByteView body);

// The styled text of RTFD contents (attachments resolved by name).
AttributedText attributedTextFromRtfd(const RtfdContents& contents);

// Whether the bytes are UTF-8 throughout (no overlong forms, no surrogates).
bool isValidUtf8(ByteView bytes);

// Plain-text file bytes: UTF-8 (optional BOM), UTF-16 with a BOM, else Mac Roman.
std::u16string decodePlainText(ByteView bytes);

// The attributes text without styles gets (the text system's default, Helvetica 12).
CharAttributes defaultCharAttributes();

// Reads an .rtf, .txt/.text, flattened-RTFD file or .rtfd package folder (by content, and by
// extension for plain text). Fails with a reason for unreadable or unknown files.
std::optional<AttributedText> readTextDocument(const std::filesystem::path& path,
                                               std::string* error = nullptr);
// The characters of readTextDocument's text (attachments as U+FFFC), without building styles;
// the same failures.
std::optional<std::u16string> readTextDocumentPlainText(const std::filesystem::path& path,
                                                        std::string* error = nullptr);

// The body an imported .txt, .text, .rtf or .rtfd (folder or flattened file) is stored as:
// flattened RTFD. RTF and package contents are kept byte for byte; plain text is written as RTF.
std::optional<Bytes> rtfdBodyFromImportedFile(const std::filesystem::path& path,
                                              std::string* error = nullptr);

}  // namespace quillet
