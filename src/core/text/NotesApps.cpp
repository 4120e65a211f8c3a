/*
 * Reads CherryTree, Evernote and Gnote or Tomboy documents into imported notes with attributed
 * text. The public readers parse the XML and check the root element, and give up with an error
 * string if either fails; trouble inside a single note becomes a warning and the rest is kept.
 * CherryTree nodes are read recursively, their pictures, tables and code boxes gathered first and
 * then spliced into the text by offset. For Evernote the files are indexed by hash before the HTML
 * is read, since the text refers to them that way, and leftover files, tasks and tags are added
 * after it. Gnote content is walked depth first, then loses its title line.
 */
#include "core/text/NotesApps.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <map>

#include "core/text/HtmlReader.h"
#include "core/util/CivilDate.h"
#include "core/util/Md5.h"

namespace quillet {

namespace {

using namespace importtext;

// A picture with this file name holds LaTeX source instead of an image; readCherryNode and
// NodeText::place both turn it into a code block.
constexpr std::string_view kLatexBoxName = "__ct_special.tex";

std::optional<Color> parseGtkColor(std::string_view v) {
    // "#rrggbb" or GTK's "#rrrrggggbbbb".
    if (v.size() != 7 && v.size() != 13) return std::nullopt;
    if (v[0] != '#') return std::nullopt;
    // Hexadecimal digits per channel: 7 characters give 2 and 13 give 4. "#ff8000" and
    // "#ffff80800000" come out as the same colour, since 128/255 equals 32896/65535.
    const std::size_t w = (v.size() - 1) / 3;
    double c[3];
    for (int i = 0; i < 3; ++i) {
        unsigned value = 0;
        const char* b = v.data() + 1 + i * w;
        auto [p, ec] = std::from_chars(b, b + w, value, 16);
        // from_chars stops quietly at the first character that is no digit, so the end pointer
        // must be checked as well as the error code.
        if (ec != std::errc() || p != b + w) return std::nullopt;
        c[i] = value / (w == 2 ? 255.0 : 65535.0);
    }
    return Color{c[0], c[1], c[2], 1};
}

// A missing attribute and one that is no number both read as 0, so callers take only values above
// 0 as given. Text after the number is ignored: "12px" reads as 12.
double attributeNumber(const XmlNode& n, std::string_view name) {
    const std::string* v = n.attribute(name);
    if (!v) return 0;
    double d = 0;
    auto [p, ec] = std::from_chars(v->data(), v->data() + v->size(), d);
    return ec == std::errc() ? d : 0;
}

TextAlignment alignmentOf(std::string_view j) {
    if (j == "center") return TextAlignment::Center;
    if (j == "right") return TextAlignment::Right;
    if (j == "fill") return TextAlignment::Justified;
    return TextAlignment::Natural;
}

// Starts from the body style and lets each known attribute change its own part of it; unknown
// names and values leave the style as it is.
CharAttributes cherryAttributes(const XmlNode& rt) {
    CharAttributes a = body();
    for (const auto& [k, v] : rt.attributes) {
        if (k == "weight" && v == "heavy") a.bold = true;
        if (k == "style" && v == "italic") a.italic = true;
        if (k == "underline" && !v.empty() && v != "none")
            a.underline = v == "double" ? UnderlineStyle::Double : UnderlineStyle::Single;
        if (k == "strikethrough" && v == "true") a.strikethrough = true;
        // A colour that cannot be read leaves the attribute unset, so the text keeps its default
        // colour.
        if (k == "foreground") a.foreground = parseGtkColor(v);
        if (k == "background") a.background = parseGtkColor(v);
        if (k == "family" && v == "monospace") {
            // Only the font's name and family are taken, so a size or weight set by another
            // attribute of the same run survives.
            a.fontName = monospaced().fontName;
            a.fontFamily = monospaced().fontFamily;
        }
        if (k == "scale") {
            // "h1" to "h6" borrow the size of the heading with that number and turn bold; the
            // paragraph itself does not become a heading.
            if (v.size() == 2 && v[0] == 'h' && v[1] >= '1' && v[1] <= '6') {
                const CharAttributes h = heading(v[1] - '0');
                a.bold = true;
                a.fontSize = h.fontSize;
            } else if (v == "small") {
                a.fontSize = 10;
            } else if (v == "sup") {
                a.superscript = 1;
            } else if (v == "sub") {
                a.superscript = -1;
            }
        }
        // Only web links are kept: file and folder links would point into the other machine.
        if (k == "link" && v.starts_with("webs ")) a.link = v.substr(5);
    }
    return a;
}

// Builds a node's text: runs and anchored objects in CherryTree's offsets.
class NodeText {
  public:
    // run and placeObjectsHere walk the objects once from front to back, so they must be in offset
    // order. The sort is stable, which keeps objects with equal offsets in document order.
    explicit NodeText(std::vector<CherryTreeObject> objects) : objects_(std::move(objects)) {
        std::stable_sort(
            objects_.begin(), objects_.end(),
            [](const CherryTreeObject& a, const CherryTreeObject& b) { return a.offset < b.offset; });
    }

