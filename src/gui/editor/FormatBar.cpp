/*
 * Shows the formatting of the text at an editor's cursor and changes it through buttons, combo
 * boxes and shortcuts. The constructor builds the controls, attach() ties them to one QTextEdit,
 * and from then on the editor's signals run updateFromCursor(), which copies the formats into the
 * controls. In the other direction a control calls an apply, toggle or indent method, which edits
 * through a text cursor or the current format, gives the focus back to the editor and runs
 * updateFromCursor() again. Read-only editors are refused in the editing methods as well as by
 * disabling the controls. Paragraph changes work on two kinds of list: those Qt draws, and the
 * note's own, whose markers are text.
 */
#include "gui/editor/FormatBar.h"

#include <QAction>
#include <QActionGroup>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleValidator>
#include <QEvent>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "gui/editor/ModelLists.h"
#include "gui/shell/ApplicationIcon.h"
#include "gui/text/TextBridge.h"

namespace quillet::gui {

namespace fp = format_property;

namespace {

bool isBulletStyle(QTextListFormat::Style s) {
    return s == QTextListFormat::ListDisc || s == QTextListFormat::ListCircle ||
           s == QTextListFormat::ListSquare;
}
bool isNumberStyle(QTextListFormat::Style s) {
    return s == QTextListFormat::ListDecimal || s == QTextListFormat::ListLowerAlpha ||
           s == QTextListFormat::ListUpperAlpha || s == QTextListFormat::ListLowerRoman ||
           s == QTextListFormat::ListUpperRoman;
}
// A list Qt draws the markers of (the note's own lists carry their markers in the text).
QTextList* drawnList(const QTextBlock& block) {
    QTextList* list = block.textList();
    // Null here makes an item of the note's own list look like a plain paragraph to the callers,
    // so changeIndent() moves it by its margin and not by a list level.
    if (!list || list->format().style() == QTextListFormat::ListStyleUndefined) return nullptr;
    return list;
}

// The blocks a cursor's selection touches (the cursor's block without one).
QList<QTextBlock> selectedBlocks(const QTextCursor& cursor) {
    QList<QTextBlock> blocks;
    const QTextDocument* doc = cursor.document();
    QTextBlock b = doc->findBlock(cursor.selectionStart());
    // The block holding the selection's end counts even when nothing in it is highlighted. With
    // "ab" and "cd" as two paragraphs, a selection from 0 to 3 ends at the start of "cd" and
    // yields both.
    const QTextBlock last = doc->findBlock(cursor.selectionEnd());
    for (; b.isValid(); b = b.next()) {
        blocks << b;
        if (b == last) break;
    }
    return blocks;
}

// A letter over a bar of `color`, drawn for the screen's pixel ratio.
QIcon swatchIcon(const QString& letter, const QColor& color, const QFont& font, qreal ratio) {
    // The pixmap is sized in device pixels, but once the ratio is set the painter works in logical
    // units: at ratio 2 it has 32 by 32 pixels, while the coordinates below still run to 16.
    QPixmap pixmap(QSize(16, 16) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QFont f = font;
    f.setPixelSize(11);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(0, 0, 16, 12), Qt::AlignCenter, letter);
    // An invalid colour stands for "none set": the bar stays transparent and only the outline
    // drawn next is seen.
    p.fillRect(QRectF(1, 12.5, 14, 3), color.isValid() ? color : QColor(Qt::transparent));
    p.setPen(QColor(0, 0, 0, 90));
    p.drawRect(QRectF(1, 12.5, 14, 3));
    return QIcon(pixmap);
}

}  // namespace

FormatBar::FormatBar(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Formatting"));
    // Two rows, the characters' controls above the paragraphs': in one the bar needs more room
    // than the editor has beside the note table at the window's default width.
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    rows->addLayout(row);
    // addButton() appends to row_, so it has to point at the row being filled; it is moved on when
    // the second row starts.
    row_ = row;

    family_ = new QFontComboBox(this);
    family_->setObjectName(QStringLiteral("fontFamily"));
    family_->setAccessibleName(tr("Font"));
    family_->setToolTip(tr("Font"));
    // Long family names are elided rather than widening the bar.
    family_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    family_->setMinimumContentsLength(12);
    // activated comes only from the user's choice, not from setCurrentFont(), so showing the font
    // at the cursor does not apply it to the text.
    connect(family_, &QComboBox::activated, this,
            [this] { applyFontFamily(family_->currentFont().family()); });
    row->addWidget(family_);

    size_ = new QComboBox(this);
    size_->setObjectName(QStringLiteral("fontSize"));
    size_->setAccessibleName(tr("Font Size"));
    size_->setToolTip(tr("Font Size"));
    // This must come before the validator and the accessible name are set: a combo box has no line
    // edit until it is editable.
    size_->setEditable(true);
    // Typed sizes are applied without being added, so the list keeps to the standard sizes.
    size_->setInsertPolicy(QComboBox::NoInsert);
    for (int s : QFontDatabase::standardSizes()) size_->addItem(QString::number(s));
    auto* validator = new QDoubleValidator(1, 999, 1, size_);
    validator->setNotation(QDoubleValidator::StandardNotation);
    size_->setValidator(validator);
    size_->lineEdit()->setAccessibleName(tr("Font Size"));
    const auto applySize = [this](const QString& text) {
        bool ok = false;
        // Read in the same locale updateFromCursor() writes the field in, so a decimal comma
        // survives the round trip.
        const double points = QLocale().toDouble(text, &ok);
        // The field also reports its text when Tab leaves it: the size it shows is no change,
        // and the focus goes on rather than back to the text.
        if (!ok || !(points > 0) || !editor_) return;
        // The size in force is worked out as updateFromCursor() does it, with the document's font
        // standing in where the text sets no size.
        const QTextCharFormat f = editor_->currentCharFormat();
        const double now =
            f.fontPointSize() > 0 ? f.fontPointSize() : editor_->document()->defaultFont().pointSizeF();
        // The field shows four significant digits, so its text can differ slightly from the stored
        // size: 12.346 is shown as 12.35, and the difference of 0.004 is not taken for a change.
        if (std::abs(points - now) > 0.01) applyFontSize(points);
    };
    connect(size_, &QComboBox::textActivated, this, applySize);
    // A size typed in that the list does not hold.
    connect(size_->lineEdit(), &QLineEdit::returnPressed, this,
            [this, applySize] { applySize(size_->currentText()); });
    row->addWidget(size_);
    row->addSpacing(6);

    bold_ = makeAction(tr("Bold"), QStringLiteral("format-text-bold"), QKeySequence::Bold, true);
    italic_ = makeAction(tr("Italic"), QStringLiteral("format-text-italic"), QKeySequence::Italic, true);
    underline_ =
        makeAction(tr("Underline"), QStringLiteral("format-text-underline"), QKeySequence::Underline, true);
    // The handlers hang on triggered, which setChecked() does not emit. On toggled,
    // updateFromCursor() would format the text merely by showing its state.
    connect(bold_, &QAction::triggered, this, [this](bool on) {
        // A fresh format carries just the property set on it, so merging it leaves the font, size
        // and colours of the text alone.
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        mergeFormat(f);
    });
    connect(italic_, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        mergeFormat(f);
    });
    connect(underline_, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        mergeFormat(f);
    });
    // Without an icon theme the buttons show a short label, styled as what they do.
    const auto styled = [](QToolButton* b, void (QFont::*fontStyle)(bool)) {
        QFont f = b->font();
        (f.*fontStyle)(true);
        b->setFont(f);
    };
    bold_->setIconText(tr("B"));
    italic_->setIconText(tr("I"));
    underline_->setIconText(tr("U"));
    styled(addButton(bold_, QStringLiteral("bold")), &QFont::setBold);
    styled(addButton(italic_, QStringLiteral("italic")), &QFont::setItalic);
    styled(addButton(underline_, QStringLiteral("underline")), &QFont::setUnderline);

    // The two colour buttons have no action behind them: updateFromCursor() redraws their icons
    // with the colours at the cursor, and a click opens the dialog.
    textColor_ = new QToolButton(this);
    textColor_->setObjectName(QStringLiteral("textColor"));
    textColor_->setAccessibleName(tr("Text Color"));
    textColor_->setToolTip(tr("Text Color"));
    textColor_->setFocusPolicy(Qt::StrongFocus);
    connect(textColor_, &QToolButton::clicked, this, [this] { chooseColor(false); });
    row->addWidget(textColor_);
    highlight_ = new QToolButton(this);
    highlight_->setObjectName(QStringLiteral("highlightColor"));
    highlight_->setAccessibleName(tr("Highlight Color"));
    highlight_->setToolTip(tr("Highlight Color"));
    highlight_->setFocusPolicy(Qt::StrongFocus);
    connect(highlight_, &QToolButton::clicked, this, [this] { chooseColor(true); });
    row->addWidget(highlight_);
    row->addStretch(1);
    row = new QHBoxLayout;
    row->setSpacing(2);
    rows->addLayout(row);
    // From here on addButton() fills the second row.
    row_ = row;

    // The group is exclusive by default, so checking one alignment unchecks the others;
    // updateFromCursor() relies on that and only ever checks one.
    alignment_ = new QActionGroup(this);
    left_ = makeAction(tr("Align Left"), QStringLiteral("format-justify-left"),
                       QKeySequence(Qt::CTRL | Qt::Key_L), true);
    center_ = makeAction(tr("Center"), QStringLiteral("format-justify-center"),
                         QKeySequence(Qt::CTRL | Qt::Key_E), true);
    right_ = makeAction(tr("Align Right"), QStringLiteral("format-justify-right"),
                        QKeySequence(Qt::CTRL | Qt::Key_R), true);
    justify_ = makeAction(tr("Justify"), QStringLiteral("format-justify-fill"),
                          QKeySequence(Qt::CTRL | Qt::Key_J), true);
    // AlignAbsolute keeps left and right literal. Without it Qt swaps the two in right-to-left
    // text.
    const std::pair<QAction*, Qt::Alignment> alignments[] = {
        {left_, Qt::AlignLeft | Qt::AlignAbsolute},
        {center_, Qt::AlignHCenter},
        {right_, Qt::AlignRight | Qt::AlignAbsolute},
        {justify_, Qt::AlignJustify},
    };
    for (const auto& [a, alignment] : alignments) {
        alignment_->addAction(a);
        connect(a, &QAction::triggered, this, [this, alignment] { applyAlignment(alignment); });
    }
    left_->setIconText(tr("Left"));
    right_->setIconText(tr("Right"));
    addButton(left_, QStringLiteral("alignLeft"));
    addButton(center_, QStringLiteral("alignCenter"));
    addButton(right_, QStringLiteral("alignRight"));
    addButton(justify_, QStringLiteral("justify"));
    row->addSpacing(6);

    // The list actions are in no exclusive group, since both are unchecked outside a list. They
    // have no keys either, which is why attach() does not put them on the editor.
    bullets_ = makeAction(tr("Bulleted List"), QStringLiteral("format-list-unordered"), {}, true);
    numbers_ = makeAction(tr("Numbered List"), QStringLiteral("format-list-ordered"), {}, true);
    // The action's new checked state is ignored: toggleList() decides from the list at the cursor,
    // and updateFromCursor() then sets the check to match.
    connect(bullets_, &QAction::triggered, this, [this] { toggleList(QTextListFormat::ListDisc); });
    connect(numbers_, &QAction::triggered, this, [this] { toggleList(QTextListFormat::ListDecimal); });
    bullets_->setIconText(QStringLiteral("\u2022"));
    numbers_->setIconText(tr("1."));
    addButton(bullets_, QStringLiteral("bulletList"));
    addButton(numbers_, QStringLiteral("numberedList"));
    outdent_ = makeAction(tr("Decrease Indent"), QStringLiteral("format-indent-less"),
                          QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), false);
    indent_ = makeAction(tr("Increase Indent"), QStringLiteral("format-indent-more"),
                         QKeySequence(Qt::CTRL | Qt::Key_BracketRight), false);
    connect(outdent_, &QAction::triggered, this, &FormatBar::outdent);
    connect(indent_, &QAction::triggered, this, &FormatBar::indent);
    outdent_->setIconText(QStringLiteral("\u21E4"));
    indent_->setIconText(QStringLiteral("\u21E5"));
    addButton(outdent_, QStringLiteral("outdent"));
    addButton(indent_, QStringLiteral("indent"));
    row->addSpacing(6);

    spacing_ = new QComboBox(this);
    spacing_->setObjectName(QStringLiteral("lineSpacing"));
    spacing_->setAccessibleName(tr("Line Spacing"));
    spacing_->setToolTip(tr("Line Spacing"));
    // The exact multiple is kept as item data, so nothing is read back from the rounded label.
    // With one decimal 1.15 could not be told from a neighbouring value, hence its second digit.
    for (double m : kLineSpacings) spacing_->addItem(QLocale().toString(m, 'f', m == 1.15 ? 2 : 1), m);
    connect(spacing_, &QComboBox::activated, this,
            [this](int index) { applyLineSpacing(spacing_->itemData(index).toDouble()); });
    row->addWidget(spacing_);
    row->addStretch(1);

    // These come last because they use the controls made above, and updateEnabled() reaches only
    // children that already exist. With no editor attached the bar starts out disabled.
    updateFromCursor();
    updateEnabled();
}

