/*
 * Checks that a bookmark made for a file still leads to it after the file or its folder has moved,
 * and that it resolves to nothing when the file is gone. The tests make a bookmark while the file
 * exists, rearrange the folder tree on disk, and then resolve the bookmark and look at both the
 * path and the stale flag. Bookmarks relative to a document are resolved against the document's
 * current path, and a last test ties resource access to file permissions.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "core/platform/AtomicFile.h"
#include "core/platform/Bookmarks.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

class Bookmarks : public ::testing::Test {
  protected:
    // The file lies at tree/notes/Start.quilx below the test's folder. The extra level lets a test
    // rename notes, or the whole tree, while the folder that TearDown removes stays in place.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quillet-bookmarks-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "tree" / "notes");
        file = dir / "tree" / "notes" / "Start.quilx";
        std::ofstream(file) << "document";
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir, file;
};

TEST_F(Bookmarks, AMovedFileIsFoundAndReportedStale) {
    struct Case {
        const char* name;
        // Carries out the change on disk and returns the path the bookmark must then resolve to.
        std::function<fs::path(const fs::path& file, const fs::path& tree)> move;  // where it is after
        bool stale;
    };
    const Case cases[] = {
        {"untouched", [](const fs::path& f, const fs::path&) { return f; }, false},
        // A save by rename gives a new inode at the same path: still the same document.
        {"replaced by a save",
         [](const fs::path& f, const fs::path&) {
             std::string error;
             EXPECT_TRUE(writeFileAtomically(f.string(), Bytes{'n', 'e', 'w'}, error));
             return f;
         },
         false},
        {"renamed",
         [](const fs::path& f, const fs::path&) {
             fs::rename(f, f.parent_path() / "Renamed.quilx");
             return f.parent_path() / "Renamed.quilx";
         },
         true},
        {"into a subfolder",
         [](const fs::path& f, const fs::path&) {
             fs::create_directories(f.parent_path() / "a" / "b");
             fs::rename(f, f.parent_path() / "a" / "b" / f.filename());
             return f.parent_path() / "a" / "b" / f.filename();
         },
         true},
        {"into a sibling folder",
         [](const fs::path& f, const fs::path& tree) {
             fs::create_directories(tree / "old");
             fs::rename(f, tree / "old" / "x.quilx");
             return tree / "old" / "x.quilx";
         },
         true},
        {"with its folder renamed",
         [](const fs::path& f, const fs::path& tree) {
             fs::rename(tree / "notes", tree / "journal");
             return tree / "journal" / f.filename();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have renamed the file or its folder, so each case starts from a
        // fresh tree.
        fs::remove_all(dir / "tree");
        fs::create_directories(dir / "tree" / "notes");
        std::ofstream(file) << "document";
        // The bookmark has to be taken before the move, because none can be made for a path that
        // doesn't exist.
        auto bookmark = Bookmark::bookmarkForURL_RW(file.string());
        ASSERT_TRUE(bookmark);
        const fs::path now = c.move(file, dir / "tree");
        // Starts as the opposite of the expected value, so a call that never writes the flag fails
        // the check in both kinds of case.
        bool stale = !c.stale;
        EXPECT_EQ(Bookmark::urlForBookmark(*bookmark, stale), now.string());
        EXPECT_EQ(stale, c.stale);
        // The shared resolver must give the same path as the direct call, for moved files as well
        // as for those still in place.
        EXPECT_EQ(
            BookmarkResolver::shared().resolveBookmarkData(*bookmark, kBookmarkResolutionWithSecurityScope),
            now.string());
    }
}

TEST_F(Bookmarks, WhatDoesNotResolve) {
    auto bookmark = Bookmark::bookmarkForURL_RW(file.string());
    ASSERT_TRUE(bookmark);
    bool stale = true;
    EXPECT_EQ(Bookmark::urlForBookmark(Bytes{}, stale), std::nullopt);
    // The flag went in as true, so a bookmark that can't be resolved has to reset it: stale is
    // reported only together with a path.
    EXPECT_FALSE(stale);
    // The headless resolver writes bookmark data in a form of its own, which isn't accepted here
    // even though the file exists.
    EXPECT_EQ(Bookmark::urlForBookmark(HeadlessBookmarkResolver::bookmarkDataForPath(file.string()), stale),
              std::nullopt);
    EXPECT_EQ(Bookmark::bookmarkForURL_RW((dir / "absent").string()), std::nullopt);

    // Another file of the same name where the old one was is a different file; a loop of
    // symbolic links in the tree is not followed.
    fs::create_directories(dir / "tree" / "elsewhere");
    // The link points back at a folder above it, so a search that followed it would descend into
    // the same tree again and again.
    fs::create_directory_symlink(dir / "tree", dir / "tree" / "elsewhere" / "loop");
    // The bookmarked file is deleted and a file with the same name and the same text appears in
    // another folder. Neither the name nor the contents is enough for a match.
    fs::remove(file);
    std::ofstream(dir / "tree" / "elsewhere" / "Start.quilx") << "document";
    EXPECT_EQ(Bookmark::urlForBookmark(*bookmark, stale), std::nullopt);
    EXPECT_FALSE(stale);
}

TEST_F(Bookmarks, DocumentScopedBookmarksMoveWithTheDocument) {
    const fs::path docPath = dir / "tree" / "Doc.quilx";
    std::ofstream(docPath) << "doc";
    auto bookmark = Bookmark::docBookmarkForURL_RO(file.string(), docPath.string());
    ASSERT_TRUE(bookmark);
    bool stale = true;
    EXPECT_EQ(Bookmark::urlForDocBookmark(*bookmark, docPath.string(), stale), file.string());
    EXPECT_FALSE(stale);
    // Renaming tree moves the document and the file together, so the way from one to the other
    // (notes/Start.quilx) stays valid. Resolving against the new document path therefore gives the
    // new file path.
    fs::rename(dir / "tree", dir / "moved");
    EXPECT_EQ(Bookmark::urlForDocBookmark(*bookmark, (dir / "moved" / "Doc.quilx").string(), stale),
              (dir / "moved" / "notes" / "Start.quilx").string());
    EXPECT_EQ(Bookmark::urlForBookmark(*bookmark, stale), std::nullopt) << "not an absolute bookmark";
}

TEST_F(Bookmarks, AccessMeansPermission) {
    EXPECT_TRUE(Bookmark::startAccessingSecurityScopedResource(file.string()));
    EXPECT_FALSE(Bookmark::startAccessingSecurityScopedResource((dir / "absent").string()));
    EXPECT_FALSE(Bookmark::startAccessingSecurityScopedResource(""));
    if (::geteuid() == 0) return;  // root may write anything; the start-up tests cover it as another user
    // Replaces the mode with 0400. By default access means permission to write as well, so the
    // next call fails; passing true asks for reading only and succeeds.
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_FALSE(Bookmark::startAccessingSecurityScopedResource(file.string()));
    EXPECT_TRUE(Bookmark::startAccessingSecurityScopedResource(file.string(), true));
}

}  // namespace
