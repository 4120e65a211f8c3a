/*
 * Runs SingleInstance against real second processes. Where a hand-over is tested, an instance in
 * the test process listens and a later start sends its file names, which must come out of the
 * openRequested signal. Peer launches the helper program for ordinary starts; startAsNobody forks
 * a child under another user id, to act as sender or as listener. The listening side works from
 * this process's event loop, so waiting for a child goes through QTest::qWait or qWaitFor: a
 * blocking wait would leave the request unserved. Sockets lie in temporary folders, apart from
 * those of a running instance.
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

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDataStream>
#include <QFileInfo>
#include <cstring>
#include <functional>

using namespace quillet::gui;

namespace {

// No connection was ever made under this name, so the object reports isConnected() as false; it
// plays a session without a bus.
QDBusConnection noBus() {
    return QDBusConnection(QStringLiteral("quillet-test-no-bus"));
}

// Runs the peer from `folder` with relative and absolute paths; the event loop turns meanwhile.
struct Peer {
    QProcess process;
    // Folder and environment take effect only at launch, so both are set before start(). Relative
    // names in `args` go through unchanged, for the peer to resolve against `folder`.
    void start(const QString& folder, const QStringList& args, const QProcessEnvironment& env) {
        process.setWorkingDirectory(folder);
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(QUILLET_SINGLE_INSTANCE_PEER), args);
    }
    int finish() {
        for (int i = 0; i < 300 && process.state() != QProcess::NotRunning; ++i) QTest::qWait(50);
        // A crash becomes -1, so it cannot pass for one of the exit codes the tests compare.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
};

QProcessEnvironment peerEnvironment(const QString& busAddress = {}) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Under AddressSanitizer a leak report at exit would change the peer's exit code, which the
    // tests rely on.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    // With no address given, the bus of the desktop running the tests must not be inherited; the
    // callers that want no bus pass --no-bus as well.
    if (busAddress.isEmpty()) {
        env.remove("DBUS_SESSION_BUS_ADDRESS");
    } else {
        env.insert("DBUS_SESSION_BUS_ADDRESS", busAddress);
    }
    return env;
}

}  // namespace

TEST(SingleInstance, PathsAreMadeAbsoluteAgainstTheSendersFolder) {
    // Relative names are joined to the folder, "." and ".." are resolved, an absolute path keeps
    // its own root, and the empty name is dropped: four names in, three paths out.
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

    // QProcess cannot start a program in a working directory that does not exist.
    ASSERT_TRUE(QDir(dir.path()).mkpath("work/sub"));
    Peer second;
    second.start(
        dir.path() + "/work",
        {socket, "io.github.quillet.Test", "--no-bus", "a.quilx", "sub/../b.quilx", "/elsewhere/c.quilx"},
        peerEnvironment());
    // This wait also turns the event loop that lets `first` receive the request; only then is the
    // peer's exit code collected.
    ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 1; }, 15000));
    EXPECT_EQ(second.finish(), 0) << second.process.readAllStandardError().toStdString();
    // The relative names were resolved against the peer's folder, not this process's. None of the
    // three files exists, so a hand-over does not depend on that.
    EXPECT_EQ(opened[0][0].toStringList(), QStringList({dir.path() + "/work/a.quilx",
                                                        dir.path() + "/work/b.quilx", "/elsewhere/c.quilx"}));
}

TEST(SingleInstance, ASocketLeftByAnInstanceThatDiedIsTakenOver) {
    QTemporaryDir dir;
    const QString socket = dir.path() + "/q.socket";
    {
        // A plain file plays the leftover: nothing accepts connections there, yet its presence
        // would make a bind to the same path fail.
        QFile stale(socket);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    Peer start;
    start.start(dir.path(), {socket, "io.github.quillet.Test", "--no-bus", "a.quilx"}, peerEnvironment());
    // Code 3 goes with a peer that became the first instance itself; 0, in the other tests, with
    // one that handed its files over.
    EXPECT_EQ(start.finish(), 3);
    EXPECT_EQ(start.process.readAllStandardOutput().trimmed(), "primary on the socket");
}

TEST(SingleInstance, ASecondStartHandsItsFilesOverTheSessionBus) {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    if (daemon.isEmpty()) GTEST_SKIP() << "no dbus-daemon here";
    QProcess bus;
    // --nofork keeps the daemon a direct child, so kill() below reaches it; --print-address=1
    // writes its address to standard output, where the test reads it.
    bus.start(daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.waitForStarted(5000));
    // Waits up to 100 × 100 ms for a complete line, so that half an address is never read.
    for (int i = 0; i < 100 && !bus.canReadLine(); ++i) bus.waitForReadyRead(100);
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    ASSERT_FALSE(address.isEmpty());
    {
        // Lives in an inner scope so that `first` and this handle are gone before the named
        // connection is dropped and the daemon killed.
        QDBusConnection connection = QDBusConnection::connectToBus(address, "quillet-test-bus");
        ASSERT_TRUE(connection.isConnected());
        QTemporaryDir dir;
        // The socket is not what answers here: the bus is.
        SingleInstance first(connection, dir.path() + "/unused.socket", "io.github.quillet.Test");
        ASSERT_TRUE(first.listen());
        EXPECT_TRUE(first.listensOnBus());
        QSignalSpy opened(&first, &SingleInstance::openRequested);

        Peer second;
        second.start(dir.path(), {dir.path() + "/unused.socket", "io.github.quillet.Test", "notes.quilx"},
                     peerEnvironment(address));
        ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 1; }, 15000));
        EXPECT_EQ(second.finish(), 0) << second.process.readAllStandardError().toStdString();
        EXPECT_EQ(opened[0][0].toStringList(), QStringList({dir.path() + "/notes.quilx"}));
    }
    QDBusConnection::disconnectFromBus("quillet-test-bus");
    bus.kill();
    bus.waitForFinished(5000);
}

// A dbus-daemon of the test's own, for starts with and without the bus side by side.
struct PrivateBus {
    QProcess daemon;
    QString address;
    // False when the program is not found, does not start or prints no address; the caller then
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
    // A failed ASSERT returns from the test at once, so the daemon is ended here rather than at
    // the end of the test body.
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
            // An instance on the bus has to hold the socket too: a second start with --no-bus has
            // no other way to reach it.
            EXPECT_TRUE(first.listensOnSocket());
            QSignalSpy opened(&first, &SingleInstance::openRequested);

            Peer second;
            QStringList args{socket, "io.github.quillet.Test"};
            if (firstOnBus) args << "--no-bus";
            args << "notes.quilx";
            // In the reverse round the second start has a bus but `first` is not on it, so it must
            // still try the socket before taking itself for the first.
            second.start(dir.path(), args, peerEnvironment(firstOnBus ? QString() : bus.address));
            ASSERT_TRUE(QTest::qWaitFor([&] { return opened.count() == 1; }, 15000))
                << second.process.readAllStandardOutput().toStdString();
            EXPECT_EQ(second.finish(), 0) << second.process.readAllStandardError().toStdString();
            EXPECT_EQ(opened[0][0].toStringList(), QStringList({dir.path() + "/notes.quilx"}));
        }
        // Only the round with `first` on the bus registered a connection under this name.
        if (firstOnBus) QDBusConnection::disconnectFromBus(name);
    }
}

namespace {

constexpr uid_t kNobody = 65534;

// The bytes of a request as a second start sends it.
QByteArray requestFor(const QStringList& paths) {
    // The body is the serialized list, and its length goes in front as eight bytes. For the single
    // path "/home/other/planted.quilx" the body is 4 (count) + 4 (string length) + 50 (25 UTF-16
    // units) = 58 bytes, the request 66.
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
    return request + body;
}

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copying one byte less than the zeroed array holds keeps the terminating NUL; a longer path
    // would be cut, so test folders need short names.
    std::strncpy(address.sun_path, path.toLocal8Bit().constData(), sizeof address.sun_path - 1);
    return address;
}

// Starts `child` in a process of another user (async-signal-safe calls only: this one has threads).
pid_t startAsNobody(const std::function<int()>& child) {
    // The child has only the forking thread, and a lock held by another thread stays locked in it.
    // Whatever needs allocation is therefore prepared before this call.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The group goes first: once the user id is given up, changing the group would be refused.
        // 90 differs from the codes the children return, and _exit skips the exit handlers copied
        // from the parent.
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(90);
        ::_exit(child());
    }
    return pid;
}

// Its exit code, the event loop turning meanwhile; -1 when it had to be killed after 10 s.
int finish(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 200; ++i) {
        // WNOHANG yields 0 while the child runs, so the loop goes on. A child ended by a signal
        // gives -1 too.
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        QTest::qWait(50);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return -1;
}

// A folder anyone may enter and write to, as /tmp is.
QString openFolder(const QTemporaryDir& dir) {
    ::chmod(dir.path().toLocal8Bit().constData(), 0777);
    return dir.path();
}

}  // namespace

// Another local user who can reach the socket (here: one placed in a folder open to all) is not
// heard: no file of theirs is opened and no answer is given.
TEST(SingleInstance, AnotherUsersProcessIsNotHeard) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to be started here";
    QTemporaryDir dir;
    // QTemporaryDir admits only its owner. Unless opened up, the folder itself would stop the
    // child and SingleInstance would not be tested at all.
    const QString socket = openFolder(dir) + "/q.socket";
    SingleInstance first(noBus(), socket, "io.github.quillet.Test");
    ASSERT_TRUE(first.listen());
    // Connecting needs write permission on the socket file; with that granted, the refusal has to
    // come from SingleInstance.
    ASSERT_EQ(::chmod(socket.toLocal8Bit().constData(), 0777), 0);
    QSignalSpy opened(&first, &SingleInstance::openRequested);

    const QByteArray request = requestFor({"/home/other/planted.quilx"});
    const sockaddr_un address = addressOf(socket);
    const int answer = finish(startAsNobody([&] {
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 10;
        if (::write(fd, request.constData(), static_cast<size_t>(request.size())) != request.size())
            return 11;
        char reply = 0;
        timeval wait{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        // Silence for 2 s, a closed connection or any byte but 'Y' counts as no answer.
        return ::read(fd, &reply, 1) == 1 && reply == 'Y' ? 1 : 0;
    }));
    EXPECT_EQ(answer, 0) << "1: the other user was answered; 10/11: it could not connect or write";
    // Gives a request that is handled late time to show up before zero is checked.
    QTest::qWait(200);
    EXPECT_EQ(opened.count(), 0);
}

// A second start never hands the names of its files to another user's process listening where
// our socket is looked for.
TEST(SingleInstance, FilesAreNotSentToAnotherUsersListener) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to be started here";
    QTemporaryDir dir;
    const QString socket = openFolder(dir) + "/q.socket";
    const sockaddr_un address = addressOf(socket);
    const pid_t listener = startAsNobody([&] {
        int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Runs after the change of user, so the socket file and the process listening on it both
        // belong to the other user.
        if (::bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return 20;
        ::chmod(address.sun_path, 0777);
        if (::listen(server, 1) != 0) return 21;
        // Nothing connecting within 5 s ends it too.
        timeval wait{5, 0};
        ::setsockopt(server, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        int connection = ::accept(server, nullptr, nullptr);
        // A code of its own for "nobody came", so the expected 0 also proves that the sender did
        // connect before it withdrew.
        if (connection < 0) return 22;
        ::setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char byte = 0;
        return ::read(connection, &byte, 1) == 1 ? 1 : 0;
    });
    // The file appears with the child's bind; before that, sendToPrimary would fail merely for
    // want of a socket.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 5000));
    SingleInstance second(noBus(), socket, "io.github.quillet.Test");
    EXPECT_FALSE(second.sendToPrimary({"/home/me/secret-plans.quilx"}, 1000));
    // 0: it was connected to and then left without a word; 1: it received our request.
    EXPECT_EQ(finish(listener), 0);
}

// Without XDG_RUNTIME_DIR, where another user made the usual folders in the shared temporary
// folder first (mode 0777), the socket goes into a folder of the user's own that only they can use.
TEST(SingleInstance, TheSocketsFolderIsTheUsersAloneWhenOthersSquatTheUsualOnes) {
    QTemporaryDir dir;
    const QString temp = openFolder(dir);
    const QByteArray user = qgetenv("USER").isEmpty() ? QByteArray("root") : qgetenv("USER");
    // For root with USER unset these are "runtime-root" and "quillet-0".
    for (const QString& squatted : {temp + "/runtime-" + QString::fromLocal8Bit(user),
                                    temp + QStringLiteral("/quillet-%1").arg(::geteuid())}) {
        ASSERT_TRUE(QDir().mkpath(squatted));
        ::chmod(squatted.toLocal8Bit().constData(), 0777);
        // Only root can give a folder away. For other users it stays their own but open to all,
        // which the mode check at the end still covers.
        if (::geteuid() == 0) ::chown(squatted.toLocal8Bit().constData(), kNobody, kNobody);
    }
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR"), oldTemp = qgetenv("TMPDIR"),
                     oldState = qgetenv("XDG_STATE_HOME");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", temp.toLocal8Bit());
    qputenv("XDG_STATE_HOME", (temp + "/state").toLocal8Bit());
    const QString path = SingleInstance::defaultSocketPath();
    const auto restore = [](const char* name, const QByteArray& value) {
        // qgetenv returns a null array for an unset variable and an empty one for a variable set
        // to nothing, so each goes back to what it was.
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    };
    // The environment belongs to the whole process, so it is put back before the first ASSERT,
    // which could leave the test early.
    restore("XDG_RUNTIME_DIR", oldRuntime);
    restore("TMPDIR", oldTemp);
    restore("XDG_STATE_HOME", oldState);

    ASSERT_FALSE(path.isEmpty());
    struct stat st {};
    // lstat does not follow links, so a symbolic link in place of the folder would fail the
    // directory check.
    ASSERT_EQ(::lstat(QFileInfo(path).path().toLocal8Bit().constData(), &st), 0) << path.toStdString();
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid()) << path.toStdString();
    // 077 covers every group and other bit: mode 0700 leaves 0, while 0750 would leave 050 and
    // fail.
    EXPECT_EQ(st.st_mode & 077, 0u) << path.toStdString();
}
