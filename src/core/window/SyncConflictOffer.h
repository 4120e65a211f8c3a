#pragma once

// Offers to merge into a document the conflict copies a sync program (Syncthing, Nextcloud,
// ownCloud) left beside its file, when the document is opened and while it is open. The question
// is a sheet on the window whose default, Merge, keeps everything: the copies' notes are merged in
// note by note (a note changed in both is kept twice) and the merged copy goes to the desktop's
// trash, so that it is not merged twice and can still be put back. "Not Now" leaves the copies
// where they are; they are offered again when the document is next opened.
//
// A copy and the open document are merged as two versions without a known base: which version
// of the file the copy branched from is not known (the document as read may already hold the
// other side's later changes), so nothing missing from one side is taken as deleted.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/model/DocumentSession.h"
#include "core/util/Message.h"

namespace quillet {

class SyncConflictOffer {
  public:
    struct Services {
        // The names in a folder; null: the file system's.
        std::function<std::vector<std::string>(const std::string& folder)> listFolder;
        // Moves a file to the trash; null: the desktop's trash.
        std::function<bool(const std::string& path, std::string& error)> moveToTrash;
        // Puts a text into the user's language (the conflict copies' titles); null: English.
        std::function<std::string(const Message&)> translate;
    };

    explicit SyncConflictOffer(DocumentSession& session, Services services = {});
    ~SyncConflictOffer();
    SyncConflictOffer(const SyncConflictOffer&) = delete;
    SyncConflictOffer& operator=(const SyncConflictOffer&) = delete;

    // Looks beside the document's file and, when copies not offered yet are there, asks whether to
    // merge them in. Nothing while the question is open, or for an untitled document.
    void check();
    bool isAsking() const { return asking_; }

    // The conflict copies beside the document's file now, oldest first (full paths).
    std::vector<std::string> copiesBesideDocument() const;

    // Merges the copies into the document and moves each merged one to the trash. What it did
    // (and what failed) goes to `report`.
    void mergeIn(const std::vector<std::string>& paths);

    // Told what a merge did, for the window's bar: copies merged, notes kept twice, failures.
    std::function<void(const Message&)> report;

  private:
    DocumentSession& session_;
    Services services_;
    std::set<std::string> offered_;
    bool asking_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace quillet
