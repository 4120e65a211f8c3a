#pragma once

// The preferences window's pane switcher: a toolbar of four pane buttons, each showing one tab
// of the window's tab view and resizing the window to that pane's height with its top edge kept
// in place (frames have their origin at the bottom left).
//
// PreferencesPanesBase is the reusable part; PreferencesPanes supplies this application's
// panes. The window is reached through PrefWindowSurface, which the desktop shell implements.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/value/Value.h"

namespace quillet {

struct PrefToolbarItem {
    std::string itemIdentifier;
    std::string label;  // also the palette label and the tool tip
    std::string imageName;
    int tag = 0;
};

// What the pane switcher does to the preferences window.
class PrefWindowSurface {
  public:
    virtual ~PrefWindowSurface() = default;
    // Puts a toolbar with these items on the window, not customisable, and hides the window's
    // toolbar button.
    virtual void setToolbar(const std::string& identifier, const std::vector<PrefToolbarItem>& items) = 0;
    virtual void setSelectedItemIdentifier(const std::string& identifier) = 0;
    virtual void setTitle(const std::string& title) = 0;
    virtual void selectTabViewItemAtIndex(int index) = 0;
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame, bool display, bool animate) = 0;
};

class PreferencesPanesBase {
  public:
    static constexpr const char* kToolbarIdentifier = "prefToolBar";
    // The window's height beyond its pane's (title bar and toolbar).
    static constexpr int kWindowExtraHeight = 78;

    virtual ~PreferencesPanesBase() = default;

    // Hooks; the base answers none.
    virtual std::vector<int> heightArray() const { return {}; }
    virtual std::vector<std::string> returnAllkeys() const { return {}; }
    virtual std::optional<PrefToolbarItem> toolbarItemForItemIdentifier(const std::string& identifier) const;

    // Set-up once the window exists: the toolbar, the heights, and the first pane.
    void setUp(PrefWindowSurface& window);
    void AttachToWindow();

    std::vector<std::string> toolbarDefaultItemIdentifiers() const { return returnAllkeys(); }
    std::vector<std::string> toolbarAllowedItemIdentifiers() const { return returnAllkeys(); }
    std::vector<std::string> toolbarSelectableItemIdentifiers() const { return returnAllkeys(); }

    // A pane button was pressed (none: show the first pane).
    void PanelAction(const PrefToolbarItem* sender);
    // Shows the pane at `index`; an index out of range changes nothing.
    void SetPanelTab(std::int32_t index);

    const std::vector<PrefToolbarItem>& items() const { return items_; }
    const std::vector<int>& paneHeights() const { return paneHeights_; }

  private:
    void resizeTo(std::size_t index);

    PrefWindowSurface* window_ = nullptr;
    std::vector<PrefToolbarItem> items_;
    std::vector<int> paneHeights_;
};

class PreferencesPanes : public PreferencesPanesBase {
  public:
    // General 225, Edit 227, Advanced 248, Update 150.
    std::vector<int> heightArray() const override;
    // "0" to "3".
    std::vector<std::string> returnAllkeys() const override;
    std::optional<PrefToolbarItem> toolbarItemForItemIdentifier(const std::string& identifier) const override;
};

// The font pop-ups: every installed family, sorted code unit by code unit (case-sensitive, not
// localised), and the row whose title equals the stored family (none when it is not installed).
std::vector<std::string> sortedFontFamilies(std::vector<std::string> families);
std::optional<std::size_t> fontMenuSelection(const std::vector<std::string>& sortedFamilies,
                                             const std::optional<std::string>& storedFamily);

}  // namespace quillet
