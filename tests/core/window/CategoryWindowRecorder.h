#pragma once

// A category window that counts what it was asked to redraw.

#include "core/window/CategoryMenu.h"

namespace quillet::testing {

struct CategoryWindowRecorder : CategoryWindow {
    void redrawCategoryColumn() override { ++column; }
    void redrawCategoryTable() override { ++table; }
    void redrawCategoryView() override { ++view; }
    void categoryMenusChanged() override { ++menus; }
    void beginCategorySheet() override { ++began; }
    void endCategorySheet() override { ++ended; }

    int column = 0, table = 0, view = 0, menus = 0, began = 0, ended = 0;
};

}  // namespace quillet::testing
