#include "core/model/DocumentLifecycle.h"

#include <sys/resource.h>

#include <fstream>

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
    void merged(std::size_t n) override { conflicts.push_back(n); }
    std::vector<SaveProblem> problems;
    std::vector<std::size_t> conflicts;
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

// Another program (another machine, through a sync folder) saved the file while this window has
// changes of its own: the two are merged note by note against what the window last read, without
// a question, and the merge is saved; a note both changed is kept twice and the window hears of it.
// The same whether the watcher or a save finds the other version.
TEST_F(DocumentLifecycleTest, ChangesFromElsewhereAreMergedWithTheWindowsNoteByNote) {
    using Edit = std::function<void(RecordArray & notes)>;
    const auto retitle = [](std::size_t i, const char* title) -> Edit {
        return [=](RecordArray& notes) { notes[i]->set(key::name, Value::string(title)); };
    };
    const auto add = [](const char* title, double created) -> Edit {
        return [=](RecordArray& notes) {
            auto note = notes.front()->shallowCopy();
            note->set(key::name, Value::string(title));
            note->set(key::creationDate, Value::date(created));
            notes.push_back(note);
        };
    };
    const auto remove = [](std::size_t i) -> Edit {
        return [=](RecordArray& notes) { notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(i)); };
    };
    struct Case {
        const char* what;
        Edit mine;
        Edit theirs;
        std::vector<std::string> after;  // the titles of the window's notes and of the file
        std::size_t conflicts;
    };
    const Case cases[] = {
        {"different notes", retitle(0, "A mine"), retitle(2, "C theirs"), {"A mine", "B", "C theirs"}, 0},
        {"the same note",
         retitle(0, "A mine"),
         retitle(0, "A theirs"),
         {"A mine", "A theirs (conflict 2026-05-09 06:13)", "B", "C"},
         1},
        {"added here, deleted there", add("D", 4), remove(1), {"A", "C", "D"}, 0},
        {"deleted here, added there", remove(2), add("E", 5), {"A", "B", "E"}, 0},
    };
    const auto titles = [](const RecordArray& notes) {
        std::vector<std::string> out;
        for (const auto& note : notes) out.push_back(note->stringForKey(key::name).value_or(""));
        return out;
    };
    const auto titlesIn = [&](const std::string& file) {
        DocumentServices reader;
        auto read = reader.makeDocument();
        EXPECT_TRUE(read->document().readFromFile(file));
        return titles(read->document().notes);
    };
    for (const bool bySave : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (bySave ? ", found by Save" : ", found by the watcher"));
            lifecycle.reset();
            doc = services.makeDocument();
            fillDocument(*doc, 3, 10, "A");
            doc->document().notes[1]->set(key::name, Value::string("B"));
            doc->document().notes[2]->set(key::name, Value::string("C"));
            for (std::size_t i = 0; i < 3; ++i)
                doc->document().notes[i]->set(key::creationDate, Value::date(1.0 + static_cast<double>(i)));
            ASSERT_TRUE(doc->document().saveToFile(path(), SaveOptions{.force = true}));
            make();
            heard = Heard{};
            services.alerts.clear();

            c.mine(doc->document().notes);
            doc->noteList.rearrangeObjects();
            doc->markEdited();
            {
                DocumentServices elsewhere;
                auto theirs = elsewhere.makeDocument();
                ASSERT_TRUE(theirs->document().readFromFile(path()));
                c.theirs(theirs->document().notes);
                ASSERT_TRUE(theirs->document().saveToFile(path()));
            }
            if (bySave) {
                std::optional<bool> saved;
                lifecycle->save([&](bool ok) { saved = ok; });
                settle();
                EXPECT_EQ(saved, true);
            } else {
                watcher.fileChanged(path());
                wait(0.3);
            }
            EXPECT_EQ(titles(doc->document().notes), c.after);
            EXPECT_EQ(titlesIn(path()), c.after) << "the merge is saved";
            EXPECT_FALSE(doc->document().isDocumentEdited());
            EXPECT_EQ(heard.conflicts, std::vector<std::size_t>{c.conflicts});
            EXPECT_TRUE(services.alerts.shown().empty()) << "nothing to ask";
            EXPECT_EQ(doc->document().fileStateOnDisk(), Document::DiskState::Unchanged);
        }
    }
}

