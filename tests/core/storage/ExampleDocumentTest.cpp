// The example document in examples/ and the document fuzzer's seeds are made by our own writer,
// here. Run with QUILLET_WRITE_EXAMPLES=1 to write them again after a change of the format code;
// without it the test checks that the committed files are what the writer makes now.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "core/format/KeyedArchive.h"
#include "core/storage/ColorConversion.h"
#include "tests/core/storage/DocumentFixture.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

// Goes up two levels from the fixtures folder, as from /r/a/b to /r. A trailing slash in the macro
// would use up one of the two steps.
fs::path repoDir() {
    return fs::path(QUILLET_FIXTURES_DIR).parent_path().parent_path();
}

// 2024-03-07T10:00:00Z in seconds since 2001.
constexpr double kMarch7 = 731498400.0;

// Gives the document fixed window values in place of a real window, so the layout written into the
// sample is the same on every machine. Changing a number here changes the sample's bytes.
class ExampleWindow : public DocumentWindow {
  public:
    Rect windowFrame() const override { return {120, 180, 960, 640}; }
    Rect splitLeftFrame() const override { return {0, 0, 420, 640}; }
    // The panes fill the window's width with a gap of one between them: 420 + 1 + 539 = 960.
    Rect splitRightFrame() const override { return {421, 0, 539, 640}; }
    ListPtr getColumnSize() const override {
        auto list = ValueList::make();
        const std::pair<const char*, float> widths[] = {{"editable", 24},
                                                        {"name", 180},
                                                        {"category", 80},
                                                        {"creationDate", 120},
                                                        {"modificationDate", 120}};
        for (auto [name, width] : widths) {
            auto e = Record::make();
            e->set("name", Value::string(name));
            e->set("size", Value::real(width, true));
            list->items.push_back(Value::map(e));
        }
        return list;
    }
    // The stored flag says hidden, the reverse of what the method's name suggests: true for
    // creationDate means that the column is not shown.
    ListPtr getColumnVisibility() const override {
        auto list = ValueList::make();
        const std::pair<const char*, bool> hidden[] = {{"editable", false},
                                                       {"name", false},
                                                       {"category", false},
                                                       {"creationDate", true},
                                                       {"modificationDate", false}};
        for (auto [name, isHidden] : hidden) {
            auto e = Record::make();
            e->set("name", Value::string(name));
            e->set("hidden", Value::boolean(isHidden));
            list->items.push_back(Value::map(e));
        }
        return list;
    }
    void scrollCategoryViewToBottom() override {}
};

// The text goes in unescaped, so a brace or backslash in it would be read as RTF markup. The
// callers pass plain ASCII sentences.
Bytes rtf(const std::string& text) {
    std::string s =
        "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\n{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
        "\\f0\\fs24 \\cf0 " +
        text + "}";
    return Bytes(s.begin(), s.end());
}

// Both dates are seconds since 2001 and are passed in, not taken from the clock, because the bytes
// must come out the same on each run.
RecordPtr note(const std::string& title, const std::string& body, double created, double modified,
               bool editable) {
    auto n = Record::make();
    n->set(key::isEditable, Value::boolean(editable));
    n->set(key::creationDate, Value::date(created));
    n->set(key::modificationDate, Value::date(modified));
    n->set(key::usageCount, Value::integer(0));
    n->set(key::name, Value::string(title));
    n->set(key::dataBody, Value::data(rtf(body)));
    return n;
}

// Puts only the category's id on the note, so the category must already have one. The restore call
// in sampleDocument follows once all notes and categories are in place.
void file(DocumentSession& doc, const RecordPtr& n, const RecordPtr& cat) {
    n->set(key::cat_uniqueID, cat->get(key::cat_uniqueID));
    doc.document().notes.push_back(n);
}

// Nothing here may depend on the time or the machine, since the result is compared byte for byte
// with committed files. The order of the notes counts too: the test looks for the extra key on the
// third.
Bytes sampleDocument() {
    quillet::testing::DocumentServices services;
    DocumentSession doc(services.context());
    auto& categories = doc.categoryList;
    auto work = categories.addWithName("Work");
    work->set(key::cat_backColor, Value::map(ColorConversion::dictFromColor({0.2, 0.4, 0.8, 1})));
    auto personal = categories.addWithName("Personal");
    personal->set(key::cat_backColor, Value::map(ColorConversion::dictFromColor({0.3, 0.7, 0.35, 1})));
    auto ideas = categories.addDefault();  // "Generic", the default colours
    ideas->set(key::cat_category, Value::string("Ideas"));

    file(doc,
         note("Meeting notes", "Agenda: budget, hiring, the spring release.", kMarch7, kMarch7 + 3600, false),
         work);
    file(doc, note("Shopping list", "Bread, olives, coffee.", kMarch7 + 86400, kMarch7 + 90000, true),
         personal);
    // The fractions are deliberate test values: 172800.5 is two days and half a second after the
    // base date, so the sample also covers dates that are not whole seconds.
    auto book = note("Book ideas", "A lighthouse keeper who collects letters.", kMarch7 + 172800.5,
                     kMarch7 + 172860.25, true);
    book->set("x-exampleTag", Value::string("kept by every reader"));  // a key no release knows
    file(doc, book, ideas);
    file(doc, note("Travel", "Trains to Lyon on Friday.", kMarch7 + 259200, kMarch7 + 259200, true), work);
    doc.document().restoreFromSaveOperationContentCategoryArray(doc.document().notes,
                                                                doc.document().categories);

    ExampleWindow window;
    // The window must be attached while dataOfType runs for its layout to be available. It is
    // declared after doc and so destroyed first; detaching it below keeps doc from holding a
    // pointer to a dead object.
    doc.document().setWindow(&window);
    doc.document().latestOrderedColumn = "modificationDate";
    doc.document().latestOrderedColumnAscending = false;
    Bytes bytes = doc.document().dataOfType();
    doc.document().setWindow(nullptr);
    return bytes;
}