    // Appends one formatted run, breaking it where objects belong. Offsets count an object as one
    // character: with "abcd" and an object at 2, "ab" is written, the object takes position 2, and
    // "cd" continues from 3. The count carries over from run to run, so runs must come in document
    // order.
    void run(std::string_view utf8, const CharAttributes& a, const ParagraphAttributes& p) {
        std::u16string s = fromUtf8(utf8);
        std::size_t pos = 0;
        while (pos < s.size()) {
            // Characters until the next object's offset (in code points).
            std::size_t end = pos;
            // When an object is due at once, this adds no characters, but placeObjectsHere then
            // places at least that object, so the outer loop still moves on.
            while (end < s.size() && (next_ >= objects_.size() || objects_[next_].offset > counted_)) {
                // A character outside the basic plane takes two UTF-16 units but counts as one
                // code point, and the two units must not be split by an object.
                const bool pair = s[end] >= 0xD800 && s[end] <= 0xDBFF && end + 1 < s.size();
                end += pair ? 2 : 1;
                ++counted_;
            }
            lines(std::u16string_view(s).substr(pos, end - pos), a, p);
            pos = end;
            placeObjectsHere();
        }
        // An empty run never enters the loop, yet an object may be due here, such as one at offset
        // 0 of a node without text.
        placeObjectsHere();
    }

    // Objects whose offset lies past the end of the text are put at its end instead of being lost.
    // The text is moved out, so this is the last call on the object.
    AttributedText finish() {
        while (next_ < objects_.size()) place(objects_[next_++]);
        return std::move(out_);
    }

  private:
    // CherryTree justifies the characters of a line, and the newline ending it often comes in a
    // run of its own: a paragraph takes the justification of its text.
    void lines(std::u16string_view s, const CharAttributes& a, ParagraphAttributes p) {
        while (!s.empty()) {
            const std::size_t nl = s.find(u'\n');
            const std::u16string_view piece = s.substr(0, nl == std::u16string_view::npos ? s.size() : nl);
            // Remembered across calls until the line ends. A centred run "Title" followed by a
            // plain run "\n" still ends a centred paragraph.
            if (!piece.empty() && p.alignment != TextAlignment::Natural) lineAlignment_ = p.alignment;
            if (nl == std::u16string_view::npos) {
                out_.append(piece, a);
                // The line stays open here; a later run that brings its newline ends it and sets
                // its paragraph attributes.
                return;
            }
            ParagraphAttributes ended = p;
            if (lineAlignment_) ended.alignment = *lineAlignment_;
            // Without this the next line would inherit the justification of the one just ended.
            lineAlignment_.reset();
            out_.append(s.substr(0, nl + 1), a);
            out_.endParagraphs(ended);
            s.remove_prefix(nl + 1);
        }
    }

    // Places the objects that are due and counts each as one character, so an object at 3 follows
    // one at 2 without text between them. The comparison is <= so that several objects sharing an
    // offset are all placed.
    void placeObjectsHere() {
        while (next_ < objects_.size() && objects_[next_].offset <= counted_) {
            place(objects_[next_++]);
            ++counted_;
        }
    }

    void place(const CherryTreeObject& o) {
        switch (o.kind) {
            case CherryTreeObject::Kind::Anchor:
                // An anchor adds nothing to the text, but it must be in the list all the same,
                // because placeObjectsHere counts it and the offsets after it rely on that.
                return;
            case CherryTreeObject::Kind::Image: {
                if (!o.data) return;
                if (o.fileName == kLatexBoxName) {  // a LaTeX box keeps its source as a file
                    // Works on a copy because the object is const. The copy has the kind CodeBox,
                    // so the call below goes straight to that case and cannot come back here.
                    CherryTreeObject code = o;
                    code.kind = CherryTreeObject::Kind::CodeBox;
                    code.code.assign(o.data->begin(), o.data->end());
                    code.syntax = "latex";
                    return place(code);
                }
                Attachment att;
                att.fileName = o.fileName.empty() ? "image.png" : o.fileName;
                att.data = o.data;
                out_.appendAttachment(std::move(att), body());
                return;
            }
            case CherryTreeObject::Kind::Table: {
                // A table of the text: each cell a paragraph of its own, the header row first.
                if (!atParagraphStart(out_)) appendLines(out_, u"\n", body(), {});
                // Tables are numbered from 1 within the node; the number goes into each cell's
                // paragraph along with its row and column, which tells neighbouring tables apart.
                ++tables_;
                for (std::size_t r = 0; r < o.rows.size(); ++r) {
                    CharAttributes a = body();
                    // Row 0 is the header, because cherryTreeTableRows has already moved it to the
                    // front.
                    a.bold = r == 0;
                    for (std::size_t c = 0; c < o.rows[r].size(); ++c) {
                        std::u16string cell = fromUtf8(o.rows[r][c]);
                        std::replace(cell.begin(), cell.end(), u'\n',
                                     u'\u2028');  // a cell's lines stay in it
                        out_.append(cell, a);
                        out_.append(u"\n", a);
                        out_.endParagraphs(cellParagraph(tables_, static_cast<int>(r), static_cast<int>(c)));
                    }
                }
                return;
            }
            case CherryTreeObject::Kind::CodeBox: {
                // The code needs paragraphs of its own; on an open line, its first line would join
                // the text before it.
                if (!atParagraphStart(out_)) appendLines(out_, u"\n", body(), {});
                std::u16string code = fromUtf8(o.code);
                // The closing newline ends the last line of code, so that text after the box
                // starts a new paragraph. An empty box becomes one empty line of code.
                if (code.empty() || code.back() != u'\n') code += u'\n';
                ParagraphAttributes p;
                p.codeBlock = true;
                p.codeLanguage = o.syntax;
                appendLines(out_, code, monospaced(), p);
                return;
            }
        }
    }

