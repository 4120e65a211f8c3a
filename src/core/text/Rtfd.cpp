/*
 * Turns RTFD contents into bytes or a folder and back. For the flattened form, Reader walks nested
 * tables of names, sizes and values and records only offsets, which readFlattenedRtfd then uses to
 * copy the files out and flattenedRtfdText to return a view. The writer produces the same layout,
 * adding a "." entry that describes the other entries. For packages on disk, reading goes through
 * readRegularFile, and writing passes every attachment name through UniqueFileNames. Reading fails
 * as a whole on a broken flattened structure, while a bad "." listing or an unreadable attachment
 * in a package is passed over.
 */
#include "core/text/Rtfd.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unordered_map>

#include "core/text/AttributedText.h"

namespace quillet {
namespace {

// The outermost folder is depth 0 and depth 16 is still accepted, so 17 levels can be read. The
// limit bounds the recursion of dict on hostile nesting.
constexpr int kMaxDepth = 16;
constexpr std::uint32_t kTypeFile = 1;
constexpr std::uint32_t kTypeDir = 3;
// Stands where a file's length would be and says that the real length, a padding count and the
// padding come first.
constexpr std::uint32_t kPadded = 0x80000000u;
constexpr std::uint32_t kKindSymlink = 4;

// Bounds-checked reading of little-endian words and tables. Positions are offsets from the start
// of d, also inside nested folders, so an Entry can be cut out of the same data later.
struct Reader {
    ByteView d;
    std::string error;

    // Testing pos > end first keeps the unsigned end - pos from wrapping round. pos moves only
    // when the word was read.
    bool word(std::size_t& pos, std::size_t end, std::uint32_t& out) {
        if (pos > end || end - pos < 4) return fail("truncated data");
        out = static_cast<std::uint32_t>(d[pos]) | static_cast<std::uint32_t>(d[pos + 1]) << 8 |
              static_cast<std::uint32_t>(d[pos + 2]) << 16 | static_cast<std::uint32_t>(d[pos + 3]) << 24;
        pos += 4;
        return true;
    }
    // Keeps the first reason, which is the most precise one, and returns false so that callers can
    // fail in one statement.
    bool fail(std::string why) {
        if (error.empty()) error = std::move(why);
        return false;
    }

    struct Entry {
        std::string name;
        bool isDir = false;
        std::size_t start = 0, length = 0;  // files: where the bytes are in the data
        std::vector<Entry> children;        // folders
    };

    // A blob starting at pos (after its type word), which must end exactly at end.
    bool blob(std::size_t& pos, std::size_t end, std::size_t& start, std::size_t& length) {
        std::uint32_t l = 0;
        if (!word(pos, end, l)) return false;
        // Padded form: marker, length, pad, pad bytes, then the contents. With length 5 and pad 3,
        // three bytes are skipped and exactly five must remain before end.
        if (l == kPadded) {
            std::uint32_t len = 0, pad = 0;
            if (!word(pos, end, len) || !word(pos, end, pad)) return false;
            if (pad > end - pos) return fail("padding beyond the data");
            pos += pad;
            l = len;
        }
        if (l != end - pos) return fail("a file's length does not match its size");
        start = pos;
        length = l;
        pos = end;
        return true;
    }

