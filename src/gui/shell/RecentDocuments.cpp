/*
 * Keeps a most-recent-first list of document paths as strings in the preferences and builds a menu
 * from it. Noting, reading and menu filling go through stored() and store(), so no copy of the
 * list is held between calls. A missing key, a value of another type or a non-string item just
 * yields fewer paths.
 */
#include "gui/shell/RecentDocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace quillet::gui {

QStringList RecentDocuments::stored() const {
    QStringList out;
    const Value& v = defaults_.objectForKey(kRecentDocumentsKey);
    if (ListPtr list = v.asList()) {
        for (const Value& item : list->items) {
            if (const std::string* s = item.asString()) out << QString::fromStdString(*s);
        }
    }
    return out;
}

void RecentDocuments::store(const QStringList& paths) {
    std::vector<Value> items;
    for (const QString& p : paths) items.push_back(Value::string(p.toStdString()));
    defaults_.setObject(kRecentDocumentsKey, Value::list(ValueList::make(std::move(items))));
}

void RecentDocuments::noteNewRecentDocument(const QString& path) {
    if (path.isEmpty()) return;
    // The path is normalised before the comparison below, which is by string: "/a/../b.q" and
    // "/b.q" count as one entry, while a symbolic link and its target stay two.
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList paths = stored();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    while (paths.size() > kMaximum) paths.removeLast();
    store(paths);
    QString error;
    if (!desktop_.add(absolute, QStringLiteral("application/x-quillet"), &error))
        qWarning("quillet: the desktop's recent files were left as they are: %s", qPrintable(error));
}

QStringList RecentDocuments::recentDocuments() {
    const QStringList all = stored();
    QStringList present;
    for (const QString& p : all) {
        if (QFileInfo(p).isFile()) present << p;
    }
    // `present` is a subsequence of `all`, so equal sizes mean equal lists and the preferences are
    // written only after a real drop.
    if (present.size() != all.size()) store(present);
    return present;
}

void RecentDocuments::clearRecentDocuments() {
    defaults_.removeObjectForKey(kRecentDocumentsKey);
}

void RecentDocuments::fillMenu(QMenu* menu, const std::function<void(const QString&)>& open) {
    menu->clear();
    const QStringList paths = recentDocuments();
    for (const QString& p : paths) {
        const QFileInfo info(p);
        QAction* item = menu->addAction(info.fileName());
        item->setToolTip(QDir::toNativeSeparators(info.absolutePath()));
        item->setData(p);
        QObject::connect(item, &QAction::triggered, menu, [open, p] { open(p); });
    }
    menu->addSeparator();
    QAction* clear = menu->addAction(QObject::tr("Clear Menu"));
    clear->setEnabled(!paths.isEmpty());
    // The menu is the connection's context but `this` is captured bare, so this object must
    // outlive the menu.
    QObject::connect(clear, &QAction::triggered, menu, [this] { clearRecentDocuments(); });
    menu->setEnabled(true);
}

}  // namespace quillet::gui
