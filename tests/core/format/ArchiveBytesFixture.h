#pragma once

// A document-shaped graph big enough to exercise every path of the archive writer at once:
// thousands of notes, equal and distinct bodies (mutable and not), shared categories, dates,
// both kinds of real, non-ASCII strings, rectangles and archived colours. Saved bytes of it are
// pinned by a checksum taken before the writer changed, so any byte the writer moves shows.

#include <cstdint>
#include <string>

#include "core/format/KeyedArchive.h"
#include "core/value/Value.h"

namespace quillet::fixtures {

inline Value largeArchiveFixture(int notes = 3000) {
    auto root = Record::make(true);
    root->set("appVersion", Value::integer(3));
    auto categories = ValueList::make({}, true);
    std::vector<RecordPtr> cats;
    for (int c = 0; c < 12; ++c) {
        auto cat = Record::make(true);
        cat->set("cat_category",
                 Value::string(c % 3 ? "Work " + std::to_string(c) : "Caf\xC3\xA9 " + std::to_string(c)));
        cat->set("cat_color",
                 Value::object(archivedObjectFromColor(Color{c / 12.0, 0.5, 1.0 - c / 12.0, 1.0})));
        cats.push_back(cat);
        categories->items.push_back(Value::map(cat));
    }
    const auto sharedBody = std::make_shared<const Bytes>(Bytes(700, 'x'));
    auto content = ValueList::make({}, true);
    std::uint64_t seed = 12345;
    const auto next = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return seed >> 33;
    };
    for (int i = 0; i < notes; ++i) {
        auto note = Record::make(true);
        note->set("name",
                  Value::string("Note number " + std::to_string(i) + (i % 7 ? "" : " \xE2\x80\x94 long"),
                                i % 5 == 0));
        Bytes body(200 + next() % 1800);
        for (auto& b : body) b = static_cast<std::uint8_t>('a' + next() % 26);
        if (i % 11 == 0)
            note->set("dataBody", Value::data(sharedBody));
        else
            note->set("dataBody", Value::data(std::move(body), i % 3 == 0));
        note->set("creationDate", Value::date(600000000.0 + i * 37.5));
        note->set("changeDate", Value::date(600000000.0 + (i % 50) * 10));
        note->set("rating", Value::real(i * 0.25, i % 2 == 0));
        note->set("flagged", Value::boolean(i % 4 == 0));
        note->set("order", Value::integer(i % 9 == 0 ? -i : i));
        note->set("category", Value::map(cats[static_cast<std::size_t>(i) % cats.size()]));
        if (i % 13 == 0) note->set("frame", Value::rect(Rect{1.5, 2.0, 300.0 + i, 400.25}));
        content->items.push_back(Value::map(note));
    }
    root->set("contentArray", Value::list(content));
    root->set("categoryArray", Value::list(categories));
    return Value::map(root);
}

// FNV-1a, 64 bits.
inline std::uint64_t checksum(const Bytes& bytes) {
    std::uint64_t h = 1469598103934665603ULL;
    for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211ULL;
    return h;
}

}  // namespace quillet::fixtures
