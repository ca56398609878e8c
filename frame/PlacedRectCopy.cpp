/*
 * Intersects placement, clip and both image bounds once in 64-bit target coordinates, then copies
 * the remaining block row by row with memcpy. If a check fails or the intersection is empty, no
 * pixel is copied.
 */
#include "frame/PlacedRectCopy.h"

#include <algorithm>
#include <cstring>

#include "base/media/PixelSizes.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"

void CopyPlacedImageRect(LImageBuffer& target, const LImageBuffer& source, const LPlacedRect& placement,
                         const LPlacedRect& clip) {
  if (!target.IsValid() || !source.IsValid() || target.format != source.format) return;
  const int32_t bpp = BytesPerPixel(source.format);
  if (bpp == 0 || IsPlanarPixelFormat(source.format) || &target == &source) return;
  // The clip and placement as given, then both images: the source covers
  // placement.left .. placement.left + its width in target coordinates.
  const int64_t left = std::max<int64_t>({clip.left, placement.left, 0});
  const int64_t top = std::max<int64_t>({clip.top, placement.top, 0});
  // The sum is widened before adding, so a placement near the int32 limit cannot wrap. With
  // placement 10 to 40 and a source 5 wide, right becomes 15.
  const int64_t right = std::min<int64_t>({placement.right, clip.right, target.width,
                                           int64_t(placement.left) + source.width});
  const int64_t bottom = std::min<int64_t>({placement.bottom, clip.bottom, target.height,
                                            int64_t(placement.top) + source.height});
  if (right <= left || bottom <= top) return;
  const uint8_t* s = ImagePlane(source, 0);
  uint8_t* d = target.GetBits();
  if (!s || !d) return;
  const size_t bytes = size_t(right - left) * bpp;
  for (int64_t y = top; y < bottom; ++y) {
    // Subtracting the placement gives source coordinates: with placement.left -3 and left 0, each
    // row starts at source pixel 3.
    const uint8_t* from = s + (y - placement.top) * int64_t(source.stride0) + (left - placement.left) * bpp;
    std::memcpy(d + y * int64_t(target.stride0) + left * bpp, from, bytes);
  }
}
