#include "gui/shell/ApplicationIcon.h"

#include <QFile>

// The resources of a static library are registered by hand (outside any namespace).
static void registerQuilletResources() {
    Q_INIT_RESOURCE(quillet);
}

namespace quillet::gui {

namespace {
void ensureResources() {
    static const bool registered = [] {
        registerQuilletResources();
        return true;
    }();
    (void)registered;
}
}  // namespace

QIcon applicationIcon() {
    ensureResources();
    return QIcon(QStringLiteral(":/icons/io.github.quillet.Quillet.svg"));
}

QIcon themeIconOrOwn(const QString& name) {
    ensureResources();
    const QString own = QStringLiteral(":/icons/%1.svg").arg(name);
    return QIcon::fromTheme(name, QFile::exists(own) ? QIcon(own) : QIcon());
}

}  // namespace quillet::gui
