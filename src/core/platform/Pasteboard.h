#pragma once

// Pasteboards: the general one (the clipboard) and the find pasteboard, which carries the text
// of the last search between windows together with its find options. A writer clears the
// pasteboard, declares the types it will provide, then puts data for each of them.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/value/Value.h"

namespace quillet {

// Type identifiers, as the file formats and the other platform know them.
inline constexpr std::string_view kPasteboardTypeString = "public.utf8-plain-text";
inline constexpr std::string_view kPasteboardTypeRTF = "public.rtf";
inline constexpr std::string_view kPasteboardTypeRTFD = "com.apple.flat-rtfd";
inline constexpr std::string_view kPasteboardTypeTextFinderOptions =
    "com.apple.cocoa.pasteboard.find-panel-search-options";

// Keys of the text-finder options property list.
inline constexpr std::string_view kTextFinderCaseInsensitiveKey = "NSTextFinderCaseInsensitiveKey";
inline constexpr std::string_view kTextFinderMatchingTypeKey = "NSTextFinderMatchingTypeKey";
enum class TextFinderMatchingType : std::int64_t { Contains = 0, StartsWith = 1, FullWord = 2, EndsWith = 3 };

class Pasteboard {
  public:
    virtual ~Pasteboard() = default;

    // Empties the pasteboard and declares `types` as the ones that follow; returns the new
    // change count.
    virtual std::int64_t declareTypes(const std::vector<std::string>& types) = 0;
    // Empties the pasteboard (no types declared); returns the new change count.
    virtual std::int64_t clearContents() = 0;
    // Puts data for a type; adds the type when it was not declared. False when refused.
    virtual bool setData(std::string_view type, Bytes data) = 0;
    virtual std::vector<std::string> types() const = 0;
    virtual std::optional<Bytes> dataForType(std::string_view type) const = 0;
    virtual std::int64_t changeCount() const = 0;

    // Strings travel as UTF-8 bytes.
    bool setString(std::string_view type, std::string_view text);
    std::optional<std::string> stringForType(std::string_view type) const;
    // Property lists travel in their binary form. None is answered for data that is not one.
    bool setPropertyList(std::string_view type, const Value& plist);
    Value propertyListForType(std::string_view type) const;
    bool hasType(std::string_view type) const;

    // The process's pasteboards; headless ones unless the application installs its own.
    static Pasteboard& general();
    static Pasteboard& find();
    static void setGeneral(std::shared_ptr<Pasteboard> p);
    static void setFind(std::shared_ptr<Pasteboard> p);
};

// Kept in memory. Used by the tests, by the command-line tool, and where no desktop is running.
class HeadlessPasteboard : public Pasteboard {
  public:
    std::int64_t declareTypes(const std::vector<std::string>& types) override;
    std::int64_t clearContents() override;
    bool setData(std::string_view type, Bytes data) override;
    std::vector<std::string> types() const override { return types_; }
    std::optional<Bytes> dataForType(std::string_view type) const override;
    std::int64_t changeCount() const override { return changeCount_; }

  private:
    std::vector<std::string> types_;
    std::map<std::string, Bytes, std::less<>> data_;
    std::int64_t changeCount_ = 0;
};

// What the find pasteboard holds: the text to look for and how to match it.
struct FindPasteboardContents {
    std::string text;
    bool caseInsensitive = false;
    TextFinderMatchingType matchingType = TextFinderMatchingType::Contains;
};

// Declares the string and text-finder-options types, puts `text` and an options property list
// {NSTextFinderCaseInsensitiveKey: caseInsensitive, NSTextFinderMatchingTypeKey: matchingType}.
void writeFindPasteboard(Pasteboard& pasteboard, const FindPasteboardContents& contents);
// The text and options on the pasteboard; none without a string. Missing options read as
// case-sensitive "contains".
std::optional<FindPasteboardContents> readFindPasteboard(const Pasteboard& pasteboard);

}  // namespace quillet
