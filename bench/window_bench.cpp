// Repainting a 1920 x 1080 top-level window with 200 child windows after a
// full invalidation, against the raw cairo fills of the same 200 rectangles
// on one image surface (goal: within 1.3x).
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <vector>

#include "platform/Window.h"
#include "platform/WindowPaint.h"

namespace {

// Measures what the window layer adds to plain drawing. One benchmark tiles a top-level window
// with 200 children that each fill themselves in ChildProc, and forces them all to repaint per
// iteration; the other makes the same fills in a simple loop on an image surface. Both use the
// grid constants here, which divide without remainder: cells of 96 x 108 cover 1920 x 1080
// exactly.
constexpr int kColumns = 20;
constexpr int kRows = 10;
constexpr int kWidth = 1920 / kColumns;
constexpr int kHeight = 1080 / kRows;

int64_t ChildProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message != WM_PAINT) return PlatformDefWindowProc(w, message, wparam, lparam);
  LPaintStruct ps;
  if (PlatformBeginPaint(w, &ps)) {
    // The id is the child's index from creation, so the colour follows the same rule as in the raw
    // loop: child 9 gets 2 / 7, about 0.29.
    auto shade = static_cast<double>(PlatformGetWindowLong(w, GWLP_ID) % 7) / 7.0;
    cairo_set_source_rgb(ps.cairo, shade, 0.5, 1.0 - shade);
    cairo_rectangle(ps.cairo, 0, 0, kWidth, kHeight);
    cairo_fill(ps.cairo);
  }
  PlatformEndPaint(w, &ps);
  return 0;
}

void BM_RepaintTwoHundredChildren(benchmark::State& state) {
  LWindowClass parentClass;
  parentClass.name = u"BenchParent";
  parentClass.proc = &PlatformDefWindowProc;
  PlatformRegisterClass(parentClass);
  LWindowClass childClass;
  childClass.name = u"BenchChild";
  childClass.proc = &ChildProc;
  PlatformRegisterClass(childClass);
  PlatformWindow top = PlatformCreateWindow(0, u"BenchParent", u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                            1920, 1080, 0, 0, nullptr);
  for (int i = 0; i < kColumns * kRows; ++i) {
    // Filled row by row: child 27 sits in column 7 of row 1, at x = 672 and y = 108.
    PlatformCreateWindow(0, u"BenchChild", u"", WS_CHILD | WS_VISIBLE, (i % kColumns) * kWidth,
                         (i / kColumns) * kHeight, kWidth, kHeight, top, static_cast<uint64_t>(i), nullptr);
  }
  for (auto _ : state) {
    // RDW_ALLCHILDREN brings the children into the invalidation, and RDW_UPDATENOW has them paint
    // before the call returns.
    PlatformRedrawWindow(top, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  PlatformDestroyWindow(top);
}
BENCHMARK(BM_RepaintTwoHundredChildren)->Unit(benchmark::kMicrosecond);

void BM_RawCairoFills(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1920, 1080);
  for (auto _ : state) {
    // The context is made per iteration, the surface only once, so no pixel memory is allocated in
    // the loop.
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < kColumns * kRows; ++i) {
      double shade = static_cast<double>(i % 7) / 7.0;
      cairo_set_source_rgb(cr, shade, 0.5, 1.0 - shade);
      cairo_rectangle(cr, (i % kColumns) * kWidth, (i / kColumns) * kHeight, kWidth, kHeight);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_RawCairoFills)->Unit(benchmark::kMicrosecond);

}  // namespace
