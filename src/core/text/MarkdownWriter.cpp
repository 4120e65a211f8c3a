// Styled text to Markdown: a cmark node tree built paragraph by paragraph, rendered by cmark-gfm.
// The reader's conventions are read back: list paragraphs with their "\t•\t" markers, indented
// paragraphs as quotes, bold larger text as headings, monospaced paragraphs as code blocks, and
// empty paragraphs as the gaps between blocks.

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "core/text/HtmlReader.h"
#include "core/text/Markdown.h"
#include "core/text/NoteLinkAddress.h"
#include "core/util/CivilDate.h"
#include "core/util/PercentEncoding.h"

// The node types of the strikethrough and table extensions; their headers are not installed.
extern "C" cmark_node_type CMARK_NODE_STRIKETHROUGH;
extern "C" cmark_node_type CMARK_NODE_TABLE;
extern "C" cmark_node_type CMARK_NODE_TABLE_ROW;
extern "C" cmark_node_type CMARK_NODE_TABLE_CELL;

namespace quillet {

namespace {

using namespace importtext;

// Where the reader puts a link to a note by its title (noteAddressForTitle).
constexpr std::string_view kNoteAddressPrefix = "quillet:note?title=";

// Deletes a node together with its descendants, so only the document root is owned; the other node
// pointers in the writer are borrowed.
struct NodeDeleter {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};

// The caller has to append the node to the tree, which then owns it.
cmark_node* textNode(cmark_node_type type, const std::string& s) {
    cmark_node* n = cmark_node_new(type);
    cmark_node_set_literal(n, s.c_str());
    return n;
}

bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}

// A half-open range: the newline at `end` is not part of the line.
struct Line {
    std::size_t start = 0;
    std::size_t end = 0;  // the '\n' or the text's end
};

class Writer {
  public:
    Writer(const AttributedText& t, const AttachmentNamer& namer) : t_(t), namer_(namer) {
        cmark_gfm_core_extensions_ensure_registered();
        strike_ = cmark_find_syntax_extension("strikethrough");
        tasklist_ = cmark_find_syntax_extension("tasklist");
        table_ = cmark_find_syntax_extension("table");
        doc_.reset(cmark_node_new(CMARK_NODE_DOCUMENT));
        // Text that says which paragraphs are headings and code is written by what it says;
        // text from where nothing says so (older notes, RTF) is read by how it looks.
        for (const ParagraphRun& r : t_.paragraphRuns()) {
            if (r.attributes.headingLevel > 0 || r.attributes.codeBlock) structured_ = true;
        }
    }

    std::string run() {
        const std::u16string& s = t_.text();
        std::size_t pos = 0;
        while (pos < s.size()) {
            const ParagraphAttributes& p = t_.paragraphAttributesAt(pos);
            // Raw HTML from its first paragraph on (once changed, each of its paragraphs is
            // written as what it holds), a <table> included.
            if (p.markdownSource.starts_with('<') && p.listItem.list == 0 &&
                (pos == 0 || t_.paragraphAttributesAt(pos - 1).markdownSource != p.markdownSource)) {
                if (const std::size_t end = rawHtml(pos, p); end != pos) {
                    pos = end;
                    continue;
                }
            }
            if (!p.cells.empty() && table_) {
                pos = table(pos, p.cells.front().table);
                continue;
            }
            std::size_t end = s.find(u'\n', pos);
            if (end == std::u16string::npos) end = s.size();
            line(Line{pos, end});
            pos = end + 1;
        }
        char* out = cmark_render_commonmark(doc_.get(), CMARK_OPT_DEFAULT, 0);
        std::string md = out ? out : "";
        free(out);
        return md;
    }

  private:
    struct OpenList {
        cmark_node* list;
        int id;
        bool ordered;
        cmark_node* lastItem = nullptr;
        cmark_node* lastParagraph = nullptr;  // the item's paragraph a continued line joins
        cmark_node* lastCode = nullptr;       // the item's code block a continued code line joins
        std::vector<cmark_node*> quotes;      // the quotes open inside the item, outermost first
    };

    void closeBlocks() {
        paragraph_ = nullptr;
        code_ = nullptr;
        html_ = nullptr;
    }

    bool isCode(Line l, const ParagraphAttributes& p) const {
        if (structured_) return p.codeBlock;
        return p.codeBlock || (l.end > l.start && allMonospaced(l));
    }

    int headingOf(Line l, const ParagraphAttributes& p) const {
        if (structured_) return std::clamp(p.headingLevel, 0, 6);
        if (p.headingLevel > 0) return std::min(p.headingLevel, 6);
        return l.end > l.start ? headingLevel(firstTextAttributes(l)) : 0;
    }

