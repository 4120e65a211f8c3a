#pragma once

// The document window's Format menu over the note editor: Font (bold, italic, underline,
// strikethrough, bigger, smaller, colours, Show Fonts), Text (alignment, writing direction, line
// spacing, indents), Lists, Table, Links, and Make Plain Text; and the View menu's zoom of the
// editor. The formatting bar's own actions are the menu's items, so each key runs one action.
// What is enabled and checked is the core's menu validation, given the text at the cursor.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>
#include <map>

#include "core/window/MenuValidation.h"

class QAction;
class QDialog;
class QLineEdit;
class QMenu;
class QMenuBar;
class QSpinBox;

namespace quillet::gui {

class FormatBar;
class NoteTextEdit;

class FormatMenu : public QObject {
    Q_OBJECT

  public:
    // Adds "Format" to `bar`; the items work on `editor` (whose bar is `formatBar`); dialogs
    // open window-modal on `window`. `makePlainText` (the window's command) ends the menu.
    FormatMenu(QMenuBar& bar, FormatBar& formatBar, NoteTextEdit& editor, QWidget* window,
               QAction* makePlainText);
    ~FormatMenu() override;

    QMenu* menu() const { return menu_; }
    // By object name, the action name without its colon ("toggleBold", "insertTable", "zoomIn").
    QAction* action(const QString& name) const;
    const std::map<QString, QAction*>& actions() const { return actions_; }

    // "Zoom In", "Zoom Out" and "Actual Size" in `view`.
    void addZoomActions(QMenu& view);

    // The text at the editor's cursor; `editable` says whether the shown note may be edited.
    TextCursorState textState(bool editable) const;
    // Enables and checks every item as the core decides for `state`.
    void validate(const MenuValidationState& state);

    // The link and table dialogs while one is open (tests and assistive tools drive them).
    QDialog* openLinkDialog() const { return linkDialog_; }
    QDialog* openTableDialog() const { return tableDialog_; }
    // Opens the link dialog for the link at the cursor (or the selection).
    void editLink();
    void insertTable();

    // A link the user asked to open (Open Link, Ctrl+click, a click in a locked note).
    std::function<void(const QUrl&)> onOpenLink;

  private:
    QAction* add(QMenu* menu, std::string_view name, const QString& text, std::function<void()> run,
                 bool checkable = false);
    QAction* adopt(QMenu* menu, QAction* action, std::string_view name, const QString& text);
    void setKey(QAction* action, std::string_view command);

    FormatBar& formatBar_;
    NoteTextEdit& editor_;
    QWidget* window_;
    QMenu* menu_ = nullptr;
    std::map<QString, QAction*> actions_;
    QPointer<QDialog> linkDialog_;
    QPointer<QDialog> tableDialog_;
};

}  // namespace quillet::gui
