#include "core/model/ArrayController.h"

#include "core/value/RecordPrefetch.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace quillet {

const RecordPtr& ArrangedObjects::lookUp(const Record* record) const {
    // The content changed behind the controller: the record is looked for where it is now.
    static const RecordPtr none;
    if (!record) return none;
    for (const RecordPtr& r : *content_) {
        if (r.get() == record) return r;
    }
    return none;
}

ArrayController::ArrayController() : content_(std::make_shared<RecordArray>()) {
    arranged_.content_ = content_.get();
}

ArrayController::ArrayController(RecordArrayPtr content) : content_(std::move(content)) {
    if (!content_) content_ = std::make_shared<RecordArray>();
    arranged_.content_ = content_.get();
    rearrangeObjects();
}

// An aliasing pointer that owns nothing: the list's owner keeps it alive.
ArrayController::ArrayController(RecordArray& content) : content_(RecordArrayPtr(), &content) {
    arranged_.content_ = content_.get();
    rearrangeObjects();
}

ArrayController::~ArrayController() = default;

void ArrayController::setContent(RecordArray& content) {
    setContent(RecordArrayPtr(RecordArrayPtr(), &content));
}

void ArrayController::setContent(RecordArrayPtr content) {
    content_ = content ? std::move(content) : std::make_shared<RecordArray>();
    // The rows counted in the old content: nothing of them holds in the new one.
    arranged_.content_ = content_.get();
    arranged_.rows_.assign(arranged_.records_.size(), UINT32_MAX);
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
    // The selected records by address: only compared, never read through.
    std::vector<const Record*> previouslySelected;
    previouslySelected.reserve(selection_.size());
    for (std::size_t i : selection_) previouslySelected.push_back(arranged_.records_[i]);
    std::vector<std::uint32_t> rows;
    rows.reserve(arranged_.size());
    arrange(*content_, rows);
    const RecordArray& content = *content_;
    // The new list by address. Rows and addresses are all that moves: no record is touched, so
    // a list that narrows or widens by most of a million rows costs a pass over two arrays.
    std::vector<const Record*> next(rows.size());
    for (std::size_t k = 0; k < rows.size(); ++k) next[k] = content[rows[k]].get();
    const std::vector<const Record*>& old = arranged_.records_;
    ArrangedChange change;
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
        if (next.size() != old.size() || next.empty()) return false;
        std::size_t first = 0, last = next.size() - 1;
        while (next[first] == old[first]) ++first;
        while (next[last] == old[last]) --last;
        bool down = next[last] == old[first], up = next[first] == old[last];
        for (std::size_t k = first; down && k < last; ++k) down = next[k] == old[k + 1];
        for (std::size_t k = first + 1; up && k <= last; ++k) up = next[k] == old[k - 1];
        if (!down && !up) return false;
        change.kind = ArrangedChange::Kind::Moved;
        change.moveFrom = down ? first : last;
        change.moveTo = down ? last : first;
        return true;
    };
    if (next == old) {
        change.kind = ArrangedChange::Kind::Unchanged;
    } else if (oneMoved()) {
        // Told as one move.
    } else if (next.size() < old.size()) {
        // Typing on in the search field mostly narrows the list: the new one is the old one
        // with records left out (the runs are rows of the old list).
        change.kind = ArrangedChange::Kind::Narrowed;
        std::size_t p = 0;
        for (std::size_t k = 0; k < next.size(); ++k, ++p) {
            for (; p < old.size() && old[p] != next[k]; ++p) addRow(p);
            if (p == old.size()) {
                change.kind = ArrangedChange::Kind::Rebuilt;
                break;
            }
        }
        if (change.kind == ArrangedChange::Kind::Narrowed) {
            for (; p < old.size(); ++p) addRow(p);
        } else {
            change.runs.clear();
        }
    } else {
        // Every old record in the new list in the same order, and some new ones: the old list
        // widened (the runs are rows of the new list).
        change.kind = ArrangedChange::Kind::Widened;
        std::size_t p = 0;
        for (std::size_t k = 0; k < next.size(); ++k) {
            if (p < old.size() && old[p] == next[k]) {
                ++p;
            } else {
                addRow(k);
            }
        }
        if (p != old.size()) {
            change.kind = ArrangedChange::Kind::Rebuilt;
            change.runs.clear();
        }
    }
    arranged_.rows_ = std::move(rows);
    arranged_.records_ = std::move(next);

    IndexSet kept;
    const std::vector<const Record*>& now = arranged_.records_;
    if (previouslySelected.size() <= 4) {
        // A row or a few: comparing is cheaper than hashing every row of a long list.
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (std::find(previouslySelected.begin(), previouslySelected.end(), now[i]) !=
                previouslySelected.end())
                kept.push_back(i);
        }
    } else {
        std::unordered_set<const Record*> wanted(previouslySelected.begin(), previouslySelected.end());
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (wanted.count(now[i])) kept.push_back(i);
        }
    }
    if (kept.empty() && avoidsEmptySelection_ && !now.empty()) kept.push_back(0);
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
    const std::vector<const Record*>& shown = arranged_.records_;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (wanted.count(shown[i])) rows.push_back(i);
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
    arranged_.rows_.push_back(static_cast<std::uint32_t>(content_->size() - 1));
    arranged_.records_.push_back(record.get());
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
    auto isGone = [&](const Record* r) { return set.count(r) != 0; };
    // Where each content index goes once the gone records are out (UINT32_MAX: out).
    RecordArray& content = *content_;
    std::vector<std::uint32_t> newIndex(content.size(), UINT32_MAX);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < content.size(); ++i) {
        if (!isGone(content[i].get())) newIndex[i] = static_cast<std::uint32_t>(kept++);
    }
    std::erase_if(content, [&](const RecordPtr& r) { return isGone(r.get()); });
    // The remembered order counts rows of the content as it was.
    orderedAt_ = 0;
    ordered_.clear();
    orderedFrom_.clear();

    // Rows to take out, reported from the bottom up in contiguous runs.
    std::vector<const Record*>& shown = arranged_.records_;
    std::vector<std::uint32_t>& at = arranged_.rows_;
    IndexSet rows;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (isGone(shown[i])) rows.push_back(i);
    }
    if (rows.empty()) {
        for (std::uint32_t& r : at) r = r < newIndex.size() ? newIndex[r] : UINT32_MAX;
        return;
    }

    std::vector<const Record*> selected;
    for (std::size_t i : selection_) selected.push_back(shown[i]);
    std::size_t w = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (isGone(shown[i])) continue;
        shown[w] = shown[i];
        at[w] = at[i] < newIndex.size() ? newIndex[at[i]] : UINT32_MAX;
        ++w;
    }
    shown.resize(w);
    at.resize(w);
    std::size_t end = rows.size();
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && rows[begin - 1] + 1 == rows[begin]) --begin;
        notifyRowsRemoved(rows[begin], end - begin);
        end = begin;
    }

    // Remaining selected records keep their selection at their new rows.
    std::unordered_map<const Record*, std::size_t> rowOf;
    for (std::size_t i = 0; i < shown.size(); ++i) rowOf.emplace(shown[i], i);
    IndexSet keptRows;
    for (const Record* r : selected) {
        auto it = rowOf.find(r);
        if (it != rowOf.end()) keptRows.push_back(it->second);
    }
    std::sort(keptRows.begin(), keptRows.end());
    if (keptRows.empty() && avoidsEmptySelection_ && !shown.empty()) {
        keptRows.push_back(std::min(rows.front(), shown.size() - 1));
    }
    // Rows moved up, so listeners hear of the selection whether or not the numbers match.
    selection_ = std::move(keptRows);
    notifySelectionChanged();
}

void ArrayController::objectDidChange(const Record& record) {
    const std::vector<const Record*>& shown = arranged_.records_;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == &record) {
            forEachListener([i](ArrayControllerListener& l) { l.rowsChanged(i, 1); });
        }
    }
}

std::optional<std::size_t> ArrayController::arrangedIndexOfObject(const Record& record) const {
    const std::vector<const Record*>& shown = arranged_.records_;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == &record) return i;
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