    void line(Line l) {
        const std::u16string& s = t_.text();
        const ParagraphAttributes& p = t_.paragraphAttributesAt(l.start);
        const bool empty = std::all_of(s.begin() + static_cast<std::ptrdiff_t>(l.start),
                                       s.begin() + static_cast<std::ptrdiff_t>(l.end), isBlank);
        if (empty &&
            !p.codeBlock) {  // a gap: the block before it is finished (an empty line of code is code)
            closeBlocks();
            lists_.clear();
            // A gap less indented than the open quotes ends those it is outside of.
            const auto depth =
                static_cast<std::size_t>(std::max(0L, std::lround(p.headIndent / kIndentStep)));
            if (depth < quotes_.size()) quotes_.resize(depth);
            return;
        }
        if (allHidden(l) && !(li0(p) > 0)) {  // raw HTML kept from Markdown: written back as it was
            const cmark_node* quote =
                quoteContainer(static_cast<int>(std::lround(p.headIndent / kIndentStep)));
            paragraph_ = nullptr;
            code_ = nullptr;
            lists_.clear();
            std::string html = toUtf8(std::u16string_view(s).substr(l.start, l.end - l.start));
            if (html == " ") html.clear();
            if (html_ && html_ == lastBlock()) {
                htmlText_ += "\n" + html;
            } else {
                html_ = cmark_node_new(CMARK_NODE_HTML_BLOCK);
                cmark_node_append_child(const_cast<cmark_node*>(quote), html_);
                htmlText_ = html;
            }
            // No newline of its own at the end: cmark-gfm writes the blank line after a block whose
            // text ends in one without the quote's "> ", which would end the quote there.
            cmark_node_set_literal(html_, htmlText_.c_str());
            return;
        }
        html_ = nullptr;
        const ListItem& li = p.listItem;
        const double listIndent = li.list > 0 ? kIndentStep * (li.level + 1) : 0;
        // A line without a marker indented as an open list's items is more of the last item: a
        // line after a hard break, a later paragraph, a code block inside it.
        if (li.list == 0 && !lists_.empty() && continuesItem(l, p)) return;
        const int depth =
            std::max(0, static_cast<int>(std::lround((p.headIndent - listIndent) / kIndentStep)));
        cmark_node* container = quoteContainer(depth);

        if (li.list > 0) {
            closeBlocks();
            callout_ = nullptr;
            listItem(l, p, container);
            return;
        }
        lists_.clear();
        if (callout(l, container)) return;
        if (callout_ && calloutParent_ == container && !isCode(l, p) && headingOf(l, p) == 0) {
            // The callout's text goes on after its marker line, as Obsidian writes it.
            cmark_node_append_child(callout_, cmark_node_new(CMARK_NODE_SOFTBREAK));
            inlines(callout_, l.start, l.end, false);
            paragraph_ = callout_;
            paragraphParent_ = container;
            callout_ = nullptr;
            return;
        }
        callout_ = nullptr;
        // A heading first: a heading made only of code is still a heading.
        const int level = headingOf(l, p);
        if (level > 0) {
            closeBlocks();
            cmark_node* h = cmark_node_new(CMARK_NODE_HEADING);
            cmark_node_set_heading_level(h, level);
            cmark_node_append_child(container, h);
            inlines(h, l.start, l.end, true);
            return;
        }
        if (isCode(l, p)) {
            paragraph_ = nullptr;
            code_ = codeLine(l, p, container, code_);
            return;
        }
        code_ = nullptr;
        if (std::u16string_view(s).substr(l.start, l.end - l.start) == u"\u2014\u2014\u2014") {
            paragraph_ = nullptr;
            cmark_node_append_child(container, cmark_node_new(CMARK_NODE_THEMATIC_BREAK));
            return;
        }
        // Lines next to each other are one paragraph with hard breaks.
        if (paragraph_ && paragraphParent_ == container) {
            cmark_node_append_child(paragraph_, cmark_node_new(CMARK_NODE_LINEBREAK));
        } else {
            paragraph_ = cmark_node_new(CMARK_NODE_PARAGRAPH);
            paragraphParent_ = container;
            cmark_node_append_child(container, paragraph_);
        }
        inlines(paragraph_, l.start, l.end, false);
    }

    // The paragraphs from `pos` read from the same raw HTML, written as that HTML while they hold
    // the text it gives (its pictures by their names, loaded or not); returns where they end, or
    // `pos` when they have been changed since.
    std::size_t rawHtml(std::size_t pos, const ParagraphAttributes& p) {
        const std::u16string& s = t_.text();
        std::size_t end = pos;
        while (end < s.size() && t_.paragraphAttributesAt(end).markdownSource == p.markdownSource) {
            end = s.find(u'\n', end);
            if (end == std::u16string::npos) end = s.size();
            if (end < s.size()) ++end;
        }
        const std::u16string_view held =
            std::u16string_view(s).substr(pos, end - pos - (end > pos && s[end - 1] == u'\n' ? 1 : 0));
        // Where the pictures are written: the HTML must name them so.
        std::vector<std::string> references;
        for (const PlacedAttachment& a : t_.attachments()) {
            if (a.position >= pos && a.position < end)
                references.push_back(namer_ ? namer_(a.attachment) : "");
        }
        auto gives = [&](bool loaded) {
            std::vector<std::string> asked;
            std::u16string text =
                readHtml(p.markdownSource, [&](std::string_view ref, std::string&) -> std::optional<Bytes> {
                    if (!loaded) return std::nullopt;
                    asked.emplace_back(ref);
                    return Bytes{};
                }).note.text.text();
            if (text.ends_with(u'\n')) text.pop_back();
            return text == held && asked == references;
        };
        if (!gives(true) && !gives(false)) return pos;
        cmark_node* quote = quoteContainer(static_cast<int>(std::lround(p.headIndent / kIndentStep)));
        closeBlocks();
        callout_ = nullptr;
        lists_.clear();
        // No newline at the end, as for the HTML kept as hidden text.
        cmark_node* block = textNode(CMARK_NODE_HTML_BLOCK, p.markdownSource);
        cmark_node_append_child(quote, block);
        return end;
    }

