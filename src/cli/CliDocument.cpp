/*
 * Turns a SaveResult into the command line's terms: a file changed on disk gets its own wording
 * ahead of the general failure test, and a warning after a successful save leaves the exit status
 * alone.
 */
#include "CliDocument.h"

#include <iostream>

namespace quillet::cli {

void saveDocumentOrFail(DocumentSession& doc, const std::string& path, const SaveOptions& options) {
    SaveResult result = doc.document().saveToFile(path, options);
    if (result.status == SaveResult::Status::ChangedOnDisk)
        throw Failure{kExitBadFile, path + ": changed by another program while saving; nothing written"};
    if (!result) throw Failure{kExitBadFile, result.message};
    if (!result.warning.empty())
        std::cerr << "quillet-cli: " << path << ": saved, but " << result.warning << "\n";
}

}  // namespace quillet::cli
