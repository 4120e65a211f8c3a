/*
 * Opens, recovers and closes document windows. A new window starts as a session from makeDocument,
 * which is filled from a file, the journal or a backup when there is one, joined to its life cycle
 * in makeWindow and recorded in windows_ by show. Windows delete themselves once closed and their
 * guarded pointers turn null, so windows() lists those that still exist. openFile looks a path up
 * with windowOf before reading it, which keeps a file in one window. quit closes the windows in
 * turn and starts over after a close that had to wait.
 */
#include "gui/app/DocumentManager.h"

#include <QApplication>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <memory>

#include "core/model/DocumentLifecycle.h"
#include "core/model/DocumentSession.h"
#include "core/platform/AtomicFile.h"
#include "gui/platform/Translations.h"
#include "gui/shell/ApplicationShell.h"
#include "gui/shell/RestoreFromBackupDialog.h"
#include "gui/window/MainWindow.h"

namespace quillet::gui {

DocumentManager::DocumentManager(QObject* parent) : QObject(parent) {
    platform_.installShared();
}

// The windows go here, while platform_ still exists: their life cycles were given its queue and
// file watcher. Entries of windows closed earlier are null, and deleting null does nothing.
DocumentManager::~DocumentManager() {
    for (auto& w : windows_) delete w.data();
}

std::size_t DocumentManager::documentCount() const {
    return windows().size();
}

// A fresh list of plain pointers, so callers can close windows while looping without touching
// windows_. Null entries stay in windows_ and are skipped here.
std::vector<MainWindow*> DocumentManager::windows() const {
    std::vector<MainWindow*> out;
    for (const auto& w : windows_) {
        if (w) out.push_back(w.data());
    }
    return out;
}

MainWindow* DocumentManager::show(MainWindow* window, bool display) {
    windows_.emplace_back(window);
    // Qt deletes the closed window later, from the event loop, so it still counts in
    // documentCount() until then.
    window->setAttribute(Qt::WA_DeleteOnClose);
    if (!display) return window;
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

std::unique_ptr<DocumentSession> DocumentManager::makeDocument() {
    auto document = std::make_unique<DocumentSession>(
        DocumentContext{platform_.mainQueue, alerts(), platform_.workspace, {}});
    document->setPanels(&panels());
    return document;
}

// The life cycle and the journal refer to the session itself, not to the unique_ptr, so moving the
// pointer into the window leaves those references valid. Without a shell the journal is null.
MainWindow* DocumentManager::makeWindow(std::unique_ptr<DocumentSession> document, const QString& path) {
    EditJournal* journal = nullptr;
    if (ApplicationShell* shell = ApplicationShell::instance()) journal = shell->attachDocument(*document);
    auto lifecycle = std::make_unique<DocumentLifecycle>(
        *document,
        DocumentLifecycle::Services{platform_.mainQueue, Clock::current(), platform_.fileWatcher, alerts(),
                                    panels(), journal},
        delays_);
    return new MainWindow(std::move(document), std::move(lifecycle), platform_.fileWatcher, path, this);
}

void DocumentManager::newDocument() {
    makeUntitledDocument();
}

MainWindow* DocumentManager::makeUntitledDocument() {
    auto document = makeDocument();
    return show(makeWindow(std::move(document), QString()));
}

bool DocumentManager::openRecovered(const JournalContent& content, std::string& error) {
    // The file already open without changes (given on the command line): its recovered edits
    // take its place, so that it is one window, not two.
    if (MainWindow* open = windowOf(QString::fromStdString(content.documentPath));
        open && !open->document().document().isDocumentEdited()) {
        open->close();
    }
    auto document = makeDocument();
    // Into the file as it is now, when it changed since the edits began.
    const ReadResult result = EditJournal::recoverInto(
        document->document(), content,
        DocumentLifecycle::mergeOptions(Clock::current(),
                                        [](const Message& m) { return translated(m).toStdString(); }));
    if (!result.ok()) {
        error = result.message;
        return false;
    }
    // Read only after the recovery has filled the document.
    const QString path = QString::fromStdString(document->document().fileURL());
    return show(makeWindow(std::move(document), path)) != nullptr;
}

MainWindow* DocumentManager::openBackupCopy(const BackupEntry& entry) {
    auto document = makeDocument();
    const ReadResult result = gui::RestoreFromBackupDialog::loadAsUntitledCopy(*document, entry);
    if (!result.ok()) {
        AlertRequest alert;
        alert.messageText = tr("The kept version could not be opened.").toStdString();
        alert.setInformative(result.userReason());
        alert.buttons = {"OK"};
        alert.style = AlertStyle::Critical;
        alerts().runModal(alert);
        return nullptr;
    }
    return show(makeWindow(std::move(document), QString()));
}

void DocumentManager::openDocument() {
    OpenPanelOptions options;
    options.title = tr("Open").toStdString();
    options.allowedFileTypes = {"quilx"};
    options.allowsMultipleSelection = true;
    const PanelPresenter::OpenResult paths = panels().runOpenPanel(options);
    if (!paths) return;
    for (const std::string& path : *paths) openFile(QString::fromStdString(path));
}

void DocumentManager::openDocumentWithContentsOfURL(const std::string& path, bool display,
                                                    std::function<void(bool)> completion) {
    // True as well when the file was open already, as openFile then returns its window. In that
    // case the window is raised whatever `display` says.
    const bool opened = openFile(QString::fromStdString(path), nullptr, display) != nullptr;
    if (completion)
        platform_.mainQueue.post([completion = std::move(completion), opened] { completion(opened); });
}

MainWindow* DocumentManager::openFile(const QString& path, QString* error, bool display) {
    const QString canonical = QFileInfo(path).absoluteFilePath();
    if (MainWindow* w = windowOf(canonical)) {
        w->raise();
        w->activateWindow();
        return w;
    }
    auto document = makeDocument();
    const ReadResult result = document->document().readFromFile(canonical.toStdString());
    if (!result.ok()) {
        const QString reason = QString::fromStdString(result.message);
        if (error) *error = reason;
        // A newer release's file has had its own alert already.
        if (result.status == ReadResult::Status::Invalid) {
            AlertRequest alert;
            alert.messageText =
                tr("The document “%1” could not be opened.").arg(QFileInfo(path).fileName()).toStdString();
            alert.setInformative(result.userReason());
            alert.buttons = {"OK"};
            alert.style = AlertStyle::Critical;
            alerts().runModal(alert);
        }
        return nullptr;
    }
    return show(makeWindow(std::move(document), canonical), display);
}

// The path may be relative; it is made absolute before comparing. Windows without a path, such as
// untitled ones, never match, and neither does an empty `path`.
MainWindow* DocumentManager::windowOf(const QString& path) const {
    if (path.isEmpty()) return nullptr;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (MainWindow* w : windows()) {
        if (w->filePath().isEmpty()) continue;
        // By the file itself: a link, another spelling of the path or a hard link is the same.
        if (QFileInfo(w->filePath()).absoluteFilePath() == absolute ||
            isSameFile(w->filePath().toStdString(), path.toStdString()))
            return w;
    }
    return nullptr;
}

// Stops at the first window that does not close. With three windows where the second stays open,
// the first is closed already and the third is not asked.
bool DocumentManager::closeAll() {
    for (MainWindow* w : windows()) {
        if (!w->close()) return false;
    }
    return true;
}

// Runs again from the start after each close that had to wait, so at most one window is waited for
// per run. If the first of three closes and the second is still saving, this returns; once the
// second is destroyed, the next run closes the third and quits the application.
void DocumentManager::quit() {
    for (MainWindow* w : windows()) {
        if (w->close()) continue;
        // Its save is still being written, or the user is asked: quitting goes on once the window
        // has closed, and stops when the user keeps it open.
        if (w->closing()) {
            // Ties the two connections of this attempt together: deleting it drops both. After a
            // refusal, closing the same window later therefore does not quit the application.
            auto* attempt = new QObject(this);
            connect(w, &QObject::destroyed, attempt, [this, attempt] {
                attempt->deleteLater();
                // Waits for the event loop, so the window's destruction is finished before the
                // other windows are closed.
                QTimer::singleShot(0, this, &DocumentManager::quit);
            });
            connect(w, &MainWindow::closeRefused, attempt, [attempt] { attempt->deleteLater(); });
        }
        return;
    }
    // Reached only when close() returned true for every window listed, or when there was none.
    QApplication::quit();
}

}  // namespace quillet::gui