    std::vector<CherryTreeObject> objects_;
    // Justification seen so far on the line still open; empty at the start of each line.
    std::optional<TextAlignment> lineAlignment_;
    int tables_ = 0;
    // Index of the first object not yet placed; it only grows.
    std::size_t next_ = 0;
    std::size_t counted_ = 0;  // code points of text and objects so far
    AttributedText out_;
};

}  // namespace

// Joins a node's name to its parent's path and keeps the result within the title limit by dropping
// components from the front. The parent path may itself have been shortened by an earlier call.
std::string cherryTreePathTitle(std::string_view parentPath, std::string_view name) {
    if (name.empty()) name = "Untitled";
    std::string joined = parentPath.empty() ? std::string(name)
                                            : std::string(parentPath) +
                                                  std::string(kCherryTreePathSeparator) + std::string(name);
    if (joined.size() <= kMaxCherryTreeTitleBytes) return joined;
    constexpr std::string_view kEllipsis = "\u2026";
    const std::string lead = std::string(kEllipsis) + std::string(kCherryTreePathSeparator);
    // The last components that fit after "… / ".
    const std::size_t from = joined.size() - (kMaxCherryTreeTitleBytes - lead.size());
    // Searching from this point makes the lead and the rest fit the limit. If that were 20 bytes,
    // "Projects / Gardening / Beds" has 27 and the lead 6, so the search starts at 13, finds the
    // separator at 20 and gives "… / Beds".
    const std::size_t cut = joined.find(kCherryTreePathSeparator, from);
    // A separator at the very end would leave a title with nothing after the lead.
    if (cut != std::string::npos && cut + kCherryTreePathSeparator.size() < joined.size())
        return lead + joined.substr(cut + kCherryTreePathSeparator.size());
    // One name longer than a title: its start, in whole characters.
    std::size_t end = std::min(name.size(), kMaxCherryTreeTitleBytes);
    while (end > 0 && end < name.size() && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so stepping back over them puts the
    // cut at a character's start. A name that fits alone, but not behind the lead, comes back
    // whole.
    return std::string(name.substr(0, end));
}

// Splits at commas and at spaces alike, so a tag cannot contain a space. In "work, home" the space
// right after the comma gives an empty piece, which is skipped, leaving "work" and "home".
std::vector<std::string> cherryTreeTags(std::string_view tags) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < tags.size()) {
        std::size_t end = tags.find_first_of(", ", pos);
        if (end == std::string_view::npos) end = tags.size();
        if (end > pos) out.emplace_back(tags.substr(pos, end - pos));
        pos = end + 1;
    }
    return out;
}

