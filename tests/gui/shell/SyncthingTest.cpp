// A document shared between two machines through Syncthing and edited on both at once: the window
// on one side, quillet-cli on the other. Two real Syncthing instances run with private homes and
// listen only on the loopback address (no discovery, relays, NAT, usage reports or upgrades; where
// the test may, in a network namespace of their own that has nothing but the loopback device).
// Syncthing keeps one side's version under the file's name and the other's as a conflict copy;
// the window merges the copy in, and once the sync has settled both sides hold every note.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <set>

#include "gui/app/DocumentManager.h"
#include "gui/window/MainWindow.h"
#include "tests/core/storage/DocumentFixture.h"
#include "tests/gui/shell/ShellTestSupport.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

// Two Syncthing instances sharing the folders a/ and b/ under `root`.
class SyncthingPair {
  public:
    explicit SyncthingPair(const QString& root) : root_(root), folderA(root + "/a"), folderB(root + "/b") {}
    ~SyncthingPair() { stop(); }
    SyncthingPair(const SyncthingPair&) = delete;
    SyncthingPair& operator=(const SyncthingPair&) = delete;

    // Starts both and waits until they are connected; false with the reason when they cannot.
    bool start(QString& why) {
        const QString syncthing = QStandardPaths::findExecutable(QStringLiteral("syncthing"));
        if (syncthing.isEmpty()) {
            why = QStringLiteral("syncthing is not installed (scripts/setup installs it)");
            return false;
        }
        env_ = QProcessEnvironment::systemEnvironment();
        // Nothing of Syncthing's goes into the user's own home; no default folder, no upgrades.
        env_.insert(QStringLiteral("HOME"), root_);
        env_.insert(QStringLiteral("STNODEFAULTFOLDER"), QStringLiteral("1"));
        env_.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
        env_.insert(QStringLiteral("STMONITORED"), QStringLiteral("1"));
        env_.remove(QStringLiteral("all_proxy"));
        env_.remove(QStringLiteral("http_proxy"));
        env_.remove(QStringLiteral("https_proxy"));
        const QString idA = generate(syncthing, root_ + "/home-a", why);
        const QString idB = idA.isEmpty() ? QString() : generate(syncthing, root_ + "/home-b", why);
        if (idB.isEmpty()) return false;

        // In a network namespace of its own (where this test may make one) the only network is
        // the loopback device; elsewhere the configuration alone keeps Syncthing on it.
        const bool isolated = QProcess::execute(QStringLiteral("unshare"), {"--net", "true"}) == 0 &&
                              !QStandardPaths::findExecutable(QStringLiteral("ip")).isEmpty();
        const int portA = isolated ? 22001 : freePort();
        const int portB = isolated ? 22002 : freePort();
        for (const QString& folder : {folderA, folderB}) QDir().mkpath(folder + "/.stfolder");
        if (!writeConfig(root_ + "/home-a", idA, portA, idB, portB, folderA) ||
            !writeConfig(root_ + "/home-b", idB, portB, idA, portA, folderB)) {
            why = QStringLiteral("cannot write Syncthing's configuration");
            return false;
        }
        const auto serve = [&](const QString& home) {
            return QStringLiteral(
                       "'%1' serve --home='%2' --no-browser --no-restart --logflags=0 >'%2/log' 2>&1 &")
                .arg(syncthing, home);
        };
        const QString script = QStringLiteral("%1 %2 %3 wait")
                                   .arg(isolated ? QStringLiteral("ip link set lo up &&") : QString(),
                                        serve(root_ + "/home-a"), serve(root_ + "/home-b"));
        process_.setProcessEnvironment(env_);
        // A group of its own, so that stopping it ends both instances.
        process_.setChildProcessModifier([] { ::setsid(); });
        if (isolated) {
            process_.start(QStringLiteral("unshare"), {"--net", "sh", "-c", script});
        } else {
            process_.start(QStringLiteral("sh"), {"-c", script});
        }
        if (!process_.waitForStarted(5000)) {
            why = QStringLiteral("Syncthing did not start: ") + process_.errorString();
            return false;
        }
        const bool connected = QTest::qWaitFor(
            [&] {
                return log("home-a").contains("Established secure connection") &&
                       log("home-b").contains("Established secure connection");
            },
            20000);
        if (!connected) {
            why = QStringLiteral("the two Syncthing instances did not connect:\n") +
                  log("home-a").right(1500) + "\n" + log("home-b").right(1500);
            return false;
        }
        return true;
    }

    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        const pid_t group = static_cast<pid_t>(process_.processId());
        ::kill(-group, SIGTERM);
        if (!process_.waitForFinished(5000)) {
            ::kill(-group, SIGKILL);
            process_.waitForFinished(2000);
        }
    }

    QString log(const QString& home) const {
        QFile f(root_ + "/" + home + "/log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

  private:
    QString generate(const QString& syncthing, const QString& home, QString& why) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(syncthing, {"generate", "--home=" + home, "--no-default-folder"});
        if (!p.waitForFinished(20000) || p.exitCode() != 0) {
            why = QStringLiteral("syncthing generate failed: ") + QString::fromUtf8(p.readAll());
            return {};
        }
        const auto match = QRegularExpression(QStringLiteral("Device ID: ([A-Z0-9-]+)"))
                               .match(QString::fromUtf8(p.readAll()));
        if (!match.hasMatch()) why = QStringLiteral("syncthing generate printed no device ID");
        return match.captured(1);
    }

    static int freePort() {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        return server.serverPort();
    }

    // Every listener on 127.0.0.1, the peer only at its loopback address; the GUI and REST
    // interface off; no announcements, relays, NAT, usage or crash reports, upgrades. Conflict
    // copies are kept (maxConflicts), and the folder is watched and rescanned every few seconds.
    static bool writeConfig(const QString& home, const QString& self, int port, const QString& peer,
                            int peerPort, const QString& folder) {
        const QString config = QStringLiteral(R"(<configuration version="36">
  <folder id="notes" label="notes" path="%5" type="sendreceive" rescanIntervalS="2" fsWatcherEnabled="true" fsWatcherDelayS="1" ignorePerms="false" autoNormalize="true">
    <filesystemType>basic</filesystemType>
    <device id="%1" introducedBy=""></device>
    <device id="%3" introducedBy=""></device>
    <minDiskFree unit="%">0</minDiskFree>
    <pullerPauseS>1</pullerPauseS>
    <maxConflicts>10</maxConflicts>
    <markerName>.stfolder</markerName>
  </folder>
  <device id="%1" name="self" compression="metadata" introducer="false"><address>dynamic</address></device>
  <device id="%3" name="peer" compression="metadata" introducer="false"><address>tcp://127.0.0.1:%4</address></device>
  <gui enabled="false" tls="false"><address>127.0.0.1:0</address></gui>
  <options>
    <listenAddress>tcp://127.0.0.1:%2</listenAddress>
    <globalAnnounceEnabled>false</globalAnnounceEnabled>
    <localAnnounceEnabled>false</localAnnounceEnabled>
    <relaysEnabled>false</relaysEnabled>
    <natEnabled>false</natEnabled>
    <urAccepted>-1</urAccepted>
    <autoUpgradeIntervalH>0</autoUpgradeIntervalH>
    <startBrowser>false</startBrowser>
    <crashReportingEnabled>false</crashReportingEnabled>
    <announceLANAddresses>false</announceLANAddresses>
    <stunKeepaliveStartS>0</stunKeepaliveStartS>
    <reconnectionIntervalS>1</reconnectionIntervalS>
    <setLowPriority>false</setLowPriority>
    <minHomeDiskFree unit="%">0</minHomeDiskFree>
  </options>
</configuration>
)")
                                   .arg(self)
                                   .arg(port)
                                   .arg(peer)
                                   .arg(peerPort)
                                   .arg(folder);
        QFile f(home + "/config.xml");
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(config.toUtf8()) == config.toUtf8().size();
    }

    QString root_;
    QProcessEnvironment env_;
    QProcess process_;

  public:
    const QString folderA;
    const QString folderB;
};

