#pragma once

// What the desktop does with an address or a file: open it in the user's browser or the
// application registered for it, or show it in the file manager.

#include <string>
#include <vector>

namespace quillet {

class Workspace {
  public:
    virtual ~Workspace() = default;
    virtual bool openURL(const std::string& url) = 0;
    virtual bool openFile(const std::string& path) = 0;
    virtual bool revealFile(const std::string& path) = 0;
};

// Records the requests instead of acting on them.
class HeadlessWorkspace : public Workspace {
  public:
    bool openURL(const std::string& url) override {
        openedURLs.push_back(url);
        return result;
    }
    bool openFile(const std::string& path) override {
        openedFiles.push_back(path);
        return result;
    }
    bool revealFile(const std::string& path) override {
        revealedFiles.push_back(path);
        return result;
    }

    std::vector<std::string> openedURLs, openedFiles, revealedFiles;
    bool result = true;
};

}  // namespace quillet
