#include "core/model/DocumentLifecycle.h"

#include <sys/resource.h>

#include "core/platform/FileSystem.h"
#include "core/storage/DocumentBackups.h"
#include "core/window/SaveProblemNotice.h"
#include "tests/core/storage/SaveTestSupport.h"

using namespace quillet;
using namespace quillet::testing;
namespace fs = std::filesystem;

namespace {

// What the window would hear.
struct Heard : DocumentLifecycleListener {
    void problem(const SaveProblem& p) override { problems.push_back(p); }
    void journalWritten() override { ++journals; }
    void saved(const std::string& path) override { savedTo.push_back(path); }
    void reloaded() override { ++reloads; }
    std::vector<SaveProblem> problems;
    std::vector<std::string> savedTo;
    int journals = 0;
    int reloads = 0;
};

class DocumentLifecycleTest : public SaveFolderTest {
  protected:
    void SetUp() override {
        SaveFolderTest::SetUp();
        journal = std::make_unique<EditJournal>((dir / "journal").string());
        backups = std::make_unique<DocumentBackups>((dir / "backups").string());
        doc = services.makeDocument();
        fillDocument(*doc, 3, 10, "Mine");
        doc->document().setBackups(backups.get());
        ASSERT_TRUE(doc->document().saveToFile(path()));
        services.alerts.completeSheetsImmediately = false;
    }
    void TearDown() override {
        lifecycle.reset();
        SaveFolderTest::TearDown();
    }

    std::string path() const { return (dir / "Notes.quilx").string(); }
    DocumentLifecycle& make(DocumentSession& session) {
        lifecycle = std::make_unique<DocumentLifecycle>(
            session, DocumentLifecycle::Services{services.mainQueue, clock, watcher, services.alerts, panels,
                                                 journal.get()});
        lifecycle->setListener(&heard);
        return *lifecycle;
    }
    DocumentLifecycle& make() { return make(*doc); }
    static void retitle(DocumentSession& d, const std::string& title) {
        d.document().notes.front()->set(key::name, Value::string(title));
        d.markEdited();
    }
    // The results the worker posts, taken on this thread as the event loop would.
    void settle() {
        while (lifecycle->busy()) {
            services.mainQueue.waitForTask(5);
            services.mainQueue.drain();
        }
        services.mainQueue.drain();
    }
    // Time passes: timers fire, and the jobs they start end.
    void wait(double seconds) {
        const double step = 0.05;
        for (double t = 0; t < seconds; t += step) {
            services.mainQueue.advance(step);
            settle();
        }
    }
    // Another program writes its version of the file, and the watcher sees it.
    void writeTheirs(const std::string& title, int notes = 2) {
        DocumentServices elsewhere;
        auto theirs = elsewhere.makeDocument();
        fillDocument(*theirs, notes, 10, title);
        ASSERT_TRUE(theirs->document().saveToFile(path(), SaveOptions{.force = true}));
        watcher.fileChanged(path());
    }
    std::string journalFile() const {
        return journal->folder() + "/" + lifecycle->journalName() + ".journal";
    }
    bool journalWritten() const { return !lifecycle->journalName().empty() && fs::exists(journalFile()); }
    // The journal as the next start reads it.
    std::unique_ptr<DocumentSession> recovered() {
        JournalContent content;
        std::string error;
        EXPECT_TRUE(
            EditJournal::read({journalFile(), lifecycle->journalName(), path(), "", {}}, content, error))
            << error;
        auto back = services.makeDocument();
        EXPECT_TRUE(EditJournal::recoverInto(back->document(), content));
        return back;
    }

