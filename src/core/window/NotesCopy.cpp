/*
 * Appends the notes to a single UTF-16 string while collecting character runs, paragraph runs and
 * attachments in parallel lists. Their positions all count from the start of that string. The
 * string and the lists go to fromParts together at the end.
 */
#include "core/window/NotesCopy.h"

#include "core/text/Body.h"

namespace quillet {

AttributedText textOfNotes(const RecordArray& notes) {
    std::u16string text;
    std::vector<CharRun> chars;
    std::vector<ParagraphRun> paragraphs;
    std::vector<PlacedAttachment> attachments;
    CharAttributes plain = defaultCharAttributes();
    CharAttributes heading = plain;
    heading.bold = true;
    auto add = [&](std::u16string_view s, const CharAttributes& a) {
        if (s.empty()) return;
        // The run must be recorded before the append, while text.size() is still where s will
        // start.
        chars.push_back({text.size(), s.size(), a});
        text += s;
    };
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const RecordPtr& note = notes[i];
        if (i > 0) add(u"\n\n", plain);
        add(fromUtf8(note->stringForKey(key::name).value_or(std::string())), heading);
        add(u"\n", plain);
        const std::shared_ptr<const Bytes> body = note->get(key::dataBody).asData();
        // A note with no body, or one that can't be parsed, still contributes its title line.
        if (!body) continue;
        const std::optional<AttributedText> styled =
            attributedTextFromBody(ByteView(body->data(), body->size()));
        if (!styled) continue;
        // Body positions start at 0, so they shift by what precedes them: after the title "Ab" and
        // its newline, a run at 0 moves to 3.
        const std::size_t offset = text.size();
        text += styled->text();
        for (CharRun run : styled->characterRuns()) {
            run.start += offset;
            chars.push_back(std::move(run));
        }
        for (ParagraphRun run : styled->paragraphRuns()) {
            run.start += offset;
            paragraphs.push_back(std::move(run));
        }
        for (PlacedAttachment placed : styled->attachments()) {
            placed.position += offset;
            attachments.push_back(std::move(placed));
        }
    }
    return AttributedText::fromParts(std::move(text), std::move(chars), std::move(paragraphs),
                                     std::move(attachments));
}

}  // namespace quillet
