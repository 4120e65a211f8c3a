#pragma once

// The editor's find bar: a find field, Previous and Next, "Ignore Case", a replace field,
// Replace and Replace All. The find text is the application's one find text, kept on the find
// pasteboard: showing the bar reads it, searching puts what the user typed there, so every
// window (and the toolbar's "search in note") looks for the same thing. Matching and the find
// actions themselves are the core's (the same case folding as the rest of the application);
// the bar applies their outcome to the editor. A read-only editor is never changed.

#include <QPointer>
#include <QTextEdit>
#include <QWidget>

#include <cstdint>
#include <map>

#include "core/window/EditorCommands.h"

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace quillet {
class Pasteboard;
}  // namespace quillet

namespace quillet::gui {

class FindReplaceBar : public QWidget {
    Q_OBJECT

  public:
    // `findPasteboard` null: the process's find pasteboard. It must outlive the bar.
    explicit FindReplaceBar(QWidget* parent = nullptr, Pasteboard* findPasteboard = nullptr);
    ~FindReplaceBar() override;

    // Searches `editor` (none detaches) and puts the find shortcuts on it.
    void attach(QTextEdit* editor);
    QTextEdit* editor() const { return editor_; }

    // Carries out a find action as the window's menu items send it (by tag or by value). False
    // when nothing was found or nothing could be replaced.
    bool performFindPanelAction(FindPanelAction action);
    bool performFindPanelActionTag(std::int64_t tag);

    // The actions of the Find menu, with their shortcuts: ShowFindPanel, Next, Previous,
    // Replace (replace and find), ReplaceAll and SetFindString. The window may put these same
    // actions into its menu (a second action with the same keys would make both ambiguous).
    QAction* action(FindPanelAction action) const;

    // Undo and redo with the focus in the bar: after a replacement the replacement is taken
    // back (and done again), else the focused field's own typing; the document's commands are
    // never reached from here. False when there was nothing to take back.
    bool undo();
    bool redo();
    bool canUndo() const;
    bool canRedo() const;
    // Whether undo now takes back a replacement (rather than typing in a field).
    bool undoTakesBackReplacement() const;

    QLineEdit* findField() const { return find_; }
    QLineEdit* replaceField() const { return replace_; }
    QCheckBox* ignoreCaseBox() const { return ignoreCase_; }
    // What the last action said ("Not found", "3 replaced"...), empty after a plain find.
    QString status() const;
    bool lastSearchFailed() const { return failed_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void readPasteboard();
    void prepareSearch();
    void replaceButton();
    void setOutcome(bool failed, const QString& status);
    void updateEnabled();
    void close();
    QLineEdit* focusedField() const;
    bool replacementUndoable() const;

    Pasteboard& pasteboard_;
    QPointer<QTextEdit> editor_;
    QLineEdit* find_ = nullptr;
    QLineEdit* replace_ = nullptr;
    QCheckBox* ignoreCase_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* replaceOne_ = nullptr;
    QPushButton* replaceAll_ = nullptr;
    std::map<FindPanelAction, QAction*> actions_;
    // The find text has been typed (or its option changed) since it was last read or written.
    bool edited_ = false;
    std::int64_t seenChangeCount_ = -1;
    TextFinderMatchingType matching_ = TextFinderMatchingType::Contains;
    bool failed_ = false;
    // The last change made from the bar was a replacement (not typing in its fields).
    bool replacedLast_ = false;
};

}  // namespace quillet::gui
