#pragma once

// One running Quillet per user session: a second start hands its files to the first and ends.
// The first instance owns the name kServiceName on the session bus and answers Open(paths) on
// kObjectPath, and listens on a local socket of the user's own as well, so that a start without
// the session bus (or with another one) still finds it. A later start asks the socket first and
// the bus second before it takes either; it sends by the bus, else by the socket.
// The second instance makes its paths absolute (against its own working folder) before it sends
// them, since the first one runs in another folder.

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include <QLocalServer>

namespace quillet::gui {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* kServiceName = "io.github.quillet.Quillet";
    static constexpr const char* kObjectPath = "/io/github/quillet/Quillet";
    static constexpr const char* kInterface = "io.github.quillet.Quillet";

    // `bus`: the session bus unless given (none connected: the local socket only).
    // `socketPath`: the local socket, by default "quillet-<uid>.socket" in the user's private
    // runtime folder (privateRuntimeFolder; none when there is no such folder: the bus only).
    explicit SingleInstance(std::optional<QDBusConnection> bus = std::nullopt, QString socketPath = {},
                            QString serviceName = QString::fromLatin1(kServiceName),
                            QObject* parent = nullptr);
    ~SingleInstance() override;

    static QString defaultSocketPath();
    // Absolute, clean paths of the arguments, resolved against `workingFolder`.
    static QStringList absolutePaths(const QStringList& arguments, const QString& workingFolder);

    // Becomes the first instance when none is running; false when another one answers.
    bool listen();
    bool isPrimary() const { return viaBus_ || server_; }
    bool listensOnSocket() const { return !server_.isNull(); }
    bool listensOnBus() const { return viaBus_; }
    // Hands the paths (made absolute) to the running instance; false when none took them.
    bool sendToPrimary(const QStringList& paths, int timeoutMs = 5000);

  signals:
    // In the first instance: another start asked for these files (absolute paths).
    void openRequested(const QStringList& paths);

  private:
    friend class SingleInstanceBusObject;
    bool listenOnBus();
    bool listenOnSocket();
    bool socketAnswers() const;
    bool sendOnBus(const QStringList& paths, int timeoutMs);
    bool sendOnSocket(const QStringList& paths, int timeoutMs);
    void readSocket();

    std::optional<QDBusConnection> bus_;
    QString socketPath_;
    QString serviceName_;
    bool viaBus_ = false;
    QObject* busObject_ = nullptr;
    QPointer<QLocalServer> server_;
};

}  // namespace quillet::gui