FormatBar::~FormatBar() {
    // Takes the event filter, the actions and the connections off the editor while the controls
    // still exist: attach() refreshes them, and QWidget's destructor deletes them only after this
    // body.
    attach(nullptr);
}

QAction* FormatBar::makeAction(const QString& text, const QString& iconName, const QKeySequence& key,
                               bool checkable) {
    // Being a direct child of the bar is what lets updateEnabled() find the action.
    auto* a = new QAction(themeIconOrOwn(iconName), text, this);
    a->setCheckable(checkable);
    // The tooltip names the key that runs the action now: a window may take a key for itself.
    auto showKey = [a, text] {
        const QKeySequence now = a->shortcut();
        a->setToolTip(now.isEmpty()
                          ? text
                          : QStringLiteral("%1 (%2)").arg(text, now.toString(QKeySequence::NativeText)));
    };
    // Setting the tooltip itself emits changed and runs showKey once more. That ends there,
    // because setting an equal tooltip emits nothing.
    connect(a, &QAction::changed, this, showKey);
    showKey();
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // Active while the editor (or the bar) has the focus, so two windows never compete.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return a;
}

QToolButton* FormatBar::addButton(QAction* action, const QString& name) {
    auto* b = new QToolButton(this);
    // The button takes its icon, tooltip, checked and enabled state from the action, so it stays
    // in step with a menu item using the same action.
    b->setDefaultAction(action);
    b->setObjectName(name);
    // The full text is used because the icon text may be as short as "B".
    b->setAccessibleName(action->text());
    b->setAutoRaise(true);
    // Reached with Tab whether or not the desktop tabs through every control.
    b->setFocusPolicy(Qt::StrongFocus);
    row_->addWidget(b);
    return b;
}