namespace {

// Adds the node as a note and then its child nodes, so a parent comes before its children in the
// result. Each child gets this node's path as the start of its own title.
void readCherryNode(const XmlNode& node, const std::string& parentPath, NotesReadResult& result) {
    // A node CherryTree shows in a second place names the node it shares and holds nothing.
    if (attributeNumber(node, "master_id") > 0) return;
    const std::string* name = node.attribute("name");
    const std::string path =
        cherryTreePathTitle(parentPath, name ? std::string_view(*name) : std::string_view());

    std::vector<CherryTreeObject> objects;
    for (const auto& c : node.children) {
        if (c.kind != XmlNode::Kind::Element) continue;
        CherryTreeObject o;
        // A missing offset counts as 0. Negative ones are raised to 0, because converting a
        // negative double to an unsigned type is undefined.
        o.offset = static_cast<std::size_t>(std::max(0.0, attributeNumber(c, "char_offset")));
        if (c.name == "encoded_png") {
            o.kind = CherryTreeObject::Kind::Image;
            // The image data of an anchor is not decoded; only its place in the text matters.
            if (const std::string* anchor = c.attribute("anchor"); anchor && !anchor->empty()) {
                o.kind = CherryTreeObject::Kind::Anchor;
                objects.push_back(std::move(o));
                continue;
            }
            const std::string* file = c.attribute("filename");
            // This must come before the base64 decoding, which would reject the source text and
            // drop the box with a warning.
            if (file && *file == kLatexBoxName) {  // a LaTeX box keeps its source as it is
                o.kind = CherryTreeObject::Kind::CodeBox;
                o.code = c.innerText();
                o.syntax = "latex";
                objects.push_back(std::move(o));
                continue;
            }
            auto data = decodeBase64(c.innerText());
            if (!data) {
                result.warnings.push_back("\"" + path + "\": a picture that is not base64 data was left out");
                continue;
            }
            // The bytes are held through a shared pointer, so the attachment made from this object
            // later points to the same buffer.
            o.data = std::make_shared<const Bytes>(std::move(*data));
            if (const std::string* f = c.attribute("filename")) o.fileName = *f;
        } else if (c.name == "table") {
            o.kind = CherryTreeObject::Kind::Table;
            o.rows = cherryTreeTableRows(c);
        } else if (c.name == "codebox") {
            o.kind = CherryTreeObject::Kind::CodeBox;
            o.code = c.innerText();
            if (const std::string* syntax = c.attribute("syntax_highlighting")) o.syntax = *syntax;
        } else {
            // Text runs and child nodes end up here too; they are read by cherryTreeNodeText and
            // by the loop at the end.
            continue;
        }
        objects.push_back(std::move(o));
    }
    const std::string* lang = node.attribute("prog_lang");
    // "custom-colors" marks a node of formatted text, which is passed on as an empty syntax. Other
    // values reach cherryTreeNodeText, which treats "plain-text" as no code either.
    const std::string syntax = lang && *lang != "custom-colors" ? *lang : std::string();

    ImportedNote note;
    note.title = path;
    note.text = cherryTreeNodeText(node, std::move(objects), syntax);
    // Times are in seconds since 1970; one that is missing, unreadable or 0 leaves the date unset.
    if (double c = attributeNumber(node, "ts_creation"); c > 0) note.created = dateFromUnixSeconds(c);
    if (double m = attributeNumber(node, "ts_lastsave"); m > 0) note.modified = dateFromUnixSeconds(m);
    if (const std::string* tags = node.attribute("tags")) note.tags = cherryTreeTags(*tags);
    result.notes.push_back(std::move(note));

    for (const auto& c : node.children) {
        if (c.isElement("node")) readCherryNode(c, path, result);
    }
}

}  // namespace

// Returns the cells' text row by row with the header first. Rows may differ in length, and a row
// without cells stays in as an empty one.
std::vector<std::vector<std::string>> cherryTreeTableRows(const XmlNode& table) {
    std::vector<std::vector<std::string>> rows;
    for (const auto& r : table.children) {
        if (!r.isElement("row")) continue;
        auto& row = rows.emplace_back();
        for (const auto& cell : r.children) {
            if (cell.isElement("cell")) row.push_back(cell.innerText());
        }
    }
    // CherryTree keeps the header row last.
    if (rows.size() > 1) std::rotate(rows.begin(), rows.end() - 1, rows.end());
    return rows;
}

// Feeds the node's text runs through NodeText in document order, which puts the objects in
// between. With a programming language as plainSyntax, the whole text becomes one style of code
// and the formatting of the runs is ignored.
AttributedText cherryTreeNodeText(const XmlNode& node, std::vector<CherryTreeObject> objects,
                                  std::string_view plainSyntax) {
    NodeText text(std::move(objects));
    const bool code = !plainSyntax.empty() && plainSyntax != "plain-text";
    for (const auto& c : node.children) {
        if (!c.isElement("rich_text")) continue;
        CharAttributes a = code ? monospaced() : cherryAttributes(c);
        ParagraphAttributes p;
        if (const std::string* j = c.attribute("justification")) p.alignment = alignmentOf(*j);
        if (code) {  // a node of code: a code block in its language
            p.codeBlock = true;
            p.codeLanguage = std::string(plainSyntax);
        }
        text.run(c.innerText(), a, p);
    }
    return text.finish();
}

// Returns nothing if the XML does not parse or the root is another element; error may be null if
// the caller does not want the reason.
std::optional<NotesReadResult> readCherryTreeXml(std::string_view document, std::string* error) {
    std::string why;
    auto root = parseXml(document, &why);
    if (!root) {
        if (error) *error = why;
        return std::nullopt;
    }
    if (root->name != "cherrytree") {
        if (error) *error = "not a CherryTree document (its root element is <" + root->name + ">)";
        return std::nullopt;
    }
    NotesReadResult result;
    // Top-level nodes have no parent path, so their titles are their bare names. Nested nodes are
    // reached by the recursion.
    for (const auto& c : root->children) {
        if (c.isElement("node")) readCherryNode(c, {}, result);
    }
    return result;
}

