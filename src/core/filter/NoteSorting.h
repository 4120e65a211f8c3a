#pragma once

// The order of a document's note table: one column, one direction. Title and category compare
// text as the preference "tableSortCompare" says (0 character order, 1 localised, else localised
// ignoring case); dates compare as dates. The document remembers the column last chosen in the
// table header and its direction, and orders by it again when the preference changes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/filter/SortDescriptor.h"
#include "core/model/ArrayController.h"

namespace quillet {

class NoteListDocument;
class UserDefaults;

inline constexpr std::string_view kTableSortCompareKey = "tableSortCompare";
// The preference's value when nothing is registered or set.
inline constexpr std::int64_t kTableSortCompareDefault = 2;

// The sort key of a column: "category" orders by its category's name, any other identifier is
// the key itself.
std::string sortKeyForColumn(std::string_view identifier);

class NoteSortOrder {
  public:
    // Reads the preference's current value.
    using PreferenceReader = std::function<std::int64_t()>;

    NoteSortOrder();
    ~NoteSortOrder();
    NoteSortOrder(const NoteSortOrder&) = delete;
    NoteSortOrder& operator=(const NoteSortOrder&) = delete;

    ArrayController* noteList = nullptr;
    NoteListDocument* document = nullptr;
    // Where the document keeps the remembered column and direction.
    std::optional<std::string>* latestOrderedColumn = nullptr;
    bool* latestOrderedColumnAscending = nullptr;

    // The preference is read from `defaults` (registered value, else 2) each time an order is
    // built; without a store, from the process's standard one.
    void setDefaults(UserDefaults* defaults) { defaults_ = defaults; }
    // Overrides where the preference comes from (the command-line tool's --compare).
    void setPreferenceReader(PreferenceReader reader) { reader_ = std::move(reader); }
    std::int64_t tableSortCompare() const;

    // The order a click on a column header starts from: ascending, the column's key.
    std::optional<SortDescriptor> sortDescriptorPrototype(std::string_view columnIdentifier) const;

    // Gives the title and category columns their prototypes with the preferred comparison.
    void assignSortPrototype();
    // Orders the list by the column; marks the document edited. Nothing for none or "".
    void orderByColumnWithIdentifierAscending(const std::optional<std::string>& identifier, bool ascending);
    // Remembers the column the user ordered the table by; nothing else.
    void selectedTableColumnWithIdentifierAscending(const std::optional<std::string>& identifier,
                                                    bool ascending);
    // Applies the remembered order, as the window does when it opens.
    void applyRememberedOrder();

    // Fixed orders with the character-order comparison; not remembered, not an edit.
    void sortByTitleAscending();
    void sortByTitleDescending();
    void sortByCategoryAscending();
    void sortByCategoryDescending();
    void sortByCreationDateAscending();
    void sortByCreationDateDescending();
    void sortByModificationDateAscending();
    void sortByModificationDateDescending();

    // The preference changed: new prototypes, and the remembered order built again.
    void tableSortCompareChanged();
    // Follows changes of the preference in `defaults` until stopObserving() or destruction.
    void startObserving(UserDefaults& defaults);
    void stopObserving();

  private:
    void setOrder(std::string key, bool ascending, TextComparison comparison);
    UserDefaults& defaults() const;

    UserDefaults* defaults_ = nullptr;
    PreferenceReader reader_;
    std::optional<SortDescriptor> namePrototype_, categoryPrototype_;
    UserDefaults* observed_ = nullptr;
    std::uint64_t observerId_ = 0;
};

}  // namespace quillet
