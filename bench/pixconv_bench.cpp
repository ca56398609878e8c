// Pixel-format conversions at 1920 x 1080 on one thread, each against the
// same conversion in libswscale and, where it has one, libyuv.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}
#include <libyuv.h>

#include <cstring>

#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"

namespace {

// Runs ten pixel-format conversions through LImageBuffer::ConvertFrom, libswscale and libyuv on
// identical input. A Pair names one conversion in both our constants and FFmpeg's, and Images
// turns it into a filled source, an allocated destination and the plane pointers of both. Ours
// uses the buffers directly, while Swscale and Libyuv work on the plane pointers and strides. The
// macro at the end registers the three functions for each pair, so their results can be compared
// under one name.
constexpr int kW = 1920;
constexpr int kH = 1080;

// Both halves must describe the same byte layouts, or the libraries would be timed on different
// conversions.
struct Pair {
  int32_t source, destination;
  AVPixelFormat swsSource, swsDestination;
};

// A source of the format with every byte set, and a destination ready to write.
struct Images {
  LImageBuffer source, destination;
  LImagePlanes s, d;
  explicit Images(const Pair& p) {
    LImageFormat f;
    f.Set(p.source, kW, kH);
    source.Allocate(f);
    f.Set(p.destination, kW, kH);
    destination.Allocate(f);
    // The planes refer to memory inside the two buffers, so they are taken only after both have
    // been allocated.
    GetImagePlanes(s, source);
    GetImagePlanes(d, destination);
    // The fixed start value gives each of the three implementations the same source bytes for a
    // given pair.
    uint32_t x = 12345;
    // The loop ends at the first missing plane: packed formats fill one, NV12 two and I420 three.
    for (int k = 0; k < 3 && s.plane[k]; ++k) {
      // Planes after the first hold chroma and have their own row count. For 4:2:0 at 1080 lines
      // that is 540.
      int64_t rows = k == 0 ? s.height : s.chromaRows;
      for (int64_t y = 0; y < rows; ++y) {
        // The whole stride is filled, padding included, so no byte of a row is left unset.
        for (uint64_t i = 0; i < s.stride[k]; ++i) {
          x = x * 1664525u + 1013904223u;
          s.Row(k, y)[i] = static_cast<uint8_t>(x >> 24);
        }
      }
    }
  }
};

const Pair kI420ToBgra = {kPixelI420, kPixelBgra32, AV_PIX_FMT_YUV420P, AV_PIX_FMT_BGRA};
const Pair kBgraToI420 = {kPixelBgra32, kPixelI420, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P};
const Pair kNv12ToI420 = {kPixelNv12, kPixelI420, AV_PIX_FMT_NV12, AV_PIX_FMT_YUV420P};
// YUYV422 is FFmpeg's name for the YUY2 byte order, Y U Y V.
const Pair kYuy2ToI420 = {kPixelYuy2, kPixelI420, AV_PIX_FMT_YUYV422, AV_PIX_FMT_YUV420P};
const Pair kI420ToYuy2 = {kPixelI420, kPixelYuy2, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUYV422};
const Pair kBgraToRgba = {kPixelBgra32, kPixelRgba32, AV_PIX_FMT_BGRA, AV_PIX_FMT_RGBA};
const Pair kBgraToBgr24 = {kPixelBgra32, kPixelBgr24, AV_PIX_FMT_BGRA, AV_PIX_FMT_BGR24};
const Pair kBgraToRgb24 = {kPixelBgra32, kPixelRgb24, AV_PIX_FMT_BGRA, AV_PIX_FMT_RGB24};
const Pair kBgr24ToBgra = {kPixelBgr24, kPixelBgra32, AV_PIX_FMT_BGR24, AV_PIX_FMT_BGRA};
const Pair kRgb24ToBgra = {kPixelRgb24, kPixelBgra32, AV_PIX_FMT_RGB24, AV_PIX_FMT_BGRA};

void Ours(benchmark::State& state, Pair p) {
  Images im(p);
  for (auto _ : state) {
    bool ok = im.destination.ConvertFrom(im.source);
    benchmark::DoNotOptimize(ok);
    // A refused conversion is reported as an error, so its short time can't pass for a fast
    // result.
    if (!ok) state.SkipWithError("conversion refused");
  }
}

void Swscale(benchmark::State& state, Pair p) {
  av_log_set_level(AV_LOG_ERROR);
  Images im(p);
  // Source and destination have the same size, so no picture scaling is involved. The context is
  // created outside the loop, which keeps its setup out of the timing.
  SwsContext* ctx =
      sws_getContext(kW, kH, p.swsSource, kW, kH, p.swsDestination, SWS_POINT, nullptr, nullptr, nullptr);
  // swscale takes arrays of up to four planes. Planes that a packed format lacks are passed as
  // null.
  const uint8_t* in[4] = {im.s.plane[0], im.s.plane[1], im.s.plane[2], nullptr};
  int inStride[4] = {static_cast<int>(im.s.stride[0]), static_cast<int>(im.s.stride[1]),
                     static_cast<int>(im.s.stride[2]), 0};
  uint8_t* out[4] = {im.d.plane[0], im.d.plane[1], im.d.plane[2], nullptr};
  int outStride[4] = {static_cast<int>(im.d.stride[0]), static_cast<int>(im.d.stride[1]),
                      static_cast<int>(im.d.stride[2]), 0};
  for (auto _ : state) benchmark::DoNotOptimize(sws_scale(ctx, in, inStride, 0, kH, out, outStride));
  sws_freeContext(ctx);
}

// libyuv names bytes B, G, R, A "ARGB", R, G, B, A "ABGR", B, G, R "RGB24" and R, G, B "RAW".
void Libyuv(benchmark::State& state, Pair p) {
  Images im(p);
  const LImagePlanes& s = im.s;
  const LImagePlanes& d = im.d;
  auto st = [](const LImagePlanes& x, int k) { return static_cast<int>(x.stride[k]); };
  for (auto _ : state) {
    int r = -1;
    // The first two tests check both ends because I420 and BGRA occur in several pairs. After them
    // a single end is enough for the pairs listed above: BGRA to RGB24 fails the I420 test and is
    // caught later by its destination. A new pair such as NV12 to BGRA would be caught by the NV12
    // branch, so it needs its own test placed earlier.
    if (p.source == kPixelI420 && p.destination == kPixelBgra32) {
      r = libyuv::I420ToARGB(s.plane[0], st(s, 0), s.plane[1], st(s, 1), s.plane[2], st(s, 2), d.plane[0], st(d, 0),
                             kW, kH);
    } else if (p.source == kPixelBgra32 && p.destination == kPixelI420) {
      r = libyuv::ARGBToI420(s.plane[0], st(s, 0), d.plane[0], st(d, 0), d.plane[1], st(d, 1), d.plane[2], st(d, 2),
                             kW, kH);
    } else if (p.source == kPixelNv12) {
      r = libyuv::NV12ToI420(s.plane[0], st(s, 0), s.plane[1], st(s, 1), d.plane[0], st(d, 0), d.plane[1], st(d, 1),
                             d.plane[2], st(d, 2), kW, kH);
    } else if (p.source == kPixelYuy2) {
      r = libyuv::YUY2ToI420(s.plane[0], st(s, 0), d.plane[0], st(d, 0), d.plane[1], st(d, 1), d.plane[2], st(d, 2),
                             kW, kH);
    } else if (p.destination == kPixelYuy2) {
      r = libyuv::I420ToYUY2(s.plane[0], st(s, 0), s.plane[1], st(s, 1), s.plane[2], st(s, 2), d.plane[0], st(d, 0),
                             kW, kH);
    } else if (p.destination == kPixelRgba32) {
      r = libyuv::ARGBToABGR(s.plane[0], st(s, 0), d.plane[0], st(d, 0), kW, kH);
    } else if (p.destination == kPixelBgr24) {
      r = libyuv::ARGBToRGB24(s.plane[0], st(s, 0), d.plane[0], st(d, 0), kW, kH);
    } else if (p.destination == kPixelRgb24) {
      r = libyuv::ARGBToRAW(s.plane[0], st(s, 0), d.plane[0], st(d, 0), kW, kH);
    } else if (p.source == kPixelBgr24) {
      r = libyuv::RGB24ToARGB(s.plane[0], st(s, 0), d.plane[0], st(d, 0), kW, kH);
    } else if (p.source == kPixelRgb24) {
      r = libyuv::RAWToARGB(s.plane[0], st(s, 0), d.plane[0], st(d, 0), kW, kH);
    }
    // r stays -1 when no branch matches, and passing it on keeps the call's result in use.
    benchmark::DoNotOptimize(r);
  }
}

// The name becomes part of the benchmark's title, as in Ours/I420ToBgra32, and the pair is passed
// as the second argument.
#define RODUVIDO_PIXCONV_BENCH(name, pair)                     \
  BENCHMARK_CAPTURE(Ours, name, pair)->Unit(benchmark::kMicrosecond);    \
  BENCHMARK_CAPTURE(Swscale, name, pair)->Unit(benchmark::kMicrosecond); \
  BENCHMARK_CAPTURE(Libyuv, name, pair)->Unit(benchmark::kMicrosecond);

// Ten pairs with three functions each give 30 benchmarks.
RODUVIDO_PIXCONV_BENCH(I420ToBgra32, kI420ToBgra)
RODUVIDO_PIXCONV_BENCH(Bgra32ToI420, kBgraToI420)
RODUVIDO_PIXCONV_BENCH(Nv12ToI420, kNv12ToI420)
RODUVIDO_PIXCONV_BENCH(Yuy2ToI420, kYuy2ToI420)
RODUVIDO_PIXCONV_BENCH(I420ToYuy2, kI420ToYuy2)
RODUVIDO_PIXCONV_BENCH(Bgra32ToRgba32, kBgraToRgba)
RODUVIDO_PIXCONV_BENCH(Bgra32ToBgr24, kBgraToBgr24)
RODUVIDO_PIXCONV_BENCH(Bgra32ToRgb24, kBgraToRgb24)
RODUVIDO_PIXCONV_BENCH(Bgr24ToBgra32, kBgr24ToBgra)
RODUVIDO_PIXCONV_BENCH(Rgb24ToBgra32, kRgb24ToBgra)

}  // namespace