// --- Evernote ------------------------------------------------------------------------------------

std::optional<Date> parseEvernoteDate(std::string_view s) {
    s = trimmed(s);
    // The compact form has 16 characters, as in "20240307T100000Z", with 'T' at index 8 and 'Z' at
    // 15. Only these marks are checked here; the digits are left to parseIsoDate.
    if (s.size() != 16 || s[8] != 'T' || s[15] != 'Z') return std::nullopt;
    // "20240307T100000Z" becomes "2024-03-07T10:00:00Z".
    const std::string iso = std::string(s.substr(0, 4)) + "-" + std::string(s.substr(4, 2)) + "-" +
                            std::string(s.substr(6, 2)) + "T" + std::string(s.substr(9, 2)) + ":" +
                            std::string(s.substr(11, 2)) + ":" + std::string(s.substr(13, 2)) + "Z";
    return parseIsoDate(iso);
}

namespace {

// Used for files that come without a name. A type not listed adds no extension, so such a file is
// called just "file1".
std::string extensionForMime(std::string_view mime) {
    if (mime == "image/png") return ".png";
    if (mime == "image/jpeg" || mime == "image/jpg") return ".jpg";
    if (mime == "image/gif") return ".gif";
    if (mime == "image/svg+xml") return ".svg";
    if (mime == "application/pdf") return ".pdf";
    return "";
}

// Ends the text's last paragraph (a note's text ends without its last newline) as that paragraph
// is, so that what follows starts a paragraph of its own and the last one keeps its list or style.
void endLastParagraph(AttributedText& text) {
    if (atParagraphStart(text)) return;
    // The attributes must be read before the newline is appended, while the last position still
    // belongs to the old paragraph.
    const ParagraphAttributes last = text.paragraphAttributesAt(text.length() - 1);
    text.append(u"\n", text.characterAttributesAt(text.length() - 1));
    text.endParagraphs(last);
}

// The highest list number the text uses, so that lists added after it are lists of their own.
int lastListOf(const AttributedText& text) {
    // Gives 0 for a text without lists, so the next list made gets number 1.
    int last = 0;
    for (const auto& r : text.paragraphRuns()) last = std::max(last, r.attributes.listItem.list);
    return last;
}

// Evernote 10 keeps a note's tasks beside its text (<task>), the text holding only a placeholder
// block for each group of them. They end the text as checklists, one for each group in the order
// the text places the groups, each task in Evernote's own order (its sort weight), ticked when
// done, with its due date and reminders after its title.
void appendEvernoteTasks(const XmlNode& n, const std::string& content, const std::string& name,
                         ImportedNote& note, NotesReadResult& result) {
    // group and sortWeight serve only for ordering and are compared as strings; line is the text
    // that appears in the note.
    struct Task {
        std::string group, sortWeight, line;
        bool done = false;
        std::size_t groupAt = 0;  // where the text places its group
    };
    std::vector<Task> tasks;
    bool badDate = false;
    // Gives the date as text, or an empty string. A missing or blank date is passed over silently,
    // while one that cannot be read sets badDate, so a note gets one warning however many bad
    // dates it has.
    auto dateText = [&](const XmlNode* d) -> std::string {
        if (!d) return {};
        const std::string text = d->innerText();
        // raw points into text, which must stay alive as long as raw is used.
        const std::string_view raw = trimmed(text);
        if (raw.empty()) return {};
        const auto date = parseEvernoteDate(raw);
        const auto ms = date ? unixMillisecondsOfDate(*date) : std::nullopt;
        if (!ms) {
            badDate = true;
            return {};
        }
        return isoDateTimeUtc(*ms, false);
    };
    for (const auto& c : n.children) {
        if (!c.isElement("task")) continue;
        Task t;
        if (const XmlNode* title = c.child("title")) t.line = std::string(trimmed(title->innerText()));
        if (const XmlNode* s = c.child("taskStatus")) t.done = trimmed(s->innerText()) == "completed";
        if (const XmlNode* g = c.child("taskGroupNoteLevelID"))
            t.group = std::string(trimmed(g->innerText()));
        if (const XmlNode* w = c.child("sortWeight")) t.sortWeight = std::string(trimmed(w->innerText()));
        std::vector<std::string> when;
        if (std::string due = dateText(c.child("dueDate")); !due.empty()) when.push_back("due " + due);
        for (const auto& r : c.children) {
            if (!r.isElement("reminder")) continue;
            if (std::string at = dateText(r.child("reminderDate")); !at.empty())
                when.push_back("reminder " + at);
        }
        // Puts the dates in one pair of brackets: a task "Pay rent" with one of each becomes "Pay
        // rent (due …, reminder …)".
        for (std::size_t i = 0; i < when.size(); ++i) t.line += (i ? ", " : " (") + when[i];
        if (!when.empty()) t.line += ")";
        // A task's title is one line: a line break in it would split the item.
        std::replace(t.line.begin(), t.line.end(), '\n', ' ');
        std::replace(t.line.begin(), t.line.end(), '\r', ' ');
        tasks.push_back(std::move(t));
    }
    if (tasks.empty()) return;
    if (badDate)
        result.warnings.push_back("\"" + name.substr(0, 200) +
                                  "\": a task date that is not a date was left out");

    // Groups in the order of their placeholders in the text; groups it does not place come last.
    std::map<std::string, std::size_t, std::less<>> groupsAt;  // one pass over the text
    constexpr std::string_view kId = "--en-id:";
    // For "--en-id:ab12;" the key is "ab12". try_emplace keeps the first position when an id
    // appears more than once.
    for (std::size_t at = content.find(kId); at != std::string::npos; at = content.find(kId, at + 1)) {
        const std::size_t start = at + kId.size();
        const std::size_t end = content.find_first_of("; \t\r\n\"'", start);
        groupsAt.try_emplace(content.substr(start, end == std::string::npos ? end : end - start), at);
    }
    for (Task& t : tasks) {
        const auto it = t.group.empty() ? groupsAt.end() : groupsAt.find(t.group);
        // No match can start at content.size(), so groups that are not found sort behind the ones
        // that are.
        t.groupAt = it == groupsAt.end() ? content.size() : it->second;
    }
    // The group is compared before the weight because groups without a place share one position;
    // their tasks would otherwise mix and be split into many lists. Tasks equal in all three keep
    // their document order.
    std::stable_sort(tasks.begin(), tasks.end(), [&](const Task& a, const Task& b) {
        if (a.groupAt != b.groupAt) return a.groupAt < b.groupAt;
        if (a.group != b.group) return a.group < b.group;
        return a.sortWeight < b.sortWeight;
    });
    int list = lastListOf(note.text);
    const std::string* group = nullptr;
    endLastParagraph(note.text);
    for (const Task& t : tasks) {
        // The sort has put each group's tasks together, so a change of group means a new list. The
        // first task always starts one.
        if (!group || *group != t.group) ++list;
        group = &t.group;
        note.text.append(checklistMarker(t.done) + fromUtf8(t.line) + u"\n", body());
        note.text.endParagraphs(checklistParagraph(list, 0, t.done));
    }
    note.text = withoutFinalNewline(std::move(note.text));
}

// Builds one note in a fixed order: files, HTML text, files the text did not use, tasks, and last
// the line of tags. Later steps append to the text of earlier ones.
void readEvernoteNote(const XmlNode& n, NotesReadResult& result) {
    ImportedNote note;
    if (const XmlNode* t = n.child("title")) note.title = std::string(trimmed(t->innerText()));
    if (const XmlNode* c = n.child("created")) note.created = parseEvernoteDate(c->innerText());
    if (const XmlNode* u = n.child("updated")) note.modified = parseEvernoteDate(u->innerText());
    std::vector<std::string> tags;
    for (const auto& c : n.children) {
        if (c.isElement("tag")) {
            std::string tag(trimmed(c.innerText()));
            if (!tag.empty()) tags.push_back(std::move(tag));
        }
    }
    // Stands for the note in warnings; the note's own title stays empty if it had none.
    const std::string name = note.title.empty() ? std::string("Untitled") : note.title;

    // The note's files by the MD5 of their bytes, which is how its text names them.
    std::map<std::string, Attachment, std::less<>> files;
    int unnamed = 0;
    for (const auto& r : n.children) {
        if (!r.isElement("resource")) continue;
        const XmlNode* data = r.child("data");
        auto bytes = data ? decodeBase64(data->innerText()) : std::nullopt;
        // A resource without a data element ends here too.
        if (!bytes) {
            result.warnings.push_back("\"" + name.substr(0, 200) +
                                      "\": a file that is not base64 data was left out");
            continue;
        }
        Attachment a;
        const XmlNode* mime = r.child("mime");
        const std::string type = mime ? std::string(trimmed(mime->innerText())) : std::string();
        if (const XmlNode* attrs = r.child("resource-attributes")) {
            if (const XmlNode* f = attrs->child("file-name"))
                a.fileName = std::string(trimmed(f->innerText()));
        }
        // The number grows only for files without a name: "file1.png", then "file2.pdf".
        if (a.fileName.empty()) a.fileName = "file" + std::to_string(++unnamed) + extensionForMime(type);
        // The hash must be taken before the bytes are moved away on the next line.
        const std::string hash = md5Hex(*bytes);
        a.data = std::make_shared<const Bytes>(std::move(*bytes));
        // emplace keeps the first entry for a hash, so a file stored twice with the same bytes is
        // kept once.
        files.emplace(hash, std::move(a));
    }

    std::string content;
    if (const XmlNode* c = n.child("content")) content = c->innerText();
    HtmlReadOptions options;
    std::vector<std::string> used;
    // Looks up a file by its hash and notes that it was used. It returns a copy, so the text can
    // show one file several times. files and used are captured by reference and must outlive the
    // reading of the HTML.
    options.media = [&](std::string_view hash) -> std::optional<Attachment> {
        auto it = files.find(hash);
        if (it == files.end()) return std::nullopt;
        used.push_back(it->first);
        return it->second;
    };
    HtmlReadResult html = readHtml(content, options);
    for (const auto& w : html.warnings) result.warnings.push_back("\"" + name.substr(0, 200) + "\": " + w);
    note.text = std::move(html.note.text);
    // Files the text does not show are attached at its end: nothing of the note is left behind.
    for (auto& [hash, file] : files) {
        // Leftover files follow in the order of their hashes, as the map sorts them.
        if (std::find(used.begin(), used.end(), hash) != used.end()) continue;
        if (!note.text.empty()) appendLines(note.text, u"\n", body(), {});
        note.text.appendAttachment(std::move(file), body());
    }
    // The HTML source is passed along because the placeholders of the task groups are looked up in
    // it, not in the finished text.
    appendEvernoteTasks(n, content, name, note, result);
    if (!tags.empty()) {
        // The first tag becomes the category and the others a closing line: tags a, b and c give
        // category "a" and "Tags: b, c". note.tags still receives all three.
        note.category = tags.front();
        if (tags.size() > 1) {
            std::string line = "Tags: ";
            for (std::size_t i = 1; i < tags.size(); ++i) line += (i > 1 ? ", " : "") + tags[i];
            endLastParagraph(note.text);
            appendLines(note.text, fromUtf8(line), body(), {});
            note.text = withoutFinalNewline(std::move(note.text));
        }
        note.tags = std::move(tags);
    }
    result.notes.push_back(std::move(note));
}

}  // namespace

