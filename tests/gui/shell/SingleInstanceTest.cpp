/*
 * Checks that a later start passes its file paths to the instance already running, over a local
 * socket or the D-Bus session bus. The running instance lives in the test process, while the later
 * start is a separate helper program whose exit code and output are examined. The tests must keep
 * the event loop turning while they wait, because the instance answers from it. Tests of the bus
 * start their own dbus-daemon and are skipped where none can be had.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "gui/shell/SingleInstance.h"

using namespace quillet::gui;

namespace {

// Naming a connection that was never opened yields an unconnected one, which stands for a session
// without a bus.
QDBusConnection noBus() {
    return QDBusConnection(QStringLiteral("quillet-test-no-bus"));
}

// Runs the peer from `folder` with relative and absolute paths; the event loop turns meanwhile.
struct Peer {
    QProcess process;
    void start(const QString& folder, const QStringList& args, const QProcessEnvironment& env) {
        process.setWorkingDirectory(folder);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUILLET_SINGLE_INSTANCE_PEER), args);
    }
    int finish() {
        // Up to 300 turns of 50 ms, about 15 seconds. QTest::qWait keeps events flowing to the
        // instance in this process, which a blocking wait for the peer would not do.
        for (int i = 0; i < 300 && process.state() != QProcess::NotRunning; ++i) QTest::qWait(50);
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

QProcessEnvironment peerEnvironment(const QString& busAddress = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A leak report from AddressSanitizer would change the peer's exit code, which the tests
    // compare with exact values.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    if (busAddress.isEmpty()) {
        // The address would otherwise be inherited from the session the tests run in, and the peer
        // could reach that real bus.
        env.remove("DBUS_SESSION_BUS_ADDRESS");
    } else {
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    }
    return env;
}

}  // namespace

// Four inputs give three results: relative paths are joined to the folder, "." and ".." are
// resolved, an absolute path keeps its own root, and the empty entry is dropped.
TEST(SingleInstance, PathsAreMadeAbsoluteAgainstTheSendersFolder) {
    EXPECT_EQ(
        SingleInstance::absolutePaths({"a.quilx", "sub/../b.quilx", "/x/./c.quilx", ""}, "/home/u/notes"),
        QStringList({"/home/u/notes/a.quilx", "/home/u/notes/b.quilx", "/x/c.quilx"}));
}

TEST(SingleInstance, ASecondStartHandsItsFilesOverTheLocalSocket) {
    QTemporaryDir dir;
    const QString socket = dir.path() + "/q.socket";
    SingleInstance first(noBus(), socket, "io.github.quillet.Test");
    ASSERT_TRUE(first.listen());
    EXPECT_FALSE(first.listensOnBus());
    QSignalSpy opened(&first, &SingleInstance::openRequested);

    // The folder must exist before the peer starts, because it becomes the peer's working
    // directory.
    ASSERT_TRUE(QDir(dir.path()).mkpath("work/sub"));
    Peer second;
    second.start(
        dir.path() + "/work",
        {socket, "io.github.quillet.Test", "--no-bus", "a.quilx", "sub/../b.quilx", "/elsewhere/c.quilx"},
        peerEnvironment());
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 1; }, 15000));
    EXPECT_EQ(second.finish(), 0) << second.process.readAllStandardError().toStdString();
    // The relative names resolve against the peer's folder, "work", and not against the folder of
    // the test process that receives them.
    EXPECT_EQ(opened[0][0].toStringList(), QStringList({dir.path() + "/work/a.quilx",
                                                        dir.path() + "/work/b.quilx", "/elsewhere/c.quilx"}));
}

TEST(SingleInstance, ASocketLeftByAnInstanceThatDiedIsTakenOver) {
    QTemporaryDir dir;
    const QString socket = dir.path() + "/q.socket";
    {
        // An ordinary file at the socket's path, with nobody listening behind it, plays the part
        // of the leftover.
        QFile stale(socket);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    Peer start;
    start.start(dir.path(), {socket, "io.github.quillet.Test", "--no-bus", "a.quilx"}, peerEnvironment());
    // The peer exits with 3 here, not the 0 of a start that handed its files over: it became the
    // first instance itself, as its output confirms.
    EXPECT_EQ(start.finish(), 3);
    EXPECT_EQ(start.process.readAllStandardOutput().trimmed(), "primary on the socket");
}

TEST(SingleInstance, ASecondStartHandsItsFilesOverTheSessionBus) {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon here";
    QProcess bus;
    // --nofork keeps the daemon a direct child, so kill() ends it. --print-address=1 writes its
    // address to standard output, where it is read below.
    bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted(5000));
    // Waits for a whole line, at most 100 times 100 ms, so that the address is not read half
    // written.
    for (int i = 0; i < 100 && !bus.canReadLine(); ++i) bus.waitForReadyRead(100);
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    {
        QDBusConnection connection = QDBusConnection::connectToBus(address, "quillet-test-bus");
        ASSERT_TRUE(connection.isConnected());
        QTemporaryDir dir;
        // The socket is not what answers here: the bus is.
        SingleInstance first(connection, dir.path() + "/unused.socket", "io.github.quillet.Test");
        ASSERT_TRUE(first.listen());
        EXPECT_TRUE(first.listensOnBus());
        QSignalSpy opened(&first, &SingleInstance::openRequested);

        Peer second;
        // Without --no-bus and with the private daemon's address in its environment, the peer can
        // reach the first instance over the bus.
        second.start(dir.path(), {dir.path() + "/unused.socket", "io.github.quillet.Test", "notes.quilx"},
                     peerEnvironment(address));
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 1; }, 15000));
        EXPECT_EQ(second.finish(), 0) << second.process.readAllStandardError().toStdString();
        EXPECT_EQ(opened[0][0].toStringList(), QStringList({dir.path() + "/notes.quilx"}));
    }
    // Comes after the inner scope, so the instance using this connection is gone before the
    // connection is closed and the daemon stopped.
    QDBusConnection::disconnectFromBus("quillet-test-bus");
    bus.kill();
    bus.waitForFinished(5000);
}

// A dbus-daemon of the test's own, for starts with and without the bus side by side.
struct PrivateBus {
    QProcess daemon;
    QString address;
    // A missing program, a failed start and an empty address all give false, and the caller then
    // skips its test.
    bool start() {
        const QString program = QStandardPaths::findExecutable("dbus-daemon");
        if (program.isEmpty()) return false;
        daemon.start(program, {"--session", "--nofork", "--print-address=1"});
        if (!daemon.waitForStarted(5000)) return false;
        for (int i = 0; i < 100 && !daemon.canReadLine(); ++i) daemon.waitForReadyRead(100);
        address = QString::fromUtf8(daemon.readLine()).trimmed();
        return !address.isEmpty();
    }
    ~PrivateBus() {
        daemon.kill();
        daemon.waitForFinished(5000);
    }
};

// One start has the session bus and the other has none (or the reverse): either way the later
// start finds the running one instead of becoming a second first instance.
TEST(SingleInstance, StartsWithAndWithoutTheBusFindEachOther) {
    PrivateBus bus;
    if (!bus.start()) GTEST_SKIP() << "no dbus-daemon here";
    for (const bool firstOnBus : {true, false}) {
        SCOPED_TRACE(firstOnBus ? "first on the bus, second without" : "first without, second on the bus");
        // Used only in the round that connects to the bus, both to open the connection and to
        // close it at the end of the round.
        const QString name = firstOnBus ? "quillet-test-first" : "quillet-test-unused";
        {
            QTemporaryDir dir;
            const QString socket = dir.path() + "/q.socket";
            QDBusConnection connection =
                firstOnBus ? QDBusConnection::connectToBus(bus.address, name) : noBus();
            ASSERT_EQ(connection.isConnected(), firstOnBus);
            SingleInstance first(connection, socket, "io.github.quillet.Test");
            ASSERT_TRUE(first.listen());
            EXPECT_EQ(first.listensOnBus(), firstOnBus);
            // Holds in both rounds, and it is what joins the two sides: in each round one of the
            // starts has no bus, so the socket is the only channel they share.
            EXPECT_TRUE(first.listensOnSocket());
            QSignalSpy opened(&first, &SingleInstance::openRequested);

            Peer second;
            QStringList args{socket, "io.github.quillet.Test"};
            if (firstOnBus) args << "--no-bus";
            args << "notes.quilx";
            second.start(dir.path(), args, peerEnvironment(firstOnBus ? QString() : bus.address));
            ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 1; }, 15000))
                << second.process.readAllStandardOutput().toStdString();
            EXPECT_EQ(second.finish(), 0) << second.process.readAllStandardError().toStdString();
            EXPECT_EQ(opened[0][0].toStringList(), QStringList({dir.path() + "/notes.quilx"}));
        }
        if (firstOnBus) QDBusConnection::disconnectFromBus(name);
    }
}
