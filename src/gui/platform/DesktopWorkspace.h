#pragma once

// The desktop's handling of addresses and files. Only http, https, mailto and file addresses
// are opened; any other scheme is refused, and so is a file that some desktops would run rather
// than show (a program, a script, a launcher), since addresses can come from downloaded data. A file is
// revealed through the freedesktop file-manager interface (org.freedesktop.FileManager1
// ShowItems on the session bus), or, where no file manager answers, its folder is opened.
//
// Opening and revealing go through replaceable functions so that tests launch nothing.

#include <QString>
#include <QUrl>
#include <functional>

#include "core/platform/Workspace.h"

namespace quillet::gui {

class DesktopWorkspace : public Workspace {
  public:
    using UrlOpener = std::function<bool(const QUrl&)>;
    // Asks a file manager to show the items (file URLs); false when none answered.
    using ItemRevealer = std::function<bool(const QList<QUrl>&)>;

    DesktopWorkspace();

    bool openURL(const std::string& url) override;
    bool openFile(const std::string& path) override;
    bool revealFile(const std::string& path) override;

    void setUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }
    void setItemRevealer(ItemRevealer revealer) { revealer_ = std::move(revealer); }

    // Whether `url` may be opened: an allowed scheme and, for a file, one that opens, not runs.
    static bool isOpenable(const QUrl& url);
    // org.freedesktop.FileManager1.ShowItems on the session bus.
    static bool revealWithFileManager(const QList<QUrl>& items);

  private:
    UrlOpener opener_;
    ItemRevealer revealer_;
};

}  // namespace quillet::gui
