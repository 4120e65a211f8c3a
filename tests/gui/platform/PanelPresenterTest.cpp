/*
 * Drives the open and save panels through real Qt file dialogs, without a user. Each test fills in
 * the options, starts a panel, finds the visible dialog among the top-level widgets, and types,
 * clicks or rejects as a person would. Sheets answer through a callback that stores the result in
 * a local, while the blocking panel is answered by a timer queued beforehand. The fixture supplies
 * a temporary folder with three empty files and a parent window registered under a handle. Dialogs
 * are flushed between rounds so that a lookup finds the current one.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>

#include "gui/platform/FileDialogPanels.h"
#include "gui/platform/WindowHandles.h"
#include "tests/gui/platform/TopLevel.h"

using namespace quillet;
using namespace quillet::gui;
using quillet::gui::test::flushDeletes;
using quillet::gui::test::visibleTopLevel;

namespace {

class Panels : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.quilx", "b.quilx", "notes.txt"}) {
            QFile f(dir.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        // With native dialogs the lookups below would find no Qt child widgets to type into, so
        // Qt's own dialog is asked for.
        presenter.setUseNativeDialogs(false);
        window.show();
        // Only the address of `handle` matters, as the key that stands for the window; its value
        // is not used.
        WindowHandles::add(&handle, &window);
    }
    void TearDown() override {
        // A test that stopped at a failed assertion can leave its dialog open. It is deleted here
        // so that the next test does not pick it up.
        if (auto* d = visibleTopLevel<QFileDialog>()) delete d;
        flushDeletes();
    }

    std::string path(const char* name) const { return dir.filePath(QString::fromLatin1(name)).toStdString(); }

    // Types `text` (none: keeps the name shown) into the dialog's file name field and presses Return.
    static void enterAndAccept(QFileDialog& dialog, const QString& text = {}) {
        // The object name Qt gives the name field in its own file dialog.
        auto* edit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A failed assertion leaves only this helper, not the test that called it; the caller
        // notices through its own check of the result.
        ASSERT_NE(edit, nullptr);
        if (!text.isEmpty()) edit->setText(text);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    QTemporaryDir dir;
    QWidget window;
    int handle = 0;
    FileDialogPanels presenter;
};

}  // namespace

// Extensions of the same kind share one filter and repeats are dropped, so txt, text, txt gives a
// single entry. Two kinds get a combined filter in front, and an extension without a known
// description is named by its capitals, as with md. No types means no filters.
TEST(PanelFilters, AllowedTypesBecomeNameFilters) {
    struct Case {
        std::vector<std::string> types;
        QStringList filters;
    };
    const Case cases[] = {
        {{}, {}},
        {{"quilx"}, {"Quillet documents (*.quilx)"}},
        {{"txt", "text", "txt"}, {"Text documents (*.txt *.text)"}},
        {{"txt", "rtf"},
         {"All supported files (*.txt *.rtf)", "Text documents (*.txt)", "Rich text documents (*.rtf)"}},
        {{"md"}, {"MD files (*.md)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileDialogPanels::nameFiltersForTypes(c.types), c.filters)
            << c.filters.join(u';').toStdString();
}

TEST_F(Panels, OpenSheetAnswersTheChosenFileWithoutBlocking) {
    OpenPanelOptions o;
    o.title = "Open";
    o.prompt = "Add";
    o.directory = dir.path().toStdString();
    o.allowedFileTypes = {"quilx"};
    // Two layers of optional: the outer one is set once the callback has run, the inner one is
    // empty when the user cancelled.
    std::optional<PanelPresenter::OpenResult> got;
    presenter.beginOpenSheet(o, &handle, [&](PanelPresenter::OpenResult r) { got = std::move(r); });
    // The call must come back before there is any answer, otherwise it would have blocked.
    EXPECT_FALSE(got);

    QFileDialog* d = visibleTopLevel<QFileDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->parentWidget(), &window);
    EXPECT_EQ(d->windowModality(), Qt::WindowModal);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Open"));
    EXPECT_EQ(d->labelText(QFileDialog::Accept), QStringLiteral("Add"));
    EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("Quillet documents (*.quilx)")});
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFile);
    // Canonical paths are compared because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QDir(d->directory()).canonicalPath(), QDir(dir.path()).canonicalPath());

    enterAndAccept(*d, QStringLiteral("b.quilx"));
    ASSERT_TRUE(got);
    ASSERT_TRUE(*got);
    EXPECT_EQ(**got, std::vector<std::string>{path("b.quilx")});
}

TEST_F(Panels, OpenSheetTakesSeveralFilesWhenAskedAndCancelAnswersNone) {
    OpenPanelOptions o;
    o.message = "Choose the notes to import";
    o.directory = dir.path().toStdString();
    o.allowsMultipleSelection = true;
    std::optional<PanelPresenter::OpenResult> got;
    presenter.beginOpenSheet(o, &handle, [&](PanelPresenter::OpenResult r) { got = std::move(r); });
    QFileDialog* d = visibleTopLevel<QFileDialog>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->fileMode(), QFileDialog::ExistingFiles);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Choose the notes to import"))
        << "the message, without a title";
    // Several names go into the field with each one in quotes, the form Qt's dialog splits into
    // separate files.
    enterAndAccept(*d, QStringLiteral("\"a.quilx\" \"notes.txt\""));
    ASSERT_TRUE(got && *got);
    auto paths = **got;
    // The order in which the dialog reports the selection is not what is tested, so it is made
    // fixed.
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (std::vector<std::string>{path("a.quilx"), path("notes.txt")}));
    flushDeletes();

    got.reset();
    presenter.beginOpenSheet(o, &handle, [&](PanelPresenter::OpenResult r) { got = std::move(r); });
    d = visibleTopLevel<QFileDialog>();
    ASSERT_NE(d, nullptr);
    // Cancelling has to call back as well: `got` is set, but holds no files.
    d->reject();
    ASSERT_TRUE(got);
    EXPECT_FALSE(*got);
}

TEST_F(Panels, OpeningAnRtfdBundleChoosesIt) {
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("letter.rtfd")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("folder")));
    // On disk a bundle is a directory, which the dialog would normally enter. It is chosen only if
    // it is an rtfd and the allowed types are empty or include that extension; in the other cases
    // the dialog stays open, moves into the directory and gives no answer.
    struct Case {
        std::vector<std::string> types;
        const char* typed;
        bool chosen;
    };
    const Case cases[] = {
        {{}, "letter.rtfd", true},
        {{"rtf", "rtfd"}, "letter.rtfd", true},
        {{}, "folder", false},            // an ordinary folder is only opened
        {{"txt"}, "letter.rtfd", false},  // not a type this panel takes
    };
    for (const auto& c : cases) {
        OpenPanelOptions o;
        o.directory = dir.path().toStdString();
        o.allowedFileTypes = c.types;
        std::optional<PanelPresenter::OpenResult> got;
        presenter.beginOpenSheet(o, &handle, [&](PanelPresenter::OpenResult r) { got = std::move(r); });
        QFileDialog* d = visibleTopLevel<QFileDialog>();
        ASSERT_NE(d, nullptr);
        enterAndAccept(*d, QString::fromLatin1(c.typed));
        if (c.chosen) {
            ASSERT_TRUE(got && *got) << c.typed;
            EXPECT_EQ(**got, std::vector<std::string>{path(c.typed)});
        } else {
            EXPECT_FALSE(got) << c.typed;
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(QDir(d->directory()).dirName(), QString::fromLatin1(c.typed));
            // The callback refers to this round's `got`, so the dialog is ended before that
            // variable goes out of scope.
            d->reject();
        }
        flushDeletes();
    }

    // Double-clicking the bundle in the file list chooses it too.
    OpenPanelOptions o;
    o.directory = dir.path().toStdString();
    std::optional<PanelPresenter::OpenResult> got;
    presenter.beginOpenSheet(o, &handle, [&](PanelPresenter::OpenResult r) { got = std::move(r); });
    QFileDialog* d = visibleTopLevel<QFileDialog>();
    ASSERT_NE(d, nullptr);
    auto* list = d->findChild<QListView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    QModelIndex bundle;
    // The dialog's file model fills in the background, so the rows are searched again until the
    // bundle appears.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            QModelIndex i = list->model()->index(row, 0, list->rootIndex());
            if (i.data().toString() == QStringLiteral("letter.rtfd")) bundle = i;
        }
        return bundle.isValid();
    }));
    // visualRect gives viewport coordinates, which is why the mouse events below go to the
    // viewport and not to the list.
    const QPoint at = list->visualRect(bundle).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    ASSERT_TRUE(got && *got);
    EXPECT_EQ(**got, std::vector<std::string>{path("letter.rtfd")});
}

TEST_F(Panels, SaveSheetProposesTheNameAndAddsTheAllowedExtension) {
    struct Case {
        std::vector<std::string> types;
        QString typed;  // empty: keep the proposed name
        const char* expected;
    };
    // An empty `typed` accepts the proposed name. A name without an extension gets the allowed
    // one, so joined becomes joined.txt, but joined.text stays as typed and does not turn into
    // joined.text.txt.
    const Case cases[] = {
        {{}, {}, "Untitled.txt"},
        {{"txt"}, QStringLiteral("joined"), "joined.txt"},
        {{"txt"}, QStringLiteral("joined.text"), "joined.text"},
    };
    for (const auto& c : cases) {
        SavePanelOptions o;
        o.directory = dir.path().toStdString();
        o.nameFieldStringValue = "Untitled.txt";
        o.allowedFileTypes = c.types;
        std::optional<PanelPresenter::SaveResult> got;
        presenter.beginSaveSheet(o, &handle, [&](PanelPresenter::SaveResult r) { got = std::move(r); });
        QFileDialog* d = visibleTopLevel<QFileDialog>();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
        auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        // Checked before anything is typed, since setText would hide a missing proposal.
        EXPECT_EQ(edit->text(), QStringLiteral("Untitled.txt"));
        enterAndAccept(*d, c.typed);
        ASSERT_TRUE(got && *got) << c.expected;
        EXPECT_EQ(**got, path(c.expected));
        flushDeletes();
    }
}

TEST_F(Panels, RunOpenPanelBlocksUntilChosen) {
    OpenPanelOptions o;
    o.directory = dir.path().toStdString();
    bool modal = false;
    // Queued before the blocking call, so it fires inside the event loop that the panel runs.
    // Nothing after runOpenPanel could answer the dialog, because that line is not reached until
    // it closes.
    QTimer::singleShot(0, [&] {
        QFileDialog* d = visibleTopLevel<QFileDialog>();
        if (!d) return;
        // There is no owner window in this call, so the dialog has to block the whole application
        // and not one window.
        modal = d->windowModality() == Qt::ApplicationModal;
        enterAndAccept(*d, QStringLiteral("notes.txt"));
    });
    auto r = presenter.runOpenPanel(o);
    EXPECT_TRUE(modal);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, std::vector<std::string>{path("notes.txt")});
}
