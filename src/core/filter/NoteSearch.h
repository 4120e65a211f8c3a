#pragma once

// Case-insensitive search in a note's title and body text. Letter case is ignored by full
// Unicode case folding; accents count (é does not match e), canonically equivalent spellings
// match each other, and a match never ends inside a character that carries combining marks.
//
// A note's folded title and body text are kept between searches and made again only when the
// title or the body data changes, so a keystroke costs a substring search per note, not a
// decoding of every body.

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "model/Value.h"

namespace quillet {

// Text folded for searching: case-folded, canonically composed, as UTF-8.
std::string foldForSearch(std::u16string_view text);
std::string foldForSearch(std::string_view utf8);

// Whether `haystack` contains `needle`, both folded. An empty needle is contained everywhere.
bool containsFolded(std::string_view haystack, std::string_view needle);

class NoteSearchCache {
  public:
    // The characters of a note body (its `dataBody` bytes); empty for a body that cannot be read.
    using PlainTextFunction = std::function<std::u16string(const Bytes&)>;

    // The body reader the application uses.
    static PlainTextFunction defaultPlainText();

    explicit NoteSearchCache(PlainTextFunction plainText = defaultPlainText());

    // Whether the note's title or body text contains the folded needle (non-empty). The title
    // is tried first; the body is decoded only when the title does not match.
    bool noteContains(const Record& note, std::string_view foldedNeedle);

    // Forgets notes other than those listed, once there are many more entries than notes.
    void prune(const std::vector<RecordPtr>& live);
    void clear() { entries_.clear(); }
    std::size_t size() const { return entries_.size(); }
    // How many bodies have been decoded since the cache was made (for tests and benchmarks).
    std::size_t bodiesDecoded() const { return bodiesDecoded_; }

  private:
    struct Entry {
        bool hasTitle = false;
        std::string titleSource;
        std::string title;
        bool bodyKnown = false;
        std::weak_ptr<const Bytes> bodySource;  // identity of the data the text came from
        std::string body;
    };
    const std::string& foldedTitle(Entry& e, const Record& note);
    const std::string& foldedBody(Entry& e, const Record& note);

    PlainTextFunction plainText_;
    std::unordered_map<const Record*, Entry> entries_;
    std::size_t bodiesDecoded_ = 0;
};

}  // namespace quillet
