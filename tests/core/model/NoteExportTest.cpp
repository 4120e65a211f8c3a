/*
 * Checks the ways notes leave the document as text: joined onto the clipboard, copied from the
 * editor as RTFD or plain text, and saved to a file. Tests prepare notes or editor content, call
 * the export object, and read the headless pasteboard, panels and alerts afterwards. Answers for a
 * save panel have to be scripted before the save is called. Files go to a temporary folder that
 * lasts for one test.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/filter/SortDescriptor.h"
#include "core/text/Rtfd.h"
#include "tests/core/model/NoteCommandsTestSupport.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

class NoteExport : public quillet::testing::DocumentWithServices {
  protected:
    void SetUp() override {
        DocumentWithServices::SetUp();
        // Process id and test name together keep parallel runs and different tests out of each
        // other's folder.
        dir = fs::temp_directory_path() / ("quillet-export-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same name may have left, since one test counts
        // the entries here.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string readText(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The marker separates a pasteboard without a string from one holding an empty string, which
    // an empty selection is expected to produce.
    std::string clipboardString() { return board.stringForType(kPasteboardTypeString).value_or("<none>"); }

    fs::path dir;
};

TEST_F(NoteExport, JoinedTextOfTheSelectionInArrangedOrder) {
    RecordPtr a = addNote("A", "World");
    RecordPtr b = addNote("B", "Hello");
    RecordPtr untitled = addNote("C");  // no body: adds nothing
    RecordPtr broken = addNote("D");
    // Thirteen bytes that begin like a flattened RTFD and then break off. The note must add
    // nothing to the joined text and must not stop the others from being joined.
    broken->set(key::dataBody, Value::data(Bytes{'r', 't', 'f', 'd', 0, 0, 0, 0, 3, 0, 0, 0, 9}));

    // Descending by name arranges the notes D, C, B, A. D and C contribute nothing, so B's "Hello"
    // comes before A's "World" although `a` was selected first.
    notes().setSortDescriptors({SortDescriptor{"name", false}});
    select({a, b, untitled, broken});
    EXPECT_EQ(doc->noteExport().joinedTextOfSelectedNotes(), u"HelloWorld");
    doc->noteExport().concatSelectedNotesToClipboard();
    EXPECT_EQ(board.types(), std::vector<std::string>{std::string(kPasteboardTypeString)});
    EXPECT_EQ(clipboardString(), "HelloWorld");

    // The selection is not set again: it has to survive the new sort order, and only the order of
    // the pieces changes.
    notes().setSortDescriptors({SortDescriptor{"name", true}});
    EXPECT_EQ(doc->noteExport().joinedTextOfSelectedNotes(), u"WorldHello");

    notes().setSelectionIndexes({});
    doc->noteExport().concatSelectedNotesToClipboard();
    EXPECT_EQ(clipboardString(), "");
}

TEST_F(NoteExport, AnImageJoinsAsOneReplacementCharacter) {
    AttributedText text;
    text.append(u"Look: ", defaultCharAttributes());
    Attachment image;
    image.fileName = "pic.png";
    image.data = std::make_shared<const Bytes>(Bytes{0x89, 'P', 'N', 'G'});
    text.appendAttachment(image, defaultCharAttributes());
    text.append(u" done", defaultCharAttributes());
    RecordPtr withImage = addNote("A");
    // Sets the body straight on the record because addNote takes plain text and could not carry an
    // attachment.
    withImage->set(key::dataBody, Value::data(writeFlattenedRtfd(text)));
    RecordPtr after = addNote("B", "!");
    select({withImage, after});
    EXPECT_EQ(doc->noteExport().joinedTextOfSelectedNotes(), u"Look: \uFFFC done!");
}

TEST_F(NoteExport, CopyNotePutsTheEditorsStyledTextWithItsImageAsRtfd) {
    CharAttributes bold = defaultCharAttributes();
    bold.fontName = "Helvetica-Bold";
    bold.bold = true;
    AttributedText shown;
    shown.append(u"Bold ", bold);
    Attachment image;
    image.fileName = "dot.png";
    image.data = std::make_shared<const Bytes>(Bytes{0x89, 'P', 'N', 'G', 1, 2, 3});
    shown.appendAttachment(image, defaultCharAttributes());
    editor.setNoteViewText(shown);
    editor.typeText(u" typed");  // not stored in any note yet

    // Something of another type is put there first, so the check of the types shows that copying
    // replaces the old contents instead of adding to them.
    board.setString(kPasteboardTypeRTF, "old");
    doc->noteExport().copyNote();
    EXPECT_EQ(board.types(), std::vector<std::string>{std::string(kPasteboardTypeRTFD)});
    auto data = board.dataForType(kPasteboardTypeRTFD);
    ASSERT_TRUE(data);
    auto pasted = attributedTextFromBody(*data);
    ASSERT_TRUE(pasted);
    EXPECT_EQ(pasted->text(), u"Bold \uFFFC typed");
    EXPECT_TRUE(pasted->characterAttributesAt(0).bold);
    // "Bold " takes positions 0 to 4, the image 5 and " typed" starts at 6, so 7 is the "t" of the
    // typed text, outside the bold run.
    EXPECT_FALSE(pasted->characterAttributesAt(7).bold);
    ASSERT_EQ(pasted->attachments().size(), 1u);
    ASSERT_TRUE(pasted->attachments()[0].attachment.data);
    EXPECT_EQ(*pasted->attachments()[0].attachment.data, *image.data);

    doc->noteExport().copyNoteTextOnly();
    EXPECT_EQ(board.types(), std::vector<std::string>{std::string(kPasteboardTypeString)});
    // The three escaped bytes are U+FFFC in UTF-8: the plain copy keeps the image's placeholder.
    EXPECT_EQ(clipboardString(), "Bold \xEF\xBF\xBC typed");
}

TEST_F(NoteExport, SaveWritesTheJoinedTextAsUtf8WithoutBom) {
    RecordPtr a = addNote("A", "Caf\xC3\xA9 ");
    RecordPtr b = addNote("B", "na\xC3\xAFve \xE2\x82\xAC");
    select({a, b});
    // The file starts with 33 bytes and the new text has 16, so a write that did not truncate
    // would leave a visible tail.
    const fs::path target = dir / "out.txt";
    { std::ofstream(target) << "previous contents that are longer"; }
    panels.scriptSaveAnswers({target.string()});
    doc->noteExport().saveConcatSelectedNotesToDisk();
    ASSERT_EQ(panels.savePanels().size(), 1u);
    EXPECT_TRUE(panels.savePanels()[0].asSheet);
    // This is the name the panel suggests; the scripted answer decides where the file really goes.
    EXPECT_EQ(panels.savePanels()[0].options.nameFieldStringValue, "Untitled.txt");
    EXPECT_TRUE(panels.savePanels()[0].options.allowedFileTypes.empty());
    // An exact comparison of bytes, so a byte order mark, a separator between the notes or a final
    // newline would fail it.
    EXPECT_EQ(readText(target), "Caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC");
    EXPECT_TRUE(alerts.shown().empty());

    // Nothing selected: an empty file.
    notes().setSelectionIndexes({});
    panels.scriptSaveAnswers({target.string()});
    doc->noteExport().saveConcatSelectedNotesToDisk();
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);

    // Cancelled: nothing written.
    select({a});
    // An empty optional stands for the cancelled panel. The file is still empty from the step
    // before, so writing the selected note would show in its size.
    panels.scriptSaveAnswers({std::nullopt});
    doc->noteExport().saveConcatSelectedNotesToDisk();
    EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(NoteExport, AFailedSaveIsReportedAndKeepsWhatWasThere) {
    RecordPtr a = addNote("A", "new text");
    select({a});
    // A folder where the file should go: the write cannot replace it.
    const fs::path target = dir / "kept.txt";
    // The inner folder keeps the target from being an empty directory, which some replace
    // operations would accept.
    fs::create_directories(target / "inside");
    panels.scriptSaveAnswers({target.string()});
    doc->noteExport().saveConcatSelectedNotesToDisk();
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    ASSERT_EQ(alerts.shown().size(), 1u);
    EXPECT_TRUE(alerts.shown()[0].asSheet);
    EXPECT_EQ(alerts.shown()[0].alert.messageText, "The file \"kept.txt\" could not be saved.");
    EXPECT_FALSE(alerts.shown()[0].alert.informativeText.empty());
    EXPECT_EQ(alerts.shown()[0].alert.buttons, std::vector<std::string>{"OK"});
    // Nothing left behind beside it.
    std::size_t entries = 0;
    // The iteration does not descend, so "inside" is not counted and the one entry is kept.txt
    // itself. A leftover temporary file would make it two.
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++entries;
    EXPECT_EQ(entries, 1u);
}

}  // namespace
