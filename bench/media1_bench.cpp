// The fast I420 scaler against libyuv's bilinear I420Scale, and whole-frame
// I420 quarter turns against libyuv's I420Rotate, at 1920 x 1080 on one
// thread.
#include <benchmark/benchmark.h>
#include <libyuv.h>

#include "base/threads/SilentProgressSink.h"
#include "frame/FastI420Scaler.h"
#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "frame/QuarterTurn.h"

namespace {

// Each operation runs on pictures filled with pseudo-random bytes, once through this program's
// frame code and once through libyuv, with the same sizes or angles. Source and destination are
// allocated and filled before the timed loop, so neither allocation nor first access to the memory
// is counted. Sizes and angles come from the benchmark arguments, and both sides of a pair are
// registered with the same set.
constexpr int kW = 1920;
constexpr int kH = 1080;

// An I420 picture with every byte set, and its planes.
struct Picture {
  LImageBuffer image;
  LImagePlanes p;
  Picture(int w, int h) {
    image.Allocate(LImageFormat(kPixelI420, w, h));
    // The planes can be asked for only after the allocation, since they describe the memory of
    // this image.
    GetImagePlanes(p, image);
    uint32_t x = 12345;
    for (int k = 0; k < 3; ++k) {
      // Plane 0 is luma and has the full height; the two chroma planes have their own row count.
      int64_t rows = k == 0 ? p.height : p.chromaRows;
      for (int64_t y = 0; y < rows; ++y) {
        // Fills the whole stride, including bytes beyond the visible width, so no byte of a row is
        // left unset.
        for (uint64_t i = 0; i < p.stride[k]; ++i) {
          // A simple generator that wraps at 32 bits. The top byte is taken because the low bits
          // of such a sequence repeat quickly. The start value is fixed, so each run sees the same
          // picture.
          x = x * 1664525u + 1013904223u;
          p.Row(k, y)[i] = static_cast<uint8_t>(x >> 24);
        }
      }
    }
  }
  // libyuv takes strides as int, so the unsigned 64-bit value is narrowed here.
  int Stride(int k) const { return static_cast<int>(p.stride[k]); }
};

// Sizes: the source, then the destination.
void ScaleOurs(benchmark::State& state) {
  Picture source(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Picture dst(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  for (auto _ : state) benchmark::DoNotOptimize(ScaleI420Fast(dst.image, source.image));
}

void ScaleLibyuv(benchmark::State& state) {
  Picture s(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  Picture d(static_cast<int>(state.range(2)), static_cast<int>(state.range(3)));
  for (auto _ : state) {
    // libyuv takes each plane with its stride, then the size, first for the source and then for
    // the destination.
    benchmark::DoNotOptimize(libyuv::I420Scale(s.p.plane[0], s.Stride(0), s.p.plane[1], s.Stride(1), s.p.plane[2],
                                               s.Stride(2), static_cast<int>(s.p.width), static_cast<int>(s.p.height),
                                               d.p.plane[0], d.Stride(0), d.p.plane[1], d.Stride(1), d.p.plane[2],
                                               d.Stride(2), static_cast<int>(d.p.width),
                                               static_cast<int>(d.p.height), libyuv::kFilterBilinear));
  }
}

void TurnOurs(benchmark::State& state) {
  int angle = static_cast<int>(state.range(0));
  // A half turn keeps 1920 x 1080, while 90 and 270 degrees swap the sides to 1080 x 1920.
  int tw = angle == 180 ? kW : kH, th = angle == 180 ? kH : kW;
  Picture source(kW, kH), dst(tw, th);
  LSilentProgressSink silent;
  LRotateCrop turn;
  turn.angle = angle;
  // Right and bottom are set to the size of the turned picture, so the crop takes in the whole
  // frame and nothing is cut away.
  turn.right = tw;
  turn.bottom = th;
  for (auto _ : state) benchmark::DoNotOptimize(turn.RotateCropYuvImage(silent, dst.image, source.image));
}

void TurnLibyuv(benchmark::State& state) {
  int angle = static_cast<int>(state.range(0));
  int tw = angle == 180 ? kW : kH, th = angle == 180 ? kH : kW;
  Picture s(kW, kH), d(tw, th);
  auto mode = angle == 90 ? libyuv::kRotate90 : angle == 180 ? libyuv::kRotate180 : libyuv::kRotate270;
  for (auto _ : state) {
    // The size passed here is that of the source, before the turn; libyuv works out the turned
    // size from the mode.
    benchmark::DoNotOptimize(libyuv::I420Rotate(s.p.plane[0], s.Stride(0), s.p.plane[1], s.Stride(1), s.p.plane[2],
                                                s.Stride(2), d.p.plane[0], d.Stride(0), d.p.plane[1], d.Stride(1),
                                                d.p.plane[2], d.Stride(2), kW, kH, mode));
  }
}

void ScaleSizes(benchmark::internal::Benchmark* b) {
  // The order is source width and height, then destination width and height, as the scale
  // functions read them. The steps are 1.5 times smaller, 3 times smaller and 1.5 times larger, so
  // both directions are covered.
  b->Args({kW, kH, 1280, 720});  // 1080p to 720p
  b->Args({kW, kH, 640, 360});   // preview size
  b->Args({1280, 720, kW, kH});  // 720p up to 1080p
  b->Unit(benchmark::kMicrosecond);
}

BENCHMARK(ScaleOurs)->Apply(ScaleSizes);
BENCHMARK(ScaleLibyuv)->Apply(ScaleSizes);
// Each angle is registered as a separate run, and the functions read it as range(0).
BENCHMARK(TurnOurs)->Arg(90)->Arg(180)->Arg(270)->Unit(benchmark::kMicrosecond);
BENCHMARK(TurnLibyuv)->Arg(90)->Arg(180)->Arg(270)->Unit(benchmark::kMicrosecond);

}  // namespace
