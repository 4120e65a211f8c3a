// The document window's keys as a person meets them: a key that edits text never runs a note
// command, no two reachable commands share a key, tooltips name the key that really runs their
// command, and every menu item can be reached by its mnemonic.

#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextEdit>
#include <map>

#include "core/window/WindowKeys.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

// Types `text` at the end of `field` and deletes its last word with Ctrl+Backspace.
void typeThenDeleteWord(QWidget* field, const QString& text) {
    field->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
    if (auto* line = qobject_cast<QLineEdit*>(field)) line->end(false);
    if (auto* edit = qobject_cast<QTextEdit*>(field)) edit->moveCursor(QTextCursor::End);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
    WindowTest::settle();
}

TEST_F(WindowTest, CtrlBackspaceDeletesAWordAndNeverTheNote) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    w->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    const int rows = w->tableModel()->rowCount();
    selectRow(*w, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w->noteView()->isReadOnly(); }));

    const QString before = w->noteView()->toPlainText();
    typeThenDeleteWord(w->noteView(), QStringLiteral(" hello world"));
    EXPECT_EQ(w->tableModel()->rowCount(), rows);
    EXPECT_EQ(w->noteView()->toPlainText(), before + QStringLiteral(" hello "));

    const QString title = w->titleField()->text();
    typeThenDeleteWord(w->titleField(), QStringLiteral(" hello world"));
    EXPECT_EQ(w->tableModel()->rowCount(), rows);
    EXPECT_EQ(w->titleField()->text(), title + QStringLiteral(" hello "));
    QTest::keyClick(w->titleField(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(w->tableModel()->rowCount(), rows);

    selectRow(*w, 3);  // locked
    typeThenDeleteWord(w->noteView(), QStringLiteral("x"));
    QTest::keyClick(w->noteView(), Qt::Key_Delete);
    EXPECT_EQ(w->tableModel()->rowCount(), rows);

    // In the table, Delete deletes the selected note; the menu shows that key.
    EXPECT_EQ(w->action("removeSelectedNotes")->shortcut(), QKeySequence(QKeySequence::Delete));
    selectRow(*w, 1);
    w->noteTable()->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->noteTable()->hasFocus(); }));
    QTest::keyClick(w->noteTable(), Qt::Key_Delete);
    settle();
    EXPECT_EQ(w->tableModel()->rowCount(), rows - 1);
}

// Whether a shortcut with `context` in `owner` fires anywhere in the window.
bool windowWide(Qt::ShortcutContext context) {
    return context == Qt::WindowShortcut || context == Qt::ApplicationShortcut;
}

TEST_F(WindowTest, EveryKeyRunsOneCommandAndTooltipsNameTheRealKey) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    std::set<QString> textKeys;
    for (std::string_view k : textFieldKeys())
        textKeys.insert(QKeySequence(QString::fromLatin1(k.data(), static_cast<qsizetype>(k.size())))
                            .toString(QKeySequence::PortableText));

    // Every key of every action and shortcut of the window, its menus, the formatting bar and the
    // find bar: widget-only keys of different widgets never meet.
    struct Owner {
        QString name;
        Qt::ShortcutContext context;
        const QObject* widget;
    };
    std::multimap<QString, Owner> byKey;
    for (const QAction* a : w->findChildren<QAction*>()) {
        const QObject* where = a->associatedObjects().value(0);
        for (const QKeySequence& k : a->shortcuts())
            byKey.insert({k.toString(QKeySequence::PortableText),
                          {a->objectName() + "/" + a->text(), a->shortcutContext(), where}});
    }
    for (const QShortcut* s : w->findChildren<QShortcut*>())
        for (const QKeySequence& k : s->keys())
            byKey.insert(
                {k.toString(QKeySequence::PortableText), {s->objectName(), s->context(), s->parent()}});
    ASSERT_GT(byKey.size(), 30u);
    for (auto it = byKey.begin(); it != byKey.end(); ++it) {
        auto next = std::next(it);
        if (next != byKey.end() && next->first == it->first) {
            const bool apart = it->second.context == Qt::WidgetShortcut &&
                               next->second.context == Qt::WidgetShortcut &&
                               it->second.widget != next->second.widget;
            EXPECT_TRUE(apart) << it->first.toStdString() << ": " << it->second.name.toStdString() << " and "
                               << next->second.name.toStdString();
        }
        if (windowWide(it->second.context)) {
            EXPECT_FALSE(textKeys.count(it->first))
                << it->first.toStdString() << " edits text but runs " << it->second.name.toStdString();
        }
    }

    // A key in a tooltip is the key that runs the action.
    static const QRegularExpression keyInTip(QStringLiteral("\\(([^()]+)\\)$"));
    for (const QAction* a : w->findChildren<QAction*>()) {
        const QRegularExpressionMatch m = keyInTip.match(a->toolTip());
        if (!m.hasMatch() || !m.captured(1).contains(QLatin1Char('+'))) continue;
        EXPECT_EQ(m.captured(1), a->shortcut().toString(QKeySequence::NativeText))
            << a->toolTip().toStdString();
    }
}

TEST_F(WindowTest, EveryMenuItemHasAMnemonicOfItsOwn) {
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    w->updateActions();
    for (QAction* top : w->menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu || top->text() == QStringLiteral("&Help")) continue;
        emit menu->aboutToShow();
        std::map<QChar, QString> letters;
        for (const QAction* a : menu->actions()) {
            if (a->isSeparator() || a->text().isEmpty()) continue;
            const qsizetype amp = a->text().indexOf(QLatin1Char('&'));
            ASSERT_GE(amp, 0) << a->text().toStdString();
            const QChar letter = a->text().at(amp + 1).toLower();
            EXPECT_FALSE(letters.count(letter))
                << a->text().toStdString() << " and " << letters[letter].toStdString();
            letters[letter] = a->text();
        }
    }
}

}  // namespace
}  // namespace quillet::test
