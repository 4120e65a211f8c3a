// A folder dropped on the note table is imported on a thread: its notes come in as one undo
// step, and what could not be read is listed in one alert.

#include <QDir>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QTableView>
#include <QUrl>

#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
namespace {

// Creates missing parent folders first, since QFile does not: Trips/Rome.md needs Trips. A failed
// open ends this helper, not the test.
void write(const QString& file, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

// Four files are written with three outcomes: Rome.md and top.html become notes, laughs.note fails
// and is reported, and the one under .git is passed over in silence. That gives two new notes and
// a failure count of one.
TEST_F(WindowTest, ADroppedFolderIsImportedAsOneStepWithOneAlertForItsFailures) {
    MainWindow* w = open(copyExample(QStringLiteral("import-drop.quilx")));
    ASSERT_TRUE(w);
    const std::size_t before = w->document().document().notes.size();
    const QString folder = path(QStringLiteral("Exported notes"));
    write(folder + "/Trips/Rome.md", "# Rome\n\nThe **forum**.\n");
    write(folder + "/top.html", "<p>hello</p>");
    // The note declares an entity of its own and uses it; such a file has to be refused, not
    // expanded.
    write(folder + "/laughs.note", "<!DOCTYPE n [<!ENTITY a \"aa\">]><note>&a;</note>");
    write(folder + "/.git/ignored.md", "no");
    alerts.clear();

    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(folder)});
    QWidget* viewport = w->noteTable()->viewport();
    const QPoint at(20, viewport->height() - 5);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, {});
    QApplication::sendEvent(viewport, &drop);

    // The import ends on its own time, so the loop polls for the two notes and gives up after ten
    // seconds instead of hanging.
    QElapsedTimer waited;
    waited.start();
    while (w->document().document().notes.size() < before + 2 && waited.elapsed() < 10000) settle();
    // One more round for work that follows the notes, such as the alert.
    settle();
    ASSERT_EQ(w->document().document().notes.size(), before + 2);
    const RecordPtr& rome =
        w->document().document().notes[before];  // "Trips/Rome.md" sorts before "top.html"
    EXPECT_EQ(rome->stringForKey("name"), "Rome");
    // The subfolder's name has become the note's category.
    RecordPtr trips = rome->get("categoryPtr").asRecord();
    ASSERT_TRUE(trips);
    EXPECT_EQ(trips->stringForKey("cat_category"), "Trips");

    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_EQ(alerts.shown()[0].alert.messageText, "1 file could not be imported");
    EXPECT_NE(alerts.shown()[0].alert.informativeText.find("laughs.note: "), std::string::npos);

    // One undo takes the whole import away, its new category too.
    UndoManager& undo = *w->document().undoManager();
    // Ends the group still open for the current event, so the import stands as a finished step
    // that can be named and undone.
    undo.closeEventGroup();
    EXPECT_EQ(undo.undoActionName(), "Import");
    ASSERT_TRUE(undo.undo());
    settle();
    EXPECT_EQ(w->document().document().notes.size(), before);
    EXPECT_FALSE(w->document().categoryList.categoryWithTitle("Trips"));
}

}  // namespace
}  // namespace quillet::test
