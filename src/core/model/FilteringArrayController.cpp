/*
 * Builds new notes with their default values and keeps two links in step: a note's strong
 * categoryPtr, and its category's records list of weak references with the stored count. Refiling
 * takes the note out of the old list while categoryPtr still names that category, then sets the
 * pointer and enters the note in the new list. A change to a records list here is followed by
 * rewriting the count from the list's size.
 */
#include "core/model/FilteringArrayController.h"

#include <algorithm>

#include "core/platform/Clock.h"
#include "core/platform/MainQueue.h"
#include "core/storage/Records.h"

namespace quillet {

namespace {
bool listsNote(const ValueList& members, const Record* note) {
    return std::any_of(members.items.begin(), members.items.end(),
                       [note](const Value& v) { return v.asRecord().get() == note; });
}

void setCount(Record& category, const ValueList& members) {
    category.set(key::cat_howManyUsingThis, Value::integer(static_cast<std::int64_t>(members.items.size())));
}
}  // namespace

Date FilteringArrayController::now() const {
    return clock_ ? clock_() : quillet::Clock::current().now();
}

RecordPtr FilteringArrayController::newObject() {
    auto note = Record::make();
    note->set(key::isEditable, Value::boolean(true));
    note->set(key::creationDate, Value::date(now().seconds));
    note->set(key::modificationDate, Value::date(now().seconds));
    note->set(key::usageCount, Value::integer(0));
    // Setting none would leave the key out, as it must be for a note without a category.
    note->set(key::categoryPtr, Value::strongReference(catToAssignToNewObject()));
    return note;
}

void FilteringArrayController::add() {
    // Made before queuing, so the dates and the category are those at the time of the call, not
    // those when the queue gets to it.
    RecordPtr note = newObject();
    if (!mainQueue_) {
        addObject(note);
        return;
    }
    std::weak_ptr<int> alive = alive_;
    mainQueue_->post([this, alive, note] {
        if (alive.lock()) addObject(note);
    });
}

// May change the category list, since it adds a category when none is selected. With selection
// indexes 1 and 4, row 4 decides; if that note has no category the result is null, with no fall
// back to the last category.
RecordPtr FilteringArrayController::catToAssignToNewObject() {
    if (!categoryList) return nullptr;
    if (!categoryList->canRemove()) return categoryList->addDefault();
    if (!selectionIndexes().empty()) {
        const RecordPtr& last = arrangedObjects()[selectionIndexes().back()];
        return last->get(key::categoryPtr).asRecord();
    }
    return categoryList->getLastCategory();
}

bool FilteringArrayController::assignCategoryToRecord(const RecordPtr& category, const RecordPtr& note) {
    if (!note) return false;
    RecordPtr old = note->get(key::categoryPtr).asRecord();
    // The same pointer alone is not enough: a note missing from its category's list goes on and is
    // entered there.
    if (old && old == category) {
        ListPtr members = category->get(key::records).asList();
        if (members && listsNote(*members, note.get())) return false;
    }
    // Must run before categoryPtr is replaced, because the removal finds the old list through it.
    if (old) removeRecordFromCategory(note);

    RecordPtr target = category ? category : catToAssignToNewObject();
    note->set(key::categoryPtr, Value::strongReference(target));
    if (target) {
        ListPtr members = target->get(key::records).asList();
        if (!members) {
            members = ValueList::make();
            target->set(key::records, Value::list(members));
        }
        members->items.push_back(Value::weakReference(note));
        setCount(*target, *members);
    }
    return true;
}

bool FilteringArrayController::removeRecordFromCategory(const RecordPtr& note) {
    if (!note) return true;
    RecordPtr category = note->get(key::categoryPtr).asRecord();
    if (!category || !categoryList) return true;
    const RecordArray& categories = categoryList->content();
    // A category that the category list does not hold keeps its records and count as they are.
    if (std::find(categories.begin(), categories.end(), category) == categories.end()) return true;
    ListPtr members = category->get(key::records).asList();
    if (!members || !listsNote(*members, note.get())) return true;
    // Drops every entry for the note: a list of four that holds it twice shrinks to two.
    std::erase_if(members->items, [&](const Value& v) { return v.asRecord() == note; });
    setCount(*category, *members);
    return true;
}

void FilteringArrayController::setCurrentObjectAccordingToCategory(const RecordPtr& category) {
    auto row = selectionIndex();
    if (!row) return;
    RecordPtr note = arrangedObjects()[*row];
    assignCategoryToRecord(category, note);
}

void FilteringArrayController::controlTextDidChange() {
    if (document) document->markEdited();
}

}  // namespace quillet
