#include "gui/editor/FindReplaceBar.h"
#include "gui/platform/ClearButton.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <string_view>

#include "core/platform/Pasteboard.h"
#include "gui/text/NoteTextEdit.h"
#include "gui/window/WindowShortcuts.h"

namespace quillet::gui {

namespace {

// Borrows the string's own UTF-16 storage, so the string must stay alive and unchanged as long as
// the view is used; callers keep it in a local. Offsets count UTF-16 units, as QTextCursor
// positions do.
std::u16string_view view(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// Start and end are in text order whichever way the user dragged; without a selection the length
// is 0 and the location is the cursor.
TextRange selectionOf(const QTextCursor& c) {
    return {static_cast<std::size_t>(c.selectionStart()),
            static_cast<std::size_t>(c.selectionEnd() - c.selectionStart())};
}

// The actions that are refused while the editor is read-only.
bool changesText(FindPanelAction a) {
    return a == FindPanelAction::Replace || a == FindPanelAction::ReplaceAndFind ||
           a == FindPanelAction::ReplaceAll || a == FindPanelAction::ReplaceAllInSelection;
}

}  // namespace

FindReplaceBar::FindReplaceBar(QWidget* parent, Pasteboard* findPasteboard)
    : QWidget(parent), pasteboard_(findPasteboard ? *findPasteboard : Pasteboard::find()) {
    setAccessibleName(tr("Find and Replace"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);

    find_ = new QLineEdit(this);
    find_->setObjectName(QStringLiteral("findField"));
    find_->setAccessibleName(tr("Find"));
    find_->setPlaceholderText(tr("Find"));
    enableNamedClearButton(find_, tr("Clear the find text"));
    find_->installEventFilter(this);
    connect(find_, &QLineEdit::textEdited, this, [this] {
        edited_ = true;
        replacedLast_ = false;
        setOutcome(false, {});
    });

    auto* previous = new QPushButton(tr("Previous"), this);
    previous->setObjectName(QStringLiteral("previous"));
    previous->setAccessibleName(tr("Find Previous"));
    connect(previous, &QPushButton::clicked, this,
            [this] { performFindPanelAction(FindPanelAction::Previous); });
    auto* next = new QPushButton(tr("Next"), this);
    next->setObjectName(QStringLiteral("next"));
    next->setAccessibleName(tr("Find Next"));
    connect(next, &QPushButton::clicked, this, [this] { performFindPanelAction(FindPanelAction::Next); });
    for (QPushButton* b : {previous, next}) b->setAutoDefault(false);

    ignoreCase_ = new QCheckBox(tr("Ignore Case"), this);
    ignoreCase_->setObjectName(QStringLiteral("ignoreCase"));
    ignoreCase_->setAccessibleName(tr("Ignore Case"));
    ignoreCase_->setChecked(true);
    connect(ignoreCase_, &QCheckBox::clicked, this, [this] { edited_ = true; });

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("findStatus"));
    status_->setAccessibleName(tr("Find Status"));
    status_->setMinimumWidth(status_->fontMetrics().horizontalAdvance(tr("Not found")) + 8);

    auto* done = new QToolButton(this);
    done->setObjectName(QStringLiteral("closeFind"));
    done->setIcon(QIcon::fromTheme(QStringLiteral("window-close")));
    done->setText(tr("Done"));
    done->setAccessibleName(tr("Close Find Bar"));
    done->setToolTip(tr("Close Find Bar (Esc)"));
    done->setAutoRaise(true);
    connect(done, &QToolButton::clicked, this, &FindReplaceBar::close);

    replace_ = new QLineEdit(this);
    replace_->setObjectName(QStringLiteral("replaceField"));
    replace_->setAccessibleName(tr("Replace With"));
    replace_->setPlaceholderText(tr("Replace With"));
    enableNamedClearButton(replace_, tr("Clear the replacement"));
    replace_->installEventFilter(this);
    connect(replace_, &QLineEdit::textEdited, this, [this] { replacedLast_ = false; });

    replaceOne_ = new QPushButton(tr("Replace"), this);
    replaceOne_->setObjectName(QStringLiteral("replace"));
    replaceOne_->setAccessibleName(tr("Replace"));
    connect(replaceOne_, &QPushButton::clicked, this, &FindReplaceBar::replaceButton);
    replaceAll_ = new QPushButton(tr("Replace All"), this);
    replaceAll_->setObjectName(QStringLiteral("replaceAll"));
    replaceAll_->setAccessibleName(tr("Replace All"));
    connect(replaceAll_, &QPushButton::clicked, this,
            [this] { performFindPanelAction(FindPanelAction::ReplaceAll); });
    for (QPushButton* b : {replaceOne_, replaceAll_}) b->setAutoDefault(false);

    grid->addWidget(find_, 0, 0);
    grid->addWidget(previous, 0, 1);
    grid->addWidget(next, 0, 2);
    grid->addWidget(ignoreCase_, 0, 3);
    grid->addWidget(status_, 0, 4);
    grid->addWidget(done, 0, 5);
    grid->addWidget(replace_, 1, 0);
    grid->addWidget(replaceOne_, 1, 1);
    grid->addWidget(replaceAll_, 1, 2);
    grid->setColumnStretch(0, 1);

    // The keys come from the window's key table, which keeps them apart from every other command:
    // Ctrl+H replaces (Ctrl+R is Align Right in a rich-text editor), and Find Next and Previous
    // have Ctrl+G and Ctrl+Shift+G beside F3, whatever the desktop's theme says.
    auto makeAction = [this](FindPanelAction a, const QString& text, const char* name) {
        auto* action = new QAction(text, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcuts(windowShortcuts(name));
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        action->setData(static_cast<qlonglong>(a));
        connect(action, &QAction::triggered, this, [this, a] {
            if (a == FindPanelAction::Replace) {
                // From the text (or anywhere outside the bar) the bar opens at the find field,
                // what is looked for coming first; from there the key goes on to the replace
                // field, and there it replaces.
                if (replace_->hasFocus() && isVisible()) {
                    replaceButton();
                } else if (find_->hasFocus() && isVisible()) {
                    replace_->setFocus(Qt::ShortcutFocusReason);
                    replace_->selectAll();
                } else {
                    performFindPanelAction(FindPanelAction::ShowFindPanel);
                }
                return;
            }
            performFindPanelAction(a);
        });
        actions_[a] = action;
        addAction(action);
    };
    makeAction(FindPanelAction::ShowFindPanel, tr("Find…"), "showFindPanel");
    makeAction(FindPanelAction::Next, tr("Find Next"), "findNext");
    makeAction(FindPanelAction::Previous, tr("Find Previous"), "findPrevious");
    makeAction(FindPanelAction::Replace, tr("Find and Replace…"), "findAndReplace");
    makeAction(FindPanelAction::ReplaceAll, tr("Replace All"), "replaceAllInNote");
    makeAction(FindPanelAction::SetFindString, tr("Use Selection for Find"), "useSelectionForFind");

    hide();
    updateEnabled();
}

// Detaches while the child widgets still exist, because attach ends in updateEnabled, which
// touches them. The base class deletes them only afterwards.
FindReplaceBar::~FindReplaceBar() {
    attach(nullptr);
}

// Null for an action that has no menu item here, such as ReplaceAndFind.
QAction* FindReplaceBar::action(FindPanelAction a) const {
    auto it = actions_.find(a);
    return it == actions_.end() ? nullptr : it->second;
}

QString FindReplaceBar::status() const {
    return status_->text();
}

// Moves the event filter and the shortcuts from the old editor to the new one. The same editor
// again is a no-op. An editor that was destroyed meanwhile reads as null, so nothing is removed
// from it.
void FindReplaceBar::attach(QTextEdit* editor) {
    if (editor_ == editor) return;
    if (editor_) {
        editor_->removeEventFilter(this);
        for (const auto& [a, action] : actions_) editor_->removeAction(action);
    }
    editor_ = editor;
    if (editor_) {
        editor_->installEventFilter(this);
        for (const auto& [a, action] : actions_) editor_->addAction(action);
    }
    updateEnabled();
}

bool FindReplaceBar::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the editor is not looked at while it is being taken apart.
    if (event->type() == QEvent::ReadOnlyChange && editor_ && watched == editor_.get()) updateEnabled();
    if ((watched == find_ || watched == replace_) && event->type() == QEvent::ShortcutOverride) {
        // Undo and redo in the fields are the bar's: after a replacement they take it back
        // rather than the field's typing (and never reach the document's commands).
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)) {
            key->accept();
            return true;
        }
    }
    if ((watched == find_ || watched == replace_) && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Undo)) {
            undo();
            return true;
        }
        if (key->matches(QKeySequence::Redo)) {
            redo();
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            close();
            return true;
        }
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            if (watched == replace_)
                replaceButton();
            else
                performFindPanelAction(key->modifiers().testFlag(Qt::ShiftModifier)
                                           ? FindPanelAction::Previous
                                           : FindPanelAction::Next);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindReplaceBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Text typed but not yet searched for survives hiding and showing the bar; otherwise the field
    // takes up the current shared text.
    if (!edited_) readPasteboard();
    updateEnabled();
}

