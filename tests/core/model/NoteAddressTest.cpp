/*
 * Checks that notes can be looked up by position or by a text id made from the creation date. Each
 * test builds notes at chosen offsets from one base instant, so the expected id texts can be
 * worked out by hand, then makes a NoteAddresses from them and queries it. The tests share only
 * that constant and the note builder.
 */
#include "core/model/NoteAddress.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace quillet;

namespace {

// 2024-03-07T10:00:00Z, in seconds since 2001.
constexpr double kMarch7 = 731498400.0;

RecordPtr noteCreatedAt(std::optional<double> seconds) {
    auto note = Record::make();
    if (seconds) note->set(key::creationDate, Value::date(*seconds));
    return note;
}

TEST(NoteAddresses, IdsAreCreationDatesNumberedInStoredOrderWhereTheyReadTheSame) {
    // Dates that differ below a millisecond print alike; a date too far out prints as none.
    const RecordArray notes = {
        noteCreatedAt(kMarch7),
        noteCreatedAt(kMarch7 + 0.0004),
        noteCreatedAt(std::nullopt),
        noteCreatedAt(kMarch7 + 1.25),
        noteCreatedAt(kMarch7),
        noteCreatedAt(1e300),
        nullptr,
    };
    const NoteAddresses addresses(notes);
    // The first note with a given text keeps it bare and counting starts at ~2, so indexes 0, 1
    // and 4 get no suffix, ~2 and ~3. The missing date, 1e300 and the null entry share one count.
    const std::vector<std::string> expected = {
        "2024-03-07T10:00:00.000Z",
        "2024-03-07T10:00:00.000Z~2",
        "undated",
        "2024-03-07T10:00:01.250Z",
        "2024-03-07T10:00:00.000Z~3",
        "undated~2",
        "undated~3",
    };
    ASSERT_EQ(addresses.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(addresses.id(i), expected[i]) << i;
        EXPECT_EQ(addresses.find(expected[i]), i) << expected[i];
    }
    EXPECT_EQ(addresses.indexOf(notes[3].get()), 3u);
    // Lookup goes by record identity: a new note dated like notes 0 and 4 is not found.
    EXPECT_EQ(addresses.indexOf(noteCreatedAt(kMarch7).get()), std::nullopt);
}

TEST(NoteAddresses, AnIdStaysWhenOtherNotesMoveAndIndexesAreTheStoredOrder) {
    auto a = noteCreatedAt(kMarch7), b = noteCreatedAt(kMarch7 + 60), c = noteCreatedAt(kMarch7 + 120);
    const NoteAddresses before({a, b, c});
    // Distinct dates matter here, because a ~ suffix follows stored order and could change on a
    // move.
    const NoteAddresses after({c, a});  // b taken out, c moved to the front
    EXPECT_EQ(after.find(before.id(0)), 1u);
    EXPECT_EQ(after.find(before.id(2)), 0u);
    EXPECT_EQ(after.find(before.id(1)), std::nullopt);
}

TEST(NoteAddresses, AnAddressIsADecimalIndexOrAnExactId) {
    const NoteAddresses addresses({noteCreatedAt(kMarch7), noteCreatedAt(kMarch7 + 60)});
    // With two notes, 2 is past the end. ~1 fails because the first bearer has no suffix, ~2
    // because only one note has that date.
    struct Case {
        std::string address;
        std::optional<std::size_t> found;
    } cases[] = {
        {"0", 0},
        {"1", 1},
        {"01", 1},
        {"2", std::nullopt},
        {"99999999999999999999999", std::nullopt},  // beyond any index
        {"-1", std::nullopt},
        {"", std::nullopt},
        {"2024-03-07T10:01:00.000Z", 1},
        {"2024-03-07t10:01:00.000z", std::nullopt},
        {"2024-03-07T10:01:00Z", std::nullopt},
        {"2024-03-07T10:00:00.000Z~1", std::nullopt},
        {"2024-03-07T10:00:00.000Z~2", std::nullopt},
        {" 0", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(addresses.find(c.address), c.found) << "\"" << c.address << "\"";
}

}  // namespace
