#pragma once

// An icon that reads on a selected row too: in the Selected mode (what an item view draws on a
// selected row) its shape is drawn in the selection's text colour, as desktop item views show
// their symbolic icons, instead of Qt's default of tinting it with the selection's own colour,
// which leaves a coloured icon nearly invisible on it. Other modes draw the icon as it is.

#include <QIcon>
#include <QString>

namespace quillet::gui {

QIcon selectedRowIcon(const QString& file);

}  // namespace quillet::gui
