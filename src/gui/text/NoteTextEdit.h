#pragma once

// The note editor: a rich-text edit whose clipboard and drops speak the note's formats (our
// RTFD, RTF, HTML, images, files, plain text) through the text bridge. It holds no document
// logic; the window connects it to the selected note.

#include <QTextEdit>

#include "text/AttributedText.h"

namespace quillet::gui {

class NoteTextEdit : public QTextEdit {
    Q_OBJECT

  public:
    explicit NoteTextEdit(QWidget* parent = nullptr);

    // The whole text, and replacing it (the undo history starts afresh).
    quillet::AttributedText attributedText() const;
    void setAttributedText(const quillet::AttributedText& text);

  protected:
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    QMimeData* createMimeDataFromSelection() const override;
};

}  // namespace quillet::gui
