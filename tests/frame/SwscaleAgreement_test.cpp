// The conversions agree with libswscale, the reference implementation of
// the same BT.601 conversions, within the rounding of their integer
// matrices: a few steps for the 1/32 coefficients, one or two for 1/1024,
// one for RGB to YUV and range changes, exact where nothing is computed.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdlib>

#include "ConversionTestSupport.h"
#include "frame/PixelConversionTable.h"

using namespace conversion_test;

namespace {

constexpr int kW = 64;
constexpr int kH = 48;

AVPixelFormat SwsFormatOf(int32_t format) {
  switch (format) {
    case kPixelBgra32: return AV_PIX_FMT_BGRA;
    case kPixelBgr24: return AV_PIX_FMT_BGR24;
    case kPixelRgba32: return AV_PIX_FMT_RGBA;
    case kPixelRgb24: return AV_PIX_FMT_RGB24;
    case kPixelYuy2: return AV_PIX_FMT_YUYV422;
    case kPixelI420: return AV_PIX_FMT_YUV420P;
    case kPixelI420Full: return AV_PIX_FMT_YUVJ420P;
    case kPixelNv12: return AV_PIX_FMT_NV12;
    default: return AV_PIX_FMT_NONE;
  }
}

// The reference result: source converted by libswscale into a buffer of the
// destination's format, BT.601 with each side's own range.
bool Reference(const LImageBuffer& source, LImageBuffer& result, int32_t destinationFormat) {
  av_log_set_level(AV_LOG_ERROR);  // full range is named by the deprecated YUVJ format
  Allocate(result, destinationFormat, source.width, source.height);
  LImagePlanes s, d;
  if (!GetImagePlanesForRead(s, source) || !GetImagePlanes(d, result)) return false;
  SwsContext* ctx = sws_getContext(source.width, source.height, SwsFormatOf(source.format), result.width,
                                   result.height, SwsFormatOf(destinationFormat),
                                   SWS_POINT | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
  if (!ctx) return false;
  const uint8_t* in[4] = {s.plane[0], s.plane[1], s.plane[2], nullptr};
  int inStride[4] = {static_cast<int>(s.stride[0]), static_cast<int>(s.stride[1]), static_cast<int>(s.stride[2]), 0};
  uint8_t* out[4] = {d.plane[0], d.plane[1], d.plane[2], nullptr};
  int outStride[4] = {static_cast<int>(d.stride[0]), static_cast<int>(d.stride[1]), static_cast<int>(d.stride[2]), 0};
  int rows = sws_scale(ctx, in, inStride, 0, source.height, out, outStride);
  sws_freeContext(ctx);
  return rows == source.height;
}

// Pictures of 8 x 8 tiles of one colour each, enumerating luma and chroma
// (YUV) or red, green and blue levels (RGB). Only tile interiors are
// compared, where neither side's chroma siting or filter reach matters and
// only the arithmetic differs.
constexpr int kTile = 8;

void MakeTiles(LImageBuffer& b, int32_t format) {
  Allocate(b, format, kW, kH);
  const int tilesPerRow = kW / kTile;
  if (format == kPixelBgra32) {
    const int levels[5] = {0, 64, 128, 192, 255};
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        int t = (y / kTile) * tilesPerRow + x / kTile;
        uint8_t* px = Pixel(b, x, y);
        px[0] = static_cast<uint8_t>(levels[(t / 25) % 5]);
        px[1] = static_cast<uint8_t>(levels[(t / 5) % 5]);
        px[2] = static_cast<uint8_t>(levels[t % 5]);
        px[3] = 255;
      }
    }
    return;
  }
  // YUV tiles: luma beyond the limited range too (clamping), chroma on a grid.
  const int lumas[8] = {0, 16, 60, 100, 140, 180, 235, 255};
  const int chromas[4] = {16, 90, 166, 240};
  LImageBuffer i420;
  Allocate(i420, kPixelI420, kW, kH);
  LImagePlanes q;
  ASSERT_TRUE(GetImagePlanes(q, i420));
  for (int y = 0; y < kH; ++y) {
    for (int x = 0; x < kW; ++x) {
      int t = (y / kTile) * tilesPerRow + x / kTile;
      q.Row(0, y)[x] = static_cast<uint8_t>(lumas[t % 8]);
      q.Row(1, y / 2)[x / 2] = static_cast<uint8_t>(chromas[(t / 8) % 4]);
      q.Row(2, y / 2)[x / 2] = static_cast<uint8_t>(chromas[(t / 32) % 4]);
    }
  }
  if (format == kPixelI420Full) i420.format = kPixelI420Full;  // the same samples, read as full range
  ASSERT_TRUE(b.ConvertFrom(i420));
}

