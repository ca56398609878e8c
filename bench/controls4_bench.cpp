// The colour picker and tone-curve controls: the colour field's paint of a
// 210 x 210 square (hue mode: a fill and two gradients, the strip's seven
// stops and the markers) against pixman's linear gradient fills of the same
// area, and the curves editor's repaint against a raw cairo stroke of the
// same 256-point curve.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pixman.h>

#include <vector>

#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "ui/control/ColorPickerControls.h"
#include "ui/control/CurvesEditor.h"
#include "ui/draw/DrawContext.h"

namespace {

constexpr int kSquare = 210;

// A field with a 210-pixel square and a surface of its size.
struct FieldBench {
  FieldBench() {
    field.width = kSquare + 160;
    field.height = kSquare + 20;
    field.squareSize = kSquare;
    surface.Allocate(LImageFormat(kPixelBgra32, field.width, field.height));
  }
  LColorField field{40, 120, 200};
  LImageBuffer surface;
};

void BM_ColorFieldPaint(benchmark::State& state) {
  FieldBench bench;
  LColorField& field = bench.field;
  LImageDrawContext context(bench.surface);
  for (auto _ : state) {
    field.Draw(context);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ColorFieldPaint)->Unit(benchmark::kMicrosecond);

// A new hue every paint: the square and strip are painted anew each time.
void BM_ColorFieldPaintNewHue(benchmark::State& state) {
  FieldBench bench;
  LColorField& field = bench.field;
  LImageDrawContext context(bench.surface);
  int32_t hue = 0;
  for (auto _ : state) {
    field.hue = hue = (hue + 7) % 361;
    field.Draw(context);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ColorFieldPaintNewHue)->Unit(benchmark::kMicrosecond);

// The same area filled by pixman: the hue fill, the two overlay gradients
// and the strip's seven-stop gradient.
void BM_PixmanGradientFills(benchmark::State& state) {
  std::vector<uint32_t> pixels(static_cast<size_t>(kSquare + 160) * (kSquare + 20));
  pixman_image_t* target =
      pixman_image_create_bits(PIXMAN_a8r8g8b8, kSquare + 160, kSquare + 20, pixels.data(), (kSquare + 160) * 4);
  auto gradient = [](int x1, int y1, int x2, int y2, std::vector<pixman_gradient_stop_t> stops) {
    pixman_point_fixed_t p1{pixman_int_to_fixed(x1), pixman_int_to_fixed(y1)};
    pixman_point_fixed_t p2{pixman_int_to_fixed(x2), pixman_int_to_fixed(y2)};
    return pixman_image_create_linear_gradient(&p1, &p2, stops.data(), static_cast<int>(stops.size()));
  };
  auto stop = [](double at, uint16_t r, uint16_t g, uint16_t b, uint16_t a) {
    return pixman_gradient_stop_t{pixman_double_to_fixed(at), {r, g, b, a}};
  };
  pixman_image_t* white = gradient(0, 0, kSquare, 0, {stop(0, 65535, 65535, 65535, 65535), stop(1, 65535, 65535, 65535, 0)});
  pixman_image_t* black = gradient(0, 0, 0, kSquare, {stop(0, 0, 0, 0, 0), stop(1, 0, 0, 0, 65535)});
  std::vector<pixman_gradient_stop_t> hues;
  for (int i = 0; i < 7; ++i) hues.push_back(stop(i / 6.0, i % 3 == 0 ? 65535 : 0, i % 3 == 1 ? 65535 : 0, i % 3 == 2 ? 65535 : 0, 65535));
  pixman_image_t* strip = gradient(0, 0, 0, kSquare, hues);
  pixman_color_t red{65535, 0, 0, 65535};
  pixman_image_t* solid = pixman_image_create_solid_fill(&red);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, solid, nullptr, target, 0, 0, 0, 0, 10, 10, kSquare, kSquare);
    pixman_image_composite32(PIXMAN_OP_OVER, white, nullptr, target, 0, 0, 0, 0, 10, 10, kSquare, kSquare);
    pixman_image_composite32(PIXMAN_OP_OVER, black, nullptr, target, 0, 0, 0, 0, 10, 10, kSquare, kSquare);
    pixman_image_composite32(PIXMAN_OP_SRC, strip, nullptr, target, 0, 0, 0, 0, kSquare + 16, 10, 45, kSquare);
    benchmark::ClobberMemory();
  }
  for (pixman_image_t* image : {white, black, strip, solid, target}) pixman_image_unref(image);
}
BENCHMARK(BM_PixmanGradientFills)->Unit(benchmark::kMicrosecond);

void BM_CurvesEditorPaint(benchmark::State& state) {
  LCurvesEditor editor(0, nullptr);
  editor.width = editor.height = 256;
  editor.curve.AddPoint(64, 100);
  editor.curve.AddPoint(190, 160);
  editor.curve.Rebuild();
  LImageBuffer surface;
  surface.Allocate(LImageFormat(kPixelBgra32, 256, 256));
  LImageDrawContext context(surface);
  for (auto _ : state) {
    editor.Draw(context);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CurvesEditorPaint)->Unit(benchmark::kMicrosecond);

void BM_CairoStrokeSameCurve(benchmark::State& state) {
  LCurveTable curve;
  curve.AddPoint(64, 100);
  curve.AddPoint(190, 160);
  curve.Rebuild();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
  cairo_t* cr = cairo_create(surface);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0.19, 0.19, 0.19);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, 0, 256 - curve.table[0]);
    for (int i = 1; i < 256; ++i) cairo_line_to(cr, i, 256 - curve.table[i]);
    cairo_stroke(cr);
    cairo_surface_flush(surface);
    benchmark::ClobberMemory();
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_CairoStrokeSameCurve)->Unit(benchmark::kMicrosecond);

}  // namespace
