#pragma once

// Images through Qt's image readers. Data is an image when a Qt reader (or the TIFF signature)
// knows it; the TIFF representation of an image Qt can decode is written here as a baseline
// TIFF (uncompressed 8-bit RGBA, one strip), so it does not depend on an image plug-in. TIFF data
// is answered as it is.

#include <QImage>

#include "core/platform/Images.h"

namespace quillet::gui {

class ImageReaderCodec : public ImageCodec {
  public:
    bool isImageData(const Bytes& data) const override;
    std::optional<Bytes> tiffRepresentation(const Bytes& imageData) const override;

    // `image` as an uncompressed RGBA baseline TIFF (little-endian); none for a null image.
    static std::optional<Bytes> encodeTIFF(const QImage& image);
};

}  // namespace quillet::gui
