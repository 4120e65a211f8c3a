/*
 * Checks how DesktopRecentFiles records a document in the desktop's shared XBEL list of recent
 * files. Each test works in a temporary directory, calls add, then inspects what is on disk: the
 * XML through readBack and the two lookup helpers, and permissions through Qt or stat. Between
 * them the tests cover a list that holds another application's entry, one that does not exist yet
 * and a file that is no such list. Times are passed in where stamps are compared, so the expected
 * text is fixed.
 */
#include "gui/platform/DesktopRecentFiles.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

namespace quillet::gui {
namespace {

// What GLib writes: another application's file, with an element of its own.
const char* kOtherApplications = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/u/letter.odt" added="2026-01-02T10:00:00.000000Z" modified="2026-01-02T10:00:00.000000Z" visited="2026-01-02T10:00:00.000000Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/vnd.oasis.opendocument.text"/>
        <bookmark:groups><bookmark:group>Office</bookmark:group></bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="LibreOffice" exec="&apos;soffice %u&apos;" modified="2026-01-02T10:00:00.000000Z" count="4"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

// Uses EXPECT because a function that returns a value cannot use the ASSERT macros. After a
// failure the document is empty and the lookups below give null elements.
QDomDocument readBack(const QString& file) {
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QDomDocument doc;
    EXPECT_TRUE(doc.setContent(&f, true));  // with namespaces, as a reader of the format sees it
    return doc;
}

// The href is compared as text, so the caller must pass it percent-encoded as the file has it.
// Returns the first match, or a null element.
QDomElement bookmarkFor(const QDomDocument& doc, const QString& href) {
    const auto all = doc.documentElement().elementsByTagName(QStringLiteral("bookmark"));
    for (int i = 0; i < all.size(); ++i)
        if (all.at(i).toElement().attribute(QStringLiteral("href")) == href) return all.at(i).toElement();
    return {};
}

// Looks the element up by namespace URI, so the prefix chosen by the writer does not matter. A
// null element means that the application has not registered the bookmark.
QDomElement applicationOf(const QDomElement& bookmark, const QString& name) {
    const auto all =
        bookmark.elementsByTagNameNS(QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks"),
                                     QStringLiteral("application"));
    for (int i = 0; i < all.size(); ++i)
        if (all.at(i).toElement().attribute(QStringLiteral("name")) == name) return all.at(i).toElement();
    return {};
}

TEST(DesktopRecentFiles, AddsTheDocumentAndKeepsOtherApplicationsEntries) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("share/recently-used.xbel"));
    QDir().mkpath(dir.filePath(QStringLiteral("share")));
    {
        // The block closes the file, and so flushes it, before add reads it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kOtherApplications);
    }
    DesktopRecentFiles recent(file);
    const QString doc = dir.filePath(QStringLiteral("My Notes.quilx"));
    // A fixed UTC time makes the stamps independent of the clock and the time zone of the machine.
    const QDateTime first(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    QString error;
    ASSERT_TRUE(recent.add(doc, QStringLiteral("application/x-quillet"), &error, first))
        << error.toStdString();
    // The same document is added again a minute later. The entry must keep its added time of
    // 05:06:07, move visited and modified to 05:07:07 and raise the count to 2.
    ASSERT_TRUE(recent.add(doc, QStringLiteral("application/x-quillet"), &error, first.addSecs(60)));

    const QDomDocument back = readBack(file);
    const QDomElement other = bookmarkFor(back, QStringLiteral("file:///home/u/letter.odt"));
    ASSERT_FALSE(other.isNull());
    EXPECT_EQ(applicationOf(other, QStringLiteral("LibreOffice")).attribute(QStringLiteral("count")), "4");
    // The group sits deep inside the other entry's metadata, so this shows that nested elements
    // survive the rewrite and not just the bookmark's attributes.
    EXPECT_EQ(
        other
            .elementsByTagNameNS(QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks"),
                                 QStringLiteral("group"))
            .at(0)
            .toElement()
            .text(),
        "Office");

    // One entry, however often it is opened; the name is percent-encoded as a file URI is.
    const QString href = QUrl::fromLocalFile(doc).toString(QUrl::FullyEncoded);
    EXPECT_TRUE(href.endsWith(QStringLiteral("/My%20Notes.quilx")));
    // The two are the other application's letter and this document; a second entry for the
    // repeated add would make three.
    EXPECT_EQ(back.documentElement().elementsByTagName(QStringLiteral("bookmark")).size(), 2);
    const QDomElement ours = bookmarkFor(back, href);
    ASSERT_FALSE(ours.isNull());
    EXPECT_EQ(ours.attribute(QStringLiteral("added")), "2026-03-04T05:06:07.000000Z");
    EXPECT_EQ(ours.attribute(QStringLiteral("visited")), "2026-03-04T05:07:07.000000Z");
    const QDomElement mime =
        ours.elementsByTagNameNS(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"),
                                 QStringLiteral("mime-type"))
            .at(0)
            .toElement();
    EXPECT_EQ(mime.attribute(QStringLiteral("type")), "application/x-quillet");
    const QDomElement app = applicationOf(ours, QStringLiteral("Quillet"));
    EXPECT_EQ(app.attribute(QStringLiteral("count")), "2");
    // The parser has already resolved entities, so the quotes compare as plain characters even if
    // the file spells them as &apos;.
    EXPECT_EQ(app.attribute(QStringLiteral("exec")), "'quillet %u'");
    EXPECT_EQ(app.attribute(QStringLiteral("modified")), "2026-03-04T05:07:07.000000Z");
}

TEST(DesktopRecentFiles, StartsAPrivateListAndLeavesAForeignFileAlone) {
    QTemporaryDir dir;
    // Neither the folder nor the file exists yet, so add has to create both.
    DesktopRecentFiles fresh(dir.filePath(QStringLiteral("new/recently-used.xbel")));
    QString error;
    ASSERT_TRUE(
        fresh.add(dir.filePath(QStringLiteral("a.quilx")), QStringLiteral("application/x-quillet"), &error));
    const QDomDocument back = readBack(fresh.file());
    EXPECT_EQ(back.documentElement().tagName(), "xbel");
    EXPECT_EQ(back.documentElement().elementsByTagName(QStringLiteral("bookmark")).size(), 1);
    // Qt's permission flags use hexadecimal digits, 0x0070 for the group and 0x0007 for others,
    // unlike the octal 077 of stat.
    EXPECT_EQ(QFile::permissions(fresh.file()) & 0x0077, 0);  // neither group nor others read it
    EXPECT_EQ(QDir(dir.filePath(QStringLiteral("new"))).entryList(QDir::Files).size(),
              1);  // no temporary left

    const QString foreign = dir.filePath(QStringLiteral("foreign.xbel"));
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html>not a list</html>");
    }
    // The content is well-formed XML with another root element, so parsing alone would accept it.
    // The call must fail and leave the file as it was, byte for byte.
    EXPECT_FALSE(DesktopRecentFiles(foreign).add(dir.filePath(QStringLiteral("a.quilx")),
                                                 QStringLiteral("application/x-quillet"), &error));
    QFile f(foreign);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "<html>not a list</html>");
}

