#pragma once

// File > Open Recent: the documents opened or saved last, newest first, kept in the preferences
// under kRecentDocumentsKey. Files that are gone are dropped from the list when it is read. Each one
// noted goes to the desktop's recent files too, so that file choosers and the shell offer it.

#include <QObject>
#include <QStringList>
#include <functional>

#include "core/platform/UserDefaults.h"
#include "gui/platform/DesktopRecentFiles.h"

class QMenu;

namespace quillet::gui {

class RecentDocuments {
  public:
    static constexpr const char* kRecentDocumentsKey = "RecentDocuments";
    static constexpr int kMaximum = 10;

    explicit RecentDocuments(UserDefaults& defaults, DesktopRecentFiles desktop = DesktopRecentFiles())
        : defaults_(defaults), desktop_(std::move(desktop)) {}

    // Puts the file first (absolute path), dropping an earlier entry for it.
    void noteNewRecentDocument(const QString& path);
    // The list without vanished files; the stored list is pruned when some were dropped.
    QStringList recentDocuments();
    void clearRecentDocuments();

    // Refills `menu` with one item per file (the file name, the folder as tool tip) and
    // "Clear Menu"; `open` receives the chosen path.
    void fillMenu(QMenu* menu, const std::function<void(const QString&)>& open);

  private:
    QStringList stored() const;
    void store(const QStringList& paths);

    UserDefaults& defaults_;
    DesktopRecentFiles desktop_;
};

}  // namespace quillet::gui
