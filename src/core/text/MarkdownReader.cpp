// Markdown to styled text, walking the tree cmark-gfm parses.

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "core/text/Markdown.h"

namespace quillet {

namespace {

using namespace importtext;

// Set on each table row's paragraph. Cells are parted by one tab, so cells narrower than this line
// up at multiples of 120.
constexpr double kTableTabInterval = 120;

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
    std::vector<std::string> tags;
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

// Goes line by line until the closing line. The view is a copy, so removing the byte order mark
// here does not change the caller's text.
FrontMatter frontMatter(std::string_view md) {
    FrontMatter fm;
    if (md.starts_with("\xEF\xBB\xBF")) md.remove_prefix(3);
    if (!md.starts_with("---\n") && !md.starts_with("---\r\n")) return fm;
    std::size_t pos = md.find('\n') + 1;
    // Set while a tag key without a value on its own line waits for "- item" lines; the next
    // unindented line that is not such an item clears it.
    std::string_view listKey;
    while (pos < md.size()) {
        std::size_t end = md.find('\n', pos);
        std::string_view line = md.substr(pos, end == std::string_view::npos ? md.size() - pos : end - pos);
        if (line.ends_with('\r')) line.remove_suffix(1);
        const std::size_t next = end == std::string_view::npos ? md.size() : end + 1;
        if (line == "---" || line == "...") {
            // The closing line and its newline belong to the block. For "---\ntitle: A\n---\nText"
            // the length is 4 + 9 + 4 = 17, which leaves "Text".
            fm.length = next;
            return fm;
        }
        std::string_view t = trimmed(line);
        if (t.starts_with("- ") && listKey == "tags") {
            addTags(t.substr(2), fm.tags);
        } else if (!line.starts_with(' ') && !line.starts_with('\t')) {
            listKey = {};
            std::size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                std::string_view k = trimmed(line.substr(0, colon));
                std::string_view v = trimmed(line.substr(colon + 1));
                if (k == "title") fm.title = unquoted(v);
                if (k == "tags" || k == "tag" || k == "category" || k == "categories") {
                    if (v.empty())
                        listKey = "tags";
                    else
                        addTags(v, fm.tags);
                }
            }
        }
        pos = next;
    }
    // A fresh result drops any title and tags gathered on the way, and its length of 0 keeps the
    // whole text, as for a document that merely opens with a rule.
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

// Turns the events of one tree walk into text. Open styles, links, lists and quotes are kept as
// stacks and counters that enter events grow and exit events shrink; text takes its attributes
// from them at the moment it is appended. Call run() first, then take() once.
class Builder {
  public:
    // Both arguments are kept by reference and have to outlive the builder.
    Builder(const ResourceLoader& load, std::vector<std::string>& warnings)
        : load_(load), warnings_(warnings) {}

