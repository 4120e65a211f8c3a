// Taking note text out of the application: the current note to the clipboard with or without
// its formatting, and the plain text of the selected notes joined to the clipboard or a file.

#include <filesystem>

#include "core/model/Records.h"
#include "core/platform/AtomicFile.h"
#include "core/platform/Pasteboard.h"
#include "core/storage/Document.h"
#include "core/text/RtfWriter.h"

namespace quillet {

void Document::copyNote() {
    // The editor's text from its first to its last character, attachments included.
    Bytes rtfd = writeFlattenedRtfd(noteEditor().noteViewText());
    Pasteboard& board = pasteboard();
    board.declareTypes({std::string(kPasteboardTypeRTFD)});
    board.setData(kPasteboardTypeRTFD, std::move(rtfd));
}

void Document::copyNoteTextOnly() {
    const std::string text = toUtf8(noteEditor().noteViewText().text());
    Pasteboard& board = pasteboard();
    board.declareTypes({std::string(kPasteboardTypeString)});
    board.setString(kPasteboardTypeString, text);
}

std::u16string Document::joinedTextOfSelectedNotes() {
    NoteEditor& editor = noteEditor();
    std::u16string joined;
    for (const auto& note : myArrayController.selectedObjects()) {
        std::shared_ptr<const Bytes> body = note->get(key::dataBody).asData();
        if (!body) continue;
        if (editor.auxiliaryReadBody(ByteView(body->data(), body->size())))
            joined += editor.auxiliaryString();
    }
    return joined;
}

void Document::concatSelectedNotesToClipboard() {
    const std::string text = toUtf8(joinedTextOfSelectedNotes());
    Pasteboard& board = pasteboard();
    board.declareTypes({std::string(kPasteboardTypeString)});
    board.setString(kPasteboardTypeString, text);
}

void Document::saveConcatSelectedNotesToDisk() {
    auto text = std::make_shared<const std::string>(toUtf8(joinedTextOfSelectedNotes()));
    SavePanelOptions options;
    options.nameFieldStringValue = "Untitled.txt";
    std::weak_ptr<int> alive = alive_;
    panels().beginSaveSheet(options, window_, [this, alive, text](PanelPresenter::SaveResult path) {
        if (!alive.lock() || !path) return;
        const auto* begin = reinterpret_cast<const std::uint8_t*>(text->data());
        std::string error;
        if (writeFileAtomically(*path, std::span<const std::uint8_t>(begin, text->size()), error)) return;
        // The user confirmed the save: say that the file was not written, and why.
        AlertRequest alert;
        alert.setMessage(translatable("Alert", "The file \"%1\" could not be saved.")
                             .arg(std::filesystem::path(*path).filename().string()));
        alert.informativeText = error;
        alert.buttons = {QUILLET_TEXT("Alert", "OK")};
        alert.style = AlertStyle::Warning;
        context_.alerts.beginSheet(alert, window_, [](int) {});
    });
}

}  // namespace quillet
