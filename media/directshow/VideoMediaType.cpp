/*
 * Builds the complete description of an uncompressed picture from a format descriptor, a size and
 * a frame rate. The picture's byte count is worked out first, because the sample size, the bit
 * rate and the bitmap header all derive from it. The descriptor's compression then decides the
 * sign of the height and whether colour masks are filled in.
 */
#include "media/directshow/VideoMediaType.h"

#include "base/media/PixelSizes.h"
#include "frame/PixelFormat.h"

namespace {

bool AlwaysPositiveHeight(uint32_t compression) {
  static constexpr uint32_t kYuv[] = {
      MakeFourCC('I', '4', '2', '0'), MakeFourCC('I', 'Y', 'U', 'V'), MakeFourCC('Y', 'V', '1', '2'),
      MakeFourCC('N', 'V', '1', '2'), MakeFourCC('Y', 'U', 'Y', '2'), MakeFourCC('U', 'Y', 'V', 'Y'),
      MakeFourCC('A', 'Y', 'U', 'V'), MakeFourCC('I', 'M', 'C', '1'), MakeFourCC('I', 'M', 'C', '2'),
      MakeFourCC('I', 'M', 'C', '3'), MakeFourCC('I', 'M', 'C', '4')};
  for (uint32_t code : kYuv)
    if (code == compression) return true;
  return false;
}

// Packed rows are padded to 4 bytes; planar 4:2:0 has two quarter planes.
uint64_t PictureBytes(int32_t format, int32_t width, int32_t height, int32_t bits) {
  // Odd sizes round the quarter planes up: 5 by 3 takes 15 + 2 * 3 * 2 = 27 bytes.
  if (IsPlanarPixelFormat(format) || IsI420PixelFormat(format))
    return uint64_t(width) * height + 2 * uint64_t((width + 1) / 2) * ((height + 1) / 2);
  // Three pixels of 24 bits take 9 bytes, padded to 12.
  const uint64_t row = (uint64_t(width) * bits / 8 + 3) & ~uint64_t(3);
  return row * uint64_t(height);
}

}  // namespace

bool MakeVideoMediaType(const LPixelFormatDescriptor& descriptor, int32_t width, int32_t height, bool bottomUp,
                        double frameRate, bool videoInfo2, LVideoMediaType* out) {
  if (!out || descriptor.subtype == kSubtypeNone || descriptor.pixelFormat < 0 || width <= 0 || height <= 0)
    return false;
  *out = LVideoMediaType();
  const int32_t bits = BitsPerPixel(descriptor.pixelFormat);
  const uint64_t bytes = PictureBytes(descriptor.pixelFormat, width, height, bits);
  // The size fields hold 32 bits, so a larger picture is refused instead of truncated. By now out
  // has been reset to defaults, whereas the earlier refusal leaves it untouched.
  if (bytes > UINT32_MAX) return false;
  LMediaType& t = out->type;
  t.major = LMediaMajor::kVideo;
  t.subtype = descriptor.subtype;
  t.formatType = videoInfo2 ? LMediaFormatType::kVideoInfo2 : LMediaFormatType::kVideoInfo;
  const bool bitFields = descriptor.compression == 3;
  t.formatBytes = (videoInfo2 ? 112u : 88u) + (bitFields ? 12u : 0u);
  out->sampleSize = static_cast<uint32_t>(bytes);
  // A rate of zero or below gives a bit rate and a frame time of 0.
  const double rate = frameRate > 0.0 ? frameRate : 0.0;
  out->bitRate = static_cast<uint32_t>(double(bytes) * rate * 8.0);
  out->sourceRect[2] = out->targetRect[2] = width;
  out->sourceRect[3] = out->targetRect[3] = height;
  LVideoInfo& v = t.video;
  v.avgTimePerFrame = rate > 0.0 ? static_cast<int64_t>(10000000.0 / rate + 0.5) : 0;
  if (videoInfo2) {
    // A picture aspect equal to the pixel dimensions states square pixels, which
    // MediaTypeToImageFormat recognises by its cross products.
    v.pictAspectX = static_cast<uint32_t>(width);
    v.pictAspectY = static_cast<uint32_t>(height);
  }
  v.bitmap.width = width;
  // The condition is the whole "or": either a bottom-up request or a listed YUV code makes the
  // height positive.
  v.bitmap.height = bottomUp || AlwaysPositiveHeight(descriptor.compression) ? height : -height;
  v.bitmap.bitCount = static_cast<uint16_t>(bits);
  v.bitmap.compression = descriptor.compression;
  v.bitmap.sizeImage = static_cast<uint32_t>(bytes);
  // Masks go with the 12 extra format bytes counted above; 5, 6 and 5 bits here, 5 each for the
  // other subtype.
  if (bitFields && descriptor.subtype == kSubtypeRgb565) {
    out->colorMasks[0] = 0xF800;
    out->colorMasks[1] = 0x07E0;
    out->colorMasks[2] = 0x001F;
  } else if (bitFields && descriptor.subtype == kSubtypeRgb555) {
    out->colorMasks[0] = 0x7C00;
    out->colorMasks[1] = 0x03E0;
    out->colorMasks[2] = 0x001F;
  }
  return true;
}