    // Reads one folder: a count, then all names, then all sizes, then all values in the same
    // order. Entries are appended to out only after the whole folder has been checked, so a
    // failure leaves out as it was.
    bool dict(std::size_t& pos, std::size_t end, int depth, std::vector<Entry>& out) {
        if (depth > kMaxDepth) return fail("folders nested too deeply");
        std::uint32_t n = 0;
        if (!word(pos, end, n)) return false;
        // Each entry needs at least a name length and a size.
        if (n > (end - pos) / 8) return fail("entry count beyond the data");
        // The count was checked against the bytes left before this allocation, so a tiny input
        // cannot ask for a huge vector. With 20 bytes left, at most 2 entries pass.
        std::vector<std::string> names(n);
        for (auto& name : names) {
            std::uint32_t l = 0;
            if (!word(pos, end, l)) return false;
            if (l > end - pos) return fail("name beyond the data");
            name.assign(reinterpret_cast<const char*>(d.data() + pos), l);
            pos += l;
        }
        std::vector<std::uint32_t> sizes(n);
        for (auto& s : sizes) {
            if (!word(pos, end, s)) return false;
        }
        std::vector<Entry> entries(n);
        std::vector<std::uint32_t> kinds(n, 0);
        // n means that no "." entry was found, as valid indexes end at n - 1.
        std::size_t listing = n;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (sizes[i] > end - pos) return fail("value beyond the data");
            std::size_t vend = pos + sizes[i];
            std::uint32_t type = 0;
            // Reading against vend, not end, keeps a value within its own size; a size below 4
            // fails here.
            if (!word(pos, vend, type)) return false;
            entries[i].name = names[i];
            if (type == kTypeFile) {
                std::size_t start = 0, length = 0;
                if (!blob(pos, vend, start, length)) return false;
                entries[i].start = start;
                entries[i].length = length;
                if (names[i] == ".") listing = i;
            } else if (type == kTypeDir) {
                entries[i].isDir = true;
                if (!dict(pos, vend, depth + 1, entries[i].children)) return false;
                if (pos != vend) return fail("a folder does not end where its size says");
            } else {
                return fail("unknown value type");
            }
        }
        if (pos != end) return fail("data after the last value");
        // The listing tells symbolic links (kind 4) from files; a missing one is tolerated.
        if (listing < n) {
            ByteView l = d.subspan(entries[listing].start, entries[listing].length);
            // A separate Reader keeps errors in the listing out of this one's error. A damaged
            // listing then does not fail the read: entries it did not describe keep kind 0 and
            // count as ordinary.
            Reader sub{l, {}};
            std::size_t p = 0;
            std::uint32_t m = 0;
            if (sub.word(p, l.size(), m) && m <= (l.size() - p) / 8) {
                std::vector<std::string> lnames(m);
                bool ok = true;
                for (auto& nm : lnames) {
                    std::uint32_t len = 0;
                    if (!sub.word(p, l.size(), len) || len > l.size() - p) {
                        ok = false;
                        break;
                    }
                    nm.assign(reinterpret_cast<const char*>(l.data() + p), len);
                    p += len;
                }
                std::vector<std::uint32_t> rsizes(ok ? m : 0);
                for (auto& s : rsizes) ok = ok && sub.word(p, l.size(), s);
                std::unordered_map<std::string_view, std::uint32_t> byName;
                // The keys view the names inside entries, so the map must be gone before the
                // entries are moved out below. With duplicate names, emplace keeps the first.
                for (std::uint32_t k = 0; k < n; ++k) byName.emplace(entries[k].name, k);
                for (std::uint32_t i = 0; ok && i < m; ++i) {
                    // A record must hold at least three words, since the kind is the third one, at
                    // byte 8. The check also keeps the word read below within the listing.
                    if (rsizes[i] > l.size() - p || rsizes[i] < 12) break;
                    std::size_t q = p + 8;
                    std::uint32_t kind = 0;
                    sub.word(q, l.size(), kind);
                    p += rsizes[i];
                    auto it = byName.find(lnames[i]);
                    if (it != byName.end()) kinds[it->second] = kind;
                }
            }
        }
        // Drops the links and keeps all else, including the "." entry itself, which
        // readFlattenedRtfd filters out by name.
        for (std::uint32_t i = 0; i < n; ++i) {
            if (kinds[i] == kKindSymlink) continue;
            out.push_back(std::move(entries[i]));
        }
        return true;
    }
};

// Appends the lowest byte first, the order in which Reader::word puts them together.
void putWord(Bytes& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 24));
}

// Entries of the wrapper format itself, or names that mean a folder; none of them becomes an
// attachment.
bool isReservedName(std::string_view n) {
    return n == "." || n == ".." || n == "__@PreferredName@__" || n == "__@UTF8PreferredName@__";
}

}  // namespace

