#pragma once

// Open and save panels, run modally or as a sheet on a window. A cancelled panel answers none.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillet {

struct OpenPanelOptions {
    std::string title;
    std::string prompt;   // the text of the confirm button
    std::string message;  // a line above the file list
    std::string directory;
    std::vector<std::string> allowedFileTypes;  // extensions without the dot; empty: any file
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
};

struct SavePanelOptions {
    std::string title;
    std::string prompt;
    std::string message;
    std::string directory;
    std::string nameFieldStringValue;  // the proposed file name
    std::vector<std::string> allowedFileTypes;
    bool canCreateDirectories = true;
};

class PanelPresenter {
  public:
    using OpenResult = std::optional<std::vector<std::string>>;  // the chosen paths
    using SaveResult = std::optional<std::string>;               // the chosen path

    virtual ~PanelPresenter() = default;
    virtual OpenResult runOpenPanel(const OpenPanelOptions& options) = 0;
    // `window` is an opaque window handle (may be null); the completion runs once answered.
    virtual void beginOpenSheet(const OpenPanelOptions& options, void* window,
                                std::function<void(OpenResult)> completion) = 0;
    virtual SaveResult runSavePanel(const SavePanelOptions& options) = 0;
    virtual void beginSaveSheet(const SavePanelOptions& options, void* window,
                                std::function<void(SaveResult)> completion) = 0;
};

// Records every panel asked for and answers from scripts; once a script runs out the panel is
// cancelled. Used by the tests and the command-line tool.
class HeadlessPanelPresenter : public PanelPresenter {
  public:
    struct OpenShown {
        OpenPanelOptions options;
        bool asSheet = false;
        void* window = nullptr;
    };
    struct SaveShown {
        SavePanelOptions options;
        bool asSheet = false;
        void* window = nullptr;
    };

    OpenResult runOpenPanel(const OpenPanelOptions& options) override;
    void beginOpenSheet(const OpenPanelOptions& options, void* window,
                        std::function<void(OpenResult)> completion) override;
    SaveResult runSavePanel(const SavePanelOptions& options) override;
    void beginSaveSheet(const SavePanelOptions& options, void* window,
                        std::function<void(SaveResult)> completion) override;

    void scriptOpenAnswers(std::vector<OpenResult> answers) { openScript_ = std::move(answers); }
    void scriptSaveAnswers(std::vector<SaveResult> answers) { saveScript_ = std::move(answers); }

    const std::vector<OpenShown>& openPanels() const { return open_; }
    const std::vector<SaveShown>& savePanels() const { return save_; }
    void clear() {
        open_.clear();
        save_.clear();
    }

  private:
    OpenResult nextOpen(const OpenPanelOptions& options);
    SaveResult nextSave();
    std::vector<OpenResult> openScript_;
    std::vector<SaveResult> saveScript_;
    std::vector<OpenShown> open_;
    std::vector<SaveShown> save_;
};

}  // namespace quillet
