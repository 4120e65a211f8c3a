#pragma once

// The note editor: a rich-text edit whose clipboard and drops speak the note's formats (our
// RTFD, RTF, HTML, images, files, plain text) through the text bridge. It holds no document
// logic; the window connects it to the selected note.

#include <QTextEdit>
#include <QUrl>

#include <optional>

#include "core/platform/Fonts.h"
#include "core/text/AttributedText.h"

namespace quillet::gui {

class NoteTextEdit : public QTextEdit {
    Q_OBJECT

  public:
    explicit NoteTextEdit(QWidget* parent = nullptr);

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

  private:
    // Return in a list item: a new item with the next marker, or the end of the list when the
    // item holds nothing but its marker. False when the cursor is not in such an item.
    bool continueList();

    QString pressedAnchor_;
};

}  // namespace quillet::gui
