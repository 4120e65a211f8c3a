/*
 * Recognises images by their leading bytes alone, without decoding them, behind a process-wide
 * codec that defaults to the headless one.
 */
#include "core/platform/Images.h"

#include <algorithm>
#include <array>

namespace quillet {

namespace {

std::shared_ptr<const ImageCodec>& slot() {
    static std::shared_ptr<const ImageCodec> c;
    return c;
}

bool startsWith(const Bytes& data, std::initializer_list<std::uint8_t> prefix) {
    // The length test comes first, so std::equal never reads past the end of short or empty data.
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

}  // namespace

const ImageCodec& ImageCodec::shared() {
    auto& s = slot();
    if (!s) s = std::make_shared<HeadlessImageCodec>();
    return *s;
}

void ImageCodec::setShared(std::shared_ptr<const ImageCodec> codec) {
    slot() = std::move(codec);
}

bool HeadlessImageCodec::isTIFF(const Bytes& data) {
    // TIFF has two byte orders: "II" stores 42 low byte first, "MM" high byte first.
    return startsWith(data, {'I', 'I', 42, 0}) || startsWith(data, {'M', 'M', 0, 42});
}

// Two letters could also begin ordinary text, so "BM" needs at least 26 bytes behind the claim.
bool HeadlessImageCodec::isImageData(const Bytes& data) const {
    return isTIFF(data) || startsWith(data, {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) ||
           startsWith(data, {0xFF, 0xD8, 0xFF}) || startsWith(data, {'G', 'I', 'F', '8'}) ||
           (startsWith(data, {'B', 'M'}) && data.size() >= 26);
}

std::optional<Bytes> HeadlessImageCodec::tiffRepresentation(const Bytes& imageData) const {
    if (isTIFF(imageData)) return imageData;
    return std::nullopt;
}

}  // namespace quillet