    void run(cmark_node* doc) {
        std::unique_ptr<cmark_iter, IterDeleter> it(cmark_iter_new(doc));
        cmark_event_type ev;
        while ((ev = cmark_iter_next(it.get())) != CMARK_EVENT_DONE) {
            cmark_node* n = cmark_iter_get_node(it.get());
            const bool enter = ev == CMARK_EVENT_ENTER;
            const cmark_node_type type = cmark_node_get_type(n);
            const std::string_view ts = typeString(n);
            if (ts == "table") {
                enter ? beginBlock() : endBlock();
            } else if (ts == "table_row" || ts == "table_header") {
                if (enter) {
                    // Starting each row at 0 puts a tab before every cell but the first: three
                    // cells make two tabs.
                    cell_ = 0;
                    header_ = ts == "table_header" || cmark_gfm_extensions_get_table_row_is_header(n) != 0;
                } else {
                    ParagraphAttributes p = blockParagraph();
                    p.defaultTabInterval = kTableTabInterval;
                    endParagraph(p);
                }
            } else if (ts == "table_cell") {
                if (enter) {
                    if (cell_++ > 0) out_.append(u"\t", styled());
                    // A header cell is bold through the style stack. header_ changes only when a
                    // row is entered, so the push here and the pop on exit see the same value.
                    if (header_) styles_.push_back(Style::Strong);
                } else if (header_) {
                    styles_.pop_back();
                }
            } else if (ts == "strikethrough") {
                enter ? styles_.push_back(Style::Strike) : styles_.pop_back();
            } else if (type == CMARK_NODE_DOCUMENT) {
                continue;
            } else if (type == CMARK_NODE_PARAGRAPH) {
                if (enter) {
                    // The first paragraph of an item goes on the line that already holds its
                    // marker, so it begins no block of its own.
                    if (!inItemFirstParagraph()) beginBlock();
                } else {
                    endParagraph(blockParagraph());
                    endBlock();
                }
            } else if (type == CMARK_NODE_HEADING) {
                if (enter) {
                    beginBlock();
                    headingLevel_ = cmark_node_get_heading_level(n);
                } else {
                    // The paragraph is ended before the level is reset, because its newline takes
                    // the heading's attributes from styled().
                    endParagraph(blockParagraph());
                    headingLevel_ = 0;
                    endBlock();
                }
            } else if (type == CMARK_NODE_BLOCK_QUOTE) {
                if (enter) {
                    // Writes the gap before the quote and clears separate_, so the first block
                    // inside the quote does not add a second one.
                    beginBlock();
                    ++quoteDepth_;
                } else {
                    --quoteDepth_;
                    endBlock();
                }
            } else if (type == CMARK_NODE_LIST) {
                if (enter) {
                    // Only an outermost list is a block with a gap around it; a nested one goes on
                    // inside its item.
                    if (lists_.empty()) beginBlock();
                    // Ids count up through the whole document, so two neighbouring lists of the
                    // same kind remain separate lists.
                    lists_.push_back({++listCount_, cmark_node_get_list_type(n) == CMARK_ORDERED_LIST,
                                      std::max(0, cmark_node_get_list_start(n))});
                    if (!lists_.back().ordered) lists_.back().next = 1;
                } else {
                    // The list is popped first because endBlock() asks for a gap only when no list
                    // is open.
                    lists_.pop_back();
                    if (lists_.empty()) endBlock();
                }
            } else if (type == CMARK_NODE_ITEM) {
                if (enter) beginItem(n);
            } else if (type == CMARK_NODE_CODE_BLOCK) {
                codeBlock(literal(n));
            } else if (type == CMARK_NODE_HTML_BLOCK) {
                // Raw HTML is not run; what it says as text is kept as a plain paragraph.
                const std::string shown = stripTags(literal(n));
                // Checked before beginBlock(), so a block holding only tags or a comment leaves no
                // stray gap.
                if (shown.empty()) continue;
                beginBlock();
                appendText(shown, styled());
                endParagraph(blockParagraph());
                endBlock();
            } else if (type == CMARK_NODE_THEMATIC_BREAK) {
                beginBlock();
                // Three em dashes stand for a rule; the writer turns a line of exactly these back
                // into one.
                out_.append(u"\u2014\u2014\u2014", body());
                endParagraph(blockParagraph());
                endBlock();
            } else if (type == CMARK_NODE_TEXT) {
                appendText(literal(n), styled());
            } else if (type == CMARK_NODE_SOFTBREAK) {
                out_.append(u" ", styled());
            } else if (type == CMARK_NODE_LINEBREAK) {
                // A hard break starts the next paragraph of the same kind; writing joins them again.
                endParagraph(blockParagraph());
            } else if (type == CMARK_NODE_CODE) {
                // Only the font name and family are replaced, so code within a heading, bold text
                // or a link keeps the size, weight and link around it.
                CharAttributes a = styled();
                const CharAttributes m = monospaced();
                a.fontName = m.fontName;
                a.fontFamily = m.fontFamily;
                appendText(literal(n), a);
            } else if (type == CMARK_NODE_HTML_INLINE) {
                // Only the tag itself is skipped; the words between inline tags are text nodes of
                // their own and are kept.
                continue;
            } else if (type == CMARK_NODE_EMPH) {
                enter ? styles_.push_back(Style::Emph) : styles_.pop_back();
            } else if (type == CMARK_NODE_STRONG) {
                enter ? styles_.push_back(Style::Strong) : styles_.pop_back();
            } else if (type == CMARK_NODE_LINK) {
                if (enter) {
                    const char* url = cmark_node_get_url(n);
                    // A missing URL is pushed as an empty string, so that the pop on exit always
                    // has its match.
                    links_.emplace_back(url ? url : "");
                } else {
                    links_.pop_back();
                }
            } else if (type == CMARK_NODE_IMAGE) {
                // Once the picture is embedded the walk jumps to the image's exit, which skips the
                // children holding its alt text. When image() returns false they are walked as
                // ordinary text.
                if (enter && image(n)) cmark_iter_reset(it.get(), n, CMARK_EVENT_EXIT);
            }
        }
        // Makes sure the last paragraph has its newline and attributes; take() then strips that
        // newline.
        if (!out_.empty() && out_.text().back() != u'\n') endParagraph(ParagraphAttributes{});
    }

    AttributedText take() { return withoutFinalNewline(std::move(out_)); }

  private:
    enum class Style { Emph, Strong, Strike };
    struct List {
        int id;
        bool ordered;
        int next;
    };

    // Built afresh from the open context on each call. Styles may be stacked twice: leaving the
    // inner of two nested strong nodes leaves the text bold. Of nested links the innermost counts.
    CharAttributes styled() const {
        CharAttributes a = headingLevel_ ? heading(headingLevel_) : body();
        for (Style s : styles_) {
            if (s == Style::Emph) a.italic = true;
            if (s == Style::Strong) a.bold = true;
            if (s == Style::Strike) a.strikethrough = true;
        }
        if (!links_.empty()) a.link = links_.back();
        return a;
    }

