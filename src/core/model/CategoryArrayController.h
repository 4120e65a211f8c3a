#pragma once

// The list controller of a document's categories: unique names and identifiers, default colours,
// lookups, usage counts and the conversion of categories read from older files.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/model/ArrayController.h"
#include "core/model/FilteringArrayController.h"
#include "core/storage/Records.h"

namespace quillet {

class DocumentSession;

// A list controller for named entries, working on a list it does not own (the document's). It
// keeps an entry selected whenever the list is not empty and appends new entries at the end.
class CategoryArrayController : public ArrayController {
  public:
    explicit CategoryArrayController(RecordArray& content) : ArrayController(content) {}

    // A new record holding only a free name (base name "Untitled").
    RecordPtr newObject() override;

    // true when no entry of the arranged list holds exactly `value` (case-sensitive) under `key`.
    bool testForUnusedStringForKey(std::string_view value, std::string_view key) const;
    // `base` when free, else "base 1", "base 2", ... (the first free one, at most "base 31999").
    std::string unusedCategoryNameWithPostfix(std::string_view base) const;
    // The last entry of the stored order, or null.
    RecordPtr getLastCategory() const;
    // An entry's name was edited in a text field: the document changed.
    void controlTextDidChange();

    DocumentSession* document = nullptr;

  protected:
    const RecordArray& storedOrder() const { return *ArrayController::content(); }
};

// The document's category list: the one the note list, the category table and the menus share.
class ColoredCategoryArrayController : public CategoryArrayController, public NoteCategoryList {
  public:
    using CategoryArrayController::CategoryArrayController;

    // The categories in stored order.
    const RecordArray& content() const override { return storedOrder(); }
    bool canRemove() const override { return ArrayController::canRemove(); }
    RecordPtr getLastCategory() const override { return CategoryArrayController::getLastCategory(); }

    // The default category: a free "Generic" name, light grey with white text, count 0, the
    // smallest free identifier, no members. Not yet in the list.
    RecordPtr newObject() override;
    RecordPtr addDefault() override;
    // A default category named exactly `name` (which may already be in use).
    RecordPtr addWithName(const std::string& name);
    RecordPtr categoryWithTitle(std::string_view title) const;

    bool testForNewUniqueID(std::int64_t uniqueID) const;
    std::int64_t newUniqueID() const;
    // Adds `delta` to the category's usage count; false when the category is not in the list.
    bool incrementObjBy(const RecordPtr& category, std::int64_t delta);
    // The same for the first category with that identifier; identifier 0 changes nothing.
    bool incrementObjUsingThisInCategoryWithUniqueIDBy(std::int64_t uniqueID, std::int64_t delta);
    RecordPtr getCategoryWithUniqueID(std::int64_t uniqueID) const;

    // Categories of files from 2200 to 30300: archived colour objects become colour maps.
    void adjustFromOldRelease(RecordArray& categories);
    // Categories of the oldest files: default colours where missing, identifiers 1..n in list
    // order, a zero count where missing, and one default category when the list is empty.
    void adjustFromAncientRelease(RecordArray& categories);

    // The colours of a new category.
    static RecordPtr defaultBackColor();
    static RecordPtr defaultTextColor();
};

}  // namespace quillet