std::multiset<std::string> titlesIn(const QString& path) {
    quillet::testing::DocumentServices services;
    auto doc = services.makeDocument();
    std::multiset<std::string> out;
    if (!doc->document().readFromFile(path.toStdString())) return out;
    for (const auto& n : doc->document().notes) out.insert(n->stringForKey(key::name).value_or(""));
    return out;
}

std::string describe(const std::multiset<std::string>& titles) {
    std::string out;
    for (const auto& t : titles) out += (out.empty() ? "" : ", ") + t;
    return out;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Nothing but the document beside it: no conflict copy is left (Syncthing's own partial
// downloads, ".syncthing.*.tmp", which it keeps a day to resume from, do not count).
bool onlyTheDocument(const QString& folder) {
    QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.removeIf([](const QString& e) { return e.startsWith(".syncthing.") && e.endsWith(".tmp"); });
    return entries == QStringList{QStringLiteral("Notes.quilx")};
}

}  // namespace

TEST(Syncthing, EditsOnTwoMachinesAtOnceAllArriveOnBoth) {
    test::PrivateHome home;
    SyncthingPair sync(home.path());
    const QString fileA = sync.folderA + "/Notes.quilx";
    const QString fileB = sync.folderB + "/Notes.quilx";
    QDir().mkpath(sync.folderA);
    {
        quillet::testing::DocumentServices services;
        auto doc = services.makeDocument();
        for (const char* title : {"Base one", "Base two"}) {
            auto n = Record::make();
            n->set(key::name, Value::string(title));
            n->set(key::creationDate, Value::date(doc->now().seconds));
            doc->document().notes.push_back(n);
        }
        ASSERT_TRUE(doc->document().saveToFile(fileA.toStdString()));
    }
    QString why;
    if (!sync.start(why)) GTEST_SKIP() << why.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return bytesOf(fileB) == bytesOf(fileA); }, 15000))
        << "the document did not reach the other machine\n"
        << sync.log("home-b").right(2000).toStdString();

    // At once: the command-line tool adds a note on machine B while the window adds and saves one
    // on machine A.
    const QString text = home.path() + "/From the command line.txt";
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("typed on the other machine\n");
    }
    DocumentManager documents;
    MainWindow* window = documents.openFile(fileA);
    ASSERT_NE(window, nullptr);
    QProcess cli;
    QProcessEnvironment cliEnv = QProcessEnvironment::systemEnvironment();
    cliEnv.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    cli.setProcessEnvironment(cliEnv);
    cli.start(QStringLiteral(QUILLET_CLI_PATH), {"import", fileB, text});
    window->document().noteCommands().addNewNoteWithTitleAtIndex(nullptr, "From the window", 0);
    QTest::qWait(0);
    window->save();
    ASSERT_TRUE(cli.waitForFinished(15000));
    ASSERT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();

    // Syncthing keeps one version under the name and the other as a conflict copy; the window
    // offers the copy and every question is answered with its default, which keeps everything.
    const std::multiset<std::string> expected{"Base one", "Base two", "From the window",
                                              "From the command line.txt"};
    QStringList questions;
    const bool settled = QTest::qWaitFor(
        [&] {
            for (auto* box : window->findChildren<QMessageBox*>()) {
                if (!box->isVisible() || !box->defaultButton()) continue;
                questions << box->text();
                box->defaultButton()->click();
            }
            if (window->document().document().isDocumentEdited()) window->save();
            return onlyTheDocument(sync.folderA) && onlyTheDocument(sync.folderB) &&
                   !window->document().document().isDocumentEdited() && bytesOf(fileA) == bytesOf(fileB) &&
                   titlesIn(fileB) == expected;
        },
        40000);
    EXPECT_TRUE(settled) << "A: "
                         << QDir(sync.folderA).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString()
                         << "\nB: "
                         << QDir(sync.folderB).entryList(QDir::Files | QDir::Hidden).join(", ").toStdString()
                         << "\nedited: " << window->document().document().isDocumentEdited()
                         << "\nA holds: " << describe(titlesIn(fileA))
                         << "\nB holds: " << describe(titlesIn(fileB)) << "\n"
                         << sync.log("home-a").right(1500).toStdString();

    // The result, opened on the other machine, holds every note of both sides, each once; it
    // came through Syncthing's conflict copy, which the window merged in.
    EXPECT_EQ(titlesIn(fileB), expected);
    EXPECT_TRUE(questions.contains(QString::fromUtf8("Merge the conflicting copy into “Notes.quilx”?")))
        << questions.join("\n").toStdString();
    delete window;
    sync.stop();
}
