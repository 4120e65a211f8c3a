/*
 * Builds the Format menu and the zoom items, keeps their state in step with the text at the
 * cursor, and runs the link and table dialogs. Items go through adopt, which files them in one map
 * under their action names; the formatting bar's actions go there directly, while add first
 * creates an action and wires its callback. validate walks that map, turns each name back into a
 * window action and copies the core's verdict onto the item. textState describes the text at the
 * cursor for that decision. Edits go to the free text commands or to the formatting bar, and links
 * to open leave through the onOpenLink callback.
 */
#include "gui/editor/FormatMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>
#include <QTextTable>

#include "core/window/WindowKeys.h"
#include "gui/editor/FormatBar.h"
#include "gui/editor/ModelLists.h"
#include "gui/editor/TextCommands.h"
#include "gui/text/NoteTextEdit.h"
#include "gui/text/TextBridge.h"

namespace quillet::gui {

namespace {

// Drops one trailing colon, so "toggleBold:" becomes "toggleBold"; a name without a colon comes
// back unchanged. validate adds the colon again, so the two must stay in step.
QString nameWithoutColon(std::string_view name) {
    if (name.ends_with(':')) name.remove_suffix(1);
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Tells bullets from numbers for lists that carry a plain Qt style. ListStyleUndefined is not a
// bullet either, so a caller must rule it out before it takes the rest for numbers.
bool isBulletStyle(QTextListFormat::Style s) {
    return s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle ||
           s == QTextListFormat::ListSquare;
}

}  // namespace

// The callbacks keep references to the editor and the bar, so both must outlive the menu's use.
// The object is a child of the window and goes when the window does.
FormatMenu::FormatMenu(QMenuBar& bar, FormatBar& formatBar, NoteTextEdit& editor, QWidget* window,
                       QAction* makePlainText)
    : QObject(window), formatBar_(formatBar), editor_(editor), window_(window) {
    using C = FormatBar::Command;
    menu_ = bar.addMenu(tr("F&ormat"));
    menu_->setObjectName(QStringLiteral("formatMenu"));

    QMenu* font = menu_->addMenu(tr("&Font"));
    font->setObjectName(QStringLiteral("fontMenu"));
    // The bar's own action is placed in the menu rather than a copy, so the check mark, enabled
    // state and key are shared by both places. adopt also gives it the menu's text and object
    // name.
    adopt(font, formatBar.action(C::Bold), action::toggleBold, tr("&Bold"));
    adopt(font, formatBar.action(C::Italic), action::toggleItalic, tr("&Italic"));
    adopt(font, formatBar.action(C::Underline), action::toggleUnderline, tr("&Underline"));
    add(
        font, action::toggleStrikethrough, tr("&Strikethrough"), [this] { toggleStrikethrough(editor_); },
        true);
    font->addSeparator();
    setKey(add(font, action::makeFontBigger, tr("Bi&gger"), [this] { changeFontSize(editor_, true); }),
           "makeFontBigger");
    setKey(add(font, action::makeFontSmaller, tr("S&maller"), [this] { changeFontSize(editor_, false); }),
           "makeFontSmaller");
    font->addSeparator();
    add(font, action::chooseTextColor, tr("Text &Color…"), [this] { formatBar_.chooseTextColor(); });
    add(font, action::chooseHighlightColor, tr("&Highlight Color…"),
        [this] { formatBar_.chooseHighlightColor(); });
    add(font, action::showFonts, tr("Show &Fonts…"), [this] {
        // The dialog is created on the heap because open() returns at once; WA_DeleteOnClose then
        // frees it. It starts from the font at the cursor.
        auto* dialog = new QFontDialog(currentFont(editor_), window_);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setWindowTitle(tr("Fonts"));
        // fontSelected is emitted only when the user accepts, so cancelling leaves the text as it
        // was.
        connect(dialog, &QFontDialog::fontSelected, this, [this](const QFont& f) { applyFont(editor_, f); });
        dialog->open();
    });

    QMenu* text = menu_->addMenu(tr("&Text"));
    text->setObjectName(QStringLiteral("textMenu"));
    adopt(text, formatBar.action(C::AlignLeft), action::alignLeft, tr("Align &Left"));
    adopt(text, formatBar.action(C::AlignCenter), action::alignCenter, tr("&Center"));
    adopt(text, formatBar.action(C::AlignRight), action::alignRight, tr("Align &Right"));
    adopt(text, formatBar.action(C::Justify), action::alignJustified, tr("&Justify"));
    text->addSeparator();
    // An action group is exclusive by default, so checking one direction unchecks the other two.
    auto* directions = new QActionGroup(this);
    directions->addAction(add(
        text, action::writingDirectionNatural, tr("&Natural Writing Direction"),
        [this] { setWritingDirection(editor_, Qt::LayoutDirectionAuto); }, true));
    directions->addAction(add(
        text, action::writingDirectionLeftToRight, tr("Left to Right &Writing"),
        [this] { setWritingDirection(editor_, Qt::LeftToRight); }, true));
    directions->addAction(add(
        text, action::writingDirectionRightToLeft, tr("Ri&ght to Left Writing"),
        [this] { setWritingDirection(editor_, Qt::RightToLeft); }, true));
    text->addSeparator();
    QMenu* spacing = text->addMenu(tr("Line &Spacing"));
    spacing->setObjectName(QStringLiteral("lineSpacingMenu"));
    auto* spacings = new QActionGroup(this);
    const std::pair<std::string_view, QString> spacingItems[] = {
        {action::lineSpacingSingle, tr("&Single")},
        {action::lineSpacingOneAndAQuarter, tr("&1.15")},
        {action::lineSpacingOneAndAHalf, tr("1.&5")},
        {action::lineSpacingDouble, tr("&Double")},
    };
    for (const auto& [name, label] : spacingItems) {
        // The multiple is derived from the action name, so the core's table, not the label,
        // decides what an item applies. It is captured by value because the lambda runs long after
        // the loop has ended.
        const double multiple = lineSpacingOfAction(windowActionForName(name));
        spacings->addAction(add(
            spacing, name, label, [this, multiple] { formatBar_.applyLineSpacing(multiple); }, true));
    }
    text->addSeparator();
    adopt(text, formatBar.action(C::Indent), action::indent, tr("&Increase Indent"));
    adopt(text, formatBar.action(C::Outdent), action::outdent, tr("&Decrease Indent"));

    QMenu* lists = menu_->addMenu(tr("&Lists"));
    lists->setObjectName(QStringLiteral("listsMenu"));
    adopt(lists, formatBar.action(C::BulletedList), action::toggleBulletedList, tr("&Bulleted List"));
    adopt(lists, formatBar.action(C::NumberedList), action::toggleNumberedList, tr("&Numbered List"));
    add(
        lists, action::toggleChecklist, tr("&Checklist"), [this] { toggleChecklist(editor_); }, true);

    QMenu* table = menu_->addMenu(tr("T&able"));
    table->setObjectName(QStringLiteral("tableMenu"));
    add(table, action::insertTable, tr("&Insert Table…"), [this] { insertTable(); });
    table->addSeparator();
    const std::tuple<std::string_view, QString, TableEdit> tableItems[] = {
        {action::insertRowAbove, tr("Insert Row &Above"), TableEdit::RowAbove},
        {action::insertRowBelow, tr("Insert Row &Below"), TableEdit::RowBelow},
        {action::insertColumnBefore, tr("Insert Column Be&fore"), TableEdit::ColumnBefore},
        {action::insertColumnAfter, tr("Insert Column A&fter"), TableEdit::ColumnAfter},
        {action::deleteRow, tr("Delete &Row"), TableEdit::DeleteRow},
        {action::deleteColumn, tr("Delete &Column"), TableEdit::DeleteColumn},
        {action::deleteTable, tr("&Delete Table"), TableEdit::DeleteTable},
    };
    for (const auto& [name, label, edit] : tableItems) {
        // Sets the delete commands apart from the inserts. It relies on DeleteRow being the first
        // delete entry in the array.
        if (edit == TableEdit::DeleteRow) table->addSeparator();
        add(table, name, label, [this, edit] { editTable(editor_, edit); });
    }
    // "Column Before" and "Column After" would share a letter.
    actions_.at(QStringLiteral("insertColumnAfter"))->setText(tr("Insert Column Af&ter"));

    QMenu* links = menu_->addMenu(tr("Lin&ks"));
    links->setObjectName(QStringLiteral("linksMenu"));
    QAction* link = add(links, action::editLink, tr("Insert or &Edit Link…"), [this] { editLink(); });
    // setKey also sets a wider shortcut context, so the narrower one below has to be set after
    // this call.
    setKey(link, "editLink");
    // In the note text only: the line fields keep Ctrl+K for deleting to the end of the line.
    link->setShortcutContext(Qt::WidgetShortcut);
    add(links, action::openLink, tr("&Open Link"), [this] {
        // The link is looked up when the item is triggered, not when the menu is built. Without a
        // link at the cursor, or without a callback, nothing happens.
        const LinkAtCursor at = linkAtCursor(editor_.textCursor());
        if (at.isValid() && onOpenLink) onOpenLink(QUrl(at.address));
    });
    add(links, action::removeLink, tr("&Remove Link"), [this] { removeLink(editor_); });

    menu_->addSeparator();
    // The window's command is optional. It is added without adopt, so it is missing from the map
    // and validate leaves its state alone.
    if (makePlainText) menu_->addAction(makePlainText);

    connect(&editor_, &NoteTextEdit::linkActivated, this, [this](const QUrl& url) {
        if (onOpenLink) onOpenLink(url);
    });
}

FormatMenu::~FormatMenu() = default;

// Returns null for a name that was not added, which includes the zoom names until addZoomActions
// has run.
QAction* FormatMenu::action(const QString& name) const {
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

// Creates an action owned by this object and hands it to adopt. The inner lambda takes no
// argument, which drops the checked flag that triggered carries; a command works out the new state
// from the editor itself.
QAction* FormatMenu::add(QMenu* menu, std::string_view name, const QString& text, std::function<void()> run,
                         bool checkable) {
    auto* a = new QAction(text, this);
    a->setCheckable(checkable);
    connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return adopt(menu, a, name, text);
}

// The object name doubles as the map key, so names must be unique: a second action under the same
// name would replace the first in the map while both stayed in their menus. Ownership of the
// action does not change.
QAction* FormatMenu::adopt(QMenu* menu, QAction* a, std::string_view name, const QString& text) {
    a->setObjectName(nameWithoutColon(name));
    a->setText(text);
    menu->addAction(a);
    actions_[a->objectName()] = a;
    return a;
}

// Takes the key from the shared command table, keyed by the command's name without a colon, and
// parses it as portable text, so the result does not depend on the user's language.
void FormatMenu::setKey(QAction* a, std::string_view command) {
    const std::string_view keys = keysForCommand(command);
    a->setShortcut(QKeySequence(QString::fromLatin1(keys.data(), static_cast<qsizetype>(keys.size())),
                                QKeySequence::PortableText));
    // Keys of the focused text: active while the editor has the focus.
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // A widget-scoped shortcut works only for widgets that hold the action; being in the menu is
    // not enough to tie it to the editor's focus.
    editor_.addAction(a);
}

// Adds the zoom items to another menu but files them in the same map, so validate covers them too.
// The helper is captured by value in each callback since it is a local of this function.
void FormatMenu::addZoomActions(QMenu& view) {
    const auto zoom = [this](double factor) { editor_.setZoom(factor); };
    QAction* in =
        add(&view, action::zoomIn, tr("&Zoom In"), [this, zoom] { zoom(nextZoom(editor_.zoom(), true)); });
    // Ctrl+= as well: on most keyboards "+" needs Shift.
    in->setShortcuts({QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    QAction* out =
        add(&view, action::zoomOut, tr("Zoom &Out"), [this, zoom] { zoom(nextZoom(editor_.zoom(), false)); });
    out->setShortcut(QKeySequence::ZoomOut);
    QAction* reset = add(&view, action::zoomReset, tr("&Actual Size"), [zoom] { zoom(1); });
    reset->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
    // Unlike the text keys set by setKey, these work wherever the focus is in the window.
    for (QAction* a : {in, out, reset}) a->setShortcutContext(Qt::WindowShortcut);
}

TextCursorState FormatMenu::textState(bool editable) const {
    TextCursorState s;
    s.editable = editable;
    const QTextCursor cursor = editor_.textCursor();
    // The editor's current format is what the next typed character would get, so a style switched
    // on without a selection already shows as checked.
    const QTextCharFormat f = editor_.currentCharFormat();
    // A semi-bold font already counts as bold, a medium one does not.
    s.bold = f.fontWeight() >= QFont::DemiBold;
    s.italic = f.fontItalic();
    // The underline of a link belongs to its look, so it is not reported as the user's underline.
    s.underline = f.fontUnderline() && !f.isAnchor();
    s.strikethrough = f.fontStrikeOut();
    const QTextBlockFormat bf = cursor.blockFormat();
    const Qt::Alignment a = bf.alignment();
    // Asked before the flags, because Qt's alignment() answers AlignLeft when none was set;
    // natural alignment would otherwise read as an explicit left.
    if (!bf.hasProperty(QTextFormat::BlockAlignment))
        s.alignment = TextAlignment::Natural;
    else if (a.testFlag(Qt::AlignHCenter))
        s.alignment = TextAlignment::Center;
    else if (a.testFlag(Qt::AlignJustify))
        s.alignment = TextAlignment::Justified;
    else if (a.testFlag(Qt::AlignRight))
        s.alignment = TextAlignment::Right;
    else if (a.testFlag(Qt::AlignLeft))
        s.alignment = TextAlignment::Left;
    switch (writingDirection(editor_)) {
        case Qt::LeftToRight:
            s.direction = WritingDirection::LeftToRight;
            break;
        case Qt::RightToLeft:
            s.direction = WritingDirection::RightToLeft;
            break;
        default:
            s.direction = WritingDirection::Natural;
            break;
    }
    s.rightToLeft = isRightToLeft(editor_);
    // Qt stores a proportional height in percent, so 150 becomes 1.5. Other line height types are
    // reported as single spacing.
    s.lineSpacing = bf.lineHeightType() == QTextBlockFormat::ProportionalHeight ? bf.lineHeight() / 100 : 1.0;
    // The order matters. A model checklist item is also in a model list, so checklists are tested
    // first. A model list is in turn a QTextList whose Qt style is undefined, so its kind has to
    // be read from its marker format before the plain list branch, which would leave it unset.
    if (isChecklistItem(cursor.block()) || isModelChecklistItem(cursor.block())) {
        s.list = TextCursorState::List::Checklist;
    } else if (const QTextList* model = modelListOf(cursor.block())) {
        const ListMarkerFormat marker = parseListMarkerFormat(
            model->format().property(format_property::ListMarkerFormat).toByteArray().toStdString());
        s.list = isOrderedListMarker(marker.style) ? TextCursorState::List::Numbered
                                                   : TextCursorState::List::Bulleted;
    } else if (const QTextList* list = cursor.currentList()) {
        const QTextListFormat::Style style = list->format().style();
        if (isBulletStyle(style))
            s.list = TextCursorState::List::Bulleted;
        else if (style != QTextListFormat::ListStyleUndefined)
            s.list = TextCursorState::List::Numbered;
    }
    s.inTable = cursor.currentTable() != nullptr;
    s.onLink = linkAtCursor(cursor).isValid();
    s.zoom = editor_.zoom();
    return s;
}

// Items whose name the core does not know, or whose validation it passes on, keep their present
// state. The checked value is optional: when absent, the check mark is left alone, and it is not
// applied to an item that cannot be checked.
void FormatMenu::validate(const MenuValidationState& state) {
    for (const auto& [name, a] : actions_) {
        const WindowAction which = windowActionForName(name.toStdString() + ":");
        if (which == WindowAction::Other) continue;
        const MenuItemValidation v = validateUserInterfaceItem(which, state);
        if (v.passedOn) continue;
        a->setEnabled(v.enabled);
        if (v.checked && a->isCheckable()) a->setChecked(*v.checked);
    }
}

void FormatMenu::editLink() {
    if (editor_.isReadOnly()) return;
    // Only one link dialog is kept open. The pointer is a QPointer, so it turns null by itself
    // once a closed dialog has been deleted.
    if (linkDialog_) linkDialog_->close();
    const LinkAtCursor at = linkAtCursor(editor_.textCursor());
    const QTextCursor cursor = editor_.textCursor();
    auto* dialog = new QDialog(window_);
    dialog->setObjectName(QStringLiteral("linkDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(at.isValid() ? tr("Edit Link") : tr("Insert Link"));
    auto* form = new QFormLayout(dialog);
    auto* text = new QLineEdit(dialog);
    text->setObjectName(QStringLiteral("linkText"));
    // An existing link offers its whole text for editing; otherwise the selection becomes the
    // proposed text, which is empty without one.
    text->setText(at.isValid() ? at.text : cursor.selectedText());
    auto* address = new QLineEdit(dialog);
    address->setObjectName(QStringLiteral("linkAddress"));
    address->setText(at.address);
    address->setPlaceholderText(QStringLiteral("https://"));
    form->addRow(tr("&Text:"), text);
    form->addRow(tr("&Address:"), address);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    const auto check = [ok, address] { ok->setEnabled(!address->text().trimmed().isEmpty()); };
    connect(address, &QLineEdit::textChanged, dialog, check);
    // Called once by hand, since the address was filled in before the signal was connected. For a
    // new link OK therefore starts disabled, and an address of blanks keeps it so.
    check();
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // Both fields are children of the dialog, whose deletion is deferred, so they can still be
    // read here. The link goes to the editor's cursor as it is at this moment.
    connect(dialog, &QDialog::accepted, this, [this, text, address] {
        setLink(editor_, text->text(), address->text());
        editor_.setFocus();
    });
    (text->text().isEmpty() ? text : address)->setFocus();
    linkDialog_ = dialog;
    dialog->open();
}

void FormatMenu::insertTable() {
    if (editor_.isReadOnly()) return;
    if (tableDialog_) tableDialog_->close();
    auto* dialog = new QDialog(window_);
    dialog->setObjectName(QStringLiteral("tableDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(tr("Insert Table"));
    auto* form = new QFormLayout(dialog);
    auto* rows = new QSpinBox(dialog);
    rows->setObjectName(QStringLiteral("tableRows"));
    // The spin boxes hold the size within 1 to 1000 rows and 1 to 63 columns, so the accept
    // handler needs no check of its own.
    rows->setRange(1, 1000);
    rows->setValue(3);
    auto* columns = new QSpinBox(dialog);
    columns->setObjectName(QStringLiteral("tableColumns"));
    columns->setRange(1, 63);
    columns->setValue(3);
    form->addRow(tr("&Rows:"), rows);
    form->addRow(tr("&Columns:"), columns);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    connect(dialog, &QDialog::accepted, this, [this, rows, columns] {
        // The namespace is needed because the member of the same name hides the free function.
        gui::insertTable(editor_, rows->value(), columns->value());
        editor_.setFocus();
    });
    rows->setFocus();
    // With the number selected, typing replaces the proposed 3 instead of adding digits to it.
    rows->selectAll();
    tableDialog_ = dialog;
    dialog->open();
}

}  // namespace quillet::gui