// Hides the member of the same name in QWidget. The bar is kept for later use, its outcome is
// reset and the keyboard goes back to the editor.
void FindReplaceBar::close() {
    hide();
    setOutcome(false, {});
    if (editor_) editor_->setFocus();
}

// The Replace action stays enabled because it also opens the bar; a locked note is refused later,
// in replaceButton or performFindPanelAction.
void FindReplaceBar::updateEnabled() {
    const bool editable = editor_ && !editor_->isReadOnly();
    replace_->setEnabled(editable);
    replaceOne_->setEnabled(editable);
    replaceAll_->setEnabled(editable);
    actions_.at(FindPanelAction::ReplaceAll)->setEnabled(editable);
}

// Takes over the shared text, its case option and its matching type. With nothing to read, the
// field is emptied and the search becomes a case-ignoring Contains. The bar has no control for the
// matching type, so it is only carried along and written back by prepareSearch.
void FindReplaceBar::readPasteboard() {
    const std::optional<FindPasteboardContents> c = readFindPasteboard(pasteboard_);
    find_->setText(c ? QString::fromStdString(c->text) : QString());
    // A first search ignores case, as "Use Selection for Find" does.
    ignoreCase_->setChecked(c ? c->caseInsensitive : true);
    matching_ = c ? c->matchingType : TextFinderMatchingType::Contains;
    seenChangeCount_ = pasteboard_.changeCount();
    edited_ = false;
}