// The pointer goes into files, so it holds only until that vector changes. Linear search; use
// lookup for many names.
const RtfdFile* RtfdContents::find(std::string_view name) const {
    for (const auto& f : files) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

// The returned function holds views and pointers into files, so this object must outlive it with
// files unchanged. The bytes it hands out are shared and may be kept longer. Of equal names the
// first wins, as in find.
AttachmentLookup RtfdContents::lookup() const {
    // An index, so that many references to many files stay linear.
    auto index = std::make_shared<std::unordered_map<std::string_view, const RtfdFile*>>();
    for (const auto& f : files) index->emplace(f.name, &f);
    return [index](std::string_view name) -> std::shared_ptr<const Bytes> {
        auto it = index->find(name);
        return it == index->end() ? nullptr : it->second->data;
    };
}

bool looksLikeFlattenedRtfd(ByteView data) {
    // The last word, 3, equals kTypeDir: the outermost value is a folder, whose table starts right
    // after these 12 bytes.
    static constexpr std::uint8_t kHeader[12] = {'r', 't', 'f', 'd', 0, 0, 0, 0, 3, 0, 0, 0};
    return data.size() >= 12 && std::memcmp(data.data(), kHeader, 12) == 0;
}

// Checks the header and the complete structure. The entries hold offsets into data, so they are
// useful only together with it.
static bool readEntries(ByteView data, std::vector<Reader::Entry>& entries, std::string* error) {
    if (!looksLikeFlattenedRtfd(data)) {
        if (error) *error = "not flattened RTFD (bad header)";
        return false;
    }
    Reader r{data, {}};
    std::size_t pos = 12;
    if (!r.dict(pos, data.size(), 0, entries)) {
        if (error) *error = r.error;
        return false;
    }
    return true;
}

std::optional<RtfdContents> readFlattenedRtfd(ByteView data, std::string* error) {
    std::vector<Reader::Entry> entries;
    if (!readEntries(data, entries, error)) return std::nullopt;
    RtfdContents c;
    for (auto& e : entries) {
        if (e.isDir || isReservedName(e.name)) continue;
        ByteView v = data.subspan(e.start, e.length);
        auto bytes = std::make_shared<const Bytes>(v.begin(), v.end());
        // Only the first TXT.rtf becomes the text; a later one of the same name is kept among the
        // files. An empty TXT.rtf still gives a non-null rtf.
        if (e.name == kRtfdTextFileName && !c.rtf) {
            c.rtf = std::move(bytes);
            continue;
        }
        c.files.push_back(RtfdFile{e.name, std::move(bytes)});
    }
    return c;
}

// The view points into data, which must stay alive and unchanged while it is used. The whole
// structure is still checked first, so damage after TXT.rtf also gives nothing.
std::optional<ByteView> flattenedRtfdText(ByteView data) {
    std::vector<Reader::Entry> entries;
    if (!readEntries(data, entries, nullptr)) return std::nullopt;
    for (auto& e : entries) {
        if (!e.isDir && e.name == kRtfdTextFileName) return data.subspan(e.start, e.length);
    }
    return std::nullopt;
}

// Passing mtime makes the output repeatable: equal contents then give equal bytes. Example: a lone
// 5-byte TXT.rtf gives a 35-byte listing (4 + 11 + 4 + 16), values of 13 and 43 bytes, and 96
// bytes in all.
Bytes writeFlattenedRtfd(const RtfdContents& contents, std::optional<std::int64_t> mtime) {
    std::int64_t now = mtime ? *mtime
                             : std::chrono::duration_cast<std::chrono::seconds>(
                                   std::chrono::system_clock::now().time_since_epoch())
                                   .count();
    std::vector<std::pair<std::string_view, const Bytes*>> children;
    static const Bytes kEmpty;
    if (contents.rtf) children.emplace_back(kRtfdTextFileName, contents.rtf.get());
    for (const auto& f : contents.files) children.emplace_back(f.name, f.data ? f.data.get() : &kEmpty);

    Bytes listing;
    // With no children there is no listing either, and the result is 16 bytes: the header and a
    // count of 0.
    if (!children.empty()) {
        putWord(listing, static_cast<std::uint32_t>(children.size()));
        for (auto& [name, data] : children) {
            putWord(listing, static_cast<std::uint32_t>(name.size()));
            listing.insert(listing.end(), name.begin(), name.end());
        }
        // Each record is four words, 16 bytes. Its third word is the kind that Reader::dict looks
        // at; 0 there makes the child an ordinary file.
        for (std::size_t i = 0; i < children.size(); ++i) putWord(listing, 16);
        for (std::size_t i = 0; i < children.size(); ++i) {
            putWord(listing, static_cast<std::uint32_t>(now));
            putWord(listing, 0666);
            putWord(listing, 0);
            putWord(listing, 0);
        }
        // Added only after the listing is complete, so that the listing does not count itself and
        // its final size is known when the sizes are written.
        children.emplace_back(".", &listing);
    }

    Bytes out{'r', 't', 'f', 'd'};
    putWord(out, 0);
    putWord(out, 3);
    putWord(out, static_cast<std::uint32_t>(children.size()));
    for (auto& [name, data] : children) {
        putWord(out, static_cast<std::uint32_t>(name.size()));
        out.insert(out.end(), name.begin(), name.end());
    }
    // The 8 covers the type and length words in front of the contents.
    for (auto& [name, data] : children) putWord(out, static_cast<std::uint32_t>(8 + data->size()));
    for (auto& [name, data] : children) {
        putWord(out, kTypeFile);
        putWord(out, static_cast<std::uint32_t>(data->size()));
        out.insert(out.end(), data->begin(), data->end());
    }
    return out;
}

bool readRegularFile(const std::filesystem::path& p, Bytes& out, std::string* error) {
    std::error_code ec;
    // status follows symbolic links, so a link to a regular file is accepted here. Callers that
    // must refuse links check for them first, as readRtfdPackage does.
    const auto status = std::filesystem::status(p, ec);
    if (ec) {
        if (error) *error = "cannot open the file (" + ec.message() + ")";
        return false;
    }
    if (status.type() != std::filesystem::file_type::regular) {
        if (error)
            *error = status.type() == std::filesystem::file_type::directory ? "it is a folder"
                                                                            : "not a regular file";
        return false;
    }
    const std::uintmax_t size = std::filesystem::file_size(p, ec);
    if (ec || size > kMaxImportedFileSize) {
        if (error)
            *error = ec ? "cannot read the file"
                        : "the file is larger than " + std::to_string(kMaxImportedFileSize >> 20) + " MB";
        return false;
    }
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        if (error) *error = "cannot open the file";
        return false;
    }
    out.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(size));
    // A file that shrank since its size was taken gives fewer bytes and still counts as success:
    // reaching the end sets eofbit and failbit, but not badbit.
    out.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        if (error) *error = "cannot read the file";
        return false;
    }
    return true;
}