// Under umask 000 the folders made for the list (~/.local/share when missing) are the user's alone.
TEST(DesktopRecentFiles, FoldersItMakesArePrivateWhateverTheUmask) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("home/.local/share/recently-used.xbel"));
    // The umask belongs to the whole process. It is put back right after the call and before any
    // ASSERT, which could leave the test early and keep 000 in force.
    const mode_t old = ::umask(0);
    DesktopRecentFiles recent(file);
    QString error;
    // The result is held back so that it can be checked once the umask is restored.
    const bool added =
        recent.add(dir.filePath(QStringLiteral("a.quilx")), QStringLiteral("application/x-quillet"), &error,
                   QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC));
    ::umask(old);
    ASSERT_TRUE(added) << error.toStdString();
    // None of the three levels exists beforehand, so each one is made by add and each is checked,
    // not just the innermost.
    for (const char* folder : {"home", "home/.local", "home/.local/share"}) {
        SCOPED_TRACE(folder);
        struct stat st {};
        ASSERT_EQ(::stat(dir.filePath(QString::fromLatin1(folder)).toLocal8Bit().constData(), &st), 0);
        // The mask 07777 also covers the setuid, setgid and sticky bits. With a umask of 0 nothing
        // is taken away from the requested mode, so 0700 can only come from the code that makes
        // the folder.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
    }
}

}  // namespace
}  // namespace quillet::gui
