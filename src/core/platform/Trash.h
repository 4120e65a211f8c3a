#pragma once

// The desktop's trash (the freedesktop.org Trash specification): a file moved there can be put
// back from the file manager. The home trash is "$XDG_DATA_HOME/Trash"; a file on another file
// system goes to that file system's trash ("$topdir/.Trash/$uid" where the administrator made a
// shared one, else "$topdir/.Trash-$uid"), so that it is moved, never copied. Nothing is ever
// deleted here: when no trash can take the file, it stays where it is.

#include <string>

namespace quillet {

struct TrashPlaces {
    std::string dataHome;  // $XDG_DATA_HOME, else ~/.local/share

    static TrashPlaces fromEnvironment();
};

struct TrashedFile {
    std::string trashedPath;  // where it went ("…/Trash/files/NAME")
    std::string infoPath;     // its "…/Trash/info/NAME.trashinfo"
};

// Moves the file (or folder) at `path` into the trash. False, with the reason in `error`, when
// it could not: the file is then where it was.
bool moveToTrash(const std::string& path, std::string& error, TrashedFile* trashed = nullptr,
                 const TrashPlaces& places = TrashPlaces::fromEnvironment());

}  // namespace quillet
