/*
 * Finds a folder where the user's sockets can live and identifies who is at the other end of a
 * connection. privateRuntimeFolder tries the runtime, temp and state places in that order, and
 * takes the first that is private and short enough for a socket path. Both the folder check and
 * the peer check compare against the effective user id.
 */
#include "core/platform/LocalSockets.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "core/platform/DataFolders.h"

namespace quillet {

RuntimeFolderPlaces RuntimeFolderPlaces::fromEnvironment() {
    RuntimeFolderPlaces places;
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR")) places.runtimeFolder = runtime;
    const char* temp = std::getenv("TMPDIR");
    // A relative TMPDIR is ignored, since its meaning would change with the working directory.
    places.tempFolder = temp && *temp == '/' ? temp : "/tmp";
    places.stateFolder = quilletStateFolder();
    return places;
}

bool isPrivateFolderOfUser(const std::string& path) {
    struct stat st {};
    // lstat reports a symbolic link itself, so a link to a private folder fails the S_ISDIR test
    // below.
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::size_t maximumSocketPathLength() {
    return sizeof(sockaddr_un::sun_path) - 1;
}

std::string privateRuntimeFolder(const RuntimeFolderPlaces& places) {
    // The socket's own name ("/quillet-<uid>.socket") must fit after the folder.
    const auto fits = [](const std::string& folder) {
        // 32 bytes cover the 16 fixed characters and a uid of up to 10 digits. With Linux's
        // 108-byte sun_path the limit is 107, so a folder may have at most 75 bytes.
        return folder.size() + 32 <= maximumSocketPathLength();
    };
    if (!places.runtimeFolder.empty() && places.runtimeFolder.front() == '/' &&
        isPrivateFolderOfUser(places.runtimeFolder) && fits(places.runtimeFolder)) {
        return places.runtimeFolder;
    }
    if (!places.tempFolder.empty()) {
        const std::string folder = places.tempFolder + "/quillet-" + std::to_string(::geteuid());
        // mkdir never takes over what is there: a folder another user made first stays theirs,
        // and then it is not used.
        if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
            if (isPrivateFolderOfUser(folder) && fits(folder)) return folder;
        }
    }
    if (!places.stateFolder.empty()) {
        const std::string folder = places.stateFolder + "/runtime";
        std::string error;
        // Length is tested first, so no folder is made that could not be used.
        if (fits(folder) && makePrivateFolder(folder, error)) return folder;
    }
    return {};
}

std::optional<unsigned> peerUserOfSocket(int socketDescriptor) {
    struct ucred credentials {};
    socklen_t size = sizeof credentials;
    if (socketDescriptor < 0 ||
        ::getsockopt(socketDescriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return std::nullopt;
    }
    return static_cast<unsigned>(credentials.uid);
}

unsigned currentUserId() {
    return static_cast<unsigned>(::geteuid());
}

bool socketPeerIsCurrentUser(int socketDescriptor) {
    // An unknown peer counts as another user.
    auto peer = peerUserOfSocket(socketDescriptor);
    return peer && *peer == currentUserId();
}

}  // namespace quillet