std::optional<RtfdContents> readRtfdPackage(const std::filesystem::path& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (error) *error = "not a folder";
        return std::nullopt;
    }
    RtfdContents c;
    Bytes rtf;
    fs::path txt = folder / std::string(kRtfdTextFileName);
    // symlink_status looks at the link itself, so a TXT.rtf that is a link counts as missing.
    if (!fs::is_regular_file(fs::symlink_status(txt, ec)) || !readRegularFile(txt, rtf, nullptr)) {
        if (error) *error = "the package has no readable TXT.rtf";
        return std::nullopt;
    }
    c.rtf = std::make_shared<const Bytes>(std::move(rtf));
    std::vector<fs::path> paths;
    for (fs::directory_iterator it(folder, ec), endIt; !ec && it != endIt; it.increment(ec)) {
        // is_regular_file follows links, so a link to a file would pass without the second test.
        if (!it->is_regular_file(ec) || it->is_symlink(ec)) continue;
        std::string name = it->path().filename().string();
        if (name == kRtfdTextFileName) continue;
        paths.push_back(it->path());
    }
    // Directory iteration has no specified order; sorting makes the order of files repeatable.
    std::sort(paths.begin(), paths.end());
    for (const auto& p : paths) {
        Bytes data;
        if (!readRegularFile(p, data, nullptr)) continue;  // an unreadable attachment is a missing one
        c.files.push_back(RtfdFile{p.filename().string(), std::make_shared<const Bytes>(std::move(data))});
    }
    return c;
}

