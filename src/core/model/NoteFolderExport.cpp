#include "core/model/NoteFolderExport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/filter/ParallelFor.h"
#include "core/platform/AtomicFile.h"
#include "core/platform/FileSystem.h"
#include "core/text/Body.h"
#include "core/text/HtmlWriter.h"
#include "core/text/ImportedNote.h"
#include "core/text/Markdown.h"
#include "core/text/NoteLinkAddress.h"
#include "core/text/RtfWriter.h"
#include "core/text/Rtfd.h"
#include "core/util/CivilDate.h"
#include "core/util/PercentEncoding.h"

namespace quillet {

namespace fs = std::filesystem;

namespace {

// Counted in bytes of UTF-8, not in characters, and before the extension is added.
constexpr std::size_t kMaxTitleBytes = 120;

bool writeBytes(const fs::path& p, std::string_view bytes, std::string& error) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return writeFileAtomically(p.string(), std::span<const std::uint8_t>(b, bytes.size()), error);
}

}  // namespace

std::string fileNameForTitle(std::string_view title) {
    std::string name;
    for (char c : title) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed, and would
        // pass for control characters below 0x20.
        const auto u = static_cast<unsigned char>(c);
        const bool unsafe = u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' ||
                            c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
        name += unsafe ? '_' : c;
    }
    // Names starting with a dot would be hidden; trailing dots and blanks trouble other systems.
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(name.begin());
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.size() > kMaxTitleBytes) {
        // The byte at `cut` is the first one dropped. If a two-byte character fills bytes 119 and
        // 120, that byte is a continuation byte, so the cut moves back to 119 and the character
        // goes as a whole.
        std::size_t cut = kMaxTitleBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        name.resize(cut);
    }
    name = sanitisedFileName(name);
    return name.empty() || name == "_" ? std::string("Untitled") : name;
}

namespace {

// A note as Markdown with the pictures that go into its folder beside it.
struct MarkdownWithPictures {
    std::string markdown;
    std::vector<std::pair<std::string, std::shared_ptr<const Bytes>>> pictures;
};

MarkdownWithPictures markdownWithPictures(const AttributedText& text, const MarkdownFrontMatter& front,
                                          const std::string& pictureFolder) {
    MarkdownWithPictures out;
    UniqueFileNames names;
    out.markdown = writeMarkdown(text, front, [&](const Attachment& a) -> std::string {
        if (!a.data) return {};
        std::string name = names.make(a.fileName.empty() ? "attachment" : a.fileName);
        out.pictures.emplace_back(name, a.data);
        return percentEncoded(pictureFolder + "/" + name, percentsafe::kPath);
    });
    return out;
}

}  // namespace

bool writeMarkdownFile(const AttributedText& text, std::string_view title, const fs::path& file,
                       std::string* error) {
    const std::string pictureFolder = file.stem().string() + " files";
    MarkdownFrontMatter front;
    front.title = std::string(title);
    const MarkdownWithPictures md = markdownWithPictures(text, front, pictureFolder);
    std::string why;
    if (!md.pictures.empty()) {
        const fs::path dir = file.parent_path() / pictureFolder;
        std::error_code ec;
        fs::create_directories(dir, ec);
        for (const auto& [name, data] : md.pictures) {
            if (!writeFileAtomically((dir / name).string(), *data, why)) {
                if (error) *error = why;
                return false;
            }
        }
    }
    if (!writeBytes(file, md.markdown, why)) {
        if (error) *error = why;
        return false;
    }
    return true;
}

std::optional<Bytes> noteFileBytes(const Record& note, NoteFileFormat format, std::size_t* picturesLeftOut) {
    auto body = note.get(key::dataBody).asData();
    const ByteView bodyView = body ? ByteView(body->data(), body->size()) : ByteView();
    if (format == NoteFileFormat::Rtf) return rtfOfBody(bodyView);  // a large note never becomes a full text
    auto text = attributedTextFromBody(bodyView);
    if (!text) return std::nullopt;
    const std::string title = note.stringForKey(key::name).value_or("");
    std::string out;
    switch (format) {
        case NoteFileFormat::Text:
            out = text->plainUtf8();
            break;
        case NoteFileFormat::Html:
            out = writeHtml(*text, title);
            break;
        case NoteFileFormat::Markdown: {
            std::size_t left = 0;
            out = writeMarkdown(*text, title, [&](const Attachment& a) {
                if (a.data) ++left;
                return std::string();
            });
            if (picturesLeftOut) *picturesLeftOut = left;
            break;
        }
        case NoteFileFormat::Rtf:
            break;
    }
    return Bytes(out.begin(), out.end());
}

