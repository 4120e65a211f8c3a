/*
 * Merges one use of a document into an XBEL bookmark list held as a DOM tree. add() loads the tree
 * or starts an empty one, finds or creates the bookmark with the document's URL, updates its
 * times, type and use count, then writes the whole tree out. The elements passed around are
 * handles into that one tree, so setting an attribute on them changes what is saved. Every failure
 * returns false with the list on disk as it was, since only the final commit replaces it.
 */
#include "gui/platform/DesktopRecentFiles.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include "core/platform/DataFolders.h"

namespace quillet::gui {

namespace {

const QString kBookmarkNamespace = QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks");
const QString kMimeNamespace = QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info");
const QString kApplicationName = QStringLiteral("Quillet");
const QString kExec = QStringLiteral("'quillet %u'");

// The time is converted to UTC first so that the literal Z holds. Qt gives three digits of
// fraction and the literal zeros pad them to six: half a second past noon ends in
// "12:00:00.500000Z".
QString stamp(const QDateTime& when) {
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"));
}

// The first child `tag` whose `attribute` is `value`, or null.
QDomElement childWith(const QDomElement& parent, const QString& tag, const QString& attribute,
                      const QString& value) {
    for (QDomElement e = parent.firstChildElement(tag); !e.isNull(); e = e.nextSiblingElement(tag))
        if (e.attribute(attribute) == value) return e;
    return {};
}

// `parent` is a copy of the handle, not of the element, so the append reaches the caller's tree.
// Without `create` a missing child comes back as a null element.
QDomElement child(QDomElement parent, const QString& tag, bool create) {
    QDomElement e = parent.firstChildElement(tag);
    if (e.isNull() && create) e = parent.appendChild(parent.ownerDocument().createElement(tag)).toElement();
    return e;
}

}  // namespace

QString DesktopRecentFiles::defaultFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/recently-used.xbel");
}

bool DesktopRecentFiles::add(const QString& path, const QString& mimeType, QString* error,
                             const QDateTime& now) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const QString href = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded);
    const QString when = stamp(now);

    // Prefixed names are kept as written, as GLib writes and reads them.
    QDomDocument doc;
    QFile in(file_);
    if (in.exists()) {
        if (!in.open(QIODevice::ReadOnly)) return fail(in.errorString());
        QString parseError;
        // An existing file that does not parse, an empty one included, ends the call here and is
        // not replaced by a new list.
        if (!doc.setContent(&in, false, &parseError)) return fail(QStringLiteral("not XBEL: ") + parseError);
        if (doc.documentElement().tagName() != QLatin1String("xbel")) return fail(QStringLiteral("not XBEL"));
    } else {
        doc.appendChild(doc.createProcessingInstruction(
            QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
        QDomElement root = doc.createElement(QStringLiteral("xbel"));
        root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
        doc.appendChild(root);
    }
    QDomElement root = doc.documentElement();
    // With namespace processing off these declarations are plain attributes that nothing adds by
    // itself; without them the prefixes of the elements made below would be unbound in the written
    // file.
    if (!root.hasAttribute(QStringLiteral("xmlns:bookmark")))
        root.setAttribute(QStringLiteral("xmlns:bookmark"), kBookmarkNamespace);
    if (!root.hasAttribute(QStringLiteral("xmlns:mime")))
        root.setAttribute(QStringLiteral("xmlns:mime"), kMimeNamespace);

    QDomElement bookmark = childWith(root, QStringLiteral("bookmark"), QStringLiteral("href"), href);
    // The "added" time is set only for a new entry; later uses move just the two times below.
    if (bookmark.isNull()) {
        bookmark = root.appendChild(doc.createElement(QStringLiteral("bookmark"))).toElement();
        bookmark.setAttribute(QStringLiteral("href"), href);
        bookmark.setAttribute(QStringLiteral("added"), when);
    }
    bookmark.setAttribute(QStringLiteral("modified"), when);
    bookmark.setAttribute(QStringLiteral("visited"), when);

    QDomElement info = child(bookmark, QStringLiteral("info"), true);
    // An info element may hold metadata of several owners, so the one to change is picked by its
    // owner.
    QDomElement metadata = childWith(info, QStringLiteral("metadata"), QStringLiteral("owner"),
                                     QStringLiteral("http://freedesktop.org"));
    if (metadata.isNull()) {
        metadata = info.appendChild(doc.createElement(QStringLiteral("metadata"))).toElement();
        metadata.setAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    }
    child(metadata, QStringLiteral("mime:mime-type"), true).setAttribute(QStringLiteral("type"), mimeType);
    QDomElement applications = child(metadata, QStringLiteral("bookmark:applications"), true);
    QDomElement application = childWith(applications, QStringLiteral("bookmark:application"),
                                        QStringLiteral("name"), kApplicationName);
    if (application.isNull()) {
        application =
            applications.appendChild(doc.createElement(QStringLiteral("bookmark:application"))).toElement();
        application.setAttribute(QStringLiteral("name"), kApplicationName);
        application.setAttribute(QStringLiteral("exec"), kExec);
    }
    application.setAttribute(QStringLiteral("modified"), when);
    // A missing or unreadable count converts to 0, so a first use writes 1, and a stored "4"
    // becomes "5".
    application.setAttribute(QStringLiteral("count"),
                             QString::number(application.attribute(QStringLiteral("count")).toInt() + 1));

    // Folders made here (~/.local/share when it is missing) are the user's alone, whatever the umask.
    std::string folderError;
    // This has to come before the open, because QSaveFile creates its temporary file in the
    // target's folder.
    if (!createMissingFolders(QFileInfo(file_).absolutePath().toStdString(), folderError)) {
        return fail(QString::fromStdString(folderError));
    }
    QSaveFile out(file_);
    if (!out.open(QIODevice::WriteOnly)) return fail(out.errorString());
    // The list tells which files the user opened: readable by the user only, as GLib keeps it.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The result of the write needs no check here: QSaveFile remembers a write error and commit()
    // then returns false, leaving the old list in place. The 2 is the indentation.
    out.write(doc.toByteArray(2));
    if (!out.commit()) return fail(out.errorString());
    return true;
}

}  // namespace quillet::gui