// Has no notes and no window, only what addCategoryIfCategoryIsEmpty puts in.
Bytes emptyDocument() {
    quillet::testing::DocumentServices services;
    DocumentSession doc(services.context());
    doc.addCategoryIfCategoryIsEmpty();
    return doc.document().dataOfType();
}

// A file as an older release wrote it: layout in root keys, colours as archived objects.
Bytes olderDocument(std::int64_t version) {
    // The root is put together by hand and encoded directly, because dataOfType belongs to the
    // current writer. The version argument changes only appversion, so the two older seeds are
    // otherwise alike.
    auto root = Record::make();
    root->set("appversion", Value::integer(version));
    for (auto [k, v] : {std::pair{"windowRecX", 10},
                        {"windowRecY", 20},
                        {"windowRecWidth", 700},
                        {"windowRecHeight", 500},
                        {"theLeftViewRectWidth", 300},
                        {"theRightViewRectWidth", 399}}) {
        root->set(k, Value::integer(v));
    }
    auto cat = Record::make();
    cat->set(key::cat_category, Value::string("Old"));
    // The same id, 4, is set on the note below and ties the two together; the use count of 1
    // matches that single note.
    cat->set(key::cat_uniqueID, Value::integer(4));
    cat->set(key::cat_howManyUsingThis, Value::integer(1));
    cat->set(key::cat_backColor, Value::object(archivedObjectFromColor({0.9, 0.1, 0.1, 1})));
    cat->set(key::cat_textColor, Value::object(archivedObjectFromColor({1, 1, 1, 1})));
    auto n = note("Old note", "From an older release.", kMarch7, kMarch7, true);
    n->set(key::cat_uniqueID, Value::integer(4));
    n->set(key::cat_category, Value::string("Old"));
    root->set("contentArray", Value::list(ValueList::make({Value::map(n)})));
    root->set("categoryArray", Value::list(ValueList::make({Value::map(cat)})));
    return encodeKeyedArchive(Value::map(root));
}

// A file that cannot be opened gives empty bytes, so a missing example shows up as a failed
// comparison with its path.
Bytes readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

TEST(ExampleDocuments, CommittedFilesAreWhatTheWriterMakes) {
    // The sample is built twice, once for each place it is kept, so two builds in one run must
    // also agree.
    const std::pair<fs::path, Bytes> files[] = {
        {repoDir() / "examples" / "sample.quilx", sampleDocument()},
        {repoDir() / "fuzz" / "corpus" / "document" / "sample.quilx", sampleDocument()},
        {repoDir() / "fuzz" / "corpus" / "document" / "empty.quilx", emptyDocument()},
        {repoDir() / "fuzz" / "corpus" / "document" / "release-20900.quilx", olderDocument(20900)},
        {repoDir() / "fuzz" / "corpus" / "document" / "release-1300.quilx", olderDocument(1300)},
    };
    // Only the exact value "1" turns writing on; any other value leaves the files as they are.
    const char* write = std::getenv("QUILLET_WRITE_EXAMPLES");
    for (const auto& [path, bytes] : files) {
        if (write && std::string(write) == "1") {
            // The stream is a temporary that closes at the end of this statement, so the
            // comparison below reads the finished file. It creates no folders, so these must
            // exist.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
        EXPECT_EQ(readFile(path), bytes) << path << " is out of date: run with QUILLET_WRITE_EXAMPLES=1";
    }

    // Equal bytes do not prove that the file can be read, so the sample is also loaded and
    // counted: four notes, three categories, and the unknown key still in place.
    quillet::testing::DocumentServices services;
    auto doc = services.makeDocument();
    ASSERT_TRUE(doc->document().readFromFile((repoDir() / "examples" / "sample.quilx").string()).ok());
    EXPECT_EQ(doc->document().notes.size(), 4u);
    EXPECT_EQ(doc->document().categories.size(), 3u);
    EXPECT_EQ(doc->document().notes[2]->get("x-exampleTag"), Value::string("kept by every reader"));
}

}  // namespace
