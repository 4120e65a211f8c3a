/*
 * Opens real message boxes through MessageBoxAlerts and answers them with simulated clicks and
 * keys. The fixture registers a window under an opaque handle, begin opens a sheet on it and finds
 * the box among the visible top-level widgets, and the sheet's callback stores its result in the
 * fixture's answer. An empty answer therefore means that nobody has replied yet. Tests that open
 * several boxes run flushDeletes between them, so that the next lookup does not meet the previous
 * box.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <optional>

#include "gui/platform/MessageBoxAlerts.h"
#include "gui/platform/WindowHandles.h"
#include "tests/gui/platform/TopLevel.h"

using namespace quillet;
using namespace quillet::gui;
using quillet::gui::test::flushDeletes;
using quillet::gui::test::visibleTopLevel;

namespace {

// The informative text carries markup on purpose, so that a test can tell whether the box shows it
// literally.
AlertRequest alertWith(std::vector<std::string> buttons, AlertStyle style = AlertStyle::Warning) {
    AlertRequest a;
    a.messageText = "Delete the note?";
    a.informativeText = "You cannot undo <b>this</b>.";
    a.buttons = std::move(buttons);
    a.style = style;
    return a;
}

// The ampersands are removed from a copy of the text, so "&Don't Save" matches "Don't Save" and
// the button keeps its mnemonic. A title with an ampersand of its own cannot be found this way,
// since that one is stripped too. Returns nullptr when no title matches.
QAbstractButton* buttonTitled(QMessageBox& box, const QString& title) {
    for (QAbstractButton* b : box.buttons())
        if (b->text().remove(QLatin1Char('&')) == title) return b;
    return nullptr;
}

class AlertSheet : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(400, 300);
        window.show();
        WindowHandles::add(&handle, &window);
    }
    void TearDown() override {
        // A failed assertion can leave a box open. It goes while the members still exist, because
        // its callback writes to the fixture.
        if (auto* box = visibleTopLevel<QMessageBox>()) delete box;
        flushDeletes();
    }

    // Opens a sheet and answers nothing yet; the box is returned.
    QMessageBox* begin(const AlertRequest& alert) {
        // The callback captures the fixture, so the fixture must outlive the box.
        presenter.beginSheet(alert, &handle, [this](AlertAnswer a) { answer = a; });
        return visibleTopLevel<QMessageBox>();
    }

    QWidget window;
    // Only the address of this int is used, as the key under which the window is registered.
    int handle = 0;
    MessageBoxAlerts presenter;
    std::optional<AlertAnswer> answer;
};

}  // namespace

TEST_F(AlertSheet, IsAWindowModalBoxThatAnswersByButtonOrder) {
    QMessageBox* box = begin(alertWith({"Delete", "Cancel"}));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(answer) << "a sheet does not block its caller";
    EXPECT_EQ(box->parentWidget(), &window);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), QStringLiteral("Delete the note?"));
    EXPECT_EQ(box->informativeText(), QStringLiteral("You cannot undo <b>this</b>."));
    // The first button of the request is the default one.
    EXPECT_EQ(box->defaultButton(), buttonTitled(*box, QStringLiteral("Delete")));

    // Note titles must show as written, not as markup.
    bool shownLiterally = false;
    // The informative label is recognised by its text. If no label matches, the flag stays false
    // and the test fails.
    for (QLabel* label : box->findChildren<QLabel*>())
        if (label->text() == box->informativeText()) shownLiterally = label->textFormat() == Qt::PlainText;
    EXPECT_TRUE(shownLiterally);

    QTest::mouseClick(buttonTitled(*box, QStringLiteral("Cancel")), Qt::LeftButton);
    // The answer follows the position in the request: Cancel is the second title, so it gives
    // Second wherever the box places the button.
    EXPECT_EQ(answer, AlertAnswer::Second);
    flushDeletes();
    EXPECT_EQ(visibleTopLevel<QMessageBox>(), nullptr);
}

// Escape answers with the position of Cancel, so three buttons ending in Cancel give Third. A lone
// OK is answered too, while Delete and Keep offer nothing to cancel with and the box stays open.
TEST_F(AlertSheet, EscapePressesCancelWhereverItStands) {
    struct Case {
        std::vector<std::string> buttons;
        std::optional<AlertAnswer> onEscape;  // none: Escape leaves the box open
    };
    const Case cases[] = {
        {{"OK", "Cancel"}, AlertAnswer::Second},
        {{"Save", "Cancel", "Don't Save"}, AlertAnswer::Second},
        {{"Replace", "Keep Both", "Cancel"}, AlertAnswer::Third},
        {{"OK"}, AlertAnswer::First},
        {{"Delete", "Keep"}, std::nullopt},
    };
    for (const auto& c : cases) {
        // Without the reset, a box that ignores Escape would be compared with the answer of the
        // case before.
        answer.reset();
        QMessageBox* box = begin(alertWith(c.buttons));
        ASSERT_NE(box, nullptr);
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(answer, c.onEscape) << c.buttons.front();
        if (!c.onEscape) {
            EXPECT_TRUE(box->isVisible());
            // The box that ignored Escape must still take an ordinary click, which also closes it.
            QTest::mouseClick(buttonTitled(*box, QStringLiteral("Keep")), Qt::LeftButton);
            EXPECT_EQ(answer, AlertAnswer::Second);
        }
        flushDeletes();
    }
}

// Every button has an Alt key of its own: Alt+D answers Don't Save.
TEST_F(AlertSheet, EveryButtonHasAMnemonicOfItsOwn) {
    QMessageBox* box = begin(alertWith({"Save", "Don't Save", "Cancel"}));
    ASSERT_NE(box, nullptr);
    QStringList letters;
    for (QAbstractButton* b : box->buttons()) {
        // The character after the first ampersand is the Alt key; indexOf gives -1 when a button
        // has none. Letters are compared in lower case because S and s are the same key.
        const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
        ASSERT_GE(amp, 0) << b->text().toStdString();
        const QString letter = b->text().mid(amp + 1, 1).toLower();
        EXPECT_FALSE(letters.contains(letter)) << b->text().toStdString();
        letters << letter;
    }
    EXPECT_EQ(buttonTitled(*box, QStringLiteral("Don't Save"))->text(), QStringLiteral("&Don't Save"));
    // Qt delivers shortcuts to the active window only, so the box has to be active before Alt+D is
    // sent.
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    QTest::keyClick(box, Qt::Key_D, Qt::AltModifier);
    // The button is pressed as by a click, which takes a moment.
    EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 2000));
    EXPECT_EQ(answer, AlertAnswer::Second);
    flushDeletes();
    // A title's own ampersand stays one.
    box = begin(alertWith({"Save & Close", "Cancel"}));
    ASSERT_NE(box, nullptr);
    // Qt shows a doubled ampersand as one and takes a single one as the mnemonic mark. The text is
    // read from the first button directly because buttonTitled would strip both kinds.
    EXPECT_EQ(box->buttons().front()->text(), QStringLiteral("&Save && Close"));
}

TEST_F(AlertSheet, StyleChoosesTheIcon) {
    const std::pair<AlertStyle, QMessageBox::Icon> cases[] = {
        {AlertStyle::Warning, QMessageBox::Warning},
        {AlertStyle::Informational, QMessageBox::Information},
        {AlertStyle::Critical, QMessageBox::Critical},
    };
    for (const auto& [style, icon] : cases) {
        QMessageBox* box = begin(alertWith({"OK"}, style));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->icon(), icon);
        // The key goes to the box and not to a button, so it is the dialog that has to find its
        // default button.
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(answer, AlertAnswer::First) << "Return presses the default button";
        flushDeletes();
    }
}

TEST_F(AlertSheet, WithoutAWindowTheBoxIsApplicationModalAndStillAnswersLater) {
    // begin always passes the fixture's handle, so the null handle needs a direct call.
    presenter.beginSheet(alertWith({"OK", "Cancel"}), nullptr, [this](AlertAnswer a) { answer = a; });
    QMessageBox* box = visibleTopLevel<QMessageBox>();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(answer);
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    QTest::mouseClick(buttonTitled(*box, QStringLiteral("OK")), Qt::LeftButton);
    EXPECT_EQ(answer, AlertAnswer::First);
}

TEST_F(AlertSheet, ASheetWhoseWindowGoesIsDroppedWithoutAnAnswer) {
    // This window has a handle of its own, so the fixture's window stays registered and alive
    // while this one is destroyed.
    auto* doomed = new QWidget;
    doomed->show();
    int doomedHandle = 0;
    WindowHandles::add(&doomedHandle, doomed);
    presenter.beginSheet(alertWith({"OK"}), &doomedHandle, [this](AlertAnswer a) { answer = a; });
    ASSERT_NE(visibleTopLevel<QMessageBox>(), nullptr);
    // A widget destroys its children, so the sheet goes with its parent at once and no
    // flushDeletes is needed. The registry must drop the handle as well, and the callback must not
    // have run.
    delete doomed;
    EXPECT_EQ(WindowHandles::widgetForHandle(&doomedHandle), nullptr);
    EXPECT_EQ(visibleTopLevel<QMessageBox>(), nullptr);
    EXPECT_FALSE(answer);
}

TEST_F(AlertSheet, RunModalBlocksUntilAnswered) {
    bool seenWhileRunning = false;
    // The timer is set before runModal because that call does not return until the box is
    // answered. A zero timeout fires once an event loop runs, here the one inside runModal, and
    // the click on the third button then ends it.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = visibleTopLevel<QMessageBox>();
        if (!box) return;
        seenWhileRunning = box->windowModality() == Qt::ApplicationModal;
        QTest::mouseClick(buttonTitled(*box, QStringLiteral("Later")), Qt::LeftButton);
    });
    EXPECT_EQ(presenter.runModal(alertWith({"Download", "Cancel", "Later"})), AlertAnswer::Third);
    EXPECT_TRUE(seenWhileRunning);
}
