#pragma once

// The application's documents: one window per open file or untitled document, the open dialog,
// and quitting, which closes every window as closing one does.

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <vector>

#include "app/DocumentController.h"
#include "platform/QtPlatform.h"
#include "storage/DocumentBackups.h"
#include "storage/EditJournal.h"

namespace quillet {

class Document;
class QtDocumentWindow;

class QtDocumentController : public QObject, public DocumentController {
    Q_OBJECT
  public:
    explicit QtDocumentController(QObject* parent = nullptr);
    ~QtDocumentController() override;

    std::size_t documentCount() const override;
    void newDocument() override;
    void openDocument() override;
    // Opens the file (not shown while `display` is false); the completion hears whether it did,
    // after this event.
    void openDocumentWithContentsOfURL(const std::string& path, bool display,
                                       std::function<void(bool opened)> completion) override;

    // Opens the file in a new window, or brings its window forward when it is open already.
    // Null when it cannot be read; the user has been told why (`error` says it too).
    QtDocumentWindow* openFile(const QString& path, QString* error = nullptr, bool display = true);
    // Creates an untitled document's window.
    QtDocumentWindow* makeUntitledDocument();
    // A window for unsaved edits an earlier session left in the edit journal (edited, belonging to
    // the journal's file when it had one); false with `error` when they do not read.
    bool openRecovered(const JournalContent& content, std::string& error);
    // A kept version of a document as a new untitled, edited document.
    QtDocumentWindow* openBackupCopy(const BackupEntry& entry);
    // Closes every window, asking about unsaved changes; true when all of them closed.
    bool closeAll();
    void quit();

    std::vector<QtDocumentWindow*> windows() const;
    gui::QtPlatform& platform() { return platform_; }
    // Where alerts go (documents made after the call); the platform's unless set (tests).
    AlertPresenter& alerts() { return alerts_ ? *alerts_ : platform_.alerts; }
    void setAlertPresenter(AlertPresenter* alerts) { alerts_ = alerts; }
    PanelPresenter& panels() { return panels_ ? *panels_ : platform_.panels; }
    void setPanelPresenter(PanelPresenter* panels) { panels_ = panels; }

  private:
    QtDocumentWindow* show(QtDocumentWindow* window, bool display = true);

    std::unique_ptr<Document> makeDocument();

    gui::QtPlatform platform_;
    AlertPresenter* alerts_ = nullptr;
    PanelPresenter* panels_ = nullptr;
    std::vector<QPointer<QtDocumentWindow>> windows_;
};

}  // namespace quillet
