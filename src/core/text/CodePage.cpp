/*
 * Decodes bytes of numbered code pages to UTF-16 through ICU, and bytes of symbol fonts through
 * fixed tables. info opens a page's converter once, finds out whether the page is single-byte or
 * multi-byte and, for a single-byte page, keeps a 256-entry table. decode uses that table where
 * there is one, and otherwise a converter held for the current thread. The page records are shared
 * between threads under gMutex; once added they are not changed or removed, so the references and
 * pointers handed out stay valid.
 */
#include "core/text/CodePage.h"

#include <unicode/ucnv.h>

#include <array>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quillet::codepage {
namespace {

// Lets unique_ptr release a converter with ucnv_close, which is how ICU handles have to be freed.
struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Collects candidate names in order of preference and returns the first converter ICU opens, or
// null. The switch gives names by hand; other pages rely on those built from the number after it:
// 1252 has no case and is tried as windows-1252, cp1252 and ibm-1252.
Converter openConverter(int codePage) {
    std::vector<std::string> names;
    switch (codePage) {
        case 10000:
            names = {"macintosh"};
            break;
        case 10006:
            names = {"x-mac-greek"};
            break;
        case 10007:
            names = {"x-mac-cyrillic"};
            break;
        case 10029:
            names = {"x-mac-centraleurroman"};
            break;
        case 10081:
            names = {"x-mac-turkish"};
            break;
        case 20127:
            names = {"US-ASCII"};
            break;
        case 65001:
            names = {"UTF-8"};
            break;
        case 932:
            names = {"windows-31j"};
            break;
        // The Mac script pages ICU lacks: the Windows or ISO page with the same letters.
        case 10001:
            names = {"Shift_JIS", "windows-31j"};
            break;
        case 10002:
            names = {"Big5"};
            break;
        case 10003:
            names = {"windows-949", "EUC-KR"};
            break;
        case 10008:
            names = {"GB2312", "GBK"};
            break;
        case 10004:
            names = {"ISO-8859-6"};
            break;
        case 10005:
            names = {"windows-1255"};
            break;
        case 10021:
            names = {"TIS-620", "windows-874"};
            break;
        case 936:
            names = {"GBK"};
            break;
        case 950:
            names = {"Big5"};
            break;
        default:
            break;
    }
    // Zero, which forCharset gives for the document's page, gets no name and so no converter.
    if (codePage > 0 && codePage < 100000) {
        std::string n = std::to_string(codePage);
        names.push_back("windows-" + n);
        names.push_back("cp" + n);
        names.push_back("ibm-" + n);
    }
    for (const auto& name : names) {
        // ICU calls do nothing when err already holds a failure, so each name starts with a fresh
        // one.
        UErrorCode err = U_ZERO_ERROR;
        UConverter* c = ucnv_open(name.c_str(), &err);
        if (c && U_SUCCESS(err)) return Converter(c);
        if (c) ucnv_close(c);
    }
    return nullptr;
}

// Has three states: unknown (known is false), multi-byte (known, but no table) and single-byte
// (known, with a table).
struct PageInfo {
    bool known = false;
    bool multiByte = false;
    std::unique_ptr<Table> table;  // single-byte pages only
};

std::mutex gMutex;
// A local static is built on first use, so it is ready even for a call made while other globals
// are being set up. Use the map with gMutex held.
std::map<int, PageInfo>& pages() {
    static std::map<int, PageInfo> p;
    return p;
}

// The reference outlives the lock: std::map does not move its entries, and none is erased or
// altered later. Pages ICU lacks are stored as well, so a failed search through the names is not
// repeated.
const PageInfo& info(int codePage) {
    std::lock_guard lock(gMutex);
    auto& map = pages();
    auto it = map.find(codePage);
    if (it != map.end()) return it->second;
    PageInfo pi;
    if (Converter c = openConverter(codePage)) {
        pi.known = true;
        pi.multiByte = ucnv_getMaxCharSize(c.get()) > 1;
        if (!pi.multiByte) {
            pi.table = std::make_unique<Table>();
            for (int b = 0; b < 256; ++b) {
                char in = static_cast<char>(b);
                UChar out[4];
                UErrorCode err = U_ZERO_ERROR;
                ucnv_reset(c.get());
                // Each byte is converted alone. ICU may give 0x1A for a byte without a mapping, so
                // 0x1A counts as a real result only for byte 0x1A itself. For other bytes it
                // becomes U+FFFD, as do failures and results that are not exactly one unit.
                int32_t n = ucnv_toUChars(c.get(), out, 4, &in, 1, &err);
                (*pi.table)[static_cast<std::size_t>(b)] =
                    (U_SUCCESS(err) && n == 1 && out[0] != 0x1A) || b == 0x1A ? static_cast<char16_t>(out[0])
                                                                              : u'\uFFFD';
            }
        }
    }
    return map.emplace(codePage, std::move(pi)).first->second;
}

// Adobe's Symbol encoding from 0x20, as Word and LibreOffice map it (0: no character).
constexpr std::array<char16_t, 224> kSymbol = {
    0x0020, 0x0021, 0x2200, 0x0023, 0x2203, 0x0025, 0x0026, 0x220B, 0x0028, 0x0029, 0x2217, 0x002B, 0x002C,
    0x2212, 0x002E, 0x002F, 0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037, 0x0038, 0x0039,
    0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F, 0x2245, 0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6,
    0x0393, 0x0397, 0x0399, 0x03D1, 0x039A, 0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3,
    0x03A4, 0x03A5, 0x03C2, 0x03A9, 0x039E, 0x03A8, 0x0396, 0x005B, 0x2234, 0x005D, 0x22A5, 0x005F, 0x203E,
    0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3, 0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x00B5,
    0x03BD, 0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5, 0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6,
    0x007B, 0x007C, 0x007D, 0x223C, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000,
    0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x0000, 0x20AC, 0x03D2,
    0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660, 0x2194, 0x2190, 0x2191, 0x2192,
    0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D, 0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248,
    0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135, 0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A,
    0x2283, 0x2287, 0x2284, 0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F,
    0x221A, 0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3, 0x25CA, 0x2329, 0x00AE,
    0x00A9, 0x2122, 0x2211, 0x239B, 0x239C, 0x239D, 0x23A1, 0x23A2, 0x23A3, 0x23A7, 0x23A8, 0x23A9, 0x23AA,
    0x0000, 0x232A, 0x222B, 0x2320, 0x23AE, 0x2321, 0x239E, 0x239F, 0x23A0, 0x23A4, 0x23A5, 0x23A6, 0x23AB,
    0x23AC, 0x23AD, 0x0000,
};

// Wingdings from 0x20, as its glyphs are named; 0 where Unicode has no character for the glyph.
constexpr char32_t kWingdings[224] = {
    0x0020,  0x270F,  0x2702,  0x2701,  0x1F453, 0x1F514, 0x1F4D6, 0x0000,  0x260E,  0x2706,  0x2709,
    0x0000,  0x1F4EA, 0x1F4EB, 0x1F4EC, 0x1F4ED, 0x1F4C1, 0x1F4C2, 0x1F4C4, 0x0000,  0x0000,  0x0000,
    0x231B,  0x2328,  0x0000,  0x0000,  0x1F4BB, 0x0000,  0x1F4BE, 0x0000,  0x2707,  0x270D,  0x0000,
    0x270C,  0x1F44C, 0x1F44D, 0x1F44E, 0x261C,  0x261E,  0x261D,  0x261F,  0x270B,  0x263A,  0x1F610,
    0x2639,  0x1F4A3, 0x2620,  0x2690,  0x1F6A9, 0x2708,  0x263C,  0x1F4A7, 0x2744,  0x0000,  0x271E,
    0x0000,  0x2720,  0x2721,  0x262A,  0x262F,  0x0950,  0x2638,  0x2648,  0x2649,  0x264A,  0x264B,
    0x264C,  0x264D,  0x264E,  0x264F,  0x2650,  0x2651,  0x2652,  0x2653,  0x0026,  0x0026,  0x25CF,
    0x274D,  0x25A0,  0x25A1,  0x0000,  0x2751,  0x2752,  0x2B27,  0x29EB,  0x25C6,  0x2756,  0x2B25,
    0x2327,  0x2353,  0x2318,  0x2740,  0x273F,  0x275D,  0x275E,  0x25AF,  0x24EA,  0x2460,  0x2461,
    0x2462,  0x2463,  0x2464,  0x2465,  0x2466,  0x2467,  0x2468,  0x2469,  0x24FF,  0x2776,  0x2777,
    0x2778,  0x2779,  0x277A,  0x277B,  0x277C,  0x277D,  0x277E,  0x277F,  0x0000,  0x0000,  0x0000,
    0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x00B7,  0x2022,  0x25AA,  0x25CB,  0x2B55,  0x0000,
    0x25C9,  0x25CE,  0x0000,  0x25AA,  0x25FB,  0x0000,  0x2726,  0x2605,  0x2736,  0x2734,  0x2739,
    0x2735,  0x0000,  0x2316,  0x27E1,  0x2311,  0x0000,  0x272A,  0x2730,  0x1F550, 0x1F551, 0x1F552,
    0x1F553, 0x1F554, 0x1F555, 0x1F556, 0x1F557, 0x1F558, 0x1F559, 0x1F55A, 0x1F55B, 0x0000,  0x0000,
    0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,
    0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x232B,  0x2326,  0x0000,  0x27A2,  0x0000,  0x0000,
    0x0000,  0x27B2,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,
    0x0000,  0x0000,  0x2794,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x0000,  0x21E6,  0x21E8,
    0x21E7,  0x21E9,  0x2B04,  0x21F3,  0x2B00,  0x2B01,  0x2B03,  0x2B02,  0x25AD,  0x25AB,  0x2717,
    0x2713,  0x2612,  0x2611,  0x0000,
};

// b must be in lower-case ASCII, as only a is folded.
bool equalsIgnoringCase(std::u16string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t c = a[i] >= u'A' && a[i] <= u'Z' ? static_cast<char16_t>(a[i] + 32) : a[i];
        if (c != static_cast<unsigned char>(b[i])) return false;
    }
    return true;
}

}  // namespace