void FindReplaceBar::prepareSearch() {
    // The search reads the text with the numbers of a list still being renumbered.
    if (auto* text = qobject_cast<NoteTextEdit*>(editor_.data())) text->finishListNumbers();
    if (edited_) {
        FindPasteboardContents c;
        c.text = find_->text().toStdString();
        c.caseInsensitive = ignoreCase_->isChecked();
        c.matchingType = matching_;
        writeFindPasteboard(pasteboard_, c);
        seenChangeCount_ = pasteboard_.changeCount();
        edited_ = false;
    } else if (pasteboard_.changeCount() != seenChangeCount_) {
        // Another window (or program) searched since: its text is the one to look for.
        readPasteboard();
    }
}

// A tag that stands for no find action gives false and touches nothing.
bool FindReplaceBar::performFindPanelActionTag(std::int64_t tag) {
    const std::optional<FindPanelAction> a = findPanelActionForTag(tag);
    return a && performFindPanelAction(*a);
}

bool FindReplaceBar::performFindPanelAction(FindPanelAction a) {
    if (!editor_) return false;
    if (a == FindPanelAction::ShowFindPanel) {
        const bool wasVisible = isVisible();
        show();
        if (wasVisible && !edited_) readPasteboard();
        find_->setFocus();
        find_->selectAll();
        return true;
    }
    if (changesText(a) && editor_->isReadOnly()) {
        setOutcome(true, tr("The note is locked"));
        return false;
    }
    prepareSearch();
    const QString text = editor_->document()->toPlainText();
    const TextRange selection = selectionOf(editor_->textCursor());
    const QString replacement = replace_->text();
    const FindOutcome outcome =
        quillet::performFindPanelAction(a, view(text), selection, pasteboard_, view(replacement));

    if (!outcome.edits.empty()) {
        replacedLast_ = true;
        QTextCursor c(editor_->document());
        c.beginEditBlock();
        for (auto it = outcome.edits.rbegin(); it != outcome.edits.rend(); ++it) {
            c.setPosition(static_cast<int>(it->range.location));
            c.setPosition(static_cast<int>(it->range.end()), QTextCursor::KeepAnchor);
            if (it->replacement.empty())
                c.removeSelectedText();
            else
                c.insertText(QString::fromStdU16String(it->replacement));
        }
        c.endEditBlock();
    }
    if (outcome.select) {
        QTextCursor c = editor_->textCursor();
        c.setPosition(static_cast<int>(outcome.select->location));
        c.setPosition(static_cast<int>(outcome.select->end()), QTextCursor::KeepAnchor);
        editor_->setTextCursor(c);
        editor_->ensureCursorVisible();
    }
    if (a == FindPanelAction::SetFindString && !outcome.notFound) readPasteboard();

    QString message;
    if (outcome.notFound)
        message = tr("Not found");
    else if (a == FindPanelAction::ReplaceAll || a == FindPanelAction::ReplaceAllInSelection)
        message = tr("%n replaced", "", static_cast<int>(outcome.replaced));
    else if (outcome.select && a == FindPanelAction::Next && outcome.select->location < selection.end())
        message = tr("Wrapped to the beginning");
    else if (outcome.select && a == FindPanelAction::Previous && outcome.select->end() > selection.location)
        message = tr("Wrapped to the end");
    setOutcome(outcome.notFound, message);
    return !outcome.notFound;
}

