/*
 * Ties the application's controller, the platform's services and the shell's windows together. The
 * constructor makes the delegate and the actions that the windows' menus share; launch() then
 * opens files, offers recovery and falls back to an untitled document, in that order. The
 * preferences, guide and About windows are made on first request and kept. Alerts, the HTTP client
 * and the resource folder can be replaced later, and each setter passes the change on to the
 * objects that use it. shutDown() stops the update checker once, whether quitting or destruction
 * comes first.
 */
#include "gui/shell/ApplicationShell.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenu>
#include <QPushButton>

#include "core/app/AppDefaults.h"
#include "core/update/UpdateChecker.h"
#include "gui/platform/Translations.h"
#include "gui/shell/AboutBox.h"
#include "gui/shell/PreferencesWindow.h"
#include "gui/shell/SingleInstance.h"
#include "gui/shell/UserGuideWindow.h"
#include "gui/window/WindowShortcuts.h"

namespace quillet::gui {

namespace {
// Not owning: the constructor sets it as its last step, so instance() never returns a shell that
// is still being built.
ApplicationShell* gInstance = nullptr;
}

ApplicationShell* ApplicationShell::instance() {
    return gInstance;
}

ApplicationShell::ApplicationShell(UserDefaults& defaults, DesktopServices& platform,
                                   DocumentController& documents, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      platform_(platform),
      documents_(documents),
      journal_(std::make_unique<EditJournal>()),
      recent_(defaults) {
    AppController::initialize(defaults_);
    // delegate_ is still null here, so configureUpdateChecker() must not use it.
    configureUpdateChecker();

    delegate_ = std::make_unique<AppController>(defaults_, platform_.mainQueue, documents_);
    delegate_->setAlertPresenter(&platform_.alerts);
    delegate_->setPanelPresenter(&platform_.panels);
    delegate_->setWorkspace(&platform_.workspace);
    delegate_->setBuildNumber(QCoreApplication::applicationVersion().toStdString());
    // Needs delegate_, but runs before userGuide_ is made; setResourceFolder() tests for that.
    setResourceFolder(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/quillet"));

    preferences_ = new QAction(tr("Pr&eferences\u2026"), this);
    preferences_->setObjectName(QStringLiteral("orderFrontPreferencesPanel"));
    // Qt's standard key for these is empty on desktops without a theme plug-in of their own.
    preferences_->setShortcuts(windowShortcuts("orderFrontPreferencesPanel"));
    preferences_->setMenuRole(QAction::PreferencesRole);
    connect(preferences_, &QAction::triggered, this, [this] {
        // Called for its side effect: the window is made on first use, so it exists when the
        // delegate is asked to open the preferences.
        preferencesWindow();
        delegate_->openPreferences();
    });

    about_ = new QAction(
        tr("About %1").arg(QString::fromUtf8(kQuilletAppName.data(), kQuilletAppName.size())), this);
    about_->setMenuRole(QAction::AboutRole);
    connect(about_, &QAction::triggered, this, [this] { aboutBox().showBox(); });

    softwareUpdate_ = new QAction(translatedText("Menu", std::string(kSoftwareUpdateMenuTitle)), this);
    connect(softwareUpdate_, &QAction::triggered, this,
            [] { UpdateChecker::sharedPhoneHome().checkForLastReleaseAvailableWithNotify(); });
    if (!UpdateChecker::sharedPhoneHome().checksForUpdates())
        softwareUpdate_->setStatusTip(tr("Updates come from the package manager"));

    userGuide_ = new QAction(tr("Quillet User Guide"), this);
    userGuide_->setObjectName(QStringLiteral("showUserGuide"));
    userGuide_->setShortcuts(windowShortcuts("showUserGuide"));
    connect(userGuide_, &QAction::triggered, this, [this] { userGuideWindow().showGuide(); });

    supportMail_ = new QAction(tr("Write to Support\u2026"), this);
    connect(supportMail_, &QAction::triggered, this, [this] { delegate_->emailUs(); });
    webSite_ = new QAction(tr("Quillet Web Site"), this);
    connect(webSite_, &QAction::triggered, this, [this] { delegate_->visitAppUrl(); });

    quit_ = new QAction(tr("Quit"), this);
    quit_->setObjectName(QStringLiteral("terminate"));
    quit_->setShortcuts(windowShortcuts("terminate"));
    quit_->setMenuRole(QAction::QuitRole);
    connect(quit_, &QAction::triggered, this, &ApplicationShell::quitRequested);

    if (QCoreApplication* app = QCoreApplication::instance()) {
        // Stops the checker while the application object still exists. The destructor calls
        // shutDown() again for a shell that goes without a quit, and the flag makes the second
        // call do nothing.
        connect(app, &QCoreApplication::aboutToQuit, this, &ApplicationShell::shutDown);
    }
    gInstance = this;
}

ApplicationShell::~ApplicationShell() {
    shutDown();
    // A shell made later may have taken the place, and its pointer must stay.
    if (gInstance == this) gInstance = nullptr;
}

// The backups and the returned journal belong to the shell; the caller must not delete the
// journal. A document without a file URL, such as an untitled one, adds nothing to the recent
// documents.
EditJournal* ApplicationShell::attachDocument(DocumentSession& document) {
    document.document().setBackups(&backups_);
    if (!document.document().fileURL().empty())
        recent_.noteNewRecentDocument(QString::fromStdString(document.document().fileURL()));
    return journal_.get();
}

void ApplicationShell::shutDown() {
    if (shutDown_) return;
    shutDown_ = true;
    UpdateChecker::sharedPhoneHome().stopChecking();
}

// Hands the shared checker a complete new set of services. It runs from the constructor and again
// after a setter changes the alerts or the HTTP client, so both fields are read afresh each time.
// http_ is null until setUpdateHttpClient() supplies one.
void ApplicationShell::configureUpdateChecker() {
    PhoneHomeServices services;
    services.mainQueue = &platform_.mainQueue;
    services.alerts = &alerts();
    services.workspace = &platform_.workspace;
    services.defaults = &defaults_;
    services.http = http_;
    UpdateChecker::sharedPhoneHome().setServices(std::move(services));
    configureSharedPhoneHome(defaults_);
}

void ApplicationShell::setAlertPresenter(AlertPresenter* alerts) {
    alerts_ = alerts;
    // The parameter hides the member function alerts(), hence `this->`. Passing null goes back to
    // the platform's presenter, which alerts() returns when alerts_ is null.
    delegate_->setAlertPresenter(&this->alerts());
    configureUpdateChecker();
}

void ApplicationShell::setUpdateHttpClient(std::shared_ptr<HttpClient> http) {
    http_ = std::move(http);
    configureUpdateChecker();
}

void ApplicationShell::setResourceFolder(const QString& folder) {
    delegate_->setResourceFolder(QDir::cleanPath(folder).toStdString());
    // Null during the constructor's own call, when there is no guide item to bring up to date.
    if (userGuide_) updateUserGuideItem();
}

void ApplicationShell::updateUserGuideItem() {
    // The guide's pages are built in; its PDF, for printing, is installed beside the program.
    const bool installed = delegate_->pathForResource(delegate_->getUserGuideName(), "pdf").has_value() ||
                           QFileInfo::exists(QString::fromStdString(delegate_->getUserGuideFinalPath()));
    // Only the guide window shows the result, so there is nothing to update before it exists;
    // userGuideWindow() calls this method again once it has made the window.
    if (!userGuideWindow_) return;
    QPushButton* pdf = userGuideWindow_->openPdfButton();
    pdf->setEnabled(installed);
    pdf->setToolTip(installed ? tr("Open the guide as a PDF in your document viewer, to print it")
                              : tr("The guide's PDF is not installed with this copy of Quillet."));
}

UserGuideWindow& ApplicationShell::userGuideWindow() {
    if (!userGuideWindow_) {
        userGuideWindow_ = std::make_unique<UserGuideWindow>([this] { delegate_->openUserGuide(); });
        updateUserGuideItem();
    }
    return *userGuideWindow_;
}

PreferencesWindow& ApplicationShell::preferencesWindow() {
    if (!preferencesWindow_) {
        // The window gets a plain pointer to the delegate, which the shell keeps owning.
        preferencesWindow_ = std::make_unique<PreferencesWindow>(defaults_, delegate_.get());
        preferencesWindow_->setCheckNowAction(
            [] { UpdateChecker::sharedPhoneHome().checkForLastReleaseAvailableWithNotify(); });
        // Without update servers there are no reports to turn on.
        preferencesWindow_->notifyUpdateBox()->setEnabled(
            UpdateChecker::sharedPhoneHome().checksForUpdates());
    }
    return *preferencesWindow_;
}

AboutBox& ApplicationShell::aboutBox() {
    // The box keeps a reference to the delegate. Members are destroyed in reverse order of
    // declaration, and aboutBox_ is declared after delegate_, so the box goes first.
    if (!aboutBox_) aboutBox_ = std::make_unique<AboutBox>(*delegate_);
    return *aboutBox_;
}

// Only the first call does anything. The order matters: files and recovered journals come before
// the test for an untitled document, so that what they opened counts.
void ApplicationShell::launch(const QStringList& files) {
    if (launched_) return;
    launched_ = true;
    // The start-up document's alerts offer the preferences window: it has to exist by then.
    if (defaults_.int32ForKey(prefs::kStartupActionTag) == kStartupOpenSelectedDoc) preferencesWindow();
    delegate_->applicationWillFinishLaunching();
    updateUserGuideItem();

    for (const QString& f : files) {
        // `f` is captured by value because the answer may come after the loop has moved on. A file
        // that fails to open is not noted as recent.
        documents_.openDocumentWithContentsOfURL(f.toStdString(), true, [this, f](bool opened) {
            if (opened) recent_.noteNewRecentDocument(f);
        });
    }
    // Without an opener nothing could show a recovered journal, so recovery is not run.
    if (opener_) {
        JournalRecovery recovery(*journal_, alerts(), Clock::current(), opener_);
        recovery.run();
    }
    // Three conditions must hold. A file on the command line rules out the untitled document even
    // if it could not be opened, since `files` is then not empty; otherwise one document already
    // open is enough to rule it out.
    if (files.isEmpty() && documents_.documentCount() == 0 &&
        delegate_->applicationShouldOpenUntitledFile()) {
        documents_.newDocument();
    }
    delegate_->applicationDidFinishLaunching();
    UpdateChecker::sharedPhoneHome().startupProcedure();
}

// The actions belong to the shell and are shared: adding them to a menu does not transfer them, so
// each window's Help menu can hold the same ones.
void ApplicationShell::fillHelpMenu(QMenu* help) {
    help->addAction(about_);
    const auto before = help->actions();
    // Directly below the menu's first item, About Quillet.
    QAction* below = before.size() > kSoftwareUpdateMenuIndex ? before[kSoftwareUpdateMenuIndex] : nullptr;
    // insertAction() appends when `below` is null, as it is when the menu has no action at that
    // index yet.
    help->insertAction(below, softwareUpdate_);
    help->addSeparator();
    help->addAction(userGuide_);
    help->addAction(supportMail_);
    help->addAction(webSite_);
}

void ApplicationShell::addPreferencesItem(QMenu* edit) {
    edit->addSeparator();
    edit->addAction(preferences_);
}

QMenu* ApplicationShell::addOpenRecentMenu(QMenu* file, std::function<void(const QString&)> open) {
    QMenu* recent = file->addMenu(tr("Open &Recent"));
    auto opener = [this, open = std::move(open)](const QString& path) {
        recent_.noteNewRecentDocument(path);
        open(path);
    };
    // Refilled at each opening because documents opened elsewhere change the list. With the menu
    // as context, the connection ends when the menu is destroyed.
    connect(recent, &QMenu::aboutToShow, recent,
            [this, recent, opener] { recent_.fillMenu(recent, opener); });
    // Filled now as well, so that the menu has its entries before it is first shown.
    recent_.fillMenu(recent, opener);
    return recent;
}

}  // namespace quillet::gui

namespace quillet::gui {

void ApplicationShell::acceptFilesFrom(SingleInstance& instance) {
    connect(&instance, &SingleInstance::openRequested, this, &ApplicationShell::openHandedOverFiles);
}

// Unlike launch(), this acts on every call, since several later starts may hand over files. An
// empty list stands for a start without files, and that case does not look at how many documents
// are open.
void ApplicationShell::openHandedOverFiles(const QStringList& paths) {
    for (const QString& p : paths) {
        documents_.openDocumentWithContentsOfURL(p.toStdString(), true, [this, p](bool opened) {
            if (opened) recent_.noteNewRecentDocument(p);
        });
    }
    if (!paths.isEmpty()) return;
    // A start without files shows something new, as gnome-text-editor and kate do: an untitled
    // window when the start-up action makes one, otherwise the open dialog. (Raising a window
    // that is open already shows nothing: window managers refuse it to a program in the
    // background.)
    if (delegate_->applicationShouldOpenUntitledFile()) {
        documents_.newDocument();
    } else {
        documents_.openDocument();
    }
}

}  // namespace quillet::gui