    // A quote's title line that starts with a callout's marker ("[!tip]-", kept hidden by the
    // reader): written as "[!tip]- Title", its title left out when it is the type's own.
    bool callout(Line l, cmark_node* container) {
        const std::u16string& s = t_.text();
        if (container == doc_.get() || l.end == l.start || !t_.characterAttributesAt(l.start).hidden)
            return false;
        std::size_t end = l.start;
        while (end < l.end && t_.characterAttributesAt(end).hidden) ++end;
        const std::u16string_view marker = std::u16string_view(s).substr(l.start, end - l.start);
        if (!isCalloutMarker(marker)) return false;
        closeBlocks();
        lists_.clear();
        cmark_node* para = cmark_node_new(CMARK_NODE_PARAGRAPH);
        cmark_node_append_child(container, para);
        calloutParent_ = container;
        // The title line as it was written (its own emphasis, code, blanks and break), while the
        // title is what it gives.
        const std::string& source = t_.paragraphAttributesAt(l.start).markdownSource;
        if (source.starts_with("[!")) {
            const std::string line = source.ends_with('\n') ? source.substr(0, source.size() - 1) : source;
            std::u16string title = readMarkdown("> " + line).note.text.text();
            title = title.substr(0, title.find(u'\n'));
            if (title == std::u16string_view(s).substr(l.start, l.end - l.start)) {
                cmark_node_append_child(para, textNode(CMARK_NODE_HTML_INLINE, line));
                // Its text went on in the same paragraph, or stood in one of its own.
                callout_ = source.ends_with('\n') ? para : nullptr;
                return true;
            }
        }
        const bool ownTitle = marker.ends_with(u' ');
        cmark_node* raw = cmark_node_new(CMARK_NODE_HTML_INLINE);
        cmark_node_set_literal(raw, toUtf8(ownTitle ? marker.substr(0, marker.size() - 1) : marker).c_str());
        cmark_node_append_child(para, raw);
        if (ownTitle && end < l.end) {
            cmark_node_append_child(para, textNode(CMARK_NODE_TEXT, " "));
            inlines(para, end, l.end, true);
        }
        callout_ = para;
        calloutParent_ = container;
        return true;
    }

    static bool isCalloutMarker(std::u16string_view s) {
        return s.starts_with(u"[!") && s.find(u']') != std::u16string_view::npos;
    }

    static int li0(const ParagraphAttributes& p) { return p.listItem.list; }

    // A picture that came from an Obsidian embed ("![[name#part|size]]") is written as one while it
    // keeps its file name, which is how an embed finds it.
    static bool isEmbed(const Attachment& a, std::string_view ref) {
        const std::string& d = a.description;
        if (!d.starts_with("![[") || !d.ends_with("]]") || d.find('\n') != std::string::npos) return false;
        const std::string inner = d.substr(3, d.size() - 5);
        std::string name = inner.substr(0, inner.find_first_of("#|^"));
        name = name.substr(name.find_last_of('/') == std::string::npos ? 0 : name.find_last_of('/') + 1);
        const std::string refName = percentDecoded(
            ref.substr(ref.find_last_of('/') == std::string_view::npos ? 0 : ref.find_last_of('/') + 1));
        return !name.empty() && name == refName;
    }

    cmark_node* lastBlock() const {
        return cmark_node_last_child(quotes_.empty() ? doc_.get() : quotes_.back());
    }

    bool allHidden(Line l) const {
        if (l.end <= l.start) return false;
        for (std::size_t i = l.start; i < l.end; ++i) {
            if (!t_.characterAttributesAt(i).hidden) return false;
        }
        return true;
    }

    // Appends a line of code to the open block (same language) or starts one under `parent`.
    cmark_node* codeLine(Line l, const ParagraphAttributes& p, cmark_node* parent, cmark_node* open) {
        const std::string code = toUtf8(std::u16string_view(t_.text()).substr(l.start, l.end - l.start));
        if (open && codeLanguage_ == p.codeLanguage) {
            codeText_ += "\n" + code;
        } else {
            open = cmark_node_new(CMARK_NODE_CODE_BLOCK);
            cmark_node_set_fenced(open, 1, 3, 0, '`');
            if (!p.codeLanguage.empty()) cmark_node_set_fence_info(open, p.codeLanguage.c_str());
            cmark_node_append_child(parent, open);
            codeText_ = code;
            codeLanguage_ = p.codeLanguage;
        }
        cmark_node_set_literal(open, (codeText_ + "\n").c_str());
        return open;
    }

