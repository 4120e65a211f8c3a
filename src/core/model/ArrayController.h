#pragma once

// A list controller over a shared list of records: the content (owned by the document), the
// arranged list (the content that passes the filter predicate, in sort-descriptor order) and a
// selection of arranged rows. Views follow it through ArrayControllerListener.
//
// Everything runs on the main thread.

#include <algorithm>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "core/filter/SortDescriptor.h"
#include "core/value/Value.h"

namespace quillet {

using RecordArrayPtr = std::shared_ptr<RecordArray>;
// Row numbers in arranged order, ascending, without duplicates.
using IndexSet = std::vector<std::size_t>;

// How a rearrange changed the arranged list, so that a table can follow it without reading the
// whole list again.
struct ArrangedChange {
    enum class Kind {
        Unchanged,  // the same records in the same order
        Narrowed,   // the old list with some records left out; `runs` are rows of the old list
        Widened,    // the old list with records put in; `runs` are rows of the new list
        Moved,      // the same records, one of them moved from row `moveFrom` to row `moveTo`
        Rebuilt,    // anything else: read the list again as a whole
    };
    struct Run {
        std::size_t first = 0;
        std::size_t count = 0;
    };
    Kind kind = Kind::Rebuilt;
    // Ascending, not touching one another.
    std::vector<Run> runs;
    std::size_t moveFrom = 0, moveTo = 0;
};

// What a table showing the arranged list needs to hear. Row numbers are those of the arranged
// list right after the change; several removals are reported from the last row up, so that each
// report holds against the rows left by the previous one.
class ArrayControllerListener {
  public:
    virtual ~ArrayControllerListener() = default;
    virtual void rowsInserted(std::size_t first, std::size_t count) {
        (void)first;
        (void)count;
    }
    virtual void rowsRemoved(std::size_t first, std::size_t count) {
        (void)first;
        (void)count;
    }
    // The values shown in these rows changed; the rows themselves did not move.
    virtual void rowsChanged(std::size_t first, std::size_t count) {
        (void)first;
        (void)count;
    }
    // The arranged list was rebuilt: read it again as a whole.
    virtual void rowsReset() {}
    // A rearrange (filter or order) finished. Listeners that do not follow the runs hear a reset
    // for any change.
    virtual void rowsRearranged(const ArrangedChange& change) {
        if (change.kind != ArrangedChange::Kind::Unchanged) rowsReset();
    }
    virtual void selectionChanged() {}
};

// The arranged list as its readers see it: the content's records in arranged order. It reads
// them through the content, which owns them, so that arranging a long list again moves row
// numbers and addresses, never references (each reference counted in or out is a cache miss
// on its record).
class ArrangedObjects {
  public:
    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = RecordPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const RecordPtr*;
        using reference = const RecordPtr&;

        const_iterator() = default;
        const_iterator(const ArrangedObjects* list, std::size_t row) : list_(list), row_(row) {}
        reference operator*() const { return (*list_)[row_]; }
        pointer operator->() const { return &(*list_)[row_]; }
        reference operator[](difference_type n) const { return (*list_)[row_ + static_cast<std::size_t>(n)]; }
        const_iterator& operator++() {
            ++row_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator before = *this;
            ++row_;
            return before;
        }
        const_iterator& operator--() {
            --row_;
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator before = *this;
            --row_;
            return before;
        }
        const_iterator& operator+=(difference_type n) {
            row_ += static_cast<std::size_t>(n);
            return *this;
        }
        const_iterator& operator-=(difference_type n) {
            row_ -= static_cast<std::size_t>(n);
            return *this;
        }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return static_cast<difference_type>(a.row_) - static_cast<difference_type>(b.row_);
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.row_ == b.row_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) {
            return a.row_ <=> b.row_;
        }

      private:
        const ArrangedObjects* list_ = nullptr;
        std::size_t row_ = 0;
    };
    using iterator = const_iterator;
    using value_type = RecordPtr;
    using size_type = std::size_t;

    std::size_t size() const { return records_.size(); }
    bool empty() const { return records_.empty(); }
    // The record of a row; null for a record that left the content behind the controller's back
    // (until the next arrangement).
    const RecordPtr& operator[](std::size_t row) const {
        const std::uint32_t at = rows_[row];
        if (at < content_->size() && (*content_)[at].get() == records_[row]) return (*content_)[at];
        return lookUp(records_[row]);
    }
    const RecordPtr& front() const { return (*this)[0]; }
    const RecordPtr& back() const { return (*this)[size() - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }
    // The rows' records by address alone (for identity: nothing is read through them).
    const std::vector<const Record*>& identities() const { return records_; }
    // The content index of each row, as of the last arrangement.
    const std::vector<std::uint32_t>& contentRows() const { return rows_; }
    // A list of the records, each counted.
    RecordArray toArray() const { return RecordArray(begin(), end()); }

    friend bool operator==(const ArrangedObjects& a, const RecordArray& b) {
        return a.size() == b.size() &&
               std::equal(b.begin(), b.end(), a.records_.begin(),
                          [](const RecordPtr& r, const Record* p) { return r.get() == p; });
    }

  private:
    friend class ArrayController;
    const RecordPtr& lookUp(const Record* record) const;

    const RecordArray* content_ = nullptr;
    std::vector<std::uint32_t> rows_;
    std::vector<const Record*> records_;
};

