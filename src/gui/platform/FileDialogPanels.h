#pragma once

// Open and save panels on QFileDialog. A sheet is a window-modal dialog on the window behind the
// handle (application-modal without one) that answers through its completion; the run* calls
// block in the dialog's own event loop. Allowed extensions become the name filters; the title
// (or, without one, the message) is the window title and the prompt the confirm button's text.
// An RTFD bundle (a folder named *.rtfd) counts as one file: opening it in an open panel that
// takes files of any type, or RTFD, chooses it (Qt's own dialog only).

#include <QFileDialog>
#include <QStringList>

#include "core/platform/Panels.h"

namespace quillet::gui {

class FileDialogPanels : public PanelPresenter {
  public:
    OpenResult runOpenPanel(const OpenPanelOptions& options) override;
    void beginOpenSheet(const OpenPanelOptions& options, void* window,
                        std::function<void(OpenResult)> completion) override;
    SaveResult runSavePanel(const SavePanelOptions& options) override;
    void beginSaveSheet(const SavePanelOptions& options, void* window,
                        std::function<void(SaveResult)> completion) override;

    // The desktop's own dialogs (portal, GTK, KDE) when it offers them; Qt's otherwise.
    void setUseNativeDialogs(bool on) { native_ = on; }
    bool usesNativeDialogs() const { return native_; }

    // "Quillet documents (*.quilx)"; several types give one filter for all of them first, then
    // one per type. Empty for no types (any file).
    static QStringList nameFiltersForTypes(const std::vector<std::string>& types);
    QFileDialog* makeOpenDialog(const OpenPanelOptions& options, QWidget* parent) const;
    QFileDialog* makeSaveDialog(const SavePanelOptions& options, QWidget* parent) const;

    static constexpr const char* kPackageExtension = "rtfd";
    // A folder the panels treat as a document.
    static bool isPackage(const QString& path);

  private:
    bool native_ = true;
};

}  // namespace quillet::gui