    bool continuesItem(Line l, const ParagraphAttributes& p) {
        for (std::size_t level = lists_.size(); level-- > 0;) {
            const double indent = kIndentStep * static_cast<double>(level + 1) +
                                  kIndentStep * static_cast<double>(quotes_.size());
            if (!lists_[level].lastItem) continue;
            // Indented deeper than the innermost item, with nothing between: a quote inside it
            // (after a list there is always a gap).
            const long depth = std::lround((p.headIndent - indent) / kIndentStep);
            if (std::abs(p.headIndent - indent - kIndentStep * static_cast<double>(depth)) > 1) continue;
            if (depth != 0 && (depth < 0 || level + 1 != lists_.size())) continue;
            lists_.resize(level + 1);
            OpenList& open = lists_.back();
            open.quotes.resize(std::min(open.quotes.size(), static_cast<std::size_t>(depth)));
            while (open.quotes.size() < static_cast<std::size_t>(depth)) {
                cmark_node* q = cmark_node_new(CMARK_NODE_BLOCK_QUOTE);
                cmark_node_append_child(open.quotes.empty() ? open.lastItem : open.quotes.back(), q);
                open.quotes.push_back(q);
            }
            cmark_node* holder = open.quotes.empty() ? open.lastItem : open.quotes.back();
            if (open.lastParagraph && cmark_node_parent(open.lastParagraph) != holder)
                open.lastParagraph = nullptr;
            if (open.lastCode && cmark_node_parent(open.lastCode) != holder) open.lastCode = nullptr;
            if (isCode(l, p)) {
                open.lastParagraph = nullptr;
                open.lastCode = codeLine(l, p, holder, open.lastCode);
                return true;
            }
            open.lastCode = nullptr;
            if (const int heading = headingOf(l, p); heading > 0) {
                open.lastParagraph = nullptr;
                cmark_node* h = cmark_node_new(CMARK_NODE_HEADING);
                cmark_node_set_heading_level(h, heading);
                cmark_node_append_child(holder, h);
                inlines(h, l.start, l.end, true);
                return true;
            }
            // In a list whose items stand apart, a later paragraph is a paragraph of its own.
            if (open.lastParagraph && p.spacingAfter <= 0) {
                cmark_node_append_child(open.lastParagraph, cmark_node_new(CMARK_NODE_LINEBREAK));
            } else {
                open.lastParagraph = cmark_node_new(CMARK_NODE_PARAGRAPH);
                cmark_node_append_child(holder, open.lastParagraph);
            }
            inlines(open.lastParagraph, l.start, l.end, false);
            return true;
        }
        return false;
    }

    cmark_node* quoteContainer(int depth) {
        depth = std::min(depth, 16);
        if (static_cast<int>(quotes_.size()) > depth) {
            quotes_.resize(static_cast<std::size_t>(depth));
            closeBlocks();
            lists_.clear();
        }
        while (static_cast<int>(quotes_.size()) < depth) {
            cmark_node* q = cmark_node_new(CMARK_NODE_BLOCK_QUOTE);
            cmark_node_append_child(quotes_.empty() ? doc_.get() : quotes_.back(), q);
            quotes_.push_back(q);
            closeBlocks();
            lists_.clear();
        }
        return quotes_.empty() ? doc_.get() : quotes_.back();
    }

    void listItem(Line l, const ParagraphAttributes& p, cmark_node* container) {
        const ListItem& li = p.listItem;
        const std::u16string& s = t_.text();
        std::size_t content = l.start;
        int number = li.start;
        // The marker the text system keeps in the text: "\t•\t", "\t12.\t".
        if (s[l.start] == u'\t') {
            std::size_t tab = s.find(u'\t', l.start + 1);
            if (tab != std::u16string::npos && tab < l.end && tab - l.start <= 16) {
                content = tab + 1;
                std::string marker = toUtf8(std::u16string_view(s).substr(l.start + 1, tab - l.start - 1));
                if (!marker.empty() && std::isdigit(static_cast<unsigned char>(marker[0])))
                    number = std::max(0, std::atoi(marker.c_str()));
            }
        }
        const ListMarkerStyle style = parseListMarkerFormat(li.markerFormat).style;
        const bool ordered = isOrderedListMarker(style);
        const auto level = static_cast<std::size_t>(std::max(0, li.level));
        while (lists_.size() > level + 1) lists_.pop_back();
        if (lists_.size() == level + 1 && (lists_.back().id != li.list || lists_.back().ordered != ordered))
            lists_.pop_back();
        if (lists_.size() < level + 1) {
            cmark_node* list = cmark_node_new(CMARK_NODE_LIST);
            cmark_node_set_list_type(list, ordered ? CMARK_ORDERED_LIST : CMARK_BULLET_LIST);
            cmark_node_set_list_tight(list, p.spacingAfter > 0 ? 0 : 1);
            if (ordered) cmark_node_set_list_start(list, number);
            cmark_node* parent =
                !lists_.empty() && lists_.back().lastItem ? lists_.back().lastItem : container;
            if (parent == container) lists_.clear();
            cmark_node_append_child(parent, list);
            lists_.push_back(OpenList{list, li.list, ordered, nullptr, nullptr, nullptr, {}});
        }
        cmark_node* item = cmark_node_new(CMARK_NODE_ITEM);
        cmark_node_append_child(lists_.back().list, item);
        lists_.back().lastItem = item;
        lists_.back().lastCode = nullptr;
        lists_.back().quotes.clear();
        std::u16string_view rest = std::u16string_view(s).substr(content, l.end - content);
        bool task = style == ListMarkerStyle::CheckBox;
        bool checked = li.checked;
        if (!task && (rest.starts_with(u"\u2610 ") || rest.starts_with(u"\u2611 "))) {  // older notes
            task = true;
            checked = rest.starts_with(u"\u2611");
            content += 2;
        }
        if (task && tasklist_) {
            cmark_node_set_syntax_extension(item, tasklist_);
            cmark_gfm_extensions_set_tasklist_item_checked(item, checked);
        }
        if (isCode(l, p)) {
            lists_.back().lastParagraph = nullptr;
            lists_.back().lastCode = codeLine(Line{content, l.end}, p, item, nullptr);
            return;
        }
        cmark_node* para = cmark_node_new(CMARK_NODE_PARAGRAPH);
        cmark_node_append_child(item, para);
        lists_.back().lastParagraph = para;
        inlines(para, content, l.end, false);
    }

