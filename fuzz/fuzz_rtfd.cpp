// Flattened RTFD reader: never crashes; valid data writes back to data that reads the same; the
// body entry points agree on the characters.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/text/Body.h"
#include "core/text/Rtfd.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quillet;
    ByteView in(data, size);
    auto text = attributedTextFromBody(in);
    if (plainTextOfBody(in) != (text ? text->text() : std::u16string())) std::abort();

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
