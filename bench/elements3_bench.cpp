// A keystroke in 5,000 characters of the multi-line edit: the text is
// tokenized again and laid out with the run widths cached, beside pango's
// set-text and extents of the same text at the same wrap width.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <string>

#include "ui/element/MultilineTextLayout.h"
#include "ui/element/TextElement.h"

namespace {

// Times one edit of a fixed text up to its finished extents, in the own layout and in Pango. Each
// pass inserts an x, lays out and erases it again, so the text is back at 5,000 characters between
// passes. The insertion point alternates between 2500 and 2501, so two passes in a row never lay
// out the same string. This width is in pixels and is scaled to Pango units for the reference.
constexpr float kWrapWidth = 600;

// The index runs 0, 1, 2, 4, 5, 0, 2, 3, 4 and repeats after nine words, or 58 characters, which
// puts one tab and one line break into each full round.
std::u16string FiveThousandCharacters() {
  const std::u16string words[] = {u"clip ", u"timeline ", u"export ", u"render\t", u"audio ", u"frame\n"};
  std::u16string text;
  for (size_t i = 0; text.size() < 5000; ++i) text += words[(i * 7 + i / 3) % 6];
  text.resize(5000);
  return text;
}

LFontSpec BenchFont() {
  LFontSpec font;
  CopyShortText(font.faceName, u"DejaVu Sans");
  font.size = 13;
  font.sizeUnit = kFontUnitPixel;
  font.scale = 1;
  return font;
}

void BM_KeystrokeRelayout(benchmark::State& state) {
  std::u16string text = FiveThousandCharacters();
  // One measure object serves all passes, and the untimed layout below uses it first, so the
  // widths it caches are there when timing starts.
  LCachedRunMeasure measure(BenchFont());
  LMultilineLayout layout;
  layout.leftMargin = 4;
  layout.topMargin = 13;
  layout.MeasureTokens(text, measure);
  layout.Layout(text, measure, kWrapWidth, true);
  size_t at = 2500;
  for (auto _ : state) {
    text.insert(at, 1, u'x');
    layout.MeasureTokens(text, measure);
    layout.Layout(text, measure, kWrapWidth, true);
    benchmark::DoNotOptimize(layout.bounds);
    text.erase(at, 1);
    at = at == 2500 ? 2501 : 2500;
  }
}
BENCHMARK(BM_KeystrokeRelayout)->Unit(benchmark::kMillisecond);

void BM_PangoSetTextAndExtents(benchmark::State& state) {
  const std::u16string wide = FiveThousandCharacters();
  std::string text;
  for (char16_t c : wide) text += static_cast<char>(c);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans 13px");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_width(layout, static_cast<int>(kWrapWidth * PANGO_SCALE));
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  size_t at = 2500;
  for (auto _ : state) {
    text.insert(at, 1, 'x');
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    PangoRectangle ink, logical;
    // Setting the text only drops the old lines; asking for the extents is what makes Pango lay
    // out anew.
    pango_layout_get_extents(layout, &ink, &logical);
    benchmark::DoNotOptimize(logical);
    text.erase(at, 1);
    at = at == 2500 ? 2501 : 2500;
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoSetTextAndExtents)->Unit(benchmark::kMillisecond);

}  // namespace
