#include "core/model/NoteFolderExport.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "core/text/Body.h"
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

}  // namespace
