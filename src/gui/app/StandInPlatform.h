/*
 * Declares the Qt side of the platform interfaces, and the registry that ties an opaque window
 * handle to a widget. QtPlatform bundles the queue, alerts, panels and workspace as plain members,
 * so they live exactly as long as the object holding them; the pasteboard is created separately.
 */
#pragma once

// Temporary Qt versions of the platform services the window needs, until the shared ones are in.

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/Alert.h"
#include "platform/MainQueue.h"
#include "platform/Panels.h"
#include "platform/Pasteboard.h"
#include "platform/Workspace.h"

namespace quillet::standin {

// Sheets name their window by an opaque handle; windows register the widget behind theirs.
void registerSheetWindow(void* handle, QWidget* widget);
// Call it before the handle can be reused for another window; an unknown handle is ignored.
void unregisterSheetWindow(void* handle);
// Null when the handle was never registered or its widget has been destroyed.
QWidget* sheetWindow(void* handle);

class QtMainQueue : public MainQueue {
  public:
    void post(Task task) override;
    TimerId scheduleTimer(double seconds, Task task) override;
    void cancelTimer(TimerId id) override;

  private:
    // Timers that are still pending, by id. An entry leaves when its timer fires or is cancelled.
    std::map<TimerId, QPointer<QObject>> timers_;
    // Counts up and is never reused by this queue, so an old id cannot cancel a newer timer.
    TimerId next_ = 1;
};

class QtAlertPresenter : public AlertPresenter {
  public:
    int runModal(const AlertRequest& alert) override;
    void beginSheet(const AlertRequest& alert, void* window, std::function<void(int)> completion) override;
};

// Both sheet calls leave `window` unused and finish before they return.
class QtPanelPresenter : public PanelPresenter {
  public:
    OpenResult runOpenPanel(const OpenPanelOptions& options) override;
    void beginOpenSheet(const OpenPanelOptions& options, void* window,
                        std::function<void(OpenResult)> completion) override;
    SaveResult runSavePanel(const SavePanelOptions& options) override;
    void beginSaveSheet(const SavePanelOptions& options, void* window,
                        std::function<void(SaveResult)> completion) override;
};

class QtWorkspace : public Workspace {
  public:
    bool openURL(const std::string& url) override;
    bool openFile(const std::string& path) override;
    bool revealFile(const std::string& path) override;
};

// The clipboard; types are stored under their own names.
class QtPasteboard : public Pasteboard {
  public:
    std::int64_t declareTypes(const std::vector<std::string>& types) override;
    std::int64_t clearContents() override;
    bool setData(std::string_view type, Bytes data) override;
    std::vector<std::string> types() const override;
    std::optional<Bytes> dataForType(std::string_view type) const override;
    std::int64_t changeCount() const override { return changeCount_; }

  private:
    // Raised by clearContents, and so by declareTypes, but not by setData or by other programs:
    // declaring types and then setting two of them moves it by one.
    std::int64_t changeCount_ = 0;
};

struct QtPlatform {
    QtMainQueue mainQueue;
    QtAlertPresenter alerts;
    QtPanelPresenter panels;
    QtWorkspace workspace;
};

}  // namespace quillet::standin
