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
        if (!doc->readFromData(content.archive)) return "invalid";
        return *doc->myArray.front()->stringForKey(key::name);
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
        ASSERT_TRUE(doc->saveToFile(real));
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
            ASSERT_TRUE(journal->writeDocument(name, *doc, "doc", error)) << error;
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