QAction* FormatBar::action(Command command) const {
    switch (command) {
        case Command::Bold:
            return bold_;
        case Command::Italic:
            return italic_;
        case Command::Underline:
            return underline_;
        case Command::AlignLeft:
            return left_;
        case Command::AlignCenter:
            return center_;
        case Command::AlignRight:
            return right_;
        case Command::Justify:
            return justify_;
        case Command::Indent:
            return indent_;
        case Command::Outdent:
            return outdent_;
        case Command::BulletedList:
            return bullets_;
        case Command::NumberedList:
            return numbers_;
    }
    return nullptr;
}

QList<QWidget*> FormatBar::tabOrder() const {
    QList<QWidget*> order;
    // Left to right, row by row, as the bar shows them.
    auto* rows = qobject_cast<QVBoxLayout*>(layout());
    // The outer layout holds the rows as nested layouts. Items made by addSpacing() and
    // addStretch() have no widget and are passed over.
    for (int r = 0; rows && r < rows->count(); ++r) {
        QLayout* row = rows->itemAt(r)->layout();
        for (int i = 0; row && i < row->count(); ++i)
            if (QWidget* w = row->itemAt(i)->widget()) order << w;
    }
    return order;
}

void FormatBar::attach(QTextEdit* editor) {
    // Attaching the same editor again must do nothing, or its signals would be connected twice.
    if (editor_ == editor) return;
    const QList<QAction*> shortcuts = {bold_,  italic_,  underline_, left_,   center_,
                                       right_, justify_, indent_,    outdent_};
    for (const auto& c : connections_) disconnect(c);
    connections_.clear();
    if (editor_) {
        editor_->removeEventFilter(this);
        for (QAction* a : shortcuts) editor_->removeAction(a);
    }
    editor_ = editor;
    if (editor_) {
        editor_->installEventFilter(this);
        // The shortcuts work while a widget holding the action, or a child of it, has the focus,
        // so the editor needs the actions itself for the keys to work while typing.
        editor_->addActions(shortcuts);
        // Both signals are needed: the cursor can move to a paragraph with another alignment but
        // the same character format, and the character format can change without the cursor
        // moving.
        connections_ << connect(editor_, &QTextEdit::currentCharFormatChanged, this,
                                &FormatBar::updateFromCursor)
                     << connect(editor_, &QTextEdit::cursorPositionChanged, this,
                                &FormatBar::updateFromCursor);
    }
    updateFromCursor();
    updateEnabled();
}

void FormatBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The widget already counts as visible during its show event, so this call also fills the
    // controls that were skipped while the bar was hidden.
    if (controlsStale_) updateFromCursor();
}

bool FormatBar::eventFilter(QObject* watched, QEvent* event) {
    // The type first: the editor is not looked at while it is being taken apart.
    if (event->type() == QEvent::ReadOnlyChange && editor_ && watched == editor_.get()) updateEnabled();
    // The event is only watched: the base class returns false, so the editor still receives it.
    return QWidget::eventFilter(watched, event);
}

void FormatBar::updateEnabled() {
    const bool on = editor_ && !editor_->isReadOnly();
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->setEnabled(on);
    // Disabling the actions also stops their shortcuts and menu items, which disabling the widgets
    // alone would not do.
    for (QAction* a : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) a->setEnabled(on);
}

void FormatBar::updateFromCursor() {
    // Keeps the combo boxes from announcing values that merely mirror the cursor.
    const QSignalBlocker b1(family_), b2(size_), b3(spacing_);
    const qreal ratio = devicePixelRatioF();
    if (!editor_) {
        textColor_->setIcon(swatchIcon(tr("A"), palette().color(QPalette::Text), font(), ratio));
        highlight_->setIcon(swatchIcon(tr("H"), QColor(), font(), ratio));
        return;
    }
    const QTextCursor cursor = editor_->textCursor();
    const QTextCharFormat f = editor_->currentCharFormat();
    // The checkable actions are the Format menu's items too: they follow the cursor always. The
    // bar's own controls (the font list, the sizes, the colour swatches) only while it shows:
    // finding the font in the list and drawing the swatches would otherwise cost every keystroke.
    const bool shown = isVisible();
    controlsStale_ = !shown;
    const QFont docFont = editor_->document()->defaultFont();
    if (shown) {
        const QStringList families = f.fontFamilies().toStringList();
        family_->setCurrentFont(QFont(families.isEmpty() ? docFont.family() : families.first()));
        // A point size of 0 means the text sets none, so the document's font decides. The same
        // goes for the family above.
        const double points = f.fontPointSize() > 0 ? f.fontPointSize() : docFont.pointSizeF();
        size_->setEditText(QLocale().toString(points, 'g', 4));
    }
    // Semi-bold and heavier weights show as bold, medium does not.
    bold_->setChecked(f.fontWeight() > QFont::Medium);
    italic_->setChecked(f.fontItalic());
    underline_->setChecked(f.fontUnderline());

    const Qt::Alignment a = cursor.blockFormat().alignment();
    // One branch always checks an action, so a paragraph without an explicit alignment shows as
    // left.
    if (a.testFlag(Qt::AlignHCenter))
        center_->setChecked(true);
    else if (a.testFlag(Qt::AlignJustify))
        justify_->setChecked(true);
    else if (a.testFlag(Qt::AlignRight))
        right_->setChecked(true);
    else
        left_->setChecked(true);

    const QTextList* list = drawnList(cursor.block());
    bool bulleted = list && isBulletStyle(list->format().style());
    bool numbered = list && isNumberStyle(list->format().style());
    if (const QTextList* model = modelListOf(cursor.block())) {
        const ListMarkerFormat lf =
            parseListMarkerFormat(model->format().property(fp::ListMarkerFormat).toByteArray().toStdString());
        // The note's own list overrides what was found for a drawn one. A list of check boxes
        // leaves both buttons unchecked.
        numbered = isOrderedListMarker(lf.style);
        bulleted = !numbered && lf.style != ListMarkerStyle::CheckBox;
    }
    bullets_->setChecked(bulleted);
    numbers_->setChecked(numbered);

    if (!shown) return;
    const QTextBlockFormat bf = cursor.blockFormat();
    // Only proportional heights are multiples, stored in percent: 150 gives 1.5. Fixed and other
    // kinds show as single spacing.
    const double multiple =
        bf.lineHeightType() == QTextBlockFormat::ProportionalHeight ? bf.lineHeight() / 100 : 1.0;
    int nearest = 0;
    // A multiple that is not offered selects the closest entry, the earlier one on a tie. Between
    // 1.0 and 1.15, a multiple of 1.1 picks 1.15, being 0.05 away rather than 0.1.
    for (int i = 1; i < spacing_->count(); ++i)
        if (std::abs(spacing_->itemData(i).toDouble() - multiple) <
            std::abs(spacing_->itemData(nearest).toDouble() - multiple))
            nearest = i;
    spacing_->setCurrentIndex(nearest);

    // No brush means the text sets no colour. The letter's swatch then shows the editor's text
    // colour, the highlight swatch just its outline.
    const QColor text = f.foreground().style() != Qt::NoBrush ? f.foreground().color()
                                                              : editor_->palette().color(QPalette::Text);
    const QColor back = f.background().style() != Qt::NoBrush ? f.background().color() : QColor();
    textColor_->setIcon(swatchIcon(tr("A"), text, font(), ratio));
    highlight_->setIcon(swatchIcon(tr("H"), back, font(), ratio));
}

