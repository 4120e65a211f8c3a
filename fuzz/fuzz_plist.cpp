// Property-list reader: any input either fails cleanly or reads into a list that writes back
// (binary and XML) to the same list.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/format/BinaryPlist.h"
#include "core/format/XmlPlist.h"

using namespace quillet::plist;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Plist p;
    std::string error;
    if (!readPropertyList(std::span<const std::uint8_t>(data, size), p, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    auto bin = writeBinaryPlist(p);
    Plist again;
    if (!readBinaryPlist(bin, again, error)) std::abort();
    if (writeBinaryPlist(again) != bin) std::abort();
    std::string xml1, xml2;
    bool wrote = writeXmlPlist(p, xml1, error);
    if (wrote != writeXmlPlist(again, xml2, error) || xml1 != xml2) std::abort();
    return 0;
}
