/*
 * Three in-place, whole-frame colour effects on BGRA32 pixels. Auto levels counts a histogram per
 * channel, derives a stretch table from it and maps the channels one after another; colour
 * adjustment sends all three channels through one shared table. The cartoon effect takes edges
 * from a blurred copy and a palette from the untouched frame, then replaces each pixel by its
 * nearest palette colour darkened by the edge strength. Alpha is left alone by all three. A cancel
 * during the writing pass leaves the frame partly changed.
 */
#include "effects/kernels/StyliseKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/threads/ProgressSink.h"
#include "effects/BoxGaussianBlur.h"
#include "effects/GaussianBoxKernel.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "image/indexed/ColorPalette.h"
#include "image/indexed/PaletteGeneration.h"
#include "image/kernels/ColourKernels.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kCancelCheckMs = 50;

bool UsableBgra(LImageBuffer& frame) {
  return frame.IsValid() && frame.format == kPixelBgra32 && frame.EnsureCpuMemory();
}

uint8_t* Row(LImageBuffer& frame, int32_t y) { return frame.GetBits() + static_cast<uint64_t>(y) * frame.stride0; }

// The 3 x 3 Sobel magnitude of each colour channel of the interior pixels;
// the outermost rows and columns stay 0.
void SobelBgra(LImageBuffer& destination, LImageBuffer& source) {
  const int32_t w = source.width, h = source.height;
  // Clears alpha as well, which the loop below does not write.
  for (int32_t y = 0; y < h; ++y) std::memset(Row(destination, y), 0, static_cast<size_t>(w) * 4);
  if (w < 3 || h < 3) return;
  for (int32_t y = 1; y < h - 1; ++y) {
    const uint8_t *a = Row(source, y - 1), *b = Row(source, y), *c = Row(source, y + 1);
    uint8_t* d = Row(destination, y);
    for (int32_t x = 1; x < w - 1; ++x)
      for (int k = 0; k < 3; ++k) {
        const int32_t l = 4 * (x - 1) + k, m = 4 * x + k, r = 4 * (x + 1) + k;
        const int32_t gx = (a[r] + 2 * b[r] + c[r]) - (a[l] + 2 * b[l] + c[l]);
        const int32_t gy = (c[l] + 2 * c[m] + c[r]) - (a[l] + 2 * a[m] + a[r]);
        // Each gradient stays within 1020 either way, so the squares fit in 32 bits; the root can
        // exceed 255 and is capped.
        d[4 * x + k] = static_cast<uint8_t>(std::min(255.0, std::sqrt(static_cast<double>(gx * gx + gy * gy))));
      }
  }
}

}  // namespace

int32_t AutoLevelsImage(LProgressSink& sink, LImageBuffer& frame) {
  sink.SetProgress(0);
  if (!UsableBgra(frame)) return 2;
  const int32_t w = frame.width, h = frame.height;
  uint64_t histogram[3][256] = {};
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = Row(frame, y);
    for (int32_t x = 0; x < w; ++x, p += 4) {
      ++histogram[0][p[2]];
      ++histogram[1][p[1]];
      ++histogram[2][p[0]];
    }
  }
  sink.SetProgress(0.25);
  if (sink.IsCancelled()) return 1;
  // For 1920 x 1080 this is 20945 pixels. Below 99 pixels it is 0, which gives low 0 and high 255,
  // and the table then maps each value to itself.
  const uint64_t c = static_cast<uint64_t>(w) * h / 99;
  uint8_t tables[3][256];
  for (int ch = 0; ch < 3; ++ch) {
    // Both scans are sure to stop, as the whole histogram holds at least c pixels, so these
    // starting values get replaced.
    int32_t low = 255, high = 0;
    uint64_t run = 0;
    for (int32_t i = 0; i < 256; ++i)
      if ((run += histogram[ch][i]) >= c) {
        low = i;
        break;
      }
    run = 0;
    for (int32_t i = 255; i >= 0; --i)
      if ((run += histogram[ch][i]) >= c) {
        high = i;
        break;
      }
    // With low 50 and high 200, value 125 becomes 75 * 256 / 151 = 127. Dividing by one more than
    // the range keeps the values below high within a byte. When nearly all pixels share one value,
    // low equals high and the other branch avoids stretching a range of nothing.
    for (int32_t v = 0; v < 256; ++v) {
      if (high > low)
        tables[ch][v] = v <= low ? 0 : v >= high ? 255 : static_cast<uint8_t>(((v - low) << 8) / (high - low + 1));
      else
        tables[ch][v] = v == low ? 128 : v > low ? 255 : 0;
    }
  }
  // Red, then green, then blue, with a cancel test between them.
  for (int ch = 0; ch < 3; ++ch) {
    if (ch > 0) {
      sink.SetProgress(ch == 1 ? 0.5 : 0.75);
      if (sink.IsCancelled()) return 1;
    }
    // Table 0 is red, which is byte 2 of a BGRA pixel.
    const int byte = 2 - ch;
    for (int32_t y = 0; y < h; ++y) {
      uint8_t* p = Row(frame, y) + byte;
      for (int32_t x = 0; x < w; ++x, p += 4) *p = tables[ch][*p];
    }
  }
  sink.SetProgress(1);
  return 0;
}

