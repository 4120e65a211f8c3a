#pragma once

// The notes that were selected in a document's window when it closed, kept for the next opening
// in the user's state folder beside the edit journal ("$XDG_STATE_HOME/quillet/selections.plist",
// an XML property list readable by the user only), never in the document: its stored layout has
// no selection, and a document only looked at is never rewritten.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quillet {

// A selected note, by its place in the document's note list and its creation date, by which it
// is recognised again (another program may have changed the file since).
struct RememberedNote {
    std::size_t index = 0;
    double created = 0;  // seconds since 2001-01-01 UTC
    bool operator==(const RememberedNote&) const = default;
};

class RememberedSelections {
  public:
    // `file` empty: selections.plist in the state folder.
    explicit RememberedSelections(std::string file = {});

    // The notes remembered for the document at `documentPath`: found by its path (links
    // resolved), else by its device and inode where the remembered path is still a name of the
    // same file (a hard link). Empty when none are.
    std::vector<RememberedNote> find(const std::string& documentPath) const;
    // Remembers `notes` for the document (replacing what was remembered for it; none forgets
    // it). The most recent documents are kept, the oldest dropped beyond kMaxDocuments. False
    // with the reason when the file cannot be written.
    bool remember(const std::string& documentPath, const std::vector<RememberedNote>& notes,
                  std::string& error);

    const std::string& file() const { return file_; }

    static constexpr std::size_t kMaxDocuments = 200;
    // A selection larger than this is remembered by its first notes only.
    static constexpr std::size_t kMaxNotes = 1000;

  private:
    std::string file_;
};

}  // namespace quillet
