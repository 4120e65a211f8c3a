#include "gui/editor/EditorWidgets.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QTextEdit>

#include "gui/editor/FindReplaceBar.h"
#include "gui/editor/FormatBar.h"
#include "gui/editor/NotePrinter.h"
#include "gui/editor/SpellChecker.h"

namespace quillet::gui {

EditorWidgets mountEditorWidgets(QBoxLayout& layout, QTextEdit& editor, Pasteboard* findPasteboard) {
    EditorWidgets w;
    QWidget* owner = layout.parentWidget();
    // This is -1 when the layout does not hold the editor directly; the bars are then appended at
    // its end.
    const int at = layout.indexOf(&editor);
    w.formatBar = new FormatBar(owner);
    w.formatBar->setObjectName(QStringLiteral("formatBar"));
    w.formatBar->attach(&editor);
    w.formatBar->hide();
    w.findBar = new FindReplaceBar(owner, findPasteboard);
    w.findBar->setObjectName(QStringLiteral("findBar"));
    w.findBar->attach(&editor);
    if (at >= 0) {
        // The find bar goes in first, while `at` is still the editor's place. With the editor at
        // 2, it lands at 3; the format bar then takes 2, leaving the editor at 3 and the find bar
        // at 4.
        layout.insertWidget(at + 1, w.findBar);
        layout.insertWidget(at, w.formatBar);
    } else {
        layout.addWidget(w.formatBar);
        layout.addWidget(w.findBar);
    }
    // Not the editor's child: a child goes while the editor is half gone, and the checker
    // still lets go of it then.
    w.spellChecker = new SpellChecker(owner);
    w.spellChecker->attach(&editor);
    w.printer = new NotePrinter(&editor);
    return w;
}

QMenu* addFindMenu(QMenu& menu, FindReplaceBar& findBar) {
    QMenu* find = menu.addMenu(QObject::tr("&Find"));
    find->setObjectName(QStringLiteral("findMenu"));
    for (FindPanelAction a : {FindPanelAction::ShowFindPanel, FindPanelAction::Next,
                              FindPanelAction::Previous, FindPanelAction::SetFindString}) {
        find->addAction(findBar.action(a));
    }
    find->addSeparator();
    find->addAction(findBar.action(FindPanelAction::Replace));
    find->addAction(findBar.action(FindPanelAction::ReplaceAll));
    return find;
}

void addPrintActions(QMenu& menu, NotePrinter& printer) {
    QAction* print = menu.addAction(QObject::tr("&Print…"), &printer, &NotePrinter::print);
    print->setObjectName(QStringLiteral("print"));
    print->setShortcut(QKeySequence::Print);
    menu.addAction(QObject::tr("Print Pre&view…"), &printer, &NotePrinter::printPreview)
        ->setObjectName(QStringLiteral("printPreview"));
    menu.addAction(QObject::tr("Export as P&DF…"), &printer, &NotePrinter::exportPdf)
        ->setObjectName(QStringLiteral("exportPdf"));
}

}  // namespace quillet::gui