// Compares the whole name once the spaces at both ends are gone: " Wingdings" matches, while
// "Wingdings 2" gives None.
SymbolFont symbolFontNamed(std::u16string_view name) {
    while (!name.empty() && name.back() == u' ') name.remove_suffix(1);
    while (!name.empty() && name.front() == u' ') name.remove_prefix(1);
    if (equalsIgnoringCase(name, "symbol") || equalsIgnoringCase(name, "opensymbol") ||
        equalsIgnoringCase(name, "symbolmt"))
        return SymbolFont::Symbol;
    if (equalsIgnoringCase(name, "wingdings")) return SymbolFont::Wingdings;
    return SymbolFont::None;
}

// Both tables begin at byte 0x20 and have 224 entries, so byte 0x20 reads entry 0 and byte 0xFF
// entry 223. Lower bytes give 0, like glyphs without a character.
char32_t symbolCharacter(SymbolFont font, std::uint8_t b) {
    switch (font) {
        case SymbolFont::Symbol:
            return b >= 0x20 ? kSymbol[b - 0x20u] : 0;
        case SymbolFont::Wingdings:
            return b >= 0x20 ? kWingdings[b - 0x20u] : 0;
        case SymbolFont::None:
            return 0;
    }
    return 0;
}

// The Mac charsets, 77 to 89, give pages from 10000 up, which openConverter names by hand; 128
// gives 932. The caller has to replace 0 with the document's page, since decode would take it as
// an unknown page and use Windows-1252.
int forCharset(int charset) {
    switch (charset) {
        case 77:
            return 10000;
        case 78:
            return 10001;
        case 79:
            return 10003;
        case 80:
            return 10008;
        case 81:
            return 10002;
        case 83:
            return 10005;
        case 84:
            return 10004;
        case 85:
            return 10006;
        case 86:
            return 10081;
        case 87:
            return 10021;
        case 88:
            return 10029;
        case 89:
            return 10007;
        case 128:
            return 932;
        case 129:
            return 949;
        case 130:
            return 1361;
        case 134:
            return 936;
        case 136:
            return 950;
        case 161:
            return 1253;
        case 162:
            return 1254;
        case 163:
            return 1258;
        case 177:
            return 1255;
        case 178:
            return 1256;
        case 186:
            return 1257;
        case 204:
            return 1251;
        case 222:
            return 874;
        case 238:
            return 1250;
        case 254:
            return 437;
        default:
            return 0;  // ANSI, default, symbol and unknown: the document's page
    }
}

