/*
 * Turns the outcome of reading and saving documents, inputs and outputs into either a plain return
 * or a thrown Failure carrying the exit status, so that a command's callback can run straight
 * through without testing results. Paths are first sorted into streams and real files, since the
 * two are read and written by different calls. readInputNote differs from its neighbours: a read
 * that fails comes back in InputNote::failure, for the caller to word and throw. Warnings that do
 * not stop a command go to stderr, which leaves standard output to what the command prints.
 */
#include "CliDocument.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "core/model/NoteImport.h"
#include "core/platform/AtomicFile.h"
#include "core/platform/StandardStreams.h"

namespace quillet::cli {

void saveDocumentOrFail(DocumentSession& doc, const std::string& path, const SaveOptions& options) {
    SaveResult result = doc.document().saveToFile(path, options);
    // This status is singled out before the general test below because its message is composed
    // here, with the path; other failures bring their own text.
    if (result.status == SaveResult::Status::ChangedOnDisk)
        throw Failure{kExitBadFile, path + ": changed by another program while saving; nothing written"};
    if (!result) throw Failure{kExitBadFile, result.message};
    // A warning comes with a save that succeeded, so it is printed and not thrown: the exit status
    // stays that of success.
    if (!result.warning.empty())
        std::cerr << "quillet-cli: " << path << ": saved, but " << result.warning << "\n";
}

void openDocumentOrFail(DocumentSession& doc, const std::string& path) {
    ReadResult result;
    if (isStandardStream(path)) {
        // A stream that cannot be read throws inside this call, so the result below speaks only of
        // the content.
        const Bytes bytes = readInputOrFail(path, kMaxReadSize);
        result = doc.document().readFromData(bytes);
        if (result.status == ReadResult::Status::Invalid)
            result.message = "cannot open standard input: " + result.message;
    } else {
        result = doc.document().readFromFile(path);
    }
    // The newer-release message gets the path put in front here, while an invalid file's message
    // is passed on as it came.
    switch (result.status) {
        case ReadResult::Status::Ok:
            return;
        case ReadResult::Status::NewerRelease:
            throw Failure{kExitNewerRelease, path + ": " + result.message};
        case ReadResult::Status::Invalid:
            throw Failure{kExitBadFile, result.message};
    }
}

void requireDocumentFile(const std::string& path, const std::string& command) {
    if (isStandardStream(path))
        throw Failure{kExitUsage, command + " saves the document in place: name its file, not -"};
}

Bytes readInputOrFail(const std::string& path, std::int64_t maxSize) {
    Bytes bytes;
    std::string error;
    if (isStandardStream(path)) {
        if (!readStandardInput(bytes, error, maxSize)) throw Failure{kExitBadFile, error};
        return bytes;
    }
    if (!readWholeFile(path, bytes, error, nullptr, maxSize))
        throw Failure{kExitBadFile, "cannot open \"" + path + "\": " + error};
    return bytes;
}

void requireInputsExist(const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        std::error_code ec;
        // With an error code the call does not throw but answers false, so a path that cannot be
        // examined is also reported as missing.
        if (!isStandardStream(path) && !std::filesystem::exists(path, ec))
            throw Failure{kExitBadFile, path + ": no such file"};
    }
}

