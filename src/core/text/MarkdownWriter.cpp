// Styled text to Markdown: a cmark node tree built paragraph by paragraph, rendered by cmark-gfm.
// The reader's conventions are read back: list paragraphs with their "\t•\t" markers, indented
// paragraphs as quotes, bold larger text as headings, monospaced paragraphs as code blocks, and
// empty paragraphs as the gaps between blocks.

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/text/Markdown.h"

// The strikethrough extension's node type; its header is not installed.
extern "C" cmark_node_type CMARK_NODE_STRIKETHROUGH;

namespace quillet {

namespace {

using namespace importtext;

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

// Each line either continues a block left open by the line before or starts a new one. The open
// blocks are held in paragraph_, code_, lists_ and quotes_; clearing one of these only ends the
// block, and its nodes stay in the tree. A writer serves for one run(), as the nodes gather in
// doc_.
class Writer {
  public:
    Writer(const AttributedText& t, const AttachmentNamer& namer) : t_(t), namer_(namer) {
        // Registration has to come before the lookups. If an extension is not found its pointer
        // stays null, and struck text loses its strike while task boxes stay as characters.
        cmark_gfm_core_extensions_ensure_registered();
        strike_ = cmark_find_syntax_extension("strikethrough");
        tasklist_ = cmark_find_syntax_extension("tasklist");
        doc_.reset(cmark_node_new(CMARK_NODE_DOCUMENT));
    }

    std::string run() {
        const std::u16string& s = t_.text();
        std::size_t pos = 0;
        while (pos < s.size()) {
            std::size_t end = s.find(u'\n', pos);
            if (end == std::u16string::npos) end = s.size();
            line(Line{pos, end});
            pos = end + 1;
        }
        // Width 0 turns off line wrapping. The buffer returned belongs to the caller and is
        // released with free().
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
        // The parent for a deeper list that follows.
        cmark_node* lastItem = nullptr;
    };