// Character changes all pass through here. Qt merges the format into the selection or, without
// one, into the format of what is typed next.
void FormatBar::mergeFormat(const QTextCharFormat& format) {
    if (!editor_ || editor_->isReadOnly()) return;
    editor_->mergeCurrentCharFormat(format);
    editor_->setFocus();
    updateFromCursor();
}

void FormatBar::applyFontFamily(const QString& family) {
    QTextCharFormat f;
    // This replaces the whole family list, so fallback families the text carried are dropped.
    f.setFontFamilies({family});
    mergeFormat(f);
}

void FormatBar::applyFontSize(double points) {
    // Written as a negation so that NaN is refused along with zero and negative sizes.
    if (!(points > 0)) return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeFormat(f);
}

void FormatBar::applyTextColor(const QColor& color) {
    if (!color.isValid()) return;
    QTextCharFormat f;
    f.setForeground(color);
    mergeFormat(f);
}

void FormatBar::applyHighlightColor(const QColor& color) {
    // An invalid colour leaves the text as it is; it does not clear the highlight.
    if (!color.isValid()) return;
    QTextCharFormat f;
    f.setBackground(color);
    mergeFormat(f);
}

void FormatBar::chooseColor(bool highlight) {
    if (!editor_ || editor_->isReadOnly()) return;
    if (colorDialog_) colorDialog_->close();
    const QTextCharFormat f = editor_->currentCharFormat();
    const QBrush current = highlight ? f.background() : f.foreground();
    // Starts from the colour at the cursor, or, where none is set, from yellow for a highlight and
    // the editor's text colour for text.
    auto* dialog = new QColorDialog(current.style() != Qt::NoBrush ? current.color()
                                    : highlight                    ? QColor(Qt::yellow)
                                                                   : editor_->palette().color(QPalette::Text),
                                    window());
    // open() returns at once, so the dialog outlives this method and deletes itself when closed.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(highlight ? tr("Highlight Color") : tr("Text Color"));
    dialog->setOption(QColorDialog::ShowAlphaChannel, false);
    dialog->setWindowModality(Qt::WindowModal);
    // Emitted only when the dialog is accepted. The colour goes to the selection of that moment,
    // and mergeFormat() checks again that the editor can be changed.
    connect(dialog, &QColorDialog::colorSelected, this, [this, highlight](const QColor& c) {
        if (highlight)
            applyHighlightColor(c);
        else
            applyTextColor(c);
    });
    colorDialog_ = dialog;
    dialog->open();
}

