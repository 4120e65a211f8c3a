#pragma once

// RTFD: an RTF file (TXT.rtf) with one file per attachment, either as a package folder on disk
// or flattened into one byte string (the serialised file-wrapper form that note bodies and the
// RTFD pasteboard type hold).

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/RtfReader.h"
#include "core/value/Value.h"

namespace quillet {

inline constexpr std::string_view kRtfdTextFileName = "TXT.rtf";

struct RtfdFile {
    std::string name;  // as stored; data, never a path
    std::shared_ptr<const Bytes> data;
};

struct RtfdContents {
    std::shared_ptr<const Bytes> rtf;  // TXT.rtf; null when the data has none
    std::vector<RtfdFile> files;       // the other regular files of the top level, in stored order

    // The first file of that name, or null.
    const RtfdFile* find(std::string_view name) const;
    // Looks attachments up in files (for readRtf).
    AttachmentLookup lookup() const;
};

// Whether the data starts with the flattened RTFD header ("rtfd", 0, 3).
bool looksLikeFlattenedRtfd(ByteView data);

// Reads flattened RTFD. Gives nothing, with a reason, when the structure is invalid (bad header,
// a count or length beyond the data, a value not ending where its size says, nesting too deep).
// Sub-folders, symbolic links and reserved entries are not files of the result.
std::optional<RtfdContents> readFlattenedRtfd(ByteView data, std::string* error = nullptr);

// The bytes of TXT.rtf inside valid flattened RTFD, without copying anything; nothing when the
// data is invalid or has no TXT.rtf.
std::optional<ByteView> flattenedRtfdText(ByteView data);

// Writes flattened RTFD: TXT.rtf (when present), each file, and a "." listing with
// (mtime, 0666, 0, 0) per child. Names must be unique; use safeFileNames first.
// mtime defaults to the current time.
Bytes writeFlattenedRtfd(const RtfdContents& contents, std::optional<std::int64_t> mtime = std::nullopt);

// The largest text or attachment file read.
inline constexpr std::uintmax_t kMaxImportedFileSize = std::uintmax_t{256} << 20;

// Reads a regular file of at most kMaxImportedFileSize bytes, never more than the size it had
// when it was looked at. A pipe, a device or a folder is refused before it is opened, so that
// reading never waits for a writer or goes on without end. On failure `error` says why.
bool readRegularFile(const std::filesystem::path& path, std::vector<std::uint8_t>& out, std::string* error);

// Reads a package folder: TXT.rtf and the regular files beside it (symbolic links and
// sub-folders are left out). A missing TXT.rtf is an error.
std::optional<RtfdContents> readRtfdPackage(const std::filesystem::path& folder,
                                            std::string* error = nullptr);

// Writes a package folder (created when missing; files in it are replaced). File names are
// sanitised and kept inside the folder.
bool writeRtfdPackage(const RtfdContents& contents, const std::filesystem::path& folder,
                      std::string* error = nullptr);

// A name that is safe as one file name inside a folder: no '/', NUL or control characters,
// not empty, "." or "..", at most 255 bytes of valid UTF-8.
std::string sanitisedFileName(std::string_view name);

// Safe names made unique within one folder: "a.png", "a 2.png", ... (TXT.rtf is taken).
class UniqueFileNames {
  public:
    UniqueFileNames();
    // sanitisedFileName(name), made unique among the names given out so far.
    std::string make(std::string_view name);

  private:
    std::set<std::string> used_;
    std::map<std::string, int> nextSuffix_;  // per sanitised name, so that many equal names stay linear
};

}  // namespace quillet