    // A table: the paragraphs of its cells, row by row, as a pipe table. Returns where it ends.
    std::size_t table(std::size_t pos, int id) {
        closeBlocks();
        callout_ = nullptr;
        lists_.clear();
        const std::u16string& s = t_.text();
        struct Cell {
            int row, column;
            std::vector<Line> lines;
            TextAlignment alignment;
        };
        std::vector<Cell> cells;
        while (pos < s.size()) {
            const ParagraphAttributes& p = t_.paragraphAttributesAt(pos);
            if (p.cells.empty() || p.cells.front().table != id) break;
            std::size_t end = s.find(u'\n', pos);
            if (end == std::u16string::npos) end = s.size();
            const TableCell& c = p.cells.front();
            if (cells.empty() || cells.back().row != c.row || cells.back().column != c.column)
                cells.push_back({c.row, c.column, {}, p.alignment});
            cells.back().lines.push_back(Line{pos, end});
            pos = end + 1;
        }
        const double depthIndent = t_.paragraphAttributesAt(cells.front().lines.front().start).headIndent;
        cmark_node* container = quoteContainer(static_cast<int>(std::lround(depthIndent / kIndentStep)));
        int columns = 0, firstRow = cells.front().row;
        for (const Cell& c : cells) columns = std::max(columns, c.column + 1);
        columns = std::clamp(columns, 1, 1000);
        std::vector<uint8_t> align(static_cast<std::size_t>(columns), 0);
        for (const Cell& c : cells) {
            if (c.row != firstRow || c.column >= columns) continue;
            align[static_cast<std::size_t>(c.column)] = c.alignment == TextAlignment::Left     ? 'l'
                                                        : c.alignment == TextAlignment::Center ? 'c'
                                                        : c.alignment == TextAlignment::Right  ? 'r'
                                                                                               : 0;
        }
        cmark_node* tableNode = cmark_node_new_with_ext(CMARK_NODE_TABLE, table_);
        cmark_gfm_extensions_set_table_columns(tableNode, static_cast<uint16_t>(columns));
        cmark_gfm_extensions_set_table_alignments(tableNode, static_cast<uint16_t>(columns), align.data());
        cmark_node_append_child(container, tableNode);
        std::size_t i = 0;
        bool header = true;
        while (i < cells.size()) {
            const int row = cells[i].row;
            cmark_node* rowNode = cmark_node_new_with_ext(CMARK_NODE_TABLE_ROW, table_);
            cmark_gfm_extensions_set_table_row_is_header(rowNode, header ? 1 : 0);
            cmark_node_append_child(tableNode, rowNode);
            std::vector<cmark_node*> columnNodes(static_cast<std::size_t>(columns), nullptr);
            for (auto& n : columnNodes) {
                // Made without the extension's per-cell data, which this cmark-gfm never frees;
                // writing a cell needs none.
                n = cmark_node_new(CMARK_NODE_TABLE_CELL);
                cmark_node_set_syntax_extension(n, table_);
                cmark_node_append_child(rowNode, n);
            }
            for (; i < cells.size() && cells[i].row == row; ++i) {
                if (cells[i].column >= columns) continue;
                cmark_node* cellNode = columnNodes[static_cast<std::size_t>(cells[i].column)];
                bool first = true;
                for (const Line& l : cells[i].lines) {
                    // Markdown's cells hold one line: the cell's paragraphs are joined by <br>.
                    if (!first) {
                        cmark_node* br = cmark_node_new(CMARK_NODE_HTML_INLINE);
                        cmark_node_set_literal(br, "<br>");
                        cmark_node_append_child(cellNode, br);
                    }
                    first = false;
                    inlines(cellNode, l.start, l.end, header);
                }
            }
            header = false;
        }
        return pos;
    }

    // Attachments are passed over because their attributes say little about the line's text; a
    // line of nothing else falls back on its first character.
    const CharAttributes& firstTextAttributes(Line l) const {
        for (std::size_t i = l.start; i < l.end; ++i) {
            if (t_.text()[i] != kAttachmentCharacter) return t_.characterAttributesAt(i);
        }
        return t_.characterAttributesAt(l.start);
    }

