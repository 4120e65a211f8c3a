/*
 * Ties a document's records to the controllers a window works with, and keeps them in step when
 * the records are replaced. The constructor points the lists, filter and sort order at each other
 * and then registers the session as the document's observer, so a read comes back through
 * categoriesRead and contentReplaced. Replacing the notes refreshes both note lists, empties the
 * undo stack and starts a new search preparation. Work queued for later holds a weak reference to
 * alive_ and does nothing once the session has gone.
 */
#include "core/model/DocumentSession.h"

#include <algorithm>
#include <vector>

#include "core/platform/Fonts.h"
#include "core/platform/Pasteboard.h"
#include "core/platform/UserDefaults.h"

namespace quillet {

DocumentSession::DocumentSession(DocumentContext context)
    : document_(std::move(context)),
      categoryList(document_.categories),
      noteList(document_.notes),
      allNotes(document_.notes),
      undoManager_(&document_.mainQueue()) {
    categoryList.document = this;
    noteList.document = this;
    noteList.categoryList = &categoryList;
    noteList.setMainQueue(&document_.mainQueue());
    if (document_.context().clock) noteList.setClock(document_.context().clock);
    allNotes.categoryList = &categoryList;
    noteFilter.noteList = &noteList;
    noteSortOrder.noteList = &noteList;
    noteSortOrder.document = this;
    noteSortOrder.latestOrderedColumn = &document_.latestOrderedColumn;
    noteSortOrder.latestOrderedColumnAscending = &document_.latestOrderedColumnAscending;
    // Comes last, so that a callback from the document finds the lists already connected.
    document_.setObserver(this);
}

DocumentSession::~DocumentSession() {
    document_.setObserver(nullptr);
}

Pasteboard& DocumentSession::pasteboard() const {
    return pasteboard_ ? *pasteboard_ : Pasteboard::general();
}

const FontManager& DocumentSession::fontManager() const {
    return fonts_ ? *fonts_ : FontManager::shared();
}

UserDefaults& DocumentSession::userDefaults() const {
    return defaults_ ? *defaults_ : UserDefaults::standard();
}

// --- Following the document ----------------------------------------------------------------------

void DocumentSession::categoriesRead(LegacyVersionRow::Categories treatment, RecordArray& categories) {
    using Categories = LegacyVersionRow::Categories;
    // Arranged before the adjustment, and again after it because the adjustment may change the
    // records the list shows.
    categoryList.rearrangeObjects();
    switch (treatment) {
        case Categories::ColourConversion:
            categoryList.adjustFromOldRelease(categories);
            break;
        case Categories::AncientAdjustment:
        case Categories::Fallback:
            categoryList.adjustFromAncientRelease(categories);
            break;
        case Categories::AsStored:
            break;
    }
    categoryList.rearrangeObjects();
}

void DocumentSession::contentReplaced() {
    noteList.rearrangeObjects();
    allNotes.rearrangeObjects();
    // Undo actions refer to the notes the document held before.
    undoManager_.removeAllActions();
    prepareSearchAfterThisEvent();
}

ReadResult DocumentSession::reloadFromDiskKeepingSelection() {
    const std::string path = document_.fileURL();
    if (path.empty()) return {ReadResult::Status::Invalid, "the document has no file"};
    return replaceKeepingSelection([&] { return document_.readFromFile(path); });
}

// Notes are recognised by value, through creation date and title, because the records selected
// before may not exist after `replace`. Marks and row numbers are therefore taken first; a failed
// `replace` returns before the selection is touched.
ReadResult DocumentSession::replaceKeepingSelection(const std::function<ReadResult()>& replace) {
    struct Mark {
        std::optional<double> created;
        std::optional<std::string> title;
        bool operator==(const Mark&) const = default;
    };
    auto markOf = [](const Record& note) {
        Mark m;
        if (const Date* d = note.get(key::creationDate).asDate()) m.created = d->seconds;
        m.title = note.stringForKey(key::name);
        return m;
    };
    std::vector<Mark> selected;
    for (const auto& note : noteList.selectedObjects()) selected.push_back(markOf(*note));
    const IndexSet oldRows = noteList.selectionIndexes();

    ReadResult result = replace();
    if (!result) return result;

    RecordArray again;
    for (const auto& note : noteList.arrangedObjects()) {
        Mark m = markOf(*note);
        // Each note that matches a mark is taken, so two notes with the same date and title both
        // become selected even if only one was.
        if (std::find(selected.begin(), selected.end(), m) != selected.end()) again.push_back(note);
    }
    // With three notes selected and one found again, that one is selected. With none found, the
    // old row numbers are used instead. If nothing was selected before, `again` is empty and the
    // selection is cleared.
    if (!again.empty() || selected.empty()) {
        noteList.setSelectedObjects(again);
    } else {
        noteList.setSelectionIndexes(oldRows);
    }
    return result;
}

std::vector<std::uint32_t> DocumentSession::searchPreparationOrder() const {
    // The table's rows from the top, then the notes it does not show, in stored order.
    const std::size_t n = document_.notes.size();
    std::vector<std::uint32_t> order;
    order.reserve(n);
    std::vector<char> placed(n, 0);
    for (std::uint32_t at : noteList.arrangedObjects().contentRows()) {
        // Skips rows beyond the stored notes and repeats, so each index appears once. With five
        // notes and table rows 3, 1 the order becomes 3, 1, 0, 2, 4.
        if (at >= n || placed[at]) continue;
        placed[at] = 1;
        order.push_back(at);
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (!placed[i]) order.push_back(static_cast<std::uint32_t>(i));
    }
    return order;
}

void DocumentSession::prepareSearchAfterThisEvent() {
    // Pieces small enough that the main thread is never held for long: a piece reads and folds
    // titles, the bodies are made on the search's own thread. They go in the table's order, so
    // that the first search fills the table from the top as they come.
    constexpr std::size_t kPiece = 512;
    struct Step {
        DocumentSession* doc;
        std::weak_ptr<int> alive;
        std::uint64_t generation;
        std::shared_ptr<const std::vector<std::uint32_t>> order;
        std::size_t next = 0;
        void operator()() {
            // `alive` is tested first, since `doc` may dangle once the session has gone. A newer
            // generation ends this chain, whose indexes may belong to replaced notes.
            if (!alive.lock() || doc->searchPreparation_ != generation) return;
            // Worked out on the first run, not when posted, so it reflects the table as it stands
            // after the current event. Later steps are copies that share the same vector.
            if (!order)
                order = std::make_shared<const std::vector<std::uint32_t>>(doc->searchPreparationOrder());
            if (doc->noteFilter.searchCache().prepare(doc->document_.notes, *order, next, kPiece))
                doc->mainQueue().post(*this);
        }
    };
    mainQueue().post(Step{this, alive_, ++searchPreparation_, nullptr});
}

// --- Category commands -------------------------------------------------------------------------

void DocumentSession::addNewCategory() {
    categoryList.add();
    // A category added or removed is an edit: without it, closing would drop the change unsaved.
    markEdited();
    std::weak_ptr<int> alive = alive_;
    mainQueue().post([this, alive] {
        if (alive.lock()) scrollCategoryViewToBottom();
    });
}

void DocumentSession::removeCategory() {
    // Asked before the removal, which can change the answer.
    if (categoryList.canRemove()) markEdited();
    categoryList.remove();
    if (!categoryList.canRemove()) addNewCategory();
}

bool DocumentSession::addCategoryIfCategoryIsEmpty() {
    if (categoryList.canRemove()) return false;
    // Unlike addNewCategory, this does not scroll the table.
    categoryList.addObject(categoryList.newObject());
    document_.updateChangeCount(ChangeType::Done);
    return true;
}

void DocumentSession::scrollCategoryViewToBottom() {
    if (DocumentWindow* w = window()) w->scrollCategoryViewToBottom();
}

}  // namespace quillet
