// The Markdown round trip over a folder of real files (READMEs, documentation, an Obsidian
// vault), when QUILLET_MARKDOWN_FOLDER names one: each file read and written again must come
// back as the same document in cmark-gfm's normal form. Prints the share that does and the
// files that do not; fails below nine in ten.

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>

#include "core/text/Markdown.h"

namespace quillet {
namespace {

namespace fs = std::filesystem;

// The document as cmark-gfm writes it back, with the extensions the reader uses; front matter
// is not part of it (the writer puts the note's own at the top).
std::string normalForm(std::string md) {
    if (md.starts_with("---\n")) {
        const std::size_t end = md.find("\n---\n", 3);
        if (end != std::string::npos) md.erase(0, end + 5);
    }
    cmark_gfm_core_extensions_ensure_registered();
    cmark_parser* parser = cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_FOOTNOTES);
    for (const char* name : {"table", "strikethrough", "tasklist", "autolink"})
        cmark_parser_attach_syntax_extension(parser, cmark_find_syntax_extension(name));
    cmark_parser_feed(parser, md.data(), md.size());
    cmark_node* doc = cmark_parser_finish(parser);
    // Soft line breaks are where a writer wrapped its lines: spaces, as a reader sees them.
    char* out = cmark_render_commonmark(doc, CMARK_OPT_NOBREAKS, 0);
    std::string s = out ? out : "";
    std::free(out);
    cmark_node_free(doc);
    cmark_parser_free(parser);
    return s;
}

// Pictures are named back as they were referred to.
MarkdownReadResult readNamingPictures(const std::string& md) {
    MarkdownReadOptions options;
    options.loadResource = [](std::string_view ref, std::string&) -> std::optional<Bytes> {
        return Bytes(ref.begin(), ref.end());
    };
    options.findInVault = options.loadResource;
    return readMarkdown(md, options);
}

std::string writeNamingPictures(const AttributedText& text) {
    return writeMarkdown(text, std::string_view(),
                         [](const Attachment& a) { return std::string(a.data->begin(), a.data->end()); });
}

// The shapes in real files that came back otherwise, each as small as it shows.
TEST(MarkdownRoundTrip, ShapesOfRealFilesComeBackTheSame) {
    const char* cases[] = {
        // Raw HTML blocks in a quote, as mdBook's listings stand in the Rust book.
        "> Text:\n>\n> <Listing file-name=\"src/main.rs\">\n>\n> <!-- a note -->\n>\n> More.\n",
        // Two quotes (callouts) apart are two, and a quote's gap stays inside it.
        "> [!note] One\n> Text.\n\n> [!tip] Two\n> More.\n>\n> Yet more.\n",
        "> a\n\n> b\n",
        // A wiki link's alias that repeats what it would show anyway.
        "See [[Tags view|Tags view]], [[#Status bar|Status bar]], [[Other]] and [[Other|that]].\n",
        // Emphasis around code, links and wiki links stays one span; a span as long as a link
        // goes where people put it: bold outside, italics inside, around an autolink outside.
        "In [the section of *The `rustc` Book*](https://x.org/b).\n\n- **The `use` keyword**: Within\n",
        "- **[Obsidian Git](https://x.org/g):** Use\n- Select **[Manage](https://x.org/m)** to\n",
        "**Always [[Back up|back up]] your vault.** **Use [[Wikilinks]]** and **[[Settings]] → Editor**\n",
        "An [*enumeration*](ch06.html)<!-- ignore --> at *<https://a.org>* or [**x** y](u)\n",
        // Callout titles as written: their own emphasis and code, blanks, a hard break or a
        // paragraph of their own before the text.
        "> [!tip] You can **Show hidden** files\n\n> [!note] `publish: true` overrides\n> If a file.\n",
        "> [!tip] View side-by-side  \n> To open\n\n> [!danger] Migrations\n>\n> **Always**\n",
        "> > > [!example]  You can even\n",
        // A quote inside a list item, and one after the list.
        "1. Write a heading:\n\n    > # Sharpen your thinking.\n\n    The hash symbol.\n2. Next\n\n> After\n",
        // A code block that starts with an empty line.
        "Before:\n\n```md\n\n- list item 1\n```\n",
        // Links' titles; a link that differs only by its title is another link.
        "By [Chanut](https://x.org/u/ \"Designer\") and [a](u 'say \"hi\"')[b](u).\n",
        // Raw HTML that shows something, as the Rust book draws its figures and tables.
        "Text\n\n<img src=\"img/a.svg\" class=\"center\" alt=\"A diagram\" />\n\nMore.\n",
        "> <figure>\n> <img src=\"b.svg\">\n> <figcaption>Figure 1: A flow</figcaption>\n> </figure>\n",
        "| <img src=\"f.svg\" alt=\"Ferris\"/> | Does not compile |\n|---|---|\n| a | b |\n",
        "<pre><code>match <em>VALUE</em> {\n    <em>PATTERN</em> => x,\n}</code></pre>\n",
        "<table>\n  <tr>\n    <td>\n      **test**\n    </td>\n  </tr>\n</table>\n",
    };
    for (const char* md : cases) {
        const std::string back = writeNamingPictures(readNamingPictures(md).note.text);
        EXPECT_EQ(normalForm(back), normalForm(md)) << md << "\n--- written ---\n" << back;
    }
}

// Raw HTML goes back as it was only while the note holds what it gave: an edited figure is
// written as what it now shows.
TEST(MarkdownRoundTrip, RawHtmlIsWrittenBackOnlyWhileUnchanged) {
    const std::string md =
        "<figure>\n<img src=\"b.svg\">\n<figcaption>Figure 1</figcaption>\n</figure>\n\n"
        "A <img src=\"c.svg\" alt=\"c\"> inline.\n";
    const AttributedText read = readNamingPictures(md).note.text;
    ASSERT_EQ(read.attachments().size(), 2u);  // still pictures in the note
    EXPECT_EQ(normalForm(writeNamingPictures(read)), normalForm(md));

    std::u16string text = read.text();
    text[text.find(u"Figure 1")] = u'f';
    const AttributedText edited =
        AttributedText::fromParts(text, read.characterRuns(), read.paragraphRuns(), read.attachments());
    const std::string written = writeNamingPictures(edited);
    EXPECT_EQ(written.find("<figure>"), std::string::npos) << written;
    EXPECT_NE(written.find("![](b.svg)  \nfigure 1"), std::string::npos) << written;
    EXPECT_NE(written.find("A <img src=\"c.svg\" alt=\"c\"> inline."), std::string::npos) << written;

    // Pictures written somewhere else than the HTML names them (an export's folder beside the
    // file): the HTML would point nowhere, so the text goes as Markdown that names them there.
    const std::string moved = writeMarkdown(read, std::string_view(), [](const Attachment& a) {
        return "Note files/" + std::string(a.data->begin(), a.data->end());
    });
    EXPECT_EQ(moved.find("<figure>"), std::string::npos) << moved;
    EXPECT_EQ(moved.find("<img"), std::string::npos) << moved;
    EXPECT_NE(moved.find("![](Note%20files/b.svg)  \nFigure 1"), std::string::npos) << moved;
    EXPECT_NE(moved.find("A ![c](Note%20files/c.svg) inline."), std::string::npos) << moved;
}

// Each paragraph of a block keeps its HTML: a large block of many paragraphs keeps none, rather
// than a copy in each, and is written as what it holds.
TEST(MarkdownRoundTrip, ALargeHtmlBlockOfManyParagraphsKeepsNoCopies) {
    std::string table = "<table>\n";
    for (int row = 0; row < 2000; ++row) table += "<tr><td>cell " + std::to_string(row) + "</td></tr>\n";
    table += "</table>\n";
    const AttributedText read = readNamingPictures(table).note.text;
    ASSERT_GT(read.paragraphRuns().size(), 1000u);
    for (const ParagraphRun& r : read.paragraphRuns()) ASSERT_TRUE(r.attributes.markdownSource.empty());
    EXPECT_NE(writeNamingPictures(read).find("| cell 1999 |"), std::string::npos);
    // A small one keeps it.
    const AttributedText small = readNamingPictures("<table>\n<tr><td>a</td></tr>\n</table>\n").note.text;
    EXPECT_EQ(small.paragraphAttributesAt(0).markdownSource, "<table>\n<tr><td>a</td></tr>\n</table>");
}

// So is a callout's title line: once edited, the title is written as it now reads, a title that
// starts with code included.
TEST(MarkdownRoundTrip, CalloutTitleEditedIsWrittenAsItNowReads) {
    const AttributedText read =
        readNamingPictures("> [!note] `publish: true` **overrides**\n> Text.\n").note.text;
    std::u16string text = read.text();
    text[text.find(u"overrides")] = u'O';
    const std::string written = writeNamingPictures(
        AttributedText::fromParts(text, read.characterRuns(), read.paragraphRuns(), read.attachments()));
    EXPECT_NE(written.find("> [!note] `publish: true` Overrides\n> Text."), std::string::npos) << written;
}

TEST(MarkdownFolderRoundTrip, RealFilesComeBackTheSame) {
    const char* folder = std::getenv("QUILLET_MARKDOWN_FOLDER");
    if (!folder) GTEST_SKIP() << "QUILLET_MARKDOWN_FOLDER names no folder";
    std::size_t files = 0, same = 0;
    const char* diffs = std::getenv("QUILLET_MARKDOWN_DIFFS");  // a folder for the pairs that differ
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (!e.is_regular_file() || e.path().extension() != ".md") continue;
        if (std::getenv("QUILLET_MARKDOWN_TRACE")) std::cout << "reading: " << e.path().string() << std::endl;
        std::ifstream in(e.path(), std::ios::binary);
        const std::string md((std::istreambuf_iterator<char>(in)), {});
        ++files;
        const MarkdownReadResult r = readNamingPictures(md);
        const std::string back = writeNamingPictures(r.note.text);
        if (normalForm(md) == normalForm(back)) {
            ++same;
        } else {
            std::cout << "differs: " << e.path().string() << "\n";
            if (diffs) {
                const std::string base = std::string(diffs) + "/" + std::to_string(files);
                std::ofstream(base + ".a.md") << normalForm(md);
                std::ofstream(base + ".b.md") << normalForm(back);
            }
        }
    }
    ASSERT_GT(files, 0u);
    std::cout << same << " of " << files << " files come back the same ("
              << (100.0 * static_cast<double>(same) / static_cast<double>(files)) << "%)\n";
    EXPECT_GE(same * 10, files * 9);
}

}  // namespace
}  // namespace quillet
