#pragma once

// The editor's formatting bar (its ruler): font family and size, bold, italic, underline, text
// and highlight colours, alignment, lists, indents and line spacing. It follows the format at
// the editor's cursor and applies to the selection (or to what is typed next without one).
// The style shortcuts are actions on the editor itself, so they work while the bar is hidden.
// A read-only editor (a locked note) disables the bar and its shortcuts.

#include <QColor>
#include <QColorDialog>
#include <QPointer>
#include <QTextListFormat>
#include <QWidget>

class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QTextCharFormat;
class QHBoxLayout;
class QTextEdit;
class QToolButton;

namespace quillet::gui {

class FormatBar : public QWidget {
    Q_OBJECT

  public:
    // The line-height multiples the spacing menu offers.
    static constexpr double kLineSpacings[] = {1.0, 1.15, 1.5, 2.0};
    // One indent step, in points.
    static constexpr double kIndentStep = 36;

    explicit FormatBar(QWidget* parent = nullptr);
    ~FormatBar() override;

    // Follows `editor` (none detaches) and puts the style shortcuts on it.
    void attach(QTextEdit* editor);
    QTextEdit* editor() const { return editor_; }

    enum class Command {
        Bold,
        Italic,
        Underline,
        AlignLeft,
        AlignCenter,
        AlignRight,
        Justify,
        Indent,
        Outdent,
        BulletedList,
        NumberedList
    };
    QAction* action(Command command) const;

    void applyFontFamily(const QString& family);
    void applyFontSize(double points);
    void applyTextColor(const QColor& color);
    void applyHighlightColor(const QColor& color);
    void applyAlignment(Qt::Alignment alignment);
    // Makes the selected paragraphs a list of `style`; ListStyleUndefined takes them out of
    // their list. Choosing the style they already have takes them out too.
    void toggleList(QTextListFormat::Style style);
    void indent();
    void outdent();
    // A line-height multiple for the selected paragraphs (1 is single spacing).
    void applyLineSpacing(double multiple);

    // Opens the colour dialog for the text or its highlight.
    void chooseTextColor() { chooseColor(false); }
    void chooseHighlightColor() { chooseColor(true); }
    // The bar's controls in the order Tab walks them.
    QList<QWidget*> tabOrder() const;

    // The colour dialogs open window-modal; these answer the one open now (for the window's
    // tests and for assistive tools that drive the dialog).
    QColorDialog* openColorDialog() const { return colorDialog_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QHBoxLayout* row_ = nullptr;  // the row controls are added to
    void updateFromCursor();
    void updateEnabled();
    void mergeFormat(const QTextCharFormat& format);
    void changeIndent(int steps);
    void chooseColor(bool highlight);
    QToolButton* addButton(QAction* action, const QString& name);
    QAction* makeAction(const QString& text, const QString& iconName, const QKeySequence& key,
                        bool checkable);

    QPointer<QTextEdit> editor_;
    QFontComboBox* family_ = nullptr;
    QComboBox* size_ = nullptr;
    QComboBox* spacing_ = nullptr;
    QToolButton* textColor_ = nullptr;
    QToolButton* highlight_ = nullptr;
    QAction* bold_ = nullptr;
    QAction* italic_ = nullptr;
    QAction* underline_ = nullptr;
    QAction* left_ = nullptr;
    QAction* center_ = nullptr;
    QAction* right_ = nullptr;
    QAction* justify_ = nullptr;
    QAction* bullets_ = nullptr;
    QAction* numbers_ = nullptr;
    QAction* indent_ = nullptr;
    QAction* outdent_ = nullptr;
    QActionGroup* alignment_ = nullptr;
    QPointer<QColorDialog> colorDialog_;
    QList<QMetaObject::Connection> connections_;
    bool controlsStale_ = true;  // the controls were not brought up to date while hidden
};

}  // namespace quillet::gui