namespace {

// The names taken in one folder of an export: those it held before and those given out.
// "Plan.md", then "Plan 2.md", "Plan 3.md"; a Markdown file's picture folder ("Plan files")
// must be free too, so that nothing is ever written into a folder that was there before.
class FolderNames {
  public:
    void reserve(std::string name) { taken_.insert(std::move(name)); }
    // The stem to use: `stem + ext` (and `stem + companion`, when given) not taken yet.
    std::string claim(const std::string& stem, const std::string& ext, const std::string& companion = {}) {
        const bool withCompanion = !companion.empty();
        auto isFree = [&](const std::string& s) {
            return !taken_.contains(s + ext) && (!withCompanion || !taken_.contains(s + companion));
        };
        std::string chosen = stem;
        if (!isFree(chosen)) {
            int& next = next_[stem + ext];
            if (next < 2) next = 2;
            do {
                chosen = stem + " " + std::to_string(next++);
            } while (!isFree(chosen));
        }
        taken_.insert(chosen + ext);
        if (withCompanion) taken_.insert(chosen + companion);
        return chosen;
    }

  private:
    std::unordered_set<std::string> taken_;
    std::unordered_map<std::string, int> next_;  // per name, so that many equal titles stay linear
};

// The front matter of a note: its title, category and dates, so that importing the file gives
// the note back.
MarkdownFrontMatter frontMatterOf(const Record& note, const std::string& category) {
    MarkdownFrontMatter front;
    front.title = note.stringForKey(key::name).value_or("");
    front.category = category;
    if (const Date* d = note.get(key::creationDate).asDate()) front.created = *d;
    if (const Date* d = note.get(key::modificationDate).asDate()) front.modified = *d;
    return front;
}

// The titles of the notes by creation date (milliseconds since 1970).
using CreatedTitles = std::multimap<std::int64_t, std::string>;

// A link made in the window names its note by creation date, whatever the note has been called
// since; the exported files know each other by name, so such a link takes the note's title as
// it is now (of notes created in the same millisecond, the one the link names).
void giveNoteLinksTheirTitles(AttributedText& text, const CreatedTitles& titles) {
    std::vector<CharRun> runs = text.characterRuns();
    bool changed = false;
    for (CharRun& run : runs) {
        const std::optional<NoteLinkTarget> link = parseNoteLink(run.attributes.link);
        if (!link || !link->createdMilliseconds) continue;
        const auto [from, to] = titles.equal_range(*link->createdMilliseconds);
        if (from == to) continue;
        auto named = from;
        for (auto it = from; it != to; ++it) {
            if (it->second == link->title) named = it;
        }
        const std::size_t hash = run.attributes.link.find('#');
        run.attributes.link = noteAddressForTitle(named->second) +
                              (hash == std::string::npos ? std::string() : run.attributes.link.substr(hash));
        changed = true;
    }
    if (changed)
        text =
            AttributedText::fromParts(text.text(), std::move(runs), text.paragraphRuns(), text.attachments());
}

// Where a link of an exported page points: to the page of the note it names (a link to a note,
// or a relative link to a Markdown or HTML file of an imported folder whose name is a note's),
// else where it pointed.
class PageLinks {
  public:
    void add(const std::string& title, const std::string& dir, const std::string& file) {
        byTitle_.emplace(title, Page{dir, file});
        byTitle_.emplace(fileNameForTitle(title), Page{dir, file});
    }

    std::string rewrite(std::string_view url, const std::string& fromDir) const {
        std::string fragment;
        std::string name;
        if (const std::optional<NoteLinkTarget> link = parseNoteLink(url)) {
            name = link->title;
        } else {
            if (url.find(':') != std::string_view::npos && url.find(':') < url.find('/'))
                return {};  // a scheme
            const std::size_t hash = url.find('#');
            if (hash != std::string_view::npos) fragment = std::string(url.substr(hash));
            std::string path = percentDecoded(url.substr(0, hash));
            const std::size_t slash = path.find_last_of('/');
            std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
            const std::size_t dot = file.find_last_of('.');
            if (dot == std::string::npos) return {};
            const std::string ext = file.substr(dot);
            if (ext != ".md" && ext != ".markdown" && ext != ".html" && ext != ".htm") return {};
            name = file.substr(0, dot);
        }
        auto it = byTitle_.find(name);
        if (it == byTitle_.end()) return {};
        const Page* page = &it->second;
        std::string href;
        if (!fromDir.empty()) href = "../";
        if (!page->dir.empty()) href += percentEncoded(page->dir, percentsafe::kPath) + "/";
        return href + percentEncoded(page->file, percentsafe::kPath) + fragment;
    }

