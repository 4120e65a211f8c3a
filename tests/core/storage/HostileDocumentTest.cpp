/*
 * Feeds the document reader input that is broken, wrongly shaped or merely odd, and checks both
 * the answer and what is left of the document. The fixture starts with one note and one category,
 * and expectUntouched() confirms after refused reads that they survived. Structural cases go
 * through rootWith() and archiveOf(), so the encoding is valid and only the contents are at fault.
 * A read that succeeds replaces the contents, so expectUntouched() has no place after one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/format/KeyedArchive.h"
#include "tests/core/storage/DocumentFixture.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

Bytes archiveOf(const Value& root) {
    return encodeKeyedArchive(root);
}

// The version picks the reading path: 40000 reads the category list, while 39999 takes the
// fallback that ignores it.
RecordPtr rootWith(std::int64_t version) {
    auto root = Record::make();
    root->set("appversion", Value::integer(version));
    return root;
}

class HostileDocument : public quillet::testing::DocumentTestBase {
  protected:
    void SetUp() override {
        // Something to lose: a refused file must leave it alone.
        doc->categoryList.addWithName("Keep");
        auto note = Record::make();
        note->set(key::name, Value::string("keep"));
        doc->document().notes.push_back(note);
    }
    // A failed ASSERT leaves only this helper and not the calling test; the size checks are there
    // to guard the [0] accesses after them.
    void expectUntouched() {
        ASSERT_EQ(doc->document().notes.size(), 1u);
        EXPECT_EQ(doc->document().notes[0]->stringForKey(key::name), "keep");
        ASSERT_EQ(doc->document().categories.size(), 1u);
        EXPECT_EQ(doc->document().categories[0]->stringForKey(key::cat_category), "Keep");
    }
};

TEST_F(HostileDocument, BytesThatAreNoKeyedArchiveAreRefused) {
    // The fourth text needs its length of 12 spelled out, because a string made from the bare
    // literal would stop at the first zero byte and repeat the third case.
    const std::string texts[] = {"",
                                 "hello",
                                 "bplist00",
                                 std::string("bplist00\0\0\0\0", 12),
                                 "\xEF\xBB\xBF",
                                 "<?xml version=\"1.0\"?><plist><dict/></plist>"};
    for (const auto& text : texts) {
        ReadResult r = doc->document().readFromData(Bytes(text.begin(), text.end()));
        EXPECT_EQ(r.status, ReadResult::Status::Invalid) << text;
        // rfind with position 0 tests for a prefix: the message must begin with this text, and
        // more detail may follow.
        EXPECT_EQ(r.message.rfind("not a keyed archive", 0), 0u) << r.message;
        expectUntouched();
    }
    // Refusals are reported through the result alone; the reader itself raises no alert, whichever
    // text it was given.
    EXPECT_TRUE(services.alerts.shown().empty());
}

TEST_F(HostileDocument, WrongShapesAreRefusedWithTheReason) {
    // The archive is well formed, so this gets past the decoder and fails on the type of the root.
    auto stringRoot = archiveOf(Value::string("root"));
    ReadResult r = doc->document().readFromData(stringRoot);
    EXPECT_EQ(r.status, ReadResult::Status::Invalid);
    EXPECT_NE(r.message.find("root object is not a dictionary"), std::string::npos);
    expectUntouched();

    struct Case {
        std::string listKey;
        Value value;
        std::string reason;
    };
    // Entries are counted from 1 in the messages: in the third case the empty record is accepted
    // and the integer at index 1 is reported as entry 2.
    const Case cases[] = {
        {"contentArray", Value::string("notes"), "contentArray is not an array"},
        {"categoryArray", Value::integer(3), "categoryArray is not an array"},
        {"contentArray", Value::list(ValueList::make({Value::map(Record::make()), Value::integer(1)})),
         "entry 2 of contentArray is not a dictionary"},
        {"categoryArray", Value::list(ValueList::make({Value::string("x")})),
         "entry 1 of categoryArray is not a dictionary"},
    };
    for (const auto& c : cases) {
        // At 39999 the two categoryArray cases would be read without complaint, so the version has
        // to be 40000 here.
        auto root = rootWith(40000);
        root->set(c.listKey, c.value);
        r = doc->document().readFromData(archiveOf(Value::map(root)));
        EXPECT_EQ(r.status, ReadResult::Status::Invalid) << c.reason;
        EXPECT_EQ(r.message, c.reason);
        expectUntouched();
    }
}

TEST_F(HostileDocument, OddButReadableValues) {
    // The oldest format never reads its categories, so their shape does not matter.
    auto fallback = rootWith(39999);
    fallback->set("categoryArray", Value::string("ignored"));
    EXPECT_TRUE(doc->document().readFromData(archiveOf(Value::map(fallback))).ok());

    // A layout of the wrong kind is no layout.
    auto layout = rootWith(40000);
    layout->set("OSXPlatformDictionary", Value::string("not a map"));
    ASSERT_TRUE(doc->document().readFromData(archiveOf(Value::map(layout))).ok());
    EXPECT_EQ(doc->document().storedLayout, nullptr);

    // A text release number reads 0 (the fallback); a negative one reads as a huge unsigned
    // number, that is a newer release.
    auto text = Record::make();
    text->set("appversion", Value::string("40000"));
    EXPECT_TRUE(doc->document().readFromData(archiveOf(Value::map(text))).ok());
    EXPECT_EQ(doc->document().appversionRead(), 0u);
    // Refused with a status of its own, not as Invalid.
    EXPECT_EQ(doc->document().readFromData(archiveOf(Value::map(rootWith(-1)))).status,
              ReadResult::Status::NewerRelease);
}

TEST_F(HostileDocument, SharedAndNestedRecordsLeakNothing) {
    // One record both a note and a category, and a category that holds its own note as a value:
    // the links made at load must not keep them alive once the document has gone.
    auto both = Record::make();
    // With id 1 on both sides, this record is its own category. The note and holder share id 2,
    // and holder also stores the note, so links in both directions would form a cycle.
    both->set(key::cat_uniqueID, Value::integer(1));
    both->set(key::cat_category, Value::string("both"));
    auto note = Record::make();
    note->set(key::cat_uniqueID, Value::integer(2));
    auto holder = Record::make();
    holder->set(key::cat_uniqueID, Value::integer(2));
    holder->set("stash", Value::map(note));
    auto root = rootWith(40000);
    root->set("contentArray", Value::list(ValueList::make({Value::map(both), Value::map(note)})));
    root->set("categoryArray", Value::list(ValueList::make({Value::map(both), Value::map(holder)})));
    Bytes bytes = archiveOf(Value::map(root));

    // A weak pointer sees whether the record is still alive without keeping it so.
    std::weak_ptr<Record> watched;
    {
        auto reader = services.makeDocument();
        ASSERT_TRUE(reader->document().readFromData(bytes).ok());
        ASSERT_EQ(reader->document().notes.size(), 2u);
        watched = reader->document().notes[0];
        // Writing must cope with the linked records too, and what it writes must be readable by a
        // second document.
        Bytes again = reader->document().dataOfType();
        auto second = services.makeDocument();
        EXPECT_TRUE(second->document().readFromData(again).ok());
        ASSERT_TRUE(reader->document().readFromData(bytes).ok()) << "reading again drops the earlier links";
    }
    // The watched record came from the first read. It outlives the block only if links between
    // records still hold it after the second read and the end of the document.
    EXPECT_TRUE(watched.expired());
}

TEST_F(HostileDocument, FilesThatCannotBeOpenedNameTheFileAndTheReason) {
    // The process id keeps test runs that go on at the same time out of each other's folder.
    auto dir = fs::temp_directory_path() / ("quillet-hostile-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    auto missing = (dir / "missing.quilx").string();
    ReadResult r = doc->document().readFromFile(missing);
    EXPECT_EQ(r.status, ReadResult::Status::Invalid);
    EXPECT_NE(r.message.find(missing), std::string::npos);
    EXPECT_NE(r.message.find("No such file or directory"), std::string::npos);

    auto text = dir / "notes.quilx";
    std::ofstream(text) << "just text";
    r = doc->document().readFromFile(text.string());
    EXPECT_NE(r.message.find(text.string()), std::string::npos);
    EXPECT_NE(r.message.find("not a keyed archive"), std::string::npos);

    // A folder exists but is no document, so the message has to say so instead of calling it
    // missing.
    r = doc->document().readFromFile(dir.string());
    EXPECT_EQ(r.status, ReadResult::Status::Invalid);
    EXPECT_NE(r.message.find("folder"), std::string::npos);
    // One check covers all three refused reads above, since none of them may have changed the
    // document.
    expectUntouched();
    fs::remove_all(dir);
}

}  // namespace