QLineEdit* FindReplaceBar::focusedField() const {
    if (find_->hasFocus()) return find_;
    if (replace_->hasFocus()) return replace_;
    return nullptr;
}

bool FindReplaceBar::replacementUndoable() const {
    return editor_ && !editor_->isReadOnly() && editor_->document()->isUndoAvailable();
}

bool FindReplaceBar::canUndo() const {
    const QLineEdit* field = focusedField();
    if (field && field->isUndoAvailable() && !replacedLast_) return true;
    return replacementUndoable() || (field && field->isUndoAvailable());
}

bool FindReplaceBar::canRedo() const {
    const QLineEdit* field = focusedField();
    if (field && field->isRedoAvailable()) return true;
    return editor_ && !editor_->isReadOnly() && editor_->document()->isRedoAvailable();
}

bool FindReplaceBar::undoTakesBackReplacement() const {
    const QLineEdit* field = focusedField();
    return replacementUndoable() && (replacedLast_ || !field || !field->isUndoAvailable());
}

bool FindReplaceBar::undo() {
    QLineEdit* field = focusedField();
    if (undoTakesBackReplacement()) {
        if (auto* text = qobject_cast<NoteTextEdit*>(editor_.data())) text->finishListNumbers();
        editor_->undo();
        return true;
    }
    if (field && field->isUndoAvailable()) {
        field->undo();
        return true;
    }
    return false;
}

bool FindReplaceBar::redo() {
    QLineEdit* field = focusedField();
    const bool editorRedo = editor_ && !editor_->isReadOnly() && editor_->document()->isRedoAvailable();
    if (editorRedo && (replacedLast_ || !field || !field->isRedoAvailable())) {
        if (auto* text = qobject_cast<NoteTextEdit*>(editor_.data())) text->finishListNumbers();
        editor_->redo();
        return true;
    }
    if (field && field->isRedoAvailable()) {
        field->redo();
        return true;
    }
    return false;
}

void FindReplaceBar::replaceButton() {
    if (!editor_) return;
    if (editor_->isReadOnly()) {
        setOutcome(true, tr("The note is locked"));
        return;
    }
    prepareSearch();
    // Replace the selection when it is a match and go on to the next one; otherwise find the
    // next match first, so the user sees what will be replaced.
    const std::optional<FindPasteboardContents> shared = readFindPasteboard(pasteboard_);
    const QString text = editor_->document()->toPlainText();
    const TextRange selection = selectionOf(editor_->textCursor());
    bool isMatch = false;
    if (shared && selection.length > 0) {
        // Searches only within the selection and demands one match covering all of it. Looking for
        // "cat", a selected "cat" qualifies, while "cat cat" gives two matches and "cats" one that
        // is too short.
        const std::vector<TextRange> m = findAllOccurrences(view(text), *shared, selection);
        isMatch = m.size() == 1 && m.front() == selection;
    }
    performFindPanelAction(isMatch ? FindPanelAction::ReplaceAndFind : FindPanelAction::Next);
}

void FindReplaceBar::setOutcome(bool failed, const QString& status) {
    failed_ = failed;
    if (failed) {
        QPalette p = find_->palette();
        // The base comes from the bar's palette, not the field's, so repeated failures do not
        // deepen the tint. Mixing is three parts base to one part red: white gives (765 + 220) / 4
        // = 246 for red and (765 + 40) / 4 = 201 for green and blue.
        const QColor base = palette().color(QPalette::Base);
        const QColor red(220, 40, 40);
        const auto mix = [](int a, int b) { return (a * 3 + b) / 4; };
        p.setColor(QPalette::Base, QColor(mix(base.red(), red.red()), mix(base.green(), red.green()),
                                          mix(base.blue(), red.blue())));
        find_->setPalette(p);
        QApplication::beep();
    } else {
        // A default palette drops the tint and lets the field inherit its colours again.
        find_->setPalette(QPalette());
    }
    status_->setText(status);
    // Screen readers hear the outcome as the status's name changes.
    status_->setAccessibleName(status.isEmpty() ? tr("Find Status") : status);
    find_->setAccessibleDescription(status);
}

}  // namespace quillet::gui
