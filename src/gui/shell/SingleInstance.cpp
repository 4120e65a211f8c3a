#include "gui/shell/SingleInstance.h"

#include <unistd.h>

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>

#include "core/platform/LocalSockets.h"

namespace quillet::gui {

// The object on the bus: its one scriptable slot is the Open method.
class SingleInstanceBusObject : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "io.github.quillet.Quillet")
  public:
    // The owner is also the parent, so owner_ stays valid for this object's whole life. As a
    // Q_OBJECT class declared in a source file, it needs the moc include at the end.
    explicit SingleInstanceBusObject(SingleInstance* owner) : QObject(owner), owner_(owner) {}

  public slots:
    Q_SCRIPTABLE void Open(const QStringList& paths) {
        // Relative paths cannot be resolved here: the sender's folder is not known.
        QStringList absolute;
        for (const QString& p : paths) {
            if (QDir::isAbsolutePath(p)) absolute << QDir::cleanPath(p);
        }
        // Emitted even when the list is empty, so a start without files still reaches the first
        // instance.
        emit owner_->openRequested(absolute);
    }

  private:
    SingleInstance* owner_;
};

namespace {

// A request on the socket: a size-prefixed QStringList; the answer is one byte.
constexpr char kAccepted = 'Y';
// Upper limit in bytes (1,048,576) for the length a sender announces, checked before any waiting
// for that much data.
constexpr qint64 kMaxRequest = 1 << 20;

}  // namespace

SingleInstance::SingleInstance(std::optional<QDBusConnection> bus, QString socketPath, QString serviceName,
                               QObject* parent)
    : QObject(parent),
      bus_(bus ? std::move(bus) : std::optional<QDBusConnection>(QDBusConnection::sessionBus())),
      socketPath_(socketPath.isEmpty() ? defaultSocketPath() : std::move(socketPath)),
      serviceName_(std::move(serviceName)) {}

// Only a name this instance really holds is given up. The object leaves the bus before busObject_,
// a child, is deleted by the base class.
SingleInstance::~SingleInstance() {
    if (viaBus_ && bus_ && bus_->isConnected()) {
        bus_->unregisterObject(QString::fromLatin1(kObjectPath));
        bus_->unregisterService(serviceName_);
    }
    if (server_) server_->close();
}

QString SingleInstance::defaultSocketPath() {
    // Only a folder no other user can write to: in a shared one, another user could listen under
    // our socket's name and be sent the files we open.
    const std::string folder = privateRuntimeFolder();
    if (folder.empty()) return {};
    return QString::fromStdString(folder) + QStringLiteral("/quillet-%1.socket").arg(::getuid());
}

QStringList SingleInstance::absolutePaths(const QStringList& arguments, const QString& workingFolder) {
    QStringList out;
    const QDir base(workingFolder);
    for (const QString& a : arguments) {
        // An empty argument would otherwise resolve to the working folder itself. Others resolve
        // as usual: "a/../b.txt" in "/home/u" gives "/home/u/b.txt".
        if (a.isEmpty()) continue;
        out << QDir::cleanPath(base.absoluteFilePath(a));
    }
    return out;
}

bool SingleInstance::listen() {
    // This must come before the probe: on a second call this instance's own socket would answer
    // and look like another one.
    if (isPrimary()) return true;
    // A first instance started without the bus answers only on the socket.
    if (socketAnswers()) return false;
    if (bus_ && bus_->isConnected() && bus_->interface() && !listenOnBus()) return false;
    // Always on the socket as well: a later start without the bus must find this one too.
    if (listenOnSocket()) return true;
    // Only the bus (the socket's folder unusable) still makes this the first instance.
    return viaBus_;
}

bool SingleInstance::socketAnswers() const {
    if (socketPath_.isEmpty()) return false;
    QLocalSocket probe;
    probe.connectToServer(socketPath_);
    return probe.waitForConnected(1000) &&
           socketPeerIsCurrentUser(static_cast<int>(probe.socketDescriptor()));
}