    // The indents of lists and quotes add up. The list level is the number of open lists less one,
    // so an item in a list within a list has level 1.
    ParagraphAttributes blockParagraph() const {
        ParagraphAttributes p;
        if (!lists_.empty()) {
            p = listParagraph(lists_.back().id, static_cast<int>(lists_.size()) - 1, lists_.back().ordered);
            if (!itemHasMarker_) p.listItem = ListItem{};  // a later paragraph of an item
        }
        if (quoteDepth_ > 0) {
            const ParagraphAttributes q = quoteParagraph(quoteDepth_);
            p.headIndent += q.headIndent;
            p.firstLineHeadIndent += q.firstLineHeadIndent;
        }
        return p;
    }

    // Blocks outside lists are kept apart by an empty paragraph.
    void beginBlock() {
        // The gap is written when the next block begins, not when one ends, so the text never ends
        // in a gap. Blocks inside lists follow each other without one.
        if (separate_ && lists_.empty()) {
            out_.append(u"\n", body());
            out_.endParagraphs(ParagraphAttributes{});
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
        // The marker is text at the head of the item's line. The number goes up with each item: a
        // list starting at 3 gives 3, then 4.
        out_.append(listMarker(l.ordered, l.next++), body());
        if (typeString(n) == "tasklist")
            out_.append(cmark_gfm_extensions_get_tasklist_item_checked(n) ? u"\u2611 " : u"\u2610 ", body());
        // itemOpen_ lets the next paragraph continue this line; itemHasMarker_ lets the paragraph
        // that ends here carry the list item attributes.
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

    void codeBlock(std::string_view code) {
        beginBlock();
        // Drops the newline that ends the last line, which would otherwise add an empty paragraph.
        // "a\n\nb\n" becomes three paragraphs, the middle one empty, and an empty block still
        // gives one.
        if (code.ends_with('\n')) code.remove_suffix(1);
        const ParagraphAttributes p = blockParagraph();
        std::size_t pos = 0;
        while (true) {
            std::size_t end = code.find('\n', pos);
            std::string_view line =
                code.substr(pos, end == std::string_view::npos ? code.size() - pos : end - pos);
            appendText(line, monospaced());
            out_.append(u"\n", monospaced());
            out_.endParagraphs(itemHasMarker_ ? p : blockParagraphWithoutItem());
            itemHasMarker_ = false;
            if (end == std::string_view::npos) break;
            pos = end + 1;
        }
        endBlock();
    }

    ParagraphAttributes blockParagraphWithoutItem() const {
        ParagraphAttributes p = blockParagraph();
        p.listItem = ListItem{};
        return p;
    }

    // Returns whether the picture was embedded, which decides if the caller skips the alt text.
    // Each failure adds a warning with the loader's reason, or the preset one when there is no
    // loader.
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

    // Drops what stands between angle brackets and the brackets themselves, without decoding
    // entities: "<b>a</b> &amp; c" gives "a &amp; c".
    static std::string stripTags(std::string_view html) {
        std::string out;
        bool inTag = false;
        for (char c : html) {
            if (c == '<')
                inTag = true;
            else if (c == '>')
                inTag = false;
            else if (!inTag)
                out += c;
        }
        return std::string(trimmed(out));
    }

    const ResourceLoader& load_;
    std::vector<std::string>& warnings_;
    AttributedText out_;
    std::vector<Style> styles_;
    std::vector<std::string> links_;
    std::vector<List> lists_;
    int listCount_ = 0;
    int quoteDepth_ = 0;
    int headingLevel_ = 0;
    int cell_ = 0;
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

MarkdownReadResult readMarkdown(std::string_view markdown, const ResourceLoader& loadResource) {
    cmark_gfm_core_extensions_ensure_registered();
    MarkdownReadResult result;
    FrontMatter fm = frontMatter(markdown);
    // The mark is removed before the front matter is, because fm.length counts from after it.
    if (markdown.starts_with("\xEF\xBB\xBF")) markdown.remove_prefix(3);
    markdown.remove_prefix(std::min(fm.length, markdown.size()));
    result.note.title = fm.title;
    result.note.tags = fm.tags;

    // Invalid bytes become U+FFFD in the parser. Strikethrough needs two tildes, so ~x~ stays as
    // written.
    std::unique_ptr<cmark_parser, ParserDeleter> parser(
        cmark_parser_new(CMARK_OPT_DEFAULT | CMARK_OPT_VALIDATE_UTF8 | CMARK_OPT_STRIKETHROUGH_DOUBLE_TILDE));
    attachExtensions(parser.get());
    cmark_parser_feed(parser.get(), markdown.data(), markdown.size());
    std::unique_ptr<cmark_node, NodeDeleter> doc(cmark_parser_finish(parser.get()));
    Builder builder(loadResource, result.warnings);
    if (doc) builder.run(doc.get());
    result.note.text = builder.take();
    return result;
}

}  // namespace quillet
