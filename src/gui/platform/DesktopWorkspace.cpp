/*
 * Opens URLs and files with the desktop's programs and shows files in its file manager. openURL()
 * and openFile() both pass isOpenable() before opener_ is called; revealFile() tries revealer_ and
 * falls back to opening the containing folder. Both steps are stored callables, which the
 * constructor sets to the Qt and D-Bus versions.
 */
#include "gui/platform/DesktopWorkspace.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStringList>

namespace quillet::gui {

namespace {

QString decodePath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

}  // namespace

DesktopWorkspace::DesktopWorkspace()
    : opener_([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      revealer_(&DesktopWorkspace::revealWithFileManager) {}

bool DesktopWorkspace::isOpenable(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    // A web address without a host, or a mailto without a recipient, has nothing to open.
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto")) return !url.path().isEmpty();
    if (scheme != QLatin1String("file") || !url.isLocalFile()) return false;
    const QFileInfo info(url.toLocalFile());
    if (!info.exists()) return false;
    if (info.isDir()) return true;
    // Programs, scripts and launchers would be run by some desktops instead of shown.
    static const char* const kRunnable[] = {
        "application/x-executable",     "application/x-sharedlib",
        "application/x-pie-executable", "application/x-shellscript",
        "application/x-desktop",        "application/x-ms-dos-executable",
        "application/x-msdownload",     "application/x-perl",
        "application/x-python",         "text/x-python",
        "application/x-ruby",           "application/x-java-archive",
        "application/vnd.appimage",     "application/x-executable-script",
    };
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    // inherits() also matches types derived from a listed one, not just the type itself.
    for (const char* runnable : kRunnable)
        if (type.inherits(QLatin1String(runnable))) return false;
    return true;
}

bool DesktopWorkspace::openURL(const std::string& url) {
    // StrictMode makes a malformed URL invalid instead of repairing it, and isOpenable() then
    // refuses it.
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!isOpenable(u)) return false;
    return opener_ && opener_(u);
}

bool DesktopWorkspace::openFile(const std::string& path) {
    if (path.empty()) return false;
    // A relative path is resolved against the current directory, since a file URL needs a full
    // path.
    const QUrl u = QUrl::fromLocalFile(QFileInfo(decodePath(path)).absoluteFilePath());
    if (!isOpenable(u)) return false;
    return opener_ && opener_(u);
}

bool DesktopWorkspace::revealFile(const std::string& path) {
    if (path.empty()) return false;
    const QFileInfo info(decodePath(path));
    if (!info.exists()) return false;
    // isOpenable() is not asked, since the file is shown and not opened: a shell script can be
    // revealed though openFile() refuses it.
    if (revealer_ && revealer_({QUrl::fromLocalFile(info.absoluteFilePath())})) return true;
    return opener_ && opener_(QUrl::fromLocalFile(info.absolutePath()));
}

bool DesktopWorkspace::revealWithFileManager(const QList<QUrl>& items) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    QStringList uris;
    for (const QUrl& u : items) uris << QString::fromUtf8(u.toEncoded());
    call << uris << QString();
    // Blocks the caller for up to 5000 ms; an error or a timeout is no ReplyMessage and gives
    // false, which sends revealFile() to its fallback.
    const QDBusMessage reply = bus.call(call, QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace quillet::gui