    void line(Line l) {
        const std::u16string& s = t_.text();
        const bool empty = std::all_of(s.begin() + static_cast<std::ptrdiff_t>(l.start),
                                       s.begin() + static_cast<std::ptrdiff_t>(l.end), isBlank);
        // quotes_ is left alone here, so quoted paragraphs on both sides of a gap end up in one
        // quote when their depth is the same.
        if (empty) {  // a gap: the block before it is finished
            paragraph_ = nullptr;
            code_ = nullptr;
            lists_.clear();
            return;
        }
        const ParagraphAttributes& p = t_.paragraphAttributesAt(l.start);
        const ListItem& li = p.listItem;
        // The list's share of the indent is taken off before the quote depth is worked out. With a
        // head indent of 108 at level 1, 108 - 72 leaves 36, one quote. Uneven indents round to
        // the nearest step, and negative ones count as 0.
        const double listIndent = li.list > 0 ? kIndentStep * (li.level + 1) : 0;
        const int depth =
            std::max(0, static_cast<int>(std::lround((p.headIndent - listIndent) / kIndentStep)));
        // Has to run before the cases below, as a change of depth closes the open paragraph, code
        // block and lists they might otherwise continue.
        cmark_node* container = quoteContainer(depth);

        if (li.list > 0) {
            paragraph_ = nullptr;
            code_ = nullptr;
            listItem(l, li, container);
            return;
        }
        lists_.clear();
        if (allMonospaced(l)) {
            paragraph_ = nullptr;
            std::string code = toUtf8(std::u16string_view(s).substr(l.start, l.end - l.start));
            if (code_) {
                // Setting a literal replaces the old one, so the whole code so far is kept and set
                // again with each line: "a" then "b" gives "a\nb\n".
                code_text_ += "\n" + code;
            } else {
                code_ = cmark_node_new(CMARK_NODE_CODE_BLOCK);
                cmark_node_append_child(container, code_);
                code_text_ = code;
            }
            cmark_node_set_literal(code_, (code_text_ + "\n").c_str());
            return;
        }
        code_ = nullptr;
        // The line has to match in full. Monospaced dashes do not get here, having been taken as
        // code above.
        if (std::u16string_view(s).substr(l.start, l.end - l.start) == u"\u2014\u2014\u2014") {
            paragraph_ = nullptr;
            cmark_node_append_child(container, cmark_node_new(CMARK_NODE_THEMATIC_BREAK));
            return;
        }
        // The first character that is not an attachment decides for the whole line.
        const int level = headingLevel(firstTextAttributes(l));
        if (level > 0) {
            paragraph_ = nullptr;
            cmark_node* h = cmark_node_new(CMARK_NODE_HEADING);
            cmark_node_set_heading_level(h, level);
            cmark_node_append_child(container, h);
            inlines(h, l.start, l.end, true);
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

    // Gives the node that blocks at this depth belong to, with quotes_ holding the open quotes
    // from the outside in. Going from depth 2 to 1 returns to the outer quote already there; going
    // from 0 to 2 nests two new ones. Depths over 16 count as 16.
    cmark_node* quoteContainer(int depth) {
        depth = std::min(depth, 16);
        if (static_cast<int>(quotes_.size()) > depth) {
            quotes_.resize(static_cast<std::size_t>(depth));
            paragraph_ = nullptr;
            code_ = nullptr;
            lists_.clear();
        }
        while (static_cast<int>(quotes_.size()) < depth) {
            cmark_node* q = cmark_node_new(CMARK_NODE_BLOCK_QUOTE);
            cmark_node_append_child(quotes_.empty() ? doc_.get() : quotes_.back(), q);
            quotes_.push_back(q);
            paragraph_ = nullptr;
            code_ = nullptr;
            lists_.clear();
        }
        return quotes_.empty() ? doc_.get() : quotes_.back();
    }

    void listItem(Line l, const ListItem& li, cmark_node* container) {
        const std::u16string& s = t_.text();
        std::size_t content = l.start;
        int number = 1;
        // The marker the text system keeps in the text: "\t•\t", "\t12.\t".
        if (s[l.start] == u'\t') {
            // Skips the marker, since the renderer writes its own. For "\t12.\t" the second tab is
            // at offset 4, so the content starts at 5 and the number is 12. Without a second tab
            // within 16 characters on this line, the text is kept whole.
            std::size_t tab = s.find(u'\t', l.start + 1);
            if (tab != std::u16string::npos && tab < l.end && tab - l.start <= 16) {
                content = tab + 1;
                std::string marker = toUtf8(std::u16string_view(s).substr(l.start + 1, tab - l.start - 1));
                number = std::max(0, std::atoi(marker.c_str()));
            }
        }
        const bool ordered = li.markerFormat.find("decimal") != std::string::npos ||
                             li.markerFormat.find("roman") != std::string::npos ||
                             li.markerFormat.find("alpha") != std::string::npos;
        const auto level = static_cast<std::size_t>(std::max(0, li.level));
        while (lists_.size() > level + 1) lists_.pop_back();
        // At the same level, another list id or a change between bullets and numbers starts a new
        // list.
        if (lists_.size() == level + 1 && (lists_.back().id != li.list || lists_.back().ordered != ordered))
            lists_.pop_back();
        if (lists_.size() < level + 1) {
            cmark_node* list = cmark_node_new(CMARK_NODE_LIST);
            cmark_node_set_list_type(list, ordered ? CMARK_ORDERED_LIST : CMARK_BULLET_LIST);
            // A tight list is rendered without blank lines between its items.
            cmark_node_set_list_tight(list, 1);
            // Only the item that opens a list gives its number; the renderer counts on from there.
            if (ordered) cmark_node_set_list_start(list, number);
            cmark_node* parent =
                !lists_.empty() && lists_.back().lastItem ? lists_.back().lastItem : container;
            if (parent == container) lists_.clear();
            cmark_node_append_child(parent, list);
            lists_.push_back(OpenList{list, li.list, ordered});
        }
        cmark_node* item = cmark_node_new(CMARK_NODE_ITEM);
        cmark_node_append_child(lists_.back().list, item);
        // A deeper item on the next line will nest under this one.
        lists_.back().lastItem = item;
        const std::u16string_view rest = std::u16string_view(s).substr(content, l.end - content);
        if (tasklist_ && (rest.starts_with(u"\u2610 ") || rest.starts_with(u"\u2611 "))) {
            // The extension has to be set before the checked state, which is accepted only on a
            // task item. The box and its space are two UTF-16 units and are cut from the content
            // because the renderer writes the box itself.
            cmark_node_set_syntax_extension(item, tasklist_);
            cmark_gfm_extensions_set_tasklist_item_checked(item, rest.starts_with(u"\u2611"));
            content += 2;
        }
        cmark_node* para = cmark_node_new(CMARK_NODE_PARAGRAPH);
        cmark_node_append_child(item, para);
        inlines(para, content, l.end, false);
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

    // The inline nodes of [from, to) under `parent`; a heading's bold is its own.
    void inlines(cmark_node* parent, std::size_t from, std::size_t to, bool inHeading) {
        const std::u16string& s = t_.text();
        // The link node still open: neighbouring pieces with the same URL share it, so a link that
        // is partly bold is written as one link with two children.
        cmark_node* link = nullptr;
        std::string linkUrl;
        std::size_t pos = from;
        while (pos < to) {
            const CharAttributes& a = t_.characterAttributesAt(pos);
            std::size_t end = pos;
            while (end < to && s[end] != kAttachmentCharacter && t_.characterAttributesAt(end) == a) ++end;
            if (a.link != linkUrl || (link && a.link.empty())) {
                link = nullptr;
                linkUrl.clear();
                if (!a.link.empty()) {
                    link = cmark_node_new(CMARK_NODE_LINK);
                    cmark_node_set_url(link, a.link.c_str());
                    cmark_node_append_child(parent, link);
                    linkUrl = a.link;
                }
            }
            cmark_node* target = link ? link : parent;
            // The scan above stops at once on an attachment character, so an empty piece means an
            // attachment. It is left out when there is no namer or the namer gives an empty
            // reference; its file name serves as alt text.
            if (end == pos) {  // an attachment
                if (const Attachment* att = t_.attachmentAt(pos); att && namer_) {
                    std::string ref = namer_(*att);
                    if (!ref.empty()) {
                        cmark_node* img = cmark_node_new(CMARK_NODE_IMAGE);
                        cmark_node_set_url(img, ref.c_str());
                        cmark_node_append_child(img, textNode(CMARK_NODE_TEXT, att->fileName));
                        cmark_node_append_child(target, img);
                    }
                }
                ++pos;
                continue;
            }
            segment(target, std::u16string_view(s).substr(pos, end - pos), a, inHeading);
            pos = end;
        }
    }

    // Blanks at either end of a styled piece stay outside its markers, where Markdown reads them.
    void segment(cmark_node* parent, std::u16string_view piece, const CharAttributes& a, bool inHeading) {
        // Headings are bold by themselves, so marking their text strong would add needless
        // asterisks.
        const bool strong = a.bold && !inHeading;
        const bool code = isMonospaced(a);
        const bool styled = strong || a.italic || a.strikethrough || code;
        std::size_t lead = 0, trail = piece.size();
        // Bold " hi " becomes a space, strong "hi" and a space. A styled piece of blanks alone
        // ends with lead equal to trail and is written once, as plain text.
        if (styled) {
            while (lead < trail && isBlank(piece[lead])) ++lead;
            while (trail > lead && isBlank(piece[trail - 1])) --trail;
        }
        if (lead > 0)
            cmark_node_append_child(parent, textNode(CMARK_NODE_TEXT, toUtf8(piece.substr(0, lead))));
        if (trail > lead) {
            const std::string body = toUtf8(piece.substr(lead, trail - lead));
            // Built from the inside out: the text or code is the innermost node, and each wrap
            // puts the next style around it, ending with strong. Code has to be innermost because
            // a code node holds only a literal.
            cmark_node* n = textNode(code ? CMARK_NODE_CODE : CMARK_NODE_TEXT, body);
            auto wrap = [&n](cmark_node* outer) {
                cmark_node_append_child(outer, n);
                n = outer;
            };
            if (a.strikethrough && strike_) wrap(cmark_node_new_with_ext(CMARK_NODE_STRIKETHROUGH, strike_));
            if (a.italic) wrap(cmark_node_new(CMARK_NODE_EMPH));
            if (strong) wrap(cmark_node_new(CMARK_NODE_STRONG));
            cmark_node_append_child(parent, n);
        }
        if (trail < piece.size())
            cmark_node_append_child(parent, textNode(CMARK_NODE_TEXT, toUtf8(piece.substr(trail))));
    }

    const AttributedText& t_;
    const AttachmentNamer& namer_;
    cmark_syntax_extension* strike_ = nullptr;
    cmark_syntax_extension* tasklist_ = nullptr;
    std::unique_ptr<cmark_node, NodeDeleter> doc_;
    std::vector<cmark_node*> quotes_;
    std::vector<OpenList> lists_;
    cmark_node* paragraph_ = nullptr;
    cmark_node* paragraphParent_ = nullptr;
    cmark_node* code_ = nullptr;
    // The lines of the open code block without the final newline; meaningful only while code_ is
    // set.
    std::string code_text_;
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

}  // namespace

std::string writeMarkdown(const AttributedText& text, std::string_view title,
                          const AttachmentNamer& nameAttachment) {
    std::string md;
    // The blank line after the closing "---" sets the front matter apart from the body. An empty
    // title writes no block at all.
    if (!title.empty()) md = "---\ntitle: " + yamlQuoted(title) + "\n---\n\n";
    return md + Writer(text, nameAttachment).run();
}

}  // namespace quillet
