#include "core/model/ArrayController.h"

#include "core/value/RecordPrefetch.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace quillet {

ArrayController::ArrayController() : content_(std::make_shared<RecordArray>()) {}

ArrayController::ArrayController(RecordArrayPtr content) : content_(std::move(content)) {
    if (!content_) content_ = std::make_shared<RecordArray>();
    rearrangeObjects();
}

// An aliasing pointer that owns nothing: the list's owner keeps it alive.
ArrayController::ArrayController(RecordArray& content) : content_(RecordArrayPtr(), &content) {
    rearrangeObjects();
}

ArrayController::~ArrayController() = default;

void ArrayController::setContent(RecordArray& content) {
    setContent(RecordArrayPtr(RecordArrayPtr(), &content));
}

void ArrayController::setContent(RecordArrayPtr content) {
    content_ = content ? std::move(content) : std::make_shared<RecordArray>();
    rearrangeObjects();
}

void ArrayController::setFilterPredicate(FilterPredicate predicate) {
    setFilterPredicate(std::move(predicate), {});
}

void ArrayController::setFilterPredicate(FilterPredicate predicate, ListFilter listFilter) {
    filter_ = std::move(predicate);
    listFilter_ = filter_ ? std::move(listFilter) : ListFilter();
    rearrangeObjects();
}

void ArrayController::setSortDescriptors(std::vector<SortDescriptor> descriptors) {
    sortDescriptors_ = std::move(descriptors);
    rearrangeObjects();
}

void ArrayController::arrange(const RecordArray& content, std::vector<std::uint32_t>& out) {
    const std::size_t n = content.size();
    // The filter runs in content order, the order memory and the caches hold the records in.
    std::vector<char> passes(n);
    const bool sorted = !sortDescriptors_.empty();
    bool sameContent = false;
    if (sorted) {
        sameContent = orderedBy_ == sortDescriptors_ && orderedFrom_.size() == n &&
                      std::equal(content.begin(), content.end(), orderedFrom_.begin(),
                                 [](const RecordPtr& r, const Record* p) { return r.get() == p; });
        if (!sameContent) {
            orderedAt_ = 0;
            ordered_.clear();
            orderedFrom_.clear();
            orderedFrom_.reserve(n);
            for (const auto& r : content) orderedFrom_.push_back(r.get());
            orderedBy_ = sortDescriptors_;
        }
    }
    // No record changed since the order was made: it holds without a look at the records.
    const std::uint64_t changes = Record::changeCount();
    auto sortAgain = [&] {
        const bool kept = sameContent && ordered_.size() == n && orderedAt_ != 0;
        if (kept && orderedAt_ == changes) return;
        // A few records changed (a rename): only they are put in their places.
        if (!kept || !reorderAfterChanges(content, sortDescriptors_, sortKeys_, ordered_, orderedAt_))
            sortOrder(content, sortDescriptors_, sortKeys_, ordered_, sameContent);
        orderedAt_ = changes;
    };
    if (listFilter_) {
        // Values may have changed since the last time: an order that still holds is only
        // checked, while the filter works on other threads.
        bool sortedMeanwhile = false;
        auto sort = [&] {
            if (sortedMeanwhile) return;
            sortedMeanwhile = true;
            sortAgain();
        };
        std::function<void()> sortMeanwhile;
        if (sorted) sortMeanwhile = sort;
        listFilter_(content, passes, sortMeanwhile);
        if (sorted) sort();                           // a filter that did not call it
        if (passes.size() != n) passes.resize(n, 0);  // a short answer shows nothing more
    }
    auto test = [&](std::size_t i) {
        if (!listFilter_) passes[i] = content[i] && (!filter_ || filter_(*content[i]));
    };
    out.clear();
    if (sortDescriptors_.empty()) {
        ordered_.clear();
        orderedFrom_.clear();
        for (std::size_t i = 0; i < n; ++i) {
            if (filter_ && !listFilter_) prefetchRecordsAhead(content, i);
            test(i);
            if (passes[i]) out.push_back(static_cast<std::uint32_t>(i));
        }
        return;
    }
    if (!filter_) {
        // Nothing to look at but the order.
        for (std::size_t i = 0; i < n; ++i) passes[i] = content[i] != nullptr;
        sortAgain();
    } else if (!listFilter_) {
        // The filter looks at each record while the sort has it at hand.
        sortOrder(content, sortDescriptors_, sortKeys_, ordered_, sameContent, test);
        orderedAt_ = changes;
    }
    for (std::uint32_t i : ordered_) {
        if (passes[i]) out.push_back(i);
    }
}

