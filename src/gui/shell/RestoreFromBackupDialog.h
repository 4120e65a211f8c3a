#pragma once

// File > Restore From Backup…: the versions of the document that its saves replaced, newest
// first, with when each was saved and its size. The chosen one opens as a new untitled document
// (nothing on disk changes until the user saves it), so restoring can never lose the current file.

#include <QDialog>
#include <optional>
#include <string>
#include <vector>

#include "core/model/DocumentSession.h"
#include "core/storage/DocumentBackups.h"

class QDialogButtonBox;
class QLabel;
class QTreeWidget;

namespace quillet::gui {

class RestoreFromBackupDialog : public QDialog {
    Q_OBJECT
  public:
    RestoreFromBackupDialog(const DocumentBackups& backups, const std::string& documentPath,
                            QWidget* parent = nullptr);

    const std::vector<BackupEntry>& entries() const { return entries_; }
    // The version selected when the dialog was accepted.
    std::optional<BackupEntry> chosen() const;
    QTreeWidget* list() const { return list_; }
    QDialogButtonBox* buttons() const { return buttons_; }

    // Reads the version into `document` (a new one) as an edited, untitled copy.
    static ReadResult loadAsUntitledCopy(DocumentSession& document, const BackupEntry& entry);
    // "Notes (saved 18 Dec 2026 14:02)", the copy's window title.
    static std::string copyTitle(const BackupEntry& entry);

  private:
    std::vector<BackupEntry> entries_;
    QTreeWidget* list_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace quillet::gui
