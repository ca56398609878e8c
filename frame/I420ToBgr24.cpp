/*
 * Converts I420 pictures to BGR24 one chroma sample at a time, each shared by a 2 x 2 block of
 * luma. Convert does the checks, the centring and the loops, while its Range parameter supplies
 * the arithmetic for one pixel.
 */
#include "frame/I420ToBgr24.h"

#include <algorithm>
#include <cstdint>

#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "frame/PixelFormat.h"

namespace {

inline uint8_t Clamp8(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// T[i] = i clamped to 0..255 for i in -1024..1023, read as Clamp[i + 1024].
struct LClampTable {
  // Index 1024 stands for the value 0.
  uint8_t entries[2048];
  LClampTable() {
    for (int i = 0; i < 2048; ++i) entries[i] = Clamp8(i - 1024);
  }
  uint8_t operator[](int32_t i) const { return entries[std::clamp(i, -1024, 1023) + 1024]; }
};

const LClampTable& ClampTable() {
  static const LClampTable table;
  return table;
}

struct LLimited {
  static void Pixel(uint8_t* out, int32_t y, int32_t u, int32_t v) {
    // The constants hold the luma offset, the chroma bias of 128 and 512 for rounding. With u = v
    // = 128, y = 16 gives 512 >> 10 = 0 and y = 235 gives 261560 >> 10 = 255.
    const int32_t luma = 1192 * y - 19072;
    out[0] = Clamp8((luma + 2066 * u - 263936) >> 10);
    out[1] = Clamp8((luma + 158336 - 401 * u - 832 * v) >> 10);
    out[2] = Clamp8((luma + 1634 * v - 208640) >> 10);
  }
};

struct LFull {
  static void Pixel(uint8_t* out, int32_t y, int32_t u, int32_t v) {
    const LClampTable& t = ClampTable();
    out[0] = t[(1024 * y + 1815 * u - 231808) >> 10];
    // At neutral chroma the shifted term is 138751 >> 10 = 135, which cancels the 135 and leaves
    // y.
    out[1] = t[y + 135 - ((731 * v + 352 * u + 127) >> 10)];
    out[2] = t[(1024 * y + 1436 * v - 183296) >> 10];
  }
};

template <typename Range>
bool Convert(LImageBuffer& destination, const LImageBuffer& source) {
  if (!IsI420PixelFormat(source.format) || destination.format != kPixelBgr24) return false;
  if (destination.width < source.width || destination.height < source.height) return false;
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, source) || !GetImagePlanes(d, destination)) return false;
  // An odd difference puts the spare row or column at the bottom or right: 7 rows around 4 leave 1
  // above and 2 below.
  const int64_t top = (d.height - s.height) / 2, left = (d.width - s.width) / 2;
  const int64_t blocksX = s.width / 2, blocksY = s.height / 2;
  for (int64_t by = 0; by < blocksY; ++by) {
    const uint8_t* u = s.Row(1, by);
    const uint8_t* v = s.Row(2, by);
    for (int r = 0; r < 2; ++r) {
      const uint8_t* y = s.Row(0, 2 * by + r);
      uint8_t* out = d.Row(0, top + 2 * by + r) + left * 3;
      for (int64_t bx = 0; bx < blocksX; ++bx) {
        const int32_t cu = u[bx], cv = v[bx];
        Range::Pixel(out + 6 * bx, y[2 * bx], cu, cv);
        Range::Pixel(out + 6 * bx + 3, y[2 * bx + 1], cu, cv);
      }
    }
  }
  return true;
}

}  // namespace

void InitI420ClampTable() { (void)ClampTable(); }

bool ConvertI420ToBgrLimited(LImageBuffer& destination, const LImageBuffer& source) {
  return Convert<LLimited>(destination, source);
}

bool ConvertI420ToBgrFull(LImageBuffer& destination, const LImageBuffer& source) {
  return Convert<LFull>(destination, source);
}
