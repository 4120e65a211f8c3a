/*
 * Turns bytes into one note, and applies a script's edits and deletions to the notes of a
 * document. The format, taken from a file name or from the signature of the bytes, picks the
 * reader, whose note and warnings are handed back without a document being involved. Edits write
 * to the note record first; the note list is told and the document marked edited once at the end,
 * and only if something changed.
 */
#include "core/model/NoteInput.h"

#include "core/model/DocumentSession.h"
#include "core/text/Body.h"
#include "core/text/HtmlReader.h"
#include "core/text/RtfReader.h"

namespace quillet {

namespace {

// Shifts only ASCII A to Z, so ".MD" becomes ".md" while the bytes of UTF-8 letters stay as they
// are, whatever the locale.
std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return out;
}

AttributedText plainTextNote(ByteView bytes) {
    return AttributedText(decodePlainText(bytes), importtext::body());
}

}  // namespace

std::optional<NoteInputFormat> noteInputFormatForName(std::string_view fileName) {
    // The last dot counts: "a.txt.md" is Markdown, and a name without a dot has no format.
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const std::string ext = lowered(fileName.substr(dot));
    if (ext == ".txt" || ext == ".text") return NoteInputFormat::Text;
    if (ext == ".md" || ext == ".markdown") return NoteInputFormat::Markdown;
    if (ext == ".html" || ext == ".htm") return NoteInputFormat::Html;
    if (ext == ".rtf" || ext == ".rtfd") return NoteInputFormat::Rtf;
    return std::nullopt;
}

NoteInputFormat guessNoteInputFormat(ByteView bytes) {
    const BodyKind kind = bodyKind(bytes);
    return kind == BodyKind::Rtf || kind == BodyKind::FlattenedRtfd ? NoteInputFormat::Rtf
                                                                    : NoteInputFormat::Text;
}

NoteInput readNoteInput(ByteView bytes, NoteInputFormat format, const ResourceLoader& loadResource) {
    NoteInput in;
    const std::string_view chars(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    switch (format) {
        case NoteInputFormat::Text:
            in.note.text = plainTextNote(bytes);
            break;
        case NoteInputFormat::Markdown: {
            MarkdownReadResult r = readMarkdown(chars, loadResource);
            in.note = std::move(r.note);
            in.warnings = std::move(r.warnings);
            break;
        }
        case NoteInputFormat::Html: {
            HtmlReadResult r = readHtml(chars, loadResource);
            in.note = std::move(r.note);
            in.warnings = std::move(r.warnings);
            break;
        }
        case NoteInputFormat::Rtf: {
            // A flattened RTFD comes with its pictures; anything else is read as RTF.
            std::optional<AttributedText> text;
            if (bodyKind(bytes) == BodyKind::FlattenedRtfd) text = attributedTextFromBody(bytes);
            // A flattened RTFD that gives no text above falls back to the RTF reader too.
            in.note.text = text ? std::move(*text) : readRtf(bytes);
            break;
        }
    }
    return in;
}

bool changeNote(DocumentSession& doc, const RecordPtr& note, const NoteChange& change, std::string& why) {
    const bool locked = !note->boolForKey(key::isEditable);
    // Giving the title the note already has is no change, so it passes on a locked note and leaves
    // the date alone.
    const bool newTitle = change.title && note->stringForKey(key::name) != change.title;
    // Tested before anything is written, so a refusal also leaves lock and category untouched. An
    // unset `editable` does not equal true and so refuses as well.
    if (newTitle && locked && change.editable != true) {
        why = "the note is locked: unlock it to change its title";
        return false;
    }
    bool changed = false;
    // `locked` is the inverse of the stored flag, so equality means a real switch: true on a
    // locked note unlocks it, false on an unlocked one locks it.
    if (change.editable && *change.editable == locked) {
        note->set(key::isEditable, Value::boolean(*change.editable));
        changed = true;
    }
    if (newTitle) {
        note->set(key::name, Value::string(*change.title));
        note->set(key::modificationDate, Value::date(doc.now().seconds));
        changed = true;
    }
    if (change.category) {
        RecordPtr category = doc.categoryList.categoryWithTitle(*change.category);
        if (!category) category = doc.categoryList.addWithName(*change.category);
        // The call stands left of || so that it runs even when `changed` is already true; the
        // other way round, a new title would keep the note from being filed.
        changed = doc.noteList.assignCategoryToRecord(category, note) || changed;
    }
    if (changed) {
        doc.noteList.objectDidChange(*note);
        doc.markEdited();
    }
    return true;
}

void removeNotes(DocumentSession& doc, const RecordArray& notes) {
    for (const auto& note : notes) doc.noteCommands().deleteTheRecord(note);
}

}  // namespace quillet
