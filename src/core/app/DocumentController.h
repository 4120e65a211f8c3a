#pragma once

// What the start-up logic asks of the application's document controller.

#include <cstddef>

namespace quillet {

class DocumentController {
  public:
    virtual ~DocumentController() = default;
    // The number of open documents.
    virtual std::size_t documentCount() const = 0;
    // Creates and shows an untitled document.
    virtual void newDocument() = 0;
    // Shows the open dialog and opens what the user picks.
    virtual void openDocument() = 0;
};

// Counts documents and dialogs; the open dialog opens `documentsPickedInDialog` documents.
class HeadlessDocumentController : public DocumentController {
  public:
    std::size_t documentCount() const override { return openDocuments; }
    void newDocument() override {
        ++newDocumentCalls;
        ++openDocuments;
    }
    void openDocument() override {
        ++openDialogs;
        openDocuments += documentsPickedInDialog;
    }

    std::size_t openDocuments = 0;
    std::size_t documentsPickedInDialog = 0;
    int newDocumentCalls = 0;
    int openDialogs = 0;
};

}  // namespace quillet
