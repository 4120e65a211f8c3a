#include "core/text/CodePage.h"

#include <unicode/ucnv.h>

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace quillet::codepage {
namespace {

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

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
        case 936:
            names = {"GBK"};
            break;
        case 950:
            names = {"Big5"};
            break;
        default:
            break;
    }
    if (codePage > 0 && codePage < 100000) {
        std::string n = std::to_string(codePage);
        names.push_back("windows-" + n);
        names.push_back("cp" + n);
        names.push_back("ibm-" + n);
    }
    for (const auto& name : names) {
        UErrorCode err = U_ZERO_ERROR;
        UConverter* c = ucnv_open(name.c_str(), &err);
        if (c && U_SUCCESS(err)) return Converter(c);
        if (c) ucnv_close(c);
    }
    return nullptr;
}

struct PageInfo {
    bool known = false;
    bool multiByte = false;
    std::unique_ptr<Table> table;  // single-byte pages only
};

std::mutex gMutex;
std::map<int, PageInfo>& pages() {
    static std::map<int, PageInfo> p;
    return p;
}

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
                int32_t n = ucnv_toUChars(c.get(), out, 4, &in, 1, &err);
                (*pi.table)[static_cast<std::size_t>(b)] =
                    (U_SUCCESS(err) && n == 1 && out[0] != 0x1A) || b == 0x1A ? static_cast<char16_t>(out[0])
                                                                              : u'\uFFFD';
            }
        }
    }
    return map.emplace(codePage, std::move(pi)).first->second;
}

}  // namespace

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

const Table* singleByteTable(int codePage) {
    const PageInfo& pi = info(codePage);
    return pi.table.get();
}

bool isMultiByte(int codePage) {
    return info(codePage).multiByte;
}

bool isLeadByte(int codePage, std::uint8_t b) {
    switch (codePage) {
        case 932:
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        default:
            return b >= 0x81 && b <= 0xFE;
    }
}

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
    if (info(codePage).known) {
        auto it = converters.find(codePage);
        if (it == converters.end()) it = converters.emplace(codePage, openConverter(codePage)).first;
        c = it->second.get();
        if (c) ucnv_reset(c);
    }
    if (!c) {
        const Table* t = singleByteTable(kWindowsLatin1);
        for (unsigned char b : bytes) out.push_back(t ? (*t)[b] : static_cast<char16_t>(b));
        return out;
    }
    if (bytes.empty()) return out;
    if (bytes.size() > 0x3FFFFFF0u) return std::u16string(bytes.size(), u'\uFFFD');
    UErrorCode err = U_ZERO_ERROR;
    std::u16string buf(bytes.size() * 2 + 4, u'\0');
    int32_t n = ucnv_toUChars(c, reinterpret_cast<UChar*>(buf.data()), static_cast<int32_t>(buf.size()),
                              bytes.data(), static_cast<int32_t>(bytes.size()), &err);
    if (U_FAILURE(err) || n < 0) return std::u16string(bytes.size(), u'\uFFFD');
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

}  // namespace quillet::codepage
