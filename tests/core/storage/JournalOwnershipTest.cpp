#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>

#include "core/storage/EditJournal.h"
#include "tests/core/storage/SaveTestSupport.h"

using namespace quillet;
using namespace quillet::testing;
namespace fs = std::filesystem;

namespace {

class JournalOwnership : public SaveFolderTest {
  protected:
    std::string journalFolder() const { return (dir / "journal").string(); }
    std::string titleIn(const JournalRecord& record) {
        JournalContent content;
        std::string error;
        if (!EditJournal::read(record, content, error)) return "unreadable: " + error;
        auto doc = services.makeDocument();
        if (!doc->document().readFromData(content.archive)) return "invalid";
        return *doc->document().notes.front()->stringForKey(key::name);
    }
    DocumentServices services;
};

// One file edited by two writers (two running Quillets, once through a symbolic link): each keeps
// a journal of its own, and after both are killed both sets of edits are offered.
TEST_F(JournalOwnership, TwoWritersOfOneFileNeverShareAJournal) {
    const std::string real = (dir / "doc.quilx").string();
    const fs::path link = dir / "link.quilx";
    fs::create_symlink(real, link);
    {
        auto doc = services.makeDocument();
        fillDocument(*doc, 1, 10, "saved");
        ASSERT_TRUE(doc->document().saveToFile(real));
    }
    ASSERT_EQ(EditJournal::journalNameFor(real), EditJournal::journalNameFor(link.string()));
    {
        auto first = std::make_unique<EditJournal>(journalFolder());
        auto second = std::make_unique<EditJournal>(journalFolder());
        const std::string a = first->claim(EditJournal::journalNameFor(real));
        const std::string b = second->claim(EditJournal::journalNameFor(link.string()));
        EXPECT_EQ(a, EditJournal::journalNameFor(real));
        EXPECT_NE(a, b);
        for (auto [journal, name, title] :
             {std::tuple{first.get(), a, "first's words"}, std::tuple{second.get(), b, "second's words"}}) {
            auto doc = services.makeDocument();
            fillDocument(*doc, 1, 10, title);
            doc->markEdited();
            std::string error;
            ASSERT_TRUE(journal->writeDocument(name, doc->document(), "doc", error)) << error;
        }
        // Released, the name is free again for the next writer.
        first->release(a);
        EXPECT_EQ(second->claim(a), a);
        // Both sessions end without discarding (as a kill leaves them, less the lock files).
    }
    EditJournal next(journalFolder());
    const auto records = next.recoverable();
    ASSERT_EQ(records.size(), 2u);
    std::set<std::string> titles;
    for (const auto& r : records) titles.insert(titleIn(r));
    EXPECT_EQ(titles, (std::set<std::string>{"first's words", "second's words"}));
}

// A journal write killed half-way leaves its temporary file: the next start removes it, but never
// one a live write still holds, nor a file of another kind.
TEST_F(JournalOwnership, TemporariesOfKilledWritesGoAtStart) {
    { EditJournal make(journalFolder()); }
    const fs::path folder = journalFolder();
    const fs::path dead = folder / ".doc-0123456789abcdef.journal.quillet-save-Ab3dE9";
    const fs::path live = folder / ".other-0123456789abcdef.journal.quillet-save-Zz9yX1";
    const fs::path foreign = folder / ".notes.txt.quillet-save-Qq1wE2";
    for (const auto& p : {dead, live, foreign}) std::ofstream(p) << "half";
    int held = ::open(live.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    EditJournal journal(journalFolder());
    EXPECT_FALSE(fs::exists(dead));
    EXPECT_TRUE(fs::exists(live));
    EXPECT_TRUE(fs::exists(foreign));
    ::close(held);
}

}  // namespace

namespace {

// On a large document a journal write holds only the notes that changed since the file was
// written, so it is small and quick whatever the size, and recovery puts the whole document back
// together from the file.
TEST_F(JournalOwnership, AJournalOfALargeDocumentHoldsOnlyTheChangedNotes) {
    const std::string path = (dir / "big.quilx").string();
    auto doc = services.makeDocument();
    fillDocument(*doc, 20000, 1200, "first");
    ASSERT_TRUE(doc->document().saveToFile(path));
    const Value base = doc->document().saveSnapshot();

    doc->document().notes[5]->set(key::name, Value::string("typed in note 5"));
    doc->document().notes.erase(doc->document().notes.begin() + 100);
    auto added = Record::make();
    added->set(key::name, Value::string("a new note"));
    added->set(key::cat_uniqueID, Value::integer(1));
    doc->document().notes.insert(doc->document().notes.begin() + 7, added);
    doc->markEdited();

    JournalContent content;
    content.documentPath = path;
    content.displayName = "big.quilx";
    content.baseStamp = doc->document().fileStamp();
    content.archive = journalArchive(doc->document().saveSnapshot(), &base, content.notesFromBase);
    EXPECT_LT(content.archive.size(), 10000u) << "two notes, not " << fs::file_size(path) << " bytes";
    ASSERT_EQ(content.notesFromBase.size(), doc->document().notes.size());
    {
        EditJournal journal(journalFolder());
        std::string error;
        ASSERT_TRUE(journal.write("big", content, error)) << error;
        EXPECT_LT(fs::file_size(dir / "journal" / "big.journal"), 200000u);
    }
    EditJournal next(journalFolder());
    auto records = next.recoverable();
    ASSERT_EQ(records.size(), 1u);
    JournalContent read;
    std::string error;
    ASSERT_TRUE(EditJournal::read(records[0], read, error)) << error;
    auto recovered = services.makeDocument();
    ASSERT_TRUE(EditJournal::recoverInto(recovered->document(), read));
    // The recovered notes are the edited ones, in their order.
    ASSERT_EQ(recovered->document().notes.size(), doc->document().notes.size());
    for (std::size_t i = 0; i < doc->document().notes.size(); ++i) {
        ASSERT_EQ(recovered->document().notes[i]->stringForKey(key::name),
                  doc->document().notes[i]->stringForKey(key::name))
            << i;
        ASSERT_TRUE(recovered->document().notes[i]->get(key::dataBody) ==
                    doc->document().notes[i]->get(key::dataBody))
            << i;
    }

    // The file changed since: what the journal points at is gone, so the notes it holds are
    // merged into what the file holds now.
    fillDocument(*doc, 3, 10, "another program's");
    ASSERT_TRUE(doc->document().saveToFile(path, SaveOptions{.force = true}));
    ASSERT_TRUE(EditJournal::read(records[0], read, error)) << error;
    EXPECT_FALSE(read.notesFromBase.empty()) << "not put together from a file that changed";
    auto merged = services.makeDocument();
    EditJournal::Recovery how;
    ASSERT_TRUE(EditJournal::recoverInto(merged->document(), read, MergeOptions{}, &how));
    EXPECT_TRUE(how.merged);
    std::string titles;
    for (const auto& note : merged->document().notes)
        titles += note->stringForKey(key::name).value_or("") + "|";
    for (const char* title : {"typed in note 5|", "a new note|", "another program's"})
        EXPECT_NE(titles.find(title), std::string::npos) << title << " in " << titles;
}

}  // namespace
