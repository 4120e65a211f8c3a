/*
 * Decides which notes a list shows, by an exact category name and a folded text search that goes
 * through a NoteSearchCache. The criteria and the cache sit in one shared State. The list
 * controller gets closures that hold it weakly and read the criteria at each call, so a changed
 * criterion needs no new closure. The setters only store; the commands store and then call
 * setFilterPredicate(), which updates the description and the bar and hands the list its rule.
 * With a queue set, a search that leaves notes unanswered starts a timer that rearranges the list,
 * round after round, until none are left.
 */
#include "core/filter/NoteFilter.h"

#include <functional>

namespace quillet {

namespace {
constexpr std::string_view kCategoryName = "categoryPtr.cat_category";

// An empty string counts as unset, which is why the commands below can clear a criterion by
// storing "".
bool isSet(const std::optional<std::string>& s) {
    return s && !s->empty();
}
}  // namespace

struct NoteFilter::State {
    explicit State(NoteSearchCache::PlainTextFunction f) : cache(std::move(f)) {}

    std::optional<std::string> categoryString;
    std::optional<std::string> searchText;
    // The search text folded once per change, not once per note.
    std::string foldedFor;
    std::string folded;
    NoteSearchCache cache;
    // Called when a search left notes unanswered.
    std::function<void()> incomplete;

    // The comparison is exact, case included. A note whose key path yields no string is in no
    // category.
    static bool inCategory(const Record& note, const std::string& category) {
        const std::string* name = note.valueForKeyPath(kCategoryName).asString();
        return name && *name == category;
    }

    // Needs searchText to hold a value; both callers check isSet() first. A text that folds to
    // nothing is folded again at each call.
    const std::string& foldedSearchText() {
        if (foldedFor != *searchText || folded.empty()) {
            foldedFor = *searchText;
            folded = foldForSearch(std::string_view(*searchText));
        }
        return folded;
    }

    // The category goes first: it is a plain string comparison, while the search may have to
    // decode the note's body.
    bool matches(const Record& note) {
        if (isSet(categoryString) && !inCategory(note, *categoryString)) return false;
        if (!isSet(searchText)) return true;
        return cache.noteContains(note, foldedSearchText());
    }

