#pragma once

// The preferences window: four panes switched by a toolbar, each control bound to its
// preference. A change is stored at once (the preferences file is written by UserDefaults), and
// a preference changed elsewhere shows at once in its control.

#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/app/PreferencesPanes.h"
#include "core/platform/Fonts.h"
#include "core/platform/UserDefaults.h"
#include "gui/platform/WidgetWindow.h"

class QAction;
class QActionGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QStackedWidget;
class QToolBar;

namespace quillet {
class AppControllerBase;
}  // namespace quillet

namespace quillet::gui {

class PreferencesWindow : public QMainWindow, public PrefWindowSurface {
    Q_OBJECT
  public:
    // `delegate` (may be null) receives the start-up document commands and shows its status.
    // `fontFamilies`: the installed families (none: the desktop's, through SystemFonts).
    PreferencesWindow(UserDefaults& defaults, AppControllerBase* delegate,
                      std::optional<std::vector<std::string>> fontFamilies = std::nullopt,
                      QWidget* parent = nullptr);
    ~PreferencesWindow() override;

    // The titles of the start-up action pop-up, by StartupActionTag; the last is the one the
    // start-up document's controls are enabled by.
    static QStringList startupActionTitles();
    static QStringList sortCompareTitles();

    // The window as the delegate sees it (centre, bring to the front).
    Window& windowHandle() { return handle_; }
    PreferencesPanesBase& toolbarDelegate() { return toolbarDelegate_; }
    // What "Check Now" does (the update checker's on-demand check).
    void setCheckNowAction(std::function<void()> action) { checkNow_ = std::move(action); }

    // PrefWindowSurface. Frames have their origin at the bottom left, y growing upwards.
    void setToolbar(const std::string& identifier, const std::vector<PrefToolbarItem>& items) override;
    void setSelectedItemIdentifier(const std::string& identifier) override;
    void setTitle(const std::string& title) override;
    void selectTabViewItemAtIndex(int index) override;
    Rect frame() const override;
    void setFrame(const Rect& frame, bool display, bool animate) override;

    // The controls, for the tests and for accessibility checks.
    QToolBar* paneToolBar() const { return toolbar_; }
    QStackedWidget* panes() const { return panes_; }
    QComboBox* startupActionPopup() const { return startupAction_; }
    QLabel* startupDocumentLine() const { return startupDocPath_; }
    QLabel* startupDocumentStatus() const { return startupDocStatus_; }
    QPushButton* selectStartupDocButton() const { return selectDoc_; }
    QPushButton* clearStartupDocButton() const { return clearDoc_; }
    QPushButton* testOpenStartupDocButton() const { return testOpenDoc_; }
    QPushButton* revealStartupDocButton() const { return revealDoc_; }
    QCheckBox* startWithRulerBox() const { return startWithRuler_; }
    QCheckBox* startWithSpellingBox() const { return startWithSpelling_; }
    QComboBox* tableFontPopup() const { return tableFont_; }
    QSpinBox* tableFontSizeBox() const { return tableFontSize_; }
    QComboBox* newNoteFontPopup() const { return newNoteFont_; }
    QSpinBox* newNoteFontSizeBox() const { return newNoteFontSize_; }
    QCheckBox* newNoteBoldBox() const { return newNoteBold_; }
    QCheckBox* newNoteItalicBox() const { return newNoteItalic_; }
    QComboBox* sortComparePopup() const { return sortCompare_; }
    QCheckBox* notifyUpdateBox() const { return notifyUpdate_; }
    QLabel* lastCheckLine() const { return lastCheck_; }
    QPushButton* checkNowButton() const { return checkNowButton_; }

  private:
    QWidget* makeGeneralPane();
    QWidget* makeEditPane();
    QWidget* makeAdvancedPane();
    QWidget* makeUpdatePane();
    void fillFontPopup(QComboBox* popup, std::string_view key);

    // Binding helpers: each keeps the control in step with its key both ways.
    void bindCheckBox(QCheckBox* box, std::string_view key);
    void bindSpinBox(QSpinBox* box, std::string_view key);
    void bindFontPopup(QComboBox* popup, std::string_view key);
    void observe(std::string_view key, std::function<void()> refresh);

    void refreshStartupAction();
    void refreshStartupDocument();
    void refreshSortCompare();
    void refreshLastCheck();

    UserDefaults& defaults_;
    AppControllerBase* delegate_;
    std::vector<std::string> families_;
    std::shared_ptr<const FontManager> fonts_;
    WidgetWindow handle_;
    PreferencesPanes toolbarDelegate_;
    std::vector<UserDefaults::ObserverId> observers_;
    std::function<void()> checkNow_;
    bool updating_ = false;

    QToolBar* toolbar_ = nullptr;
    QActionGroup* paneActions_ = nullptr;
    std::vector<std::pair<std::string, QAction*>> actionsById_;
    QStackedWidget* panes_ = nullptr;
    QComboBox* startupAction_ = nullptr;
    QLabel* startupDocPath_ = nullptr;
    QLabel* startupDocStatus_ = nullptr;
    QPushButton* selectDoc_ = nullptr;
    QPushButton* clearDoc_ = nullptr;
    QPushButton* testOpenDoc_ = nullptr;
    QPushButton* revealDoc_ = nullptr;
    QCheckBox* startWithRuler_ = nullptr;
    QCheckBox* startWithSpelling_ = nullptr;
    QComboBox* tableFont_ = nullptr;
    QSpinBox* tableFontSize_ = nullptr;
    QComboBox* newNoteFont_ = nullptr;
    QSpinBox* newNoteFontSize_ = nullptr;
    QCheckBox* newNoteBold_ = nullptr;
    QCheckBox* newNoteItalic_ = nullptr;
    QComboBox* sortCompare_ = nullptr;
    QCheckBox* notifyUpdate_ = nullptr;
    QLabel* lastCheck_ = nullptr;
    QPushButton* checkNowButton_ = nullptr;
};

}  // namespace quillet::gui
