// Joplin's exports (RAW folders, JEX archives) and Simplenote's (notes.json).

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <unordered_map>

#include "core/text/Markdown.h"
#include "core/text/NotesApps.h"
#include "core/util/CivilDate.h"

namespace quillet {

namespace {

using namespace importtext;

// Lets a reader report a reason and return nothing in one statement; error may be null.
std::optional<NotesReadResult> fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return std::nullopt;
}

}  // namespace

// --- tar -----------------------------------------------------------------------------------------

std::optional<std::vector<std::pair<std::string, std::string>>> readTarArchive(std::string_view tar,
                                                                               std::string* error) {
    // Walks the archive header by header: each entry is a 512-byte header, then its data filled up
    // to a multiple of 512. pos stands at the start of a header on every turn.
    std::vector<std::pair<std::string, std::string>> files;
    std::size_t pos = 0;
    auto field = [&](std::size_t offset, std::size_t length) {
        std::string_view f = tar.substr(pos + offset, length);
        // Fields end at the first NUL; one filled to its full length has none and is taken whole.
        return f.substr(0, f.find('\0'));
    };
    while (pos + 512 <= tar.size()) {
        // One block of zeros is enough to end the archive, and whatever follows it is not read.
        if (std::all_of(tar.begin() + static_cast<std::ptrdiff_t>(pos),
                        tar.begin() + static_cast<std::ptrdiff_t>(pos + 512),
                        [](char c) { return c == '\0'; }))
            return files;  // the end
        std::string_view sizeField = trimmed(field(124, 12));
        std::uint64_t size = 0;
        // The size is octal text: "00000001750" is 1000 bytes.
        auto [p, ec] = std::from_chars(sizeField.data(), sizeField.data() + sizeField.size(), size, 8);
        // Limiting size to the archive's own length also keeps data + size below from wrapping
        // around.
        if (ec != std::errc() || size > tar.size()) {
            if (error) *error = "not a tar archive, or a damaged one";
            return std::nullopt;
        }
        const char type = tar[pos + 156];
        std::string name(field(0, 100));
        // The ustar format splits a long path in two, with the leading directories in a field of
        // their own. Without the prefix, such files would lose part of their path.
        if (field(257, 5) == "ustar") {
            const std::string prefix(field(345, 155));
            if (!prefix.empty()) name = prefix + "/" + name;
        }
        const std::size_t data = pos + 512;
        // Only the data itself has to be there; the filling after the last entry may be cut off.
        if (data + size > tar.size()) {
            if (error) *error = "the archive ends inside \"" + name.substr(0, 200) + "\"";
            return std::nullopt;
        }
        // Regular files only, old archives marking them with NUL. Directories, links and extended
        // headers are not kept, but their data is still stepped over below.
        if (type == '0' || type == '\0')
            files.emplace_back(std::move(name), std::string(tar.substr(data, size)));
        // Rounds up to whole blocks: 1000 bytes take (1000 + 511) / 512 = 2 blocks, so the next
        // header is 1024 bytes after data.
        pos = data + (size + 511) / 512 * 512;
    }
    if (files.empty()) {
        if (error) *error = "not a tar archive";
        return std::nullopt;
    }
    return files;  // no end blocks: what was read stands
}

// --- Joplin --------------------------------------------------------------------------------------

namespace {

// One item: its title line, its body and its metadata ("key: value" lines at its end).
struct JoplinItem {
    std::string title;
    std::string body;
    // std::less<> lets get() search with a string_view without building a string.
    std::map<std::string, std::string, std::less<>> meta;
    int type = 0;