    DocumentServices services;
    FixedClock clock{Date{800000000.0}};
    HeadlessFileWatcher watcher;
    HeadlessPanelPresenter panels;
    std::unique_ptr<DocumentBackups> backups;
    std::unique_ptr<EditJournal> journal;
    std::unique_ptr<DocumentSession> doc;
    std::unique_ptr<DocumentSession> other;  // a second document, for a life cycle of its own
    Heard heard;
    std::unique_ptr<DocumentLifecycle> lifecycle;
};

TEST_F(DocumentLifecycleTest, SavesOnceAfterTheLastChangeAndJournalsWithinASecond) {
    make();
    for (int i = 0; i < 5; ++i) {
        retitle(*doc, "Edited " + std::to_string(i));
        wait(0.3);
        if (i == 3) {
            EXPECT_TRUE(journalWritten()) << "a second after the first change, typing goes on";
        }
    }
    wait(1.0);
    EXPECT_EQ(recovered()->document().notes.front()->stringForKey(key::name), "Edited 4")
        << "at most a second behind";
    EXPECT_TRUE(heard.savedTo.empty()) << "five seconds after the last change, not yet";
    EXPECT_EQ(firstTitle(path()), "Mine");

    wait(4.1);
    EXPECT_EQ(heard.savedTo, std::vector<std::string>{path()});
    EXPECT_EQ(firstTitle(path()), "Edited 4");
    EXPECT_FALSE(doc->document().isDocumentEdited());
    EXPECT_FALSE(journalWritten()) << "a save discards the journal";
    EXPECT_EQ(backups->backupsOf(path()).size(), 1u);
    EXPECT_EQ(services.mainQueue.pendingTimers(), 0u);
}

// Save takes the snapshot and hands the writing to the worker: the document goes on changing
// meanwhile, and what changed after the snapshot is in the next save.
TEST_F(DocumentLifecycleTest, ChangesDuringASaveGoIntoTheNextOne) {
    make();
    retitle(*doc, "First");
    std::optional<bool> firstSaved;
    lifecycle->save([&](bool ok) { firstSaved = ok; });
    ASSERT_TRUE(lifecycle->busy()) << "Save returns before the file is written";
    retitle(*doc, "Second");  // after the snapshot
    EXPECT_FALSE(firstSaved);
    settle();
    EXPECT_EQ(firstSaved, true);
    EXPECT_EQ(firstTitle(path()), "First");
    EXPECT_TRUE(doc->document().isDocumentEdited()) << "the second change is not on disk yet";
    EXPECT_EQ(doc->document().fileStateOnDisk(), Document::DiskState::Unchanged) << "it knows its new file";
    wait(1.1);
    EXPECT_EQ(recovered()->document().notes.front()->stringForKey(key::name), "Second")
        << "the journal keeps it until the next save";

    // Two saves asked for while one runs are one save after it, and both hear of it.
    retitle(*doc, "Third");
    lifecycle->saveInBackground();
    int heardOf = 0;
    lifecycle->save([&](bool ok) { heardOf += ok; });
    retitle(*doc, "Fourth");
    lifecycle->save([&](bool ok) { heardOf += ok; });
    settle();
    EXPECT_EQ(heardOf, 2);
    EXPECT_EQ(firstTitle(path()), "Fourth");
    EXPECT_FALSE(doc->document().isDocumentEdited());
}

// Closing waits for the save being written, then saves what came after it; a document without a
// file keeps its edits in the journal for the window's question.
TEST_F(DocumentLifecycleTest, ClosingWaitsForTheRunningSaveAndSavesTheRest) {
    make();
    retitle(*doc, "Timed");
    lifecycle->saveInBackground();
    ASSERT_TRUE(lifecycle->busy());
    retitle(*doc, "After the snapshot");
    bool ready = false;
    lifecycle->prepareToClose([&] { ready = true; });
    EXPECT_FALSE(ready) << "not under a running save";
    settle();
    EXPECT_TRUE(ready);
    EXPECT_EQ(firstTitle(path()), "After the snapshot");
    EXPECT_FALSE(doc->document().isDocumentEdited());

    lifecycle.reset();
    other = services.makeDocument();
    DocumentSession* untitled = other.get();
    fillDocument(*untitled, 2, 10, "Draft");
    make(*untitled).setDisplayName("Untitled 2");
    retitle(*untitled, "Draft edited");
    ready = false;
    lifecycle->prepareToClose([&] { ready = true; });
    settle();
    EXPECT_TRUE(ready);
    EXPECT_TRUE(untitled->document().isDocumentEdited()) << "the window asks about it";
    ASSERT_TRUE(journalWritten());

    journal.reset();  // the session ends without a save
    EditJournal next((dir / "journal").string());
    const auto left = next.recoverable();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].displayName, "Untitled 2");
}