// Reads the notes directly under the root in document order. A damaged resource or date costs only
// itself; just bad XML or a different root element makes the whole read fail.
std::optional<NotesReadResult> readEvernoteExport(std::string_view document, std::string* error) {
    std::string why;
    auto root = parseXml(document, &why);
    if (!root) {
        if (error) *error = why;
        return std::nullopt;
    }
    if (root->name != "en-export") {
        if (error)
            *error = "not an Evernote export (its root element is <" + root->name.substr(0, 100) + ">)";
        return std::nullopt;
    }
    NotesReadResult result;
    for (const auto& c : root->children) {
        if (c.isElement("note")) readEvernoteNote(c, result);
    }
    return result;
}

// --- Gnote and Tomboy ----------------------------------------------------------------------------

namespace {

// What follows this prefix in a tag is the notebook's name, which becomes the category.
constexpr std::string_view kNotebookTag = "system:notebook:";
constexpr std::string_view kTemplateTag = "system:template";

// Strips a namespace prefix Tomboy's older files may use on elements ("tomboy:bold").
std::string_view localName(std::string_view n) {
    // Here the part before the colon belongs to the tag's name, as in "size:small", which walk
    // compares whole. "tomboy:bold" loses its prefix and becomes "bold".
    if (n.starts_with("size:") || n.starts_with("link:")) return n;
    std::size_t colon = n.find(':');
    return colon == std::string_view::npos ? n : n.substr(colon + 1);
}

// Turns the content's nested elements into attributed text. walk goes depth first, passing the
// formatting by value so that it ends with its element, while the text and the list depth are
// shared by all levels of the recursion.
class GnoteContent {
  public:
    void walk(const XmlNode& n, CharAttributes a) {
        for (const auto& c : n.children) {
            if (c.kind == XmlNode::Kind::Text) {
                // Text takes the formatting gathered from the elements around it and the paragraph
                // style of the current list depth.
                appendLines(out_, fromUtf8(c.text), a, paragraph());
                continue;
            }
            const std::string_view tag = localName(c.name);
            CharAttributes inner = a;
            if (tag == "bold") inner.bold = true;
            if (tag == "italic") inner.italic = true;
            if (tag == "strikethrough") inner.strikethrough = true;
            if (tag == "underline") inner.underline = UnderlineStyle::Single;
            if (tag == "highlight") inner.background = Color{1, 1, 0, 1};
            if (tag == "monospace") {
                // Taking only name and family keeps a size or weight set by an outer element.
                inner.fontName = monospaced().fontName;
                inner.fontFamily = monospaced().fontFamily;
            }
            if (tag == "size:small") inner.fontSize = 10;
            if (tag == "size:large") inner.fontSize = 16;
            if (tag == "size:huge") inner.fontSize = 20;
            // The element has no separate address: its own text is both what is shown and where
            // the link leads.
            if (tag == "link:url") inner.link = std::string(trimmed(c.innerText()));
            if (tag == "list") {
                // The depth must be raised before the items are walked and lowered after, since
                // paragraph() reads it for their indentation.
                ++depth_;
                walk(c, inner);
                --depth_;
                continue;
            }
            if (tag == "list-item") {
                // The marker is ordinary text at the start of a line, so an open line has to be
                // ended first.
                if (!atParagraphStart(out_)) appendLines(out_, u"\n", a, paragraph());
                out_.append(listMarker(false, 0), body());
                walk(c, inner);
                // An item whose text already ended in a newline gets no second one, which would
                // leave an empty line in the list.
                if (!atParagraphStart(out_)) appendLines(out_, u"\n", a, paragraph());
                continue;
            }
            walk(c, inner);
        }
    }