    // A missing key and an empty value look the same to callers: both give an empty string.
    std::string get(std::string_view key) const {
        auto it = meta.find(key);
        return it == meta.end() ? std::string() : it->second;
    }
};

bool isMetaLine(std::string_view line) {
    // The key ends at the first ": ", or at the first colon when no blank follows one, as in
    // "parent_id:" with an empty value. Keys are lowercase letters, digits and underscores, so a
    // line of prose such as "Note: buy milk" is refused for its capital.
    const std::size_t colon = line.find(": ");
    const std::size_t bare = line.find(':');
    const std::size_t end = colon == std::string_view::npos ? (line.ends_with(':') ? bare : bare) : colon;
    if (end == std::string_view::npos || end == 0) return false;
    return std::all_of(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(end),
                       [](char c) { return (c >= 'a' && c <= 'z') || c == '_' || (c >= '0' && c <= '9'); });
}

std::optional<JoplinItem> parseItem(std::string_view md) {
    while (md.ends_with('\n') || md.ends_with('\r')) md.remove_suffix(1);
    // The metadata: the lines after the last empty line, every one "key: value".
    const std::size_t gap = md.rfind("\n\n");
    // Without an empty line the whole item is metadata, and its title and body stay empty.
    const std::string_view metaPart = gap == std::string_view::npos ? md : md.substr(gap + 2);
    JoplinItem item;
    std::size_t pos = 0;
    // The <= makes the loop look at an empty part once as an empty line, which is not metadata, so
    // empty input gives nothing. After the last line pos is size + 1 and the loop ends.
    while (pos <= metaPart.size()) {
        std::size_t end = metaPart.find('\n', pos);
        if (end == std::string_view::npos) end = metaPart.size();
        const std::string_view line = metaPart.substr(pos, end - pos);
        if (!isMetaLine(line)) return std::nullopt;
        const std::size_t colon = line.find(':');
        // Cut at the first colon, so a time such as "2023-05-01T10:00:00" keeps its own colons.
        // When a key is repeated, the first value stays.
        item.meta.emplace(std::string(line.substr(0, colon)), std::string(trimmed(line.substr(colon + 1))));
        pos = end + 1;
    }
    const std::string type = item.get("type_");
    // An ordinary Markdown file may happen to end in "key: value" lines; without both an id and a
    // type it is not taken for an item.
    if (item.get("id").empty() || type.empty()) return std::nullopt;
    // Text that is not a number becomes 0, a type readJoplinExport ignores.
    item.type = std::atoi(type.c_str());
    const std::string_view content = gap == std::string_view::npos ? std::string_view() : md.substr(0, gap);
    const std::size_t titleEnd = content.find('\n');
    item.title = std::string(content.substr(0, titleEnd));
    if (titleEnd != std::string_view::npos) {
        std::string_view rest = content.substr(titleEnd + 1);
        if (rest.starts_with('\n')) rest.remove_prefix(1);  // the empty line after the title
        item.body = std::string(rest);
    }
    return item;
}

std::optional<Date> joplinDate(const JoplinItem& item, std::string_view user, std::string_view plain) {
    // The plain time is used when the user's is missing and also when it is malformed.
    if (auto d = parseIsoDate(item.get(user))) return d;
    return parseIsoDate(item.get(plain));
}

// A to-do's time (todo_due, todo_completed): milliseconds since 1970, 0 for none; an ISO date is
// taken too. None for 0, nothing, or what is not a time.
std::optional<std::int64_t> joplinTodoTime(const JoplinItem& item, std::string_view key) {
    const std::string v = item.get(key);
    std::int64_t ms = 0;
    auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), ms);
    // The whole value must be the number. Of an ISO date, from_chars reads only the year and stops
    // at the "-", so the value goes on to parseIsoDate. Zero and negative numbers mean no time.
    if (ec == std::errc() && p == v.data() + v.size()) return ms > 0 ? std::optional(ms) : std::nullopt;
    if (auto d = parseIsoDate(v)) return unixMillisecondsOfDate(*d);
    return std::nullopt;
}

// A Joplin to-do (is_todo: 1) is a note that is itself a task: its text starts with a checklist
// item of its title, ticked when completed, its due date (the time of its alarm) after the title,
// so that the task and its state come along as a task the text shows.
AttributedText withTodoItem(const JoplinItem& item, const std::string& title, const AttributedText& t) {
    int list = 0;
    // The task gets a list number one above the highest in the text, so it does not join one of
    // the note's own lists. With no lists that is 1, the first valid number.
    for (const auto& r : t.paragraphRuns()) list = std::max(list, r.attributes.listItem.list);
    const bool done = joplinTodoTime(item, "todo_completed").has_value();
    std::string line = title;
    // A newline in the title would split the task into two paragraphs.
    std::replace(line.begin(), line.end(), '\n', ' ');
    if (auto due = joplinTodoTime(item, "todo_due")) line += " (due " + isoDateTimeUtc(*due, false) + ")";
    AttributedText out;
    // The newline separates the task from the text after it; with no text the note ends with the
    // task's own line.
    out.append(checklistMarker(done) + fromUtf8(line) + (t.empty() ? u"" : u"\n"), body());
    out.endParagraphs(checklistParagraph(list + 1, 0, done));
    // Everything of t moves behind the task line, so each run start and attachment position grows
    // by its length. An open task "Buy milk" without a due date is 3 marker characters, 8 of title
    // and a newline: what stood at 0 now stands at 12.
    const std::size_t shift = out.length();
    std::u16string chars = out.text() + t.text();
    std::vector<CharRun> charRuns = out.characterRuns();
    for (CharRun r : t.characterRuns()) {
        r.start += shift;
        charRuns.push_back(std::move(r));
    }
    std::vector<ParagraphRun> paraRuns = out.paragraphRuns();
    for (ParagraphRun r : t.paragraphRuns()) {
        r.start += shift;
        paraRuns.push_back(std::move(r));
    }
    std::vector<PlacedAttachment> attachments;
    for (PlacedAttachment a : t.attachments()) {
        a.position += shift;
        attachments.push_back(std::move(a));
    }
    return AttributedText::fromParts(std::move(chars), std::move(charRuns), std::move(paraRuns),
                                     std::move(attachments));
}

