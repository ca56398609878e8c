// The main window's tabbed toolbar painted at 1920 pixels (goal: at most
// 2 ms and within 1.5x of the raw cairo fills and pango_cairo_show_layout
// calls for the same tabs and labels). How many rectangles a hover
// invalidates is counted in the tests, not timed here.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "ui/draw/DrawContext.h"
#include "ui/toolbar/TabbedToolbar.h"
#include "ui/toolbar/TabbedToolbarHost.h"
#include "ui/toolbar/ToolbarTables.h"

namespace {

constexpr int32_t kWidth = 1920;

// The toolbar that both benchmarks start from, so they work on the same tabs and sizes. The host
// holds a pointer to the `bar` beside it, so an object of this type must not be copied or moved.
struct LBenchToolbar {
  LBenchToolbar() {
    host.toolbar = &bar;
    bar.BuildTabs(StandInToolbarTables().tabs);
    bar.UpdateMetrics();
    bar.favoritesTab = bar.AddTab(u"Favorites");
    bar.lookOverride = 0;
    bar.width = kWidth;
    // Asked for last, once the tabs and metrics are in place; both benchmarks size their pixel
    // buffers by it.
    bar.height = bar.GetHeight();
  }
  LTabbedToolbarHost host;
  LTabbedToolbar bar;
};

void BM_TabbedToolbarPaint(benchmark::State& state) {
  LBenchToolbar t;
  // One 32-bit value per pixel, so a row takes 1920 * 4 = 7680 bytes, the stride passed below. The
  // device context draws straight into this memory, which therefore has to outlive it.
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * t.bar.height);
  const PlatformDc dc =
      PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels.data()), kWidth, t.bar.height, int64_t{kWidth} * 4);
  LDrawContext context;
  context.Attach(dc, {0, 0, kWidth, t.bar.height});
  t.bar.Draw(context);  // icons tried and fonts made once, as after the first paint
  for (auto _ : state) {
    t.bar.Draw(context);
    benchmark::DoNotOptimize(pixels.data());
  }
  PlatformDeleteDc(dc);
}
BENCHMARK(BM_TabbedToolbarPaint)->Unit(benchmark::kMicrosecond);

// The red part is in the lowest byte and blue in the third, so 0x0000FF is pure red. The greys
// used below have three equal parts, such as 0x4B / 255, about 0.29.
void Fill(cairo_t* cr, uint32_t colour, double x, double y, double w, double h) {
  cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, (colour >> 8 & 0xFF) / 255.0, (colour >> 16 & 0xFF) / 255.0);
  cairo_rectangle(cr, x, y, w, h);
  cairo_fill(cr);
}

// The same tab and item rectangles filled and the same names and labels
// shown straight through cairo and pango.
void BM_RawToolbarCairo(benchmark::State& state) {
  LBenchToolbar t;
  std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * t.bar.height);
  {
    // The toolbar paints itself once, untimed, before its rectangles are read below.
    const PlatformDc dc = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels.data()), kWidth, t.bar.height,
                                                     int64_t{kWidth} * 4);
    LDrawContext context;
    context.Attach(dc, {0, 0, kWidth, t.bar.height});
    t.bar.Draw(context);
    PlatformDeleteDc(dc);
  }
  struct Box {
    int32_t x, y, w, h;
    std::string text;
  };
  // Rectangles and texts are collected before the loop, so the timed part walks a flat list and
  // does no toolbar work.
  std::vector<Box> boxes;
  auto utf8 = [](const std::u16string& s) {
    std::string out;
    // Each unit outside ASCII becomes one '?', which keeps the string valid UTF-8 for pango at
    // about the same length.
    for (char16_t c : s) out += static_cast<char>(c < 0x80 ? c : '?');
    return out;
  };
  for (const LToolbarTab& tab : t.bar.tabs)
    if (tab.Shown()) boxes.push_back({tab.x, t.bar.metrics.tabTop, tab.width, t.bar.metrics.tabHeight, utf8(tab.name)});
  // Only items of the current tab that have been given a place are included; the others have no
  // rectangle to fill.
  for (const LToolbarItem& item : t.bar.CurrentTab()->items)
    if (item.laidOut) boxes.push_back({item.x, item.y, item.width, item.height, utf8(item.label)});
  // The surface draws into the same pixels without owning them. RGB24 also takes four bytes per
  // pixel, so the stride is again 7680.
  cairo_surface_t* surface = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(pixels.data()),
                                                                 CAIRO_FORMAT_RGB24, kWidth, t.bar.height, kWidth * 4);
  // Context, layout and font are made once and reused, so the loop times fills and text but not
  // their creation.
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Sans 8");
  pango_layout_set_font_description(layout, font);
  for (auto _ : state) {
    // The order matters: the two row backgrounds first, then each box over them, then its text on
    // top.
    Fill(cr, 0x202020, 0, 0, kWidth, t.bar.metrics.tabRowHeight);
    Fill(cr, 0x4B4B4B, 0, t.bar.metrics.tabRowHeight, kWidth, t.bar.metrics.itemRowHeight);
    for (const Box& b : boxes) {
      Fill(cr, 0x4B4B4B, b.x, b.y, b.w, b.h);
      if (b.text.empty()) continue;
      pango_layout_set_text(layout, b.text.c_str(), -1);
      // Fill has left the box colour as the source, so white has to be set again for every text.
      cairo_set_source_rgb(cr, 1, 1, 1);
      cairo_move_to(cr, b.x, b.y);
      pango_cairo_show_layout(cr, layout);
    }
    // Makes cairo finish any pending drawing, so that the pixels are complete within the timed
    // iteration.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(pixels.data());
  }
  // The layout took its own copy of the font description, so this one can be freed first.
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_RawToolbarCairo)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
