/*
 * Tests which addresses and files a workspace passes to the desktop and how it shows a file in its
 * folder. Nothing is really launched: the fixture replaces the opener and the file manager call
 * with functions that record the addresses they get and return a set answer. Each test then checks
 * both the returned value and the recorded lists, so a refusal also has to mean that nothing was
 * passed on.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "gui/platform/DesktopWorkspace.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

class DesktopWorkspaceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        write("guide.pdf", "%PDF-1.4\n");
        write("notes.txt", "plain text");
        // The executable bit is what sets this file apart. The launcher below does not have it and
        // is still expected to be refused, so the permission cannot be the only test.
        write("run.sh", "#!/bin/sh\necho hi\n", true);
        write("launcher.desktop", "[Desktop Entry]\nType=Application\nExec=true\n");
        workspace.setUrlOpener([this](const QUrl& u) {
            opened << u;
            return true;
        });
        workspace.setItemRevealer([this](const QList<QUrl>& items) {
            revealed << items;
            // Read at the time of the call, so a test can change the answer after SetUp.
            return fileManagerAnswers;
        });
    }

    void write(const char* name, const char* text, bool executable = false) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    std::string path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }
    std::string fileURL(const char* name) const {
        return QUrl::fromLocalFile(dir.filePath(QString::fromLatin1(name))).toString().toStdString();
    }

    QTemporaryDir dir;
    DesktopWorkspace workspace;
    QList<QUrl> opened, revealed;
    bool fileManagerAnswers = true;
};

}  // namespace

TEST_F(DesktopWorkspaceTest, OpensOnlyWebMailAndDocumentAddresses) {
    const std::pair<std::string, bool> cases[] = {
        {"http://www.example.com/quillet", true},
        {"https://www.example.com/download?v=4", true},
        {"HTTPS://WWW.EXAMPLE.COM/", true},
        {"mailto:support@example.com?subject=Quillet", true},
        {fileURL("guide.pdf"), true},
        {fileURL("notes.txt"), true},
        {fileURL("run.sh"), false},
        {fileURL("launcher.desktop"), false},
        {fileURL("missing.pdf"), false},
        {"ftp://ftp.example.com/file", false},
        {"javascript:alert(1)", false},
        {"smb://server/share", false},
        {"x-scheme-handler://open", false},
        {"http://", false},
        {"mailto:", false},
        {"not a url at all", false},
        {"", false},
    };
    for (const auto& [url, allowed] : cases) {
        // Emptied for each address, so the size checked below belongs to this one alone.
        opened.clear();
        EXPECT_EQ(workspace.openURL(url), allowed) << url;
        EXPECT_EQ(opened.size(), allowed ? 1 : 0) << url;
    }
}

TEST_F(DesktopWorkspaceTest, OpensFilesThatOpenAndRefusesProgramsAndMissingOnes) {
    EXPECT_TRUE(workspace.openFile(path("guide.pdf")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), QUrl::fromLocalFile(dir.filePath(QStringLiteral("guide.pdf"))));
    EXPECT_FALSE(workspace.openFile(path("run.sh")));
    EXPECT_FALSE(workspace.openFile(path("missing.txt")));
    EXPECT_FALSE(workspace.openFile(""));
    // Still only the first file: none of the three refusals reached the opener.
    EXPECT_EQ(opened.size(), 1);

    workspace.setUrlOpener([](const QUrl&) { return false; });
    EXPECT_FALSE(workspace.openFile(path("notes.txt"))) << "the desktop's failure is answered";
}

TEST_F(DesktopWorkspaceTest, RevealAsksTheFileManagerAndElseOpensTheFolder) {
    EXPECT_TRUE(workspace.revealFile(path("notes.txt")));
    EXPECT_EQ(revealed, QList<QUrl>{QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt")))});
    // When the file manager answers, the folder must not be opened as well.
    EXPECT_TRUE(opened.isEmpty());

    fileManagerAnswers = false;
    EXPECT_TRUE(workspace.revealFile(path("notes.txt")));
    // The fallback opens the folder that contains the file, not the file itself.
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});

    // Also the second call asked the file manager first and was recorded, so the list is emptied
    // before the missing file is tried.
    revealed.clear();
    EXPECT_FALSE(workspace.revealFile(path("missing.txt")));
    EXPECT_TRUE(revealed.isEmpty());
}
