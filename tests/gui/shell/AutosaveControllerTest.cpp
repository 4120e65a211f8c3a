/*
 * Checks how AutosaveController protects a document: timed saves, a journal of unsaved changes in
 * between, and a question when another program changes the same file. The fixture saves a
 * three-note document, and a controller built on it reacts to edits and file changes while the
 * test lets the event loop run. Results are read back from disk, from the journal folder and from
 * the recorded alerts, not just from the controller. Alert sheets stay open until a test completes
 * them, so the state during the user's decision can be examined.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <filesystem>

#include "core/storage/DocumentBackups.h"
#include "gui/shell/AutosaveController.h"
#include "tests/core/storage/SaveTestSupport.h"
#include "tests/gui/shell/ShellTestSupport.h"

using namespace quillet;
using namespace quillet::gui;
using quillet::testing::DocumentServices;
using quillet::testing::fillDocument;
using quillet::testing::firstTitle;

namespace {

class AutosaveControllerTest : public ::testing::Test {
  protected:
    // Gives every test a saved file with three notes, the first titled "Mine". EXPECT is used
    // because the fatal ASSERT macros cannot return from a constructor. Sheets are held back here
    // so that they wait for runPendingSheets.
    AutosaveControllerTest() {
        fillDocument(*doc, 3, 10, "Mine");
        doc->document().setBackups(&backups);
        EXPECT_TRUE(doc->document().saveToFile(path));
        alerts.completeSheetsImmediately = false;
    }

    std::unique_ptr<AutosaveController> makeController() {
        return std::make_unique<AutosaveController>(*doc, journal.get(), alerts, panels, delays);
    }
    // Changes the first note directly and then reports the edit, because the controller is told of
    // changes through markEdited. firstTitle later finds this same title in the file.
    void retitle(DocumentSession& d, const std::string& title) {
        d.document().notes.front()->set(key::name, Value::string(title));
        d.markEdited();
    }
    // Another program writes its version of the file.
    void writeTheirs(const std::string& title) {
        // Uses separate services and a separate document, so the tested document learns of the
        // change only through the file. It writes two notes instead of three, which lets a test
        // recognise a reload by the note count as well as the title.
        DocumentServices other;
        auto theirs = other.makeDocument();
        fillDocument(*theirs, 2, 10, title);
        ASSERT_TRUE(theirs->document().saveToFile(path, SaveOptions{.force = true}));
    }
    // Looks for the file itself, so a journal name without a file does not count. An empty name
    // means there is no journal, and testing it first avoids looking for a file with no name.
    bool journalWritten(const AutosaveController& c) const {
        return !c.journalName().empty() &&
               QFile::exists(QString::fromStdString(journal->folder() + "/" + c.journalName() + ".journal"));
    }

    // Later members depend on earlier ones: the paths come from home, and doc comes from services.
    // They are destroyed in reverse, so the document goes before the services that made it.
    test::PrivateHome home;
    std::string path = home.file("Notes.quilx");
    DocumentServices services;
    std::unique_ptr<DocumentSession> doc = services.makeDocument();
    DocumentBackups backups{home.file("backups")};
    std::unique_ptr<EditJournal> journal = std::make_unique<EditJournal>(home.file("journal"));
    HeadlessAlertPresenter alerts;
    HeadlessPanelPresenter panels;
    // In milliseconds, short enough for quick tests. The journal delay must stay well below the
    // save delay, or the save would come first and no journal could be seen in between.
    AutosaveController::Delays delays{.saveMs = 400, .journalMs = 100, .settleMs = 50};
};

}  // namespace

TEST_F(AutosaveControllerTest, SavesOnceAfterTheLastChangeAndJournalsInBetween) {
    auto controller = makeController();
    QSignalSpy saved(controller.get(), &AutosaveController::saved);
    // Five edits about 20 ms apart take roughly 100 ms, well under the 400 ms save delay. Each one
    // restarts that delay, so the save falls due about 400 ms after "Edited 4".
    for (int i = 0; i < 5; ++i) {
        retitle(*doc, "Edited " + std::to_string(i));
        QTest::qWait(20);
    }
    EXPECT_EQ(saved.count(), 0) << "changes keep coming: no save yet";
    EXPECT_EQ(firstTitle(path), "Mine");
    ASSERT_TRUE(QTest::qWaitFor([&] { return journalWritten(*controller); }, 5000));

    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() > 0; }, 5000));
    EXPECT_EQ(saved.count(), 1);
    EXPECT_EQ(firstTitle(path), "Edited 4");
    EXPECT_FALSE(doc->document().isDocumentEdited());
    EXPECT_FALSE(journalWritten(*controller)) << "a save discards the journal";
    // One save replaced one earlier version, the "Mine" file from the fixture, so exactly one
    // backup exists.
    ASSERT_EQ(backups.backupsOf(path).size(), 1u);
}

TEST_F(AutosaveControllerTest, UnsavedUntitledChangesAreJournaledAtSessionEndAndRecoverable) {
    auto untitled = services.makeDocument();
    fillDocument(*untitled, 2, 10, "Draft");
    AutosaveController controller(*untitled, journal.get(), alerts, panels, delays);
    controller.setDisplayName("Untitled 2");
    retitle(*untitled, "Draft edited");
    // An untitled document has no file to save to, so flush can keep its changes only by writing
    // the journal.
    controller.flush();
    EXPECT_TRUE(journalWritten(controller));

    journal.reset();  // the session ends without a save
    // A second journal object on the same folder plays the next session. It lists only what an
    // ended session left behind, which is why the first one is destroyed beforehand.
    EditJournal next(home.file("journal"));
    const auto left = next.recoverable();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].displayName, "Untitled 2");
    JournalContent content;
    std::string error;
    ASSERT_TRUE(EditJournal::read(left[0], content, error)) << error;
    auto recovered = services.makeDocument();
    ASSERT_TRUE(EditJournal::recoverInto(recovered->document(), content));
    EXPECT_EQ(recovered->document().notes.front()->stringForKey(key::name), "Draft edited");
}

TEST_F(AutosaveControllerTest, AnotherProgramsVersionLoadsWhenThereAreNoLocalChanges) {
    auto controller = makeController();
    QSignalSpy reloaded(controller.get(), &AutosaveController::reloaded);
    writeTheirs("Theirs");
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.count() == 1; }, 5000));
    EXPECT_EQ(doc->document().notes.front()->stringForKey(key::name), "Theirs");
    // The other version has two notes where this document had three, so the whole content was
    // replaced and not just the first title.
    EXPECT_EQ(doc->document().notes.size(), 2u);
    EXPECT_FALSE(doc->document().isDocumentEdited());
    EXPECT_TRUE(alerts.shown().empty());
}

// Runs the same conflict once for each button. Keep Mine puts the local text in the file, Load
// Theirs drops it, and Save Mine As Copy loads the other version after writing the local text to
// the copy.
TEST_F(AutosaveControllerTest, WithLocalChangesTheUserChoosesAndNothingIsLost) {
    const std::string copy = home.file("Notes (mine).quilx");
    struct Case {
        AlertAnswer answer;
        const char* fileAfter;      // what the document's file holds
        const char* documentAfter;  // what the window shows
        bool copyWritten;
    };
    for (const Case& c : {Case{AlertAnswer::First, "Mine edited", "Mine edited", false},
                          Case{AlertAnswer::Second, "Theirs", "Theirs", false},
                          Case{AlertAnswer::Third, "Theirs", "Theirs", true}}) {
        SCOPED_TRACE(buttonIndex(c.answer));
        // Starts each round without a copy, so finding one afterwards proves that this round's
        // answer wrote it.
        QFile::remove(QString::fromStdString(copy));
        alerts.clear();
        // The previous round's controller has already gone out of scope, so replacing the document
        // leaves no controller attached to the old one.
        doc = services.makeDocument();
        fillDocument(*doc, 3, 10, "Mine");
        doc->document().setBackups(&backups);
        // Forced, because the file on disk still holds the previous round's result, which this new
        // document has never read.
        ASSERT_TRUE(doc->document().saveToFile(path, SaveOptions{.force = true}));
        alerts.scriptAnswers({c.answer});
        panels.scriptSaveAnswers({copy});
        auto controller = makeController();

        // Both changes are made before the event loop runs again. The controller therefore meets
        // the changed file while it already has a local edit, and has to ask instead of reloading.
        retitle(*doc, "Mine edited");
        writeTheirs("Theirs");
        ASSERT_TRUE(QTest::qWaitFor([&] { return alerts.shown().size() == 1; }, 5000));
        const AlertRequest& asked = alerts.shown()[0].alert;
        EXPECT_NE(asked.messageText.find("was changed by another program"), std::string::npos);
        EXPECT_EQ(asked.buttons,
                  (std::vector<std::string>{"Keep Mine", "Load Theirs", "Save Mine As Copy\u2026"}));
        EXPECT_EQ(firstTitle(path), "Theirs") << "nothing replaced while the user decides";
        EXPECT_TRUE(journalWritten(*controller)) << "the local changes are safe meanwhile";

        // Delivers the scripted answer. Everything checked above describes the time while the
        // question was still open.
        alerts.runPendingSheets();
        EXPECT_EQ(firstTitle(path), c.fileAfter);
        EXPECT_EQ(doc->document().notes.front()->stringForKey(key::name), c.documentAfter);
        EXPECT_FALSE(doc->document().isDocumentEdited());
        // For a file that does not exist firstTitle gives no value, so the first two answers also
        // prove that no copy was made.
        EXPECT_EQ(firstTitle(copy), c.copyWritten ? std::optional<std::string>("Mine edited") : std::nullopt);
        if (c.answer == AlertAnswer::First) {
            const auto kept = backups.backupsOf(path);
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(firstTitle(kept.front().path), "Theirs") << "the other version stays among the backups";
        }
        // Waits 3 × 50 = 150 ms, three settle periods, so that a late notice about the
        // controller's own write would have time to raise a second alert.
        QTest::qWait(delays.settleMs * 3);
        EXPECT_EQ(alerts.shown().size(), 1u) << "our own save is not taken for another program's";
    }
}

TEST_F(AutosaveControllerTest, AChangeWhileASaveIsWrittenInTheBackgroundIsSavedToo) {
    auto controller = makeController();
    QSignalSpy saved(controller.get(), &AutosaveController::saved);
    retitle(*doc, "First");
    // The content is captured during this call and written by the background job. The title set
    // after it therefore cannot be part of the first save.
    controller->saveInBackground();
    ASSERT_TRUE(controller->backgroundJobRunning());
    retitle(*doc, "Second");  // after the snapshot was taken
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 1; }, 5000));
    EXPECT_EQ(firstTitle(path), "First");
    EXPECT_TRUE(doc->document().isDocumentEdited()) << "the second change is not on disk yet";
    // No one asks for this second save: the controller has to notice that the document is still
    // edited and schedule it by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return saved.count() == 2; }, 5000));
    EXPECT_EQ(firstTitle(path), "Second");
    EXPECT_FALSE(doc->document().isDocumentEdited());
    // A background save also has to refresh what the document remembers about its file. Otherwise
    // its own write would look like a change by another program.
    EXPECT_EQ(doc->document().fileStateOnDisk(), Document::DiskState::Unchanged)
        << "the document knows its new file";

    retitle(*doc, "Third");
    controller->saveInBackground();
    controller->flush();  // quitting waits for the job, then saves what is left
    EXPECT_FALSE(controller->backgroundJobRunning());
    EXPECT_EQ(firstTitle(path), "Third");
    EXPECT_FALSE(doc->document().isDocumentEdited());
}

TEST_F(AutosaveControllerTest, AnEditTheEditorStillHoldsGoesIntoTheSaveAndTheJournal) {
    auto controller = makeController();
    int commits = 0;
    // The callback runs before the content is captured, giving an editor the chance to hand over
    // text it still holds. Here it replaces "Typed", so finding the new title proves that it ran
    // in time.
    controller->setBeforeSnapshot([&] {
        ++commits;
        doc->document().notes.front()->set(key::name, Value::string("Held by the editor"));
    });
    retitle(*doc, "Typed");
    ASSERT_TRUE(controller->writeJournalNow());
    JournalContent content;
    std::string error;
    // The entry is put together by hand from the journal's file, its name and the document's path,
    // because the session is still running and has not left the journal to be recovered.
    ASSERT_TRUE(EditJournal::read({journal->folder() + "/" + controller->journalName() + ".journal",
                                   controller->journalName(),
                                   path,
                                   "",
                                   {}},
                                  content, error))
        << error;
    auto fromJournal = services.makeDocument();
    ASSERT_TRUE(EditJournal::recoverInto(fromJournal->document(), content));
    EXPECT_EQ(fromJournal->document().notes.front()->stringForKey(key::name), "Held by the editor");
    ASSERT_TRUE(controller->saveNow());
    EXPECT_EQ(firstTitle(path), "Held by the editor");
    // One call for the journal and one for the save: each captures the content anew, so each has
    // to ask the editor first.
    EXPECT_EQ(commits, 2);
}

TEST_F(AutosaveControllerTest, ASaveByTheWindowOrAnUndoToTheFileDropsTheJournal) {
    auto controller = makeController();
    struct Case {
        const char* how;
        std::function<void()> leaveEdited;
    };
    // Two ways to become unedited without the controller saving. The first is a save made directly
    // on the document; in the second, one Undone takes back the one change that retitle reported.
    const Case cases[] = {
        {"saved by the window",
         [&] {
             ASSERT_TRUE(doc->document().saveToFile(path));
             doc->document().updateChangeCount(ChangeType::Cleared);
         }},
        {"undone", [&] { doc->document().updateChangeCount(ChangeType::Undone); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        retitle(*doc, "Edited");
        ASSERT_TRUE(controller->writeJournalNow());
        // The journal has to exist at this point, or its absence after the change would prove
        // nothing.
        ASSERT_TRUE(journalWritten(*controller));
        c.leaveEdited();
        EXPECT_FALSE(doc->document().isDocumentEdited());
        EXPECT_FALSE(journalWritten(*controller));
    }
}

// The first journal write of a large document holds the typed note (and the notes' order), not a
// copy of the whole document, whether the window read the file, recovered edits of it from an
// earlier session or writes the journal at once (a quit, a failed save): a kill during it loses
// little, and it ends soon. (A size, not a time: the time follows from it; the benchmark times
// it at 20,000 notes.)
TEST_F(AutosaveControllerTest, TheFirstJournalWriteOfALargeDocumentHoldsOnlyTheChangedNote) {
    constexpr int kNotes = 4000;
    fillDocument(*doc, kNotes, 1200, "Big");
    ASSERT_TRUE(doc->document().saveToFile(path));
    const auto fileSize = static_cast<qint64>(std::filesystem::file_size(path));
    // The notes' order (four bytes a note) and the typed note; the whole document is ten times that.
    const qint64 small = kNotes * 4 + 16'000;
    // The limit is 4,000 × 4 + 16,000 = 32,000 bytes, so the file must exceed 320,000. Without
    // this margin, a journal holding the whole document might pass as small.
    ASSERT_GT(fileSize, 10 * small);
    // QFileInfo reports size 0 for a missing file, which would satisfy an upper limit alone. That
    // is why the size is also checked to be above 0 further down.
    const auto journalSize = [&](const AutosaveController& c) {
        return QFileInfo(QString::fromStdString(journal->folder() + "/" + c.journalName() + ".journal"))
            .size();
    };
    enum class Start { Opened, Recovered };
    for (const Start start : {Start::Opened, Start::Recovered}) {
        for (const bool inBackground : {true, false}) {
            SCOPED_TRACE(std::string(start == Start::Opened ? "opened" : "recovered") +
                         (inBackground ? ", timed write" : ", write at once"));
            auto opened = services.makeDocument();
            if (start == Start::Opened) {
                ASSERT_TRUE(opened->document().readFromFile(path).ok());
            } else {
                // The earlier session's journal held its one changed note.
                auto earlier = services.makeDocument();
                ASSERT_TRUE(earlier->document().readFromFile(path).ok());
                // Taken before the edit, so it matches the file on disk. journalArchive compares
                // the edited snapshot with it and leaves out the notes that are the same, listing
                // them in notesFromBase.
                const Value base = earlier->document().saveSnapshot();
                retitle(*earlier, "Typed before the crash");
                JournalContent content;
                content.documentPath = path;
                content.baseStamp = earlier->document().fileStamp();
                content.archive =
                    journalArchive(earlier->document().saveSnapshot(), &base, content.notesFromBase);
                ASSERT_FALSE(content.notesFromBase.empty());
                std::string error;
                ASSERT_TRUE(journal->write("earlier", content, error)) << error;
                JournalContent read;
                ASSERT_TRUE(EditJournal::read(
                    {journal->folder() + "/earlier.journal", "earlier", path, "", {}}, read, error))
                    << error;
                // The content has been read into memory, so this file can go. Left in place, it
                // would stay in the folder beside the tested controller's own journal.
                journal->discard("earlier");
                ASSERT_TRUE(EditJournal::recoverInto(opened->document(), read));
            }
            AutosaveController controller(*opened, journal.get(), alerts, panels, delays);
            if (start == Start::Recovered) {
                // Journaled at once when the window opens.
                ASSERT_FALSE(controller.journalName().empty());
                EXPECT_LT(journalSize(controller), small);
            }
            retitle(*opened, "Typed now");
            if (inBackground) {
                controller.journalInBackground();
                // The journal is written by another job, so its size means nothing until that job
                // has ended.
                controller.waitForBackgroundJob();
            } else {
                ASSERT_TRUE(controller.writeJournalNow());
            }
            ASSERT_FALSE(controller.journalName().empty());
            EXPECT_GT(journalSize(controller), 0);
            EXPECT_LT(journalSize(controller), small);

            // And it still gives back every note.
            JournalContent content;
            std::string error;
            ASSERT_TRUE(EditJournal::read({journal->folder() + "/" + controller.journalName() + ".journal",
                                           controller.journalName(),
                                           path,
                                           "",
                                           {}},
                                          content, error))
                << error;
            // Starts from an empty document. The journal holds little more than one note, so the
            // other 3,999 have to come from the saved file, which must not change during these
            // rounds.
            auto back = services.makeDocument();
            ASSERT_TRUE(EditJournal::recoverInto(back->document(), content));
            ASSERT_EQ(back->document().notes.size(), static_cast<std::size_t>(kNotes));
            EXPECT_EQ(back->document().notes.front()->stringForKey(key::name), "Typed now");
            EXPECT_EQ(back->document().notes.back()->stringForKey(key::name),
                      opened->document().notes.back()->stringForKey(key::name));
            // Removes the journal and marks the document unedited, so the controller leaves with
            // nothing to write and the next round starts with a clean folder.
            controller.discardJournal();
            opened->document().updateChangeCount(ChangeType::Cleared);
        }
    }
}
