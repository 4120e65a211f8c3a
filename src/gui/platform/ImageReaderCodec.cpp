/*
 * Recognises image data and converts it to TIFF bytes. Data that already carries the TIFF
 * signature bypasses Qt and is returned unchanged; other data is decoded into a QImage and passed
 * to the encoder. The encoder works out all file offsets first and then appends header, pixels,
 * directory and extra values in exactly that order, so the layout arithmetic and the writing
 * sequence must be changed together.
 */
#include "gui/platform/ImageReaderCodec.h"

#include <QBuffer>
#include <QImageReader>
#include <array>

namespace quillet::gui {

namespace {

// Wraps the bytes without copying them, so the result is valid only while `data` lives unchanged.
// Both callers use it within their own call.
QByteArray view(const Bytes& data) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data.data()),
                                   static_cast<qsizetype>(data.size()));
}

// Low byte first, as the "II" mark in the header promises: 0x0102 is written as 02 01.
void put16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void put32(Bytes& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

}  // namespace

bool ImageReaderCodec::isImageData(const Bytes& data) const {
    if (data.empty()) return false;
    if (HeadlessImageCodec::isTIFF(data)) return true;
    QByteArray bytes = view(data);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // canRead looks at the start of the data and does not decode it, so a damaged image can pass
    // here and still give no TIFF.
    return reader.canRead();
}

std::optional<Bytes> ImageReaderCodec::tiffRepresentation(const Bytes& imageData) const {
    if (HeadlessImageCodec::isTIFF(imageData)) return imageData;
    QImage image;
    if (imageData.empty() || !image.loadFromData(view(imageData))) return std::nullopt;
    return encodeTIFF(image);
}

std::optional<Bytes> ImageReaderCodec::encodeTIFF(const QImage& source) {
    if (source.isNull()) return std::nullopt;
    // This format fixes the byte order as R, G, B, A on any machine and keeps alpha
    // unpremultiplied, which is what the ExtraSamples entry declares.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    const auto width = static_cast<std::uint32_t>(image.width());
    const auto height = static_cast<std::uint32_t>(image.height());
    // Computed in 64 bits because 40000 x 40000 x 4 is 6.4 billion and would wrap in 32. The 512
    // bytes held back by the limit cover the 186 bytes written besides the pixels.
    const std::uint64_t pixelBytes = std::uint64_t{width} * height * 4;
    if (pixelBytes > 0xFFFFFFF0u - 512) return std::nullopt;  // beyond what 32-bit offsets reach

    // Header, then the pixels, then the directory and the values that do not fit in an entry.
    constexpr std::uint16_t kShort = 3, kLong = 4, kRational = 5;
    constexpr std::uint32_t kPixelsAt = 8;
    const std::uint32_t ifdAt = kPixelsAt + static_cast<std::uint32_t>(pixelBytes);
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    constexpr std::uint16_t kEntries = 13;
    // The directory takes a 2-byte count, 12 bytes per entry and a 4-byte end link. For a 2 x 2
    // image the pixels fill 8 to 23, the directory starts at 24, the bit depths at 186 and the
    // resolution at 194, and the file ends at 202.
    const std::uint32_t extraAt = ifdAt + 2 + kEntries * 12 + 4;
    const std::uint32_t bitsAt = extraAt, resolutionAt = extraAt + 8;
    // TIFF requires the entries in ascending tag order, so a new one must go in its place and
    // kEntries must grow with it.
    const std::array<Entry, kEntries> entries{{
        {256, kLong, 1, width},                                   // ImageWidth
        {257, kLong, 1, height},                                  // ImageLength
        {258, kShort, 4, bitsAt},                                 // BitsPerSample 8,8,8,8
        {259, kShort, 1, 1},                                      // Compression: none
        {262, kShort, 1, 2},                                      // PhotometricInterpretation: RGB
        {273, kLong, 1, kPixelsAt},                               // StripOffsets
        {277, kShort, 1, 4},                                      // SamplesPerPixel
        {278, kLong, 1, height},                                  // RowsPerStrip
        {279, kLong, 1, static_cast<std::uint32_t>(pixelBytes)},  // StripByteCounts
        {282, kRational, 1, resolutionAt},                        // XResolution 72/1
        {283, kRational, 1, resolutionAt},                        // YResolution 72/1
        {296, kShort, 1, 2},                                      // ResolutionUnit: inch
        {338, kShort, 1, 2},                                      // ExtraSamples: unassociated alpha
    }};

    Bytes out;
    out.reserve(static_cast<std::size_t>(extraAt) + 16);
    out.insert(out.end(), {'I', 'I', 42, 0});
    put32(out, ifdAt);
    // Copied row by row, since a QImage scan line may be longer than its pixels.
    for (std::uint32_t y = 0; y < height; ++y) {
        const auto* row = image.constScanLine(static_cast<int>(y));
        out.insert(out.end(), row, row + std::size_t{width} * 4);
    }
    put16(out, kEntries);
    for (const Entry& e : entries) {
        put16(out, e.tag);
        put16(out, e.type);
        put32(out, e.count);
        // A single short sits in the first two bytes of the value field and is padded to four. The
        // four bit depths need 8 bytes, so their entry holds an offset instead.
        if (e.type == kShort && e.count == 1) {
            put16(out, static_cast<std::uint16_t>(e.value));
            put16(out, 0);
        } else {
            put32(out, e.value);
        }
    }
    put32(out, 0);  // no further directory
    // These values must follow the order of bitsAt and resolutionAt; both resolution entries point
    // to the one 72/1 pair.
    for (int i = 0; i < 4; ++i) put16(out, 8);
    put32(out, 72);
    put32(out, 1);
    return out;
}

}  // namespace quillet::gui
