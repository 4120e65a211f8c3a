#include "core/model/NoteFolderExport.h"

#include <chrono>
#include <map>
#include <system_error>

#include "core/platform/AtomicFile.h"
#include "core/text/Body.h"
#include "core/text/HtmlWriter.h"
#include "core/text/Markdown.h"
#include "core/text/RtfWriter.h"
#include "core/text/Rtfd.h"

namespace quillet {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kMaxTitleBytes = 120;

bool writeBytes(const fs::path& p, std::string_view bytes, std::string& error) {
    const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
    return writeFileAtomically(p.string(), std::span<const std::uint8_t>(b, bytes.size()), error);
}

// A reference Markdown and HTML read back as this relative path.
std::string percentEncoded(std::string_view path) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (plain) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

void setModificationTime(const fs::path& p, const Value& date) {
    const Date* d = date.asDate();
    if (!d) return;
    using namespace std::chrono;
    const auto unix = duration<double>(d->seconds + 978307200.0);
    const sys_time<nanoseconds> sys{duration_cast<nanoseconds>(unix)};
    std::error_code ec;
    fs::last_write_time(p, file_clock::from_sys(sys), ec);  // a time the file system cannot hold is left
}

}  // namespace

std::string fileNameForTitle(std::string_view title) {
    std::string name;
    for (char c : title) {
        const auto u = static_cast<unsigned char>(c);
        const bool unsafe = u < 0x20 || u == 0x7F || c == '/' || c == '\\' || c == ':' || c == '*' ||
                            c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
        name += unsafe ? '_' : c;
    }
    // Names starting with a dot would be hidden; trailing dots and blanks trouble other systems.
    while (!name.empty() && (name.front() == '.' || name.front() == ' ')) name.erase(name.begin());
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (name.size() > kMaxTitleBytes) {
        std::size_t cut = kMaxTitleBytes;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;  // whole characters
        name.resize(cut);
    }
    name = sanitisedFileName(name);
    return name.empty() || name == "_" ? std::string("Untitled") : name;
}

bool writeMarkdownFile(const AttributedText& text, std::string_view title, const fs::path& file,
                       std::string* error) {
    const std::string pictureFolder = file.stem().string() + " files";
    UniqueFileNames names;
    std::vector<std::pair<std::string, std::shared_ptr<const Bytes>>> pictures;
    const std::string md = writeMarkdown(text, title, [&](const Attachment& a) -> std::string {
        if (!a.data) return {};
        std::string name = names.make(a.fileName.empty() ? "attachment" : a.fileName);
        pictures.emplace_back(name, a.data);
        return percentEncoded(pictureFolder + "/" + name);
    });
    std::string why;
    if (!pictures.empty()) {
        const fs::path dir = file.parent_path() / pictureFolder;
        std::error_code ec;
        fs::create_directories(dir, ec);
        for (const auto& [name, data] : pictures) {
            if (!writeFileAtomically((dir / name).string(), *data, why)) {
                if (error) *error = why;
                return false;
            }
        }
    }
    if (!writeBytes(file, md, why)) {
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

FolderExportResult exportNotesToFolder(const RecordArray& notes, const fs::path& folder,
                                       FolderExportFormat format) {
    FolderExportResult result;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec) {
        result.failures.push_back(importFailure(
            folder.string(), translatable("Export", "cannot make the folder: %1").arg(ec.message())));
        return result;
    }
    const bool html = format == FolderExportFormat::Html;
    const std::string ext = html ? ".html" : ".md";
    // Unique names per folder; the category folders and the index are names too.
    std::map<std::string, UniqueFileNames> namesIn;
    std::map<std::string, std::string> categoryFolder;
    UniqueFileNames& top = namesIn[""];
    if (html) top.make("index.html");
    struct Entry {
        std::string category, title, href;
    };
    std::vector<Entry> index;

    for (const auto& note : notes) {
        const std::string title = note->stringForKey(key::name).value_or("");
        std::string category;
        if (RecordPtr cat = note->get(key::categoryPtr).asRecord())
            category = cat->stringForKey(key::cat_category).value_or("");
        std::string sub;
        if (!category.empty()) {
            auto it = categoryFolder.find(category);
            if (it == categoryFolder.end())
                it = categoryFolder.emplace(category, top.make(fileNameForTitle(category))).first;
            sub = it->second;
        }
        const fs::path dir = sub.empty() ? folder : folder / sub;
        fs::create_directories(dir, ec);
        const std::string name =
            namesIn[sub].make(fileNameForTitle(title.empty() ? "Untitled" : title) + ext);
        // The picture folder beside a Markdown file takes a name of its own.
        if (!html) namesIn[sub].make(fs::path(name).stem().string() + " files");
        const fs::path file = dir / name;

        auto body = note->get(key::dataBody).asData();
        auto text = body ? attributedTextFromBody(ByteView(body->data(), body->size())) : AttributedText();
        if (!text) {
            result.failures.push_back(
                importFailure(title, translatable("Export", "the note's text cannot be decoded")));
            continue;
        }
        std::string why;
        const bool ok = html ? [&] {
            const std::string page = writeHtml(*text, title);
            return writeBytes(file, page, why);
        }()
                             : writeMarkdownFile(*text, title, file, &why);
        if (!ok) {
            result.failures.push_back(importFailure(title, plainText(why)));
            continue;
        }
        setModificationTime(file, note->get(key::modificationDate));
        ++result.written;
        index.push_back({category, title.empty() ? "Untitled" : title,
                         percentEncoded(sub.empty() ? name : sub + "/" + name)});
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
        std::string why;
        if (!writeBytes(folder / "index.html", page, why))
            result.failures.push_back(importFailure("index.html", plainText(why)));
    }
    return result;
}

}  // namespace quillet