bool writeRtfdPackage(const RtfdContents& contents, const std::filesystem::path& folder, std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    // The folder's existence decides, not the result of creating it, so a folder that is already
    // there is fine.
    if (!fs::is_directory(folder, ec)) {
        if (error) *error = "cannot create the folder " + folder.string();
        return false;
    }
    auto writeFile = [&](const fs::path& p, const Bytes& data) {
        // A symbolic link already in the folder is replaced, never followed out of it.
        std::error_code linkError;
        if (fs::is_symlink(fs::symlink_status(p, linkError))) fs::remove(p, linkError);
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        if (out && !data.empty())
            out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        // Closing flushes the buffer, so the test after it also catches errors that appear only
        // then, such as a full disk.
        out.close();
        if (!out) {
            if (error) *error = "cannot write " + p.string();
            return false;
        }
        return true;
    };
    static const Bytes kEmpty;
    if (!writeFile(folder / std::string(kRtfdTextFileName), contents.rtf ? *contents.rtf : kEmpty))
        return false;
    UniqueFileNames names;
    for (const auto& f : contents.files) {
        // TXT.rtf counts as taken from the start, so an attachment of that name is written as "TXT
        // 2.rtf" and does not overwrite the text.
        std::string name = names.make(f.name);
        if (!writeFile(folder / name, f.data ? *f.data : kEmpty)) return false;
    }
    return true;
}

std::string sanitisedFileName(std::string_view name) {
    // Valid UTF-8 only, no separators or control characters.
    std::u16string u = fromUtf8(name);
    for (auto& c : u) {
        if (c < 0x20 || c == u'/' || c == u'\\' || c == 0x7F) c = u'_';
    }
    std::string s = toUtf8(u);
    // Shortens from the end by whole characters: 256 bytes ending in a two-byte character lose
    // both and become 254. An extension is cut like the rest of the name.
    while (s.size() > 255) {
        s.pop_back();
        while (!s.empty() && (static_cast<unsigned char>(s.back()) & 0xC0) == 0x80) s.pop_back();
        if (!s.empty() && static_cast<unsigned char>(s.back()) >= 0xC0) s.pop_back();
    }
    if (s.empty() || s == "." || s == "..") s = "Attachment";
    return s;
}

UniqueFileNames::UniqueFileNames() : used_{std::string(kRtfdTextFileName)} {}

// Returns the sanitised name when it is free, else puts a number before the last extension. After
// "a.png" and "a 2.png", another "a.png" tries 2, finds it taken and gives "a 3.png".
std::string UniqueFileNames::make(std::string_view name) {
    std::string base = sanitisedFileName(name);
    if (used_.insert(base).second) return base;
    std::string stem = base, ext;
    auto dot = base.rfind('.');
    // A dot in first place starts no extension, so a second ".png" becomes ".png 2".
    if (dot != std::string::npos && dot > 0) {
        stem = base.substr(0, dot);
        ext = base.substr(dot);
    }
    int& next = nextSuffix_[base];
    if (next < 2) next = 2;
    for (;; ++next) {
        std::string candidate = stem + " " + std::to_string(next) + ext;
        // The number goes in front because sanitisedFileName cuts from the end; it survives even
        // with a very long extension, so each round tries a new name and the loop ends.
        if (candidate.size() > 255) candidate = sanitisedFileName(std::to_string(next) + "-" + ext);
        if (used_.insert(candidate).second) {
            // The next equal name starts after this number and does not try the used ones again.
            ++next;
            return candidate;
        }
    }
}

}  // namespace quillet
