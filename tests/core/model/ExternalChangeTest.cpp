/*
 * Checks what happens when a document's file is changed by another program while the document is
 * open. Each round saves a document, lets a second session overwrite the file, and then calls
 * documentFileChangedOnDisk, which reloads at once or asks the user, and reports its outcome
 * through a callback. Scripted alerts and panels stand in for the user. The tests compare the
 * title in the file with the one in the open document, and check whether edits are still pending.
 * The last test restores an earlier backup into an open document.
 */
#include "core/model/ExternalChange.h"
#include "core/storage/DocumentBackups.h"
#include "tests/core/storage/SaveTestSupport.h"

using namespace quillet;
using namespace quillet::testing;
namespace fs = std::filesystem;

namespace {

class ExternalChange : public SaveFolderTest {
  protected:
    std::string docPath() const { return (dir / "doc.quilx").string(); }
    // The document as this window has it, and the other program's save of "theirs".
    std::unique_ptr<DocumentSession> openThenChangedElsewhere(bool localEdits) {
        // Made from the fixture's services, which outlive the returned session and collect the
        // alerts that the tests count.
        auto mine = services.makeDocument();
        fillDocument(*mine, 2, 10, "base");
        EXPECT_TRUE(mine->document().saveToFile(docPath()));
        // The local edit gives the first note a title found in neither saved version, so the title
        // alone shows whose version survived.
        if (localEdits) {
            mine->document().notes.front()->set(key::name, Value::string("mine"));
            mine->markEdited();
        }
        // Separate services play the other program, so nothing it does appears among this window's
        // alerts. They are declared before the session made from them and so are destroyed after
        // it.
        DocumentServices other;
        auto theirs = other.makeDocument();
        fillDocument(*theirs, 3, 10, "theirs");
        EXPECT_TRUE(theirs->document().saveToFile(docPath(), SaveOptions{true, true}));
        return mine;
    }
    DocumentServices services;
};

// Without local edits the new file is loaded and nothing is asked. With edits the user has three
// choices, and the third leads on to a save panel that can be cancelled.
TEST_F(ExternalChange, WithAndWithoutLocalEdits) {
    struct Case {
        const char* name;
        bool localEdits;
        std::optional<AlertAnswer> answer;  // none: no question expected
        std::optional<std::string> savePanelAnswer;
        ExternalChangeOutcome outcome;
        const char* fileTitle;      // the first title of doc.quilx afterwards
        const char* documentTitle;  // of the open document
        bool copyWritten;
    };
    const std::string copy = (dir / "doc (my copy).quilx").string();
    // Keeping mine overwrites the file, loading theirs drops the edit, and saving a copy leaves
    // the other program's file alone and writes the edit elsewhere. Cancelling the panel changes
    // neither the file nor the document.
    const Case cases[] = {
        {"no edits", false, std::nullopt, std::nullopt, ExternalChangeOutcome::Reloaded, "theirs", "theirs",
         false},
        {"keep mine", true, AlertAnswer::First, std::nullopt, ExternalChangeOutcome::KeptMine, "mine", "mine",
         false},
        {"load theirs", true, AlertAnswer::Second, std::nullopt, ExternalChangeOutcome::LoadedTheirs,
         "theirs", "theirs", false},
        {"save a copy", true, AlertAnswer::Third, copy, ExternalChangeOutcome::SavedCopy, "theirs", "mine",
         true},
        {"copy cancelled", true, AlertAnswer::Third, std::nullopt, ExternalChangeOutcome::Cancelled, "theirs",
         "mine", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An earlier case may have written the copy; removing it makes the check for its existence
        // speak for this case alone.
        fs::remove(copy);
        // The alerts are shared by all the cases, so old ones would spoil the count of questions
        // asked.
        services.alerts.clear();
        services.alerts.scriptAnswers(c.answer ? std::vector{*c.answer} : std::vector<AlertAnswer>{});
        HeadlessPanelPresenter panels;
        // An empty answer stands for a cancelled save panel.
        panels.scriptSaveAnswers({c.savePanelAnswer});
        // Declared after the panels, so the document is destroyed first and never holds a pointer
        // to panels that are gone.
        auto doc = openThenChangedElsewhere(c.localEdits);
        doc->setPanels(&panels);
        // Starts empty, so the comparison below also fails if the callback has not run by the time
        // the call returns.
        std::optional<ExternalChangeOutcome> outcome;
        documentFileChangedOnDisk(*doc, [&](ExternalChangeOutcome o, const std::string&) { outcome = o; });
        EXPECT_EQ(outcome, c.outcome);
        EXPECT_EQ(services.alerts.shown().size(), c.answer ? 1u : 0u);
        if (c.answer) {
            EXPECT_EQ(services.alerts.shown()[0].alert.messageText,
                      "The document \u201cdoc.quilx\u201d was changed by another application");
            EXPECT_EQ(services.alerts.shown()[0].alert.buttons.size(), 3u);
        }
        EXPECT_EQ(firstTitle(docPath()), c.fileTitle);
        EXPECT_EQ(doc->document().notes.front()->stringForKey(key::name), c.documentTitle);
        EXPECT_EQ(fs::exists(copy), c.copyWritten);
        if (c.answer == AlertAnswer::Third && c.savePanelAnswer) {
            EXPECT_EQ(panels.savePanels()[0].options.nameFieldStringValue, "doc (my copy).quilx");
            EXPECT_EQ(doc->document().fileURL(), copy) << "the window now shows the copy";
        }
        // Every other outcome saves the edits or replaces them with the file's content, so only a
        // cancelled copy leaves the document edited.
        const bool stillEdited = c.outcome == ExternalChangeOutcome::Cancelled;
        EXPECT_EQ(doc->document().isDocumentEdited(), stillEdited);

        // A second call must find the matter settled. The cancelled case is left out because there
        // the file and the document still differ.
        if (!stillEdited) {
            documentFileChangedOnDisk(*doc,
                                      [&](ExternalChangeOutcome o, const std::string&) { outcome = o; });
            EXPECT_EQ(outcome, ExternalChangeOutcome::NothingChanged) << "asked only once";
        }
    }
}

TEST_F(ExternalChange, AFailedKeepMineSaysWhyAndKeepsTheEdits) {
    auto doc = openThenChangedElsewhere(true);
    services.alerts.scriptAnswers({AlertAnswer::First});
    fs::remove(docPath());
    fs::create_directory(docPath());  // the name is now a folder: the save must fail
    std::optional<ExternalChangeOutcome> outcome;
    std::string message;
    doc->document().setFileOrigin(docPath(), FileStamp{});  // still "changed" as seen by the document
    documentFileChangedOnDisk(*doc, [&](ExternalChangeOutcome o, const std::string& m) {
        outcome = o;
        message = m;
    });
    EXPECT_EQ(outcome, ExternalChangeOutcome::Failed);
    EXPECT_NE(message.find("doc.quilx"), std::string::npos);
    // The first alert is the question and the second reports the failed save. The count is
    // asserted because the next line reads the second entry.
    ASSERT_EQ(services.alerts.shown().size(), 2u);
    EXPECT_EQ(services.alerts.shown()[1].alert.messageText, "The document could not be saved");
    // The edits exist only in memory at this point, so a failed save must not clear the edited
    // mark.
    EXPECT_TRUE(doc->document().isDocumentEdited());
}

// Restoring a backup changes the open document only. The file on disk stays as it was until the
// next save, so the restored state counts as an unsaved edit.
TEST_F(ExternalChange, ABackupRestoresAsAnEdit) {
    // Declared before the document, which holds a pointer to it, and so destroyed after it.
    DocumentBackups backups((dir / "backups").string());
    auto doc = services.makeDocument();
    doc->document().setBackups(&backups);
    fillDocument(*doc, 1, 10, "first");
    ASSERT_TRUE(doc->document().saveToFile(docPath()));
    fillDocument(*doc, 2, 10, "second");
    ASSERT_TRUE(doc->document().saveToFile(docPath()));
    auto entries = backups.backupsOf(docPath());
    // The first save had no earlier file to keep. The second one put the "first" version aside,
    // which makes one backup.
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(DocumentBackups::restoreInto(doc->document(), entries[0]));
    EXPECT_EQ(doc->document().notes.front()->stringForKey(key::name), "first");
    EXPECT_TRUE(doc->document().isDocumentEdited());
    // The restore must not make the document believe that another program has changed its file, or
    // the save below would meet a conflict.
    EXPECT_EQ(doc->document().fileStateOnDisk(), Document::DiskState::Unchanged)
        << "still the document's own file";
    ASSERT_TRUE(doc->document().saveToFile(docPath()));
    EXPECT_EQ(firstTitle(docPath()), "first");
}

}  // namespace
