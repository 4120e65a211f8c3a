#pragma once

// What the start-up logic asks of the application's document controller.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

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
    // Opens the document at `path` (showing its window when `display`) and calls `completion`
    // on the main thread when the attempt has ended, with whether it succeeded.
    virtual void openDocumentWithContentsOfURL(const std::string& path, bool display,
                                               std::function<void(bool opened)> completion) = 0;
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
    // Opens when `opensSucceed`; the completion runs at once.
    void openDocumentWithContentsOfURL(const std::string& path, bool display,
                                       std::function<void(bool)> completion) override {
        openedPaths.push_back(path);
        displayed.push_back(display);
        if (opensSucceed) ++openDocuments;
        if (completion) completion(opensSucceed);
    }

    std::size_t openDocuments = 0;
    std::size_t documentsPickedInDialog = 0;
    int newDocumentCalls = 0;
    int openDialogs = 0;
    bool opensSucceed = true;
    std::vector<std::string> openedPaths;
    std::vector<bool> displayed;
};

}  // namespace quillet
