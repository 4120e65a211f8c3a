#pragma once

// The text parts of a document window the note commands work on: the title field and the note
// editor (a rich-text view showing the selected note). The desktop window implements this over
// its widgets; HeadlessNoteEditor keeps the same state over the text engine's attributed text,
// for the tests and for documents without a window.

#include <optional>
#include <string>

#include "core/platform/Fonts.h"
#include "core/text/AttributedText.h"
#include "core/text/Body.h"
#include "core/value/Value.h"

namespace quillet {

class NoteEditor {
  public:
    virtual ~NoteEditor() = default;

    // --- Title field
    // Gives the keyboard focus to the title field.
    virtual void focusTitleField() = 0;

    // --- Note editor
    virtual void focusNoteView() = 0;
    // The whole text the editor shows, with its styles and attachments, as it is at this moment
    // (text typed since the note was last stored included).
    virtual AttributedText noteViewText() const = 0;
    // Replaces all of the editor's text.
    virtual void setNoteViewText(AttributedText text) = 0;
    // The attributes text typed next gets.
    virtual CharAttributes typingAttributes() const = 0;
    virtual void setTypingAttributes(const CharAttributes& attributes) = 0;
    // The editor's font: applied to its whole text and to what is typed next.
    virtual void setNoteViewFont(const FontDescription& font) = 0;
    virtual bool isRichText() const = 0;
    virtual ParagraphAttributes defaultParagraphStyle() const = 0;
    virtual void setDefaultParagraphStyle(const ParagraphAttributes& style) = 0;
    virtual bool isRulerVisible() const = 0;
    virtual void toggleRuler() = 0;
    void setRulerVisible(bool visible) {
        if (isRulerVisible() != visible) toggleRuler();
    }
    // Spelling checked while typing. An editor without a spelling checker ignores it and answers
    // false.
    virtual void setContinuousSpellCheckingEnabled(bool) {}
    virtual bool isContinuousSpellCheckingEnabled() const { return false; }
};

// The attributes of text typed in `font`. The PostScript name is derived from the family
// ("Lucida Grande" bold -> "LucidaGrande-Bold"), as the text system names such faces.
CharAttributes charAttributesForFont(const FontDescription& font);

class HeadlessNoteEditor : public NoteEditor {
  public:
    enum class Focus { None, TitleField, NoteView };

    void focusTitleField() override { focus = Focus::TitleField; }
    void focusNoteView() override { focus = Focus::NoteView; }

    AttributedText noteViewText() const override { return text_; }
    void setNoteViewText(AttributedText text) override { text_ = std::move(text); }
    CharAttributes typingAttributes() const override { return typing_; }
    void setTypingAttributes(const CharAttributes& attributes) override { typing_ = attributes; }
    void setNoteViewFont(const FontDescription& font) override;
    bool isRichText() const override { return richText; }
    ParagraphAttributes defaultParagraphStyle() const override { return paragraphStyle_; }
    void setDefaultParagraphStyle(const ParagraphAttributes& style) override { paragraphStyle_ = style; }
    bool isRulerVisible() const override { return rulerVisible_; }
    void toggleRuler() override {
        rulerVisible_ = !rulerVisible_;
        ++rulerToggles;
    }
    void setContinuousSpellCheckingEnabled(bool enabled) override { spellChecking_ = enabled; }
    bool isContinuousSpellCheckingEnabled() const override { return spellChecking_; }

    // Typing at the end of the text, in the typing attributes (what a user's keystrokes do).
    void typeText(std::u16string_view text);

    // The font last made the editor's font; none before the first.
    std::optional<FontDescription> font;
    Focus focus = Focus::None;
    bool richText = true;
    int rulerToggles = 0;

  private:
    AttributedText text_;
    CharAttributes typing_ = quillet::defaultCharAttributes();
    ParagraphAttributes paragraphStyle_;
    bool rulerVisible_ = false;
    bool spellChecking_ = false;
};

}  // namespace quillet
