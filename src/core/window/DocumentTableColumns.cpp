/*
 * Converts the note table's columns to and from the lists a document stores, and keeps three of
 * the columns in step with the segments of a control. A click on the control copies all three
 * segment states to the columns at once, while a menu toggle flips one segment and leaves its
 * column to a job on the main queue. In both cases the segment decides and the column follows.
 * Restoring stored visibility sets column and segment together from the same entry.
 */
#include "core/window/DocumentTableColumns.h"

#include "core/model/FilteringArrayController.h"
#include "core/platform/MainQueue.h"

namespace quillet {

namespace {

constexpr std::string_view kNameKey = "name";
constexpr std::string_view kSizeKey = "size";
constexpr std::string_view kHiddenKey = "hidden";

// The segment that shows a column, or -1.
int segmentForColumn(std::string_view identifier) {
    if (identifier == column::kEditable) return kEditableSegment;
    if (identifier == column::kCreationDate) return kCreationDateSegment;
    if (identifier == column::kModificationDate) return kModificationDateSegment;
    // Columns without a switch, such as the name and category columns, end here, and the caller
    // then leaves the control alone.
    return -1;
}

// Entries of a stored column list with their column name; anything else is skipped.
template <class F>
void forEachNamedEntry(const Value& stored, F&& f) {
    // Each level is checked on its own: a value that is no list ends the walk, while one malformed
    // entry is passed over and the entries after it still apply.
    auto list = stored.asList();
    if (!list) return;
    for (const Value& item : list->items) {
        auto entry = item.asMap();
        if (!entry) continue;
        const std::string* name = entry->get(kNameKey).asString();
        if (!name) continue;
        f(*name, *entry);
    }
}

}  // namespace

DocumentTableColumns::DocumentTableColumns(TableColumns& table, SegmentedControl& control,
                                           MainQueue& mainQueue, NoteListDocument& document)
    : table_(table), control_(control), mainQueue_(mainQueue), document_(document) {}

DocumentTableColumns::~DocumentTableColumns() = default;

ListPtr DocumentTableColumns::getColumnSize() const {
    auto list = ValueList::make({}, true);
    for (const std::string& id : table_.columnIdentifiers()) {
        auto entry = Record::make(true);
        entry->set(kNameKey, Value::string(id));
        // Narrowed to 32 bits: a width of 120.5 is kept exactly, while one like 100.1 is stored as
        // the nearest 32-bit value.
        entry->set(kSizeKey, Value::real(static_cast<float>(table_.columnWidth(id)), true));
        list->items.push_back(Value::map(std::move(entry)));
    }
    return list;
}

ListPtr DocumentTableColumns::getColumnVisibility() const {
    auto list = ValueList::make({}, true);
    for (const std::string& id : table_.columnIdentifiers()) {
        auto entry = Record::make(true);
        entry->set(kNameKey, Value::string(id));
        entry->set(kHiddenKey, Value::boolean(table_.isColumnHidden(id)));
        list->items.push_back(Value::map(std::move(entry)));
    }
    return list;
}

void DocumentTableColumns::applyColumnSize(const Value& columnSizes) {
    forEachNamedEntry(columnSizes, [this](const std::string& name, const Record& entry) {
        if (table_.hasColumn(name)) table_.setColumnWidth(name, entry.get(kSizeKey).toFloat());
    });
}

void DocumentTableColumns::applyColumnVisibility(const Value& columnVisibilities) {
    // Restoring is not a user edit, so neither columnsChanged nor markEdited is called from here.
    forEachNamedEntry(columnVisibilities, [this](const std::string& name, const Record& entry) {
        const bool hidden = entry.get(kHiddenKey).toBool();
        if (table_.hasColumn(name)) table_.setColumnHidden(name, hidden);
        const int segment = segmentForColumn(name);
        // The two states are opposites: an entry for creationDate with hidden true deselects
        // segment 1, and with hidden false selects it.
        if (segment >= 0) control_.setSelectedForSegment(!hidden, segment);
    });
}

void DocumentTableColumns::columnVisibilityClicked() {
    table_.setColumnHidden(column::kEditable, !control_.isSelectedForSegment(kEditableSegment));
    table_.setColumnHidden(column::kCreationDate, !control_.isSelectedForSegment(kCreationDateSegment));
    table_.setColumnHidden(column::kModificationDate,
                           !control_.isSelectedForSegment(kModificationDateSegment));
    // Called once, after all three columns are set, so a listener sees the finished state.
    if (columnsChanged) columnsChanged();
    document_.markEdited();
}

void DocumentTableColumns::toggleSegment(int segment, std::string_view identifier) {
    // Flipped before the job is posted, so the menu state methods report the new value straight
    // away.
    control_.setSelectedForSegment(!control_.isSelectedForSegment(segment), segment);
    // The queued job may run after this object is gone. It holds only a weak reference, and the
    // lock must be tested before any member is touched.
    std::weak_ptr<int> alive = alive_;
    // The name is copied into a string because the job outlives this call and a view might not
    // stay valid.
    mainQueue_.post([this, alive, segment, id = std::string(identifier)] {
        if (!alive.lock()) return;
        // The segment is read when the job runs, not when it was posted. Toggling twice quickly,
        // from on to off to on, queues two jobs that both find it selected, so the column ends up
        // shown.
        table_.setColumnHidden(id, !control_.isSelectedForSegment(segment));
        if (columnsChanged) columnsChanged();
    });
}

void DocumentTableColumns::toggleEditableVisibility() {
    toggleSegment(kEditableSegment, column::kEditable);
}
void DocumentTableColumns::toggleDataCreationVisibility() {
    toggleSegment(kCreationDateSegment, column::kCreationDate);
}
void DocumentTableColumns::toggleDataModificationVisibility() {
    toggleSegment(kModificationDateSegment, column::kModificationDate);
}

// The segment answers rather than the column, because the two can differ between a toggle and its
// queued job.
bool DocumentTableColumns::isEditableVisibilityOn() const {
    return control_.isSelectedForSegment(kEditableSegment);
}
bool DocumentTableColumns::isDataCreationVisibilityOn() const {
    return control_.isSelectedForSegment(kCreationDateSegment);
}
bool DocumentTableColumns::isDataModificationVisibilityOn() const {
    return control_.isSelectedForSegment(kModificationDateSegment);
}

}  // namespace quillet
