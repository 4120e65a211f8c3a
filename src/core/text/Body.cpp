/*
 * Turns note bodies and text files into styled text, plain characters or RTF, and imported files
 * into bodies. bodyKind sorts bytes by how they begin, and the functions that take a body switch
 * on its answer to pick a decoder. Paths go through loadTextDocument instead, which reads and
 * sorts a file once, so that readTextDocument and readTextDocumentPlainText accept and refuse the
 * same files. Nothing is kept between calls.
 */
#include "core/text/Body.h"

#include <cstring>
#include <fstream>
#include <system_error>

#include "core/text/CodePage.h"
#include "core/text/RtfReader.h"
#include "core/text/RtfWriter.h"

namespace quillet {

// Reads one sequence per round: the lead byte sets the length, the first payload bits and the
// least code point that length may hold. E2 82 AC starts with cp 2 and ends at 0x20AC. An empty
// view is valid.
bool isValidUtf8(ByteView b) {
    std::size_t i = 0;
    const std::size_t n = b.size();
    while (i < n) {
        std::uint8_t c = b[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len = 0;
        std::uint32_t cp = 0, min = 0;
        if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07, min = 0x10000;
        else
            return false;
        // i < n holds here, so the subtraction cannot wrap. The test has to precede the loop,
        // which reads up to b[i + len - 1].
        if (n - i < len) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((b[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (b[i + k] & 0x3F);
        }
        // C1 BF gives 0x7F, below the 0x80 a two-byte form must reach, and ED A0 80 gives the
        // surrogate 0xD800; both are refused.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

namespace {

bool readFile(const std::filesystem::path& p, Bytes& out, std::string* error) {
    return readRegularFile(p, out, error);
}

std::string lowerExtension(const std::filesystem::path& p) {
    std::string e = p.extension().string();
    for (auto& c : e) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return e;
}

// Neither FF nor FE can occur in UTF-8, so a match never takes a valid UTF-8 file for UTF-16.
bool hasUtf16Bom(ByteView b) {
    return b.size() >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
}

}  // namespace

BodyKind bodyKind(ByteView body) {
    if (body.empty()) return BodyKind::Empty;
    // Any "rtfd" start is meant as flattened RTFD; a bad version makes it undecodable, not text.
    if (body.size() >= 4 && std::memcmp(body.data(), "rtfd", 4) == 0) return BodyKind::FlattenedRtfd;
    if (looksLikeRtf(body)) return BodyKind::Rtf;
    // The fallback takes whatever is left, binary data included; loadTextDocument tests further
    // before it accepts such bytes as text.
    return BodyKind::PlainText;
}

CharAttributes defaultCharAttributes() {
    CharAttributes a;
    a.fontName = "Helvetica";
    a.fontFamily = "Helvetica";
    a.fontSize = 12;
    return a;
}

std::u16string decodePlainText(ByteView b) {
    if (hasUtf16Bom(b)) {
        bool le = b[0] == 0xFF;
        std::u16string out;
        out.reserve(b.size() / 2);
        // Starts behind the mark and takes whole pairs. FE FF 00 41 00 gives "A" from the pair,
        // and the byte left over becomes U+FFFD below.
        for (std::size_t i = 2; i + 1 < b.size(); i += 2) {
            out.push_back(le ? static_cast<char16_t>(b[i] | b[i + 1] << 8)
                             : static_cast<char16_t>(b[i] << 8 | b[i + 1]));
        }
        if (b.size() % 2) out.push_back(u'\uFFFD');
        return out;
    }
    if (b.size() >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) b = b.subspan(3);
    // One malformed sequence sends the whole text to Mac Roman, which gives one character for each
    // byte and so cannot fail.
    if (isValidUtf8(b)) return fromUtf8(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    return codepage::decode(codepage::kMacRoman,
                            std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
}

AttributedText attributedTextFromRtfd(const RtfdContents& contents) {
    // Contents without TXT.rtf give empty text here, so callers that treat them as a failure test
    // rtf first.
    if (!contents.rtf) return {};
    return readRtf(ByteView(contents.rtf->data(), contents.rtf->size()), contents.lookup());
}

std::optional<AttributedText> attributedTextFromBody(ByteView body) {
    switch (bodyKind(body)) {
        case BodyKind::Empty:
            return AttributedText{};
        case BodyKind::FlattenedRtfd: {
            auto contents = readFlattenedRtfd(body);
            if (!contents || !contents->rtf) return std::nullopt;
            return attributedTextFromRtfd(*contents);
        }
        case BodyKind::Rtf:
            return readRtf(body);
        case BodyKind::PlainText:
            return AttributedText(decodePlainText(body), defaultCharAttributes());
    }
    return std::nullopt;
}

// RTF and RTFD are read with shared styles. Empty and plain bodies leave the switch and go through
// attributedTextFromBody, where one set of attributes covers the whole text.
std::optional<Bytes> rtfOfBody(ByteView body) {
    switch (bodyKind(body)) {
        case BodyKind::FlattenedRtfd: {
            // Pictures go into the RTF, so their bytes are needed.
            auto contents = readFlattenedRtfd(body);
            if (!contents || !contents->rtf) return std::nullopt;
            return writeRtf(readRtfSharingStyles(ByteView(contents->rtf->data(), contents->rtf->size()),
                                                 contents->lookup()));
        }
        case BodyKind::Rtf:
            return writeRtf(readRtfSharingStyles(body));
        case BodyKind::Empty:
        case BodyKind::PlainText:
            break;
    }
    auto text = attributedTextFromBody(body);
    if (!text) return std::nullopt;
    return writeRtf(*text);
}

std::u16string plainTextOfBody(ByteView body) {
    switch (bodyKind(body)) {
        case BodyKind::Empty:
            return {};
        case BodyKind::FlattenedRtfd: {
            auto rtf = flattenedRtfdText(body);
            return rtf ? rtfPlainText(*rtf) : std::u16string{};
        }
        case BodyKind::Rtf:
            return rtfPlainText(body);
        case BodyKind::PlainText:
            return decodePlainText(body);
    }
    return {};
}

namespace {

// A text document read and classified: its RTF, or its plain text, or a failure.
struct LoadedTextDocument {
    // Starts as Failed, so loadTextDocument can return early without setting it.
    enum class Kind { Failed, Empty, Rtf, PlainText } kind = Kind::Failed;
    Bytes data;                        // the file
    std::optional<RtfdContents> rtfd;  // a package or flattened RTFD: its TXT.rtf and files
    // The RTF, or the plain text.
    ByteView bytes() const {
        // Needs a kind of Rtf or PlainText: a package without TXT.rtf is Empty and has rtfd set,
        // but no rtf to dereference. The view points into this object and must not outlive it.
        if (rtfd) return ByteView(rtfd->rtf->data(), rtfd->rtf->size());
        return ByteView(data.data(), data.size());
    }
};

LoadedTextDocument loadTextDocument(const std::filesystem::path& path, std::string* error) {
    using Kind = LoadedTextDocument::Kind;
    LoadedTextDocument doc;
    std::error_code ec;
    // With ec, a path that does not exist gives false instead of throwing, and the reading of the
    // file then reports the failure.
    if (std::filesystem::is_directory(path, ec)) {
        doc.rtfd = readRtfdPackage(path, error);
        if (!doc.rtfd) return doc;
        // A package folder without TXT.rtf counts as an empty document, whereas a flattened file
        // without one fails below.
        doc.kind = doc.rtfd->rtf ? Kind::Rtf : Kind::Empty;
        return doc;
    }
    if (!readFile(path, doc.data, error)) return doc;
    ByteView v(doc.data.data(), doc.data.size());
    switch (bodyKind(v)) {
        case BodyKind::Empty:
            doc.kind = Kind::Empty;
            return doc;
        case BodyKind::FlattenedRtfd: {
            std::string why;
            doc.rtfd = readFlattenedRtfd(v, &why);
            if (!doc.rtfd) {
                if (error) *error = "invalid flattened RTFD: " + why;
                return doc;
            }
            if (!doc.rtfd->rtf) {
                if (error) *error = "invalid flattened RTFD: no TXT.rtf";
                return doc;
            }
            doc.kind = Kind::Rtf;
            return doc;
        }
        case BodyKind::Rtf:
            doc.kind = Kind::Rtf;
            return doc;
        case BodyKind::PlainText: {
            std::string ext = lowerExtension(path);
            if (ext == ".rtf" || ext == ".rtfd") {
                if (error) *error = "not RTF data";
                return doc;
            }
            // A .txt or .text file is accepted whatever its bytes, as decodePlainText can fall
            // back to Mac Roman. Other names need a UTF-16 mark or valid UTF-8: a file that starts
            // FF D8 is refused.
            if (ext != ".txt" && ext != ".text" && !hasUtf16Bom(v) && !isValidUtf8(v)) {
                if (error) *error = "not a text, RTF or RTFD file";
                return doc;
            }
            doc.kind = Kind::PlainText;
            return doc;
        }
    }
    return doc;
}

}  // namespace

std::optional<AttributedText> readTextDocument(const std::filesystem::path& path, std::string* error) {
    using Kind = LoadedTextDocument::Kind;
    const LoadedTextDocument doc = loadTextDocument(path, error);
    switch (doc.kind) {
        case Kind::Failed:
            return std::nullopt;
        case Kind::Empty:
            return AttributedText{};
        case Kind::Rtf:
            // RTFD needs its own call so that attachments can be looked up among the files that
            // came with the text.
            return doc.rtfd ? attributedTextFromRtfd(*doc.rtfd) : readRtf(doc.bytes());
        case Kind::PlainText:
            return AttributedText(decodePlainText(doc.bytes()), defaultCharAttributes());
    }
    return std::nullopt;
}

std::optional<std::u16string> readTextDocumentPlainText(const std::filesystem::path& path,
                                                        std::string* error) {
    using Kind = LoadedTextDocument::Kind;
    const LoadedTextDocument doc = loadTextDocument(path, error);
    switch (doc.kind) {
        case Kind::Failed:
            return std::nullopt;
        case Kind::Empty:
            return std::u16string();
        case Kind::Rtf:
            return rtfPlainText(doc.bytes());
        case Kind::PlainText:
            return decodePlainText(doc.bytes());
    }
    return std::nullopt;
}

// A folder is flattened, a flattened file is kept, RTF is wrapped as TXT.rtf, and plain text is
// first turned into styled text.
std::optional<Bytes> rtfdBodyFromImportedFile(const std::filesystem::path& path, std::string* error) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        auto contents = readRtfdPackage(path, error);
        if (!contents) return std::nullopt;
        return writeFlattenedRtfd(*contents);
    }
    Bytes data;
    if (!readFile(path, data, error)) return std::nullopt;
    ByteView v(data.data(), data.size());
    switch (bodyKind(v)) {
        case BodyKind::FlattenedRtfd: {
            std::string why;
            auto contents = readFlattenedRtfd(v, &why);
            if (!contents || !contents->rtf) {
                if (error) *error = "invalid flattened RTFD: " + (contents ? std::string("no TXT.rtf") : why);
                return std::nullopt;
            }
            // The parse above serves as a check; the file's own bytes are returned.
            return data;
        }
        case BodyKind::Rtf: {
            RtfdContents c;
            // data is moved out here, so neither it nor v may be read afterwards.
            c.rtf = std::make_shared<const Bytes>(std::move(data));
            return writeFlattenedRtfd(c);
        }
        case BodyKind::Empty:
        case BodyKind::PlainText: {
            // Goes back to the path so that the extension and encoding tests of loadTextDocument
            // apply. An empty file gives empty text and so still becomes a body.
            auto text = readTextDocument(path, error);
            if (!text) return std::nullopt;
            return writeFlattenedRtfd(rtfdContentsFromAttributedText(*text));
        }
    }
    return std::nullopt;
}

}  // namespace quillet
