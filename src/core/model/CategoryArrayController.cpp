/*
 * Makes, names, finds and counts category records, and brings categories read from older files
 * into the current form. A new record takes its name and identifier from searches over entries
 * already listed, so it reserves neither until addObject puts it in the list. Name searches read
 * the arranged list, while lookups, identifiers and usage counts read the stored order. The two
 * conversions change the records of the list passed to them in place.
 */
#include "core/model/CategoryArrayController.h"

#include <algorithm>
#include <limits>
#include <unordered_set>

#include "core/format/KeyedArchive.h"
#include "core/model/DocumentSession.h"
#include "core/storage/ColorConversion.h"

namespace quillet {

namespace {

// Compares the pointers and not the fields, so another record with equal values does not count as
// a member.
bool contains(const RecordArray& list, const RecordPtr& entry) {
    return std::find(list.begin(), list.end(), entry) != list.end();
}

// Bounds the search in unusedCategoryNameWithPostfix. If all the postfixes are taken, the loop
// runs out and the last candidate is returned although it is in use.
constexpr int kLastPostfix = 31999;

}  // namespace

// --- CategoryArrayController -------------------------------------------------------------------

RecordPtr CategoryArrayController::newObject() {
    auto record = Record::make(true);
    record->set(key::cat_category, Value::string(unusedCategoryNameWithPostfix("Untitled")));
    return record;
}

bool CategoryArrayController::testForUnusedStringForKey(std::string_view value, std::string_view k) const {
    for (const auto& entry : arrangedObjects()) {
        // An entry whose value under the key is not a string gives null here and so never blocks a
        // name.
        const std::string* s = entry->get(k).asString();
        if (s && *s == value) return false;
    }
    return true;
}

std::string CategoryArrayController::unusedCategoryNameWithPostfix(std::string_view base) const {
    // The bare name is tried before any postfix. With "Untitled" and "Untitled 1" in the list, the
    // set rejects n = 1 and the result is "Untitled 2".
    if (testForUnusedStringForKey(base, key::cat_category)) return std::string(base);
    // The same test as testForUnusedStringForKey, with the names gathered once so that a long
    // list does not make this quadratic.
    std::unordered_set<std::string> used;
    for (const auto& entry : arrangedObjects()) {
        if (const std::string* s = entry->get(key::cat_category).asString()) used.insert(*s);
    }
    std::string candidate;
    for (int n = 1; n <= kLastPostfix; ++n) {
        candidate = std::string(base) + " " + std::to_string(n);
        if (!used.contains(candidate)) break;
    }
    return candidate;
}

RecordPtr CategoryArrayController::getLastCategory() const {
    // Calling back() on an empty list is undefined, hence the test first.
    return storedOrder().empty() ? nullptr : storedOrder().back();
}

void CategoryArrayController::controlTextDidChange() {
    // The pointer stays null until a session sets it; without one there is no change count to
    // update.
    if (document) document->document().updateChangeCount(ChangeType::Done);
}

// --- ColoredCategoryArrayController ------------------------------------------------------------

RecordPtr ColoredCategoryArrayController::defaultBackColor() {
    // Each call makes a fresh record, so two categories never share one colour map and changing
    // one leaves the other alone.
    auto c = Record::make(true);
    c->set(key::r, Value::real(0.75));
    c->set(key::g, Value::real(0.75));
    c->set(key::b, Value::real(0.75));
    c->set(key::a, Value::integer(1));
    return c;
}

RecordPtr ColoredCategoryArrayController::defaultTextColor() {
    auto c = Record::make(true);
    c->set(key::r, Value::integer(1));
    c->set(key::g, Value::integer(1));
    c->set(key::b, Value::integer(1));
    c->set(key::a, Value::integer(1));
    return c;
}

RecordPtr ColoredCategoryArrayController::newObject() {
    auto record = Record::make(true);
    record->set(key::cat_category, Value::string(unusedCategoryNameWithPostfix("Generic")));
    record->set(key::cat_backColor, Value::map(defaultBackColor()));
    record->set(key::cat_textColor, Value::map(defaultTextColor()));
    record->set(key::cat_howManyUsingThis, Value::integer(0));
    // The identifier is free only against the list as it stands now. Add the record before making
    // the next one, or both get the same number.
    record->set(key::cat_uniqueID, Value::integer(newUniqueID()));
    record->set(key::records, Value::list(ValueList::make()));
    return record;
}

RecordPtr ColoredCategoryArrayController::addDefault() {
    auto cat = newObject();
    addObject(cat);
    return cat;
}

RecordPtr ColoredCategoryArrayController::addWithName(const std::string& name) {
    auto cat = newObject();
    cat->set(key::cat_category, Value::string(name));
    addObject(cat);
    return cat;
}

RecordPtr ColoredCategoryArrayController::categoryWithTitle(std::string_view title) const {
    // Names may repeat, since addWithName does not check them; the first match in stored order
    // wins.
    for (const auto& cat : content()) {
        const std::string* s = cat->get(key::cat_category).asString();
        if (s && *s == title) return cat;
    }
    return nullptr;
}

bool ColoredCategoryArrayController::testForNewUniqueID(std::int64_t uniqueID) const {
    for (const auto& cat : content()) {
        if (cat->intForKey(key::cat_uniqueID) == uniqueID) return false;
    }
    return true;
}

std::int64_t ColoredCategoryArrayController::newUniqueID() const {
    // The same answer as testing 1, 2, 3 ... with testForNewUniqueID, without walking the list
    // once per candidate.
    std::unordered_set<std::int64_t> used;
    for (const auto& cat : content()) used.insert(cat->intForKey(key::cat_uniqueID));
    // Starting at 1 keeps 0 out of use as an identifier, which the count update by identifier
    // relies on. With 1, 2 and 4 in use the result is 3, so the number of a removed category can
    // come back.
    std::int64_t n = 1;
    while (used.contains(n)) ++n;  // ends: the list is finite
    return n;
}

namespace {

void addToCount(Record& cat, std::int64_t delta) {
    std::int64_t count = cat.intForKey(key::cat_howManyUsingThis);
    std::int64_t sum = 0;
    // The sum stops at the limit instead of wrapping round. An overflow can only go in the
    // direction of delta, so its sign picks the limit: the largest count plus 1 stays the largest
    // count.
    if (__builtin_add_overflow(count, delta, &sum)) {
        sum = delta < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    }
    cat.set(key::cat_howManyUsingThis, Value::integer(sum));
}

}  // namespace

bool ColoredCategoryArrayController::incrementObjBy(const RecordPtr& category, std::int64_t delta) {
    // Membership is tested before counting, so a category that has already left the list keeps its
    // count.
    if (!category || !contains(content(), category)) return false;
    addToCount(*category, delta);
    return true;
}

bool ColoredCategoryArrayController::incrementObjUsingThisInCategoryWithUniqueIDBy(std::int64_t uniqueID,
                                                                                   std::int64_t delta) {
    // Turned away before the lookup, so even a category stored with identifier 0 would not be
    // counted.
    if (uniqueID == 0) return false;
    auto cat = getCategoryWithUniqueID(uniqueID);
    if (!cat) return false;
    addToCount(*cat, delta);
    return true;
}

RecordPtr ColoredCategoryArrayController::getCategoryWithUniqueID(std::int64_t uniqueID) const {
    for (const auto& cat : content()) {
        if (cat->intForKey(key::cat_uniqueID) == uniqueID) return cat;
    }
    return nullptr;
}

namespace {

// A colour of a file from 2200 to 30300 is an archived colour object. One that is missing or
// cannot be read as RGB gets the colour a category of the oldest files gets when it has none.
Value convertedColor(const Value& stored, RecordPtr (*fallback)()) {
    // Because of this test, converting the same list a second time leaves its colours alone.
    if (stored.asMap()) return stored;  // already a colour map: nothing to convert
    if (auto object = stored.asObject()) {
        // An object that yields no colour falls through to the fallback below, so the result is a
        // colour map in every case.
        if (auto color = colorFromArchivedObject(*object)) {
            return Value::map(ColorConversion::dictFromColor(*color));
        }
    }
    return Value::map(fallback());
}

}  // namespace

void ColoredCategoryArrayController::adjustFromOldRelease(RecordArray& categories) {
    for (auto& cat : categories) {
        cat->set(key::cat_backColor, convertedColor(cat->get(key::cat_backColor), &defaultBackColor));
        cat->set(key::cat_textColor, convertedColor(cat->get(key::cat_textColor), &defaultTextColor));
    }
}

void ColoredCategoryArrayController::adjustFromAncientRelease(RecordArray& categories) {
    // Done before the loop, so that the added category is numbered like the others and ends up
    // with identifier 1.
    if (categories.empty()) categories.push_back(newObject());
    std::int64_t position = 0;
    for (auto& cat : categories) {
        if (!cat->contains(key::cat_backColor)) cat->set(key::cat_backColor, Value::map(defaultBackColor()));
        if (!cat->contains(key::cat_textColor)) cat->set(key::cat_textColor, Value::map(defaultTextColor()));
        // Overwrites whatever identifier was stored: three categories become 1, 2 and 3 in list
        // order. Unlike the colours and the count, it is not kept when present.
        cat->set(key::cat_uniqueID, Value::integer(++position));
        if (!cat->contains(key::cat_howManyUsingThis)) cat->set(key::cat_howManyUsingThis, Value::integer(0));
    }
}

}  // namespace quillet
