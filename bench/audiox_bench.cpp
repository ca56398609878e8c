// Drawing batches against drawing item by item: 1,000 line segments in one
// batch against one cairo stroke each, and 1,000 small texts in one batch
// against laying each out with pango on its own.
#include <benchmark/benchmark.h>

#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawBatches.h"
#include "ui/draw/DrawContext.h"

namespace {

constexpr int kWidth = 1000, kHeight = 200;

// Waveform-like ticks: one short vertical segment per column.
void Segment(int i, int* x0, int* y0, int* x1, int* y1) {
  *x0 = *x1 = i % kWidth;
  *y0 = 100 - (i * 37) % 90;
  *y1 = 100 + (i * 53) % 90;
}

std::u16string Label(int i) {
  std::string narrow = std::to_string(i / 60) + ":" + std::to_string(10 + i % 50);
  return std::u16string(narrow.begin(), narrow.end());
}

// A DC over a cairo image surface, as a window's paint hands it out.
struct LPixels {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  cairo_t* cr = cairo_create(surface);
  PlatformDc dc = PlatformCreateDcOverCairo(cr);
  ~LPixels() {
    PlatformDeleteDc(dc);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
};

void BM_LineBatch1000(benchmark::State& state) {
  LPixels pixels;
  LDrawContext context;
  context.Attach(pixels.dc, LRect{0, 0, kWidth, kHeight});
  LLineBatch batch(&context, 0x202020);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      int x0, y0, x1, y1;
      Segment(i, &x0, &y0, &x1, &y1);
      batch.Add(x0, y0, x1, y1);
    }
    batch.Flush();
  }
  context.hdc = 0;
}
BENCHMARK(BM_LineBatch1000)->Unit(benchmark::kMicrosecond);

void BM_CairoStrokeEach1000(benchmark::State& state) {
  // The same surface the batches draw on, without the DC between.
  LPixels pixels;
  cairo_t* cr = pixels.cr;
  cairo_surface_t* surface = pixels.surface;
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_line_width(cr, 1.0);
  cairo_set_source_rgb(cr, 0.125, 0.125, 0.125);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      int x0, y0, x1, y1;
      Segment(i, &x0, &y0, &x1, &y1);
      cairo_move_to(cr, x0 + 0.5, y0 + 0.5);
      cairo_line_to(cr, x1 + 0.5, y1 + 0.5);
      cairo_stroke(cr);
    }
    cairo_surface_flush(surface);
  }
}
BENCHMARK(BM_CairoStrokeEach1000)->Unit(benchmark::kMicrosecond);

void BM_TextBatch1000(benchmark::State& state) {
  LPixels pixels;
  LLogFont font{};
  font.height = -11;
  PlatformGdiObject f = PlatformCreateFontIndirect(font);
  PlatformGdiObject old = PlatformSelectObject(pixels.dc, f);
  LDrawContext context;
  context.Attach(pixels.dc, LRect{0, 0, kWidth, kHeight});
  std::vector<std::u16string> labels;
  for (int i = 0; i < 1000; ++i) labels.push_back(Label(i));
  LPolyTextBatch batch(&context, 1000, 16000);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) batch.Add(labels[static_cast<size_t>(i)].c_str(), (i * 41) % kWidth, (i * 7) % 180);
    batch.Flush();
  }
  PlatformSelectObject(pixels.dc, old);
  PlatformDeleteObject(f);
  context.hdc = 0;
}
BENCHMARK(BM_TextBatch1000)->Unit(benchmark::kMicrosecond);

void BM_PangoEach1000(benchmark::State& state) {
  // The same surface the batches draw on, without the DC between.
  LPixels pixels;
  cairo_t* cr = pixels.cr;
  cairo_surface_t* surface = pixels.surface;
  PangoFontDescription* description = pango_font_description_from_string("Sans 8");
  std::vector<std::string> labels;
  for (int i = 0; i < 1000; ++i) {
    std::u16string wide = Label(i);
    labels.emplace_back(wide.begin(), wide.end());
  }
  cairo_set_source_rgb(cr, 0, 0, 0);
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      PangoLayout* layout = pango_cairo_create_layout(cr);
      pango_layout_set_font_description(layout, description);
      pango_layout_set_text(layout, labels[static_cast<size_t>(i)].c_str(), -1);
      cairo_move_to(cr, (i * 41) % kWidth, (i * 7) % 180);
      pango_cairo_show_layout(cr, layout);
      g_object_unref(layout);
    }
    cairo_surface_flush(surface);
  }
  pango_font_description_free(description);
}
BENCHMARK(BM_PangoEach1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
