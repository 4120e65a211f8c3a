// Markdown to styled text, walking the tree cmark-gfm parses.

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/text/HtmlReader.h"
#include "core/text/Markdown.h"
#include "core/util/PercentEncoding.h"

namespace quillet {

namespace {

using namespace importtext;

// Frees a node with everything under it, so one pointer to the document owns the whole tree.
struct NodeDeleter {
    void operator()(cmark_node* n) const { cmark_node_free(n); }
};
struct ParserDeleter {
    void operator()(cmark_parser* p) const { cmark_parser_free(p); }
};
struct IterDeleter {
    void operator()(cmark_iter* i) const { cmark_iter_free(i); }
};

// The space after the paragraphs of a list whose items stand apart (a "loose" list).
constexpr double kLooseListSpacing = 6;

// The most bytes of raw HTML the paragraphs of one block keep between them.
constexpr std::size_t kMaxKeptHtml = 1u << 20;

// Extension nodes (tables, strikethrough, task items) are told apart by this name. A null from
// cmark becomes an empty view, which matches none of the names compared.
std::string_view typeString(cmark_node* n) {
    const char* s = cmark_node_get_type_string(n);
    return s ? std::string_view(s) : std::string_view();
}

// The view borrows from the node and is good only while the tree lives. Nodes without a literal
// give an empty view.
std::string_view literal(cmark_node* n) {
    const char* s = cmark_node_get_literal(n);
    return s ? std::string_view(s) : std::string_view();
}

// Front matter: the YAML block between a first line "---" and the next "---" or "...". Only the
// scalar or list values of title and tags are read; the rest is left alone.
struct FrontMatter {
    std::string title;
    std::string category;
    std::vector<std::string> tags;
    std::optional<Date> created;
    std::optional<Date> modified;
    // Counted from after a byte order mark, so the caller has to remove the mark before it skips
    // this many bytes.
    std::size_t length = 0;  // bytes of the block, 0 when there is none
};

// Takes off one pair of quotes. The length test keeps a lone quote character, which is both front
// and back, from counting as a pair.
std::string unquoted(std::string_view v) {
    v = trimmed(v);
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') {
        std::string out;
        for (std::size_t i = 1; i + 1 < v.size(); ++i) {
            // A backslash drops out and the next character is taken as it is, so "a\"b" gives a"b,
            // the reverse of what the writer's yamlQuoted does. The bound keeps the closing quote
            // out: a backslash right before it stays.
            if (v[i] == '\\' && i + 2 < v.size()) ++i;
            out += v[i];
        }
        return out;
    }
    if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') {
        std::string out;
        for (std::size_t i = 1; i + 1 < v.size(); ++i) {
            out += v[i];
            // A doubled quote stands for one: 'it''s' gives it's. Reading i + 1 stays in range
            // because the loop stops before the last character.
            if (v[i] == '\'' && v[i + 1] == '\'') ++i;
        }
        return out;
    }
    return std::string(v);
}

// Takes a bracketed list, a bare comma list or a single value: [work, "home"] adds work and home.
// Empty pieces are dropped, so [] adds nothing.
void addTags(std::string_view v, std::vector<std::string>& tags) {
    v = trimmed(v);
    if (v.starts_with('[') && v.ends_with(']')) v = v.substr(1, v.size() - 2);
    while (!v.empty()) {
        std::size_t comma = v.find(',');
        std::string tag = unquoted(v.substr(0, comma));
        if (!tag.empty()) tags.push_back(std::move(tag));
        if (comma == std::string_view::npos) break;
        v.remove_prefix(comma + 1);
    }
}

FrontMatter frontMatter(std::string_view md) {
    FrontMatter fm;
    if (md.starts_with("\xEF\xBB\xBF")) md.remove_prefix(3);
    if (!md.starts_with("---\n") && !md.starts_with("---\r\n")) return fm;
    std::size_t pos = md.find('\n') + 1;
    std::string_view listKey;
    while (pos < md.size()) {
        std::size_t end = md.find('\n', pos);
        std::string_view line = md.substr(pos, end == std::string_view::npos ? md.size() - pos : end - pos);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t next = end == std::string_view::npos ? md.size() : end + 1;
        if (line == "---" || line == "...") {
            fm.length = next;
            return fm;
        }
        std::string_view t = trimmed(line);
        if (t.starts_with("- ") && listKey == "tags") {
            addTags(t.substr(2), fm.tags);
        } else if (t.starts_with("- ") && listKey == "category") {
            if (fm.category.empty()) fm.category = unquoted(t.substr(2));
        } else if (!line.starts_with(' ') && !line.starts_with('\t')) {
            listKey = {};
            std::size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                std::string_view k = trimmed(line.substr(0, colon));
                std::string_view v = trimmed(line.substr(colon + 1));
                if (k == "title") fm.title = unquoted(v);
                if (k == "tags" || k == "tag") {
                    if (v.empty())
                        listKey = "tags";
                    else
                        addTags(v, fm.tags);
                }
                if (k == "category" || k == "categories") {
                    std::vector<std::string> names;
                    addTags(v, names);
                    if (!names.empty()) fm.category = names.front();
                    if (v.empty()) listKey = "category";
                }
                // "created" says it best; "date" (Jekyll, Hugo) when there is nothing better.
                if (k == "created") fm.created = parseIsoDate(unquoted(v));
                if (k == "date" && !fm.created) fm.created = parseIsoDate(unquoted(v));
                if (k == "updated" || k == "modified" || k == "lastmod")
                    fm.modified = parseIsoDate(unquoted(v));
            }
        }
        pos = next;
    }
    return FrontMatter{};  // never closed: not front matter but text
}

