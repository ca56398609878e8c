/*
 * Removes combing by recomputing the odd rows from the rows around them. ReadFrame pulls a frame
 * from upstream and hands it to DeinterlaceFrame, which picks the planes by pixel format;
 * DeinterlacePlane then walks each plane downwards in place. It keeps the old bytes of the odd row
 * above, because that row is already overwritten when the next one needs it.
 */
#include "effects/capture/DeinterlaceFilter.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "frame/VideoFrame.h"

namespace {

// Min and max rather than a lookup table: the same bytes, and the loop
// vectorises.
inline uint8_t ClampByte(int v) { return static_cast<uint8_t>(std::min(255, std::max(0, v))); }

// The weights add up to 8, so flat areas keep their value: all 100 gives 804 >> 3 = 100. Sharp
// edges can leave the byte range: A, S and B at 255 with P and N at 0 give 319, clamped to 255.
void DeinterlaceInnerRow(uint8_t* s, const uint8_t* a, const uint8_t* b, const uint8_t* p, const uint8_t* n,
                         int64_t count) {
  for (int64_t i = 0; i < count; ++i)
    s[i] = ClampByte((4 * a[i] + 2 * s[i] + 4 * b[i] - p[i] - n[i] + 4) >> 3);
}

void DeinterlaceLastRow(uint8_t* s, const uint8_t* a, const uint8_t* p, int64_t count) {
  for (int64_t i = 0; i < count; ++i) s[i] = ClampByte((4 * a[i] + 5 * s[i] - p[i] + 4) >> 3);
}

}  // namespace

void DeinterlacePlane(uint8_t* plane, int64_t stride, int64_t rowBytes, int64_t rows) {
  if (!plane || rows < 2 || rowBytes <= 0) return;
  // The odd row before the current one, as it was before its own change.
  std::vector<uint8_t> previous(plane, plane + rowBytes);
  std::vector<uint8_t> original(static_cast<size_t>(rowBytes));
  for (int64_t r = 1; r < rows; r += 2) {
    uint8_t* s = plane + r * stride;
    const uint8_t* a = s - stride;
    std::memcpy(original.data(), s, static_cast<size_t>(rowBytes));
    if (r == rows - 1) {
      DeinterlaceLastRow(s, a, previous.data(), rowBytes);
    } else {
      const uint8_t* b = s + stride;
      // An odd row count has no odd row below the last odd one: it stands
      // in for itself.
      const uint8_t* n = r + 2 < rows ? s + 2 * stride : original.data();
      DeinterlaceInnerRow(s, a, b, previous.data(), n, rowBytes);
    }
    // The saved row becomes P for the next odd row, and the old buffer is reused.
    previous.swap(original);
  }
}

void DeinterlaceFrame(LVideoFrame& frame) {
  if (frame.flags & kFrameFlagMediaTypeChanged) return;
  LImageBuffer& b = frame.buffer;
  // Multiples of 4 leave the halved chroma planes with whole, even sides.
  if (!b.IsValid() || b.width % 4 != 0 || b.height % 4 != 0) return;
  const int32_t bitsPerPixel = b.format == kPixelBgra32 ? 32 : b.format == kPixelBgr24 ? 24 : b.format == kPixelYuy2 ? 16 : 0;
  if (IsI420PixelFormat(b.format)) {
    uint8_t* y = b.GetBits();
    uint8_t* u = b.GetPlane1Bits();
    uint8_t* v = b.GetPlane2Bits();
    if (!y || !u || !v) return;
    DeinterlacePlane(y, static_cast<int64_t>(b.stride0), b.width, b.height);
    DeinterlacePlane(u, static_cast<int64_t>(b.stride1), b.width / 2, b.height / 2);
    DeinterlacePlane(v, static_cast<int64_t>(b.stride2), b.width / 2, b.height / 2);
  } else if (bitsPerPixel != 0) {
    uint8_t* bits = b.GetBits();
    if (!bits) return;
    // The filter works byte by byte, so packed pixels need only their row length: 1920 pixels of
    // BGR24 are 5760 bytes.
    DeinterlacePlane(bits, static_cast<int64_t>(b.stride0), int64_t(bitsPerPixel) * b.width / 8, b.height);
  }
}

bool LDeinterlaceFilter::ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t waitMs) {
  if (!ReadUpstreamFrame(sink, frame, waitMs)) return false;
  DeinterlaceFrame(frame);
  return true;
}
