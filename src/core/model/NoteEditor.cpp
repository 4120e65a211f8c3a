/*
 * Turns a font description into character attributes and keeps an editor's state without any
 * widgets. Setting the font rewrites the font fields both of the existing runs and of the typing
 * attributes, so text appended later matches what is there.
 */
#include "core/model/NoteEditor.h"

namespace quillet {

// Starts from the default attributes, so only font fields differ. Spaces go from the PostScript
// name but stay in the family: "Lucida Grande" in bold italic gives "LucidaGrande-BoldItalic", and
// a plain face gets no suffix.
CharAttributes charAttributesForFont(const FontDescription& font) {
    CharAttributes a = defaultCharAttributes();
    std::string postScript;
    for (char c : font.family) {
        if (c != ' ') postScript += c;
    }
    if (font.bold && font.italic) {
        postScript += "-BoldItalic";
    } else if (font.bold) {
        postScript += "-Bold";
    } else if (font.italic) {
        postScript += "-Italic";
    }
    a.fontName = postScript;
    a.fontFamily = font.family;
    a.fontSize = font.size;
    a.bold = font.bold;
    a.italic = font.italic;
    return a;
}

void HeadlessNoteEditor::setNoteViewFont(const FontDescription& f) {
    font = f;
    const CharAttributes attributes = charAttributesForFont(f);
    // The font replaces the font of every run; colours and other styles stay.
    std::vector<CharRun> runs = text_.characterRuns();
    for (auto& run : runs) {
        run.attributes.fontName = attributes.fontName;
        run.attributes.fontFamily = attributes.fontFamily;
        run.attributes.fontSize = attributes.fontSize;
        run.attributes.bold = attributes.bold;
        run.attributes.italic = attributes.italic;
    }
    // Rebuilt from parts: the characters, paragraph runs and attachments pass through unchanged.
    text_ =
        AttributedText::fromParts(text_.text(), std::move(runs), text_.paragraphRuns(), text_.attachments());
    typing_.fontName = attributes.fontName;
    typing_.fontFamily = attributes.fontFamily;
    typing_.fontSize = attributes.fontSize;
    typing_.bold = attributes.bold;
    typing_.italic = attributes.italic;
}

void HeadlessNoteEditor::typeText(std::u16string_view s) {
    text_.append(s, typing_);
}

}  // namespace quillet
