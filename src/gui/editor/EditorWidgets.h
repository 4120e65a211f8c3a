#pragma once

// The note editor's own widgets put around an editor in one go, for the document window: the
// formatting bar (the ruler, hidden until shown) above the editor, the find bar below it, the
// spell checker on it and the printer for it; and the menu items that drive them.

#include <QObject>

class QBoxLayout;
class QMenu;
class QTextEdit;

namespace quillet {
class Pasteboard;
}  // namespace quillet

namespace quillet::gui {

class FindReplaceBar;
class FormatBar;
class NotePrinter;
class SpellChecker;

struct EditorWidgets {
    FormatBar* formatBar = nullptr;
    FindReplaceBar* findBar = nullptr;
    SpellChecker* spellChecker = nullptr;
    NotePrinter* printer = nullptr;
};

// `layout` holds `editor`; the bars go right above and below it; they and the checker belong to
// the layout's widget (which must have made the editor before), the printer to the editor. `findPasteboard`
// null: the process's.
EditorWidgets mountEditorWidgets(QBoxLayout& layout, QTextEdit& editor, Pasteboard* findPasteboard = nullptr);

// A "Find" submenu of `menu` with the find bar's actions (the same actions, so their keys
// stay unambiguous).
QMenu* addFindMenu(QMenu& menu, FindReplaceBar& findBar);
// "Print…", "Print Preview…" and "Export as PDF…" in `menu`.
void addPrintActions(QMenu& menu, NotePrinter& printer);

}  // namespace quillet::gui