void ArrayController::rearrangeObjects() {
    RecordArray previouslySelected = selectedObjects();
    std::vector<std::uint32_t> rows;
    rows.reserve(arranged_.size());
    arrange(*content_, rows);
    const RecordArray& content = *content_;
    // Keeping the list when nothing changed spares the reference counts of every record.
    ArrangedChange change;
    bool same = rows.size() == arranged_.size();
    for (std::size_t k = 0; same && k < rows.size(); ++k) same = content[rows[k]].get() == arranged_[k].get();
    // Appends row `at` to the last run or starts a new one.
    auto addRow = [&change](std::size_t at) {
        if (!change.runs.empty() && change.runs.back().first + change.runs.back().count == at) {
            ++change.runs.back().count;
        } else {
            change.runs.push_back({at, 1});
        }
    };
    // The same records with one of them in another place (a renamed note in a list ordered by
    // title): from the first row that differs to the last, the list is turned by one.
    auto oneMoved = [&]() -> bool {
        if (same || rows.size() != arranged_.size()) return false;
        std::size_t first = 0, last = rows.size() - 1;
        while (content[rows[first]].get() == arranged_[first].get()) ++first;
        while (content[rows[last]].get() == arranged_[last].get()) --last;
        auto matches = [&](std::size_t k, std::size_t p) {
            return content[rows[k]].get() == arranged_[p].get();
        };
        bool down = matches(last, first), up = matches(first, last);
        for (std::size_t k = first; down && k < last; ++k) down = matches(k, k + 1);
        for (std::size_t k = first + 1; up && k <= last; ++k) up = matches(k, k - 1);
        if (!down && !up) return false;
        change.kind = ArrangedChange::Kind::Moved;
        change.moveFrom = down ? first : last;
        change.moveTo = down ? last : first;
        if (down) {
            std::rotate(arranged_.begin() + static_cast<std::ptrdiff_t>(first),
                        arranged_.begin() + static_cast<std::ptrdiff_t>(first + 1),
                        arranged_.begin() + static_cast<std::ptrdiff_t>(last + 1));
        } else {
            std::rotate(arranged_.begin() + static_cast<std::ptrdiff_t>(first),
                        arranged_.begin() + static_cast<std::ptrdiff_t>(last),
                        arranged_.begin() + static_cast<std::ptrdiff_t>(last + 1));
        }
        return true;
    };
    if (same) {
        change.kind = ArrangedChange::Kind::Unchanged;
    } else if (oneMoved()) {
        // arranged_ is the new list.
    } else {
        // Records that stay are moved, not copied: a copy or a release touches the record's
        // reference count, which is a cache miss per record in a long list.
        auto recordAt = [&](std::size_t k) { return content[rows[k]].get(); };
        // Typing on in the search field mostly narrows the list: the new one is the old one
        // with records left out.
        bool narrowed = rows.size() < arranged_.size();
        for (std::size_t k = 0, p = 0; narrowed && k < rows.size(); ++k, ++p) {
            while (p < arranged_.size() && arranged_[p].get() != recordAt(k)) ++p;
            narrowed = p < arranged_.size();
        }
        if (narrowed) {
            change.kind = ArrangedChange::Kind::Narrowed;
            std::size_t w = 0, p = 0;
            for (std::size_t k = 0; k < rows.size(); ++k, ++p, ++w) {
                for (; arranged_[p].get() != recordAt(k); ++p) {
                    // Letting go touches the record's reference count: fetched ahead, as the
                    // list's order is not memory order.
                    if (p + 16 < arranged_.size()) __builtin_prefetch(arranged_[p + 16].get(), 1);
                    arranged_[p].reset();
                    addRow(p);
                }
                if (w != p) arranged_[w] = std::move(arranged_[p]);
            }
            for (; p < arranged_.size(); ++p) addRow(p);
            for (std::size_t k = w; k < arranged_.size(); ++k) {
                if (k + 16 < arranged_.size()) __builtin_prefetch(arranged_[k + 16].get(), 1);
                arranged_[k].reset();
            }
            arranged_.resize(w);
        } else {
            // Otherwise records of the old list are taken over where they come in the same order.
            RecordArray next;
            next.reserve(rows.size());
            std::size_t p = 0;
            for (std::size_t k = 0; k < rows.size(); ++k) {
                if (p < arranged_.size() && arranged_[p].get() == recordAt(k)) {
                    next.push_back(std::move(arranged_[p++]));
                } else {
                    if (k + 8 < rows.size()) __builtin_prefetch(content[rows[k + 8]].get(), 1);
                    next.push_back(content[rows[k]]);
                    addRow(k);
                }
            }
            // Every old record taken over in order, and some new ones: the old list widened.
            if (p == arranged_.size()) {
                change.kind = ArrangedChange::Kind::Widened;
            } else {
                change.runs.clear();
            }
            // Let go of the rest of the old list with its records fetched ahead: its order is
            // not memory order.
            for (std::size_t k = 0; k < arranged_.size(); ++k) {
                if (k + 8 < arranged_.size() && arranged_[k + 8])
                    __builtin_prefetch(arranged_[k + 8].get(), 1);
                arranged_[k].reset();
            }
            arranged_ = std::move(next);
        }
    }

    IndexSet kept;
    if (previouslySelected.size() <= 4) {
        // A row or a few: comparing is cheaper than hashing every row of a long list.
        for (std::size_t i = 0; i < arranged_.size(); ++i) {
            const Record* r = arranged_[i].get();
            for (const auto& s : previouslySelected) {
                if (s.get() == r) {
                    kept.push_back(i);
                    break;
                }
            }
        }
    } else {
        std::unordered_set<const Record*> wanted;
        for (const auto& r : previouslySelected) wanted.insert(r.get());
        for (std::size_t i = 0; i < arranged_.size(); ++i) {
            if (wanted.count(arranged_[i].get())) kept.push_back(i);
        }
    }
    if (kept.empty() && avoidsEmptySelection_ && !arranged_.empty()) kept.push_back(0);
    const bool selectionMoved = kept != selection_ || !previouslySelected.empty() || !kept.empty();
    selection_ = std::move(kept);
    notifyRowsRearranged(change);
    // The rows under the selection may be other records now even when the numbers match.
    if (selectionMoved) notifySelectionChanged();
}

