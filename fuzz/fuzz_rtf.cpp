// RTF reader: never crashes or hangs, the plain-text scanner and the plain-text path give the
// full reader's characters, and what the writer makes of the result reads back as the same text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillet;
    ByteView in(data, size);
    AttributedText t = readRtf(in);
    if (rtfPlainText(in) != t.text()) std::abort();
    // The scanner search uses, where it takes the input, gives the full reader's characters.
    if (auto scanned = scanRtfPlainText(in); scanned && *scanned != t.text()) std::abort();

    RtfdContents c = rtfdContentsFromAttributedText(t);
    AttributedText back = readRtf(ByteView(c.rtf->data(), c.rtf->size()), c.lookup());
    if (back.text() != t.text()) std::abort();
    if (back.attachments().size() != t.attachments().size()) std::abort();
    return 0;
}
