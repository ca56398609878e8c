// The image geometry front against its references: planar cubic 1080p to
// 720p against libswscale's SWS_BICUBIC, and the BGRA32 bilinear scaler
// against libyuv's ARGBScale with bilinear filtering.
#include <benchmark/benchmark.h>
#include <libyuv.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>

#include "frame/BilinearScaler.h"
#include "frame/ImageBuffer.h"
#include "frame/ImagePlanes.h"
#include "frame/PlanarResampler.h"

namespace {

// Times the project's scalers and their library counterparts on the same synthetic picture: planar
// cubic at two output sizes, and packed BGRA bilinear at one. Fill allocates a source and writes a
// repeating byte ramp into it before each timing loop, so only the scaling inside the loop is
// measured. The library versions take plane pointers and strides out of the same LImageBuffer type
// that the project's scalers receive whole. Each pass ends with ClobberMemory, which stops the
// compiler from treating the output pixels as unused.
void Fill(LImageBuffer& b, int32_t format, int w, int h) {
  b.AllocateAligned(LImageFormat(format, w, h));
  LImagePlanes p;
  GetImagePlanes(p, b);
  // The loop stops at the first null plane, so packed and planar formats share this code.
  for (int k = 0; k < 3 && p.plane[k]; ++k) {
    int64_t rows = k ? p.chromaRows : p.height;
    // Runs over the whole stride, so row padding is filled too. The value wraps at 256: x = 40, y
    // = 10 gives 280 + 30 = 310, stored as 54.
    for (int64_t y = 0; y < rows; ++y)
      for (uint64_t x = 0; x < p.stride[k]; ++x) p.Row(k, y)[x] = static_cast<uint8_t>(x * 7 + y * 3);
  }
}

void BM_PlanarCubic1080To720(benchmark::State& state) {
  LImageBuffer source, destination;
  Fill(source, kPixelI420, 1920, 1080);
  destination.AllocateAligned(LImageFormat(kPixelI420, 1280, 720));
  for (auto _ : state) {
    ScaleImagePlanar(destination, source);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlanarCubic1080To720)->Unit(benchmark::kMillisecond);

void BM_SwscaleBicubic1080To720(benchmark::State& state) {
  LImageBuffer source, destination;
  Fill(source, kPixelI420, 1920, 1080);
  destination.AllocateAligned(LImageFormat(kPixelI420, 1280, 720));
  LImagePlanes s, d;
  GetImagePlanes(s, source);
  GetImagePlanes(d, destination);
  // The context holds the prepared filter tables; creating it before the loop keeps that set-up
  // out of the timing.
  SwsContext* c = sws_getContext(1920, 1080, AV_PIX_FMT_YUV420P, 1280, 720, AV_PIX_FMT_YUV420P, SWS_BICUBIC,
                                 nullptr, nullptr, nullptr);
  const uint8_t* sp[3] = {s.plane[0], s.plane[1], s.plane[2]};
  // swscale takes int strides, so they are narrowed once here, outside the timed loop.
  int ss[3] = {int(s.stride[0]), int(s.stride[1]), int(s.stride[2])};
  int ds[3] = {int(d.stride[0]), int(d.stride[1]), int(d.stride[2])};
  for (auto _ : state) {
    sws_scale(c, sp, ss, 0, 1080, d.plane, ds);
    benchmark::ClobberMemory();
  }
  sws_freeContext(c);
}
BENCHMARK(BM_SwscaleBicubic1080To720)->Unit(benchmark::kMillisecond);

void BM_BilinearBgra1080To720(benchmark::State& state) {
  LImageBuffer source, destination;
  Fill(source, kPixelBgra32, 1920, 1080);
  for (auto _ : state) {
    // The size is passed as arguments and the destination starts unallocated, so whatever
    // allocation the call does is timed. The libyuv benchmark allocates its destination
    // beforehand.
    ScaleImageBilinear(destination, source, 1280, 720);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_BilinearBgra1080To720)->Unit(benchmark::kMillisecond);

void BM_LibyuvArgbScale1080To720(benchmark::State& state) {
  LImageBuffer source, destination;
  Fill(source, kPixelBgra32, 1920, 1080);
  destination.AllocateAligned(LImageFormat(kPixelBgra32, 1280, 720));
  LImagePlanes s, d;
  GetImagePlanes(s, source);
  GetImagePlanes(d, destination);
  for (auto _ : state) {
    // libyuv names ARGB by little-endian word, which is B, G, R, A in memory, so the BGRA32 plane
    // goes in unconverted.
    libyuv::ARGBScale(s.plane[0], int(s.stride[0]), 1920, 1080, d.plane[0], int(d.stride[0]), 1280, 720,
                      libyuv::kFilterBilinear);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LibyuvArgbScale1080To720)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

void BM_PlanarCubic1080ToThumbnail(benchmark::State& state) {
  LImageBuffer source, destination;
  Fill(source, kPixelI420, 1920, 1080);
  destination.AllocateAligned(LImageFormat(kPixelI420, 320, 180));
  for (auto _ : state) {
    ScaleImagePlanar(destination, source);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_PlanarCubic1080ToThumbnail)->Unit(benchmark::kMillisecond);

void BM_SwscaleBicubic1080ToThumbnail(benchmark::State& state) {
  LImageBuffer source, destination;
  Fill(source, kPixelI420, 1920, 1080);
  destination.AllocateAligned(LImageFormat(kPixelI420, 320, 180));
  LImagePlanes s, d;
  GetImagePlanes(s, source);
  GetImagePlanes(d, destination);
  // Here 6 source pixels fall on each output pixel per axis, against 1.5 at 720p, and swscale
  // lengthens its bicubic filter with that ratio.
  SwsContext* c = sws_getContext(1920, 1080, AV_PIX_FMT_YUV420P, 320, 180, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                 nullptr, nullptr);
  const uint8_t* sp[3] = {s.plane[0], s.plane[1], s.plane[2]};
  int ss[3] = {int(s.stride[0]), int(s.stride[1]), int(s.stride[2])};
  int ds[3] = {int(d.stride[0]), int(d.stride[1]), int(d.stride[2])};
  for (auto _ : state) {
    sws_scale(c, sp, ss, 0, 1080, d.plane, ds);
    benchmark::ClobberMemory();
  }
  sws_freeContext(c);
}
BENCHMARK(BM_SwscaleBicubic1080ToThumbnail)->Unit(benchmark::kMillisecond);

}  // namespace
