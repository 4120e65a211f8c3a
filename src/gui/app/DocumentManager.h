#pragma once

// The application's documents: one window per open file or untitled document, the open dialog,
// and quitting, which closes every window as closing one does.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "core/app/DocumentController.h"
#include "core/model/DocumentLifecycle.h"
#include "core/storage/DocumentBackups.h"
#include "core/storage/EditJournal.h"
#include "gui/platform/DesktopServices.h"

namespace quillet::gui {

class MainWindow;

class DocumentManager : public QObject, public DocumentController {
    Q_OBJECT
  public:
    explicit DocumentManager(QObject* parent = nullptr);
    ~DocumentManager() override;

    std::size_t documentCount() const override;
    void newDocument() override;
    void openDocument() override;
    // Opens the file (not shown while `display` is false); the completion hears whether it did,
    // after this event.
    void openDocumentWithContentsOfURL(const std::string& path, bool display,
                                       std::function<void(bool opened)> completion) override;

    // Opens the file in a new window, or brings its window forward when it is open already.
    // Null when it cannot be read; the user has been told why (`error` says it too).
    MainWindow* openFile(const QString& path, QString* error = nullptr, bool display = true);
    // Creates an untitled document's window.
    MainWindow* makeUntitledDocument();
    // A window for unsaved edits an earlier session left in the edit journal (edited, belonging to
    // the journal's file when it had one); false with `error` when they do not read.
    bool openRecovered(const JournalContent& content, std::string& error);
    // A kept version of a document as a new untitled, edited document.
    MainWindow* openBackupCopy(const BackupEntry& entry);
    // Closes every window, asking about unsaved changes; true when all of them closed.
    bool closeAll();
    void quit();

    std::vector<MainWindow*> windows() const;
    // The window of the file at `path` (the same file by device and inode), or null.
    MainWindow* windowOf(const QString& path) const;
    gui::DesktopServices& platform() { return platform_; }
    // Where alerts go (documents made after the call); the platform's unless set (tests).
    AlertPresenter& alerts() { return alerts_ ? *alerts_ : platform_.alerts; }
    void setAlertPresenter(AlertPresenter* alerts) { alerts_ = alerts; }
    PanelPresenter& panels() { return panels_ ? *panels_ : platform_.panels; }
    void setPanelPresenter(PanelPresenter* panels) { panels_ = panels; }
    // How long the documents wait before saving and journaling (windows made after the call;
    // tests shorten them).
    void setLifecycleDelays(const DocumentLifecycle::Delays& delays) { delays_ = delays; }

  private:
    MainWindow* show(MainWindow* window, bool display = true);

    std::unique_ptr<DocumentSession> makeDocument();
    // The window of a document made by makeDocument, with the life cycle that saves, journals and
    // watches it (the shell's journal and backups when there is a shell).
    MainWindow* makeWindow(std::unique_ptr<DocumentSession> document, const QString& path);

    gui::DesktopServices platform_;
    AlertPresenter* alerts_ = nullptr;
    PanelPresenter* panels_ = nullptr;
    DocumentLifecycle::Delays delays_;
    std::vector<QPointer<MainWindow>> windows_;
};

}  // namespace quillet::gui
