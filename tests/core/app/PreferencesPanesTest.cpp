/*
 * Checks the preferences panes, the way a menu item reaches one of them, and the order of the font
 * menus. A pane is picked by a number that serves as toolbar identifier, item tag and tab index
 * alike. Picking one sets the title, the tab and the height of the window through the surface
 * given to setUp, which therefore comes first. From a menu item the call goes through the
 * controller, which also shows the window.
 */
#include <gtest/gtest.h>

#include "core/app/AppController.h"
#include "core/app/DocumentController.h"
#include "core/app/PreferencesPanes.h"
#include "core/platform/MainQueue.h"
#include "core/platform/UserDefaults.h"
#include "core/platform/Window.h"

using namespace quillet;

namespace {

// Keeps the last value of each call. frame() returns what setFrame stored, so every resize starts
// from the one before, as with a real window.
struct Surface : PrefWindowSurface {
    void setToolbar(const std::string& id, const std::vector<PrefToolbarItem>& items) override {
        toolbarIdentifier = id;
        toolbarItems = items;
    }
    void setSelectedItemIdentifier(const std::string& id) override { selected = id; }
    void setTitle(const std::string& t) override { title = t; }
    void selectTabViewItemAtIndex(int i) override { tab = i; }
    Rect frame() const override { return current; }
    void setFrame(const Rect& f, bool display, bool animate) override {
        current = f;
        EXPECT_TRUE(display && animate);
    }

    std::string toolbarIdentifier, selected, title;
    std::vector<PrefToolbarItem> toolbarItems;
    int tab = -1;
    Rect current{100, 500, 480, 200};
};

TEST(PrefToolbar, PanesAndTheirHeights) {
    PreferencesPanes panes;
    EXPECT_EQ(panes.returnAllkeys(), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(panes.toolbarSelectableItemIdentifiers(), panes.returnAllkeys());
    EXPECT_EQ(panes.toolbarItemForItemIdentifier("4"), std::nullopt);
    EXPECT_TRUE(PreferencesPanesBase().returnAllkeys().empty());

    Surface w;
    panes.setUp(w);
    EXPECT_EQ(w.toolbarIdentifier, "prefToolBar");
    ASSERT_EQ(w.toolbarItems.size(), 4u);
    const char* labels[] = {"General", "Edit", "Advanced", "Update"};
    const char* images[] = {"generalPref", "textEditing", "advanced", "softwareUpdate"};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(w.toolbarItems[i].label, labels[i]);
        EXPECT_EQ(w.toolbarItems[i].imageName, images[i]);
        EXPECT_EQ(w.toolbarItems[i].tag, i);
    }
    // At start: the first pane, 225 + 78 high, the top edge (y + height = 700) kept.
    EXPECT_EQ(w.title, "General");
    EXPECT_EQ(w.selected, "0");
    EXPECT_EQ(w.tab, 0);
    EXPECT_EQ(w.current, (Rect{100, 397, 480, 303}));

    panes.PanelAction(&w.toolbarItems[3]);
    EXPECT_EQ(w.title, "Update");
    EXPECT_EQ(w.tab, 3);
    EXPECT_EQ(w.current, (Rect{100, 472, 480, 228})) << "the bottom edge rises by 75";

    // One past the last pane and one before the first: both are ignored, and the pane shown last
    // stays.
    for (int outOfRange : {4, -1}) {
        panes.SetPanelTab(outOfRange);
        EXPECT_EQ(w.title, "Update");
        EXPECT_EQ(w.current.height, 228);
    }
    panes.SetPanelTab(1);
    EXPECT_EQ(w.selected, "1");
    EXPECT_EQ(w.title, "Edit");
    // From 228 to 305 high is 77 more, so y drops from 472 to 395 and the top edge stays at 700.
    EXPECT_EQ(w.current, (Rect{100, 395, 480, 305}));
}

TEST(PrefToolbar, AMenuItemOpensThePaneOfItsTag) {
    UserDefaults defaults;
    HeadlessMainQueue queue;
    HeadlessDocumentController documents;
    AppController app(defaults, queue, documents);
    HeadlessWindow window;
    Surface surface;
    PreferencesPanes panes;
    panes.setUp(surface);
    app.setPrefWindow(&window);
    app.setPrefToolbarDelegate(&panes);
    // One call does both: it shows the window, centred since it was hidden, and passes tag 2 on as
    // the pane to select.
    app.openPreferencesAtSenderTagTab(2);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.centerCalls, 1);
    EXPECT_EQ(surface.title, "Advanced");
    EXPECT_EQ(surface.tab, 2);
}

TEST(FontMenus, SortedCodeUnitByCodeUnit) {
    // Upper case before lower case, not localised; U+1D400 (stored as the surrogates D835 DC00)
    // before U+FF21, as UTF-16 units order them.
    auto sorted = sortedFontFamilies(
        {"serif", "DejaVu Sans", "\xF0\x9D\x90\x80 Math", "Arial", "\xEF\xBC\xA1 Wide", "dejavu"});
    // The last two names show which order is used: D835 is below FF21, but U+1D400 is above
    // U+FF21, and the UTF-8 byte F0 above EF, so sorting by code point or by byte would swap them.
    EXPECT_EQ(sorted, (std::vector<std::string>{"Arial", "DejaVu Sans", "dejavu", "serif",
                                                "\xF0\x9D\x90\x80 Math", "\xEF\xBC\xA1 Wide"}));
    EXPECT_EQ(fontMenuSelection(sorted, std::string("serif")), 3u);
    EXPECT_EQ(fontMenuSelection(sorted, std::string("Lucida Grande")), std::nullopt) << "not installed";
    EXPECT_EQ(fontMenuSelection(sorted, std::nullopt), std::nullopt);
}

}  // namespace
