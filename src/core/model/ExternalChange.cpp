/*
 * Settles what happens when the file on disk is no longer the one the document knows. An unchanged
 * file ends the matter at once and an unedited document reloads without asking; otherwise a sheet
 * offers three ways, which lead to the shared reload and save steps. Those steps show a failure in
 * a sheet of their own and report through finish. The callbacks hold the session by reference, so
 * it must outlive any open sheet.
 */
#include "core/model/ExternalChange.h"

#include <filesystem>
#include <memory>

namespace quillet {

namespace {

// Keeps only the last part of the path: "/home/notes/Plan.quilx" is shown as "Plan.quilx".
std::string displayName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

}  // namespace

AlertRequest externalChangeAlert(const std::string& path) {
    AlertRequest a;
    a.style = AlertStyle::Warning;
    a.setMessage(translatable("Alert", "The document \u201c%1\u201d was changed by another application")
                     .arg(displayName(path)));
    a.setInformative(translatable(
        "Alert",
        "This window has changes that are not saved. Keep your version to replace the other one, load the "
        "other version and lose your changes, or save your version as a copy."));
    // The order matters: documentFileChangedOnDisk reads the first answer as keep, the second as
    // load, and any other as save a copy.
    a.buttons = {QUILLET_TEXT("Alert", "Keep My Version"), QUILLET_TEXT("Alert", "Load Other Version"),
                 QUILLET_TEXT("Alert", "Save Mine as Copy\u2026")};
    return a;
}

AlertRequest saveFailedAlert(const SaveResult& result) {
    AlertRequest a;
    a.style = AlertStyle::Critical;
    a.setMessage(translatable("Alert", "The document could not be saved"));
    a.setInformative(translatable("Alert",
                                  "%1\n\nYour changes are still open in the window, and the file on disk "
                                  "is as it was.")
                         .arg(result.message));
    a.buttons = {QUILLET_TEXT("Alert", "OK")};
    return a;
}

void documentFileChangedOnDisk(DocumentSession& session,
                               std::function<void(ExternalChangeOutcome, const std::string& message)> done) {
    // Holds its own copy of done, since a sheet may be answered after this function has returned.
    // An empty done is allowed and skipped.
    auto finish = [done](ExternalChangeOutcome outcome, const std::string& message = {}) {
        if (done) done(outcome, message);
    };
    if (session.document().fileStateOnDisk() != Document::DiskState::Changed)
        return finish(ExternalChangeOutcome::NothingChanged);
    // Taken once, so that later sheets hang on the same window as the question; null when the
    // session has no window.
    void* window = session.window();
    // The caller passes the outcome to report on success, because the same reload serves both the
    // unasked case and the user's choice to load the other version.
    auto reload = [&session, window, finish](ExternalChangeOutcome success) {
        ReadResult r = session.reloadFromDiskKeepingSelection();
        if (r) return finish(success);
        AlertRequest a;
        a.style = AlertStyle::Critical;
        a.setMessage(translatable("Alert", "The other version could not be loaded"));
        a.informativeText = r.message;
        a.buttons = {QUILLET_TEXT("Alert", "OK")};
        // The alert only informs: its answer is ignored, and finish does not depend on it.
        session.alerts().beginSheet(a, window, [](AlertAnswer) {});
        finish(ExternalChangeOutcome::Failed, r.message);
    };
    if (!session.document().isDocumentEdited()) return reload(ExternalChangeOutcome::Reloaded);

    auto save = [&session, window, finish](const std::string& path, const SaveOptions& options,
                                           ExternalChangeOutcome success) {
        SaveResult r = session.document().saveToFile(path, options);
        if (r) {
            // Cleared only after a successful save, so after a failed one the document still
            // counts as edited.
            session.document().updateChangeCount(ChangeType::Cleared);
            return finish(success);
        }
        session.alerts().beginSheet(saveFailedAlert(r), window, [](AlertAnswer) {});
        finish(ExternalChangeOutcome::Failed, r.message);
    };
    const std::string path = session.document().fileURL();
    session.alerts().beginSheet(externalChangeAlert(path), window,
                                [&session, window, path, reload, save, finish](AlertAnswer answer) {
                                    if (answer == AlertAnswer::First) {
                                        // The file is already known to differ, and an ordinary
                                        // save could come back as changed on disk and raise the
                                        // same question again.
                                        SaveOptions force;
                                        force.force = true;
                                        return save(path, force, ExternalChangeOutcome::KeptMine);
                                    }
                                    if (answer == AlertAnswer::Second)
                                        return reload(ExternalChangeOutcome::LoadedTheirs);
                                    SavePanelOptions options;
                                    const std::filesystem::path p(path);
                                    options.directory = p.parent_path().string();
                                    // "Plan.quilx" is suggested as "Plan (my copy).quilx" in the
                                    // same folder, so accepting the suggestion does not replace
                                    // the other program's file.
                                    options.nameFieldStringValue =
                                        p.stem().string() + " (my copy)" + p.extension().string();
                                    options.allowedFileTypes = {"quilx"};
                                    session.panels().beginSaveSheet(
                                        options, window, [save, finish](PanelPresenter::SaveResult chosen) {
                                            // Nothing has been written by this point, so
                                            // cancelling leaves both the file and the unsaved
                                            // changes as they were.
                                            if (!chosen) return finish(ExternalChangeOutcome::Cancelled);
                                            // Uses default options, because force is meant only
                                            // for replacing the document's own file.
                                            save(*chosen, SaveOptions{}, ExternalChangeOutcome::SavedCopy);
                                        });
                                });
}

}  // namespace quillet
