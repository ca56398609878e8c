/*
 * Recolours images pixel by pixel on the CPU. Saturation and the greyings check the frame and pass
 * a row function to ForEachRow, which handles progress and cancelling for them; two-tone goes
 * through a pixel cursor and the channel matrix has its own row loop. Except for InvertImage,
 * which writes to a destination, the image routines work in place, so a cancelled run leaves the
 * pixels already handled changed.
 */
#include "image/kernels/ColourKernels.h"

#include <algorithm>
#include <cmath>

#include "base/threads/ProgressSink.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelCursor.h"
#include "frame/PixelFormat.h"
#include "platform/Clock.h"

namespace {

constexpr uint32_t kCancelCheckMs = 50;

// Has to succeed before GetBits is used, as it also asks for the pixels to be in CPU memory.
bool UsableBgra(LImageBuffer& frame) {
  return frame.IsValid() && frame.format == kPixelBgra32 && frame.EnsureCpuMemory();
}

// Calls op(row pointer) on every row, with progress each tenth of the rows
// and the cancel query at most every 50 ms; 1 when cancelled.
template <typename Op>
int32_t ForEachRow(LImageBuffer& frame, LProgressSink* sink, Op op) {
  uint8_t* bits = frame.GetBits();
  // At least 1, or a frame of under ten rows would divide by zero below. With 25 rows the step is
  // 2, so progress comes after rows 2, 4 and so on to 24.
  const int32_t tenth = std::max(1, frame.height / 10);
  uint32_t last = PlatformTickCount();
  for (int32_t y = 0; y < frame.height; ++y) {
    // A null sink skips the clock, the cancel query and the progress, and the result is then
    // always 0.
    if (sink && PlatformTickCount() - last >= kCancelCheckMs) {
      if (sink->IsCancelled()) return 1;
      last = PlatformTickCount();
    }
    op(bits + static_cast<uint64_t>(y) * frame.stride0);
    if (sink && (y + 1) % tenth == 0) sink->SetProgress(static_cast<double>(y + 1) / frame.height);
  }
  return 0;
}

}  // namespace

void InvertImage(LImageBuffer& destination, const LImageBuffer& source) {
  auto& src = const_cast<LImageBuffer&>(source);
  if (!src.IsValid() || !destination.IsValid() || src.width != destination.width ||
      src.height != destination.height || src.format != kPixelBgra32 || destination.format != kPixelBgra32 ||
      !src.EnsureCpuMemory() || !destination.EnsureCpuMemory())
    return;
  const uint8_t* sbits = src.GetBits();
  uint8_t* dbits = destination.GetBits();
  for (int32_t y = 0; y < src.height; ++y) {
    const uint32_t* s = reinterpret_cast<const uint32_t*>(sbits + static_cast<uint64_t>(y) * src.stride0);
    uint32_t* d = reinterpret_cast<uint32_t*>(dbits + static_cast<uint64_t>(y) * destination.stride0);
    // Flips the low three bytes, which are B, G and R in little-endian memory: 0x80102030 becomes
    // 0x80EFDFCF.
    for (int32_t x = 0; x < src.width; ++x) d[x] = s[x] ^ 0x00FFFFFFu;
  }
}

int32_t TwoToneImage(const LTwoToneSettings& settings, LProgressSink& sink, LImageBuffer& frame) {
  if (!frame.IsValid()) return 2;
  LPixelCursor cursor;
  InitPixelReadWriteCursor(cursor, frame, 0);
  // A cursor without pixels is treated as an unusable frame.
  if (cursor.count == 0) return 2;
  const uint8_t one[4] = {settings.blue1, settings.green1, settings.red1, 0};
  const uint8_t two[4] = {settings.blue2, settings.green2, settings.red2, 0};
  uint32_t last = PlatformTickCount();
  for (; !cursor.Done(); cursor.Next()) {
    // The clock is read only once per 65536 pixels, to keep its cost out of the inner loop.
    if ((cursor.index & 0xFFFF) == 0 && PlatformTickCount() - last >= kCancelCheckMs) {
      if (sink.IsCancelled()) return 1;
      last = PlatformTickCount();
    }
    uint8_t c[4];
    cursor.Read(c);
    // The weights sum to 1024, so white stays 255 after the shift; the 512 rounds to nearest.
    const uint32_t luma = (306u * c[2] + 601u * c[1] + 117u * c[0] + 512u) >> 10;
    // A luma equal to the threshold takes colour one.
    const uint8_t* to = settings.threshold < luma ? two : one;
    c[0] = to[0];
    c[1] = to[1];
    c[2] = to[2];
    // c[3] still holds the alpha that was read, so writing all four bytes back preserves it.
    cursor.Write(c);
  }
  return 0;
}

