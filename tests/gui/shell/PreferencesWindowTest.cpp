/*
 * Checks that the preferences window and the stored preferences stay in step in both directions: a
 * changed control is written to the file at once, and a value changed elsewhere shows in its
 * control without being written back. Each test builds its window over the fixture's defaults, its
 * controller and a fixed list of font families, so the fonts of the machine do not decide which
 * names are offered. Claims about the file are checked through a second store that reads it anew.
 * The other tests cover pane switching, the fit of the controls and the buttons for the start-up
 * document.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "core/app/AppController.h"
#include "core/app/AppDefaults.h"
#include "core/app/DocumentController.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Panels.h"
#include "gui/platform/Translations.h"
#include "gui/shell/PreferencesWindow.h"
#include "tests/gui/shell/ShellTestSupport.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

class PreferencesWindowTest : public ::testing::Test {
  protected:
    // Runs after all members are constructed and before a test makes its window. initialize()
    // registers the default values that the controls first show, such as 2 for the sort
    // comparison.
    PreferencesWindowTest() {
        AppController::initialize(defaults);
        delegate.setPanelPresenter(&panels);
    }

    // What the preferences file holds, read by a store of its own.
    std::unique_ptr<UserDefaults> readBack() const {
        // A new store for every call, so a value held only in the memory of the fixture's defaults
        // cannot pass for a saved one.
        return std::make_unique<UserDefaults>(home.preferencesPath());
    }

    // Finds a pane's toolbar action by its object name, which is the pane's number as text, \"0\"
    // to \"3\". Returns null when there is no such action.
    QAction* paneAction(PreferencesWindow& w, const char* id) {
        for (QAction* a : w.paneToolBar()->actions()) {
            if (a->objectName() == id) return a;
        }
        return nullptr;
    }

    // Declared in order of dependence: the defaults need the home's path, and the controller is
    // constructed with the defaults, the queue and the documents, so it is destroyed before them.
    test::PrivateHome home;
    UserDefaults defaults{home.preferencesPath()};
    HeadlessMainQueue queue;
    HeadlessDocumentController documents;
    HeadlessPanelPresenter panels;
    AppController delegate{defaults, queue, documents};
    // Deliberately unsorted and with two names that differ only in case, so that sorting and exact
    // matching both show.
    std::vector<std::string> families{"Zapfino", "Arial", "arial", "DejaVu Sans"};
};

}  // namespace

TEST_F(PreferencesWindowTest, PanesSwitchByToolbarAndByMenuTagKeepingTheTopEdge) {
    PreferencesWindow window(defaults, &delegate, families);
    window.move(100, 400);
    EXPECT_EQ(window.windowTitle(), "General");
    // Each pane has a height of its own: General 303, Update 228, Advanced 248 + 78 = 326. The
    // window takes the height of the pane it shows.
    EXPECT_EQ(window.height(), 303);
    ASSERT_EQ(window.paneToolBar()->actions().size(), 4);
    EXPECT_TRUE(paneAction(window, "0")->isChecked());

    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Read only after the window is exposed, since showing it may still move it from where move()
    // put it.
    const int top = window.geometry().top();
    QWidget* updateButton = window.paneToolBar()->widgetForAction(paneAction(window, "3"));
    ASSERT_NE(updateButton, nullptr);
    QTest::mouseClick(updateButton, Qt::LeftButton);
    EXPECT_EQ(window.windowTitle(), "Update");
    EXPECT_EQ(window.height(), 228);
    // Going from 303 to 228 takes 75 pixels off; they must come off at the bottom, or the toolbar
    // would jump under the pointer.
    EXPECT_EQ(window.geometry().top(), top) << "the bottom edge moves, the top stays";
    EXPECT_EQ(window.panes()->currentIndex(), 3);
    EXPECT_TRUE(paneAction(window, "3")->isChecked());
    EXPECT_FALSE(paneAction(window, "0")->isChecked());

    // The second route: the controller is asked for a pane by tag, and the window already on
    // screen has to follow.
    delegate.openPreferencesAtSenderTagTab(2);
    EXPECT_EQ(window.windowTitle(), "Advanced");
    EXPECT_EQ(window.height(), 248 + 78);
    EXPECT_EQ(window.panes()->currentIndex(), 2);
    EXPECT_TRUE(paneAction(window, "2")->isChecked());

    // The values just outside the valid range 0 to 3. Both are ignored, so the pane chosen before
    // stays, with its title.
    for (int bad : {4, -1}) {
        window.toolbarDelegate().SetPanelTab(bad);
        EXPECT_EQ(window.windowTitle(), "Advanced") << bad;
        EXPECT_EQ(window.panes()->currentIndex(), 2) << bad;
    }
}

TEST_F(PreferencesWindowTest, EveryControlIsStoredInThePreferencesFileAtOnce) {
    PreferencesWindow window(defaults, &delegate, families);
    struct Box {
        QCheckBox* box;
        std::string_view key;
    };
    for (const Box& b : {Box{window.startWithRulerBox(), prefs::kStartWithRuler},
                         Box{window.startWithSpellingBox(), prefs::kStartWithSpelling},
                         Box{window.newNoteBoldBox(), prefs::kNewNoteFontBold},
                         Box{window.newNoteItalicBox(), prefs::kNewNoteFontItalic},
                         Box{window.notifyUpdateBox(), prefs::kNotifyUpdate}}) {
        // The test reads the present value and expects its opposite after the click, so it holds
        // whichever value is registered.
        const bool before = defaults.boolForKey(b.key);
        EXPECT_EQ(b.box->isChecked(), before) << b.key;
        // Clicks four pixels from the left edge at mid height, where the tick box sits. The middle
        // of a widget wider than its text could miss the part that reacts.
        QTest::mouseClick(b.box, Qt::LeftButton, {}, QPoint(4, b.box->height() / 2));
        EXPECT_EQ(readBack()->boolForKey(b.key), !before) << b.key;
    }

    window.tableFontSizeBox()->setValue(15);
    window.newNoteFontSizeBox()->setValue(9);
    // Here the index and the stored tag are the same number, so index 2 is read back as 2.
    window.startupActionPopup()->setCurrentIndex(2);
    window.sortComparePopup()->setCurrentIndex(0);
    window.tableFontPopup()->setCurrentText("Zapfino");
    // The lower-case name has to come back as it is; a match that ignored case could store
    // \"Arial\" instead.
    window.newNoteFontPopup()->setCurrentText("arial");

    // Nothing was closed or saved explicitly before this read, so each control must have written
    // its value by itself.
    const auto stored = readBack();
    EXPECT_EQ(stored->integerForKey(prefs::kTableFontSize), 15);
    EXPECT_EQ(stored->integerForKey(prefs::kNewNoteFontSize), 9);
    EXPECT_EQ(stored->integerForKey(prefs::kStartupActionTag), 2);
    EXPECT_EQ(stored->integerForKey(prefs::kTableSortCompare), 0);
    EXPECT_EQ(stored->stringForKey(prefs::kTableFontFamily), "Zapfino");
    EXPECT_EQ(stored->stringForKey(prefs::kNewNoteFontFamily), "arial");
}

TEST_F(PreferencesWindowTest, ControlsFollowPreferencesChangedElsewhere) {
    PreferencesWindow window(defaults, &delegate, families);
    EXPECT_EQ(window.sortComparePopup()->currentIndex(), 2) << "registered 2";
    struct Case {
        std::int64_t stored;
        int shown;
    };
    // 0 and 1 show as they are; 7 and -3 lie outside the three choices and show as entry 2, the
    // registered default.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{7, 2}, Case{-3, 2}}) {
        defaults.setInteger(prefs::kTableSortCompare, c.stored);
        EXPECT_EQ(window.sortComparePopup()->currentIndex(), c.shown) << c.stored;
    }
    // The popup shows 2 while the file still says -3. If updating a control from the store also
    // wrote to the store, the user's value would be lost here.
    EXPECT_EQ(readBack()->integerForKey(prefs::kTableSortCompare), -3)
        << "showing a value does not rewrite it";

    defaults.setBool(prefs::kStartWithRuler, true);
    EXPECT_TRUE(window.startWithRulerBox()->isChecked());
    defaults.setInteger(prefs::kNewNoteFontSize, 30);
    EXPECT_EQ(window.newNoteFontSizeBox()->value(), 30);
    // An unknown start-up action leaves the popup with no selection, unlike the sort popup, which
    // falls back to an entry. The stored 9 survives as well.
    defaults.setInteger(prefs::kStartupActionTag, 9);
    EXPECT_EQ(window.startupActionPopup()->currentIndex(), -1) << "no action of that number";
    EXPECT_EQ(readBack()->integerForKey(prefs::kStartupActionTag), 9);
}

// A family that is not installed (Lucida Grande, the registered default from macOS) shows as the
// family the window draws with instead, the desktop's, and is not "not installed"; the stored
// name stays until the user picks one.
TEST_F(PreferencesWindowTest, FontPopupsListEveryFamilySortedAndShowTheClosestInstalledOne) {
    // Stored before the window is built and absent from the family list, so the window has to find
    // a replacement on its first showing.
    defaults.setString(prefs::kNewNoteFontFamily, "Helvetica");
    PreferencesWindow window(defaults, &delegate, families);
    QStringList listed;
    for (int i = 0; i < window.tableFontPopup()->count(); ++i) listed << window.tableFontPopup()->itemText(i);
    // The order is case-sensitive: capitals sort before small letters, which puts \"arial\" after
    // \"Zapfino\", and both spellings remain.
    EXPECT_EQ(listed, QStringList({"Arial", "DejaVu Sans", "Zapfino", "arial"}));
    EXPECT_EQ(window.tableFontPopup()->currentText(), "DejaVu Sans") << "Lucida Grande is not installed";
    EXPECT_FALSE(window.tableFontPopup()->currentText().contains("installed"));
    EXPECT_EQ(window.newNoteFontPopup()->currentText(), "DejaVu Sans");
    // The registered default is not part of the file, so a separate store finds no value at all.
    // Helvetica was set explicitly and must still be there.
    EXPECT_EQ(readBack()->stringForKey(prefs::kTableFontFamily), std::nullopt) << "nothing stored by showing";
    EXPECT_EQ(readBack()->stringForKey(prefs::kNewNoteFontFamily), "Helvetica");
    // An installed family is itself.
    defaults.setString(prefs::kNewNoteFontFamily, "Zapfino");
    EXPECT_EQ(window.newNoteFontPopup()->currentText(), "Zapfino");
}

// Every control of every pane is inside the window at its designed size, in English and in
// German, whose labels are longer.
TEST_F(PreferencesWindowTest, EveryControlFitsInsideTheWindowInEnglishAndGerman) {
    for (const char* locale : {"en_US", "de_DE"}) {
        SCOPED_TRACE(locale);
        // Installed before the window is constructed, so that its labels are laid out with the
        // texts of this language.
        installTranslations(QLocale(QString::fromLatin1(locale)));
        PreferencesWindow window(defaults, &delegate, families);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        for (int pane = 0; pane < 4; ++pane) {
            delegate.openPreferencesAtSenderTagTab(pane);
            // Controls on a hidden page count as not visible, so each pane is brought forward
            // before it is examined; the events processed next let the layout settle.
            QCoreApplication::processEvents();
            QWidget* page = window.panes()->currentWidget();
            for (QWidget* control : page->findChildren<QWidget*>()) {
                // Only visible combo boxes and buttons are measured, check boxes included, as they
                // are buttons too.
                if (!control->isVisible() ||
                    !(qobject_cast<QComboBox*>(control) || qobject_cast<QAbstractButton*>(control)))
                    continue;
                SCOPED_TRACE(control->metaObject()->className() +
                             (" " + control->accessibleName().toStdString()));
                // Positions are relative to the parent widget, so they are mapped to the window
                // before the comparison.
                const QRect inWindow(control->mapTo(&window, QPoint(0, 0)), control->size());
                EXPECT_TRUE(window.rect().contains(inWindow))
                    << pane << ": " << inWindow.right() << " > " << window.rect().right();
                // A control can lie inside the window and still cut off its text, so its width is
                // checked against its own minimum as well.
                EXPECT_GE(control->width(), control->minimumSizeHint().width());
            }
        }
    }
    // Translations apply to the whole application; later tests compare English texts.
    installTranslations(QLocale(QLocale::English));
}

// Follows one document through choosing, test opening and clearing, checking the line of text, the
// buttons and the file on the way.
TEST_F(PreferencesWindowTest, StartupDocumentLineAndButtonsAct) {
    const std::string doc = home.file("Start.quilx");
    {
        QFile f(QString::fromStdString(doc));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    PreferencesWindow window(defaults, &delegate, families);
    EXPECT_FALSE(window.selectStartupDocButton()->isEnabled()) << "only for Open Selected Document";
    // Choosing the entry by its text must store tag 3 and enable the select button, which is of
    // use only with this action.
    window.startupActionPopup()->setCurrentText("Open Selected Document");
    EXPECT_EQ(defaults.integerForKey(prefs::kStartupActionTag), 3);
    EXPECT_TRUE(window.selectStartupDocButton()->isEnabled());
    EXPECT_EQ(window.startupDocumentLine()->text(), "No document selected");

    // The answer has to be in place before the click, because the panel is asked for during it.
    panels.scriptOpenAnswers({std::vector<std::string>{doc}});
    QTest::mouseClick(window.selectStartupDocButton(), Qt::LeftButton);
    ASSERT_EQ(panels.openPanels().size(), 1u);
    EXPECT_EQ(panels.openPanels()[0].options.allowedFileTypes, std::vector<std::string>{"quilx"});
    // Compares addresses: the panel must have been given this very window's handle.
    EXPECT_EQ(panels.openPanels()[0].window, &window.windowHandle()) << "a sheet on the preferences window";
    EXPECT_EQ(window.startupDocumentLine()->text(), QString::fromStdString(doc));
    EXPECT_TRUE(window.clearStartupDocButton()->isEnabled());
    EXPECT_EQ(readBack()->stringForKey(prefs::kStartupSelectedDocPath), doc);

    // Opens the stored document through the controller without a restart; the headless one only
    // records the path.
    QTest::mouseClick(window.testOpenStartupDocButton(), Qt::LeftButton);
    EXPECT_EQ(documents.openedPaths, std::vector<std::string>{doc});

    QTest::mouseClick(window.clearStartupDocButton(), Qt::LeftButton);
    EXPECT_EQ(window.startupDocumentStatus()->text(), "Please select a file or change startup option");
    EXPECT_EQ(window.startupDocumentLine()->text(), "No document selected");
    EXPECT_FALSE(window.clearStartupDocButton()->isEnabled());
    EXPECT_FALSE(window.testOpenStartupDocButton()->isEnabled());
    const auto stored = readBack();
    // Clearing writes an empty path and an empty bookmark and does not remove the keys. That keeps
    // \"cleared\" distinct from \"never chosen\", which the launch answers with different alerts.
    EXPECT_EQ(stored->stringForKey(prefs::kStartupSelectedDocPath), "");
    ASSERT_NE(stored->dataForKey(prefs::kStartupSelectedDocBookmark), nullptr);
    EXPECT_TRUE(stored->dataForKey(prefs::kStartupSelectedDocBookmark)->empty());
}