bool ArrayController::setSelectionIndexes(IndexSet rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    std::erase_if(rows, [this](std::size_t r) { return r >= arranged_.size(); });
    if (rows == selection_) return false;
    selection_ = std::move(rows);
    notifySelectionChanged();
    return true;
}

std::optional<std::size_t> ArrayController::selectionIndex() const {
    if (selection_.empty()) return std::nullopt;
    return selection_.front();
}

bool ArrayController::setSelectionIndex(std::size_t row) {
    return setSelectionIndexes({row});
}

RecordArray ArrayController::selectedObjects() const {
    RecordArray out;
    out.reserve(selection_.size());
    for (std::size_t i : selection_) out.push_back(arranged_[i]);
    return out;
}

bool ArrayController::setSelectedObjects(const RecordArray& records) {
    std::unordered_set<const Record*> wanted;
    for (const auto& r : records) wanted.insert(r.get());
    IndexSet rows;
    for (std::size_t i = 0; i < arranged_.size(); ++i) {
        if (wanted.count(arranged_[i].get())) rows.push_back(i);
    }
    return setSelectionIndexes(std::move(rows));
}

bool ArrayController::canSelectPrevious() const {
    auto i = selectionIndex();
    return i && *i > 0;
}

bool ArrayController::canSelectNext() const {
    auto i = selectionIndex();
    return i && *i + 1 < arranged_.size();
}

void ArrayController::selectPrevious() {
    if (canSelectPrevious()) setSelectionIndex(*selectionIndex() - 1);
}

void ArrayController::selectNext() {
    if (canSelectNext()) setSelectionIndex(*selectionIndex() + 1);
}

RecordPtr ArrayController::newObject() {
    return Record::make();
}

void ArrayController::add() {
    addObject(newObject());
}

