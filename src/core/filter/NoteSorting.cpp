/*
 * Turns a column choice or a sort command into one sort descriptor and hands it to the note list,
 * replacing the descriptors set there. Column sorts take their text comparison from a user
 * preference and mark the document edited; the fixed title, category and date sorts compare
 * plainly and leave the document and the remembered column alone. The last column and direction
 * are kept through pointers, so that a change of the preference can rebuild the prototypes and
 * apply that order again. Observation of the preference has to end before the object does, because
 * the callback holds a bare pointer to it.
 */
#include "core/filter/NoteSorting.h"

#include "core/model/FilteringArrayController.h"
#include "core/platform/UserDefaults.h"
#include "core/storage/Records.h"

namespace quillet {

namespace {
constexpr std::string_view kCategoryKey = "categoryPtr.cat_category";

bool isDateKey(std::string_view key) {
    return key == key::creationDate || key == key::modificationDate;
}
}  // namespace

// Only "category" needs translating, to the key path "categoryPtr.cat_category"; another
// identifier, such as "creationDate", is already its own sort key.
std::string sortKeyForColumn(std::string_view identifier) {
    if (identifier == "category") return std::string(kCategoryKey);
    return std::string(identifier);
}

NoteSortOrder::NoteSortOrder() = default;

NoteSortOrder::~NoteSortOrder() {
    stopObserving();
}

UserDefaults& NoteSortOrder::defaults() const {
    return defaults_ ? *defaults_ : UserDefaults::standard();
}

// A reader, when set, overrides the defaults. Otherwise the key's presence is tested first, so
// that an unset preference gives kTableSortCompareDefault and not whatever integer an absent key
// reads as.
std::int64_t NoteSortOrder::tableSortCompare() const {
    if (reader_) return reader_();
    const UserDefaults& d = defaults();
    if (d.objectForKey(kTableSortCompareKey).isNone()) return kTableSortCompareDefault;
    return d.integerForKey(kTableSortCompareKey);
}

// Name and category return the stored prototypes, so their comparison is as recent as the last
// assignSortPrototype(). Date prototypes are built on the spot, as they don't depend on the
// preference; an unknown column gets none.
std::optional<SortDescriptor> NoteSortOrder::sortDescriptorPrototype(
    std::string_view columnIdentifier) const {
    if (columnIdentifier == key::name) return namePrototype_;
    if (columnIdentifier == "category") return categoryPrototype_;
    if (isDateKey(columnIdentifier))
        return SortDescriptor{std::string(columnIdentifier), true, TextComparison::Plain};
    return std::nullopt;
}

void NoteSortOrder::assignSortPrototype() {
    const TextComparison cmp = textComparisonForPreference(tableSortCompare());
    namePrototype_ = SortDescriptor{std::string(key::name), true, cmp};
    categoryPrototype_ = SortDescriptor{std::string(kCategoryKey), true, cmp};
}

void NoteSortOrder::setOrder(std::string key, bool ascending, TextComparison comparison) {
    if (noteList) noteList->setSortDescriptors({{std::move(key), ascending, comparison}});
}

void NoteSortOrder::orderByColumnWithIdentifierAscending(const std::optional<std::string>& identifier,
                                                         bool ascending) {
    // Without a column the current order stays and the document is not marked edited.
    if (!identifier || identifier->empty()) return;
    std::string key = sortKeyForColumn(*identifier);
    const TextComparison cmp =
        isDateKey(*identifier) ? TextComparison::Plain : textComparisonForPreference(tableSortCompare());
    setOrder(std::move(key), ascending, cmp);
    if (document) document->markEdited();
}

// Only records the choice, without sorting. A null identifier is recorded too, and
// applyRememberedOrder() then does nothing.
void NoteSortOrder::selectedTableColumnWithIdentifierAscending(const std::optional<std::string>& identifier,
                                                               bool ascending) {
    if (latestOrderedColumn) *latestOrderedColumn = identifier;
    if (latestOrderedColumnAscending) *latestOrderedColumnAscending = ascending;
}

void NoteSortOrder::applyRememberedOrder() {
    if (!latestOrderedColumn || !*latestOrderedColumn) return;
    // With no direction to read, the order is descending.
    orderByColumnWithIdentifierAscending(*latestOrderedColumn,
                                         latestOrderedColumnAscending && *latestOrderedColumnAscending);
}

void NoteSortOrder::sortByTitleAscending() {
    setOrder(std::string(key::name), true, TextComparison::Plain);
}
void NoteSortOrder::sortByTitleDescending() {
    setOrder(std::string(key::name), false, TextComparison::Plain);
}
void NoteSortOrder::sortByCategoryAscending() {
    setOrder(std::string(kCategoryKey), true, TextComparison::Plain);
}
void NoteSortOrder::sortByCategoryDescending() {
    setOrder(std::string(kCategoryKey), false, TextComparison::Plain);
}
void NoteSortOrder::sortByCreationDateAscending() {
    setOrder(std::string(key::creationDate), true, TextComparison::Plain);
}
void NoteSortOrder::sortByCreationDateDescending() {
    setOrder(std::string(key::creationDate), false, TextComparison::Plain);
}
void NoteSortOrder::sortByModificationDateAscending() {
    setOrder(std::string(key::modificationDate), true, TextComparison::Plain);
}
void NoteSortOrder::sortByModificationDateDescending() {
    setOrder(std::string(key::modificationDate), false, TextComparison::Plain);
}

void NoteSortOrder::tableSortCompareChanged() {
    assignSortPrototype();
    applyRememberedOrder();
}

void NoteSortOrder::startObserving(UserDefaults& defaults) {
    // Dropping the earlier registration first keeps one observer at a time; observerId_ has room
    // for one id only.
    stopObserving();
    if (!defaults_) defaults_ = &defaults;
    observed_ = &defaults;
    observerId_ = defaults.addObserver(std::string(kTableSortCompareKey), [this](const std::string& key) {
        if (key == kTableSortCompareKey) tableSortCompareChanged();
    });
}

void NoteSortOrder::stopObserving() {
    if (observed_) observed_->removeObserver(observerId_);
    // Clearing the pointer makes a repeated call harmless, such as the destructor's after an
    // explicit stop.
    observed_ = nullptr;
    observerId_ = 0;
}

}  // namespace quillet