    // Looks at the runs that overlap the line and relies on their being in ascending order. A link
    // or an attachment rules out a code block, which can hold only plain characters.
    bool allMonospaced(Line l) const {
        for (const CharRun& r : t_.characterRuns()) {
            if (r.start + r.length <= l.start) continue;
            if (r.start >= l.end) break;
            if (!isMonospaced(r.attributes) || !r.attributes.link.empty()) return false;
        }
        return t_.text().substr(l.start, l.end - l.start).find(kAttachmentCharacter) == std::u16string::npos;
    }

    // A piece of a line as the inline tree holds it: text, code, raw Markdown (HTML kept from
    // the source, a wiki link), a hard break or a picture, with the spans it sits in.
    struct Atom {
        enum class Kind : std::uint8_t { Text, Code, Raw, Break, Picture };
        Kind kind = Kind::Text;
        std::size_t start = 0, end = 0;
        std::string literal;  // Raw's
        bool bold = false, italic = false, strike = false;
        std::string link;  // an address, not a note's (a wiki link is Raw)
        std::string linkTitle;
        bool blank = false;  // text of blanks only: never where emphasis starts or ends
    };
    enum class Span : std::uint8_t { Strong, Emph, Strike, Link };

    static bool inSpan(const Atom& a, Span s) {
        switch (s) {
            case Span::Strong:
                return a.bold;
            case Span::Emph:
                return a.italic;
            case Span::Strike:
                return a.strike;
            case Span::Link:
                return !a.link.empty();
        }
        return false;
    }

    Atom atomOf(Atom::Kind kind, std::size_t start, std::size_t end, const CharAttributes& a,
                bool inHeading) const {
        Atom atom;
        atom.kind = kind;
        atom.start = start;
        atom.end = end;
        atom.bold = a.bold && !inHeading;
        atom.italic = a.italic;
        atom.strike = a.strikethrough && strike_;
        if (!isWikiLinked(a.link)) {
            atom.link = a.link;
            if (!a.link.empty()) atom.linkTitle = a.linkTitle;
        }
        return atom;
    }

    // The inline nodes of [from, to) under `parent`; a heading's bold is its own.
    void inlines(cmark_node* parent, std::size_t from, std::size_t to, bool inHeading) {
        const std::u16string& s = t_.text();
        std::vector<Atom> atoms;
        std::size_t pos = from;
        while (pos < to) {
            const CharAttributes& a = t_.characterAttributesAt(pos);
            std::size_t end = pos;
            while (end < to && s[end] != kAttachmentCharacter && s[end] != u'\u2028' &&
                   t_.characterAttributesAt(end) == a)
                ++end;
            if (a.hidden &&
                (s[pos] == u'<' || isCalloutMarker(std::u16string_view(s).substr(pos, end - pos)))) {
                // Raw HTML kept from Markdown, its line breaks included; a callout's marker.
                while (end < to && s[end] == u'\u2028' && t_.characterAttributesAt(end) == a) {
                    ++end;
                    while (end < to && s[end] != kAttachmentCharacter && s[end] != u'\u2028' &&
                           t_.characterAttributesAt(end) == a)
                        ++end;
                }
                std::u16string raw(std::u16string_view(s).substr(pos, end - pos));
                std::replace(raw.begin(), raw.end(), u'\u2028', u'\n');
                Atom atom = atomOf(Atom::Kind::Raw, pos, end, a, inHeading);
                atom.literal = toUtf8(raw);
                atoms.push_back(std::move(atom));
                pos = end;
                continue;
            }
            if (isWikiLinked(a.link)) {  // a link to a note: a wiki link
                std::size_t linkEnd = end;
                while (linkEnd < to && s[linkEnd] != kAttachmentCharacter &&
                       t_.characterAttributesAt(linkEnd).link == a.link)
                    ++linkEnd;
                Atom atom = atomOf(Atom::Kind::Raw, pos, linkEnd, a, inHeading);
                atom.literal = wikiLink(a, std::u16string_view(s).substr(pos, linkEnd - pos));
                atoms.push_back(std::move(atom));
                pos = linkEnd;
                continue;
            }
            if (end == pos) {  // a line separator (a hard break) or an attachment
                atoms.push_back(atomOf(s[pos] == u'\u2028' ? Atom::Kind::Break : Atom::Kind::Picture, pos,
                                       pos + 1, a, inHeading));
                ++pos;
                continue;
            }
            if (isMonospaced(a)) {
                atoms.push_back(atomOf(Atom::Kind::Code, pos, end, a, inHeading));
            } else {
                // Blanks at either end of a piece apart, so that they can stay outside its markers,
                // where Markdown reads them.
                std::size_t lead = pos, trail = end;
                while (lead < trail && isBlank(s[lead])) ++lead;
                while (trail > lead && isBlank(s[trail - 1])) --trail;
                for (auto [b, e] : {std::pair{pos, lead}, std::pair{lead, trail}, std::pair{trail, end}}) {
                    if (e <= b) continue;
                    Atom atom = atomOf(Atom::Kind::Text, b, e, a, inHeading);
                    atom.blank = b != lead || lead == trail;
                    atoms.push_back(std::move(atom));
                }
            }
            pos = end;
        }
        nest(parent, atoms, 0, atoms.size(), false);
    }