void SaturatePixel(const uint8_t in[3], uint8_t out[3], double factor) {
  // A grey pixel equals its own mean, so no factor can change it and the arithmetic is skipped.
  const int32_t lo = std::min({in[0], in[1], in[2]}), hi = std::max({in[0], in[1], in[2]});
  if (lo == hi) {
    out[0] = in[0], out[1] = in[1], out[2] = in[2];
    return;
  }
  // With 50, 100, 150 and factor 2 the mean is 100 and the results are 0, 100 and 200. The mean is
  // taken before any write and each output reads only its own input, so in and out may be the same
  // pixel.
  const int32_t m = (in[0] + in[1] + in[2]) / 3;
  for (int c = 0; c < 3; ++c) {
    const double v = std::trunc((in[c] - m) * factor + m + 0.5);
    out[c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
  }
}

int32_t SaturateImage(LProgressSink& sink, LImageBuffer& frame, double factor) {
  if (!UsableBgra(frame)) return 2;
  sink.SetProgress(0);
  const int32_t w = frame.width;
  return ForEachRow(frame, &sink, [&](uint8_t* p) {
    for (int32_t x = 0; x < w; ++x, p += 4) SaturatePixel(p, p, factor);
  });
}

int32_t GreyscaleBgr24(LImageBuffer& picture, LProgressSink& sink) {
  if (!picture.IsValid() || picture.format != kPixelBgr24 || !picture.EnsureCpuMemory()) return 2;
  sink.SetProgress(0);
  const int32_t w = picture.width;
  return ForEachRow(picture, &sink, [w](uint8_t* p) {
    // The weights sum to 256, so white stays 255. The whole sum is evaluated before the first byte
    // is stored, which makes working in place possible.
    for (int32_t x = 0; x < w; ++x, p += 3) p[0] = p[1] = p[2] = static_cast<uint8_t>((76 * p[2] + 155 * p[1] + 25 * p[0]) >> 8);
  });
}

// Without a sink it cannot be cancelled, so it returns only 0 or 2.
int32_t GreyFramePlain(LImageBuffer& frame) {
  if (!UsableBgra(frame)) return 2;
  const int32_t w = frame.width;
  return ForEachRow(frame, nullptr, [w](uint8_t* p) {
    for (int32_t x = 0; x < w; ++x, p += 4) p[0] = p[1] = p[2] = static_cast<uint8_t>((25 * p[0] + 155 * p[1] + 76 * p[2]) >> 8);
  });
}

int32_t GreyFrameWeighted(LImageBuffer& frame, LProgressSink& sink) {
  if (!UsableBgra(frame)) return 2;
  sink.SetProgress(0);
  // Asked here because ForEachRow makes its first query only after 50 ms, which a small frame may
  // never reach.
  if (sink.IsCancelled()) return 1;
  const int32_t w = frame.width;
  return ForEachRow(frame, &sink, [w](uint8_t* p) {
    for (int32_t x = 0; x < w; ++x, p += 4) p[0] = p[1] = p[2] = static_cast<uint8_t>((155 * p[1] + 25 * p[0] + 76 * p[2]) >> 8);
  });
}

void ApplyChannelMatrix(const LChannelMatrix& matrix, LProgressSink& sink, LImageBuffer& frame) {
  if (frame.format != kPixelBgra32) return;
  sink.SetProgress(0);
  // Temperature only switches the matrix on; the arithmetic uses the weights alone.
  if (matrix.temperature == 0) {
    sink.SetProgress(1);
    return;
  }
  if (!UsableBgra(frame)) return;
  const uint8_t* m = matrix.weights;
  uint8_t* bits = frame.GetBits();
  for (int32_t y = 0; y < frame.height; ++y) {
    uint8_t* p = bits + static_cast<uint64_t>(y) * frame.stride0;
    for (int32_t x = 0; x < frame.width; ++x, p += 4) {
      // Each output needs all three inputs, so they are copied before any is overwritten.
      const uint32_t r = p[2], g = p[1], b = p[0];
      // A weight of 128 halves a channel: 128 * 200 >> 8 = 100. Three large weights can sum to 762
      // after the shift, hence the limit.
      p[2] = static_cast<uint8_t>(std::min<uint32_t>((m[0] * r + m[3] * g + m[6] * b) >> 8, 255));
      p[1] = static_cast<uint8_t>(std::min<uint32_t>((m[1] * r + m[4] * g + m[7] * b) >> 8, 255));
      p[0] = static_cast<uint8_t>(std::min<uint32_t>((m[2] * r + m[5] * g + m[8] * b) >> 8, 255));
    }
    // Nothing is returned, so a caller that must know about cancelling has to ask the sink itself.
    if (sink.IsCancelled()) return;
    sink.SetProgress(static_cast<double>(y + 1) / frame.height);
  }
}

void BuildColorAdjustTable(int32_t brightness, int32_t contrast, double gamma, uint8_t table[256]) {
  // The factor is applied squared below: contrast 100 stretches distances from mid-grey by 4, 0
  // leaves them, and -100 flattens everything to mid-grey.
  const double k = (contrast + 100) * 0.01;
  for (int32_t i = 0; i < 256; ++i) {
    const double b = std::clamp(i + brightness, 0, 255) / 255.0;
    const double v = std::clamp(((b - 0.5) * k * k + 0.5) * 255.0, 0.0, 255.0);
    // Gamma must not be 0. Values above 1 brighten the middle and leave both ends fixed: with
    // gamma 2, 64 becomes 128.
    const double e = std::trunc(std::pow(v / 255.0, 1.0 / gamma) * 255.0 + 0.5);
    table[i] = static_cast<uint8_t>(std::min(255.0, e));
  }
}
