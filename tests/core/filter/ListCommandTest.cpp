/*
 * Builds a small document in memory, saves it to disk and checks what the list command prints for
 * it, as JSON and as tab-separated lines. Every test starts from the same four notes, chosen so
 * that stored order, date order and name order all differ. The expected indexes, dates and titles
 * derive from the calls in writeDocument, so a change there must be carried into the tests.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <unicode/unistr.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/text/Body.h"
#include "core/text/RtfWriter.h"
#include "tests/core/CliTestSupport.h"
#include "tests/core/storage/DocumentFixture.h"

using namespace quillet;
namespace fs = std::filesystem;

namespace {

// 2024-03-07T10:00:00Z, in seconds since 2001.
constexpr double kMarch7 = 731498400.0;

using quillet::testing::CliRun;

class ListCommand : public quillet::testing::CliFixture {
  protected:
    void SetUp() override {
        CliFixture::SetUp();
        writeDocument();
    }

    // Stored indexes 0 to 3 are Zebra, apple, the nameless note and the one with a tab in its
    // name, created 2, 0, 1 and 3 seconds after the base date, so no dates tie.
    void writeDocument() {
        quillet::testing::DocumentServices services;
        DocumentSession doc(services.context());
        auto work = doc.categoryList.addWithName("Work");
        auto home = doc.categoryList.addWithName("home");
        auto add = [&](std::optional<std::string> name, double created, const RecordPtr& cat, bool editable,
                       std::string body = {}) {
            auto n = Record::make();
            if (name) n->set(key::name, Value::string(*name));
            n->set(key::creationDate, Value::date(kMarch7 + created));
            // A later creation gives an earlier change: offset 3 becomes 100 - 3 + 0.25 = 97.25
            // seconds, listed as 10:01:37.250.
            n->set(key::modificationDate, Value::date(kMarch7 + 100 - created + 0.25));
            n->set(key::isEditable, Value::boolean(editable));
            if (!body.empty()) {
                icu::UnicodeString u = icu::UnicodeString::fromUTF8(body);
                AttributedText text(std::u16string(u.getBuffer(), static_cast<std::size_t>(u.length())),
                                    defaultCharAttributes());
                n->set(key::dataBody, Value::data(writeFlattenedRtfd(text)));
            }
            // The note gets only the category's id, not the record; without a category the key
            // stays unset and is listed as null.
            if (cat) n->set(key::cat_uniqueID, cat->get(key::cat_uniqueID));
            doc.document().notes.push_back(n);
        };
        add("Zebra", 2, work, true);
        add("apple", 0, home, false);
        add(std::nullopt, 1, nullptr, true);
        // The body's literal is split because the hex escape would otherwise take in the e and d
        // that follow it.
        add("mango\tsplit", 3, work, true,
            "find the N\xC3\xA9"
            "edle here");
        doc.document().restoreFromSaveOperationContentCategoryArray(doc.document().notes,
                                                                    doc.document().categories);
        // Rules every listing without --sort: descending creation gives indexes 3, 0, 2, 1.
        doc.document().latestOrderedColumn = "creationDate";
        doc.document().latestOrderedColumnAscending = false;
        Bytes bytes = doc.document().dataOfType();
        // The stream is a temporary, closed at the end of this statement, so the file is complete
        // before the tool reads it.
        std::ofstream(dir / "doc.quilx", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // `list` of the test document with the given options.
    CliRun list(const std::string& args) { return cli("list " + path("doc.quilx") + " " + args); }
    // Returns early after a failed run, since parse would throw on output that is not JSON; the
    // status check has then already failed the test, so the empty result cannot pass for an empty
    // list.
    std::vector<std::string> names(const std::string& args) {
        CliRun run = list("--json " + args);
        EXPECT_EQ(run.status, 0) << args;
        std::vector<std::string> out;
        if (run.status != 0) return out;
        for (const auto& n : nlohmann::json::parse(run.out)) {
            out.push_back(n["name"].is_null() ? "<none>" : n["name"].get<std::string>());
        }
        return out;
    }
};

TEST_F(ListCommand, JsonInArrangedOrder) {
    // The remembered order: creation date, descending.
    CliRun run = list("--json");
    ASSERT_EQ(run.status, 0);
    // ordered_json keeps the keys as printed; the plain json type would sort them and spoil the
    // check of their order.
    auto j = nlohmann::ordered_json::parse(run.out);
    ASSERT_EQ(j.size(), 4u);
    std::vector<std::string> keys;
    for (auto& [k, v] : j[0].items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"index", "id", "name", "category", "creationDate",
                                              "modificationDate", "isEditable"}));
    // The address is the stored one, whatever the table's order.
    EXPECT_EQ(j[0]["index"], 3);
    EXPECT_EQ(j[0]["id"], "2024-03-07T10:00:03.000Z");
    EXPECT_EQ(j[3]["index"], 1);
    EXPECT_EQ(j[0]["name"], "mango\tsplit");
    EXPECT_EQ(j[0]["category"], "Work");
    EXPECT_EQ(j[0]["creationDate"], "2024-03-07T10:00:03.000Z");
    EXPECT_EQ(j[0]["modificationDate"], "2024-03-07T10:01:37.250Z");
    EXPECT_EQ(j[3]["name"], "apple");
    EXPECT_EQ(j[3]["isEditable"], false);
    EXPECT_TRUE(j[2]["name"].is_null());
    EXPECT_TRUE(j[2]["category"].is_null());
}

TEST_F(ListCommand, FiltersAndOrders) {
    using V = std::vector<std::string>;
    const std::string m = "mango\tsplit";
    // Name order ignores case by default and puts a missing value first; --compare 0 puts capitals
    // first, so Zebra precedes apple and Work precedes home. Ties come in stored order: by
    // category, Zebra (0) precedes the mango note (3), though the remembered order has them the
    // other way round.
    struct Case {
        std::string args;
        V shown;
    } cases[] = {
        {"--sort name", {"<none>", "apple", m, "Zebra"}},
        {"--sort name --compare 0", {"<none>", "Zebra", "apple", m}},
        {"--sort name:desc --compare 1", {"Zebra", m, "apple", "<none>"}},
        {"--sort category", {"<none>", "apple", "Zebra", m}},
        {"--sort category --compare 0", {"<none>", "Zebra", m, "apple"}},
        {"--sort creationDate:asc", {"apple", "<none>", "Zebra", m}},
        {"--sort modificationDate", {m, "Zebra", "<none>", "apple"}},
        {"--category Work --sort name", {m, "Zebra"}},
        {"--category work", {}},
        {"--search N\xC3\x89"
         "EDLE",
         {m}},                    // in the body, ignoring case
        {"--search needle", {}},  // é is not e
        {"--search A --sort name", {"apple", m, "Zebra"}},
        {"--search a --category home", {"apple"}},
        {"--search ''", {m, "Zebra", "<none>", "apple"}},
    };
    for (const auto& c : cases) EXPECT_EQ(names(c.args), c.shown) << c.args;
}

TEST_F(ListCommand, TextLinesAndErrors) {
    CliRun run = list("--sort name --category Work");
    ASSERT_EQ(run.status, 0);
    // The tab inside the name is printed as a backslash and a t, so a line split at tabs still has
    // seven columns.
    EXPECT_EQ(run.out,
              "3\t2024-03-07T10:00:03.000Z\tmango\\tsplit\tWork\t2024-03-07T10:00:03.000Z\t"
              "2024-03-07T10:01:37.250Z\teditable\n"
              "0\t2024-03-07T10:00:02.000Z\tZebra\tWork\t2024-03-07T10:00:02.000Z\t2024-03-07T10:01:38.250Z\t"
              "editable\n");
    // The document still exists for these three, so status 2 comes from the options alone; only
    // then is it removed, to get status 1.
    EXPECT_EQ(list("--sort size").status, 2);
    EXPECT_EQ(list("--sort name:up").status, 2);
    EXPECT_EQ(list("--compare 3").status, 2);
    fs::remove(dir / "doc.quilx");
    EXPECT_EQ(list("").status, 1);
}

}  // namespace
