#pragma once

// Offers a document window the conflict copies a sync program left beside its file
// (SyncConflictOffer): once the window is shown and whenever the file's folder changes, and says
// what a merge did in a bar above the window's content that interrupts nothing.

#include <QFileSystemWatcher>
#include <QFrame>
#include <QTimer>
#include <memory>

#include "core/window/SyncConflictOffer.h"

class QBoxLayout;
class QLabel;

namespace quillet::gui {

class ConflictCopiesPrompt : public QFrame {
    Q_OBJECT
  public:
    // Puts its bar at the top of `content`'s box layout and looks for copies once the event
    // loop runs (the window is shown by then).
    ConflictCopiesPrompt(DocumentSession& session, QWidget* content,
                         SyncConflictOffer::Services services = {});
    ~ConflictCopiesPrompt() override;

    SyncConflictOffer& offer() { return *offer_; }
    QString message() const;

    // Looks now (the folder's changes come here after a short pause).
    void check();

  private:
    void watchFolder();

    std::unique_ptr<SyncConflictOffer> offer_;
    DocumentSession& session_;
    QFileSystemWatcher watcher_;
    QTimer pause_;
    QString watched_;
    QLabel* label_ = nullptr;
};

}  // namespace quillet::gui