class ArrayController {
  public:
    // Decides whether a content record is arranged. Not set: every record is.
    using FilterPredicate = std::function<bool(const Record&)>;
    // The predicate's answers for a whole list at once: passes[i] for the i-th record. Lets a
    // filter share work between records (or threads) that a record-by-record call cannot.
    // `meanwhile`, when set, must be called once on the calling thread before returning; a filter
    // that works on other threads calls it while they run (the list is sorted meanwhile). Both
    // only read the records.
    using ListFilter = std::function<void(const RecordArray&, std::vector<char>& passes,
                                          const std::function<void()>& meanwhile)>;

    ArrayController();
    explicit ArrayController(RecordArrayPtr content);
    // Works on a list owned elsewhere, which must outlive the controller.
    explicit ArrayController(RecordArray& content);
    virtual ~ArrayController();
    ArrayController(const ArrayController&) = delete;
    ArrayController& operator=(const ArrayController&) = delete;

    // The content list is shared with its owner. Changes made to it behind the controller's
    // back show once rearrangeObjects() runs.
    const RecordArrayPtr& content() const { return content_; }
    void setContent(RecordArrayPtr content);
    void setContent(RecordArray& content);

    const ArrangedObjects& arrangedObjects() const { return arranged_; }

    const FilterPredicate& filterPredicate() const { return filter_; }
    // Replacing the predicate arranges the list again.
    void setFilterPredicate(FilterPredicate predicate);
    // The same, with the predicate also given in its list form (which must give the same
    // answers); arrangements use that form.
    void setFilterPredicate(FilterPredicate predicate, ListFilter listFilter);
    const std::vector<SortDescriptor>& sortDescriptors() const { return sortDescriptors_; }
    // Replacing the order arranges the list again.
    void setSortDescriptors(std::vector<SortDescriptor> descriptors);

    // Computes the arranged list again from the content. Selected records that are still
    // arranged stay selected, at their new rows.
    virtual void rearrangeObjects();

    // --- Selection (rows of the arranged list)
    const IndexSet& selectionIndexes() const { return selection_; }
    // Out-of-range rows are dropped. Returns true when the selection changed.
    bool setSelectionIndexes(IndexSet rows);
    // The first selected row, none when nothing is selected.
    std::optional<std::size_t> selectionIndex() const;
    bool setSelectionIndex(std::size_t row);
    // The selected records in arranged order.
    RecordArray selectedObjects() const;
    // Selects those of the records that are arranged.
    bool setSelectedObjects(const RecordArray& records);
    bool canRemove() const { return !selection_.empty(); }
    bool canSelectPrevious() const;
    bool canSelectNext() const;
    void selectPrevious();
    void selectNext();

    // When true (the default), a change of content that leaves nothing selected selects a row:
    // the row of the first removed record after a removal, the first row after a rearrange.
    bool avoidsEmptySelection() const { return avoidsEmptySelection_; }
    void setAvoidsEmptySelection(bool avoid) { avoidsEmptySelection_ = avoid; }

    // --- Changing the content
    // A new, empty, mutable record; subclasses give it their default keys.
    virtual RecordPtr newObject();
    // newObject(), appended and selected.
    virtual void add();
    // Appends to the content and at the end of the arranged list (the filter and order apply at
    // the next rearrange) and selects it.
    virtual void addObject(const RecordPtr& record);
    // Removes the selected records from the content.
    virtual void remove();
    // Removes the record (compared by identity) from the content and the arranged list.
    virtual void removeObject(const RecordPtr& record);
    virtual void removeObjects(const RecordArray& records);

    // Tells listeners that the values of a record changed (a title edit): its row is redrawn.
    void objectDidChange(const Record& record);

    // Row of a record in the arranged list, by identity.
    std::optional<std::size_t> arrangedIndexOfObject(const Record& record) const;

    void addListener(ArrayControllerListener* listener);
    void removeListener(ArrayControllerListener* listener);

  protected:
    // Arranges `content`: `rows` receives the indexes of the records that pass the filter, in
    // sort order.
    virtual void arrange(const RecordArray& content, std::vector<std::uint32_t>& rows);
    void notifySelectionChanged();

  private:
    void notifyRowsInserted(std::size_t first, std::size_t count);
    void notifyRowsRemoved(std::size_t first, std::size_t count);
    void notifyRowsReset();
    void notifyRowsRearranged(const ArrangedChange& change);
    void removeIdentities(const std::vector<const Record*>& gone);
    template <class F>
    void forEachListener(F&& f);

    RecordArrayPtr content_;
    ArrangedObjects arranged_;
    IndexSet selection_;
    FilterPredicate filter_;
    ListFilter listFilter_;
    std::vector<SortDescriptor> sortDescriptors_;
    SortKeyCache sortKeys_;
    // The whole content's order (indexes into the content), kept between arrangements:
    // filtering an ordered list keeps it ordered, so a new filter needs no new sort. Valid while
    // the content holds the same records (orderedFrom_).
    std::vector<std::uint32_t> ordered_;
    std::vector<const Record*> orderedFrom_;
    std::vector<SortDescriptor> orderedBy_;
    // The record change count the order was made or checked at.
    std::uint64_t orderedAt_ = 0;
    bool avoidsEmptySelection_ = true;
    std::vector<ArrayControllerListener*> listeners_;
};

}  // namespace quillet