    // Whether the atom is an address shown as itself, which Markdown writes as "<https://…>".
    bool autolink(const Atom& a) const {
        if (a.kind != Atom::Kind::Text || a.link.empty() || !a.linkTitle.empty()) return false;
        const std::string text = toUtf8(std::u16string_view(t_.text()).substr(a.start, a.end - a.start));
        return text == a.link || "mailto:" + text == a.link;
    }

    // The atoms [i, j) under `parent`, each span opened where it starts and taking in as much as
    // it covers: the span that goes on longest is the outer one, so that "**a `b` c**" and
    // "**[a](u):**" keep their one strong span around the rest. Of spans as long, as people write
    // them: bold outside a link ("**[Settings](u)**"), a link outside italics ("[*The Book*](u)"),
    // except around an address shown as itself ("*<https://…>*").
    void nest(cmark_node* parent, const std::vector<Atom>& atoms, std::size_t i, std::size_t j, bool inLink,
              std::uint8_t open = 0) {
        while (i < j) {
            const Atom& first = atoms[i];
            std::size_t best = 0;
            Span bestSpan = Span::Strong;
            auto sameLink = [&first](const Atom& a) {
                return a.link == first.link && a.linkTitle == first.linkTitle;
            };
            const bool bare = autolink(first) && (i + 1 == j || !sameLink(atoms[i + 1]));
            const std::initializer_list<Span> order = {Span::Strong, Span::Link, Span::Emph, Span::Strike};
            const std::initializer_list<Span> bareOrder = {Span::Strong, Span::Emph, Span::Strike,
                                                           Span::Link};
            for (Span span : bare ? bareOrder : order) {
                const auto bit = static_cast<std::uint8_t>(1u << static_cast<unsigned>(span));
                if ((open & bit) || !inSpan(first, span)) continue;
                std::size_t k = i;
                if (span == Span::Link) {
                    if (inLink) continue;
                    while (k < j && sameLink(atoms[k])) ++k;
                } else {
                    if (first.blank) continue;
                    while (k < j && inSpan(atoms[k], span)) ++k;
                    while (k > i + 1 && atoms[k - 1].blank) --k;
                }
                if (k - i > best) {
                    best = k - i;
                    bestSpan = span;
                }
            }
            if (best == 0) {
                leaf(parent, first);
                ++i;
                continue;
            }
            cmark_node* n = nullptr;
            switch (bestSpan) {
                case Span::Strong:
                    n = cmark_node_new(CMARK_NODE_STRONG);
                    break;
                case Span::Emph:
                    n = cmark_node_new(CMARK_NODE_EMPH);
                    break;
                case Span::Strike:
                    n = cmark_node_new_with_ext(CMARK_NODE_STRIKETHROUGH, strike_);
                    break;
                case Span::Link:
                    n = cmark_node_new(CMARK_NODE_LINK);
                    cmark_node_set_url(n, first.link.c_str());
                    if (!first.linkTitle.empty()) cmark_node_set_title(n, first.linkTitle.c_str());
                    break;
            }
            cmark_node_append_child(parent, n);
            nest(n, atoms, i, i + best, inLink || bestSpan == Span::Link,
                 static_cast<std::uint8_t>(open | (1u << static_cast<unsigned>(bestSpan))));
            i += best;
        }
    }

    void leaf(cmark_node* parent, const Atom& atom) {
        const std::u16string_view s =
            std::u16string_view(t_.text()).substr(atom.start, atom.end - atom.start);
        switch (atom.kind) {
            case Atom::Kind::Text:
                cmark_node_append_child(parent, textNode(CMARK_NODE_TEXT, toUtf8(s)));
                break;
            case Atom::Kind::Code:
                cmark_node_append_child(parent, textNode(CMARK_NODE_CODE, toUtf8(s)));
                break;
            case Atom::Kind::Raw:
                cmark_node_append_child(parent, textNode(CMARK_NODE_HTML_INLINE, atom.literal));
                break;
            case Atom::Kind::Break:
                cmark_node_append_child(parent, cmark_node_new(CMARK_NODE_LINEBREAK));
                break;
            case Atom::Kind::Picture:
                picture(parent, atom.start);
                break;
        }
    }

    void picture(cmark_node* parent, std::size_t pos) {
        const Attachment* att = t_.attachmentAt(pos);
        if (!att || !namer_) return;
        const std::string ref = namer_(*att);
        if (ref.empty()) return;
        if (!att->markdownSource.empty()) {  // an <img> of a Markdown file, as it was written
            std::string asked;
            readHtml(att->markdownSource, [&asked](std::string_view r, std::string&) -> std::optional<Bytes> {
                asked = std::string(r);
                return std::nullopt;
            });
            // while it names the picture where it is written
            if (asked == ref) {
                cmark_node_append_child(parent, textNode(CMARK_NODE_HTML_INLINE, att->markdownSource));
                return;
            }
        }
        if (isEmbed(*att, ref)) {  // an Obsidian embed, as it was written
            cmark_node_append_child(parent, textNode(CMARK_NODE_HTML_INLINE, att->description));
            return;
        }
        cmark_node* img = cmark_node_new(CMARK_NODE_IMAGE);
        cmark_node_set_url(img, ref.c_str());
        // The picture's own description, never its file name, is its alt text.
        if (!att->description.empty())
            cmark_node_append_child(img, textNode(CMARK_NODE_TEXT, att->description));
        cmark_node_append_child(parent, img);
    }

