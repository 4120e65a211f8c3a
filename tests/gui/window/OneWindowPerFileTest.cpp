// A file opens in one window whatever path reaches it, and its recovered edits take the place of
// an unchanged window of it.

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
    edited->myArray.front()->set(key::name, Value::string("Recovered words"));
    JournalContent content;
    content.documentPath = file.toStdString();
    content.displayName = "sample.quilx";
    content.archive = edited->dataOfType();
    content.baseStamp = edited->fileStamp();
    std::string error;
    ASSERT_TRUE(controller->openRecovered(content, error)) << error;
    settle();
    std::vector<MainWindow*> open;
    for (MainWindow* window : controller->windows()) {
        if (window->isVisible()) open.push_back(window);
    }
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NE(open.front(), w);

    EXPECT_TRUE(open.front()->document().isDocumentEdited()) << "recovered edits stay edits: closing asks";
    EXPECT_TRUE(titles(*open.front()).contains(QStringLiteral("Recovered words")));
}

}  // namespace
}  // namespace quillet::test