// The last path component of a reference, for the attachment's name.
std::string referenceFileName(std::string_view ref) {
    // The query and fragment go first, so a slash inside them is not taken for a path separator:
    // pics/a.png?x=b/c gives a.png. A reference ending in a slash gives "image".
    ref = ref.substr(0, ref.find_first_of("?#"));
    std::size_t slash = ref.find_last_of('/');
    std::string name(slash == std::string_view::npos ? ref : ref.substr(slash + 1));
    return name.empty() ? std::string("image") : name;
}

// --- Obsidian's callouts and GitHub's alerts ------------------------------------------------------

// "[!note]", "[!WARNING]-": a callout's marker at the start of a quote, and its length.
bool calloutMarker(std::string_view text, std::string& type, std::size_t& length) {
    if (!text.starts_with("[!")) return false;
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close == 2 || close > 40) return false;
    for (char c : text.substr(2, close - 2)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_') return false;
    }
    type = std::string(text.substr(2, close - 2));
    length = close + 1;
    if (length < text.size() && (text[length] == '+' || text[length] == '-')) ++length;
    return true;
}

// A callout without a title of its own is titled with its type: "note" -> "Note".
std::string calloutTitle(std::string type) {
    for (char& c : type) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!type.empty()) type[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(type[0])));
    return type;
}

cmark_node* newText(const std::string& s) {
    cmark_node* n = cmark_node_new(CMARK_NODE_TEXT);
    cmark_node_set_literal(n, s.c_str());
    return n;
}

// The line of `md` a block starts on, from where it starts (after its quotes' markers);
// `lineStarts` holds where each line of `md` starts, made on the first call.
std::string_view sourceLine(std::string_view md, std::vector<std::size_t>& lineStarts, cmark_node* n) {
    if (lineStarts.empty()) {
        lineStarts.push_back(0);
        for (std::size_t i = md.find('\n'); i != std::string_view::npos; i = md.find('\n', i + 1))
            lineStarts.push_back(i + 1);
    }
    const int line = cmark_node_get_start_line(n);
    const int column = cmark_node_get_start_column(n);
    if (line < 1 || static_cast<std::size_t>(line) > lineStarts.size() || column < 1) return {};
    const std::size_t pos = lineStarts[static_cast<std::size_t>(line - 1)];
    std::string_view l = md.substr(
        pos, md.find('\n', pos) == std::string_view::npos ? md.size() - pos : md.find('\n', pos) - pos);
    if (l.ends_with('\r')) l.remove_suffix(1);
    const auto from = static_cast<std::size_t>(column - 1);
    return from <= l.size() ? l.substr(from) : std::string_view();
}

// A callout's title paragraph and its line as written, "\n" after it when the callout's text
// went on in the same paragraph.
using CalloutTitles = std::unordered_map<cmark_node*, std::string>;

// A quote that starts with a callout's marker line becomes a quote whose first paragraph is its
// title in bold: the line after the marker is the text, not more of the title. The texts moved
// keep pointing into the characters of the paragraph they came from: a paragraph left empty is
// taken out of the tree and put in `emptied`, to be freed only when the tree is.
void rewriteCallouts(cmark_node* doc, std::string_view md, std::vector<cmark_node*>& emptied,
                     CalloutTitles& titles) {
    std::vector<cmark_node*> quotes;
    std::vector<std::size_t> lineStarts;
    {
        std::unique_ptr<cmark_iter, IterDeleter> it(cmark_iter_new(doc));
        cmark_event_type ev;
        while ((ev = cmark_iter_next(it.get())) != CMARK_EVENT_DONE) {
            cmark_node* n = cmark_iter_get_node(it.get());
            if (ev == CMARK_EVENT_ENTER && cmark_node_get_type(n) == CMARK_NODE_BLOCK_QUOTE)
                quotes.push_back(n);
        }
    }
    for (cmark_node* quote : quotes) {
        cmark_node* para = cmark_node_first_child(quote);
        if (!para || cmark_node_get_type(para) != CMARK_NODE_PARAGRAPH) continue;
        cmark_node* first = cmark_node_first_child(para);
        if (!first || cmark_node_get_type(first) != CMARK_NODE_TEXT) continue;
        // The parser leaves "[", "!note" and "]" as texts of their own: read them as one.
        std::string joined(literal(first));
        std::vector<cmark_node*> more;
        for (cmark_node* t = cmark_node_next(first); t && cmark_node_get_type(t) == CMARK_NODE_TEXT;
             t = cmark_node_next(t)) {
            joined += literal(t);
            more.push_back(t);
        }
        std::string type;
        std::size_t length = 0;
        if (!calloutMarker(joined, type, length)) continue;
        for (cmark_node* t : more) cmark_node_free(t);
        const std::string_view lit = joined;
        std::string rest(lit.substr(length));
        rest.erase(
            0, rest.find_first_not_of(" \t"));  // the blank after the marker; a blank before more text stays
        if (rest.find_first_not_of(" \t") == std::string::npos) rest.clear();
        cmark_node* after = cmark_node_next(first);  // what follows the texts (code, emphasis)
        const bool ownTitle = !rest.empty() || (after && cmark_node_get_type(after) != CMARK_NODE_SOFTBREAK &&
                                                cmark_node_get_type(after) != CMARK_NODE_LINEBREAK);
        cmark_node* title = cmark_node_new(CMARK_NODE_PARAGRAPH);
        std::string& line = titles[title] = std::string(sourceLine(md, lineStarts, para));
        // The marker stays as hidden raw text ahead of the title: what kind of callout it was,
        // for writing it back.
        cmark_node* marker = cmark_node_new(CMARK_NODE_HTML_INLINE);
        // A blank after the marker says the title is the callout's own, not its type's.
        cmark_node_set_literal(marker, (joined.substr(0, length) + (ownTitle ? " " : "")).c_str());
        cmark_node_append_child(title, marker);
        cmark_node* strong = cmark_node_new(CMARK_NODE_STRONG);
        cmark_node_append_child(title, strong);
        if (!rest.empty()) cmark_node_append_child(strong, newText(rest));
        cmark_node* n = cmark_node_next(first);
        while (n && cmark_node_get_type(n) != CMARK_NODE_SOFTBREAK &&
               cmark_node_get_type(n) != CMARK_NODE_LINEBREAK) {
            cmark_node* next = cmark_node_next(n);
            cmark_node_append_child(strong, n);
            n = next;
        }
        if (n) {
            cmark_node_free(n);
            line += '\n';
        }
        cmark_node_free(first);
        if (!cmark_node_first_child(strong)) cmark_node_append_child(strong, newText(calloutTitle(type)));
        cmark_node_insert_before(para, title);
        if (!cmark_node_first_child(para)) {
            cmark_node_unlink(para);
            emptied.push_back(para);
        }
    }
}