    // Whether a link is written as a wiki link: one to a note by its title, or one made in the
    // window, which names its note by creation date and title (files know only the title).
    static bool isWikiLinked(std::string_view link) {
        if (link.starts_with(kNoteAddressPrefix)) return true;
        const std::optional<NoteLinkTarget> target = parseNoteLink(link);
        return target && !target->title.empty();
    }

    // "[[Title]]", "[[Title#Heading|shown]]": how Obsidian and the reader write a link to a note.
    static std::string wikiLink(const CharAttributes& a, std::u16string_view shown) {
        std::string byTitle;
        if (!a.link.starts_with(kNoteAddressPrefix)) {
            const std::size_t hash = a.link.find('#');
            byTitle = noteAddressForTitle(parseNoteLink(a.link)->title) +
                      (hash == std::string::npos ? std::string() : a.link.substr(hash));
        }
        std::string_view address =
            std::string_view(byTitle.empty() ? a.link : byTitle).substr(kNoteAddressPrefix.size());
        const std::size_t hash = address.find('#');
        const std::string_view query = address.substr(0, hash);
        std::string target = percentDecoded(query.substr(0, query.find('&')));
        std::string alias;  // the alias it was written with, though it showed the same text
        if (const std::size_t at = query.find("&alias="); at != std::string_view::npos) {
            const std::string_view value = query.substr(at + 7);
            alias = percentDecoded(value.substr(0, value.find('&')));
        }
        const std::string fragment =
            hash == std::string_view::npos ? std::string() : percentDecoded(address.substr(hash + 1));
        std::string display = target;
        if (!fragment.empty()) {
            target += "#" + fragment;
            std::string shownPart;
            for (char c : fragment.starts_with('^') ? fragment.substr(1) : fragment) {
                if (c == '#')
                    shownPart += " > ";
                else if (c != '^')
                    shownPart += c;
            }
            display += " > " + shownPart;
        }
        if (display.starts_with(" > ")) display.erase(0, 3);  // a heading of this note
        const std::string text = toUtf8(shown);
        const bool redundant = (text == display || text == target) && text != alias;
        return "[[" + target + (redundant ? "" : "|" + text) + "]]";
    }

    const AttributedText& t_;
    const AttachmentNamer& namer_;
    cmark_syntax_extension* strike_ = nullptr;
    cmark_syntax_extension* tasklist_ = nullptr;
    cmark_syntax_extension* table_ = nullptr;
    std::unique_ptr<cmark_node, NodeDeleter> doc_;
    std::vector<cmark_node*> quotes_;
    std::vector<OpenList> lists_;
    cmark_node* paragraph_ = nullptr;
    cmark_node* paragraphParent_ = nullptr;
    cmark_node* code_ = nullptr;
    cmark_node* html_ = nullptr;
    cmark_node* callout_ = nullptr;  // a callout's marker line, waiting for its text
    cmark_node* calloutParent_ = nullptr;
    std::string htmlText_;
    std::string codeText_;
    std::string codeLanguage_;
    bool structured_ = false;
};

// Escapes quotes and backslashes, so a"b is written as "a\"b", which the reader's unquoted() turns
// back. Line breaks become spaces to keep the title on the single line the reader looks at.
std::string yamlQuoted(std::string_view s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (c == '\n' || c == '\r') c = ' ';
        out += c;
    }
    return out + "\"";
}

// "2024-03-07T10:00:00Z", to the second.
std::string isoDate(const Date& d) {
    const std::int64_t unix = unixSecondsOfDate(d);
    std::int64_t days = unix / 86400, rest = unix % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    std::int64_t year;
    int month, day;
    civilFromDays(days, year, month, day);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04lld-%02d-%02dT%02d:%02d:%02dZ", static_cast<long long>(year), month,
                  day, static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                  static_cast<int>(rest % 60));
    return buf;
}

}  // namespace

std::string writeMarkdown(const AttributedText& text, const MarkdownFrontMatter& front,
                          const AttachmentNamer& nameAttachment) {
    std::string md;
    if (!front.title.empty()) md += "title: " + yamlQuoted(front.title) + "\n";
    if (!front.category.empty()) {
        md += "tags: [" + yamlQuoted(front.category) + "]\n";
        md += "category: " + yamlQuoted(front.category) + "\n";
    }
    if (front.created) md += "created: " + isoDate(*front.created) + "\n";
    if (front.modified) md += "updated: " + isoDate(*front.modified) + "\n";
    if (!md.empty()) md = "---\n" + md + "---\n\n";
    return md + Writer(text, nameAttachment).run();
}

std::string writeMarkdown(const AttributedText& text, std::string_view title,
                          const AttachmentNamer& nameAttachment) {
    MarkdownFrontMatter front;
    front.title = std::string(title);
    return writeMarkdown(text, front, nameAttachment);
}

}  // namespace quillet
