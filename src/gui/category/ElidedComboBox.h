#pragma once

class QComboBox;

namespace quillet::gui {

// Keeps a pop-up of category names from growing with its longest name: a long name is elided
// in the button and in the list, and its whole text is the item's tooltip.
void elideLongItems(QComboBox* popup);

}  // namespace quillet::gui
