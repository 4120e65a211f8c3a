// Files dropped on the note table become notes; the others are refused with an alert.

#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QTableView>
#include <QTextEdit>
#include <QUrl>

#include "core/text/Body.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

// Plays a whole drag on the table's viewport, which is where Qt delivers drag events for an item
// view. sendEvent runs the handlers before it returns, so the mime data can live on this stack
// frame for all three events. The final settle lets work queued by the drop finish before the
// caller looks at the document.
void dropOn(MainWindow& w, const QStringList& files, QPoint at) {
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(f);
    mime.setUrls(urls);
    QWidget* viewport = w.noteTable()->viewport();
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    // ASSERT_TRUE returns from this helper alone: after a refused drag no drop is sent, but the
    // calling test runs on.
    ASSERT_TRUE(enter.isAccepted());
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);
    // Holds for refused files as well: the drop itself is taken, and the refusal is told by an
    // alert.
    EXPECT_TRUE(drop.isAccepted());
    WindowTest::settle();
}

TEST_F(WindowTest, DroppedFilesBecomeNotesAndOthersAreRefused) {
    struct Case {
        const char* name;
        QStringList files;
        QStringList added;  // titles of the new notes, in order
        std::vector<std::string> messages;
        std::string informative;  // of the last alert
    };
    const Case cases[] = {
        {"plain text, extension in capitals", {"a.TXT"}, {"a.TXT"}, {}, {}},
        {"rich text", {"Minutes.rtf"}, {"Minutes.rtf"}, {}, {}},
        {"no extension",
         {"Read Me"},
         {},
         {"Files without an extension can't be handled"},
         "The Dropped file has not an extension specifying the kind of data inside\nHandled files are: .txt "
         ".text .rtf "
         ".rtfd .md .markdown .html .htm .ctd .ctb .note and folders"},
        {"unhandled kind",
         {"x.Doc"},
         {},
         {"This kind of files can't be handled"},
         "The Dropped file has extension: Doc\nHandled files are: .txt .text .rtf .rtfd .md .markdown .html "
         ".htm .ctd .ctb .note and folders"},
        {"second of three unhandled",
         {"one.text", "two.pdf", "three.txt"},
         {"one.text", "three.txt"},
         {"This kind of files can't be handled"},
         "The Dropped file has extension: pdf\nHandled files are: .txt .text .rtf .rtfd .md .markdown .html "
         ".htm .ctd .ctb .note and folders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Named after the case's first file, such as drop-a.TXT.quilx, so that no case shares a
        // document with an earlier one.
        MainWindow* w = open(copyExample(QString("drop-%1.quilx").arg(c.files.first())));
        ASSERT_TRUE(w);
        // Also the index of the first new note, since dropped files are appended to the list.
        const int before = static_cast<int>(w->document().document().notes.size());
        QStringList paths;
        for (const QString& f : c.files) {
            QFile out(path(f));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            // The RTF file needs real RTF to be readable; the other names get plain words,
            // whatever their extension says.
            out.write(f.endsWith(".rtf") ? "{\\rtf1\\ansi Minutes of the day}" : "some words");
            paths << out.fileName();
        }
        // The presenter is shared by all cases, so alerts of an earlier case would be counted
        // here.
        alerts.clear();
        // Below the last row: where the drop lands does not matter.
        dropOn(*w, paths, QPoint(20, w->noteTable()->viewport()->height() - 5));
        QStringList added;
        for (std::size_t i = static_cast<std::size_t>(before); i < w->document().document().notes.size(); ++i)
            added << QString::fromStdString(
                w->document().document().notes[i]->stringForKey("name").value_or(""));
        EXPECT_EQ(added, c.added);
        std::vector<std::string> messages;
        for (const auto& shown : alerts.shown()) {
            messages.push_back(shown.alert.messageText);
            EXPECT_TRUE(shown.asSheet);
            EXPECT_EQ(shown.alert.buttons, std::vector<std::string>{"OK"});
        }
        EXPECT_EQ(messages, c.messages);
        // The check for shown alerts keeps back() off an empty list, because a failed EXPECT_EQ on
        // the messages does not stop the test.
        if (!c.informative.empty() && !alerts.shown().empty()) {
            EXPECT_EQ(alerts.shown().back().alert.informativeText, c.informative);
        }
        // One accepted file is enough to mark the document edited, as with one.text and three.txt
        // around the refused two.pdf; a drop that adds nothing leaves it clean.
        EXPECT_EQ(w->document().document().isDocumentEdited(), !c.added.isEmpty());
        EXPECT_EQ(titles(*w).size(), static_cast<int>(w->document().document().notes.size()));
    }
}

// An .rtfd package is a directory on disk, yet it has to arrive as one note with a flattened body,
// not as a folder of files to import.
TEST_F(WindowTest, ARichTextPackageFromMacOSDroppedShowsInTheEditor) {
    const QString package = QStringLiteral(QUILLET_SAMPLES_DIR "/rtfd_packages/democracycrisis.rtfd");
    if (!QFileInfo::exists(package)) GTEST_SKIP() << "samples not present";
    MainWindow* w = open(copyExample());
    ASSERT_TRUE(w);
    dropOn(*w, {package}, QPoint(20, 20));
    // A reference into the notes vector, good only while no note is added or removed.
    const RecordPtr& note = w->document().document().notes.back();
    EXPECT_EQ(note->stringForKey("name"), "democracycrisis.rtfd");
    const Bytes* body = note->get("dataBody").dataBytes();
    ASSERT_TRUE(body);
    EXPECT_EQ(bodyKind(ByteView(body->data(), body->size())), BodyKind::FlattenedRtfd);
    // The new note is selected and shown.
    settle();
    EXPECT_EQ(w->editor().shownNote(), note);
    // Trimmed, so that a body shown as blank lines alone does not pass.
    EXPECT_FALSE(w->noteView()->toPlainText().trimmed().isEmpty());
}

}  // namespace
}  // namespace quillet::test