void ArrayController::addObject(const RecordPtr& record) {
    if (!record) return;
    content_->push_back(record);
    arranged_.push_back(record);
    notifyRowsInserted(arranged_.size() - 1, 1);
    selection_ = {arranged_.size() - 1};
    notifySelectionChanged();
}

void ArrayController::remove() {
    removeObjects(selectedObjects());
}

void ArrayController::removeObject(const RecordPtr& record) {
    if (record) removeObjects({record});
}

void ArrayController::removeObjects(const RecordArray& records) {
    std::vector<const Record*> gone;
    for (const auto& r : records) {
        if (r) gone.push_back(r.get());
    }
    if (!gone.empty()) removeIdentities(gone);
}

void ArrayController::removeIdentities(const std::vector<const Record*>& gone) {
    std::unordered_set<const Record*> set(gone.begin(), gone.end());
    auto isGone = [&](const RecordPtr& r) { return set.count(r.get()) != 0; };
    std::erase_if(*content_, isGone);
    // The remembered order counts rows of the content as it was.
    orderedAt_ = 0;
    ordered_.clear();
    orderedFrom_.clear();

    // Rows to take out, reported from the bottom up in contiguous runs.
    IndexSet rows;
    for (std::size_t i = 0; i < arranged_.size(); ++i) {
        if (isGone(arranged_[i])) rows.push_back(i);
    }
    if (rows.empty()) return;

    RecordArray selected = selectedObjects();
    std::erase_if(arranged_, isGone);
    std::size_t end = rows.size();
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] + 1 == rows[begin]) --begin;
        notifyRowsRemoved(rows[begin], end - begin);
        end = begin;
    }

    // Remaining selected records keep their selection at their new rows.
    std::unordered_map<const Record*, std::size_t> rowOf;
    for (std::size_t i = 0; i < arranged_.size(); ++i) rowOf.emplace(arranged_[i].get(), i);
    IndexSet kept;
    for (const auto& r : selected) {
        auto it = rowOf.find(r.get());
        if (it != rowOf.end()) kept.push_back(it->second);
    }
    std::sort(kept.begin(), kept.end());
    if (kept.empty() && avoidsEmptySelection_ && !arranged_.empty()) {
        kept.push_back(std::min(rows.front(), arranged_.size() - 1));
    }
    // Rows moved up, so listeners hear of the selection whether or not the numbers match.
    selection_ = std::move(kept);
    notifySelectionChanged();
}

void ArrayController::objectDidChange(const Record& record) {
    for (std::size_t i = 0; i < arranged_.size(); ++i) {
        if (arranged_[i].get() == &record) {
            forEachListener([i](ArrayControllerListener& l) { l.rowsChanged(i, 1); });
        }
    }
}

std::optional<std::size_t> ArrayController::arrangedIndexOfObject(const Record& record) const {
    for (std::size_t i = 0; i < arranged_.size(); ++i) {
        if (arranged_[i].get() == &record) return i;
    }
    return std::nullopt;
}

void ArrayController::addListener(ArrayControllerListener* listener) {
    if (listener && std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
    }
}

void ArrayController::removeListener(ArrayControllerListener* listener) {
    std::erase(listeners_, listener);
}

template <class F>
void ArrayController::forEachListener(F&& f) {
    // A listener may remove itself (or another) while hearing of a change.
    std::vector<ArrayControllerListener*> copy = listeners_;
    for (auto* l : copy) {
        if (std::find(listeners_.begin(), listeners_.end(), l) != listeners_.end()) f(*l);
    }
}

void ArrayController::notifyRowsInserted(std::size_t first, std::size_t count) {
    forEachListener([&](ArrayControllerListener& l) { l.rowsInserted(first, count); });
}
void ArrayController::notifyRowsRemoved(std::size_t first, std::size_t count) {
    forEachListener([&](ArrayControllerListener& l) { l.rowsRemoved(first, count); });
}
void ArrayController::notifyRowsReset() {
    forEachListener([](ArrayControllerListener& l) { l.rowsReset(); });
}
void ArrayController::notifyRowsRearranged(const ArrangedChange& change) {
    forEachListener([&](ArrayControllerListener& l) { l.rowsRearranged(change); });
}
void ArrayController::notifySelectionChanged() {
    forEachListener([](ArrayControllerListener& l) { l.selectionChanged(); });
}

}  // namespace quillet
