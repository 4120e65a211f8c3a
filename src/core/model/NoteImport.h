#pragma once

// Bringing notes in from files and folders: Markdown, HTML, plain text, RTF and RTFD, CherryTree
// documents (.ctd, .ctb), Gnote/Tomboy notes (.note), Evernote exports (.enex), Joplin exports
// (a RAW folder or a .jex archive) and Simplenote's export (notes.json). Reading comes first and touches
// nothing of the document, so that a cancelled or failed import adds nothing; the notes read then go in as
// one undoable step.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/text/ImportedNote.h"
#include "core/util/Message.h"

namespace quillet {

class DocumentSession;

struct ImportFailure {
    std::string path;
    std::string reason;  // in English, for the command line
    Message message;     // the reason for the window, in the user's language
};

// A failure whose reason is `message`: `reason` is its English text.
ImportFailure importFailure(std::string path, Message message);

struct ImportResult {
    std::vector<ImportedNote> notes;      // in the order the files and their notes were found
    std::vector<ImportFailure> failures;  // files that were not read, each with its reason
    std::vector<ImportFailure> warnings;  // files read with something left out (a picture)
    std::size_t skippedTemplates = 0;     // Gnote template notes, never imported
    bool cancelled = false;               // then `notes` is empty
};

// Called after each file with the count done and the count to do; false cancels.
using ImportProgress = std::function<bool(std::size_t done, std::size_t total)>;

// Whether a file of this name is read by an import (by its extension; .rtfd folders included).
bool isImportableFile(const std::filesystem::path& path);

// The files an import of `paths` reads: files as given, and in each folder every importable
// file of it and its subfolders, in name order. Hidden files and folders (".git", ".obsidian")
// are skipped, and so are links leading out of the folder.
class FileNameIndex;
struct ImportSource {
    std::filesystem::path file;
    std::filesystem::path root;  // nothing above it is read (pictures included)
    std::string category;  // the path of its folder below the chosen one ("Work / Images"), empty at the top
    // The files of the chosen folder by name, shared by its sources (made when first asked).
    std::shared_ptr<FileNameIndex> names = nullptr;
    // `file` is the folder of a Joplin RAW export, read as one.
    bool joplinRaw = false;
};
std::vector<ImportSource> importSources(const std::vector<std::filesystem::path>& paths,
                                        std::vector<ImportFailure>& failures);

// Reads every source; nothing of a document is touched. Any thread.
ImportResult readImport(const std::vector<ImportSource>& sources, const ImportProgress& progress = {});
ImportResult readImport(const std::vector<std::filesystem::path>& paths, const ImportProgress& progress = {});

// Reads one file into the notes it holds (a CherryTree document holds many).
bool readImportFile(const ImportSource& source, ImportResult& into);

// Why a file larger than kMaxImportFileSize is not read.
Message importFileTooLarge();

// The action name of the undo step of an import.
inline constexpr const char* kImportActionName = "Import";

// " / ": between the folder names of a category made from a path.
inline constexpr std::string_view kCategoryPathSeparator = " / ";

// Adds the notes to the document as one undoable step, "Import". A note's category is the one
// it names (created when missing, and removed again by undo), else the first of its tags that is
// a category of the document, else the document's first category. Returns how many were added.
std::size_t addImportedNotes(DocumentSession& doc, std::vector<ImportedNote> notes);

}  // namespace quillet
