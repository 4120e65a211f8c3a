#pragma once

// Offers a document window the conflict copies a sync program left beside its file
// (SyncConflictOffer): once the window is shown and whenever the file's folder changes (as the file
// watcher the document's life cycle uses tells), and says what a merge did in a bar above the
// window's content that interrupts nothing.

#include <QFrame>
#include <QTimer>
#include <memory>
#include <optional>
#include <string>

#include "core/platform/FileWatcher.h"
#include "core/window/SyncConflictOffer.h"

class QBoxLayout;
class QLabel;

namespace quillet::gui {

class ConflictCopiesPrompt : public QFrame {
    Q_OBJECT
  public:
    // Puts its bar at the top of `content`'s box layout and looks for copies once the event
    // loop runs (the window is shown by then). `watcher` tells of changes beside the file; it
    // outlives the prompt.
    ConflictCopiesPrompt(DocumentSession& session, QWidget* content, FileWatcher& watcher,
                         SyncConflictOffer::Services services = {});
    ~ConflictCopiesPrompt() override;

    SyncConflictOffer& offer() { return *offer_; }
    QString message() const;

    // Looks now (the folder's changes come here after a short pause).
    void check();

  private:
    void watchFile();

    std::unique_ptr<SyncConflictOffer> offer_;
    DocumentSession& session_;
    FileWatcher& watcher_;
    std::optional<FileWatcher::WatchId> watch_;
    std::string watched_;
    QTimer pause_;
    QLabel* label_ = nullptr;
};

}  // namespace quillet::gui
