#pragma once

// What a local socket of the user's own needs from the system: a folder nobody else can write to
// (so that nobody else can put a socket where ours is looked for) and the user at the other end of
// a connection (so that nobody else's process is answered or told anything).

#include <optional>
#include <string>

namespace quillet {

// Where a private runtime folder is looked for, as the environment gives it.
struct RuntimeFolderPlaces {
    std::string runtimeFolder;  // $XDG_RUNTIME_DIR
    std::string tempFolder;     // $TMPDIR, else /tmp
    std::string stateFolder;    // Quillet's state folder (see quilletStateFolder)

    static RuntimeFolderPlaces fromEnvironment();
};

// True when `path` is a folder (not a link to one) owned by this user that no one else may enter
// or write to (no group or other permission bits).
bool isPrivateFolderOfUser(const std::string& path);

// A folder for the user's sockets that no other user controls: $XDG_RUNTIME_DIR when it is such a
// folder; else "<temp>/quillet-<uid>", made 0700 when missing and used only when it is private and
// the user's own (another user may have made it first); else "runtime" in the state folder, made
// private, when a socket path there is short enough. Empty when none can be had.
std::string privateRuntimeFolder(const RuntimeFolderPlaces& places = RuntimeFolderPlaces::fromEnvironment());

// The longest path a local socket may have (sockaddr_un's sun_path without its terminator).
std::size_t maximumSocketPathLength();

// The user id of the process at the other end of a connected local socket; none when unknown.
std::optional<unsigned> peerUserOfSocket(int socketDescriptor);
// The effective user id of this process.
unsigned currentUserId();
// True when the other end of the connected local socket runs as this user.
bool socketPeerIsCurrentUser(int socketDescriptor);

}  // namespace quillet
