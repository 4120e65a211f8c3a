/*
 * Checks how file names are recognised as the conflict copies that sync programs leave beside a
 * document. parseSyncConflictCopy decides for one name and takes it apart into program, time and
 * device, and syncConflictCopiesAmong picks the copies out of a folder's names and sorts them by
 * time. Both work on names alone, so the tests need no files.
 */
#include "core/storage/SyncConflictCopies.h"

#include <gtest/gtest.h>

using namespace quillet;

namespace {

// The names are those the programs give: Syncthing "<name>.sync-conflict-<date>-<time>-<device><ext>"
// (releases before 0.14.x without the device), Nextcloud and ownCloud
// "<name> (conflicted copy <date> <time>)<ext>" (newer Nextcloud clients with the user's name).
TEST(SyncConflictCopies, RecognisesTheNamesSyncProgramsGiveAndNothingElse) {
    // The defaults let a rejected row give just its name and false; its other fields are not
    // compared. Rows whose name carries no device expect an empty one.
    struct Case {
        const char* name;
        bool copy;
        SyncConflictCopy::Program program = SyncConflictCopy::Program::Syncthing;
        DateComponents when{};
        const char* device = "";
    };
    const Case cases[] = {
        {"Notes.sync-conflict-20270104-101500-ABCDEFG.quilx",
         true,
         SyncConflictCopy::Program::Syncthing,
         {2027, 1, 4, 10, 15, 0},
         "ABCDEFG"},
        {"Notes.sync-conflict-20261231-235959.quilx",
         true,
         SyncConflictCopy::Program::Syncthing,
         {2026, 12, 31, 23, 59, 59}},
        {"Notes (conflicted copy 2027-01-04 101500).quilx",
         true,
         SyncConflictCopy::Program::Nextcloud,
         {2027, 1, 4, 10, 15, 0}},
        {"Notes (conflicted copy anna 2027-01-04 101500).quilx",
         true,
         SyncConflictCopy::Program::Nextcloud,
         {2027, 1, 4, 10, 15, 0}},
        {"Notes.quilx", false},
        {"Notes 2.quilx", false},
        {"Notes 2.sync-conflict-20270104-101500-ABCDEFG.quilx", false},  // another document's
        {"Notes.sync-conflict-20270104-101500-ABCDEFG.txt", false},      // another kind of file
        {"Notes.sync-conflict-20271304-101500-ABCDEFG.quilx", false},    // month 13
        {"Notes.sync-conflict-2027014-101500-ABCDEFG.quilx", false},     // short date
        {"Notes.sync-conflict-20270104-101500-AB.CD.quilx", false},      // not a device
        {"Notes.sync-conflict-20270104-101500-.quilx", false},
        {"Notes (conflicted copy 2027-01-04).quilx", false},        // no time
        {"Notes (conflicted copy 2027-01-04 101500.quilx", false},  // unclosed
        {"Notes (conflicted copy anna2027-01-04 101500).quilx", false},
        {"Notes (Anna's conflicted copy 2027-01-04).quilx", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto copy = parseSyncConflictCopy("Notes.quilx", c.name);
        ASSERT_EQ(copy.has_value(), c.copy);
        if (!copy) continue;
        EXPECT_EQ(copy->program, c.program);
        // The time is read digit by digit from the name: 20270104-101500 becomes year 2027, month
        // 1, day 4, 10:15:00.
        EXPECT_EQ(copy->madeAt, c.when);
        EXPECT_EQ(copy->device, c.device);
        EXPECT_EQ(copy->fileName, c.name);
    }
    // Names with characters that mean something to patterns, and a document without an extension.
    EXPECT_TRUE(parseSyncConflictCopy("a+b (1).quilx", "a+b (1).sync-conflict-20270104-101500-X1.quilx"));
    // As a regular expression "a+b (1)" would match "aab 1" but not itself, so the document's name
    // has to be taken literally. With (2) in place of (1) the copy belongs to another document.
    EXPECT_FALSE(parseSyncConflictCopy("a+b (1).quilx", "a+b (2).sync-conflict-20270104-101500-X1.quilx"));
    EXPECT_TRUE(parseSyncConflictCopy("Notes", "Notes.sync-conflict-20270104-101500-X1"));
}

TEST(SyncConflictCopies, AmongAFoldersNamesOldestFirst) {
    // The oldest copy is not first in this list, so keeping the given order would fail. The two
    // from 2027 share the same second; the one with the parenthesis comes first both in the list
    // and in byte order.
    const auto copies = syncConflictCopiesAmong(
        "Notes.quilx", {"Other.quilx", "Notes (conflicted copy 2027-01-04 101500).quilx", "Notes.quilx",
                        "Notes.sync-conflict-20261231-235959-AAAAAAA.quilx",
                        "Notes.sync-conflict-20270104-101500-B2.quilx"});
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(copies[0].fileName, "Notes.sync-conflict-20261231-235959-AAAAAAA.quilx");
    EXPECT_EQ(copies[1].fileName, "Notes (conflicted copy 2027-01-04 101500).quilx");
    EXPECT_EQ(copies[2].fileName, "Notes.sync-conflict-20270104-101500-B2.quilx");
}

}  // namespace
