/*
 * Mounts the find bar, format bar, spell checker and printer around one editor with a single call,
 * then checks that they are wired to that editor and that the menus built from them share their
 * actions. The last part drives a search from a menu action and a shortcut through to the editor's
 * selection.
 */
#include "gui/editor/EditorWidgets.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include "core/platform/Pasteboard.h"
#include "gui/editor/FindReplaceBar.h"
#include "gui/editor/FormatBar.h"
#include "gui/editor/SpellChecker.h"
#include "tests/gui/editor/EditorWindow.h"

namespace quillet::gui {
namespace {

TEST(EditorWidgets, BarsGoAroundTheEditorAndTheMenusDriveThem) {
    test::EditorWindow w;
    HeadlessPasteboard shared;
    auto* layout = static_cast<QVBoxLayout*>(w.window.layout());
    const EditorWidgets parts = mountEditorWidgets(*layout, *w.edit, &shared);
    ASSERT_TRUE(w.show());
    EXPECT_EQ(layout->indexOf(parts.formatBar) + 1, layout->indexOf(w.edit));
    EXPECT_EQ(layout->indexOf(w.edit) + 1, layout->indexOf(parts.findBar));
    // The window is shown by now, so the bars are hidden in their own right.
    EXPECT_FALSE(parts.formatBar->isVisible());
    EXPECT_FALSE(parts.findBar->isVisible());
    EXPECT_EQ(parts.formatBar->editor(), w.edit);
    EXPECT_EQ(parts.findBar->editor(), w.edit);
    EXPECT_EQ(parts.spellChecker->editor(), w.edit);

    QMenu edit, file;
    QMenu* find = addFindMenu(edit, *parts.findBar);
    addPrintActions(file, *parts.printer);
    EXPECT_EQ(find->actions().size(), 7);  // six actions and a separator
    EXPECT_TRUE(find->actions().contains(parts.findBar->action(FindPanelAction::Next)));
    QStringList titles;
    for (QAction* a : file.actions()) titles << a->text();
    EXPECT_EQ(titles, QStringList({"&Print…", "Print Pre&view…", "Export as P&DF…"}));

    // The menu's action is the bar's: choosing it opens the bar; its keys work in the editor.
    parts.findBar->action(FindPanelAction::ShowFindPanel)->trigger();
    EXPECT_TRUE(parts.findBar->isVisible());
    w.type(QStringLiteral("one two one"));
    // The search text comes from the shared pasteboard; nothing is typed into the bar's field.
    writeFindPasteboard(shared, {"one", true, TextFinderMatchingType::Contains});
    w.edit->setFocus();
    // From inside the first "one" (0 to 3) the next match is the second, which starts at 8.
    w.moveTo(1);
    QTest::keySequence(w.edit, parts.findBar->action(FindPanelAction::Next)->shortcut());
    EXPECT_EQ(w.edit->textCursor().selectionStart(), 8);
}

}  // namespace
}  // namespace quillet::gui
