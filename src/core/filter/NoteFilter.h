#pragma once

// The filter of a document's note list: a category name and a search text, the one-line
// description of the active filter, the search-information bar that shows while a filter is
// active, and the commands that set them. The rule reads the category name and the search text
// each time it is evaluated, so setting them takes effect at the next arrangement of the list.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/filter/NoteSearch.h"
#include "core/model/ArrayController.h"
#include "core/platform/MainQueue.h"
#include "core/platform/Pasteboard.h"

namespace quillet {

// The window parts the filter commands reach. A document without a window has none.
class FilterWindow {
  public:
    virtual ~FilterWindow() = default;
    // The filter in force changed: whether the search-information bar shows (searchInfoShown())
    // or what it says (usedFilterDisplay()). Sent once per change, after both are set.
    virtual void filterChanged() {}
    // The action pop-up of the category panel: its selected item, none without one.
    virtual std::optional<std::size_t> actionPopupSelectedIndex() const = 0;
    virtual void selectActionPopupItem(std::size_t index) = 0;
    // The note editor's find facility; `tag` names the find action.
    virtual void focusNoteView() = 0;
    virtual void noteViewPerformFindPanelAction(std::int64_t tag) = 0;
};

class NoteFilter {
  public:
    static constexpr double kSearchInfoBarHeight = 38;

    explicit NoteFilter(NoteSearchCache::PlainTextFunction plainText = NoteSearchCache::defaultPlainText());
    ~NoteFilter();
    NoteFilter(const NoteFilter&) = delete;
    NoteFilter& operator=(const NoteFilter&) = delete;

    // The list the filter is applied to, and the window; both may be absent.
    ArrayController* noteList = nullptr;
    FilterWindow* filterWindow = nullptr;
    // The shared find pasteboard; the process's one when not set.
    Pasteboard* findPasteboard = nullptr;

    // Name of the category whose notes are shown; none or empty: every note.
    const std::optional<std::string>& categoryString() const;
    void setCategoryString(std::optional<std::string> name);
    // Text a note must contain; none or empty: no search.
    const std::optional<std::string>& searchText() const;
    void setSearchText(std::optional<std::string> text);

    const std::string& usedFilterDisplay() const { return usedFilterDisplay_; }
    // The search-information bar is shown (and the split view shortened by its height).
    bool prevFilterInaction() const { return prevFilterInaction_; }
    bool searchInfoShown() const { return prevFilterInaction_; }
    void setPrevFilterInaction(bool shown) { prevFilterInaction_ = shown; }
    // How much shorter the split view is than the window's content while the bar shows.
    double splitViewShortening() const { return prevFilterInaction_ ? kSearchInfoBarHeight : 0; }

    // Whether the note passes the current category name and search text.
    bool matches(const Record& note) const;
    // The rule as a predicate; it stays valid after this filter is gone (it then passes all).
    ArrayController::FilterPredicate predicate() const;
    // The same rule for a whole list at once (the form the list controller arranges with).
    ArrayController::ListFilter listFilter() const;

    // --- Commands
    // Rebuilds the description, shows or hides the bar (one notification for both) and gives
    // the list the rule again.
    void setFilterPredicate();
    // Shows or hides the bar; the window hears of a change.
    void showSearchInfoView(bool show);
    void doSelectCatMenu(const std::string& itemTitle);
    void resetFilterPredicate();
    void showAllCategory();
    void showAllAndResetFilter();
    // The search field's text changed.
    void searchFieldChanged(std::string text);
    // Puts the text on the find pasteboard, to be found ignoring case anywhere in a word.
    void prepareFindDialogForLocalSearch(const std::string& text);
    void performFindPanelAction(std::int64_t tag);
    void searchInNote(std::int64_t tag);

    NoteSearchCache& searchCache();

    // A window's searches: a search of a long list answers at once with the notes whose texts
    // are ready, and the list is arranged again on `queue` (shortly after) until every note is
    // answered, the table filling in as the texts are made. Without a queue (the default and
    // after nullptr) every search answers every note before it returns.
    void completeSearchesLaterOn(MainQueue* queue);

  private:
    struct State;
    void scheduleCompletion();

    std::shared_ptr<State> state_;
    MainQueue* completionQueue_ = nullptr;
    std::optional<MainQueue::TimerId> completionTimer_;
    std::string usedFilterDisplay_;
    bool prevFilterInaction_ = false;
};

}  // namespace quillet
