/*
 * Brings notes from other programs' files into an open document, in three stages that are called
 * in order. `importSources` turns the chosen paths into a list of sources, `readImport` has
 * `readImportFile` parse them into notes, warnings and failures, and `addImportedNotes` puts the
 * notes into the document as one undo step. The first two stages touch no document, so a cancelled
 * or failed read leaves nothing to undo. Pictures that Markdown and HTML files refer to are read
 * through loaders that share one set of path checks and, for embeds, a file name index built when
 * first needed. Large imports are read and encoded on several threads, with results kept in source
 * order.
 */
#include "core/model/NoteImport.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_set>

#include "core/filter/ParallelFor.h"
#include "core/model/DocumentSession.h"
#include "core/storage/CherryTreeDatabase.h"
#include "core/storage/Records.h"
#include "core/text/Body.h"
#include "core/text/HtmlReader.h"
#include "core/text/Markdown.h"
#include "core/text/NotesApps.h"
#include "core/text/RtfWriter.h"

namespace quillet {

namespace fs = std::filesystem;

namespace {

// Chosen by `kindOf` from the extension alone; `readImportFile` switches on it to pick the reader.
// A new kind needs both an extension there and a case in that switch.
enum class FileKind {
    None,
    Markdown,
    Html,
    Text,
    CherryTreeXml,
    CherryTreeDatabase,
    GnoteNote,
    EvernoteExport,
    JoplinArchive,
    SimplenoteExport,
};

// The dot is part of the result: "Notes.MD" gives ".md", a name without an extension gives an
// empty string. Only ASCII letters change, by the 32 that separates 'A' (65) from 'a' (97), so the
// locale has no say.
std::string lowerExtension(const fs::path& p) {
    std::string e = p.extension().string();
    for (char& c : e) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return e;
}

// `.rtf` and `.rtfd` count as Text because `readTextDocument` takes them along with plain text.
// Any `.json` gets a kind here; `importSources` narrows that when it walks a folder.
FileKind kindOf(const fs::path& p) {
    const std::string e = lowerExtension(p);
    if (e == ".md" || e == ".markdown") return FileKind::Markdown;
    if (e == ".html" || e == ".htm") return FileKind::Html;
    if (e == ".txt" || e == ".text" || e == ".rtf" || e == ".rtfd") return FileKind::Text;
    if (e == ".ctd") return FileKind::CherryTreeXml;
    if (e == ".ctb") return FileKind::CherryTreeDatabase;
    if (e == ".note") return FileKind::GnoteNote;
    if (e == ".enex") return FileKind::EvernoteExport;
    if (e == ".jex") return FileKind::JoplinArchive;
    if (e == ".json") return FileKind::SimplenoteExport;
    return FileKind::None;
}

// The length test keeps a bare "." from counting as hidden.
bool isHidden(const fs::path& p) {
    const std::string n = p.filename().string();
    return n.size() > 1 && n[0] == '.';
}

// A Joplin RAW export: a folder of items named by their ids ("<32 hex digits>.md") that end in
// Joplin's metadata, with their files in "resources".
bool isJoplinRawFolder(const fs::path& dir) {
    std::error_code ec;
    int looked = 0;
    // At most 64 files with a fitting name are opened, and the first one that proves to be an item
    // settles the question. Entries with other names do not use up the limit.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end && looked < 64; it.increment(ec)) {
        const std::string stem = it->path().stem().string();
        if (lowerExtension(it->path()) != ".md" || stem.size() != 32 ||
            !std::all_of(stem.begin(), stem.end(),
                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
            continue;
        ++looked;
        std::ifstream in(it->path(), std::ios::binary);
        std::string head(65536, '\0');
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // Cut to what was really read, so a short file is not judged with a tail of zero bytes. A
        // file that cannot be opened gives an empty string.
        head.resize(static_cast<std::size_t>(in.gcount()));
        if (isJoplinItem(head)) return true;
    }
    return false;
}

// Gnote and Tomboy keep deleted notes in "Backup" beside the notes: not notes to bring in.
bool isNotesBackup(const fs::path& dir) {
    // The name alone is not enough: a folder called "Backup" is passed over only when a `.note`
    // file lies directly beside it, so an ordinary "Backup" of Markdown files is still walked.
    if (dir.filename() != "Backup") return false;
    std::error_code ec;
    for (fs::directory_iterator it(dir.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
        if (lowerExtension(it->path()) == ".note") return true;
    }
    return false;
}

// Whether `p` lies inside `root` (both lexically normal), not above it.
bool isInside(const fs::path& p, const fs::path& root) {
    // With root /v, the path /v/a/b.png gives "a/b.png", while /w/x gives "../w/x" and is refused.
    // An empty result means that no relative path exists. The root itself gives "." and counts as
    // inside.
    const fs::path rel = p.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

// The counterpart of `isInside` for what is on disk: symbolic links are resolved on both sides
// before comparing, since the root may itself be reached through a link. Any error counts as
// outside.
bool resolvesInside(const fs::path& p, const fs::path& root) {
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(p, ec);
    if (ec) return false;
    const fs::path realRoot = fs::weakly_canonical(root, ec);
    return !ec && isInside(real, realRoot);
}

std::string megabytes(std::size_t bytes) {
    return std::to_string(bytes / (1024 * 1024)) + " MB";
}

}  // namespace

Message importFileTooLarge() {
    return translatable("Import", "the file is larger than %1, the most an import reads")
        .arg(megabytes(kMaxImportFileSize));
}

namespace {

Message notImported() {
    return translatable("Import", "not a kind of file Quillet imports");
}

Message unreadableFolder(const std::error_code& ec) {
    return translatable("Import", "cannot read the folder: %1").arg(ec.message());
}

// The size is checked before memory is taken for it. `why` is set on each false return; `out` may
// then hold part of the file and should not be used.
bool readBounded(const fs::path& p, std::string& out, Message& why) {
    std::error_code ec;
    const auto size = fs::file_size(p, ec);
    if (ec) {
        why = translatable("Import", "cannot read the file: %1").arg(ec.message());
        return false;
    }
    if (size > kMaxImportFileSize) {
        why = importFileTooLarge();
        return false;
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        why = translatable("Import", "cannot open the file");
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    in.read(out.data(), static_cast<std::streamsize>(size));
    // The file may have become shorter since its size was asked. A short read sets the stream's
    // fail bit, so the test below asks for `bad()`, which only a real read error sets.
    out.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        why = translatable("Import", "cannot read the file");
        return false;
    }
    return true;
}

// The one way by which a picture's bytes are read from disk. The checks go from the text of the
// reference to the path and then to the disk, so a refused reference is never opened. On failure
// `why` holds the reason in English.
std::optional<Bytes> readResource(const fs::path& dir, const fs::path& root, std::string_view reference,
                                  std::string& why) {
    // "pic.png?w=200#top" becomes "pic.png"; without either sign the whole reference stays.
    std::string_view ref = reference.substr(0, reference.find_first_of("?#"));
    const std::size_t colon = ref.find(':');
    const std::size_t slash = ref.find('/');
    if (colon != std::string_view::npos && (slash == std::string_view::npos || colon < slash)) {
        why = "addresses are never fetched; only pictures in the chosen folder are read";
        return std::nullopt;
    }
    const std::string decoded(ref);
    // Empty also covers a reference that is only a fragment, such as "#top". A zero byte would end
    // the name early once it reaches the system.
    if (decoded.empty() || decoded.find('\0') != std::string::npos) {
        why = "the picture has no file name";
        return std::nullopt;
    }
    const fs::path rel(decoded);
    if (rel.is_absolute()) {
        why = "pictures are read from the chosen folder only, not from an absolute path";
        return std::nullopt;
    }
    const fs::path target = (dir / rel).lexically_normal();
    // Two checks for two ways out. With root /v and a file in /v/a, "../b.png" becomes /v/b.png
    // and passes, "../../b.png" becomes /b.png and fails the first. A link inside the folder that
    // points elsewhere passes the first and fails the second.
    if (!isInside(target, root.lexically_normal()) || !resolvesInside(target, root)) {
        why = "the picture lies outside the chosen folder";
        return std::nullopt;
    }
    std::error_code ec;
    if (!fs::is_regular_file(target, ec)) {
        // `vaultLoader` compares `why` with this exact text to decide whether to search by name.
        // Changing the wording here alone would end that search.
        why = "no such file";
        return std::nullopt;
    }
    std::string data;
    Message unread;
    if (!readBounded(target, data, unread)) {
        why = toEnglish(unread);
        return std::nullopt;
    }
    return Bytes(data.begin(), data.end());
}

// Pictures a Markdown or HTML file refers to: only files beside it, inside the chosen folder;
// nothing from the network, no absolute path, nothing reached by climbing out with "..".
ResourceLoader resourceLoader(const fs::path& file, const fs::path& root) {
    // The folder and the root are captured as copies, so the loader does not depend on how long
    // the arguments live.
    return [dir = file.parent_path(), root](std::string_view reference,
                                            std::string& why) -> std::optional<Bytes> {
        return readResource(dir, root, reference, why);
    };
}

}  // namespace

// The files below a folder by name, for Obsidian's embeds, which name a file wherever it is.
class FileNameIndex {
  public:
    // Only stores the root. The walk waits for the first `find`, so an import without embeds that
    // need it never pays for it.
    explicit FileNameIndex(fs::path root) : root_(std::move(root)) {}

    // The first file of that name in path order, or nothing.
    std::optional<fs::path> find(const std::string& name) {
        // One index is shared by the sources of a folder, which several threads may read at once.
        // `call_once` lets one thread build while the others wait; afterwards the map is only
        // read, so the lookup needs no lock.
        std::call_once(built_, [this] { build(); });
        auto it = byName_.find(name);
        if (it == byName_.end()) return std::nullopt;
        return it->second;
    }

  private:
    void build() {
        std::error_code ec;
        fs::recursive_directory_iterator it(root_, fs::directory_options::skip_permission_denied, ec);
        std::vector<fs::path> files;
        // An error ends the walk, and what was found until then is still indexed.
        for (auto end = fs::recursive_directory_iterator(); !ec && it != end; it.increment(ec)) {
            if (isHidden(it->path())) {
                // A hidden folder is not entered, so files kept in one such as ".obsidian" are not
                // found by name.
                if (it->is_directory(ec)) it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file(ec)) files.push_back(it->path());
        }
        // Directory order is unspecified. Sorting first, together with `emplace` leaving an
        // existing key alone, makes the result repeatable: of a/pic.png and b/pic.png the one in
        // "a" is kept.
        std::sort(files.begin(), files.end());
        // The key is a string of its own, made before the path is moved into the map, so the move
        // does not spoil it.
        for (auto& f : files) byName_.emplace(f.filename().string(), std::move(f));
    }

    fs::path root_;
    std::once_flag built_;
    // From the bare file name, case included, to the full path. Written only in `build`, under
    // `built_`.
    std::map<std::string, fs::path> byName_;
};

namespace {

// An embed's target: beside the file, else from the top of the vault, else by its name anywhere
// in it; always through the same checks as any picture.
ResourceLoader vaultLoader(const ImportSource& source) {
    // A source that carries no index gets one of its own, which is walked only if an embed needs
    // it.
    auto names = source.names ? source.names : std::make_shared<FileNameIndex>(source.root);
    return [dir = source.file.parent_path(), root = source.root, names = std::move(names)](
               std::string_view reference, std::string& why) -> std::optional<Bytes> {
        if (auto data = readResource(dir, root, reference, why)) return data;
        // A file at the top of the vault has already been tried there, so the same lookup is not
        // repeated.
        if (dir != root) {
            if (auto data = readResource(root, root, reference, why)) return data;
        }
        // `why` is the reason of the last attempt. Only a missing file leads on to the search by
        // name; a reference refused as an address, an absolute path or a way out of the folder
        // stops here.
        if (!names || why != "no such file") return std::nullopt;
        // Any folders in the reference are dropped, so "img/pic.png" is searched as "pic.png".
        // What is found goes through `readResource` again, which also catches a link that leads
        // outside.
        const std::string name = fs::path(std::string(reference)).filename().string();
        auto found = names->find(name);
        if (!found) return std::nullopt;
        return readResource(found->parent_path(), root, name, why);
    };
}

}  // namespace

namespace {
void noteWarnings(const fs::path& file, const std::vector<std::string>& warnings, ImportResult& into) {
    for (const auto& w : warnings) into.warnings.push_back(importFailure(file.string(), plainText(w)));
}

}  // namespace

ImportFailure importFailure(std::string path, Message message) {
    // The English text must be made before the message is moved into the result on the next line.
    std::string reason = toEnglish(message);
    return {std::move(path), std::move(reason), std::move(message)};
}

bool isImportableFile(const fs::path& path) {
    return kindOf(path) != FileKind::None;
}

// Files named directly are taken whatever their name, hidden or not, as long as the extension is
// known; the stricter rules apply only to what a folder walk finds. A path that fails is reported
// as it was given and the others go on. Nothing removes duplicates: a path given twice yields its
// sources twice.
std::vector<ImportSource> importSources(const std::vector<fs::path>& paths,
                                        std::vector<ImportFailure>& failures) {
    std::vector<ImportSource> out;
    for (const fs::path& given : paths) {
        std::error_code ec;
        // Made absolute and normal, because `isInside` and the category below compare paths by
        // their text.
        const fs::path path = fs::absolute(given, ec).lexically_normal();
        const auto status = fs::status(path, ec);
        if (ec || !fs::exists(status)) {
            failures.push_back(
                importFailure(given.string(), translatable("Import", "no such file or folder")));
            continue;
        }
        // An `.rtfd` is a folder on disk but a single document, so it is treated as a file.
        const bool package = lowerExtension(path) == ".rtfd";
        if (!fs::is_directory(status) || package) {
            if (!isImportableFile(path)) {
                failures.push_back(importFailure(given.string(), notImported()));
                continue;
            }
            // The file's own folder becomes the root, so pictures beside it can be read. The
            // category stays empty, as no folder was chosen to name it after.
            out.push_back(
                {path, path.parent_path(), {}, std::make_shared<FileNameIndex>(path.parent_path())});
            continue;
        }
        if (isJoplinRawFolder(path)) {  // one source: its items make sense only together
            // File and root are both the folder itself. The flag makes `readImportFile` take the
            // whole folder in one go, without looking at an extension.
            ImportSource raw{path, path, {}, nullptr};
            raw.joplinRaw = true;
            out.push_back(std::move(raw));
            continue;
        }
        std::vector<ImportSource> found;
        // One index for the sources of this folder, so that its tree is walked for names once at
        // most.
        auto names = std::make_shared<FileNameIndex>(path);
        fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
        if (ec) {
            failures.push_back(importFailure(given.string(), unreadableFolder(ec)));
            continue;
        }
        for (auto end = fs::recursive_directory_iterator(); it != end; it.increment(ec)) {
            if (ec) {
                failures.push_back(importFailure(given.string(), unreadableFolder(ec)));
                break;
            }
            const fs::path& p = it->path();
            if (isHidden(p)) {
                if (it->is_directory(ec)) it.disable_recursion_pending();
                continue;
            }
            const bool dir = it->is_directory(ec);
            if (dir && isNotesBackup(p)) {
                it.disable_recursion_pending();
                continue;
            }
            // Ordinary folders are only passed through. An `.rtfd` goes on to become a source, and
            // its recursion is turned off so that the files inside do not turn up as further
            // notes.
            if (dir && lowerExtension(p) != ".rtfd") continue;
            if (dir) it.disable_recursion_pending();
            if (!isImportableFile(p)) continue;
            // In a folder only Simplenote's own export is JSON to read, not every .json file.
            if (kindOf(p) == FileKind::SimplenoteExport && p.filename() != "notes.json") continue;
            // A link whose target stays inside the chosen folder is taken like any file.
            if (it->is_symlink(ec) && !resolvesInside(p, path)) {
                failures.push_back(importFailure(
                    p.string(),
                    translatable("Import", "a link to a file outside the chosen folder is not followed")));
                continue;
            }
            // The folders below the chosen one: Work/Images and Home/Images stay apart.
            std::string category;
            // With /v chosen, /v/Work/Images/a.md gets "Work" and "Images" joined by the
            // separator. For /v/a.md the relative path is ".", which is skipped, so the category
            // stays empty.
            for (const auto& part : p.parent_path().lexically_relative(path)) {
                if (part == ".") continue;
                if (!category.empty()) category += kCategoryPathSeparator;
                category += part.string();
            }
            found.push_back({p, path, std::move(category), names});
        }
        // Sorted for each given folder on its own, so the order in which the paths were given
        // still holds between them.
        std::sort(found.begin(), found.end(),
                  [](const ImportSource& a, const ImportSource& b) { return a.file < b.file; });
        out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    }
    return out;
}

namespace {

// The files of a Joplin RAW export: its items and their resources, as much as an import reads.
bool readJoplinRawFolder(const fs::path& dir, std::vector<std::pair<std::string, std::string>>& files,
                         Message& why) {
    std::size_t total = 0;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir, fs::directory_options::skip_permission_denied, ec), end;
         !ec && it != end; it.increment(ec)) {
        // Links are left out, so the files read are those really stored in the folder.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        std::string data;
        if (!readBounded(it->path(), data, why)) return false;
        // `readBounded` limits one file; this sum holds the folder as a whole to the same limit.
        // Two files of 60% of the limit each pass singly, and the second makes the folder fail.
        total += data.size();
        if (total > kMaxImportFileSize) {
            why = importFileTooLarge();
            return false;
        }
        // Forward slashes on every platform, as in "resources/a.png", so the names look the same
        // to `readJoplinExport` wherever the import runs.
        files.emplace_back(it->path().lexically_relative(dir).generic_string(), std::move(data));
    }
    // The loop ends both at the end of the folder and on an error; a successful step clears `ec`,
    // so it tells the two apart.
    if (ec) {
        why = unreadableFolder(ec);
        return false;
    }
    return true;
}

}  // namespace

// False means that a failure was added to `into`. True does not promise a note, since a template
// is only counted. It writes only to `into`, which is why `readImport` can run it on several
// threads with a result for each source.
bool readImportFile(const ImportSource& source, ImportResult& into) {
    const fs::path& file = source.file;
    if (source.joplinRaw) {
        std::vector<std::pair<std::string, std::string>> files;
        Message reason;
        std::string why;
        std::optional<NotesReadResult> r;
        if (readJoplinRawFolder(file, files, reason)) r = readJoplinExport(files, &why);
        if (!r) {
            into.failures.push_back(importFailure(file.string(), reason.empty() ? plainText(why) : reason));
            return false;
        }
        noteWarnings(file, r->warnings, into);
        // These notes return here as the reader gave them, without the title, category and date
        // fallbacks further down.
        std::move(r->notes.begin(), r->notes.end(), std::back_inserter(into.notes));
        return true;
    }
    // A case that fails leaves its text in `why` or `reason` and breaks out with `notes` empty;
    // the check after the switch turns that into one failure, with `reason` first if both are set.
    std::string why;  // from the readers of each format: a detail of the file, said as it is
    Message reason;
    std::vector<ImportedNote> notes;
    const std::string stem = file.stem().string();
    switch (kindOf(file)) {
        case FileKind::None:
            reason = notImported();
            break;
        case FileKind::Text: {
            std::error_code ec;
            if (!fs::is_directory(file, ec) && fs::file_size(file, ec) > kMaxImportFileSize) {
                reason = importFileTooLarge();
                break;
            }
            auto text = readTextDocument(file, &why);
            if (!text) break;
            ImportedNote note;
            note.title = stem;
            note.text = std::move(*text);
            notes.push_back(std::move(note));
            break;
        }
        case FileKind::Markdown:
        case FileKind::Html: {
            std::string data;
            if (!readBounded(file, data, reason)) break;
            if (!importtext::isValidUtf8(data))
                into.warnings.push_back(importFailure(
                    file.string(),
                    plainText("the file is not valid UTF-8: bytes that are not were read as U+FFFD")));
            const ResourceLoader load = resourceLoader(file, source.root);
            if (kindOf(file) == FileKind::Markdown) {
                MarkdownReadOptions options;
                options.loadResource = load;
                // Ordinary picture references go through the loader above and stay relative to the
                // file; embeds may also be found from the top of the vault or by name.
                options.findInVault = vaultLoader(source);
                MarkdownReadResult r = readMarkdown(data, options);
                if (!r.refusal.empty()) {
                    why = r.refusal;
                    break;
                }
                noteWarnings(file, r.warnings, into);
                notes.push_back(std::move(r.note));
            } else {
                HtmlReadResult r = readHtml(data, load);
                noteWarnings(file, r.warnings, into);
                notes.push_back(std::move(r.note));
            }
            // Both branches have just added one note, so `back()` is valid.
            if (notes.back().title.empty()) notes.back().title = stem;
            break;
        }
        case FileKind::CherryTreeXml: {
            std::string data;
            if (!readBounded(file, data, reason)) break;
            auto r = readCherryTreeXml(data, &why);
            if (!r) break;
            noteWarnings(file, r->warnings, into);
            notes = std::move(r->notes);
            break;
        }
        case FileKind::CherryTreeDatabase: {
            std::error_code ec;
            if (fs::file_size(file, ec) > kMaxImportFileSize) {
                reason = importFileTooLarge();
                break;
            }
            auto r = readCherryTreeDatabase(file, &why);
            if (!r) break;
            noteWarnings(file, r->warnings, into);
            notes = std::move(r->notes);
            break;
        }
        case FileKind::EvernoteExport: {
            std::string data;
            if (!readBounded(file, data, reason)) break;
            auto r = readEvernoteExport(data, &why);
            if (!r) break;
            noteWarnings(file, r->warnings, into);
            notes = std::move(r->notes);
            for (auto& n : notes) {
                if (n.title.empty()) n.title = stem;
            }
            break;
        }
        case FileKind::JoplinArchive: {
            std::string data;
            if (!readBounded(file, data, reason)) break;
            // Once unpacked, the archive has the same shape as a RAW folder, pairs of name and
            // content, and goes through the same reader.
            auto files = readTarArchive(data, &why);
            if (!files) break;
            auto r = readJoplinExport(*files, &why);
            if (!r) break;
            noteWarnings(file, r->warnings, into);
            notes = std::move(r->notes);
            break;
        }
        case FileKind::SimplenoteExport: {
            std::string data;
            if (!readBounded(file, data, reason)) break;
            auto r = readSimplenoteExport(data, &why);
            if (!r) break;
            noteWarnings(file, r->warnings, into);
            notes = std::move(r->notes);
            break;
        }
        case FileKind::GnoteNote: {
            std::string data;
            if (!readBounded(file, data, reason)) break;
            auto r = readGnoteNote(data, &why);
            if (!r) break;
            if (r->isTemplate) {
                // A template is no note but no failure either: it is counted, and true is
                // returned.
                ++into.skippedTemplates;
                return true;
            }
            if (r->note) {
                if (r->note->title.empty()) r->note->title = stem;
                notes.push_back(std::move(*r->note));
            }
            break;
        }
    }
    if ((!why.empty() || !reason.empty()) && notes.empty()) {
        into.failures.push_back(importFailure(file.string(), reason.empty() ? plainText(why) : reason));
        return false;
    }
    // A file that gives no dates of its own is dated by its last change, as a file manager shows it.
    std::optional<Date> fileTime;
    if (kindOf(file) == FileKind::Markdown || kindOf(file) == FileKind::Html ||
        kindOf(file) == FileKind::Text) {
        std::error_code ec;
        const auto t = fs::last_write_time(file, ec);
        if (!ec) {
            // The epoch of the file clock differs between platforms, so the time is moved to the
            // system clock, which counts from 1970, before the seconds are taken.
            const auto sys = std::chrono::file_clock::to_sys(t);
            fileTime = importtext::dateFromUnixSeconds(
                std::chrono::duration<double>(sys.time_since_epoch()).count());
        }
    }
    // What the note says of itself wins; source and file only fill the gaps. The creation date is
    // settled first because the modification date depends on it. A note created at 100 in a file
    // last changed at 90 gets 100 as its modification date, so that it is not changed before it
    // was made.
    for (auto& n : notes) {
        if (n.category.empty()) n.category = source.category;
        if (!n.created) n.created = fileTime;
        if (!n.modified)
            n.modified =
                n.created && fileTime && n.created->seconds > fileTime->seconds ? n.created : fileTime;
        into.notes.push_back(std::move(n));
    }
    return true;
}

namespace {

// Threads for reading many files, and for encoding many bodies.
std::size_t importThreads(std::size_t items) {
    constexpr std::size_t kSerialBelow = 64;
    if (items < kSerialBelow) return 1;
    // `hardware_concurrency` may return 0 when the number is unknown, which the clamp turns into
    // 1. With 16 cores 8 threads are used; 63 items stay on one thread.
    return std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
}

}  // namespace

// `progress` may be called from a worker thread, though never by two at once, and returning false
// from it cancels the import.
ImportResult readImport(const std::vector<ImportSource>& sources, const ImportProgress& progress) {
    // Each file is read into a result of its own, merged in order afterwards, so that the notes
    // come in the order of the files whichever thread read them.
    std::vector<ImportResult> parts(sources.size());
    std::atomic<bool> cancelled{false};
    std::mutex progressMutex;
    std::size_t done = 0;
    parallelFor(sources.size(), importThreads(sources.size()), 8,
                [&](std::size_t begin, std::size_t end, std::size_t) {
                    // Checked before each file, so a file already being read is finished after a
                    // cancel. The vector was sized beforehand and each index writes only its own
                    // part, hence no lock around the reading.
                    for (std::size_t i = begin; i < end && !cancelled.load(); ++i) {
                        readImportFile(sources[i], parts[i]);
                        std::lock_guard lock(progressMutex);
                        ++done;
                        // Asked again under the lock: a thread that waited while another cancelled
                        // must not call `progress` once more.
                        if (progress && !cancelled.load() && !progress(done, sources.size()))
                            cancelled.store(true);
                    }
                });
    ImportResult result;
    // A cancelled import gives back nothing of what was read, not even the notes already finished.
    if (cancelled.load()) {
        result.cancelled = true;
        return result;
    }
    for (auto& part : parts) {
        std::move(part.notes.begin(), part.notes.end(), std::back_inserter(result.notes));
        std::move(part.failures.begin(), part.failures.end(), std::back_inserter(result.failures));
        std::move(part.warnings.begin(), part.warnings.end(), std::back_inserter(result.warnings));
        result.skippedTemplates += part.skippedTemplates;
    }
    return result;
}

ImportResult readImport(const std::vector<fs::path>& paths, const ImportProgress& progress) {
    std::vector<ImportFailure> failures;
    std::vector<ImportSource> sources = importSources(paths, failures);
    ImportResult result = readImport(sources, progress);
    // Paths that gave no source are listed before the files that failed to read. They are kept
    // after a cancel as well.
    result.failures.insert(result.failures.begin(), failures.begin(), failures.end());
    return result;
}

namespace {

// The import's notes go in and out all at once: one pass over each category's members and one
// rearrangement, where adding them one by one would cost a pass per note.
void putNotesIn(DocumentSession& doc, const RecordArray& notes);

// The inverse of `putNotesIn`. Each registers the other as its undo, so the import can be undone
// and redone any number of times. The closure holds its own copy of the array, as the caller's is
// gone by then.
void takeNotesOut(DocumentSession& doc, const RecordArray& notes) {
    doc.undoManager()->registerUndo([&doc, notes] { putNotesIn(doc, notes); });
    std::unordered_set<const Record*> gone;
    // With a set, one pass over a category's members is enough however many notes leave.
    for (const auto& n : notes) gone.insert(n.get());
    for (const auto& cat : doc.document().categories) {
        ListPtr members = cat->get(key::records).asList();
        if (!members) continue;
        std::erase_if(members->items, [&](const Value& v) { return gone.contains(v.asRecord().get()); });
        // The stored count must equal the length of the member list; `putNotesIn` keeps the same
        // rule after adding.
        cat->set(key::cat_howManyUsingThis, Value::integer(static_cast<std::int64_t>(members->items.size())));
    }
    doc.noteList.removeObjects(notes);
    doc.noteList.rearrangeObjects();
    doc.markEdited();
}

// Needs `categoryPtr` already set in the notes, since that decides which member list they join. A
// note without one still enters the note list but is counted nowhere.
void putNotesIn(DocumentSession& doc, const RecordArray& notes) {
    doc.undoManager()->registerUndo([&doc, notes] { takeNotesOut(doc, notes); });
    doc.addCategoryIfCategoryIsEmpty();
    for (const auto& note : notes) {
        doc.noteList.addObject(note);
        RecordPtr cat = note->get(key::categoryPtr).asRecord();
        if (!cat) continue;
        ListPtr members = cat->get(key::records).asList();
        if (!members) {
            members = ValueList::make();
            cat->set(key::records, Value::list(members));
        }
        // Weak on purpose: the note holds its category strongly, and a strong reference back would
        // make the two keep each other alive.
        members->items.push_back(Value::weakReference(note));
        cat->set(key::cat_howManyUsingThis, Value::integer(static_cast<std::int64_t>(members->items.size())));
    }
    doc.noteList.rearrangeObjects();
    doc.markEdited();
}

}  // namespace

std::size_t addImportedNotes(DocumentSession& doc, std::vector<ImportedNote> notes) {
    // Returns before the undo group is opened, so an empty import leaves no empty step behind.
    if (notes.empty()) return 0;
    UndoManager& undo = *doc.undoManager();
    // Everything registered up to `endUndoGrouping` is undone as one step.
    undo.beginUndoGrouping();
    // The records first: a note that names no category gets the one a new note gets, whatever
    // categories the import creates.
    RecordArray records;
    records.reserve(notes.size());
    // `records[i]` belongs to `notes[i]` from here on; the body and field loops below rely on the
    // shared index.
    for (std::size_t i = 0; i < notes.size(); ++i) records.push_back(doc.noteList.newObject());

    // Categories first, so that undo takes them away after the notes that use them.
    ColoredCategoryArrayController& categories = doc.categoryList;
    std::map<std::string, RecordPtr> byName;
    std::vector<RecordPtr> created;
    for (const auto& n : notes) {
        // A name used by many notes is looked up or created once; the map gives it to the rest.
        if (n.category.empty() || byName.contains(n.category)) continue;
        RecordPtr cat = categories.categoryWithTitle(n.category);
        if (!cat) {
            cat = categories.addWithName(n.category);
            // Only categories made here are remembered, so undo leaves those the document already
            // had.
            created.push_back(cat);
        }
        byName.emplace(n.category, cat);
    }
    if (!created.empty()) {
        // A local struct with static members, because the two functions must name each other to
        // register undo and redo, which plain lambdas cannot do.
        struct Toggle {
            static void remove(DocumentSession& d, const std::vector<RecordPtr>& cats) {
                d.undoManager()->registerUndo([&d, cats] { add(d, cats); });
                for (const auto& c : cats) d.categoryList.removeObject(c);
                d.markEdited();
            }
            static void add(DocumentSession& d, const std::vector<RecordPtr>& cats) {
                d.undoManager()->registerUndo([&d, cats] { remove(d, cats); });
                for (const auto& c : cats) d.categoryList.addObject(c);
                d.markEdited();
            }
        };
        undo.registerUndo([&doc, created] { Toggle::remove(doc, created); });
    }

    // The bodies are the costly part: encoded side by side before the notes go in one by one.
    std::vector<std::shared_ptr<const Bytes>> bodies(notes.size());
    parallelFor(notes.size(), importThreads(notes.size()), 32,
                [&](std::size_t begin, std::size_t end, std::size_t) {
                    for (std::size_t i = begin; i < end; ++i) {
                        // A note without text keeps a null pointer here and so gets no body set
                        // below. Threads only read the notes and write to separate slots.
                        if (!notes[i].text.empty())
                            bodies[i] = std::make_shared<const Bytes>(writeFlattenedRtfd(notes[i].text));
                    }
                });

    // A note that names no category of the document goes to its first, not wherever the
    // selection happens to be.
    doc.addCategoryIfCategoryIsEmpty();
    const RecordPtr firstCategory =
        doc.document().categories.empty() ? RecordPtr() : doc.document().categories.front();
    // A creation date names a note (its address in links and on the command line): files copied
    // together share a modification time, so a date already taken moves on by a millisecond.
    std::unordered_set<std::int64_t> takenDates;
    // Dates are compared as whole milliseconds, since doubles that mean the same moment may differ
    // in their last digits.
    auto millis = [](double seconds) { return static_cast<std::int64_t>(std::llround(seconds * 1000)); };
    for (const auto& existing : doc.document().notes) {
        if (const Date* d = existing->get(key::creationDate).asDate()) takenDates.insert(millis(d->seconds));
    }
    std::size_t added = 0;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        ImportedNote& n = notes[i];
        // Three notes created at 1000 seconds end up at 1000.000, 1000.001 and 1000.002. Dates of
        // notes already in the document count as taken, and each date given here is added to the
        // set.
        if (n.created) {
            while (!takenDates.insert(millis(n.created->seconds)).second) n.created->seconds += 0.001;
            // Moving the creation date may have pushed it past the modification date, which then
            // follows: 1000.000 becomes 1000.001.
            if (n.modified && n.modified->seconds < n.created->seconds) n.modified = n.created;
        }
        const RecordPtr& note = records[i];
        note->set(key::name, Value::string(n.title.empty() ? std::string("Untitled") : n.title));
        if (bodies[i]) note->set(key::dataBody, Value::data(std::move(bodies[i])));
        if (n.created) note->set(key::creationDate, Value::date(n.created->seconds));
        if (n.modified) note->set(key::modificationDate, Value::date(n.modified->seconds));
        RecordPtr category;
        if (!n.category.empty()) {
            // The loop over categories above entered every name that is not empty, so this lookup
            // does not insert.
            category = byName[n.category];
        } else {
            // Without a category, the first tag that matches the title of a category decides. Tags
            // never create one, but categories created by this same import can match.
            for (const auto& tag : n.tags) {
                if ((category = categories.categoryWithTitle(tag))) break;
            }
        }
        if (!category) category = firstCategory;
        if (category) note->set(key::categoryPtr, Value::strongReference(category));
        ++added;
    }
    // Comes after the fields are set because it reads `categoryPtr`, and before the group is
    // closed so that its undo belongs to the same step.
    putNotesIn(doc, records);
    undo.setActionName(kImportActionName);
    undo.endUndoGrouping();
    doc.markEdited();
    return added;
}

}  // namespace quillet
