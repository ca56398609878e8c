// Preview controls: the audio strip's paint against a cairo stroke of the
// same segments, the meters' SetLevels and repaint, a 1080p frame scaled and
// presented in a 1280 x 720 display, and the linear resize and YUV to BGR
// kernels against libswscale, single-threaded.
#include <benchmark/benchmark.h>
#include <cairo.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstring>
#include <vector>

#include "base/media/AudioSource.h"
#include "frame/I420ToBgr24.h"
#include "frame/ImageBuffer.h"
#include "frame/LinearResizeKernels.h"
#include "frame/PixelFormat.h"
#include "ui/control/ClipAudioStrip.h"
#include "ui/control/LevelMeter.h"
#include "ui/control/RulerView.h"
#include "ui/draw/DrawContext.h"
#include "ui/preview/FrameDisplayControl.h"

namespace {

// Times the painting and pixel conversion behind the preview controls, with cairo or libswscale
// doing comparable work at the same size where there is a counterpart. Controls, surfaces and
// scaler contexts are set up before each timed loop, so the loops mostly measure work on memory
// that already exists. Noise fills the project's own image inputs from a fixed seed, giving the
// same bytes in every run, while the libswscale inputs are flat values. Each draw context writes
// into a surface declared before it, which must outlive it.
void Noise(LImageBuffer& b) {
  uint32_t s = 12345;
  uint8_t* p = b.GetBits();
  for (uint64_t i = 0; i < b.GetDataSize(); ++i) p[i] = uint8_t((s = s * 1664525u + 1013904223u) >> 24);
}

void BM_AudioStripPaint(benchmark::State& state) {
  LPlainRulerView ruler;
  ruler.length = 100000;
  ruler.width = 8000;
  ruler.SetRange(0, 100000);
  LClipAudioStrip strip(&ruler);
  strip.width = 8000;
  strip.height = 60;
  LStripClip clip;
  clip.out = clip.length = 100000;
  strip.SetClip(&clip, LAudioSourceRef::CreateSilence(kAudioStateUsable));
  // Plants the peaks by hand, since the clip's source is silent. The cast wraps at 256, so the
  // values run 0, 37, 74 and so on, with index 7 giving 259 - 256 = 3.
  for (int i = 0; i < 2 * kStripMaxColumns; ++i) strip.peaks[i] = uint8_t(i * 37);
  strip.peakColumns = kStripMaxColumns;
  LImageBuffer surface;
  surface.Allocate(LImageFormat(kPixelBgra32, 8000, 60));
  LImageDrawContext context(surface);
  for (auto _ : state) {
    // Both ends of a segment are inclusive, hence the + 1 in the height: y0 = 35 and y1 = 20 fill
    // 16 rows from row 20, and equal ends still give one pixel. Segments with a negative x are
    // skipped.
    for (const LStripSegment& s : strip.WaveformSegments(8000, 60))
      if (s.x >= 0) context.FillRectInt(0x62C04A, s.x, std::min(s.y0, s.y1), 1, std::abs(s.y0 - s.y1) + 1);
    // Makes the compiler treat the pixels as read, so the fills cannot be dropped.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_AudioStripPaint)->Unit(benchmark::kMillisecond);

void BM_CairoStrokeSameSegments(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8000, 60);
  cairo_t* cr = cairo_create(surface);
  cairo_set_line_width(cr, 1.0);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  for (auto _ : state) {
    for (int x = 0; x < 8000; ++x) {
      // Neighbouring values of the same times-37 sequence as the strip's peaks. For x = 1, up is
      // 37 and down is 74, so the line runs from y = 37 to y = 27; the extremes are 3 and 57,
      // inside the 60 rows.
      const int up = (x * 37) & 0xFF, down = (x * 37 + 37) & 0xFF;
      cairo_move_to(cr, x + 0.5, 30 + down * 27 / 255);
      cairo_line_to(cr, x + 0.5, 30 - up * 27 / 255);
    }
    // Strokes all 8000 lines as one path, where the strip benchmark makes one fill per segment.
    cairo_stroke(cr);
    cairo_surface_flush(surface);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoStrokeSameSegments)->Unit(benchmark::kMillisecond);

void BM_MeterSetLevelsAndRepaint8(benchmark::State& state) {
  LDarkLevelMeter meter;
  meter.width = 300;
  meter.height = 60;
  LImageBuffer surface;
  surface.Allocate(LImageFormat(kPixelBgra32, 300, 60));
  LImageDrawContext context(surface);
  // The first byte is the channel count, and the eight levels follow it.
  int8_t block[9] = {8};
  int tick = 0;
  for (auto _ : state) {
    // Levels stay within -40 to -1. Tick 3, channel 4 gives (21 + 20) % 40 = 1, so -39. The step
    // of 7 changes every channel on each tick.
    for (int c = 0; c < 8; ++c) block[1 + c] = int8_t(-40 + (tick * 7 + c * 5) % 40);
    ++tick;
    meter.SetLevels(block);
    meter.Paint(context);
  }
}
BENCHMARK(BM_MeterSetLevelsAndRepaint8)->Unit(benchmark::kMicrosecond);

class LBenchDisplay : public LFrameDisplayControl {
 public:
  LBenchDisplay() {
    // Set directly because no window is created here; the size matches the surface it paints into.
    attached_ = true;
    width = 1280;
    height = 720;
  }
};

void BM_Present1080pAt720(benchmark::State& state) {
  LBenchDisplay display;
  LImageBuffer surface;
  surface.Allocate(LImageFormat(kPixelBgra32, 1280, 720));
  LImageDrawContext context(surface);
  // Two different frames take turns, so successive deliveries never carry the same picture.
  LImageBuffer frames[2];
  for (LImageBuffer& f : frames) {
    f.Allocate(LImageFormat(kPixelBgra32, 1920, 1080));
    Noise(f);
  }
  int i = 0;
  for (auto _ : state) {
    LImageBuffer frame;
    // The copy is part of the measured time, about 8.3 MB per frame. It leaves the two master
    // frames untouched whatever the display does with the buffer it receives.
    frame.CopyFrom(frames[i++ & 1]);
    display.DeliverFrame(frame);
    display.Paint(context);
  }
  // kIsRate divides the iteration count by the elapsed time, which is wall time because of
  // UseRealTime.
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Present1080pAt720)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LinearResize1080To720(benchmark::State& state) {
  LImageBuffer source, out;
  source.Allocate(LImageFormat(kPixelBgra32, 1920, 1080));
  Noise(source);
  out.Allocate(LImageFormat(kPixelBgra32, 1280, 720));
  // The weights are requested inside the loop, so that call is timed along with the resize.
  for (auto _ : state) benchmark::DoNotOptimize(ResizeLinearBgra32(LinearResizeWeights(), out, source));
}
BENCHMARK(BM_LinearResize1080To720)->Unit(benchmark::kMillisecond);

void SwsResize(benchmark::State& state, int flags) {
  std::vector<uint8_t> in(size_t(1920) * 1080 * 4, 77), out(size_t(1280) * 720 * 4);
  // Created once outside the loop, so libswscale's filter setup is not timed.
  SwsContext* sws = sws_getContext(1920, 1080, AV_PIX_FMT_BGRA, 1280, 720, AV_PIX_FMT_BGRA, flags, nullptr, nullptr,
                                   nullptr);
  // BGRA is packed in one plane, so the other three pointers stay null. Strides are in bytes: 1920
  // * 4 = 7680 per source row.
  const uint8_t* src[4] = {in.data()};
  const int srcStride[4] = {1920 * 4};
  uint8_t* dst[4] = {out.data()};
  const int dstStride[4] = {1280 * 4};
  for (auto _ : state) sws_scale(sws, src, srcStride, 0, 1080, dst, dstStride);
  sws_freeContext(sws);
}
void BM_SwsBilinear1080To720(benchmark::State& state) { SwsResize(state, SWS_BILINEAR); }
void BM_SwsFastBilinear1080To720(benchmark::State& state) { SwsResize(state, SWS_FAST_BILINEAR); }
BENCHMARK(BM_SwsBilinear1080To720)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwsFastBilinear1080To720)->Unit(benchmark::kMillisecond);

void BM_I420ToBgrLimited1080(benchmark::State& state) {
  LImageBuffer source, out;
  source.Allocate(LImageFormat(kPixelI420, 1920, 1080));
  Noise(source);
  out.Allocate(LImageFormat(kPixelBgr24, 1920, 1080));
  for (auto _ : state) benchmark::DoNotOptimize(ConvertI420ToBgrLimited(out, source));
}
BENCHMARK(BM_I420ToBgrLimited1080)->Unit(benchmark::kMillisecond);

void BM_SwsI420ToBgr1080(benchmark::State& state) {
  // I420 halves the chroma planes in both directions, so u and v are 960 x 540 each, with strides
  // of 960.
  std::vector<uint8_t> y(size_t(1920) * 1080, 100), u(size_t(960) * 540, 120), v(size_t(960) * 540, 140),
      out(size_t(1920) * 1080 * 3);
  // Source and target sizes are equal, so this measures the colour conversion rather than scaling.
  SwsContext* sws = sws_getContext(1920, 1080, AV_PIX_FMT_YUV420P, 1920, 1080, AV_PIX_FMT_BGR24, SWS_POINT, nullptr,
                                   nullptr, nullptr);
  const uint8_t* src[4] = {y.data(), u.data(), v.data()};
  const int srcStride[4] = {1920, 960, 960};
  uint8_t* dst[4] = {out.data()};
  const int dstStride[4] = {1920 * 3};
  for (auto _ : state) sws_scale(sws, src, srcStride, 0, 1080, dst, dstStride);
  sws_freeContext(sws);
}
BENCHMARK(BM_SwsI420ToBgr1080)->Unit(benchmark::kMillisecond);

}  // namespace
