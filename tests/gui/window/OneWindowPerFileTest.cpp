// A file opens in one window whatever path reaches it, and its recovered edits take the place of
// an unchanged window of it.

#include <sys/stat.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include "core/storage/EditJournal.h"
#include "tests/gui/WindowTestSupport.h"

namespace quillet::test {
using namespace quillet::gui;
namespace {

TEST_F(WindowTest, AFileOpenedThroughALinkBringsItsWindowForward) {
    const QString file = copyExample();
    ASSERT_TRUE(QFile::link(file, path(QStringLiteral("link.quilx"))));
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    EXPECT_EQ(controller->openFile(path(QStringLiteral("link.quilx"))), w);
    EXPECT_EQ(controller->openFile(dir.path() + QStringLiteral("/./sample.quilx")), w);
    EXPECT_EQ(controller->windows().size(), 1u);
}

TEST_F(WindowTest, RecoveringEditsOfAnOpenUnchangedFileGivesOneWindow) {
    const QString file = copyExample();
    MainWindow* w = open(file);
    ASSERT_TRUE(w);
    auto edited = readWithCore(file);
    edited->document().notes.front()->set(key::name, Value::string("Recovered words"));
    JournalContent content;
    content.documentPath = file.toStdString();
    content.displayName = "sample.quilx";
    content.archive = edited->document().dataOfType();
    content.baseStamp = edited->document().fileStamp();
    std::string error;
    ASSERT_TRUE(controller->openRecovered(content, error)) << error;
    settle();
    std::vector<MainWindow*> open;
    for (MainWindow* window : controller->windows()) {
        if (window->isVisible()) open.push_back(window);
    }
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NE(open.front(), w);

    EXPECT_TRUE(open.front()->document().document().isDocumentEdited())
        << "recovered edits stay edits: closing asks";
    EXPECT_TRUE(titles(*open.front()).contains(QStringLiteral("Recovered words")));
}

// A pipe or a link to a device in a document's place gives the usual alert at once: opening does
// not wait for a writer, nor read without end.
TEST_F(WindowTest, APipeOrADeviceIsRefusedAtOnce) {
    ASSERT_EQ(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.quilx"))).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path(QStringLiteral("zero.quilx"))));
    for (const QString& name : {QStringLiteral("pipe.quilx"), QStringLiteral("zero.quilx")}) {
        SCOPED_TRACE(name.toStdString());
        alerts.clear();
        QElapsedTimer clock;
        clock.start();
        QString error;
        EXPECT_EQ(controller->openFile(path(name), &error), nullptr);
        EXPECT_LT(clock.elapsed(), 1000);
        EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << error.toStdString();
        ASSERT_EQ(alerts.shown().size(), 1u);
    }
    EXPECT_TRUE(controller->windows().empty());
}

}  // namespace
}  // namespace quillet::test
