#pragma once

// Image data as the interface shows it. The model keeps images as their encoded bytes; the
// codec tells whether bytes are an image and makes their TIFF representation.

#include <memory>
#include <optional>

#include "core/value/Value.h"

namespace quillet {

class ImageCodec {
  public:
    virtual ~ImageCodec() = default;
    virtual bool isImageData(const Bytes& data) const = 0;
    // The image as TIFF data; none when the bytes are not an image this codec can decode.
    virtual std::optional<Bytes> tiffRepresentation(const Bytes& imageData) const = 0;

    static const ImageCodec& shared();
    static void setShared(std::shared_ptr<const ImageCodec> codec);
};

// Knows images by their signatures (PNG, JPEG, GIF, TIFF, BMP). Without a desktop it cannot
// decode pixels, so it gives a TIFF representation only of data that already is TIFF.
class HeadlessImageCodec : public ImageCodec {
  public:
    bool isImageData(const Bytes& data) const override;
    std::optional<Bytes> tiffRepresentation(const Bytes& imageData) const override;
    static bool isTIFF(const Bytes& data);
};

}  // namespace quillet