// cmark-gfm reads a table row in time that grows with the square of its cells: a file whose
// rows would cost far more than its length is refused before it is parsed.
std::string tableRefusal(std::string_view md) {
    std::uint64_t cost = 0;
    std::uint64_t pipes = 0;
    std::uint64_t widest = 0;
    auto endLine = [&] {
        cost += pipes * pipes;
        widest = std::max(widest, pipes);
        pipes = 0;
    };
    for (char c : md) {
        if (c == '|')
            ++pipes;
        else if (c == '\n')
            endLine();
    }
    endLine();
    const std::uint64_t budget = 64 * static_cast<std::uint64_t>(md.size()) + 4'000'000;
    if (cost <= budget) return {};
    return "a table row has " + std::to_string(widest > 0 ? widest - 1 : 0) +
           " columns, far more than can be read in a reasonable time";
}

// cmark-gfm closes a bracket in time that grows with the brackets still open before it in its
// paragraph (each link it makes walks back over them): a paragraph of unclosed "![[]()" takes
// minutes at a megabyte. The cost is counted as cmark pays it, each "]" weighing the "[" open
// before it, the count starting again at each blank line; a real file's brackets close near
// where they open and cost about their number. Over the budget the file is read as plain text.
bool bracketsTooCostly(std::string_view md) {
    std::uint64_t cost = 0, open = 0;
    bool blankLine = true;
    for (std::size_t i = 0; i < md.size(); ++i) {
        const char c = md[i];
        if (c == '\n') {
            if (blankLine) open = 0;
            blankLine = true;
            continue;
        }
        if (c != ' ' && c != '\t' && c != '\r') blankLine = false;
        if (c == '\\') {
            if (i + 1 < md.size() && md[i + 1] != '\n') ++i;  // an escaped bracket is a character
        } else if (c == '[') {
            ++open;
        } else if (c == ']') {
            cost += open;
            if (open) --open;
        }
    }
    return cost > 64 * static_cast<std::uint64_t>(md.size()) + 4'000'000;
}

bool isTagCharacter(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '/' ||
           static_cast<unsigned char>(c) >= 0x80;
}