  private:
    struct Page {
        std::string dir, file;
    };
    std::unordered_map<std::string, Page> byTitle_;  // the first of each name
};

std::optional<std::int64_t> unixNanoseconds(const Value& date) {
    const Date* d = date.asDate();
    // Beyond a few centuries the file system cannot hold it anyway.
    if (!d || !(std::abs(d->seconds) < 9e9)) return std::nullopt;
    return static_cast<std::int64_t>(std::llround((d->seconds + 978307200.0) * 1e9));
}

// What one note becomes: its file (and for Markdown its pictures), made on any thread.
struct ExportedNote {
    std::string category;
    std::string dir;             // the folder it goes into, relative ("" for the top)
    std::string stem;            // the file's name without the extension
    bool folderMissing = false;  // its category folder could not be made (said once)
    bool decoded = false;
    bool pictures = false;  // a folder of pictures was made beside it
    int error = 0;          // of the write
};

constexpr std::size_t kBatch = 512;

std::size_t exportThreads(std::size_t notes) {
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::min<std::size_t>({cores, 8, std::max<std::size_t>(1, notes / 64)});
}

}  // namespace

FolderExportResult exportNotesToFolder(const RecordArray& notes, const fs::path& folder,
                                       FolderExportFormat format, const FolderExportOptions& options) {
    FolderExportResult result;
    const bool html = format == FolderExportFormat::Html;
    const std::string ext = html ? ".html" : ".md";
    const std::string pictureSuffix = " files";
    auto fail = [&](std::string path, Message why) {
        result.failures.push_back(importFailure(std::move(path), std::move(why)));
    };

    // Nothing that was there is ever replaced: a folder that holds anything is refused, or with
    // `force` written beside what it holds, under names of its own.
    FolderNames top;
    std::error_code ec;
    if (fs::exists(folder, ec)) {
        if (!fs::is_directory(folder, ec)) {
            fail(folder.string(), translatable("Export", "not a folder"));
            return result;
        }
        std::size_t held = 0;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            top.reserve(it->path().filename().string());
            ++held;
        }
        if (ec) {
            fail(folder.string(), translatable("Export", "cannot read the folder: %1").arg(ec.message()));
            return result;
        }
        if (held > 0 && !options.force) {
            result.folderNotEmpty = true;
            fail(folder.string(), translatable("Export", "the folder is not empty; nothing was written"));
            return result;
        }
    } else {
        fs::create_directories(folder, ec);
        if (ec) {
            fail(folder.string(), translatable("Export", "cannot make the folder: %1").arg(ec.message()));
            return result;
        }
    }

    const std::string indexStem = html ? top.claim("index", ".html") : std::string();
    std::unordered_map<std::string, FolderNames> namesIn;  // in the category folders made by this export
    std::map<std::string, std::string> categoryFolder;     // category name -> its folder ("" when it failed)
    struct Entry {
        std::string category, title, href;
    };
    std::vector<Entry> index;
    std::vector<ExportedNote> batch;
    std::vector<fs::path> pictureFolders;

    // Names first, for every note in note order, so that they come out the same however the work
    // is split, and a page can link to any other.
    std::vector<ExportedNote> planned(notes.size());
    PageLinks pages;
    CreatedTitles titles;
    for (std::size_t first = 0; first < notes.size(); first += kBatch) {
        const std::size_t count = std::min(kBatch, notes.size() - first);
        for (std::size_t i = 0; i < count; ++i) {
            const Record& note = *notes[first + i];
            std::string category;
            if (RecordPtr cat = note.get(key::categoryPtr).asRecord())
                category = cat->stringForKey(key::cat_category).value_or("");
            ExportedNote& out = planned[first + i];
            out.category = category;
            if (!category.empty()) {
                auto it = categoryFolder.find(category);
                if (it == categoryFolder.end()) {
                    const std::string name = top.claim(fileNameForTitle(category), "");
                    const int err = makeNewFolder((folder / name).string());
                    if (err != 0) fail((folder / name).string(), plainText(writeFailureReason(err)));
                    it = categoryFolder.emplace(category, err == 0 ? name : std::string()).first;
                }
                out.dir = it->second;
                out.folderMissing = out.dir.empty();
            }
            const std::string title = note.stringForKey(key::name).value_or("");
            FolderNames& names = out.dir.empty() ? top : namesIn[out.dir];
            out.stem = names.claim(fileNameForTitle(title.empty() ? "Untitled" : title), ext,
                                   html ? std::string() : pictureSuffix);
            if (html && !out.folderMissing) pages.add(title, out.dir, out.stem + ext);
            if (const Date* created = note.get(key::creationDate).asDate())
                if (const auto ms = unixMillisecondsOfDate(*created)) titles.emplace(*ms, title);
        }
    }
    for (std::size_t first = 0; first < notes.size(); first += kBatch) {
        const std::size_t count = std::min(kBatch, notes.size() - first);
        batch.assign(planned.begin() + static_cast<std::ptrdiff_t>(first),
                     planned.begin() + static_cast<std::ptrdiff_t>(first + count));
        // The files, side by side: each note is made and written by one thread.
        parallelFor(count, exportThreads(count), 16, [&](std::size_t begin, std::size_t end, std::size_t) {
            for (std::size_t i = begin; i < end; ++i) {
                const Record& note = *notes[first + i];
                ExportedNote& out = batch[i];
                if (out.folderMissing) continue;
                auto body = note.get(key::dataBody).asData();
                auto text =
                    body ? attributedTextFromBody(ByteView(body->data(), body->size())) : AttributedText();
                if (!text) continue;
                out.decoded = true;
                giveNoteLinksTheirTitles(*text, titles);
                const std::string title = note.stringForKey(key::name).value_or("");
                const fs::path dir = out.dir.empty() ? folder : folder / out.dir;
                std::string bytes;
                if (html) {
                    bytes = writeHtml(*text, title,
                                      [&](std::string_view url) { return pages.rewrite(url, out.dir); });
                } else {
                    MarkdownWithPictures md = markdownWithPictures(*text, frontMatterOf(note, out.category),
                                                                   out.stem + pictureSuffix);
                    bytes = std::move(md.markdown);
                    if (!md.pictures.empty()) {
                        const fs::path pictures = dir / (out.stem + pictureSuffix);
                        out.error = makeNewFolder(pictures.string());
                        out.pictures = out.error == 0;
                        for (std::size_t p = 0; out.error == 0 && p < md.pictures.size(); ++p)
                            out.error = writeNewFile((pictures / md.pictures[p].first).string(),
                                                     *md.pictures[p].second);
                    }
                }
                if (out.error == 0) {
                    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
                    out.error = writeNewFile((dir / (out.stem + ext)).string(),
                                             std::span<const std::uint8_t>(b, bytes.size()),
                                             unixNanoseconds(note.get(key::modificationDate)));
                }
            }
        });
        for (std::size_t i = 0; i < count; ++i) {
            const ExportedNote& out = batch[i];
            if (out.folderMissing) continue;
            if (out.pictures)
                pictureFolders.push_back((out.dir.empty() ? folder : folder / out.dir) /
                                         (out.stem + pictureSuffix));
            const std::string title = notes[first + i]->stringForKey(key::name).value_or("");
            if (!out.decoded) {
                fail(title, translatable("Export", "the note's text cannot be decoded"));
                continue;
            }
            const std::string name = out.stem + ext;
            const std::string relative = out.dir.empty() ? name : out.dir + "/" + name;
            if (out.error != 0) {
                // EEXIST: another program took the name meanwhile; what it wrote stays.
                fail(title, plainText("cannot write \"" + (folder / relative).string() +
                                      "\": " + writeFailureReason(out.error)));
                continue;
            }
            ++result.written;
            index.push_back({out.category, title.empty() ? "Untitled" : title,
                             percentEncoded(relative, percentsafe::kPath)});
        }
    }

    if (html) {
        std::map<std::string, std::vector<const Entry*>> byCategory;
        for (const auto& e : index) byCategory[e.category].push_back(&e);
        std::string page =
            "<!DOCTYPE html>\n<html>\n<head>\n<meta "
            "charset=\"utf-8\">\n<title>Notes</title>\n</head>\n<body>\n"
            "<h1>Notes</h1>\n";
        for (const auto& [category, entries] : byCategory) {
            if (!category.empty()) page += "<h2>" + escapedHtml(category) + "</h2>\n";
            page += "<ul>\n";
            for (const Entry* e : entries)
                page +=
                    "<li><a href=\"" + escapedHtml(e->href) + "\">" + escapedHtml(e->title) + "</a></li>\n";
            page += "</ul>\n";
        }
        page += "</body>\n</html>\n";
        const auto* b = reinterpret_cast<const std::uint8_t*>(page.data());
        const std::string indexName = indexStem + ".html";
        if (const int err =
                writeNewFile((folder / indexName).string(), std::span<const std::uint8_t>(b, page.size())))
            fail(indexName, plainText(writeFailureReason(err)));
    }
    // One flush per folder instead of one per file (and two per file's folder entry).
    std::vector<std::string> written = {folder.string()};
    for (const auto& [category, name] : categoryFolder)
        if (!name.empty()) written.push_back((folder / name).string());
    for (const auto& pictures : pictureFolders) written.push_back(pictures.string());
    for (const auto& f : written) {
        if (const int err = syncFolder(f)) {
            fail(f, plainText("cannot write to disk: " + writeFailureReason(err)));
            break;
        }
    }
    return result;
}

}  // namespace quillet