int32_t ColorAdjustImage(const LColorAdjustSettings& s, LProgressSink& sink, LImageBuffer& frame, bool* builtTable) {
  if (builtTable) *builtTable = false;
  if (!UsableBgra(frame)) return 2;
  if (s.brightness == 0 && s.contrast == 0 && s.gamma == 1) return 0;
  uint8_t table[256];
  BuildColorAdjustTable(s.brightness, s.contrast, s.gamma, table);
  if (builtTable) *builtTable = true;
  // At least 1, because the row number is taken modulo this; frames under 10 rows report progress
  // after every row.
  const int32_t w = frame.width, h = frame.height, tenth = std::max(1, h / 10);
  uint32_t last = PlatformTickCount();
  for (int32_t y = 0; y < h; ++y) {
    // The unsigned difference stays right when the tick counter wraps around.
    if (PlatformTickCount() - last >= kCancelCheckMs) {
      if (sink.IsCancelled()) return 1;
      last = PlatformTickCount();
    }
    uint8_t* p = Row(frame, y);
    for (int32_t x = 0; x < w; ++x, p += 4) {
      p[0] = table[p[0]];
      p[1] = table[p[1]];
      p[2] = table[p[2]];
    }
    if ((y + 1) % tenth == 0) sink.SetProgress(static_cast<double>(y + 1) / h);
  }
  return 0;
}

int32_t CartoonImage(const LCartoonSettings& s, LProgressSink& sink, LImageBuffer& frame) {
  if (!UsableBgra(frame)) return 2;
  const int32_t w = frame.width, h = frame.height;
  LImageBuffer blurred, edges;
  LGaussianBoxKernel kernel;
  InitGaussianBoxKernel(kernel, -std::abs(s.blur), false);
  if (s.blur != 0) {
    const int32_t r = BlurFrame32(kernel, sink, blurred, frame);
    // Passes the blur's own result code on; the frame has not been written yet.
    if (r != 0) return r;
  } else if (!blurred.CopyFrom(frame) || !blurred.EnsureCpuMemory()) {
    return 2;
  }
  edges.Allocate(LImageFormat(kPixelBgra32, w, h));
  if (!edges.IsValid() || !blurred.EnsureCpuMemory()) return 2;
  SobelBgra(edges, blurred);
  if (sink.IsCancelled()) return 1;
  // Edge strength: the grey of the edge picture, dropped below the threshold.
  std::vector<uint8_t> edge(static_cast<size_t>(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* p = Row(edges, y);
    for (int32_t x = 0; x < w; ++x, p += 4) {
      // The weights add up to 256, so the grey stays in 0..255. With a threshold of 58, grey 57
      // becomes 0 and grey 58 is kept whole.
      const int32_t g = (76 * p[2] + 155 * p[1] + 25 * p[0]) >> 8;
      edge[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(g < s.edgeThreshold ? 0 : g);
    }
  }
  LColorPalette palette;
  LPaletteRequest request;
  // The palette has to be made before the loop below overwrites the frame. The request holds plain
  // pointers, so the frame and palette must outlive the call.
  request.source = &frame;
  request.maxColors = static_cast<uint64_t>(std::clamp(s.colours, 1, 256));
  request.ignoreTransparency = 1;
  request.palette = &palette;
  const int32_t r = GeneratePalette(sink, request);
  if (r != 0) return r;
  uint32_t last = PlatformTickCount();
  for (int32_t y = 0; y < h; ++y) {
    if (PlatformTickCount() - last >= kCancelCheckMs) {
      if (sink.IsCancelled()) return 1;
      last = PlatformTickCount();
    }
    uint8_t* p = Row(frame, y);
    for (int32_t x = 0; x < w; ++x, p += 4) {
      const LPaletteColor& c = palette.entries[palette.FindNearest(p[0], p[1], p[2])];
      const int32_t e = edge[static_cast<size_t>(y) * w + x];
      // A palette value of 200 under an edge of 58 becomes 142, and strong edges stop at black
      // instead of wrapping.
      p[0] = static_cast<uint8_t>(std::max(0, c.blue - e));
      p[1] = static_cast<uint8_t>(std::max(0, c.green - e));
      p[2] = static_cast<uint8_t>(std::max(0, c.red - e));
    }
  }
  return 0;
}