// The other version cannot be read (garbage, a newer release's file): the window keeps its
// changes, says so, and its save puts the document back (the replaced file stays among the
// backups).
TEST_F(DocumentLifecycleTest, AnUnreadableOtherVersionIsSaidAndReplacedByTheWindowsSave) {
    make();
    retitle(*doc, "Mine edited");
    std::ofstream(path(), std::ios::trunc) << "not a document";
    watcher.fileChanged(path());
    wait(0.3);
    ASSERT_EQ(heard.problems.size(), 1u);
    EXPECT_EQ(heard.problems[0].kind, SaveProblemKind::UnreadableOnDisk);
    EXPECT_EQ(doc->document().notes.front()->stringForKey(key::name), "Mine edited");
    wait(5.1);
    EXPECT_EQ(firstTitle(path()), "Mine edited");
    EXPECT_FALSE(doc->document().isDocumentEdited());
    EXPECT_FALSE(backups->backupsOf(path()).empty());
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

TEST_F(DocumentLifecycleTest, JournalsOfEndedSessionsAreRecoveredDiscardedOrKeptAsAnswered) {
    const std::string journals = (dir / "ended").string();
    {
        EditJournal ended(journals);
        for (const char* name : {"One", "Two", "Three", "Four"}) {
            auto draft = services.makeDocument();
            fillDocument(*draft, 1, 4, name);
            std::string error;
            ASSERT_TRUE(ended.writeDocument(ended.newUntitledJournalName(), draft->document(), name, error))
                << error;
        }
    }
    EditJournal session(journals);
    const auto offered = session.recoverable();
    ASSERT_EQ(offered.size(), 4u);

    HeadlessAlertPresenter& alerts = services.alerts;
    alerts.clear();
    // Recover, Discard, Later, then Recover again with an opener that fails.
    alerts.scriptAnswers({AlertAnswer::First, AlertAnswer::Second, AlertAnswer::Third, AlertAnswer::First,
                          AlertAnswer::First});
    std::vector<std::string> opened;
    JournalRecovery recovery(session, alerts, clock, [&](const JournalContent& content, std::string& error) {
        auto window = services.makeDocument();
        if (opened.size() == 1) {
            error = "the window could not be made";
            return false;
        }
        EXPECT_TRUE(EditJournal::recoverInto(window->document(), content));
        EXPECT_TRUE(window->document().isDocumentEdited());
        opened.push_back(*window->document().notes.front()->stringForKey(key::name));
        return true;
    });
    const auto outcome = recovery.run();
    EXPECT_EQ(outcome.recovered, 1);
    EXPECT_EQ(outcome.discarded, 1);
    EXPECT_EQ(outcome.kept, 1);
    EXPECT_EQ(outcome.failed, 1);
    EXPECT_EQ(opened, std::vector<std::string>{offered[0].displayName});
    ASSERT_EQ(alerts.shown().size(), 5u) << "four questions and the failure";
    const AlertRequest& asked = alerts.shown()[0].alert;
    EXPECT_EQ(asked.messageText,
              "Recover the unsaved changes to \u201c" + offered[0].displayName + "\u201d?");
    EXPECT_EQ(asked.informativeText.rfind("Quillet ended before these changes were saved (last change 20", 0),
              0u)
        << asked.informativeText;
    EXPECT_NE(asked.informativeText.find(
                  "). The document was never saved. Recover opens them in a window for you to save. Discard "
                  "deletes them for good. Later asks again at the next start."),
              std::string::npos)
        << asked.informativeText;
    EXPECT_EQ(asked.buttons, (std::vector<std::string>{"Recover", "Discard", "Later"}));
    const AlertRequest& failed = alerts.shown()[4].alert;
    EXPECT_EQ(failed.messageText, "The changes could not be recovered.");
    EXPECT_EQ(failed.informativeText,
              "the window could not be made. They are kept and offered again at the next start.")
        << "one sentence after another, each with its full stop";

    std::vector<std::string> left;
    for (const auto& r : session.recoverable()) left.push_back(r.displayName);
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected{offered[2].displayName, offered[3].displayName};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected) << "Later and the failed one stay for the next start";
}

}  // namespace