    // One entry of passes per note, a null note failing. With category "Work" alone, the notes
    // {Work, null, Home} give {1, 0, 0}.
    void matchAll(const RecordArray& notes, std::vector<char>& passes,
                  const std::function<void()>& meanwhile) {
        if (!isSet(searchText)) {
            if (meanwhile) meanwhile();
            passes.resize(notes.size());
            for (std::size_t i = 0; i < notes.size(); ++i) passes[i] = notes[i] && matches(*notes[i]);
            return;
        }
        NoteSearchCache::Admission admit;
        std::string_view tag;
        if (isSet(categoryString)) {
            // A pointer is enough here, as admit does not outlive this call.
            admit = [category = &*categoryString](const Record& note) { return inCategory(note, *category); };
            // The cache reuses earlier answers only under an equal tag. Without it, two categories
            // would look alike, since the cache otherwise compares only whether there is an
            // admission at all.
            tag = *categoryString;
        }
        cache.matchAll(notes, foldedSearchText(), admit, passes, meanwhile, tag);
        if (cache.unanswered() > 0 && incomplete) incomplete();
    }
};

NoteFilter::NoteFilter(NoteSearchCache::PlainTextFunction plainText)
    : state_(std::make_shared<State>(std::move(plainText))) {}

NoteFilter::~NoteFilter() {
    // Cancels the timer and drops the incomplete callback; both capture this.
    completeSearchesLaterOn(nullptr);
}

void NoteFilter::completeSearchesLaterOn(MainQueue* queue) {
    // The timer id belongs to the old queue, so it is cancelled before the pointer is replaced.
    if (completionTimer_ && completionQueue_) completionQueue_->cancelTimer(*completionTimer_);
    completionTimer_.reset();
    completionQueue_ = queue;
    state_->cache.setAnswersOnlyWhatIsReady(queue != nullptr);
    if (queue) {
        state_->incomplete = [this] { scheduleCompletion(); };
    } else {
        state_->incomplete = nullptr;
    }
}

void NoteFilter::scheduleCompletion() {
    // One timer at a time: further incomplete searches share the pending one.
    if (!completionQueue_ || completionTimer_) return;
    // Often enough for the table to fill in smoothly, seldom enough that the passes over the
    // list leave the texts' threads most of the time.
    constexpr double kAgainAfter = 0.05;
    completionTimer_ = completionQueue_->scheduleTimer(kAgainAfter, [this] {
        // Reset before rearranging: the search that follows may be incomplete too, and
        // scheduleCompletion() would return early if the old id were still set.
        completionTimer_.reset();
        if (noteList) noteList->rearrangeObjects();
    });
}

const std::optional<std::string>& NoteFilter::categoryString() const {
    return state_->categoryString;
}
void NoteFilter::setCategoryString(std::optional<std::string> name) {
    state_->categoryString = std::move(name);
}
const std::optional<std::string>& NoteFilter::searchText() const {
    return state_->searchText;
}
void NoteFilter::setSearchText(std::optional<std::string> text) {
    state_->searchText = std::move(text);
}

NoteSearchCache& NoteFilter::searchCache() {
    return state_->cache;
}

bool NoteFilter::matches(const Record& note) const {
    return state_->matches(note);
}

ArrayController::FilterPredicate NoteFilter::predicate() const {
    std::weak_ptr<State> weak = state_;
    return [weak](const Record& note) {
        auto s = weak.lock();
        return !s || s->matches(note);
    };
}

ArrayController::ListFilter NoteFilter::listFilter() const {
    std::weak_ptr<State> weak = state_;
    return
        [weak](const RecordArray& notes, std::vector<char>& passes, const std::function<void()>& meanwhile) {
            if (auto s = weak.lock()) {
                s->matchAll(notes, passes, meanwhile);
            } else {
                if (meanwhile) meanwhile();
                passes.resize(notes.size());
                for (std::size_t i = 0; i < notes.size(); ++i) passes[i] = notes[i] != nullptr;
            }
        };
}

// Category "Work" with search "tax" gives the description ' category = "Work" and search string =
// "tax"', leading blank included.
void NoteFilter::setFilterPredicate() {
    const auto& cat = state_->categoryString;
    const auto& search = state_->searchText;
    // The description first: the bar that shows says what is in force now.
    std::string display;
    if (isSet(cat)) display += " category = \"" + *cat + "\"";
    if (isSet(search)) {
        if (!display.empty()) display += " and";
        display += " search string = \"" + *search + "\"";
    }
    usedFilterDisplay_ = std::move(display);
    prevFilterInaction_ = isSet(search) || isSet(cat);
    if (filterWindow) filterWindow->filterChanged();

    if (noteList) {
        noteList->setFilterPredicate(predicate(), listFilter());
        // Drops entries of notes no longer in the content, but only once they outnumber it by more
        // than 64: with 1000 notes, from 1065 entries on.
        state_->cache.prune(*noteList->content());
    }
}

// Holds only until the next setFilterPredicate(), which derives the flag from the criteria again.
void NoteFilter::showSearchInfoView(bool show) {
    if (show == prevFilterInaction_) return;
    prevFilterInaction_ = show;
    if (filterWindow) filterWindow->filterChanged();
}

void NoteFilter::doSelectCatMenu(const std::string& itemTitle) {
    setCategoryString(itemTitle);
    setFilterPredicate();
}

void NoteFilter::resetFilterPredicate() {
    setSearchText(std::string());
    setCategoryString(std::string());
    setFilterPredicate();
}

// The search text stays in force. The pop-up is touched only if it has a selection other than item
// 0.
void NoteFilter::showAllCategory() {
    setCategoryString(std::string());
    setFilterPredicate();
    if (filterWindow) {
        auto selected = filterWindow->actionPopupSelectedIndex();
        if (selected && *selected != 0) filterWindow->selectActionPopupItem(0);
    }
}

// Both calls are needed: only the first resets the pop-up, only the second clears the search text.
// The list therefore gets its rule twice.
void NoteFilter::showAllAndResetFilter() {
    showAllCategory();
    resetFilterPredicate();
}

void NoteFilter::searchFieldChanged(std::string text) {
    setSearchText(std::move(text));
    setFilterPredicate();
}

void NoteFilter::prepareFindDialogForLocalSearch(const std::string& text) {
    writeFindPasteboard(findPasteboard ? *findPasteboard : Pasteboard::find(),
                        {text, true, TextFinderMatchingType::Contains});
}

void NoteFilter::performFindPanelAction(std::int64_t tag) {
    if (filterWindow) filterWindow->noteViewPerformFindPanelAction(tag);
}

// Unlike performFindPanelAction(), this moves the focus to the note editor before the action runs.
void NoteFilter::searchInNote(std::int64_t tag) {
    if (!filterWindow) return;
    filterWindow->focusNoteView();
    filterWindow->noteViewPerformFindPanelAction(tag);
}

}  // namespace quillet