// Links of the text whose address names an item of the export (":/id"), as the export means them.
AttributedText withJoplinLinks(const AttributedText& t,
                               const std::unordered_map<std::string, std::string>& noteTitles,
                               const std::unordered_map<std::string, std::string>& fileNames) {
    std::vector<CharRun> runs = t.characterRuns();
    bool changed = false;
    for (CharRun& r : runs) {
        if (!r.attributes.link.starts_with(":/")) continue;
        // Only the 32 characters of the id are looked up, so an anchor after them is dropped.
        auto it = noteTitles.find(r.attributes.link.substr(2, 32));
        // An id that belongs to no note in the map, such as that of an attached file, loses its
        // link and stays as plain text.
        r.attributes.link = it == noteTitles.end() ? std::string() : noteAddressForTitle(it->second);
        changed = true;
    }
    std::vector<PlacedAttachment> attachments = t.attachments();
    for (PlacedAttachment& a : attachments) {
        // An attachment whose name is a resource id gets the name the export gives that resource;
        // other names stay.
        auto it = fileNames.find(a.attachment.fileName);
        if (it == fileNames.end()) continue;
        a.attachment.fileName = it->second;
        changed = true;
    }
    if (!changed) return t;
    return AttributedText::fromParts(t.text(), std::move(runs), t.paragraphRuns(), std::move(attachments));
}

}  // namespace

bool isJoplinItem(std::string_view markdown) {
    // The metadata stands at the end, so the last 4096 bytes are enough to decide, however long
    // the note is.
    if (markdown.size() > 4096) markdown = markdown.substr(markdown.size() - 4096);
    // The cut may fall inside a line, so the first line is dropped before parsing. A newline is
    // sure to exist by then, because the searches before it found one.
    return markdown.find("\ntype_: ") != std::string_view::npos &&
           markdown.find("\nid: ") != std::string_view::npos &&
           parseItem(markdown.substr(markdown.find('\n') + 1)).has_value();
}