InputNote readInputNote(const std::string& input, std::optional<NoteInputFormat> format) {
    const bool fromFile = !isStandardStream(input);
    const std::filesystem::path path(input);
    const auto byName = fromFile ? noteInputFormatForName(path.filename().string()) : std::nullopt;
    InputNote out;
    // The import route needs a name it knows and no conflicting format. "page.html" with no
    // format, or with Html, goes this way; with Markdown it falls through and its bytes are read
    // as Markdown below.
    if (byName && (!format || format == byName)) {
        ImportResult result;
        readImportFile(ImportSource{path, path.parent_path(), {}}, result);
        for (const auto& w : result.warnings)
            std::cerr << "quillet-cli: " << w.path << ": " << w.reason << "\n";
        // An InputNote holds one note, so the first is taken. Without a note the first failure
        // gives the reason, and a file with neither reads "nothing to add".
        if (!result.notes.empty())
            out.note = std::move(result.notes.front());
        else
            out.failure = result.failures.empty() ? "nothing to add" : result.failures.front().reason;
        return out;
    }
    Bytes bytes;
    std::string error;
    std::error_code ec;
    const auto maxSize = static_cast<std::int64_t>(kMaxImportFileSize);
    // The size is compared before reading, so that a file over the limit is refused without
    // loading it. A directory skips the comparison and is left to readWholeFile.
    if (fromFile && !std::filesystem::is_directory(path, ec) &&
        std::filesystem::file_size(path, ec) > kMaxImportFileSize)
        error = toEnglish(importFileTooLarge());
    else if (fromFile ? readWholeFile(input, bytes, error, nullptr, maxSize)
                      : readStandardInput(bytes, error, maxSize))
        error.clear();
    // Non-empty text is the mark of failure here, which is why a successful read clears it above.
    if (!error.empty()) {
        out.failure = error;
        return out;
    }
    // A given format wins. Without one, control gets here only when the name told nothing, so the
    // bytes decide.
    NoteInput in = readNoteInput(bytes, format ? *format : byName.value_or(guessNoteInputFormat(bytes)));
    for (const auto& w : in.warnings) std::cerr << "quillet-cli: " << input << ": " << w << "\n";
    // The fallback title keeps the extension: "notes/plan.txt" gives "plan.txt". Standard input
    // has no name to lend, so its title stays empty.
    if (fromFile && in.note.title.empty()) in.note.title = path.filename().string();
    out.note = std::move(in.note);
    return out;
}

bool isStandardOutput(const std::string& path) {
    return isStandardStream(path) || descriptorNamedBy(path) == STDOUT_FILENO;
}

void writeOutputOrFail(const std::string& path, std::span<const std::uint8_t> bytes) {
    if (isStandardOutput(path)) {
        // Through the same checked buffer as everything else the command prints, in order.
        std::cout.write(reinterpret_cast<const char*>(bytes.data()),
                        static_cast<std::streamsize>(bytes.size()));
        return;
    }
    // Text still in the buffer must leave first, or it would come out after these bytes when the
    // path leads to the same terminal or pipe.
    std::cout.flush();
    AtomicWriteResult result = writeOutputFile(path, bytes);
    if (!result) throw Failure{kExitBadFile, result.error};
}

std::size_t noteIndexOrFail(const NoteAddresses& addresses, const std::string& address,
                            const std::string& file) {
    if (auto index = addresses.find(address)) return *index;
    const std::string holds = std::to_string(addresses.size()) + (addresses.size() == 1 ? " note" : " notes");
    // An address of digits alone is explained as an index, anything else as an id: "7" against
    // three notes says "holds 3 notes". The test for empty is needed because find_first_not_of
    // gives npos for an empty string too.
    if (!address.empty() && address.find_first_not_of("0123456789") == std::string::npos)
        throw Failure{kExitUsage, "--note " + address + " is out of range: \"" + file + "\" holds " + holds};
    throw Failure{kExitUsage, "--note " + address + ": no note of \"" + file + "\" has that id"};
}

std::string lineField(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Plain char may be signed, and then a byte such as 0xC3 would be negative and pass the
        // test for control characters below.
        const auto c = static_cast<unsigned char>(text[i]);
        switch (c) {
            case '\t':
                out += "\\t";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            default:
                break;
        }
        char escape[8];
        if (c < 0x20 || c == 0x7F) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // U+0080 to U+009F: control characters of their own to a terminal (CSI among them).
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(text[i + 1]));
            out += escape;
            ++i;
        } else {
            // Other bytes pass unchanged, so the rest of UTF-8 stays readable and malformed bytes
            // are not repaired.
            out += static_cast<char>(c);
        }
    }
    return out;
}

}  // namespace quillet::cli
