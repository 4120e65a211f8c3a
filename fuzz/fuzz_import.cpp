// The importers' readers: any input is refused with a reason (XML) or read into text (Markdown,
// HTML), and Markdown read from it is written and read again without fault.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/text/HtmlReader.h"
#include "core/text/Markdown.h"
#include "core/text/NotesApps.h"
#include "core/text/SafeXml.h"

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::string why;
    if (!parseXml(input, &why) && why.empty()) std::abort();
    why.clear();
    if (!readCherryTreeXml(input, &why) && why.empty()) std::abort();
    why.clear();
    if (!readGnoteNote(input, &why) && why.empty()) std::abort();
    (void)readHtml(input);
    const MarkdownReadResult md = readMarkdown(input);
    const std::string written = writeMarkdown(md.note.text, md.note.title);
    (void)readMarkdown(written);
    return 0;
}
