// RTF reader: never crashes or hangs, the plain-text path and the plain-text scanner (where it
// takes the input) give the full reader's characters less hidden text, and what the writer makes
// of the result reads back as the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillet;
    ByteView in(data, size);
    AttributedText t = readRtf(in);
    // What plain text gives: everything but hidden text, a table row as one line.
    const std::u16string plain = t.plainText();
    std::u16string shown;
    for (const auto& run : t.characterRuns()) {
        if (!run.attributes.hidden) shown.append(plain, run.start, run.length);
    }
    if (rtfPlainText(in) != shown) std::abort();
    // The scanner search uses, where it takes the input, gives the same characters.
    if (auto scanned = scanRtfPlainText(in); scanned && *scanned != shown) std::abort();

    RtfdContents c = rtfdContentsFromAttributedText(t);
    AttributedText back = readRtf(ByteView(c.rtf->data(), c.rtf->size()), c.lookup());
    if (back.text() != t.text()) std::abort();
    if (back.attachments().size() != t.attachments().size()) std::abort();
    return 0;
}