void FormatBar::applyAlignment(Qt::Alignment alignment) {
    if (!editor_ || editor_->isReadOnly()) return;
    editor_->setAlignment(alignment);
    editor_->setFocus();
    // A paragraph change need not move the cursor or alter the character format, so the refresh
    // cannot be left to the editor's signals.
    updateFromCursor();
}

void FormatBar::toggleList(QTextListFormat::Style style) {
    if (!editor_ || editor_->isReadOnly()) return;
    // An item of the note's own list leaves it (its marker is part of the text).
    if (leaveModelLists(*editor_)) {
        editor_->setFocus();
        updateFromCursor();
        return;
    }
    QTextCursor cursor = editor_->textCursor();
    const QTextList* current = drawnList(cursor.block());
    // A list of the same family is taken off, another is converted. On a circle list the bullet
    // button removes the list, while the number button makes it a numbered one. The cursor's block
    // decides for the whole selection.
    const bool remove = style == QTextListFormat::ListStyleUndefined ||
                        (current && (isBulletStyle(style) ? isBulletStyle(current->format().style())
                                                          : isNumberStyle(current->format().style())));
    // Groups the changes to all the blocks into one undo step.
    cursor.beginEditBlock();
    if (remove) {
        for (const QTextBlock& block : selectedBlocks(cursor)) {
            QTextList* list = drawnList(block);
            if (!list) continue;
            list->remove(block);
            // Read after the removal, because the earlier format would still name the list. Qt
            // moves the list's indent onto a removed block, so it is set back to 0 to bring the
            // paragraph to the margin.
            QTextBlockFormat bf = block.blockFormat();
            bf.setIndent(0);
            QTextCursor(block).setBlockFormat(bf);
        }
    } else {
        QTextListFormat lf;
        lf.setStyle(style);
        // A converted list keeps its level; a new one starts at the first.
        lf.setIndent(current ? current->format().indent() : 1);
        cursor.createList(lf);
    }
    cursor.endEditBlock();
    editor_->setFocus();
    updateFromCursor();
}

