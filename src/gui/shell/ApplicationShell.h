#pragma once

// The application shell on QApplication: the defaults and transformers registered, the start-up
// action carried out with real timers, the start-up document, the recovery of unsaved edits,
// the preferences window, the about box, the Help menu with the update check, Open Recent, and the
// hand-over of files from a second start.
//
//     QApplication app(argc, argv);
//     DocumentManager documents;
//     ApplicationShell shell(UserDefaults::standard(), documents.platform(), documents);
//     shell.setRecoveredJournalOpener(...);   // opens a journal's content in a new window
//     shell.launch(filesFromTheCommandLine);
//     // each window's menus: shell.addFileMenuItems(file), addPreferencesItem(edit), fillHelpMenu(help)
//     return app.exec();

#include <QAction>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "core/app/AppController.h"
#include "core/app/DocumentController.h"
#include "core/model/DocumentLifecycle.h"
#include "core/platform/Http.h"
#include "core/platform/UserDefaults.h"
#include "core/storage/DocumentBackups.h"
#include "core/storage/EditJournal.h"
#include "gui/platform/DesktopServices.h"
#include "gui/shell/RecentDocuments.h"

class QMenu;

namespace quillet::gui {

class AboutBox;
class PreferencesWindow;
class SingleInstance;
class UserGuideWindow;

class ApplicationShell : public QObject {
    Q_OBJECT
  public:
    // Registers the defaults in `defaults` and the named transformers, and configures the update
    // checker with the platform's services.
    ApplicationShell(UserDefaults& defaults, DesktopServices& platform, DocumentController& documents,
                     QObject* parent = nullptr);
    ~ApplicationShell() override;

    // Start: the launching-time set-up, the files given (opened), the journals left by an
    // earlier session (offered), an untitled document when the start-up action asks for one and
    // nothing else opened, then the start-up action and the daily update check.
    void launch(const QStringList& files = {});
    // Before the main queue goes (QCoreApplication::aboutToQuit calls it too).
    void shutDown();

    // The application's shell while one exists (windows reach the shared menu items through it).
    static ApplicationShell* instance();

    // A document window's part of the shell: the document keeps its replaced versions among the
    // backups and its file goes to Open Recent; the answer is the journal its life cycle writes.
    EditJournal* attachDocument(DocumentSession& document);

    AppController& delegate() { return *delegate_; }
    UserDefaults& defaults() { return defaults_; }
    EditJournal& journal() { return *journal_; }
    DocumentBackups& backups() { return backups_; }
    RecentDocuments& recentDocuments() { return recent_; }
    // Made on first use.
    PreferencesWindow& preferencesWindow();
    AboutBox& aboutBox();
    UserGuideWindow& userGuideWindow();

    // Opens a recovered journal's content as an edited document window.
    void setRecoveredJournalOpener(JournalRecovery::Opener opener) { opener_ = std::move(opener); }
    // Where the installed resources are (the user guide's PDF, for printing); by default
    // "<program folder>/../share/quillet".
    void setResourceFolder(const QString& folder);
    // Where the shell's alerts go (start-up document, recovery, update reports); the platform's
    // unless set (tests). The update checker's fetch uses `http` when given (tests).
    void setAlertPresenter(AlertPresenter* alerts);
    void setUpdateHttpClient(std::shared_ptr<HttpClient> http);

    // The shared menu items.
    QAction* preferencesAction() const { return preferences_; }
    QAction* aboutAction() const { return about_; }
    QAction* softwareUpdateAction() const { return softwareUpdate_; }
    QAction* userGuideAction() const { return userGuide_; }
    QAction* supportMailAction() const { return supportMail_; }
    QAction* webSiteAction() const { return webSite_; }
    QAction* quitAction() const { return quit_; }

    // Help: About Quillet, Software Update… directly below it, then the guide and the links.
    void fillHelpMenu(QMenu* help);
    // Edit: a separator and Preferences… at the end.
    void addPreferencesItem(QMenu* edit);
    // File: Open Recent (refilled each time it opens; `open` opens a path).
    QMenu* addOpenRecentMenu(QMenu* file, std::function<void(const QString&)> open);

    // Files handed over by a later start open here; a later start without files opens an untitled
    // window when the start-up action makes one, else the open dialog.
    void acceptFilesFrom(SingleInstance& instance);
    void openHandedOverFiles(const QStringList& paths);

  signals:
    void quitRequested();

  private:
    void updateUserGuideItem();
    void configureUpdateChecker();
    AlertPresenter& alerts() { return alerts_ ? *alerts_ : platform_.alerts; }

    UserDefaults& defaults_;
    DesktopServices& platform_;
    DocumentController& documents_;
    std::unique_ptr<AppController> delegate_;
    std::unique_ptr<EditJournal> journal_;
    DocumentBackups backups_;
    RecentDocuments recent_;
    std::unique_ptr<PreferencesWindow> preferencesWindow_;
    std::unique_ptr<AboutBox> aboutBox_;
    std::unique_ptr<UserGuideWindow> userGuideWindow_;
    JournalRecovery::Opener opener_;
    AlertPresenter* alerts_ = nullptr;
    std::shared_ptr<HttpClient> http_;
    bool launched_ = false;
    bool shutDown_ = false;

    QAction* preferences_ = nullptr;
    QAction* about_ = nullptr;
    QAction* softwareUpdate_ = nullptr;
    QAction* userGuide_ = nullptr;
    QAction* supportMail_ = nullptr;
    QAction* webSite_ = nullptr;
    QAction* quit_ = nullptr;
};

}  // namespace quillet::gui
