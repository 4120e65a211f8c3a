#pragma once

// The list controller of a document's categories: unique names and identifiers, default colours,
// lookups, usage counts and the conversion of categories read from older files.

#include <cstdint>
#include <string>
#include <string_view>

#include "model/Records.h"

namespace quillet {

class Document;

// A list controller for named entries. It works on a list it does not own (the document's), keeps
// an entry selected whenever the list is not empty, and appends new entries at the end.
class LWCategoryArrayController {
  public:
    explicit LWCategoryArrayController(RecordArray& content) : content_(&content) {}
    virtual ~LWCategoryArrayController() = default;
    LWCategoryArrayController(const LWCategoryArrayController&) = delete;
    LWCategoryArrayController& operator=(const LWCategoryArrayController&) = delete;

    RecordArray& content() { return *content_; }
    const RecordArray& content() const { return *content_; }
    // The entries in the order the category table shows them. The list is never filtered.
    const RecordArray& arrangedObjects() const { return *content_; }

    // The selected entries, in list order. When nothing valid is selected and the list is not
    // empty, the first entry becomes the selection.
    RecordArray selectedObjects() const;
    void setSelectedObjects(RecordArray selection) { selection_ = std::move(selection); }
    bool canRemove() const { return !selectedObjects().empty(); }

    // Appends an entry and selects it.
    void addObject(RecordPtr entry);
    // Makes an entry with newObject, appends it and selects it.
    void add();
    // Removes the selected entries; nothing more.
    void remove();
    // A new record holding only a free name (base name "Untitled").
    virtual RecordPtr newObject();

    // true when no entry of the arranged list holds exactly `value` (case-sensitive) under `key`.
    bool testForUnusedStringForKey(std::string_view value, std::string_view key) const;
    // `base` when free, else "base 1", "base 2", ... (the first free one, at most "base 31999").
    std::string unusedCategoryNameWithPostfix(std::string_view base) const;
    // The last entry of the stored order, or null.
    RecordPtr getLastCategory() const;
    // An entry's name was edited in a text field: the document changed.
    void controlTextDidChange();

    Document* myDoc = nullptr;

  private:
    RecordArray* content_;
    mutable RecordArray selection_;
};

class LWColoredCategoryArrayController : public LWCategoryArrayController {
  public:
    using LWCategoryArrayController::LWCategoryArrayController;

    // The default category: a free "Generic" name, light grey with white text, count 0, the
    // smallest free identifier, no members. Not yet in the list.
    RecordPtr newObject() override;
    RecordPtr addDefault();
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
