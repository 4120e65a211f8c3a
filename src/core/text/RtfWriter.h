#pragma once

// Writing styled text as the macOS text system writes it, so that TextEdit and the macOS release
// open what we write: RTF (header with \cocoartf, font table, colour table with its expanded
// table, \uc0\u escapes, paragraphs ending in backslash-newline) and RTFD (the same RTF with
// \NeXTGraphic attachments, plus one file per attachment).

#include <filesystem>
#include <string>

#include "core/text/AttributedText.h"
#include "core/text/RtfReader.h"
#include "core/text/Rtfd.h"
#include "core/value/Value.h"

namespace quillet {

// Plain RTF. PNG and JPEG pictures go in as \pict groups (as Word and LibreOffice write them);
// other attachments are left out, as the text system's RTF leaves them out.
Bytes writeRtf(const AttributedText& text);
// The same bytes from shared styles (large texts: no CharAttributes per run).
Bytes writeRtf(const SharedStyleText& text);

// RTFD contents: TXT.rtf with each attachment as a \NeXTGraphic reference, and one file per
// attachment under a unique, safe name (the name the text gives, made safe and unique).
RtfdContents rtfdContentsFromAttributedText(const AttributedText& text);

// Flattened RTFD bytes (a note body).
Bytes writeFlattenedRtfd(const AttributedText& text);

// An .rtfd package folder on disk.
bool writeRtfdPackage(const AttributedText& text, const std::filesystem::path& folder,
                      std::string* error = nullptr);

}  // namespace quillet
