#pragma once

// Taking notes out as files other programs read: one note as Markdown, or every note of a
// document as a folder of Markdown or HTML files (one file a note, named from its title;
// categories as subfolders; pictures beside each file in a folder of their own; the notes'
// modification dates as the files' times; an index.html listing the notes for HTML).

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/model/NoteImport.h"
#include "core/storage/Records.h"
#include "core/text/AttributedText.h"

namespace quillet {

enum class FolderExportFormat { Markdown, Html };

// A file name from a note title: characters that are unsafe in file names on any common system
// replaced, never empty, without the extension.
std::string fileNameForTitle(std::string_view title);

// Writes the text as Markdown to `file`; its pictures go into "<name> files" beside it.
bool writeMarkdownFile(const AttributedText& text, std::string_view title, const std::filesystem::path& file,
                       std::string* error = nullptr);

enum class NoteFileFormat { Rtf, Text, Html, Markdown };

// One note as the bytes of a file of the format (text as UTF-8, HTML standalone); none when its
// body cannot be decoded. Markdown keeps pictures in files beside it, which bytes alone cannot
// hold: they are left out and counted in `picturesLeftOut`.
std::optional<Bytes> noteFileBytes(const Record& note, NoteFileFormat format,
                                   std::size_t* picturesLeftOut = nullptr);

struct FolderExportResult {
    std::size_t written = 0;
    std::vector<ImportFailure> failures;  // notes that could not be written, with the reason
    bool folderNotEmpty = false;          // refused, nothing written
};

struct FolderExportOptions {
    // Writes into a folder that already holds something. Even then nothing in it is replaced or
    // written into: a name it holds makes the new file or folder take the next number.
    bool force = false;
};

// Writes every note into `folder` (created when missing; refused when it holds anything and
// `force` is not set). Every file and folder is new: none that was there is replaced, and
// none is replaced by another of the same export. The files are flushed to disk once, at the
// end.
FolderExportResult exportNotesToFolder(const RecordArray& notes, const std::filesystem::path& folder,
                                       FolderExportFormat format, const FolderExportOptions& options = {});

}  // namespace quillet