TEST_F(DocumentLifecycleTest, AnotherProgramsVersionLoadsWhenThereAreNoLocalChanges) {
    make();
    writeTheirs("Theirs");
    EXPECT_EQ(heard.reloads, 0) << "the change settles first";
    wait(0.3);
    EXPECT_EQ(heard.reloads, 1);
    EXPECT_EQ(doc->document().notes.front()->stringForKey(key::name), "Theirs");
    EXPECT_EQ(doc->document().notes.size(), 2u);
    EXPECT_FALSE(doc->document().isDocumentEdited());
    EXPECT_TRUE(services.alerts.shown().empty());
}

// One question, in one wording, whether the watcher or a save found the other version.
TEST_F(DocumentLifecycleTest, WithLocalChangesTheUserChoosesAndNothingIsLost) {
    const std::string copy = (dir / "Notes (mine).quilx").string();
    struct Case {
        AlertAnswer answer;
        bool foundBySave;
        const char* fileAfter;      // what the document's file holds
        const char* documentAfter;  // what the window shows
        bool copyWritten;
    };
    for (const Case& c : {Case{AlertAnswer::First, false, "Mine edited", "Mine edited", false},
                          Case{AlertAnswer::Second, true, "Theirs", "Theirs", false},
                          Case{AlertAnswer::Third, false, "Theirs", "Theirs", true}}) {
        SCOPED_TRACE(std::to_string(buttonIndex(c.answer)) +
                     (c.foundBySave ? " by Save" : " by the watcher"));
        lifecycle.reset();
        fs::remove(copy);
        services.alerts.clear();
        doc = services.makeDocument();
        fillDocument(*doc, 3, 10, "Mine");
        doc->document().setBackups(backups.get());
        ASSERT_TRUE(doc->document().saveToFile(path(), SaveOptions{.force = true}));
        services.alerts.scriptAnswers({c.answer});
        panels.scriptSaveAnswers({copy});
        make();

        retitle(*doc, "Mine edited");
        writeTheirs("Theirs");
        if (c.foundBySave) {
            lifecycle->save();
            settle();
        } else {
            wait(0.3);
        }
        ASSERT_EQ(services.alerts.shown().size(), 1u);
        const AlertRequest& asked = services.alerts.shown()[0].alert;
        EXPECT_EQ(asked.messageText, "\u201cNotes.quilx\u201d was changed by another program.");
        EXPECT_EQ(asked.message.source, std::string("\u201c%1\u201d was changed by another program."))
            << "through the catalog";
        EXPECT_EQ(asked.buttons,
                  (std::vector<std::string>{"Keep Mine", "Load Theirs", "Save Mine As Copy\u2026"}));
        EXPECT_EQ(firstTitle(path()), "Theirs") << "nothing replaced while the user decides";
        EXPECT_TRUE(journalWritten()) << "the local changes are safe meanwhile";

        services.alerts.runPendingSheets();
        settle();
        EXPECT_EQ(firstTitle(path()), c.fileAfter);
        EXPECT_EQ(doc->document().notes.front()->stringForKey(key::name), c.documentAfter);
        EXPECT_FALSE(doc->document().isDocumentEdited());
        EXPECT_EQ(firstTitle(copy), c.copyWritten ? std::optional<std::string>("Mine edited") : std::nullopt);
        if (c.answer == AlertAnswer::First) {
            const auto kept = backups->backupsOf(path());
            ASSERT_FALSE(kept.empty());
            EXPECT_EQ(firstTitle(kept.front().path), "Theirs") << "the other version stays among the backups";
        }
        watcher.fileChanged(path());  // what our own save looks like to the watcher
        wait(0.3);
        EXPECT_EQ(services.alerts.shown().size(), 1u) << "our own save is not taken for another program's";
    }
}

