/*
 * Checks how files from older releases open, judged by their stored version number. A table pairs
 * version numbers with the expected reading; for each row a file is built in memory, read into a
 * fresh document, and the resulting layout, notes, categories and links are compared with the row.
 * The built files hold data that contradicts itself, so the outcome reveals which part the reader
 * relied on. Further tests save an old file and open it again, feed in missing or mistyped values,
 * and decode archives from a samples folder, skipping when the needed sample is absent.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/format/KeyedArchive.h"
#include "core/storage/ColorConversion.h"
#include "core/storage/LegacyVersions.h"
#include "tests/core/storage/DocumentFixture.h"

using namespace quillet;

namespace {

// Which stored geometry the reader is expected to use. The Window forms build on one another: the
// windowRec keys alone, then also theLeftViewRect, then also theRightViewRect. Dictionary takes
// OSXPlatformDictionary and ignores the separate keys; None ignores both.
enum class Layout { None, Window, WindowLeft, WindowBoth, Dictionary };
// What becomes of the file's categories. AsStored holds colours as maps already, Converted holds
// archived colour objects that turn into maps, Ancient has no colours and gets defaults plus new
// identifiers in list order, and Fallback drops the list in favour of a single Generic category.
enum class Cats { AsStored, Converted, Ancient, Fallback };
// Which of a note's two category fields finds its category, cat_uniqueID or cat_category. The
// built files make the two disagree, so the choice changes the result.
enum class Link { ById, ByName };

// The struct works in two directions: oldFile takes version, hasVersionKey and cats from it to
// build the input, while the other fields only steer the expectations. Rows are filled by
// position, so reordering the fields would shift the meaning of the table.
struct Row {
    std::uint64_t version;
    // False leaves appversion out of the file altogether, which must read the same as a stored 0.
    bool hasVersionKey;
    Layout layout;
    // True where the reader must make notes editable whatever the file says.
    bool allEditable;
    // True where the stored dates are discarded and clock readings take their place.
    bool datesReset;
    Cats cats;
    Link link;
};

// Written out from the format's history, independently of the reader's own table.
const Row kRows[] = {
    {1300, true, Layout::None, false, true, Cats::Ancient, Link::ByName},
    {2000, true, Layout::None, false, true, Cats::Ancient, Link::ByName},
    {2100, true, Layout::Window, true, true, Cats::Ancient, Link::ByName},
    {2200, true, Layout::Window, true, true, Cats::Converted, Link::ById},
    {2300, true, Layout::Window, true, true, Cats::Converted, Link::ById},
    {2400, true, Layout::Window, false, true, Cats::Converted, Link::ById},
    {2410, true, Layout::Window, false, true, Cats::Converted, Link::ById},
    {2500, true, Layout::Window, false, true, Cats::Converted, Link::ById},
    {2510, true, Layout::Window, false, true, Cats::Converted, Link::ById},
    {20600, true, Layout::Window, false, true, Cats::Converted, Link::ById},
    {20700, true, Layout::WindowLeft, false, true, Cats::Converted, Link::ById},
    {20701, true, Layout::WindowBoth, false, true, Cats::Converted, Link::ById},
    {20800, true, Layout::WindowBoth, false, true, Cats::Converted, Link::ById},
    {20801, true, Layout::WindowBoth, false, true, Cats::Converted, Link::ById},
    {20802, true, Layout::WindowBoth, false, true, Cats::Converted, Link::ById},
    {20900, true, Layout::WindowBoth, false, true, Cats::Converted, Link::ById},
    {21000, true, Layout::WindowBoth, false, false, Cats::Converted, Link::ById},
    {21100, true, Layout::WindowBoth, false, false, Cats::Converted, Link::ById},
    {21200, true, Layout::WindowBoth, false, false, Cats::Converted, Link::ById},
    {30000, true, Layout::WindowBoth, false, false, Cats::Converted, Link::ById},
    {30100, true, Layout::Dictionary, false, false, Cats::Converted, Link::ById},
    {30101, true, Layout::Dictionary, false, false, Cats::Converted, Link::ById},
    {30200, true, Layout::Dictionary, false, false, Cats::Converted, Link::ById},
    {30201, true, Layout::Dictionary, false, false, Cats::Converted, Link::ById},
    {30202, true, Layout::Dictionary, false, false, Cats::Converted, Link::ById},
    {30300, true, Layout::Dictionary, false, false, Cats::Converted, Link::ById},
    {40000, true, Layout::Dictionary, false, false, Cats::AsStored, Link::ById},
    // Everything else up to 40000 takes the fallback.
    {0, false, Layout::None, false, false, Cats::Fallback, Link::ByName},
    {0, true, Layout::None, false, false, Cats::Fallback, Link::ByName},
    {1, true, Layout::None, false, false, Cats::Fallback, Link::ByName},
    {2099, true, Layout::None, false, false, Cats::Fallback, Link::ByName},
    {30102, true, Layout::None, false, false, Cats::Fallback, Link::ByName},
    {30203, true, Layout::None, false, false, Cats::Fallback, Link::ByName},
    {30301, true, Layout::None, false, false, Cats::Fallback, Link::ByName},
    {39999, true, Layout::None, false, false, Cats::Fallback, Link::ByName},
};

// The two moments lie 500 seconds apart, so swapped creation and modification dates would be
// noticed.
constexpr double kStoredCreation = 600000000.0;
constexpr double kStoredModification = 600000500.0;
// The components are exact binary fractions, so they survive conversion without rounding and the
// results can be compared for equality. The text colour's alpha of 0.5 shows whether transparency
// is carried over.
const Color kArchivedBack{0.25, 0.5, 0.125, 1};
const Color kArchivedText{0, 0, 0, 0.5};

// Name and identifier are separate parameters, so one note can point at two different categories
// at once.
RecordPtr storedNote(const std::string& name, const std::string& catName, std::int64_t catID, bool editable) {
    auto note = Record::make();
    note->set(key::name, Value::string(name));
    note->set(key::isEditable, Value::boolean(editable));
    note->set(key::creationDate, Value::date(kStoredCreation));
    note->set(key::modificationDate, Value::date(kStoredModification));
    note->set(key::cat_category, Value::string(catName));
    note->set(key::cat_uniqueID, Value::integer(catID));
    return note;
}

// For Ancient no branch matches and the record keeps just its name and identifier. The usage count
// of 5 cannot be right in a file of three notes, so a correct count after reading proves that it
// was worked out again.
RecordPtr storedCategory(const std::string& name, std::int64_t id, Cats cats) {
    auto cat = Record::make();
    cat->set(key::cat_category, Value::string(name));
    cat->set(key::cat_uniqueID, Value::integer(id));
    if (cats == Cats::Converted || cats == Cats::Fallback) {
        cat->set(key::cat_backColor, Value::object(archivedObjectFromColor(kArchivedBack)));
        cat->set(key::cat_textColor, Value::object(archivedObjectFromColor(kArchivedText)));
        cat->set(key::cat_howManyUsingThis, Value::integer(5));
    } else if (cats == Cats::AsStored) {
        cat->set(key::cat_backColor, Value::map(ColorConversion::dictFromColor(kArchivedBack)));
        cat->set(key::cat_textColor, Value::map(ColorConversion::dictFromColor(kArchivedText)));
        cat->set(key::cat_howManyUsingThis, Value::integer(5));
    }
    return cat;
}

// A file as the release `row` wrote it, with every layout form present so that the reader's
// choice shows. Note "locked" names category Work but carries Home's identifier 7.
Bytes oldFile(const Row& row) {
    auto root = Record::make();
    if (row.hasVersionKey) root->set("appversion", Value::integer(static_cast<std::int64_t>(row.version)));
    // Spreads one rectangle over four integer keys: the prefix "windowRec" gives windowRecX,
    // windowRecY, windowRecWidth and windowRecHeight.
    auto setRect = [&](const std::string& prefix, int x, int y, int w, int h) {
        root->set(prefix + "X", Value::integer(x));
        root->set(prefix + "Y", Value::integer(y));
        root->set(prefix + "Width", Value::integer(w));
        root->set(prefix + "Height", Value::integer(h));
    };
    // These rectangles differ from one another and from the dictionary's {1, 2, 3, 4}, so a frame
    // taken from the wrong keys fails the comparison.
    setRect("windowRec", 10, 20, 800, 600);
    setRect("theLeftViewRect", 0, 0, 250, 600);
    setRect("theRightViewRect", 251, 0, 549, 600);
    auto layout = Record::make();
    layout->set("windowFrame", Value::rect({1, 2, 3, 4}));
    root->set("OSXPlatformDictionary", Value::map(layout));

    // "plain" crosses over the other way, naming Home with Work's identifier 8. "generic" matches
    // neither stored category, by name or by identifier, so it gets a link only where the reader
    // supplies Generic itself.
    auto notes = ValueList::make({Value::map(storedNote("locked", "Work", 7, false)),
                                  Value::map(storedNote("plain", "Home", 8, true)),
                                  Value::map(storedNote("generic", "Generic", 1, true))});
    root->set("contentArray", Value::list(notes));
    auto cats = ValueList::make(
        {Value::map(storedCategory("Work", 8, row.cats)), Value::map(storedCategory("Home", 7, row.cats))});
    root->set("categoryArray", Value::list(cats));
    return encodeKeyedArchive(Value::map(root));
}

// Gives the name held by the linked category, not the name stored in the note, so it shows where
// the link really leads. A note without a link yields nullopt; an index past the last note makes
// at() throw.
std::optional<std::string> categoryOf(const DocumentSession& doc, std::size_t note) {
    auto cat = doc.document().notes.at(note)->get(key::categoryPtr).asRecord();
    if (!cat) return std::nullopt;
    return cat->stringForKey(key::cat_category);
}

TEST(LegacyVersions, EveryRowOfTheVersionTable) {
    // A failed ASSERT returns from the test body and leaves later rows unchecked, while a failed
    // EXPECT lets the loop go on. The trace tells which row was being read.
    for (const Row& row : kRows) {
        SCOPED_TRACE("appversion " + std::to_string(row.version) + (row.hasVersionKey ? "" : " (missing)"));
        quillet::testing::DocumentServices services;
        auto doc = services.makeDocument();
        // The document starts out edited, so the check after reading shows that the read itself
        // clears that state.
        doc->document().updateChangeCount(ChangeType::Done);
        ASSERT_TRUE(doc->document().readFromData(oldFile(row)).ok());
        EXPECT_FALSE(doc->document().isDocumentEdited());
        EXPECT_TRUE(services.alerts.shown().empty());

        // Layout.
        const bool win = row.layout == Layout::Window || row.layout == Layout::WindowLeft ||
                         row.layout == Layout::WindowBoth;
        const bool left = row.layout == Layout::WindowLeft || row.layout == Layout::WindowBoth;
        const bool right = row.layout == Layout::WindowBoth;
        EXPECT_EQ(doc->document().hasLegacyWindowFrame, win);
        EXPECT_EQ(doc->document().hasLegacyLeftPaneFrame, left);
        EXPECT_EQ(doc->document().hasLegacyRightPaneFrame, right);
        // A frame the version does not use must stay at its default although the file contains it.
        // For 20700 the window and left pane are filled and the right pane stays empty.
        EXPECT_EQ(doc->document().legacyWindowFrame, (win ? Rect{10, 20, 800, 600} : Rect{}));
        EXPECT_EQ(doc->document().legacyLeftPaneFrame, (left ? Rect{0, 0, 250, 600} : Rect{}));
        EXPECT_EQ(doc->document().legacyRightPaneFrame, (right ? Rect{251, 0, 549, 600} : Rect{}));
        if (row.layout == Layout::Dictionary) {
            ASSERT_TRUE(doc->document().storedLayout);
            EXPECT_EQ(doc->document().storedLayout->get("windowFrame"), Value::rect({1, 2, 3, 4}));
        } else {
            EXPECT_EQ(doc->document().storedLayout, nullptr);
        }

        // Notes.
        ASSERT_EQ(doc->document().notes.size(), 3u);
        // This note is stored as not editable, so it can read true only where the reader overrides
        // the file, which the table expects for 2100, 2200 and 2300.
        EXPECT_EQ(doc->document().notes[0]->boolForKey(key::isEditable), row.allEditable);
        const Record& first = *doc->document().notes[0];
        if (row.datesReset) {
            // Three notes with two dates each make six readings. The strict comparison below also
            // needs creation to be read before modification, with the clock moving on in between.
            EXPECT_EQ(services.clockReads, 6) << "the clock is read for every date";
            EXPECT_GT(first.get(key::creationDate).asDate()->seconds, services.clockSeconds);
            EXPECT_LT(first.get(key::creationDate).asDate()->seconds,
                      first.get(key::modificationDate).asDate()->seconds);
        } else {
            EXPECT_EQ(first.get(key::creationDate), Value::date(kStoredCreation));
            EXPECT_EQ(first.get(key::modificationDate), Value::date(kStoredModification));
        }

        // Categories and links.
        auto& cats = doc->document().categories;
        switch (row.cats) {
            case Cats::Fallback:
                ASSERT_EQ(cats.size(), 1u) << "the file's categories are not read";
                EXPECT_EQ(cats[0]->stringForKey(key::cat_category), "Generic");
                EXPECT_EQ(cats[0]->intForKey(key::cat_uniqueID), 1);
                break;
            case Cats::Ancient:
                ASSERT_EQ(cats.size(), 2u);
                // The stored identifiers 8 and 7 give way to 1 and 2 in list order, so Work
                // becomes 1 and Home becomes 2.
                EXPECT_EQ(cats[0]->get(key::cat_uniqueID), Value::integer(1));
                EXPECT_EQ(cats[1]->get(key::cat_uniqueID), Value::integer(2));
                // The back colour is checked on one category and the text colour on the other,
                // which covers both defaults.
                EXPECT_EQ(cats[0]->get(key::cat_backColor),
                          Value::map(ColoredCategoryArrayController::defaultBackColor()));
                EXPECT_EQ(cats[1]->get(key::cat_textColor),
                          Value::map(ColoredCategoryArrayController::defaultTextColor()));
                break;
            case Cats::Converted:
            case Cats::AsStored:
                ASSERT_EQ(cats.size(), 2u);
                EXPECT_EQ(cats[0]->get(key::cat_uniqueID), Value::integer(8));
                EXPECT_EQ(cats[0]->get(key::cat_backColor),
                          Value::map(ColorConversion::dictFromColor(kArchivedBack)));
                EXPECT_EQ(cats[1]->get(key::cat_textColor),
                          Value::map(ColorConversion::dictFromColor(kArchivedText)));
                break;
        }
        std::vector<std::optional<std::string>> linked = {categoryOf(*doc, 0), categoryOf(*doc, 1),
                                                          categoryOf(*doc, 2)};
        using Names = std::vector<std::optional<std::string>>;
        if (row.cats == Cats::Fallback) {
            // With Generic as the only category, "locked" and "plain" find nothing under the names
            // Work and Home, and only the third note gets a link.
            EXPECT_EQ(linked, (Names{std::nullopt, std::nullopt, "Generic"}));
        } else if (row.link == Link::ByName) {
            // In the Ancient rows Work has been renumbered to 1, the identifier the "generic" note
            // carries. Matching by identifier would link that note to Work, so the empty third
            // entry confirms that names decide.
            EXPECT_EQ(linked, (Names{"Work", "Home", std::nullopt}));
        } else {
            // Identifier 7 leads "locked" to Home and 8 leads "plain" to Work, the reverse of the
            // names those notes carry.
            EXPECT_EQ(linked, (Names{"Home", "Work", std::nullopt}));
        }
        // The count must agree with the list of linked notes. Work and Home end up with one note
        // each, not the 5 written in the file.
        for (auto& cat : cats) {
            EXPECT_EQ(cat->intForKey(key::cat_howManyUsingThis),
                      cat->get(key::records).asList()->items.size());
        }
    }
}

// Version 1300 links by name but the saved file, at 40000, links by identifier, so the save has to
// carry the new links over. If the first note kept its old 7, it would match neither 1 nor 2 on
// reopening; if the third kept its old 1, it would land in Work.
TEST(LegacyVersions, AncientFileSurvivesSaveAndReopen) {
    quillet::testing::DocumentServices services;
    auto doc = services.makeDocument();
    ASSERT_TRUE(doc->document().readFromData(oldFile(kRows[0])).ok());
    auto again = services.makeDocument();
    ASSERT_TRUE(again->document().readFromData(doc->document().dataOfType()).ok());
    EXPECT_EQ(again->document().appversionRead(), 40000u);
    EXPECT_EQ(categoryOf(*again, 0), "Work");
    EXPECT_EQ(categoryOf(*again, 1), "Home");
    EXPECT_EQ(categoryOf(*again, 2), std::nullopt);
    // The older layout is written in the current form.
    ASSERT_TRUE(again->document().storedLayout);
    // Version 1300 uses no stored geometry, so the frame comes out empty although the source file
    // had windowRec keys and a dictionary.
    EXPECT_EQ(again->document().storedLayout->get("windowFrame"), Value::rect({}));
}

TEST(LegacyVersions, OlderLayoutIsWrittenAsALayoutMap) {
    quillet::testing::DocumentServices services;
    auto doc = services.makeDocument();
    ASSERT_TRUE(doc->document()
                    .readFromData(
                        oldFile({20700, true, Layout::WindowLeft, false, true, Cats::Converted, Link::ById}))
                    .ok());
    Value root;
    std::string error;
    ASSERT_TRUE(decodeKeyedArchive(doc->document().dataOfType(), root, error));
    auto layout = root.asMap()->get("OSXPlatformDictionary").asMap();
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->get("windowFrame"), Value::rect({10, 20, 800, 600}));
    EXPECT_EQ(layout->get("splitLeftFrame"), Value::rect({0, 0, 250, 600}));
    // The source file does contain a right pane rectangle, but 20700 does not use it, so an empty
    // one is written.
    EXPECT_EQ(layout->get("splitRightFrame"), Value::rect({}));
    EXPECT_EQ(layout->get("columnSizes"), Value::list(ValueList::make()));
    // Saving moves the geometry into the layout map and must not leave the old separate keys
    // beside it.
    EXPECT_FALSE(root.asMap()->contains("windowRecX"));
}

TEST(LegacyVersions, MissingOrUnreadableStoredValues) {
    auto root = Record::make();
    root->set("appversion", Value::integer(30000));
    root->set("windowRecX", Value::integer(5));
    // A real number is cut to its whole part, so 7.9 becomes 7. The width is left out on purpose
    // of the case and must read as 0.
    root->set("windowRecY", Value::real(7.9));
    // Only the low 32 bits count: 4294967296 is 2 to the power of 32, which drops out and leaves
    // 300.
    root->set("windowRecHeight", Value::integer(4294967296LL + 300));  // read as a 32-bit integer
    auto cat = Record::make();
    cat->set(key::cat_category, Value::string("odd"));
    cat->set(key::cat_uniqueID, Value::integer(3));
    cat->set(key::cat_backColor, Value::string("not a colour"));
    root->set("categoryArray", Value::list(ValueList::make({Value::map(cat)})));

    quillet::testing::DocumentServices services;
    auto doc = services.makeDocument();
    // The file has no contentArray either; that must give an empty note list, not a failed read.
    ASSERT_TRUE(doc->document().readFromData(encodeKeyedArchive(Value::map(root))).ok());
    EXPECT_EQ(doc->document().legacyWindowFrame, (Rect{5, 7, 0, 300}));
    EXPECT_TRUE(doc->document().notes.empty());
    ASSERT_EQ(doc->document().categories.size(), 1u);
    // A colour that cannot be read gets the colours a category of the oldest files gets.
    EXPECT_EQ(doc->document().categories[0]->get(key::cat_backColor),
              Value::map(ColoredCategoryArrayController::defaultBackColor()));
    EXPECT_EQ(doc->document().categories[0]->get(key::cat_textColor),
              Value::map(ColoredCategoryArrayController::defaultTextColor()));
}

TEST(LegacyVersions, ArchivedRichTextShowsAsPlainText) {
    UnarchiveDataToText transformer;
    EXPECT_FALSE(UnarchiveDataToText::allowsReverseTransformation());
    EXPECT_EQ(UnarchiveDataToText::transformedValueClass(), "NSString");
    // Input that is not data, and data that is not an archive, both give an empty value instead of
    // an error. These checks come before the skip below, so they run without the samples.
    EXPECT_TRUE(transformer.transformedValue(Value::string("text")).isNone());
    EXPECT_TRUE(transformer.transformedValue(Value::data(Bytes{1, 2, 3})).isNone());

    std::filesystem::path sample = std::filesystem::path(QUILLET_SAMPLES_DIR) / "archives" /
                                   "swift-corelibs-foundation" / "macOS-10.14__NSAttributedString.archive";
    if (!std::filesystem::exists(sample)) GTEST_SKIP() << "samples not present";
    std::ifstream in(sample, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), {});
    Value text = transformer.transformedValue(Value::data(bytes));
    ASSERT_TRUE(text.asString());
    // The expected text comes from the helper function, not from a literal, so the comparison
    // alone would pass if both sides were empty; the next line rules that out.
    EXPECT_EQ(*text.asString(), *plainTextOfArchivedAttributedString(bytes));
    EXPECT_FALSE(text.asString()->empty());
}

}  // namespace

namespace {

// A file that cannot be opened yields empty bytes without an error, so callers check that the
// sample exists first.
Bytes readSample(const std::filesystem::path& relative) {
    std::ifstream in(std::filesystem::path(QUILLET_SAMPLES_DIR) / relative, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), {});
}

TEST(LegacyVersions, ColoursArchivedByMacOSBecomeColourMaps) {
    const std::filesystem::path blue = "archives/solarized-terminal/ANSIBlueColor.bplist";
    if (!std::filesystem::exists(std::filesystem::path(QUILLET_SAMPLES_DIR) / blue)) {
        GTEST_SKIP() << "samples not present";
    }
    Value colour;
    std::string error;
    ASSERT_TRUE(decodeKeyedArchive(readSample(blue), colour, error)) << error;
    ASSERT_TRUE(colour.asObject());

    auto cat = Record::make();
    cat->set(key::cat_category, Value::string("Blue"));
    cat->set(key::cat_uniqueID, Value::integer(1));
    // The decoded colour object goes unchanged into a newly built document archive, so a colour
    // archived by macOS passes through the same conversion as one in an old file. Version 30300 is
    // one of those whose colours are converted.
    cat->set(key::cat_backColor, colour);
    auto root = Record::make();
    root->set("appversion", Value::integer(30300));
    root->set("categoryArray", Value::list(ValueList::make({Value::map(cat)})));

    quillet::testing::DocumentServices services;
    auto doc = services.makeDocument();
    ASSERT_TRUE(doc->document().readFromData(encodeKeyedArchive(Value::map(root))).ok());
    auto back = doc->document().categories.at(0)->get(key::cat_backColor).asMap();
    ASSERT_TRUE(back);
    // The sRGB components macOS stored next to its converted approximation.
    EXPECT_NEAR(back->doubleForKey(key::r), 0.1490196078, 1e-9);
    // The expected values are the bytes 38, 139 and 210 divided by 255; 139 / 255 gives
    // 0.5450980392. The tolerance allows for the ten digits written here.
    EXPECT_NEAR(back->doubleForKey(key::g), 0.5450980392, 1e-9);
    EXPECT_NEAR(back->doubleForKey(key::b), 0.8235294118, 1e-9);
    EXPECT_EQ(back->get(key::a), Value::real(1.0));
    // The missing text colour gets the default.
    EXPECT_EQ(doc->document().categories[0]->get(key::cat_textColor),
              Value::map(ColoredCategoryArrayController::defaultTextColor()));
}

TEST(LegacyVersions, AnyDictionaryArchivedByMacOSOpensAsTheOldestFormat) {
    const std::filesystem::path dict = "archives/node-bplist-parser/uid.bplist";
    if (!std::filesystem::exists(std::filesystem::path(QUILLET_SAMPLES_DIR) / dict)) {
        GTEST_SKIP() << "samples not present";
    }
    quillet::testing::DocumentServices services;
    auto doc = services.makeDocument();
    ReadResult result = doc->document().readFromData(readSample(dict));
    ASSERT_TRUE(result.ok()) << result.message;
    // A version of 0 takes the fallback, so the document opens with Generic as its one category,
    // just like the table row without a version key.
    EXPECT_EQ(doc->document().appversionRead(), 0u);
    ASSERT_EQ(doc->document().categories.size(), 1u);
    EXPECT_EQ(doc->document().categories[0]->stringForKey(key::cat_category), "Generic");
}

}  // namespace
