// Keyed-archive decoder: any input either fails cleanly or decodes to a graph that encodes,
// decodes again and encodes to the same bytes.

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "core/format/KeyedArchive.h"

using namespace quillet;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Value root;
    std::string error;
    if (!decodeKeyedArchive(std::span<const std::uint8_t>(data, size), root, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    Bytes encoded = encodeKeyedArchive(root);
    Value again;
    if (!decodeKeyedArchive(encoded, again, error)) std::abort();
    if (encodeKeyedArchive(again) != encoded) std::abort();
    if (auto obj = root.asObject()) (void)colorFromArchivedObject(*obj);
    (void)plainTextOfArchivedAttributedString(std::span<const std::uint8_t>(data, size));
    return 0;
}