bool SingleInstance::listenOnBus() {
    QDBusConnectionInterface* iface = bus_->interface();
    // Without queueing, a taken name is refused at once instead of being handed over later, and
    // without replacement no later start can take it away. A valid reply may still carry a
    // refusal, so its value is checked too.
    const auto reply = iface->registerService(serviceName_, QDBusConnectionInterface::DontQueueService,
                                              QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) return false;
    busObject_ = new SingleInstanceBusObject(this);
    if (!bus_->registerObject(QString::fromLatin1(kObjectPath), busObject_,
                              QDBusConnection::ExportScriptableSlots)) {
        // The name is given back so that it is not held by a process that cannot answer Open.
        bus_->unregisterService(serviceName_);
        delete busObject_;
        busObject_ = nullptr;
        return false;
    }
    viaBus_ = true;
    return true;
}

bool SingleInstance::listenOnSocket() {
    if (socketPath_.isEmpty()) return false;
    // Nobody answered there (listen() asked first; listening would not tell: with access options
    // the server's socket is renamed into place over any other): a socket left by an instance
    // that died, or none.
    QLocalServer::removeServer(socketPath_);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::readSocket);
    server_ = server;
    return true;
}

void SingleInstance::readSocket() {
    while (QLocalSocket* socket = server_ ? server_->nextPendingConnection() : nullptr) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Only the user's own processes may hand us files (the socket's folder already keeps
        // others out; this holds for a socket placed elsewhere too).
        if (!socketPeerIsCurrentUser(static_cast<int>(socket->socketDescriptor()))) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto handle = [this, socket] {
            QDataStream in(socket);
            in.startTransaction();
            qint64 size = 0;
            QStringList paths;
            in >> size;
            if (size < 0 || size > kMaxRequest) {
                socket->abort();
                return;
            }
            if (socket->bytesAvailable() < size) {
                in.rollbackTransaction();
                return;
            }
            in >> paths;
            if (!in.commitTransaction()) return;
            QStringList absolute;
            for (const QString& p : paths) {
                if (QDir::isAbsolutePath(p)) absolute << QDir::cleanPath(p);
            }
            socket->write(&kAccepted, 1);
            socket->flush();
            emit openRequested(absolute);
        };
        connect(socket, &QLocalSocket::readyRead, socket, handle);
        // What arrived with the connection does not announce itself again.
        if (socket->bytesAvailable() > 0) handle();
    }
}

// `timeoutMs` limits each single wait. If the bus attempt fails, the socket attempt starts with
// the full time again, so the whole call can take longer.
bool SingleInstance::sendToPrimary(const QStringList& paths, int timeoutMs) {
    const QStringList absolute = absolutePaths(paths, QDir::currentPath());
    if (bus_ && bus_->isConnected() && sendOnBus(absolute, timeoutMs)) return true;
    return sendOnSocket(absolute, timeoutMs);
}

bool SingleInstance::sendOnBus(const QStringList& paths, int timeoutMs) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName_, QString::fromLatin1(kObjectPath),
                                       QString::fromLatin1(kInterface), QStringLiteral("Open"));
    call << paths;
    const QDBusMessage reply = bus_->call(call, QDBus::Block, timeoutMs);
    // A missing owner, a refusal and a timeout all come back as error messages, so only a true
    // reply counts as delivered.
    return reply.type() == QDBusMessage::ReplyMessage;
}

bool SingleInstance::sendOnSocket(const QStringList& paths, int timeoutMs) {
    if (socketPath_.isEmpty()) return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(timeoutMs)) return false;
    // The names of the files we open go to no one else's process.
    if (!socketPeerIsCurrentUser(static_cast<int>(socket.socketDescriptor()))) return false;
    QByteArray body;
    {
        QDataStream out(&body, QIODevice::WriteOnly);
        out << paths;
    }
    QByteArray request;
    {
        QDataStream out(&request, QIODevice::WriteOnly);
        out << qint64(body.size());
    }
    request += body;
    socket.write(request);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(timeoutMs)) return false;
    }
    char answer = 0;
    return socket.read(&answer, 1) == 1 && answer == kAccepted;
}

}  // namespace quillet::gui

#include "SingleInstance.moc"
