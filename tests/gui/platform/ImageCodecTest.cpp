/*
 * Exercises an image codec in both directions: telling image bytes from other bytes, and turning a
 * picture into a TIFF. A 3 by 2 sample is encoded in memory by Qt and handed to the codec. The
 * TIFF that comes back is then read by hand, following the offsets in its directory to the raw
 * pixels, so the comparison does not depend on a second TIFF decoder.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>

#include "gui/platform/ImageReaderCodec.h"

using namespace quillet;
using namespace quillet::gui;

namespace {

Bytes encoded(const QImage& image, const char* format) {
    QByteArray a;
    QBuffer b(&a);
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&b, format)) << format;
    return Bytes(a.begin(), a.end());
}

QImage sample() {
    // Format_RGBA8888 is not premultiplied, so the half-transparent colour (10, 20, 30, 128) is
    // held exactly; premultiplying would round it and the later equality checks could fail.
    QImage image(3, 2, QImage::Format_RGBA8888);
    const QColor colours[] = {Qt::red,   Qt::green,      Qt::blue, QColor(10, 20, 30, 128),
                              Qt::white, Qt::transparent};
    for (int i = 0; i < 6; ++i) image.setPixelColor(i % 3, i / 3, colours[i]);
    return image;
}

std::uint32_t read32(const Bytes& b, std::size_t at) {
    // Little-endian. The top byte is made unsigned before the shift, because a value of 128 or
    // more moved up by 24 bits does not fit a signed int.
    return b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 | static_cast<std::uint32_t>(b.at(at + 3)) << 24;
}
std::uint16_t read16(const Bytes& b, std::size_t at) {
    return static_cast<std::uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

// The value of a directory entry (the first of an array is read from its offset).
std::uint32_t tagValue(const Bytes& tiff, std::uint16_t tag) {
    const std::uint32_t ifd = read32(tiff, 4);
    for (std::uint16_t i = 0; i < read16(tiff, ifd); ++i) {
        // Entries are 12 bytes each and follow a 2-byte count, so entry 2 starts at ifd + 26.
        const std::size_t e = ifd + 2 + i * 12u;
        if (read16(tiff, e) != tag) continue;
        // A single 16-bit value sits in the first two bytes of the value field. Four of them need
        // 8 bytes, so the field then holds an offset, which the 32-bit read returns.
        const bool shortValue = read16(tiff, e + 2) == 3 && read32(tiff, e + 4) == 1;
        return shortValue ? read16(tiff, e + 8) : read32(tiff, e + 8);
    }
    ADD_FAILURE() << "no tag " << tag;
    return 0;
}

}  // namespace

TEST(ImageReaderCodec, KnowsImagesByWhatQtCanRead) {
    ImageReaderCodec codec;
    EXPECT_TRUE(codec.isImageData(encoded(sample(), "PNG")));
    EXPECT_TRUE(codec.isImageData(encoded(sample(), "JPEG")));
    EXPECT_TRUE(codec.isImageData(*ImageReaderCodec::encodeTIFF(sample())));
    EXPECT_FALSE(codec.isImageData(Bytes{'h', 'e', 'l', 'l', 'o'}));
    EXPECT_FALSE(codec.isImageData(Bytes{}));
}

TEST(ImageReaderCodec, TiffRepresentationKeepsEveryPixel) {
    ImageReaderCodec codec;
    auto tiff = codec.tiffRepresentation(encoded(sample(), "PNG"));
    ASSERT_TRUE(tiff);
    ASSERT_TRUE(HeadlessImageCodec::isTIFF(*tiff));
    EXPECT_EQ(tagValue(*tiff, 256), 3u);
    EXPECT_EQ(tagValue(*tiff, 257), 2u);
    EXPECT_EQ(tagValue(*tiff, 259), 1u) << "uncompressed";
    EXPECT_EQ(tagValue(*tiff, 277), 4u);
    EXPECT_EQ(tagValue(*tiff, 338), 2u) << "unassociated alpha";
    const std::uint32_t pixels = tagValue(*tiff, 273);
    ASSERT_EQ(tagValue(*tiff, 279), 3u * 2u * 4u);
    const QImage want = sample();
    for (int i = 0; i < 6; ++i) {
        const QColor c = want.pixelColor(i % 3, i / 3);
        // Rows follow each other without padding: pixel 4, the second of the lower row, starts 16
        // bytes in.
        const std::size_t at = pixels + static_cast<std::size_t>(i) * 4;
        EXPECT_EQ(tiff->at(at), c.red()) << i;
        EXPECT_EQ(tiff->at(at + 1), c.green()) << i;
        EXPECT_EQ(tiff->at(at + 2), c.blue()) << i;
        EXPECT_EQ(tiff->at(at + 3), c.alpha()) << i;
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(read16(*tiff, tagValue(*tiff, 258) + i * 2u), 8u);

    EXPECT_EQ(codec.tiffRepresentation(*tiff), tiff) << "TIFF stays as it is";
    EXPECT_EQ(codec.tiffRepresentation(Bytes{'n', 'o'}), std::nullopt);
    EXPECT_EQ(ImageReaderCodec::encodeTIFF(QImage()), std::nullopt);
}