bool hasFileExtension(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    const std::size_t dot = name.find_last_of('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash) &&
           dot + 1 < name.size();
}

bool isMarkdownName(std::string_view name) {
    std::string lower(
        name.substr(name.find_last_of('.') == std::string_view::npos ? name.size() : name.find_last_of('.')));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower == ".md" || lower == ".markdown";
}

class Builder {
  public:
    Builder(const MarkdownReadOptions& options, MarkdownReadResult& result)
        : options_(options), load_(options.loadResource), warnings_(result.warnings), note_(result.note) {}

    void setCalloutTitles(CalloutTitles titles) { calloutTitles_ = std::move(titles); }

    void run(cmark_node* doc) {
        std::unique_ptr<cmark_iter, IterDeleter> it(cmark_iter_new(doc));
        cmark_event_type ev;
        while ((ev = cmark_iter_next(it.get())) != CMARK_EVENT_DONE) {
            cmark_node* n = cmark_iter_get_node(it.get());
            const bool enter = ev == CMARK_EVENT_ENTER;
            const cmark_node_type type = cmark_node_get_type(n);
            const std::string_view ts = typeString(n);
            if (ts == "table") {
                if (enter) {
                    beginBlock();
                    table_ = ++tables_;
                    row_ = -1;
                    alignments_.clear();
                    const uint16_t columns = cmark_gfm_extensions_get_table_columns(n);
                    if (const uint8_t* a = cmark_gfm_extensions_get_table_alignments(n))
                        alignments_.assign(a, a + columns);
                } else {
                    table_ = 0;
                    endBlock();
                }
            } else if (ts == "table_row" || ts == "table_header") {
                if (enter) {
                    cell_ = -1;
                    ++row_;
                    header_ = ts == "table_header" || cmark_gfm_extensions_get_table_row_is_header(n) != 0;
                }
            } else if (ts == "table_cell") {
                // Each cell is a paragraph of its own, as the text system keeps a table.
                if (enter) {
                    ++cell_;
                    if (header_) styles_.push_back(Style::Strong);
                } else {
                    endParagraph(blockParagraph());
                    if (header_) styles_.pop_back();
                }
            } else if (ts == "strikethrough") {
                enter ? styles_.push_back(Style::Strike) : styles_.pop_back();
            } else if (type == CMARK_NODE_DOCUMENT) {
                continue;
            } else if (type == CMARK_NODE_PARAGRAPH) {
                if (enter) {
                    if (!inItemFirstParagraph()) beginBlock();
                    if (const auto title = calloutTitles_.find(n); title != calloutTitles_.end())
                        titleSource_ = title->second;
                } else {
                    endParagraph(blockParagraph());
                    titleSource_.clear();
                    endBlock();
                }
            } else if (type == CMARK_NODE_HEADING) {
                if (enter) {
                    beginBlock();
                    headingLevel_ = cmark_node_get_heading_level(n);
                } else {
                    endParagraph(blockParagraph());
                    headingLevel_ = 0;
                    endBlock();
                }
            } else if (type == CMARK_NODE_BLOCK_QUOTE) {
                if (enter) {
                    beginBlock();
                    ++quoteDepth_;
                } else {
                    --quoteDepth_;
                    endBlock();
                }
            } else if (type == CMARK_NODE_LIST) {
                if (enter) {
                    if (lists_.empty()) beginBlock();
                    const bool ordered = cmark_node_get_list_type(n) == CMARK_ORDERED_LIST;
                    const int start = ordered ? std::max(0, cmark_node_get_list_start(n)) : 1;
                    lists_.push_back({++listCount_, ordered, start, start});
                    lists_.back().loose = cmark_node_get_list_tight(n) == 0;
                } else {
                    lists_.pop_back();
                    if (lists_.empty()) endBlock();
                }
            } else if (type == CMARK_NODE_ITEM) {
                if (enter) beginItem(n);
            } else if (type == CMARK_NODE_CODE_BLOCK) {
                const char* info = cmark_node_get_fence_info(n);
                std::string_view language = trimmed(info ? std::string_view(info) : std::string_view());
                language = language.substr(0, language.find_first_of(" \t{"));
                codeBlock(literal(n), language);
            } else if (type == CMARK_NODE_HTML_BLOCK) {
                // Raw HTML is never run: the HTML reader keeps its text and its pictures.
                htmlBlock(literal(n));
            } else if (type == CMARK_NODE_FOOTNOTE_DEFINITION) {
                if (enter) {
                    beginBlock();
                    CharAttributes a = body();
                    a.superscript = 1;
                    out_.append(fromUtf8(std::to_string(++footnotes_)), a);
                    out_.append(u" ", body());
                    itemOpen_ = true;  // its first paragraph goes on this line
                } else {
                    itemOpen_ = false;
                    endBlock();
                }
            } else if (type == CMARK_NODE_FOOTNOTE_REFERENCE) {
                if (!enter) continue;
                CharAttributes a = styled();
                a.superscript = 1;
                appendText(literal(n), a);
            } else if (type == CMARK_NODE_THEMATIC_BREAK) {
                beginBlock();
                out_.append(u"\u2014\u2014\u2014", body());
                endParagraph(blockParagraph());
                endBlock();
            } else if (type == CMARK_NODE_TEXT) {
                // Texts next to each other are read as one ("[[", "Note", "]]" among them).
                std::string joined(literal(n));
                cmark_node* last = n;
                for (cmark_node* t = cmark_node_next(n); t && cmark_node_get_type(t) == CMARK_NODE_TEXT;
                     t = cmark_node_next(t)) {
                    joined += literal(t);
                    last = t;
                }
                if (last != n) cmark_iter_reset(it.get(), last, CMARK_EVENT_ENTER);
                inlineText(joined, styled());
            } else if (type == CMARK_NODE_SOFTBREAK) {
                out_.append(u" ", styled());
            } else if (type == CMARK_NODE_LINEBREAK) {
                // A hard break starts the next paragraph of the same kind; writing joins them again.
                endParagraph(blockParagraph());
            } else if (type == CMARK_NODE_CODE) {
                CharAttributes a = styled();
                const CharAttributes m = monospaced();
                a.fontName = m.fontName;
                a.fontFamily = m.fontFamily;
                appendText(literal(n), a);
            } else if (type == CMARK_NODE_HTML_INLINE) {
                htmlInline(literal(n));
            } else if (type == CMARK_NODE_EMPH) {
                enter ? styles_.push_back(Style::Emph) : styles_.pop_back();
            } else if (type == CMARK_NODE_STRONG) {
                enter ? styles_.push_back(Style::Strong) : styles_.pop_back();
            } else if (type == CMARK_NODE_LINK) {
                if (enter) {
                    const char* url = cmark_node_get_url(n);
                    const char* title = cmark_node_get_title(n);
                    links_.emplace_back(url ? url : "", title ? title : "");
                } else {
                    links_.pop_back();
                }
            } else if (type == CMARK_NODE_IMAGE) {
                if (enter && image(n)) cmark_iter_reset(it.get(), n, CMARK_EVENT_EXIT);
            }
        }
        if (!out_.empty() && out_.text().back() != u'\n') endParagraph(ParagraphAttributes{});
    }

    AttributedText take() { return withoutFinalNewline(std::move(out_)); }

  private:
    enum class Style { Emph, Strong, Strike };
    struct List {
        int id;
        bool ordered;
        int start;
        int next;
        bool task = false;  // the item being read is a task
        bool checked = false;
        bool loose = false;  // items apart, as paragraphs are: their paragraphs get space after
    };

    CharAttributes styled() const {
        CharAttributes a = headingLevel_ ? heading(headingLevel_) : body();
        for (Style s : styles_) {
            if (s == Style::Emph) a.italic = true;
            if (s == Style::Strong) a.bold = true;
            if (s == Style::Strike) a.strikethrough = true;
        }
        if (!links_.empty()) {
            a.link = links_.back().first;
            a.linkTitle = links_.back().second;
        }
        return a;
    }

    ParagraphAttributes blockParagraph() const {
        ParagraphAttributes p;
        if (!lists_.empty()) {
            const List& l = lists_.back();
            const int level = static_cast<int>(lists_.size()) - 1;
            p = l.task ? checklistParagraph(l.id, level, l.checked)
                       : listParagraph(l.id, level, l.ordered, l.start);
            if (!itemHasMarker_) p.listItem = ListItem{};  // a later paragraph of an item
            if (l.loose) p.spacingAfter = kLooseListSpacing;
        }
        if (table_ > 0 && cell_ >= 0) {
            TableCell cell;
            cell.table = table_;
            cell.row = row_;
            cell.column = cell_;
            p.cells.push_back(cell);
            if (static_cast<std::size_t>(cell_) < alignments_.size()) {
                const uint8_t a = alignments_[static_cast<std::size_t>(cell_)];
                p.alignment = a == 'l'   ? TextAlignment::Left
                              : a == 'c' ? TextAlignment::Center
                              : a == 'r' ? TextAlignment::Right
                                         : TextAlignment::Natural;
            }
        }
        p.headingLevel = headingLevel_;
        p.markdownSource = titleSource_;
        if (quoteDepth_ > 0) {
            const ParagraphAttributes q = quoteParagraph(quoteDepth_);
            p.headIndent += q.headIndent;
            p.firstLineHeadIndent += q.firstLineHeadIndent;
        }
        return p;
    }

    // Blocks outside lists are kept apart by an empty paragraph, indented as deep as the quote
    // that holds both: a gap that is not is where one quote ends and the next begins.
    void beginBlock() {
        if (separate_ && lists_.empty()) {
            out_.append(u"\n", body());
            out_.endParagraphs(quoteDepth_ > 0 ? quoteParagraph(quoteDepth_) : ParagraphAttributes{});
        }
        separate_ = false;
    }
    void endBlock() {
        if (lists_.empty()) separate_ = true;
    }

    // Answers true once per item: asking clears the flag, so the item's second paragraph is
    // treated as a later one.
    bool inItemFirstParagraph() {
        if (!itemOpen_) return false;
        itemOpen_ = false;
        return true;
    }

    void beginItem(cmark_node* n) {
        if (lists_.empty()) return;
        List& l = lists_.back();
        // A task is an item of a checklist (GitHub lets tasks and other items share a list).
        l.task = typeString(n) == "tasklist";
        l.checked = l.task && cmark_gfm_extensions_get_tasklist_item_checked(n);
        const int number = l.next++;
        out_.append(l.task ? checklistMarker(l.checked) : listMarker(l.ordered, number), body());
        itemOpen_ = true;
        itemHasMarker_ = true;
        // An item with no paragraph (an empty one, or one holding only a list) still needs its line.
        cmark_node* first = cmark_node_first_child(n);
        if (!first || cmark_node_get_type(first) != CMARK_NODE_PARAGRAPH) {
            itemOpen_ = false;
            endParagraph(blockParagraph());
        }
    }

    // Call this while the styles and heading of the paragraph are still open, since its newline
    // takes them. Clearing itemHasMarker_ makes later lines of the item, including those after a
    // hard break, keep the indent but not the list item.
    void endParagraph(const ParagraphAttributes& p) {
        out_.append(u"\n", styled());
        out_.endParagraphs(p);
        itemHasMarker_ = false;
    }

    void codeBlock(std::string_view code, std::string_view language) {
        beginBlock();
        if (code.ends_with('\n')) code.remove_suffix(1);
        ParagraphAttributes p = blockParagraph();
        p.codeBlock = true;
        p.codeLanguage = std::string(language);
        ParagraphAttributes later = p;
        later.listItem = ListItem{};
        std::size_t pos = 0;
        while (true) {
            std::size_t end = code.find('\n', pos);
            std::string_view line =
                code.substr(pos, end == std::string_view::npos ? code.size() - pos : end - pos);
            appendText(line, monospaced());
            out_.append(u"\n", monospaced());
            out_.endParagraphs(itemHasMarker_ ? p : later);
            itemHasMarker_ = false;
            if (end == std::string_view::npos) break;
            pos = end + 1;
        }
        endBlock();
    }

    // The characters of an inline node's descendants (a picture's alternative text).
    static std::string textOf(cmark_node* n) {
        std::string out;
        std::unique_ptr<cmark_iter, IterDeleter> it(cmark_iter_new(n));
        cmark_event_type ev;
        while ((ev = cmark_iter_next(it.get())) != CMARK_EVENT_DONE) {
            cmark_node* c = cmark_iter_get_node(it.get());
            if (ev == CMARK_EVENT_ENTER &&
                (cmark_node_get_type(c) == CMARK_NODE_TEXT || cmark_node_get_type(c) == CMARK_NODE_CODE))
                out += literal(c);
        }
        return out;
    }

    bool image(cmark_node* n) {
        const char* url = cmark_node_get_url(n);
        const std::string ref = percentDecoded(url ? url : "");
        std::string why = "no picture loader";
        std::optional<Bytes> data;
        if (load_) data = load_(ref, why);
        if (!data) {
            warnings_.push_back("the picture \"" + ref + "\" is not embedded: " + why);
            return false;  // its alt text follows as text
        }
        Attachment a;
        a.fileName = referenceFileName(ref);
        a.description = textOf(n);
        a.data = std::make_shared<const Bytes>(std::move(*data));
        out_.appendAttachment(std::move(a), styled());
        return true;
    }

    void appendText(std::string_view utf8, const CharAttributes& a) {
        if (utf8.empty()) return;
        std::u16string s = fromUtf8(utf8);
        // A paragraph ends only where the tree says so.
        std::replace(s.begin(), s.end(), u'\n', u' ');
        std::replace(s.begin(), s.end(), u'\r', u' ');
        out_.append(s, a);
    }

    // --- Obsidian's wiki links, embeds and tags ---

    void inlineText(std::string_view s, const CharAttributes& a) {
        std::size_t pos = 0;
        while (pos < s.size()) {
            const std::size_t open = s.find("[[", pos);
            const std::size_t close = open == std::string_view::npos ? open : s.find("]]", open + 2);
            if (close == std::string_view::npos) {
                plainText(s.substr(pos), a);
                return;
            }
            const std::string_view inner = s.substr(open + 2, close - open - 2);
            if (inner.empty() || inner.find('[') != std::string_view::npos || inner.size() > 1000) {
                plainText(s.substr(pos, open + 1 - pos), a);
                pos = open + 1;
                continue;
            }
            const bool embed = open > pos && s[open - 1] == '!';
            plainText(s.substr(pos, (embed ? open - 1 : open) - pos), a);
            wikiLink(inner, embed, a);
            pos = close + 2;
        }
    }

    // Text as it stands; its #tags are the note's tags too.
    void plainText(std::string_view s, const CharAttributes& a) {
        for (std::size_t i = s.find('#'); i != std::string_view::npos; i = s.find('#', i + 1)) {
            const char before = i > 0 ? s[i - 1]
                                : out_.empty()
                                    ? ' '
                                    : static_cast<char>(out_.text().back() < 0x80 ? out_.text().back() : 'x');
            if (before != ' ' && before != '\t' && before != '\n' && before != '(') continue;
            std::size_t end = i + 1;
            while (end < s.size() && isTagCharacter(s[end])) ++end;
            const std::string_view tag = s.substr(i + 1, end - i - 1);
            const bool digitsOnly = std::all_of(tag.begin(), tag.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c)) || c == '/' || c == '-' || c == '_';
            });
            if (tag.empty() || digitsOnly || tag.size() > 200) continue;
            if (std::find(note_.tags.begin(), note_.tags.end(), tag) == note_.tags.end())
                note_.tags.emplace_back(tag);
        }
        appendText(s, a);
    }

    void wikiLink(std::string_view inner, bool embed, const CharAttributes& a) {
        std::string_view target = inner, shown;
        if (const std::size_t bar = inner.find('|'); bar != std::string_view::npos) {
            target = inner.substr(0, bar);
            shown = inner.substr(bar + 1);
        }
        target = trimmed(target);
        std::string_view title = target.substr(0, std::min(target.find('#'), target.find('^')));
        if (embed && hasFileExtension(title) && !isMarkdownName(title)) {
            if (!embedFile(title, inner, a)) appendText(target, a);
            return;
        }
        std::string text;
        if (isMarkdownName(target)) {
            text = target.substr(0, target.find_last_of('.'));
        } else {
            for (char c : target) {
                if (c == '#')
                    text += " > ";
                else if (c != '^')
                    text += c;
            }
        }
        if (text.starts_with(" > ")) text.erase(0, 3);  // "[[#Heading]]": a heading of this note
        // An alias that says what the link would show anyway ("[[Tags view|Tags view]]") is kept
        // in the address, so that the link is written back with it while it shows that text.
        std::string alias;
        if (!shown.empty()) {
            if (trimmed(shown) == text) alias = text;
            text = trimmed(shown);
        }
        if (isMarkdownName(title)) title = title.substr(0, title.find_last_of('.'));
        if (embed) {
            // A note embedded shows as a link to it; its "!" stays, hidden, for writing it back.
            CharAttributes bang = a;
            bang.hidden = true;
            appendText("!", bang);
        }
        CharAttributes l = a;
        if (!trimmed(title).empty() || target.starts_with('#')) {  // "[[#Heading]]": this note's own
            l.link = noteAddressForTitle(trimmed(title));
            if (!alias.empty()) l.link += "&alias=" + percentEncoded(alias);
            // A heading or block of that note goes along as the address's fragment.
            if (const std::size_t hash = target.find_first_of("#^"); hash != std::string_view::npos)
                l.link += "#" + percentEncoded(target.substr(hash + 1));
        }
        appendText(text, l);
    }

    bool embedFile(std::string_view name, std::string_view inner, const CharAttributes& a) {
        const std::string ref = percentDecoded(name);
        std::string why = "no picture loader";
        std::optional<Bytes> data;
        if (options_.findInVault) data = options_.findInVault(ref, why);
        if (!data) {
            warnings_.push_back("the picture \"" + ref + "\" is not embedded: " + why);
            return false;
        }
        Attachment att;
        att.fileName = referenceFileName(ref);
        att.data = std::make_shared<const Bytes>(std::move(*data));
        // An embed has no words of its own: how it was written describes it, and writing
        // Markdown gives it back so.
        att.description = "![[" + std::string(inner) + "]]";
        out_.appendAttachment(std::move(att), a);
        return true;
    }

    // --- Raw HTML, read by the HTML reader ---

    static bool startsWithTag(std::string_view html, std::string_view name) {
        if (html.size() < name.size() + 2 || html[0] != '<') return false;
        for (std::size_t i = 0; i < name.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(html[i + 1])) != name[i]) return false;
        }
        const char after = html[name.size() + 1];
        return after == ' ' || after == '>' || after == '/' || after == '\t' || after == '\n';
    }

    // Raw HTML that shows nothing by itself (a tag, a comment, an anchor) is kept as hidden text,
    // so that the note shows what the page shows and writing gives the HTML back as it was.
    void htmlInline(std::string_view html) {
        if (startsWithTag(html, "br")) {
            endParagraph(blockParagraph());
        } else if (startsWithTag(html, "img")) {
            HtmlReadResult r = readHtml(html, load_);
            warnings_.insert(warnings_.end(), r.warnings.begin(), r.warnings.end());
            splice(r.note.text, false, html);
        } else {
            CharAttributes a = styled();
            a.hidden = true;
            std::u16string raw = fromUtf8(html);
            std::replace(raw.begin(), raw.end(), u'\n', u'\u2028');  // a line of its own, not a paragraph
            std::replace(raw.begin(), raw.end(), u'\r', u' ');
            out_.append(raw, a);
        }
    }

    void htmlBlock(std::string_view html) {
        // What cmark-gfm writes between two lists to keep them apart is no content.
        if (trimmed(html) == "<!-- end list -->") return;
        HtmlReadResult r = readHtml(html, load_);
        warnings_.insert(warnings_.end(), r.warnings.begin(), r.warnings.end());
        beginBlock();
        if (!r.note.text.empty()) {
            std::string_view source = html;
            while (source.ends_with('\n')) source.remove_suffix(1);
            splice(r.note.text, true, source);
        } else {
            if (html.ends_with('\n')) html.remove_suffix(1);
            CharAttributes a = body();
            a.hidden = true;
            std::size_t pos = 0;
            while (pos <= html.size()) {
                std::size_t end = html.find('\n', pos);
                if (end == std::string_view::npos) end = html.size();
                const std::u16string line = fromUtf8(html.substr(pos, end - pos));
                out_.append(line.empty() ? u" " : std::u16string_view(line),
                            a);  // an empty line stays a line
                out_.append(u"\n", a);
                out_.endParagraphs(blockParagraph());
                pos = end + 1;
            }
        }
        endBlock();
    }

    // Appends styled text read from the HTML `source`: as blocks with its own paragraphs (its
    // lists numbered after this text's, indented as deep as the quote it is in), each keeping
    // the source, or inline in the paragraph here, a lone picture keeping it.
    void splice(const AttributedText& t, bool blocks, std::string_view source) {
        const std::u16string& txt = t.text();
        // Each paragraph keeps a copy: a block that would give many of a large one keeps none
        // (and is written as what it holds).
        const auto paragraphs = static_cast<std::size_t>(std::count(txt.begin(), txt.end(), u'\n')) + 1;
        if (source.size() * paragraphs > kMaxKeptHtml) source = {};
        int lists = 0;
        auto paragraph = [&](std::size_t at) {
            if (!blocks || !lists_.empty()) return blockParagraph();
            ParagraphAttributes p = t.paragraphAttributesAt(at);
            if (p.listItem.list > 0) {
                lists = std::max(lists, p.listItem.list);
                p.listItem.list += listCount_;
            }
            const ParagraphAttributes q = quoteParagraph(quoteDepth_);
            p.headIndent += q.headIndent;
            p.firstLineHeadIndent += q.firstLineHeadIndent;
            p.markdownSource = std::string(source);
            return p;
        };
        const bool lonePicture = !blocks && t.attachments().size() == 1 && txt.size() == 1;
        for (const CharRun& r : t.characterRuns()) {
            const std::size_t runEnd = r.start + r.length;
            std::size_t i = r.start;
            while (i < runEnd) {
                std::size_t j = i;
                while (j < runEnd && txt[j] != u'\n' && txt[j] != kAttachmentCharacter) ++j;
                if (j > i) out_.append(std::u16string_view(txt).substr(i, j - i), r.attributes);
                if (j == runEnd) break;
                if (txt[j] == kAttachmentCharacter) {
                    if (const Attachment* a = t.attachmentAt(j)) {
                        Attachment kept = *a;
                        if (lonePicture) kept.markdownSource = std::string(source);
                        out_.appendAttachment(std::move(kept), r.attributes);
                    } else
                        out_.append(u"\uFFFC", r.attributes);
                } else {
                    out_.append(u"\n", r.attributes);
                    out_.endParagraphs(paragraph(j));
                    itemHasMarker_ = false;
                }
                i = j + 1;
            }
        }
        if (blocks && !atParagraphStart(out_)) {
            out_.append(u"\n", styled());
            out_.endParagraphs(paragraph(txt.size() - 1));
            itemHasMarker_ = false;
        }
        listCount_ += lists;
    }

    const MarkdownReadOptions& options_;
    const ResourceLoader& load_;
    CalloutTitles calloutTitles_;
    std::string titleSource_;  // the callout title's line while its paragraph is read
    std::vector<std::string>& warnings_;
    ImportedNote& note_;
    AttributedText out_;
    int footnotes_ = 0;
    std::vector<Style> styles_;
    std::vector<std::pair<std::string, std::string>> links_;  // address and title
    std::vector<List> lists_;
    int listCount_ = 0;
    int quoteDepth_ = 0;
    int headingLevel_ = 0;
    int tables_ = 0;
    int table_ = 0;  // the table being read, 0 outside tables
    int row_ = -1;
    int cell_ = -1;
    std::vector<uint8_t> alignments_;
    bool header_ = false;
    // A block outside lists has ended, and the next one has to write the gap.
    bool separate_ = false;
    bool itemOpen_ = false;
    bool itemHasMarker_ = false;
};

