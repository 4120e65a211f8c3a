#pragma once

// Opening documents from the command line, where nobody answers an alert, and the files and
// streams the commands read and write ("-" is standard input, or standard output for -o).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Commands.h"
#include "core/model/DocumentSession.h"
#include "core/model/NoteAddress.h"
#include "core/model/NoteInput.h"
#include "core/platform/Alert.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Workspace.h"
#include "core/storage/DocumentBackups.h"

namespace quillet::cli {

// Headless services for a document: an alert is recorded and answered "Cancel", so nothing is
// opened in a browser.
// A save keeps the replaced version among the user's backups, as the window's saves do.
struct CliServices {
    HeadlessMainQueue mainQueue;
    HeadlessAlertPresenter alerts;
    HeadlessWorkspace workspace;
    DocumentBackups backups;

    CliServices() { alerts.defaultAnswer = AlertAnswer::Second; }
    DocumentContext context() { return DocumentContext{mainQueue, alerts, workspace, nullptr}; }
    void attach(DocumentSession& doc) { doc.document().setBackups(&backups); }
};

// The name that stands for standard input (or standard output, as an output file).
inline bool isStandardStream(const std::string& path) {
    return path == "-";
}

// Saves through the document's checked path; throws Failure with status 1 when it fails. A
// backup that could not be kept is said on stderr.
void saveDocumentOrFail(DocumentSession& doc, const std::string& path, const SaveOptions& options = {});

// Reads `path` into `doc` ("-": standard input, at most as much as a file); throws Failure with
// status 1 (unreadable or invalid) or 3 (newer release, with the alert's message text).
void openDocumentOrFail(DocumentSession& doc, const std::string& path);

// A document the command saves again must be a file: "-" is refused as a usage error.
void requireDocumentFile(const std::string& path, const std::string& command);

// The bytes of a file argument ("-": standard input), at most `maxSize`; throws Failure (1).
Bytes readInputOrFail(const std::string& path, std::int64_t maxSize);

// How messages name an input: "standard input" for "-".
inline std::string inputName(const std::string& path) {
    return isStandardStream(path) ? std::string("standard input") : path;
}

// Throws Failure (1) "<path>: no such file" for the first path that is neither "-" nor there,
// so that nothing is read or written before every input is known to exist.
void requireInputsExist(const std::vector<std::string>& paths);

// One note from a file or "-" (standard input), read the one way add and import read it. A
// file whose name import knows comes in as import brings it (its pictures beside it), unless
// `format` names another; anything else is read in `format`, else the one its name says, else
// RTF or text by its signature. Both are read to at most kMaxImportFileSize. What was left out
// is said on stderr; a file or stream that cannot be read leaves `note` empty with `failure`.
struct InputNote {
    std::optional<ImportedNote> note;
    std::string failure;
};
InputNote readInputNote(const std::string& input, std::optional<NoteInputFormat> format = std::nullopt);

// Writes one output file: "-" (and a name of standard output such as /dev/stdout) after what
// the command printed; a device, pipe or socket in place; a regular file atomically. Throws
// Failure (1) naming the file.
void writeOutputOrFail(const std::string& path, std::span<const std::uint8_t> bytes);
// Whether writing to `path` writes standard output.
bool isStandardOutput(const std::string& path);

// The stored index --note names (a decimal index or an id); throws Failure (2) naming the
// document when no note has that address.
std::size_t noteIndexOrFail(const NoteAddresses& addresses, const std::string& address,
                            const std::string& file);

// Text of one field of a tab-separated line: tabs, line breaks, backslashes and the other
// control characters escaped (\t \n \r \\ \u001b), so that a note is one line and a title
// cannot send a terminal commands.
std::string lineField(std::string_view text);

}  // namespace quillet::cli
