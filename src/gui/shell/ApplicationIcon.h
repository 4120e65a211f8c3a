#pragma once

// The application's own pictures: its icon (window, About box, desktop), and the icons it ships
// for the actions an icon theme may lack.

#include <QIcon>
#include <QString>

namespace quillet::gui {

QIcon applicationIcon();
// The theme's icon of that name, else the one shipped as :/icons/NAME.svg (null when neither).
QIcon themeIconOrOwn(const QString& name);

}  // namespace quillet::gui
