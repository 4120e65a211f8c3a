#include "core/platform/LocalSockets.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

using namespace quillet;
namespace fs = std::filesystem;

namespace {

constexpr uid_t kNobody = 65534;

class LocalSockets : public ::testing::Test {
  protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quillet-sockets-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // A folder with this mode, owned by `owner` (another user where this test may give files away).
    std::string folder(const std::string& name, mode_t mode, uid_t owner = ::geteuid()) {
        const std::string path = (dir / name).string();
        EXPECT_EQ(::mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        if (owner != ::geteuid()) {
            EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
        }
        return path;
    }
    static unsigned modeOf(const std::string& p) {
        struct stat st {};
        return ::lstat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    fs::path dir;
};

TEST_F(LocalSockets, OnlyAFolderNoOtherUserControlsIsUsed) {
    const bool canGiveAway = ::geteuid() == 0;
    const std::string uid = std::to_string(::geteuid());
    const std::string goodRuntime = folder("runtime-good", 0700);
    const std::string openRuntime = folder("runtime-open", 0777);
    const std::string groupRuntime = folder("runtime-group", 0750);
    const std::string temp = folder("tmp", 01777);
    const std::string state = (dir / "state" / "quillet").string();
    const std::string link = (dir / "runtime-link").string();
    ASSERT_EQ(::symlink(goodRuntime.c_str(), link.c_str()), 0);

    EXPECT_EQ(privateRuntimeFolder({goodRuntime, temp, state}), goodRuntime);
    for (const std::string& bad : {openRuntime, groupRuntime, link, std::string("relative/run")}) {
        SCOPED_TRACE(bad);
        // An untrusted runtime folder is passed over for a fresh private one in the temporary folder.
        const std::string got = privateRuntimeFolder({bad, temp, state});
        EXPECT_EQ(got, temp + "/quillet-" + uid);
        EXPECT_TRUE(isPrivateFolderOfUser(got));
    }
    // Made 0700 whatever the umask.
    EXPECT_EQ(modeOf(temp + "/quillet-" + uid), 0700u);

    // Another user made our name in the shared temporary folder first (mode 0777, or even 0700):
    // it is never used; the state folder's private one is.
    const std::string squattedTemp = folder("tmp2", 01777);
    const std::string squat = squattedTemp + "/quillet-" + uid;
    ASSERT_EQ(::mkdir(squat.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(squat.c_str(), 0777), 0);
    EXPECT_EQ(privateRuntimeFolder({"", squattedTemp, state}), state + "/runtime");
    EXPECT_EQ(modeOf(state + "/runtime"), 0700u);
    if (canGiveAway) {
        ASSERT_EQ(::chmod(squat.c_str(), 0700), 0);
        ASSERT_EQ(::chown(squat.c_str(), kNobody, kNobody), 0);
        EXPECT_EQ(privateRuntimeFolder({"", squattedTemp, state}), state + "/runtime");
        const std::string foreignRuntime = folder("runtime-foreign", 0700, kNobody);
        EXPECT_FALSE(isPrivateFolderOfUser(foreignRuntime));
        EXPECT_EQ(privateRuntimeFolder({foreignRuntime, squattedTemp, ""}), "");
    }
    // A folder whose socket path would not fit is not used either.
    EXPECT_EQ(privateRuntimeFolder({"", "", "/" + std::string(maximumSocketPathLength(), 'x')}), "");
}

TEST_F(LocalSockets, ThePeersUserIsKnownOnEveryConnection) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    EXPECT_EQ(peerUserOfSocket(pair[0]), currentUserId());
    EXPECT_TRUE(socketPeerIsCurrentUser(pair[0]));
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_FALSE(socketPeerIsCurrentUser(-1));

    if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to be started here";
    // A process of another user connects to a socket in a folder open to all.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const std::string open = folder("open", 0777);
    const std::string path = open + "/s.socket";
    int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);
    ASSERT_EQ(::listen(server, 1), 0);
    pid_t child = ::fork();
    if (child == 0) {
        if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(2);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ::_exit(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the other user's process could not connect";
    // Connected: the connection waits in the backlog.
    int connection = ::accept(server, nullptr, nullptr);
    ASSERT_GE(connection, 0);
    EXPECT_EQ(peerUserOfSocket(connection), kNobody);
    EXPECT_FALSE(socketPeerIsCurrentUser(connection));
    ::close(connection);
    ::close(server);
}

}  // namespace
