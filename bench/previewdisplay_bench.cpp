// The preview display's repaint: a 1920 x 1080 frame fitted into a 1280 x
// 720 window (the bilinear stretch into the back buffer and the put on the
// window) against the raw cairo bilinear scale-and-paint of the same frame
// into a surface of the window's size (goal: below 1.0x); and the same
// repaint on X11 (a private Xvfb), presented and synchronised with the
// server each time (goal: under 4 ms).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../tests/support/Xvfb.h"

#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "platform/Window.h"
#include "platform/X11Display.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/preview/WindowDisplay.h"

namespace {

void FillFrame(uint8_t* pixels, int64_t stride, int32_t w, int32_t h) {
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = pixels + y * stride + 4 * x;
      p[0] = static_cast<uint8_t>(x * 7), p[1] = static_cast<uint8_t>(y * 3), p[2] = static_cast<uint8_t>(x + y),
      p[3] = 255;
    }
}

void BM_FitAndPut1080pInto720p(benchmark::State& state) {
  RegisterLpcWindowClass();
  const PlatformWindow window =
      PlatformCreateWindow(0, kLpcClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 720, 0, 0, nullptr);
  LImageBuffer frame;
  frame.Allocate(LImageFormat(kPixelBgra32, 1920, 1080));
  FillFrame(frame.GetBits(), static_cast<int64_t>(frame.stride0), 1920, 1080);
  LGpuWindowDisplay display;
  display.window = window;
  for (auto _ : state) {
    if (!display.BeginDraw()) {
      state.SkipWithError("no back buffer");
      break;
    }
    display.DrawImage(frame, {0, 0, 1920, 1080}, {0, 0, 1280, 720});
    display.EndDraw();
  }
  PlatformDestroyWindow(window);
}
BENCHMARK(BM_FitAndPut1080pInto720p)->Unit(benchmark::kMillisecond)->UseRealTime();

// The draw alone (the stretch into a buffer of the window's size), to tell
// it from the put.
void BM_Stretch1080pInto720p(benchmark::State& state) {
  std::vector<uint8_t> frame(size_t{1920} * 1080 * 4);
  FillFrame(frame.data(), 1920 * 4, 1920, 1080);
  std::vector<uint32_t> target(size_t{1280} * 720);
  for (auto _ : state) {
    StretchBgraBilinear(frame.data(), 1920 * 4, 1920, 1080, {0, 0, 1920, 1080}, target.data(), 1280 * 4, 1280, 720,
                        {0, 0, 1280, 720});
    benchmark::DoNotOptimize(target.data());
  }
}
BENCHMARK(BM_Stretch1080pInto720p)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CairoBilinearScalePaint(benchmark::State& state) {
  cairo_surface_t* source = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
  FillFrame(cairo_image_surface_get_data(source), cairo_image_surface_get_stride(source), 1920, 1080);
  cairo_surface_mark_dirty(source);
  cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1280, 720);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, 1280.0 / 1920, 720.0 / 1080);
    cairo_set_source_surface(cr, source, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
  }
  cairo_surface_destroy(target);
  cairo_surface_destroy(source);
}
BENCHMARK(BM_CairoBilinearScalePaint)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FitAndPut1080pInto720pX11(benchmark::State& state) {
  xvfb_test::LXvfb server;
  if (!server.Start()) return state.SkipWithError("no Xvfb");
  setenv("DISPLAY", server.Name().c_str(), 1);
  std::string error;
  if (!PlatformOpenX11Display(&error)) return state.SkipWithError(error.c_str());
  RegisterLpcWindowClass();
  const PlatformWindow window =
      PlatformCreateWindow(0, kLpcClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 1280, 720, 0, 0, nullptr);
  LImageBuffer frame;
  frame.Allocate(LImageFormat(kPixelBgra32, 1920, 1080));
  FillFrame(frame.GetBits(), static_cast<int64_t>(frame.stride0), 1920, 1080);
  LGpuWindowDisplay display;
  display.window = window;
  for (auto _ : state) {
    if (!display.BeginDraw()) {
      state.SkipWithError("no back buffer");
      break;
    }
    display.DrawImage(frame, {0, 0, 1920, 1080}, {0, 0, 1280, 720});
    display.EndDraw();
    PlatformX11Sync();
  }
  PlatformDestroyWindow(window);
  PlatformCloseX11Display();
  unsetenv("DISPLAY");
}
BENCHMARK(BM_FitAndPut1080pInto720pX11)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
