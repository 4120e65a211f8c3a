/*
 * Gathers the text of the selected notes or of the editor and sends it to the pasteboard or to a
 * file. Rich copies carry RTFD; the plain ones are converted to UTF-8 first. Commands that join
 * notes read the stored bodies, while copying text only reads what the editor shows.
 */
#include "core/model/NoteExport.h"

#include <filesystem>

#include "core/model/DocumentSession.h"
#include "core/model/NotesCopy.h"
#include "core/platform/AtomicFile.h"
#include "core/platform/Pasteboard.h"
#include "core/storage/Records.h"
#include "core/text/Body.h"
#include "core/text/RtfWriter.h"

namespace quillet {

NoteExport::CopiedNote NoteExport::copiedNote() const {
    const RecordArray selected = session_.noteList.selectedObjects();
    CopiedNote copied;
    // Several notes are built into one text, and the RTFD is written from it. With none or one
    // selected the text comes from the editor.
    if (selected.size() > 1) {
        copied.text = textOfNotes(selected);
        copied.rtfd = writeFlattenedRtfd(copied.text);
        return copied;
    }
    copied.text = session_.noteEditor().noteViewText();
    // The stored body itself while the note has one, so that our own paste gets it unchanged.
    const Bytes* stored = selected.size() == 1 ? selected.front()->get(key::dataBody).dataBytes() : nullptr;
    copied.rtfd = stored ? *stored : writeFlattenedRtfd(copied.text);
    return copied;
}

void NoteExport::copyNote() {
    // Built in full before the pasteboard is touched.
    Bytes rtfd = copiedNote().rtfd;
    Pasteboard& board = session_.pasteboard();
    board.declareTypes({std::string(kPasteboardTypeRTFD)});
    board.setData(kPasteboardTypeRTFD, std::move(rtfd));
}

void NoteExport::copyNoteTextOnly() {
    // Depends on the editor alone, whatever number of notes is selected.
    const std::string text = toUtf8(session_.noteEditor().noteViewText().text());
    Pasteboard& board = session_.pasteboard();
    board.declareTypes({std::string(kPasteboardTypeString)});
    board.setString(kPasteboardTypeString, text);
}

std::u16string NoteExport::joinedTextOfSelectedNotes() {
    // Straight from the stored bodies: a body that cannot be decoded adds nothing.
    std::u16string joined;
    for (const auto& note : session_.noteList.selectedObjects()) {
        std::shared_ptr<const Bytes> body = note->get(key::dataBody).asData();
        // Bodies follow each other with no separator: "ab" and "cd" give "abcd". A note without a
        // body is skipped.
        if (body) joined += plainTextOfBody(ByteView(body->data(), body->size()));
    }
    return joined;
}

void NoteExport::concatSelectedNotesToClipboard() {
    const std::string text = toUtf8(joinedTextOfSelectedNotes());
    Pasteboard& board = session_.pasteboard();
    board.declareTypes({std::string(kPasteboardTypeString)});
    board.setString(kPasteboardTypeString, text);
}

void NoteExport::saveConcatSelectedNotesToDisk() {
    // Joined before the sheet opens, so later changes to the selection or the notes do not alter
    // what is saved. Shared ownership keeps the text alive until the answer comes.
    auto text = std::make_shared<const std::string>(toUtf8(joinedTextOfSelectedNotes()));
    SavePanelOptions options;
    options.nameFieldStringValue = "Untitled.txt";
    std::weak_ptr<int> alive = alive_;
    session_.panels().beginSaveSheet(
        options, session_.window(), [this, alive, text](PanelPresenter::SaveResult path) {
            // No path means the user cancelled, which needs no message.
            if (!alive.lock() || !path) return;
            const auto* begin = reinterpret_cast<const std::uint8_t*>(text->data());
            std::string error;
            // The size counts UTF-8 bytes, not characters: "é" as one code point takes two.
            if (writeFileAtomically(*path, std::span<const std::uint8_t>(begin, text->size()), error)) return;
            // The user confirmed the save: say that the file was not written, and why.
            AlertRequest alert;
            alert.setMessage(translatable("Alert", "The file \"%1\" could not be saved.")
                                 .arg(std::filesystem::path(*path).filename().string()));
            alert.informativeText = error;
            alert.buttons = {QUILLET_TEXT("Alert", "OK")};
            alert.style = AlertStyle::Warning;
            session_.alerts().beginSheet(alert, session_.window(), [](AlertAnswer) {});
        });
}

}  // namespace quillet
