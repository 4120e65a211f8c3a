#pragma once

// The note editor: a rich-text edit whose clipboard and drops speak the note's formats (our
// RTFD, RTF, HTML, images, files, plain text) through the text bridge. It holds no document
// logic; the window connects it to the selected note.

#include <QImage>
#include <QTextEdit>
#include <QUrl>

class QAbstractItemView;
class QCompleter;
class QStringListModel;
class QTimer;

#include <functional>
#include <memory>
#include <optional>

#include "core/platform/Fonts.h"
#include "core/text/AttributedText.h"

namespace quillet::gui {

class ListRenumbering;

class NoteTextEdit : public QTextEdit {
    Q_OBJECT

  public:
    explicit NoteTextEdit(QWidget* parent = nullptr);
    ~NoteTextEdit() override;

    // A Return in a long numbered list renumbers the items up to a screenful after it at once
    // and the rest a piece at a time while the editor is idle, in the same undo step (with what
    // is typed meanwhile). This writes the rest now: whatever reads or changes the text other
    // than typing calls it first.
    void finishListNumbers();
    bool isNumberingList() const { return renumbering_ != nullptr; }

    // The whole text, and replacing it (the undo history starts afresh).
    quillet::AttributedText attributedText() const;
    void setAttributedText(const quillet::AttributedText& text);

    // The attributes text typed next gets.
    quillet::CharAttributes typingAttributes() const;
    void setTypingAttributes(const quillet::CharAttributes& attributes);

    // Makes `font` the font of the whole text and of what is typed next; colours and other
    // styles stay.
    void setNoteFont(const quillet::FontDescription& font);

    // The attachment whose character is at `position`, if one is.
    std::optional<quillet::Attachment> attachmentAt(int position) const;

    // The view's zoom, a factor of the text's own sizes: the text is laid out bigger or smaller
    // and nothing in it changes. Kept while other notes are shown.
    double zoom() const { return zoom_; }
    void setZoom(double factor);
    // Lays the shown document out at the zoom (after another document was set).
    void applyZoom();

    // "[[" typed in the text offers note titles: `titlesFor` answers the titles that go with
    // what was typed after it, `linkForTitle` the address of the note titled so (empty when
    // none is). Choosing a title, or typing "]]" after one, makes "[[Title" a link to the note.
    std::function<QStringList(const QString& typed)> titlesFor;
    std::function<QString(const QString& title)> linkForTitle;
    // The pop-up with the titles, while it is shown (tests).
    QAbstractItemView* titlePopup() const;

  signals:
    // A link was clicked with Control held, or clicked in a note that cannot be edited.
    void linkActivated(const QUrl& url);
    // An attachment was double-clicked (to open it); `position` is its character's.
    void attachmentActivated(int position);

  protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    bool event(QEvent* event) override;

  private:
    // Renumbers model list `listId` after a change at `position` within the edit block open.
    void renumberAfter(int listId, int position);
    // Writes up to `rewrites` more markers of the list being renumbered.
    void renumberSome(int rewrites);
    void keyPress(QKeyEvent* event);

    // Return in a list item: a new item with the next marker, or the end of the list when the
    // item holds nothing but its marker. False when the cursor is not in such an item.
    bool continueList();
    bool endEmptyItem();
    // Markdown-like markers typed at a paragraph's start; true when one was turned into format.
    bool formatAsTyped();

    // The "[[" before the cursor in its paragraph with what follows it, or -1.
    int titleLinkStart() const;
    void offerTitles();
    void completeTitle(const QString& title);
    bool linkTypedTitle();
    // A click on a checklist item's box: ticks it. False when the click was elsewhere.
    bool clickCheckbox(const QPoint& point);

    QString pressedAnchor_;
    double zoom_ = 1;
    QImage zoomDevice_;
    QCompleter* completer_ = nullptr;
    QStringListModel* titles_ = nullptr;
    std::unique_ptr<ListRenumbering> renumbering_;
    QTimer* renumberTimer_ = nullptr;
    // The document's undo steps once the renumbering last wrote: more means another edit came
    // in between, fewer an undo.
    int renumberUndoSteps_ = 0;
};

}  // namespace quillet::gui