// Works in two passes. The first sorts the files by kind, because a note may come before the
// notebook, tag or resource it refers to. The second builds the notes once all of those can be
// looked up by id.
std::optional<NotesReadResult> readJoplinExport(const std::vector<std::pair<std::string, std::string>>& files,
                                                std::string* error) {
    std::vector<JoplinItem> notes;
    std::unordered_map<std::string, JoplinItem> folders, resources, tags;
    std::vector<std::pair<std::string, std::string>> noteTags;  // note id, tag id
    // Points into `files`, so large attachments are not copied until a note asks for them.
    std::unordered_map<std::string, const std::string*> data;   // resource id -> its bytes
    for (const auto& [path, bytes] : files) {
        const std::size_t slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        // Resource files are known by their path alone and never parsed as items, even when they
        // end in ".md". The id is the name up to its first dot: "resources/ab12.png" is "ab12".
        if (path.find("resources/") != std::string::npos) {
            data.emplace(name.substr(0, name.find('.')), &bytes);
            continue;
        }
        if (!name.ends_with(".md")) continue;
        auto item = parseItem(bytes);
        // Markdown files that are not items are passed over without a warning.
        if (!item) continue;
        // Copied first, because the moves below take the item's metadata with them.
        const std::string id = item->get("id");
        switch (item->type) {
            case 1:
                notes.push_back(std::move(*item));
                break;
            case 2:
                folders.emplace(id, std::move(*item));
                break;
            case 4:
                resources.emplace(id, std::move(*item));
                break;
            case 5:
                tags.emplace(id, std::move(*item));
                break;
            case 6:
                // A tag is tied to a note by an item of its own that holds just the two ids; they
                // are resolved once all tags are known.
                noteTags.emplace_back(item->get("note_id"), item->get("tag_id"));
                break;
            default:
                break;
        }
    }
    // Notebooks without notes are still an export, and give an empty result instead of an error.
    if (notes.empty() && folders.empty()) return fail(error, "not a Joplin export: it holds no Joplin notes");

    // A notebook's path, "Work / Projects", its parents at most as deep as a document nests.
    auto notebookPath = [&](std::string id) {
        std::vector<std::string> parts;
        std::set<std::string> seen;
        // The set stops notebooks that name each other as parents from looping. A parent missing
        // from the export ends the path, and the part found so far is kept.
        while (!id.empty() && parts.size() < kMaxCherryTreeDepth && seen.insert(id).second) {
            auto it = folders.find(id);
            if (it == folders.end()) break;
            parts.push_back(it->second.title);
            id = it->second.get("parent_id");
        }
        std::string path;
        // Parts were gathered from the innermost notebook outwards, so they are joined backwards:
        // "Projects", "Work" becomes "Work / Projects".
        for (auto p = parts.rbegin(); p != parts.rend(); ++p) path += (path.empty() ? "" : " / ") + *p;
        return path;
    };
    std::unordered_map<std::string, std::string> titles, fileNames;
    for (const auto& n : notes) titles.emplace(n.get("id"), n.title);
    for (const auto& [id, r] : resources) {
        // The name is the first that is not empty of the file name, the title, and the id with its
        // extension, such as "ab12.png".
        std::string file = r.get("filename");
        if (file.empty()) file = r.title;
        if (file.empty()) file = id + (r.get("file_extension").empty() ? "" : "." + r.get("file_extension"));
        fileNames.emplace(id, file);
    }
    std::unordered_map<std::string, std::vector<std::string>> tagsOf;
    for (const auto& [note, tag] : noteTags) {
        auto it = tags.find(tag);
        // A tie to a tag that the export does not hold is dropped.
        if (it != tags.end()) tagsOf[note].push_back(it->second.title);
    }

    NotesReadResult result;
    for (const JoplinItem& n : notes) {
        MarkdownReadOptions options;
        // Called by readMarkdown for the files a note's body refers to. Only ":/id" addresses are
        // answered, from the bytes collected above; for others it leaves the reason in why.
        options.loadResource = [&](std::string_view ref, std::string& why) -> std::optional<Bytes> {
            if (!ref.starts_with(":/")) {
                why = "only the export's own files are read";
                return std::nullopt;
            }
            auto it = data.find(std::string(ref.substr(2, 32)));
            if (it == data.end()) {
                why = "the file is not in the export";
                return std::nullopt;
            }
            return Bytes(it->second->begin(), it->second->end());
        };
        MarkdownReadResult r = readMarkdown(n.body, options);
        // One refused note does not stop the import: it becomes a warning and the rest go on.
        // Titles in warnings are cut to 200 bytes.
        if (!r.refusal.empty()) {
            result.warnings.push_back("\"" + n.title.substr(0, 200) + "\" was left out: " + r.refusal);
            continue;
        }
        for (const auto& w : r.warnings)
            result.warnings.push_back("\"" + n.title.substr(0, 200) + "\": " + w);
        ImportedNote note;
        note.title = n.title.empty() ? std::string("Untitled") : n.title;
        note.text = withJoplinLinks(r.note.text, titles, fileNames);
        // The task line comes after the links are resolved and uses note.title, so a to-do without
        // a title reads "Untitled" too.
        if (n.get("is_todo") == "1") note.text = withTodoItem(n, note.title, note.text);
        note.created = joplinDate(n, "user_created_time", "created_time");
        note.modified = joplinDate(n, "user_updated_time", "updated_time");
        // Empty when the note has no notebook or its notebook is not in the export.
        note.category = notebookPath(n.get("parent_id"));
        if (auto it = tagsOf.find(n.get("id")); it != tagsOf.end()) note.tags = it->second;
        result.notes.push_back(std::move(note));
    }
    return result;
}

// --- Simplenote ----------------------------------------------------------------------------------