TEST_F(DocumentLifecycleTest, AnEditTheEditorStillHoldsGoesIntoTheSaveAndTheJournal) {
    make();
    int commits = 0;
    lifecycle->setBeforeSnapshot([&] {
        ++commits;
        doc->document().notes.front()->set(key::name, Value::string("Held by the editor"));
    });
    retitle(*doc, "Typed");
    ASSERT_TRUE(lifecycle->writeJournalNow());
    EXPECT_EQ(recovered()->document().notes.front()->stringForKey(key::name), "Held by the editor");
    lifecycle->save();
    settle();
    EXPECT_EQ(firstTitle(path()), "Held by the editor");
    EXPECT_GE(commits, 2);
}

TEST_F(DocumentLifecycleTest, AnUndoBackToTheFileDropsTheJournal) {
    make();
    retitle(*doc, "Edited");
    ASSERT_TRUE(lifecycle->writeJournalNow());
    ASSERT_TRUE(journalWritten());
    doc->document().updateChangeCount(ChangeType::Undone);
    EXPECT_FALSE(journalWritten());
    EXPECT_EQ(services.mainQueue.pendingTimers(), 0u) << "nothing left to save";
}

// The first journal write of a large document holds the typed note (and the notes' order), not a
// copy of the whole document, whether the window read the file or recovered edits of it from an
// earlier session, and whether the timer or a quit writes it: a kill during it loses little, and it
// ends soon. (A size, not a time: the time follows from it.)
TEST_F(DocumentLifecycleTest, TheFirstJournalWriteOfALargeDocumentHoldsOnlyTheChangedNote) {
    constexpr int kNotes = 4000;
    fillDocument(*doc, kNotes, 1200, "Big");
    ASSERT_TRUE(doc->document().saveToFile(path()));
    const auto fileSize = static_cast<std::int64_t>(fs::file_size(path()));
    // The notes' order (four bytes a note) and the typed note; the whole document is ten times that.
    const std::int64_t small = kNotes * 4 + 16'000;
    ASSERT_GT(fileSize, 10 * small);
    enum class Start { Opened, Recovered };
    for (const Start start : {Start::Opened, Start::Recovered}) {
        for (const bool timed : {true, false}) {
            SCOPED_TRACE(std::string(start == Start::Opened ? "opened" : "recovered") +
                         (timed ? ", timed write" : ", write at once"));
            lifecycle.reset();
            other = services.makeDocument();
            DocumentSession* opened = other.get();
            if (start == Start::Opened) {
                ASSERT_TRUE(opened->document().readFromFile(path()).ok());
            } else {
                // The earlier session's journal held its one changed note.
                auto earlier = services.makeDocument();
                ASSERT_TRUE(earlier->document().readFromFile(path()).ok());
                const Value base = earlier->document().saveSnapshot();
                retitle(*earlier, "Typed before the crash");
                JournalContent content;
                content.documentPath = path();
                content.baseStamp = earlier->document().fileStamp();
                content.baseHash = earlier->document().fileHash();
                content.archive =
                    journalArchive(earlier->document().saveSnapshot(), &base, content.notesFromBase);
                ASSERT_FALSE(content.notesFromBase.empty());
                std::string error;
                ASSERT_TRUE(journal->write("earlier", content, error)) << error;
                JournalContent read;
                ASSERT_TRUE(EditJournal::read(
                    {journal->folder() + "/earlier.journal", "earlier", path(), "", {}}, read, error))
                    << error;
                journal->discard("earlier");
                ASSERT_TRUE(EditJournal::recoverInto(opened->document(), read));
            }
            make(*opened);
            if (start == Start::Recovered) {
                settle();  // journaled at once when the window opens
                ASSERT_TRUE(journalWritten());
                EXPECT_LT(static_cast<std::int64_t>(fs::file_size(journalFile())), small);
            }
            retitle(*opened, "Typed now");
            if (timed) {
                wait(1.1);
            } else {
                ASSERT_TRUE(lifecycle->writeJournalNow());
            }
            ASSERT_TRUE(journalWritten());
            EXPECT_LT(static_cast<std::int64_t>(fs::file_size(journalFile())), small);

            // And it still gives back every note.
            auto back = recovered();
            ASSERT_EQ(back->document().notes.size(), static_cast<std::size_t>(kNotes));
            EXPECT_EQ(back->document().notes.front()->stringForKey(key::name), "Typed now");
            EXPECT_EQ(back->document().notes.back()->stringForKey(key::name),
                      opened->document().notes.back()->stringForKey(key::name));
            lifecycle->discardJournal();
            opened->document().updateChangeCount(ChangeType::Cleared);
            lifecycle.reset();
        }
    }
}

