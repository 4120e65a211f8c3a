#pragma once

// Reading RTF as the macOS text system writes it (\cocoartf, expanded colour tables,
// \NeXTGraphic attachments) and as word processors write it (style sheets and other
// destinations skipped, \pict PNG/JPEG images, \bin, tables as tab-separated text, symbol
// fonts mapped to Unicode, footnotes as numbered paragraphs after the body, hidden text kept
// with its attribute).
//
// Reading never fails: malformed input (unbalanced braces, truncation, absurd numbers, deep
// nesting) gives the text that could be read. Work is linear in the input size.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/AttributedText.h"
#include "core/value/Value.h"

namespace quillet {

using ByteView = std::span<const std::uint8_t>;

// Finds the bytes of an attachment named in \NeXTGraphic; null when the file is missing.
using AttachmentLookup = std::function<std::shared_ptr<const Bytes>(std::string_view name)>;

// Whether the data starts like RTF ("{\rtf", after optional blanks, also inside the brace).
bool looksLikeRtf(ByteView data);

// The styled text of RTF data. \NeXTGraphic attachments take their bytes from lookup.
AttributedText readRtf(ByteView rtf, const AttachmentLookup& lookup = {});

// Styled text that holds each distinct character style once, for writing large texts out (an
// AttributedText keeps a full CharAttributes per run). `text` gives the characters, paragraph
// runs and attachments; its own character runs are not used.
struct StyleRun {
    std::size_t start = 0;
    std::size_t length = 0;
    std::uint32_t style = 0;  // index into styles
};
struct SharedStyleText {
    AttributedText text;
    std::vector<StyleRun> runs;  // contiguous, ordered, covering the text
    std::vector<CharAttributes> styles;
};

// What readRtf reads, sharing styles; \NeXTGraphic attachments take their bytes from lookup.
SharedStyleText readRtfSharingStyles(ByteView rtf, const AttachmentLookup& lookup = {});

// The characters readRtf would give (attachments as U+FFFC), without building styles; hidden
// text (\v) is left out, as it does not show.
std::u16string rtfPlainText(ByteView rtf);

// The same characters by a scanner that follows only groups, skipped destinations, the code
// page and attachments (several times faster: search reads every body with it). Nothing when
// the RTF needs the full reader: fonts in other code pages, multi-byte code pages, \u with
// fallback characters, nesting near the depth limit. rtfPlainText tries it first.
std::optional<std::u16string> scanRtfPlainText(ByteView rtf);

}  // namespace quillet