// Null has two meanings, a multi-byte or an unknown page; isMultiByte tells them apart. The table
// belongs to the page record, so callers must not free it.
const Table* singleByteTable(int codePage) {
    const PageInfo& pi = info(codePage);
    return pi.table.get();
}

bool isMultiByte(int codePage) {
    return info(codePage).multiByte;
}

// Does not look the page up, so ask isMultiByte first. In Shift-JIS the bytes 0xA1 to 0xDF are
// single half-width katakana, hence the gap: 0xB1 is no lead byte in 932 but is one in 936.
bool isLeadByte(int codePage, std::uint8_t b) {
    switch (codePage) {
        case 932:
        case 10001:
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        default:
            return b >= 0x81 && b <= 0xFE;
    }
}

// Tries the table, then ICU, then Windows-1252. A single-byte page needs no converter and gives
// one unit for each byte.
std::u16string decode(int codePage, std::string_view bytes) {
    std::u16string out;
    if (const Table* t = singleByteTable(codePage)) {
        out.reserve(bytes.size());
        for (unsigned char b : bytes) out.push_back((*t)[b]);
        return out;
    }
    // Converters are not thread-safe and costly to open: one per page and thread.
    thread_local std::map<int, Converter> converters;
    UConverter* c = nullptr;
    // Tests known first so that no open is attempted for a page already found missing.
    if (info(codePage).known) {
        auto it = converters.find(codePage);
        // The converter that info used is closed by now, so each thread opens its own on first use
        // and keeps it for later calls.
        if (it == converters.end()) it = converters.emplace(codePage, openConverter(codePage)).first;
        c = it->second.get();
        // Clears what an earlier text may have left behind, such as a lead byte without its
        // partner.
        if (c) ucnv_reset(c);
    }
    // Should Windows-1252 itself be missing, each byte becomes the code point of the same number.
    if (!c) {
        const Table* t = singleByteTable(kWindowsLatin1);
        for (unsigned char b : bytes) out.push_back(t ? (*t)[b] : static_cast<char16_t>(b));
        return out;
    }
    if (bytes.empty()) return out;
    // ICU takes lengths as int32_t. At the limit, 0x3FFFFFF0 bytes, the buffer below has
    // 0x7FFFFFE4 units, which still fits; longer input gives one U+FFFD for each byte.
    if (bytes.size() > 0x3FFFFFF0u) return std::u16string(bytes.size(), u'\uFFFD');
    UErrorCode err = U_ZERO_ERROR;
    // Two units for each byte leave room for a surrogate pair from a single byte. A buffer that is
    // still too small makes ICU report a failure, which the test below handles.
    std::u16string buf(bytes.size() * 2 + 4, u'\0');
    int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar*>(buf.data()), static_cast<int32_t>(buf.size()),
                              bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    // Applies to the call as a whole: the entire text is replaced. For a single sequence it cannot
    // map, ICU by default writes a substitute and carries on.
    if (U_FAILURE(err) || n < 0) return std::u16string(bytes.size(), u'\uFFFD');
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

}  // namespace quillet::codepage
