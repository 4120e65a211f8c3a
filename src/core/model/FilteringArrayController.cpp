#include "model/FilteringArrayController.h"

#include <algorithm>
#include <chrono>

#include "platform/MainQueue.h"

namespace quillet {

namespace {
constexpr std::string_view kIsEditable = "isEditable";
constexpr std::string_view kCreationDate = "creationDate";
constexpr std::string_view kModificationDate = "modificationDate";
constexpr std::string_view kUsageCount = "usageCount";
constexpr std::string_view kCategoryPtr = "categoryPtr";
constexpr std::string_view kRecords = "records";
constexpr std::string_view kCount = "cat_howManyUsingThis";

// Seconds between 1970-01-01 and 2001-01-01, the reference date of Date.
constexpr double kUnixTo2001 = 978307200.0;

bool listsNote(const ValueList& members, const Record* note) {
    return std::any_of(members.items.begin(), members.items.end(),
                       [note](const Value& v) { return v.asRecord().get() == note; });
}

void setCount(Record& category, const ValueList& members) {
    category.set(kCount, Value::integer(static_cast<std::int64_t>(members.items.size())));
}
}  // namespace

Date FilteringArrayController::now() const {
    if (clock_) return clock_();
    using namespace std::chrono;
    const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    return Date{unix - kUnixTo2001};
}

RecordPtr FilteringArrayController::newObject() {
    auto note = Record::make();
    note->set(kIsEditable, Value::boolean(true));
    note->set(kCreationDate, Value::date(now().seconds));
    note->set(kModificationDate, Value::date(now().seconds));
    note->set(kUsageCount, Value::integer(0));
    // Setting none would leave the key out, as it must be for a note without a category.
    note->set(kCategoryPtr, Value::strongReference(catToAssignToNewObject()));
    return note;
}

void FilteringArrayController::add() {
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

RecordPtr FilteringArrayController::catToAssignToNewObject() {
    if (!myCategoryArrayController) return nullptr;
    if (!myCategoryArrayController->canRemove()) return myCategoryArrayController->addDefault();
    if (!selectionIndexes().empty()) {
        const RecordPtr& last = arrangedObjects()[selectionIndexes().back()];
        return last->get(kCategoryPtr).asRecord();
    }
    return myCategoryArrayController->getLastCategory();
}

bool FilteringArrayController::assignCategoryToRecord(const RecordPtr& category, const RecordPtr& note) {
    if (!note) return false;
    RecordPtr old = note->get(kCategoryPtr).asRecord();
    if (old && old == category) {
        ListPtr members = category->get(kRecords).asList();
        if (members && listsNote(*members, note.get())) return false;
    }
    if (old) removeRecordFromCategory(note);

    RecordPtr target = category ? category : catToAssignToNewObject();
    note->set(kCategoryPtr, Value::strongReference(target));
    if (target) {
        ListPtr members = target->get(kRecords).asList();
        if (!members) {
            members = ValueList::make();
            target->set(kRecords, Value::list(members));
        }
        members->items.push_back(Value::weakReference(note));
        setCount(*target, *members);
    }
    return true;
}

bool FilteringArrayController::removeRecordFromCategory(const RecordPtr& note) {
    if (!note) return true;
    RecordPtr category = note->get(kCategoryPtr).asRecord();
    if (!category || !myCategoryArrayController) return true;
    const RecordArray& categories = myCategoryArrayController->content();
    if (std::find(categories.begin(), categories.end(), category) == categories.end()) return true;
    ListPtr members = category->get(kRecords).asList();
    if (!members || !listsNote(*members, note.get())) return true;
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
    if (myDoc) myDoc->markEdited();
}

}  // namespace quillet