void FormatBar::indent() {
    changeIndent(1);
}

void FormatBar::outdent() {
    changeIndent(-1);
}

void FormatBar::changeIndent(int steps) {
    if (!editor_ || editor_->isReadOnly()) return;
    QTextCursor cursor = editor_->textCursor();
    cursor.beginEditBlock();
    for (const QTextBlock& block : selectedBlocks(cursor)) {
        QTextCursor bc(block);
        if (QTextList* list = drawnList(block)) {
            // A copy, taken before the block is removed: Qt deletes a list that loses its last
            // item.
            QTextListFormat lf = list->format();
            const int level = lf.indent() + steps;
            // An item at the first level cannot be outdented further and stays in its list.
            if (level < 1) continue;
            lf.setIndent(level);
            list->remove(block);
            QTextBlockFormat bf = block.blockFormat();
            bf.setIndent(0);
            bc.setBlockFormat(bf);
            // Back beside a list of that level just before: the numbering goes on.
            QTextList* before = drawnList(block.previous());
            // This also keeps a selection together. When three items go from level 1 to 2, the
            // first may need a new list, and the second and third then find it just before them
            // and join it.
            if (before && before->format().indent() == level && before->format().style() == lf.style())
                before->add(block);
            else
                bc.createList(lf);
            continue;
        }
        QTextBlockFormat bf = block.blockFormat();
        const double margin = bf.leftMargin();
        const double exact = bf.doubleProperty(fp::HeadIndent);
        // The margin is in pixels, the stored indent in points. The stored value is trusted only
        // while it still yields the margin, which avoids rounding drift. A margin of 20 with no
        // stored indent gives 0, does not match, and is converted instead.
        const double head = exact * kPixelsPerPoint == margin ? exact : margin / kPixelsPerPoint;
        // An indent smaller than one step goes to 0, never below.
        const double wanted = std::max(0.0, head + steps * kIndentStep);
        if (wanted == head) continue;
        // Margin and stored indent are written together, by the same multiplication the comparison
        // above makes, so the next call finds them equal.
        bf.setLeftMargin(wanted * kPixelsPerPoint);
        bf.setProperty(fp::HeadIndent, wanted);
        bc.setBlockFormat(bf);
    }
    cursor.endEditBlock();
    editor_->setFocus();
    updateFromCursor();
}

void FormatBar::applyLineSpacing(double multiple) {
    if (!editor_ || editor_->isReadOnly() || !(multiple > 0)) return;
    QTextCursor cursor = editor_->textCursor();
    // Holds only the line spacing, so the merge keeps each paragraph's alignment and indents. A
    // multiple of 1.15 is set as 115 percent, which updateFromCursor() divides by 100 again to
    // find the entry.
    QTextBlockFormat f;
    // The multiple rides along exactly, so the note keeps the value chosen here.
    f.setLineHeight(multiple * 100, QTextBlockFormat::ProportionalHeight);
    f.setProperty(fp::LineHeightMultiple, multiple);
    cursor.mergeBlockFormat(f);
    editor_->setFocus();
    updateFromCursor();
}

}  // namespace quillet::gui
