// A second start as the tests see it: tries to become the first instance and, when another one
// answers, hands it the paths. Exit status: 0 handed over, 1 nobody took them, 3 became the first.
//
//     quillet_single_instance_peer SOCKET SERVICE [--no-bus] PATH...

#include <QCoreApplication>
#include <QDBusConnection>
#include <QStringList>
#include <cstdio>

#include "gui/shell/SingleInstance.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.size() < 2) return 2;
    const QString socket = args.takeFirst();
    const QString service = args.takeFirst();
    std::optional<QDBusConnection> bus;
    if (!args.isEmpty() && args.first() == QLatin1String("--no-bus")) {
        args.removeFirst();
        bus = QDBusConnection(QStringLiteral("quillet-peer-no-bus"));  // never connected
    }
    quillet::gui::SingleInstance instance(bus, socket, service);
    if (instance.listen()) {
        std::puts(instance.listensOnBus() ? "primary on the bus" : "primary on the socket");
        return 3;
    }
    return instance.sendToPrimary(args) ? 0 : 1;
}
