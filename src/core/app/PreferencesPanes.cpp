/*
 * Drives the preferences window through PrefWindowSurface: setUp builds the toolbar items and
 * caches the pane heights, then shows the first pane. Toolbar presses (PanelAction) and requests
 * by index (SetPanelTab) both end by selecting a tab and calling resizeTo. A pane's position in
 * kPanes ties everything together, serving as tag, tab index and height index. The two font
 * functions at the end keep no state and don't touch the window.
 */
#include "core/app/PreferencesPanes.h"

#include <algorithm>

#include "core/filter/SortDescriptor.h"
#include "core/util/Message.h"

namespace quillet {

namespace {

struct Pane {
    const char* identifier;
    const char* label;
    const char* image;
    int height;
};

// The labels are catalog texts (the window shows them translated, under "Preferences").
constexpr Pane kPanes[] = {
    {"0", QUILLET_TEXT("Preferences", "General"), "generalPref", 225},
    {"1", QUILLET_TEXT("Preferences", "Edit"), "textEditing", 227},
    {"2", QUILLET_TEXT("Preferences", "Advanced"), "advanced", 248},
    {"3", QUILLET_TEXT("Preferences", "Update"), "softwareUpdate", 150},
};

}  // namespace

std::optional<PrefToolbarItem> PreferencesPanesBase::toolbarItemForItemIdentifier(const std::string&) const {
    return std::nullopt;
}

// Keeps only a pointer, so the window must outlive its use here. Calling it again rebuilds the
// items from scratch; an identifier without an item is skipped.
void PreferencesPanesBase::setUp(PrefWindowSurface& window) {
    window_ = &window;
    items_.clear();
    for (const auto& identifier : toolbarDefaultItemIdentifiers()) {
        if (auto item = toolbarItemForItemIdentifier(identifier)) items_.push_back(*item);
    }
    // Must come before PanelAction, since resizeTo ignores an index that has no cached height.
    paneHeights_ = heightArray();
    AttachToWindow();
    PanelAction(nullptr);
}

void PreferencesPanesBase::AttachToWindow() {
    if (window_) window_->setToolbar(kToolbarIdentifier, items_);
}

void PreferencesPanesBase::resizeTo(std::size_t index) {
    if (!window_ || index >= paneHeights_.size()) return;
    Rect frame = window_->frame();
    const double newHeight = paneHeights_[index] + kWindowExtraHeight;
    // Lowering the origin by the growth keeps the top edge still. From General (225 + 78 = 303) at
    // y 400 to Advanced (248 + 78 = 326), the difference is 23, so y becomes 377 and the top stays
    // at 703.
    const auto difference = static_cast<std::int32_t>(newHeight - frame.height);
    frame.y -= difference;
    frame.height = newHeight;
    window_->setFrame(frame, true, true);
}

void PreferencesPanesBase::PanelAction(const PrefToolbarItem* sender) {
    if (!window_) return;
    std::size_t index = 0;
    if (sender) {
        // Checked before the cast, which would turn a negative tag into a huge index.
        if (sender->tag < 0) return;
        index = static_cast<std::size_t>(sender->tag);
        window_->setTitle(sender->label);
    } else {
        if (items_.empty()) return;
        window_->setSelectedItemIdentifier(items_.front().itemIdentifier);
        window_->setTitle(items_.front().label);
    }
    window_->selectTabViewItemAtIndex(static_cast<int>(index));
    resizeTo(index);
}

void PreferencesPanesBase::SetPanelTab(std::int32_t index) {
    // Taken as unsigned: a negative index is out of range too.
    const auto i = static_cast<std::uint32_t>(index);
    if (!window_ || i >= items_.size()) return;
    const PrefToolbarItem& item = items_[i];
    window_->setSelectedItemIdentifier(item.itemIdentifier);
    window_->setTitle(item.label);
    window_->selectTabViewItemAtIndex(static_cast<int>(i));
    resizeTo(i);
}

std::vector<int> PreferencesPanes::heightArray() const {
    std::vector<int> heights;
    for (const auto& pane : kPanes) heights.push_back(pane.height);
    return heights;
}

std::vector<std::string> PreferencesPanes::returnAllkeys() const {
    std::vector<std::string> keys;
    for (const auto& pane : kPanes) keys.emplace_back(pane.identifier);
    return keys;
}

std::optional<PrefToolbarItem> PreferencesPanes::toolbarItemForItemIdentifier(
    const std::string& identifier) const {
    // The row number becomes the tag, so "2" gives tag 2, which PanelAction turns into the third
    // tab and height 248. Reordering rows therefore means reordering the window's tabs too.
    for (std::size_t i = 0; i < std::size(kPanes); ++i) {
        if (identifier == kPanes[i].identifier) {
            return PrefToolbarItem{kPanes[i].identifier, kPanes[i].label, kPanes[i].image,
                                   static_cast<int>(i)};
        }
    }
    return std::nullopt;
}

// Works on its own copy of the list; families that compare equal keep their incoming order.
std::vector<std::string> sortedFontFamilies(std::vector<std::string> families) {
    std::stable_sort(families.begin(), families.end(), [](const std::string& a, const std::string& b) {
        return compareValues(Value::string(a), Value::string(b), TextComparison::Plain) < 0;
    });
    return families;
}

// The row is a position in the list passed in, so the menu must be filled from that same list. The
// match is exact, including case.
std::optional<std::size_t> fontMenuSelection(const std::vector<std::string>& sortedFamilies,
                                             const std::optional<std::string>& storedFamily) {
    if (!storedFamily) return std::nullopt;
    auto it = std::find(sortedFamilies.begin(), sortedFamilies.end(), *storedFamily);
    if (it == sortedFamilies.end()) return std::nullopt;
    return static_cast<std::size_t>(it - sortedFamilies.begin());
}

}  // namespace quillet