// Writes beyond `bytes` fail with EFBIG for as long as it lives, as under `prlimit --fsize`.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ignoreFileSizeLimitSignal();
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

  private:
    rlimit old_{};
};

// The file cannot be saved and no journal can be written either (the disk holding both is full,
// or both limits bite): the window hears of both, and its bar says both in one sentence, so that
// the user saves elsewhere before anything is lost.
TEST_F(DocumentLifecycleTest, AJournalThatCannotBeWrittenIsSaidBesideTheFailedSave) {
    fillDocument(*doc, 40, 200, "Mine");
    ASSERT_TRUE(doc->document().saveToFile(path()));
    make();
    SaveProblemNotice notice;
    {
        FileSizeLimit limit(1024);
        retitle(*doc, "Typed under the limit");
        wait(5.5);
    }
    std::set<SaveProblemKind> kinds;
    for (const SaveProblem& p : heard.problems) {
        kinds.insert(p.kind);
        notice.report(p);
    }
    EXPECT_EQ(kinds,
              (std::set<SaveProblemKind>{SaveProblemKind::SaveFailed, SaveProblemKind::JournalFailed}));
    ASSERT_TRUE(notice.current());
    EXPECT_EQ(notice.current()->kind, SaveProblemKind::SaveFailed);
    EXPECT_EQ(notice.current()->failure, WriteFailure::TooLarge);
    EXPECT_TRUE(notice.current()->noRecoveryCopy);
    EXPECT_TRUE(doc->document().isDocumentEdited());
    EXPECT_EQ(firstTitle(path()), "Mine");

    // The journal can be written again: the sentence loses its second half, and a save clears it.
    EXPECT_TRUE(lifecycle->writeJournalNow());
    EXPECT_GE(heard.journals, 1);
    EXPECT_TRUE(notice.journalWritten());
    EXPECT_FALSE(notice.current()->noRecoveryCopy);
}

// Whichever comes first, the failed save or the failed journal, the bar ends up saying both, once.
TEST(SaveProblemNotice, ASaveAndAJournalThatBothFailAreOneSentence) {
    const SaveProblem save{SaveProblemKind::SaveFailed, WriteFailure::ReadOnly, "read-only"};
    const SaveProblem journal{SaveProblemKind::JournalFailed, WriteFailure::DiskFull, "no space"};
    for (const bool saveFirst : {true, false}) {
        SCOPED_TRACE(saveFirst ? "save first" : "journal first");
        SaveProblemNotice notice;
        EXPECT_TRUE(notice.report(saveFirst ? save : journal));
        EXPECT_TRUE(notice.report(saveFirst ? journal : save));
        ASSERT_TRUE(notice.current());
        EXPECT_EQ(notice.current()->kind, SaveProblemKind::SaveFailed);
        EXPECT_EQ(notice.current()->failure, WriteFailure::ReadOnly);
        EXPECT_TRUE(notice.current()->noRecoveryCopy);
        EXPECT_FALSE(notice.report(save)) << "said already";
        EXPECT_FALSE(notice.report(journal));
    }
}

}  // namespace
