#include "core/model/NoteFolderExport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/text/Body.h"
#include "core/text/Markdown.h"
#include "core/text/RtfWriter.h"
#include "core/text/Rtfd.h"
#include "tests/core/CliTestSupport.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

class FolderExport : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("quillet-folder-export-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

RecordPtr noteWithPicture(const std::string& title) {
    AttributedText text(u"see ", defaultCharAttributes());
    text.appendAttachment({"p.png", std::make_shared<const Bytes>(Bytes{0x89, 'P', 'N', 'G', 1}), 10, 10},
                          defaultCharAttributes());
    auto note = Record::make();
    note->set(key::name, Value::string(title));
    note->set(key::dataBody, Value::data(writeFlattenedRtfd(text)));
    return note;
}

// A Markdown file and its picture folder are one name: a "... files" folder that was there
// makes the note take the next number, so nothing is written into it.
TEST_F(FolderExport, APictureFolderThatWasThereIsNeverWrittenInto) {
    fs::create_directories(dir / "Plan files");
    std::ofstream(dir / "Plan files/p.png") << "mine";
    const RecordArray notes = {noteWithPicture("Plan"), noteWithPicture("Plan")};
    FolderExportOptions force;
    force.force = true;
    const FolderExportResult result = exportNotesToFolder(notes, dir, FolderExportFormat::Markdown, force);
    EXPECT_EQ(result.written, 2u);
    EXPECT_TRUE(result.failures.empty());
    EXPECT_EQ(quillet::testing::readTextFile(dir / "Plan files/p.png"), "mine");
    EXPECT_FALSE(fs::exists(dir / "Plan.md"));
    EXPECT_NE(quillet::testing::readTextFile(dir / "Plan 2.md").find("(Plan%202%20files/p.png)"),
              std::string::npos);
    EXPECT_TRUE(fs::exists(dir / "Plan 2 files/p.png"));
    EXPECT_TRUE(fs::exists(dir / "Plan 3.md"));
    EXPECT_TRUE(fs::exists(dir / "Plan 3 files/p.png"));

    // Without force the folder is refused as a whole.
    const FolderExportResult refused = exportNotesToFolder(notes, dir, FolderExportFormat::Markdown);
    EXPECT_TRUE(refused.folderNotEmpty);
    EXPECT_EQ(refused.written, 0u);
    EXPECT_FALSE(fs::exists(dir / "Plan 4.md"));
}

// Many notes of one title stay linear and each gets a name of its own.
TEST_F(FolderExport, EqualTitlesAreNumberedInNoteOrder) {
    RecordArray notes;
    for (int i = 0; i < 600; ++i) {
        auto note = Record::make();
        note->set(key::name, Value::string("Same"));
        note->set(
            key::dataBody,
            Value::data(writeFlattenedRtfd(AttributedText(
                std::u16string(u"note ") + static_cast<char16_t>(u'a' + i % 26), defaultCharAttributes()))));
        notes.push_back(note);
    }
    const FolderExportResult result = exportNotesToFolder(notes, dir / "out", FolderExportFormat::Html);
    EXPECT_EQ(result.written, 600u);
    EXPECT_TRUE(fs::exists(dir / "out/Same.html"));
    EXPECT_TRUE(fs::exists(dir / "out/Same 600.html"));
    EXPECT_NE(quillet::testing::readTextFile(dir / "out/Same 27.html").find("note a"), std::string::npos);
    EXPECT_NE(quillet::testing::readTextFile(dir / "out/index.html").find("href=\"Same%20600.html\""),
              std::string::npos);
}

// A Markdown export says what each note is in its front matter: reading the folder back gives
// the same notes (titles, categories, dates, text), also for a category that is a path.
TEST_F(FolderExport, AMarkdownExportImportedAgainGivesTheSameNotes) {
    auto category = [](const std::string& name) {
        auto c = Record::make();
        c->set(key::cat_category, Value::string(name));
        return c;
    };
    const RecordPtr work = category("Work / Images");
    RecordArray notes;
    for (int i = 0; i < 2; ++i) {
        auto note = Record::make();
        note->set(key::name, Value::string(i == 0 ? "Plan: stage 1" : "Loose"));
        note->set(key::creationDate, Value::date(700000000.0 + i));
        note->set(key::modificationDate, Value::date(700000100.0 + i));
        if (i == 0) note->set(key::categoryPtr, Value::strongReference(work));
        note->set(key::dataBody,
                  Value::data(writeFlattenedRtfd(
                      readMarkdown("# Heading\n\nText with **bold**.\n\n- a\n- b\n").note.text)));
        notes.push_back(note);
    }
    ASSERT_EQ(exportNotesToFolder(notes, dir / "md", FolderExportFormat::Markdown).written, 2u);
    ImportResult back = readImport(std::vector<fs::path>{dir / "md"});
    ASSERT_TRUE(back.failures.empty()) << back.failures[0].reason;
    ASSERT_EQ(back.notes.size(), 2u);
    std::sort(back.notes.begin(), back.notes.end(),
              [](const auto& a, const auto& b) { return a.title > b.title; });
    for (int i = 0; i < 2; ++i) {
        const ImportedNote& n = back.notes[static_cast<std::size_t>(i)];
        SCOPED_TRACE(n.title);
        EXPECT_EQ(n.title, notes[static_cast<std::size_t>(i)]->stringForKey(key::name).value_or(""));
        EXPECT_EQ(n.category, i == 0 ? "Work / Images" : "");
        ASSERT_TRUE(n.created && n.modified);
        EXPECT_DOUBLE_EQ(n.created->seconds, 700000000.0 + i);
        EXPECT_DOUBLE_EQ(n.modified->seconds, 700000100.0 + i);
        EXPECT_EQ(n.text.plainUtf8(), "Heading\n\nText with bold.\n\n\t\xE2\x80\xA2\ta\n\t\xE2\x80\xA2\tb");
        EXPECT_EQ(n.text.paragraphAttributesAt(0).headingLevel, 1);
    }
}

// Links between the notes of an imported book (to its .md files, or to a note by its title)
// point at the exported pages; other links stay as they were.
TEST_F(FolderExport, HtmlPagesLinkToEachOther) {
    auto note = [](const std::string& title, const std::string& markdown) {
        auto n = Record::make();
        n->set(key::name, Value::string(title));
        n->set(key::dataBody, Value::data(writeFlattenedRtfd(readMarkdown(markdown).note.text)));
        return n;
    };
    auto cat = Record::make();
    cat->set(key::cat_category, Value::string("Chapters"));
    RecordArray notes = {
        note("index page",
             "See [chapter one](ch01-getting-started.md#install), [[Other note]] and "
             "[the web](https://example.org/a.md)."),
        note("ch01-getting-started", "Back to [the start](index%20page.md)."),
        note("Other note", "x"),
        // A link made in the window names its note by creation date: renamed since, it is found.
        note("From the window",
             "[Renamed one](quillet:note?created=2024-03-07T10:00:00.123Z&title=Old%20name), "
             "[a twin](quillet:note?created=2024-03-07T10:00:00.123Z&title=Twin)."),
        note("Renamed one", "y"),
        note("Twin", "z"),
    };
    notes[1]->set(key::categoryPtr, Value::strongReference(cat));
    for (std::size_t i : {4u, 5u})  // 2024-03-07T10:00:00.123Z, seconds since 2001
        notes[i]->set(key::creationDate, Value::date(731498400.123));
    ASSERT_EQ(exportNotesToFolder(notes, dir / "html", FolderExportFormat::Html).written, 6u);
    const std::string window = quillet::testing::readTextFile(dir / "html/From the window.html");
    EXPECT_NE(window.find("href=\"Renamed%20one.html\""), std::string::npos) << window;
    EXPECT_NE(window.find("href=\"Twin.html\""), std::string::npos) << window;
    EXPECT_EQ(window.find("quillet:"), std::string::npos) << window;
    // In Markdown the same links are wiki links to the notes by title.
    ASSERT_EQ(exportNotesToFolder(notes, dir / "md", FolderExportFormat::Markdown).written, 6u);
    const std::string md = quillet::testing::readTextFile(dir / "md/From the window.md");
    EXPECT_NE(md.find("[[Renamed one]]"), std::string::npos) << md;  // by its title now
    EXPECT_NE(md.find("[[Twin|a twin]]"), std::string::npos) << md;
    EXPECT_EQ(md.find("quillet:"), std::string::npos) << md;
    const std::string first = quillet::testing::readTextFile(dir / "html/index page.html");
    EXPECT_NE(first.find("href=\"Chapters/ch01-getting-started.html#install\""), std::string::npos) << first;
    EXPECT_NE(first.find("href=\"Other%20note.html\""), std::string::npos) << first;
    EXPECT_NE(first.find("href=\"https://example.org/a.md\""), std::string::npos) << first;
    const std::string second =
        quillet::testing::readTextFile(dir / "html/Chapters/ch01-getting-started.html");
    EXPECT_NE(second.find("href=\"../index%20page.html\""), std::string::npos) << second;
}

}  // namespace
