#pragma once

// The note editor of a document window over its widgets: the title field and the rich-text
// view. Each note is shown in a text document of its own; the documents of recently edited notes
// are kept, so that switching away from a note and back keeps its typing undo history. A note
// that is only looked at keeps its body byte for byte: the body is written again only after an
// edit, from the edited document.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <list>
#include <memory>

#include "core/model/NoteEditor.h"

class QLineEdit;
class QTextDocument;
class QTextEdit;
class QTimer;

namespace quillet::gui {

class LayoutPacer;
class SpellChecker;

class NoteEditorWidget : public QObject, public NoteEditor {
    Q_OBJECT
  public:
    // Documents of edited notes kept for their undo history, and of notes only looked at.
    static constexpr std::size_t kKeptDocuments = 20;
    static constexpr std::size_t kKeptViewedDocuments = 4;

    NoteEditorWidget(QLineEdit* titleField, QTextEdit* noteView, QObject* parent = nullptr);
    ~NoteEditorWidget() override;

    // Shows the note's title and body; none shows nothing and takes no input.
    void showNote(const RecordPtr& note);
    const RecordPtr& shownNote() const { return note_; }
    // Whether the editor takes edits (the shown note's lock, one note selected).
    void setEditable(bool editable);
    // Writes an edit not yet stored into the shown note's body. True when a body was written.
    bool commitPendingEdit();
    bool hasPendingEdit() const { return pending_; }
    // The body bytes that would be stored for the editor's text now.
    Bytes bodyForCurrentText() const;

    // Called for every edit the user makes in the body, and for every edit of the title field.
    std::function<void()> onBodyEdited;
    std::function<void()> onTitleEdited;

    // --- NoteEditor
    void focusTitleField() override;
    void focusNoteView() override;
    AttributedText noteViewText() const override;
    void setNoteViewText(AttributedText text) override;
    CharAttributes typingAttributes() const override { return typing_; }
    void setTypingAttributes(const CharAttributes& attributes) override;
    void setNoteViewFont(const FontDescription& font) override;
    bool isRichText() const override { return true; }
    ParagraphAttributes defaultParagraphStyle() const override { return paragraphStyle_; }
    void setDefaultParagraphStyle(const ParagraphAttributes& style) override { paragraphStyle_ = style; }
    // The editor's ruler (its formatting bar) and spell checker, once the window has them.
    void setRuler(QWidget* ruler) { ruler_ = ruler; }
    void setSpellChecker(gui::SpellChecker* checker);
    bool isRulerVisible() const override { return ruler_ ? !ruler_->isHidden() : rulerVisible_; }
    void toggleRuler() override;
    void setContinuousSpellCheckingEnabled(bool enabled) override;
    bool isContinuousSpellCheckingEnabled() const override;

    // How many note documents are kept, the shown one included (tests).
    std::size_t keptDocuments() const { return kept_.size(); }
    // What lays out the rest of the shown note after its first screen (tests).
    const LayoutPacer& layoutPacer() const { return *pacer_; }

  private:
    struct Kept {
        std::weak_ptr<Record> note;
        QTextDocument* document = nullptr;
        // The body the document was made from or last wrote; a different body means the note
        // changed elsewhere (undo of a deletion keeps it, a new import does not).
        std::shared_ptr<const Bytes> body;
        bool edited = false;
    };
    QTextDocument* documentFor(const RecordPtr& note);
    void keep(const RecordPtr& note, QTextDocument* document);
    void trimKept();
    void bodyChanged();
    void applyTypingFont(QTextDocument* document) const;

    QPointer<QLineEdit> title_;
    QPointer<QTextEdit> view_;
    RecordPtr note_;
    QTextDocument* blank_ = nullptr;  // shown without a note
    std::list<Kept> kept_;
    bool loading_ = false;
    bool pending_ = false;
    bool titleFocusWanted_ = false;  // asked for while no note was shown
    QTimer* commitTimer_ = nullptr;
    LayoutPacer* pacer_ = nullptr;
    CharAttributes typing_ = defaultCharAttributes();
    ParagraphAttributes paragraphStyle_;
    bool rulerVisible_ = false;
    QPointer<QWidget> ruler_;
    QPointer<gui::SpellChecker> spellChecker_;
};

}  // namespace quillet::gui