// Works only after the core extensions are registered. A name that is not found is skipped, and
// its syntax is then read as ordinary text.
void attachExtensions(cmark_parser* parser) {
    for (const char* name : {"table", "strikethrough", "tasklist", "autolink"}) {
        if (cmark_syntax_extension* ext = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser, ext);
    }
}

}  // namespace

MarkdownReadResult readMarkdown(std::string_view markdown, const MarkdownReadOptions& options) {
    cmark_gfm_core_extensions_ensure_registered();
    MarkdownReadResult result;
    result.refusal = tableRefusal(markdown);
    if (!result.refusal.empty()) return result;
    FrontMatter fm = frontMatter(markdown);
    if (markdown.starts_with("\xEF\xBB\xBF")) markdown.remove_prefix(3);
    markdown.remove_prefix(std::min(fm.length, markdown.size()));
    result.note.title = fm.title;
    result.note.tags = fm.tags;
    result.note.category = fm.category;
    result.note.created = fm.created;
    result.note.modified = fm.modified;

    if (bracketsTooCostly(markdown)) {
        std::string plain;
        plain.reserve(markdown.size());
        for (std::size_t i = 0; i < markdown.size(); ++i) {
            if (markdown[i] != '\r')
                plain += markdown[i];
            else if (i + 1 >= markdown.size() || markdown[i + 1] != '\n')
                plain += '\n';
        }
        appendLines(result.note.text, fromUtf8(plain), body(), {});
        result.note.text = withoutFinalNewline(std::move(result.note.text));
        result.warnings.push_back(
            "read as plain text: its brackets are left open so deeply that its Markdown cannot be read "
            "in a reasonable time");
        return result;
    }
    std::unique_ptr<cmark_parser, ParserDeleter> parser(
        cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8 | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE |
                         CMARK_OPT_FOOTNOTES));
    attachExtensions(parser.get());
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    std::unique_ptr<cmark_node, NodeDeleter> doc(cmark_parser_finish(parser.get()));
    Builder builder(options, result);
    if (doc) {
        std::vector<cmark_node*> emptied;
        CalloutTitles titles;
        rewriteCallouts(doc.get(), markdown, emptied, titles);
        builder.setCalloutTitles(std::move(titles));
        builder.run(doc.get());
        doc.reset();
        for (cmark_node* n : emptied) cmark_node_free(n);
    }
    result.note.text = builder.take();
    return result;
}

MarkdownReadResult readMarkdown(std::string_view markdown, const ResourceLoader& loadResource) {
    MarkdownReadOptions options;
    options.loadResource = loadResource;
    return readMarkdown(markdown, options);
}

std::string noteAddressForTitle(std::string_view title) {
    return "quillet:note?title=" + percentEncoded(title);
}

}  // namespace quillet
