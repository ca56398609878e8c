// The text layout of rich text: 2,000 characters in 20 format runs laid out
// at 400 px, against pango laying out the same text and attributes
// (pango_layout_get_pixel_extents after each change), and the layout on one
// and on four threads sharing the one measurer.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <string>

#include "ui/text/TextLayout.h"

namespace {

// Twenty runs of 100 characters make up the 2,000 characters of the text.
constexpr int kRuns = 20;

std::u16string Words() {
  static const char16_t* words[] = {u"layout ", u"of ", u"rich ", u"text ", u"with ", u"format ", u"runs ",
                                    u"measured ", u"per ", u"character "};
  std::u16string text;
  // Adds words until 2,000 characters are reached; the resize then cuts the text to exactly that,
  // so the last run is as long as the others.
  for (int i = 0; text.size() < 2000; ++i) text += words[i % 10];
  text.resize(2000);
  return text;
}

void Fill(LTextLayout* layout) {
  std::u16string text = Words();
  // The text goes in first because the runs are placed by character position in it.
  layout->ReplaceText(0, 0, text.c_str(), static_cast<int64_t>(text.size()));
  layout->document.SetFontName(0, u"Liberation Sans");
  // Run 0 keeps the default format, so changes start at 100 and the last is at 1900. Odd runs are
  // bold, and the sizes go 24, 28, 20 and round again.
  for (int r = 1; r < kRuns; ++r) {
    int64_t at = r * 100;
    layout->document.AddFormatRun(at, kRunBold, r % 2);
    // The value is twice the pixel size that BM_PangoReference uses for the same run: 24 here for
    // r = 1, and 12 there. Change both together.
    layout->document.AddFormatRun(at, kRunSize, 20 + (r % 3) * 4);
  }
}

void BM_TextLayout(benchmark::State& state) {
  // With four threads the whole function runs on each, so each has its own layout and document.
  LTextLayout layout;
  Fill(&layout);
  for (auto _ : state) {
    // Marked before every call, so that each iteration asks for the layout anew although text and
    // width are the same.
    layout.dirty = true;
    layout.Layout(400, 2000);
    benchmark::DoNotOptimize(layout.lines.size());
  }
}
BENCHMARK(BM_TextLayout)->Threads(1)->Threads(4)->UseRealTime();

void BM_PangoReference(benchmark::State& state) {
  // Nothing is drawn; the tiny surface only provides the context that the pango layout is made
  // from.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans");
  // Applies to the first 100 characters, which no size attribute covers.
  pango_font_description_set_absolute_size(font, 12 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_width(layout, 400 * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  std::u16string wide = Words();
  // Narrowing char by char works because the words are ASCII. It also makes byte offsets equal
  // character positions, and pango counts its attribute indices in bytes.
  std::string text(wide.begin(), wide.end());
  PangoAttrList* attrs = pango_attr_list_new();
  for (int r = 1; r < kRuns; ++r) {
    PangoAttribute* weight = pango_attr_weight_new(r % 2 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    weight->start_index = static_cast<guint>(r * 100);
    weight->end_index = static_cast<guint>(r * 100 + 100);
    // The list takes over the attribute, so it is not freed here; it stays alive for the two reads
    // below.
    pango_attr_list_insert(attrs, weight);
    PangoAttribute* size = pango_attr_size_new_absolute((10 + (r % 3) * 2) * PANGO_SCALE);
    size->start_index = weight->start_index;
    size->end_index = weight->end_index;
    pango_attr_list_insert(attrs, size);
  }
  pango_layout_set_attributes(layout, attrs);
  for (auto _ : state) {
    // Setting the text discards the lines pango has kept, even when the text is the same. Without
    // it, later iterations would only read a stored result.
    pango_layout_set_text(layout, text.c_str(), static_cast<int>(text.size()));
    PangoRectangle ink, logical;
    // Pango lays out only when a result is asked for, so this is the call that does the work.
    pango_layout_get_pixel_extents(layout, &ink, &logical);
    benchmark::DoNotOptimize(logical.height);
  }
  // The layout holds its own reference to the list; this drops only ours.
  pango_attr_list_unref(attrs);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoReference);

}  // namespace
