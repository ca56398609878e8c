// Laying one 1080p BGRA picture over another and turning it, beside the
// libraries that do the same: CompositeImageRect and AlphaBlendImageRect
// against pixman's OVER, and the whole-frame quarter turns against libyuv's
// ARGBRotate. One thread each.
#include <benchmark/benchmark.h>
#include <libyuv.h>
#include <pixman.h>

#include <random>
#include <vector>

#include "frame/ImageBlend.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "frame/QuarterTurn.h"

namespace {

// Times full-frame blends and turns of seeded noise, one benchmark function for each routine. The
// buffers are allocated and filled before the timing loop, so the loop holds just the call under
// test and a memory barrier. Rival routines get the same seeds, hence the same pixels: 1 and 2 for
// the blends, 3 for the turns. The seeds and sizes must stay equal across a pair, or the two times
// no longer compare.
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

// Noise with every alpha from 0 to 255, so each blend path is taken.
void Noise(LImageBuffer& image, uint32_t seed) {
  // Allocation has to come first, since both the bits pointer and the stride are read from the
  // allocated image.
  image.Allocate(LImageFormat(kPixelBgra32, kWidth, kHeight));
  std::mt19937 random(seed);
  uint8_t* bits = image.GetBits();
  // Rows are addressed through the stride, which may exceed the 7680 bytes of pixels in a row;
  // padding bytes are left unwritten. The cast keeps the low 8 bits of each draw.
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth * 4; ++x) bits[y * image.stride0 + x] = static_cast<uint8_t>(random());
}

void BM_CompositeOurs(benchmark::State& state) {
  LImageBuffer source, destination;
  Noise(source, 1);
  Noise(destination, 2);
  for (auto _ : state) {
    CompositeImageRect(source, destination, 0, 0, 0, 0, kWidth, kHeight);
    // Makes the compiler assume that memory is read here, so the pixel writes cannot be dropped as
    // unused.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CompositeOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AlphaBlendOurs(benchmark::State& state) {
  LImageBuffer source, destination;
  Noise(source, 1);
  Noise(destination, 2);
  for (auto _ : state) {
    AlphaBlendImageRect(source, destination, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AlphaBlendOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BlendRowOverOurs(benchmark::State& state) {
  LImageBuffer source, destination;
  Noise(source, 1);
  Noise(destination, 2);
  for (auto _ : state) {
    // The destination comes before the source here, in the pointers and again in the strides, the
    // reverse of the two rectangle calls above.
    BlendImageOver(destination.GetBits(), source.GetBits(), kWidth, kHeight, destination.stride0, source.stride0, 0,
                   0);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BlendRowOverOurs)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PixmanOver(benchmark::State& state) {
  LImageBuffer source, destination;
  Noise(source, 1);
  Noise(destination, 2);
  // On a little-endian machine a8r8g8b8 lies in memory as B, G, R, A, matching the buffers. Pixman
  // takes the stride in bytes and borrows the pixels without owning them, so both buffers must
  // outlive the two images.
  pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                               reinterpret_cast<uint32_t*>(source.GetBits()),
                                               static_cast<int>(source.stride0));
  pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight,
                                               reinterpret_cast<uint32_t*>(destination.GetBits()),
                                               static_cast<int>(destination.stride0));
  for (auto _ : state) {
    // With no mask, the source's own alpha alone weighs the blend. The result is written into d,
    // so each pass blends over the outcome of the pass before.
    pixman_image_composite32(PIXMAN_OP_OVER, s, nullptr, d, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    benchmark::ClobberMemory();
  }
  pixman_image_unref(s);
  pixman_image_unref(d);
}
BENCHMARK(BM_PixmanOver)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurnBgraOurs(benchmark::State& state) {
  const int32_t angle = static_cast<int32_t>(state.range(0));
  LImageBuffer source, turned;
  Noise(source, 3);
  const bool quarter = angle != 180;
  // A quarter turn swaps the sides: 90 and 270 give 1080 x 1920, while 180 keeps 1920 x 1080.
  const int32_t w = quarter ? kHeight : kWidth, h = quarter ? kWidth : kHeight;
  turned.Allocate(LImageFormat(kPixelBgra32, w, h));
  LRotateCrop turn;
  turn.angle = angle;
  // The rectangle is measured in the turned picture, so it takes w and h and not the source's
  // sides.
  turn.right = w;
  turn.bottom = h;
  const uint8_t fill[4] = {0, 0, 0, 0};
  // The plane's fields run bits, width, stride, height; the height comes after the stride.
  const LTurnPlane from{source.GetBits(), kWidth, static_cast<int64_t>(source.stride0), kHeight};
  const LTurnPlane to{turned.GetBits(), w, static_cast<int64_t>(turned.stride0), h};
  for (auto _ : state) {
    // SkipWithError marks the run as failed but does not leave the loop.
    if (!turn.RotateCropPlane(to, from, turn.Rect(), 4, fill)) state.SkipWithError("the turn was refused");
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TurnBgraOurs)->Arg(90)->Arg(180)->Arg(270)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TurnArgbLibyuv(benchmark::State& state) {
  const int32_t angle = static_cast<int32_t>(state.range(0));
  LImageBuffer source, turned;
  Noise(source, 3);
  const bool quarter = angle != 180;
  const int32_t w = quarter ? kHeight : kWidth, h = quarter ? kWidth : kHeight;
  turned.Allocate(LImageFormat(kPixelBgra32, w, h));
  // An angle other than 90 or 180 falls through to kRotate270, so a new Arg needs its own case
  // here.
  const auto mode = angle == 90 ? libyuv::kRotate90 : angle == 180 ? libyuv::kRotate180 : libyuv::kRotate270;
  for (auto _ : state) {
    // The width and height are those of the source, before the turn; libyuv writes the swapped
    // shape for quarter turns by itself.
    libyuv::ARGBRotate(source.GetBits(), static_cast<int>(source.stride0), turned.GetBits(),
                       static_cast<int>(turned.stride0), kWidth, kHeight, mode);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TurnArgbLibyuv)->Arg(90)->Arg(180)->Arg(270)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