    AttributedText finish() {
        if (!out_.empty() && !atParagraphStart(out_)) out_.endParagraphs({});
        return std::move(out_);
    }

  private:
    ParagraphAttributes paragraph() const {
        if (depth_ == 0) return {};
        // Levels count from 0, so a list inside another has depth_ 2 and level 1.
        ParagraphAttributes p = listParagraph(1, depth_ - 1, false);
        return p;
    }

    AttributedText out_;
    int depth_ = 0;
};

}  // namespace

// Reads a document holding a single note. It fails on bad XML, a different root or a missing
// <note-content>, while a template is a success that carries only the isTemplate flag.
std::optional<GnoteReadResult> readGnoteNote(std::string_view document, std::string* error) {
    std::string why;
    auto root = parseXml(document, &why);
    if (!root) {
        if (error) *error = why;
        return std::nullopt;
    }
    // The prefix is stripped first, so a root such as "tomboy:note" is accepted too.
    if (localName(root->name) != "note") {
        if (error) *error = "not a Gnote or Tomboy note (its root element is <" + root->name + ">)";
        return std::nullopt;
    }
    const XmlNode* text = root->child("text");
    const XmlNode* content = text ? text->child("note-content") : nullptr;
    if (!content) {
        if (error) *error = "the note has no <note-content>";
        return std::nullopt;
    }
    GnoteReadResult result;
    ImportedNote note;
    if (const XmlNode* t = root->child("title")) note.title = std::string(trimmed(t->innerText()));
    if (const XmlNode* tags = root->child("tags")) {
        for (const auto& tag : tags->children) {
            if (!tag.isElement("tag")) continue;
            const std::string v(trimmed(tag.innerText()));
            if (v == kTemplateTag) result.isTemplate = true;
            // "system:notebook:Work" gives the category "Work". Other tags starting with "system:"
            // are the program's own and are left out of the note's tags.
            if (v.starts_with(kNotebookTag)) {
                note.category = v.substr(kNotebookTag.size());
            } else if (!v.starts_with("system:")) {
                note.tags.push_back(v);
            }
        }
    }
    // Returns before the text is read, so callers must look at isTemplate before using the note.
    if (result.isTemplate) return result;
    if (const XmlNode* d = root->child("create-date")) note.created = parseIsoDate(d->innerText());
    if (const XmlNode* d = root->child("last-change-date")) note.modified = parseIsoDate(d->innerText());

    GnoteContent builder;
    builder.walk(*content, body());
    AttributedText all = builder.finish();
    // The content starts with the title on a line of its own; the note's title says it already.
    const std::u16string& s = all.text();
    std::size_t firstLine = s.find(u'\n');
    std::u16string head = s.substr(0, firstLine);
    if (!note.title.empty() && head == fromUtf8(note.title)) {
        // Without a newline the title is the whole content, and the text becomes empty.
        std::size_t from = firstLine == std::u16string::npos ? s.size() : firstLine + 1;
        // Blank lines between the title and the text go too.
        while (from < s.size() && s[from] == u'\n') ++from;
        // Moves runs to the shortened text. With from = 6, a run over 0 to 6 is dropped, one at 0
        // with length 10 becomes 0 with length 4, and one at 8 with length 3 moves to 2. The
        // length must be worked out before start is overwritten.
        auto shifted = [from](auto runs) {
            std::erase_if(runs, [from](const auto& r) { return r.start + r.length <= from; });
            for (auto& r : runs) {
                const std::size_t b = std::max(r.start, from);
                r.length = r.start + r.length - b;
                r.start = b - from;
            }
            return runs;
        };
        std::vector<PlacedAttachment> atts;
        for (PlacedAttachment a : all.attachments()) {
            // Attachments in the part cut off go with it; the others move by the same amount as
            // the text.
            if (a.position < from) continue;
            a.position -= from;
            atts.push_back(std::move(a));
        }
        all = AttributedText::fromParts(s.substr(from), shifted(all.characterRuns()),
                                        shifted(all.paragraphRuns()), std::move(atts));
    }
    // A note without a title takes its first line as one, and that line also stays in the text,
    // since the cut above needs a title.
    if (note.title.empty()) note.title = toUtf8(head);
    note.text = std::move(all);
    result.note = std::move(note);
    return result;
}

}  // namespace quillet
