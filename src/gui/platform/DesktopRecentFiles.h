#pragma once

// The desktop's list of recently used files, "$XDG_DATA_HOME/recently-used.xbel" (the freedesktop
// desktop bookmark format GTK's and KDE's file choosers and the shell read): an opened document is
// added there with its MIME type and Quillet as the application that used it.
//
// The file belongs to every application of the session: it is read, changed and written back
// whole through a temporary file renamed over it, and the entries of other applications (and any
// element this code does not know) are kept as they were.

#include <QDateTime>
#include <QString>

namespace quillet::gui {

class DesktopRecentFiles {
  public:
    // "$XDG_DATA_HOME/recently-used.xbel", with ~/.local/share when XDG_DATA_HOME is unset.
    static QString defaultFile();

    explicit DesktopRecentFiles(QString file = defaultFile()) : file_(std::move(file)) {}

    // Adds `path` (or, when listed already, marks it modified and visited now and counts one more
    // use by Quillet). False, with the reason, when the list cannot be read or written; a list
    // that is not XBEL is left alone.
    bool add(const QString& path, const QString& mimeType, QString* error = nullptr,
             const QDateTime& now = QDateTime::currentDateTimeUtc());

    const QString& file() const { return file_; }

  private:
    QString file_;
};

}  // namespace quillet::gui