bool Interior(int x, int y, int tile) {
  int tx = x % tile, ty = y % tile;
  return tx >= tile / 4 && tx < tile - tile / 4 && ty >= tile / 4 && ty < tile - tile / 4;
}

// The largest difference over the tile interiors of every plane.
int MaxDifference(const LImageBuffer& a, const LImageBuffer& b) {
  LImagePlanes p, q;
  EXPECT_TRUE(GetImagePlanesForRead(p, a));
  EXPECT_TRUE(GetImagePlanesForRead(q, b));
  int worst = 0;
  auto compare = [&](int plane, int64_t w, int64_t h, int bytesPerSample, int tile) {
    for (int64_t y = 0; y < h; ++y) {
      for (int64_t x = 0; x < w; ++x) {
        if (!Interior(static_cast<int>(x), static_cast<int>(y), tile)) continue;
        for (int k = 0; k < bytesPerSample; ++k) {
          int d = std::abs(p.Row(plane, y)[x * bytesPerSample + k] - q.Row(plane, y)[x * bytesPerSample + k]);
          worst = std::max(worst, d);
        }
      }
    }
  };
  if (IsPlanarPixelFormat(a.format)) {
    compare(0, a.width, a.height, 1, kTile);
    compare(1, p.chromaWidth, p.chromaRows, 1, kTile / 2);
    compare(2, p.chromaWidth, p.chromaRows, 1, kTile / 2);
  } else if (a.format == kPixelYuy2) {
    compare(0, a.width / 2, a.height, 4, kTile / 2);
  } else {
    compare(0, a.width, a.height, BytesPerPixel(a.format), kTile);
  }
  return worst;
}

struct AgreementCase {
  int32_t source, destination;
  int tolerance;
};

}  // namespace

TEST(SwscaleAgreement, ConversionsAgreeWithinTheirRounding) {
  const AgreementCase cases[] = {
      // Steps of 1/32: 37/32 for 1.164 alone is 1.8 short at white, 65/32 for
      // 2.018 another 1.6 at the chroma extremes, plus rounding.
      {kPixelI420, kPixelBgra32, 4},
      {kPixelI420Full, kPixelBgra32, 4},
      // Steps of 1/1024 are within one of exact BT.601; libswscale's own
      // table-based RGB output is within one of it as well.
      {kPixelI420, kPixelBgr24, 2},
      {kPixelI420Full, kPixelBgr24, 2},
      {kPixelYuy2, kPixelBgra32, 2},
      {kPixelBgra32, kPixelI420, 1},
      {kPixelBgra32, kPixelI420Full, 1},
      {kPixelBgra32, kPixelYuy2, 1},
      {kPixelI420, kPixelI420Full, 1},
      {kPixelI420Full, kPixelI420, 1},
      {kPixelI420, kPixelYuy2, 0},  // copies
      {kPixelNv12, kPixelI420, 0},
      {kPixelBgra32, kPixelRgba32, 0},
      {kPixelBgra32, kPixelBgr24, 0},
      {kPixelBgra32, kPixelRgb24, 0},
  };
  for (const AgreementCase& c : cases) {
    LImageBuffer source, ours, reference;
    MakeTiles(source, c.source);
    Allocate(ours, c.destination, kW, kH);
    ASSERT_TRUE(ours.ConvertFrom(source)) << c.source << " -> " << c.destination;
    ASSERT_TRUE(Reference(source, reference, c.destination)) << c.source << " -> " << c.destination;
    int worst = MaxDifference(ours, reference);
    EXPECT_LE(worst, c.tolerance) << c.source << " -> " << c.destination;
  }
}
