#pragma once

// Opening documents from the command line, where nobody answers an alert.

#include <string>

#include "Commands.h"
#include "core/model/DocumentSession.h"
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

// Saves through the document's checked path; throws Failure with status 1 when it fails. A
// backup that could not be kept is said on stderr.
void saveDocumentOrFail(DocumentSession& doc, const std::string& path, const SaveOptions& options = {});

// Reads `path` into `doc`; throws Failure with status 1 (unreadable or invalid) or 3 (newer
// release, with the alert's message text).
inline void openDocumentOrFail(DocumentSession& doc, const std::string& path) {
    ReadResult result = doc.document().readFromFile(path);
    switch (result.status) {
        case ReadResult::Status::Ok:
            return;
        case ReadResult::Status::NewerRelease:
            throw Failure{kExitNewerRelease, path + ": " + result.message};
        case ReadResult::Status::Invalid:
            throw Failure{kExitBadFile, result.message};
    }
}

}  // namespace quillet::cli
