// The tab strip: relaying out 30 tabs (their label widths kept from the
// first layout) against measuring the same labels with pango alone, and one
// step of a glide.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "platform/gdi/Fonts.h"
#include "ui/control/TabStrip.h"
#include "ui/window/WindowBase.h"

namespace {

// Thirty tabs with short labels are laid out again, measured with pango or scrolled one glide step
// at a time. Each benchmark builds its own strip, so no scroll position or kept width passes from
// one to another. The pango benchmark uses its strip only to learn the font size, then measures
// each label from scratch in every pass.
std::vector<std::u16string> Labels() {
  std::vector<std::u16string> out;
  // The letters wrap after 26, so tab 26 is "Sequence A cut" again and the last, tab 29, is
  // "Sequence D cut".
  for (int i = 0; i < 30; ++i) out.push_back(u"Sequence " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) + u" cut");
  return out;
}

// A strip of 30 tabs, 600 x 24 pixels, measuring with a window-less owner.
struct LBenchStrip {
  LBenchStrip() {
    strip.owner = &window;
    strip.tooltipOwner = &window;
    strip.width = 600;
    strip.height = 24;
    for (const std::u16string& label : Labels()) strip.AddItem(label.c_str(), 0);
  }
  // Declared before the strip, which points to it, so it is still alive when the strip is
  // destroyed.
  LWindow window;
  LTabStrip strip;
};

void BM_TabStripRelayout30(benchmark::State& state) {
  LBenchStrip bench;
  for (auto _ : state) {
    bench.strip.Layout();
    benchmark::DoNotOptimize(bench.strip.Total());
  }
}
BENCHMARK(BM_TabStripRelayout30);

void BM_PangoMeasure30(benchmark::State& state) {
  LBenchStrip bench;
  const std::u16string face = PlatformResolveFace(u"MS Shell Dlg 2");
  // The pixel size is asked of the strip, so both sides measure at the same size, cut to a whole
  // number. Narrowing the face name char by char suits ASCII names.
  const std::string font = std::string(face.begin(), face.end()) + " " +
                           std::to_string(static_cast<int>(bench.strip.FontEmPixels(bench.strip.LabelHeight()))) + "px";
  PangoFontMap* map = pango_cairo_font_map_new();
  PangoContext* context = pango_font_map_create_context(map);
  PangoFontDescription* description = pango_font_description_from_string(font.c_str());
  std::vector<std::string> labels;
  for (const std::u16string& label : Labels()) labels.emplace_back(label.begin(), label.end());
  for (auto _ : state) {
    int total = 0;
    for (const std::string& label : labels) {
      // A new layout for each label keeps pango from answering with extents held from the pass
      // before.
      PangoLayout* layout = pango_layout_new(context);
      pango_layout_set_font_description(layout, description);
      pango_layout_set_text(layout, label.c_str(), -1);
      PangoRectangle logical;
      // Only the logical rectangle is wanted, as its width includes the spacing around the glyphs;
      // the ink rectangle is left out.
      pango_layout_get_pixel_extents(layout, nullptr, &logical);
      total += logical.width;
      g_object_unref(layout);
    }
    benchmark::DoNotOptimize(total);
  }
  pango_font_description_free(description);
  g_object_unref(context);
  g_object_unref(map);
}
BENCHMARK(BM_PangoMeasure30);

void BM_TabStripGlideStep(benchmark::State& state) {
  LBenchStrip bench;
  LTabStrip& strip = bench.strip;
  strip.GlideToItem(strip.ItemAt(29));
  for (auto _ : state) {
    // Once the frame counter has passed the glide's length, the strip is put back to the start and
    // sent to the last tab again, so there is always a glide to step. This restart is timed too,
    // spread over the steps of one glide.
    if (strip.glideFrame > strip.glideFrames) {
      strip.scroll = 0;
      strip.Layout();
      strip.GlideToItem(strip.ItemAt(29));
    }
    strip.GlideStep();
  }
}
BENCHMARK(BM_TabStripGlideStep);

}  // namespace
