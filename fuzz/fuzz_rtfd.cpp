// Flattened RTFD reader: never crashes; valid data writes back to data that reads the same; the
// body entry points agree on the characters (plain text less hidden text) and on the exported RTF.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/text/Body.h"
#include "core/text/RtfWriter.h"
#include "core/text/Rtfd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillet;
    ByteView in(data, size);
    auto text = attributedTextFromBody(in);
    std::u16string shown;  // the plain text leaves hidden text out
    if (text) {
        const std::u16string plain = text->plainText();
        for (const auto& run : text->characterRuns()) {
            if (!run.attributes.hidden) shown.append(plain, run.start, run.length);
        }
    }
    if (plainTextOfBody(in) != shown) std::abort();
    // Export from the body writes what the full model writes.
    auto rtf = rtfOfBody(in);
    if (!rtf != !text || (rtf && *rtf != writeRtf(*text))) std::abort();

    auto contents = readFlattenedRtfd(in);
    if (!contents) return 0;
    Bytes again = writeFlattenedRtfd(*contents, 0);
    auto reread = readFlattenedRtfd(ByteView(again.data(), again.size()));
    if (!reread || reread->files.size() != contents->files.size() || !reread->rtf != !contents->rtf)
        std::abort();
    if (contents->rtf && *reread->rtf != *contents->rtf) std::abort();
    for (std::size_t i = 0; i < contents->files.size(); ++i) {
        if (reread->files[i].name != contents->files[i].name ||
            *reread->files[i].data != *contents->files[i].data)
            std::abort();
    }
    return 0;
}