std::optional<NotesReadResult> readSimplenoteExport(std::string_view json, std::string* error) {
    // JSON nests as deep as a hostile file likes: deeper than an export ever is, it is refused.
    int depth = 0;
    // Brackets inside strings are text and must not count. A backslash skips the character after
    // it, so an escaped quote does not end the string.
    bool inString = false;
    for (std::size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // 64 levels pass and the 65th is refused, before the parser sees the data.
            if (++depth > 64) return fail(error, "not a Simplenote export: its data nests too deeply");
        } else if (c == '}' || c == ']') {
            // A closing bracket too many takes depth below zero, which does no harm: the parser
            // then rejects the text as not JSON.
            --depth;
        }
    }
    // The last argument turns exceptions off; bad input gives a discarded value, checked next.
    const nlohmann::json doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) return fail(error, "not a Simplenote export: the file is not JSON");
    // The order matters: doc is const, and [] on a const object requires the key to exist.
    if (!doc.is_object() || !doc.contains("activeNotes") || !doc["activeNotes"].is_array())
        return fail(error, "not a Simplenote export: it has no \"activeNotes\"");
    NotesReadResult result;
    // A missing key and a value that is not a string both give an empty string, so a damaged field
    // does not throw.
    auto text = [](const nlohmann::json& o, const char* key) {
        auto it = o.find(key);
        return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    for (const auto& n : doc["activeNotes"]) {
        if (!n.is_object()) continue;
        std::string content;
        const std::string raw = text(n, "content");  // Simplenote writes "\r\n"
        for (std::size_t i = 0; i < raw.size(); ++i) {
            // A lone "\r" becomes a newline as well, and "\r\n" becomes one newline, not two.
            if (raw[i] == '\r') {
                content += '\n';
                if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
            } else {
                content += raw[i];
            }
        }
        // The first line is the title and is not repeated in the text. The empty lines after it
        // are removed, so the text starts with its first written line.
        const std::size_t firstLine = content.find('\n');
        ImportedNote note;
        note.title = std::string(trimmed(content.substr(0, firstLine)));
        std::string rest = firstLine == std::string::npos ? std::string() : content.substr(firstLine + 1);
        while (rest.starts_with('\n')) rest.erase(0, 1);
        // The type is checked before get<bool>, which throws for anything but a boolean.
        const bool markdown =
            n.contains("markdown") && n["markdown"].is_boolean() && n["markdown"].get<bool>();
        if (markdown) {
            MarkdownReadResult r = readMarkdown(rest);
            if (!r.refusal.empty()) {
                result.warnings.push_back("\"" + note.title.substr(0, 200) + "\" was left out: " + r.refusal);
                continue;
            }
            note.text = std::move(r.note.text);
        } else {
            // Plain text is not read as Markdown, so characters such as "*" and "#" stay as typed.
            appendLines(note.text, fromUtf8(rest), body(), {});
        }
        note.created = parseIsoDate(text(n, "creationDate"));
        note.modified = parseIsoDate(text(n, "lastModified"));
        std::vector<std::string> tags;
        if (auto it = n.find("tags"); it != n.end() && it->is_array()) {
            for (const auto& t : *it) {
                // Empty tags are dropped here, so tags.front() below is never empty.
                if (t.is_string() && !t.get<std::string>().empty()) tags.push_back(t.get<std::string>());
            }
        }
        if (!tags.empty()) {
            // The first tag becomes the category. The others would not show in the note, so they
            // are also written as a last line: tags a, b, c give category "a" and the line "Tags:
            // b, c".
            note.category = tags.front();
            if (tags.size() > 1) {
                std::string line = "Tags: ";
                for (std::size_t i = 1; i < tags.size(); ++i) line += (i > 1 ? ", " : "") + tags[i];
                // The first newline ends a line that is still open, the second leaves an empty
                // line before the tags: "x" becomes "x\n\nTags: b, c". An empty note gets neither,
                // so the tag line is its first.
                if (!note.text.empty() && !atParagraphStart(note.text))
                    appendLines(note.text, u"\n", body(), {});
                if (!note.text.empty()) appendLines(note.text, u"\n", body(), {});
                appendLines(note.text, fromUtf8(line), body(), {});
            }
            // Moved only now, since the category and the tag line are made from it.
            note.tags = std::move(tags);
        }
        if (note.title.empty()) note.title = "Untitled";
        // Done last, once the tag line has been added, because the line break before that line
        // must stay.
        note.text = withoutFinalNewline(std::move(note.text));
        result.notes.push_back(std::move(note));
    }
    return result;
}

}  // namespace quillet
