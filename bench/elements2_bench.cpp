// The edit element's caret moves in a text of 1,000 characters: moves over
// the text once it has been measured, the first move after a new text and
// after a character typed at the caret, against pango_layout_index_to_pos on
// a layout of the same text, and against laying that text out anew first.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <string>

#include "ui/element/EditElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/ElementHost.h"

namespace {

// Builds one fixed ASCII text and times single caret lookups in it, in the edit element and in
// Pango at the same face and pixel size. Each loop steps its position by 37, which shares no
// factor with 1000 or 1001, so every position is reached before one repeats and near and far ones
// weigh alike. Work that would blur a timing is done before the loop or with the timer paused. The
// eight words make 37 characters, so 27 rounds give 999 and the next word is cut after its first
// letter.
std::u16string Sentence() {
  static const char16_t* words[] = {u"caret ", u"moves ", u"over ", u"a ", u"long ", u"line ", u"of ", u"text "};
  std::u16string text;
  for (int i = 0; text.size() < 1000; ++i) text += words[i % 8];
  text.resize(1000);
  return text;
}

struct LBenchEdit {
  LBenchEdit() {
    edit = AddChildElement<LEditElement>(&host, 5, {0, 0, 300, 24});
    edit->font.size = 13;
    edit->font.sizeUnit = kFontUnitPixel;
    CopyShortText(edit->font.faceName, u"Liberation Sans");
    edit->SetText(Sentence());
  }
  ~LBenchEdit() { host.Close(); }
  LElementHost host;
  LEditElement* edit = nullptr;
};

void BM_CaretMoveMeasuredText(benchmark::State& state) {
  LBenchEdit bench;
  // Visits all 1,001 caret positions, 1000 being the one behind the last character, so that the
  // timed loop meets only measured text.
  for (uint32_t i = 0; i <= 1000; ++i) bench.edit->SetCaret(i, false, false);
  uint32_t at = 0;
  for (auto _ : state) {
    at = (at + 37) % 1001;
    bench.edit->SetCaret(at, false, false);
    benchmark::DoNotOptimize(bench.edit->caretX);
  }
}
BENCHMARK(BM_CaretMoveMeasuredText);

void BM_CaretMoveAfterNewText(benchmark::State& state) {
  LBenchEdit bench;
  uint32_t at = 0;
  for (auto _ : state) {
    state.PauseTiming();
    bench.edit->ForgetMeasures();
    at = (at + 37) % 1001;
    state.ResumeTiming();
    bench.edit->SetCaret(at, false, false);
    benchmark::DoNotOptimize(bench.edit->caretX);
  }
}
BENCHMARK(BM_CaretMoveAfterNewText);

// A character typed at the caret: the widths before it stay known.
void BM_CaretMoveAfterTyping(benchmark::State& state) {
  LBenchEdit bench;
  for (uint32_t i = 0; i <= 1000; ++i) bench.edit->SetCaret(i, false, false);
  uint32_t at = 0;
  for (auto _ : state) {
    state.PauseTiming();
    at = (at + 37) % 1000;
    // Earlier passes forgot the widths from their own position on, so this untimed move measures
    // up to at again, and only the step over one forgotten character is timed. With at below 1000,
    // at + 1 never passes the end.
    bench.edit->SetCaret(at, false, false);
    bench.edit->ForgetMeasuresFrom(at);
    state.ResumeTiming();
    bench.edit->SetCaret(at + 1, false, false);
    benchmark::DoNotOptimize(bench.edit->caretX);
  }
}
BENCHMARK(BM_CaretMoveAfterTyping);

void BM_PangoIndexToPos(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans");
  pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  std::u16string text = Sentence();
  // Narrowing loses nothing because the words are ASCII, and it makes a byte index, which Pango
  // takes, equal to the character index.
  std::string utf8(text.begin(), text.end());
  pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
  PangoRectangle pos;
  // Pango lays out lazily, so this first query does the layout and leaves only lookups for the
  // loop.
  pango_layout_index_to_pos(layout, 0, &pos);
  int at = 0;
  for (auto _ : state) {
    at = (at + 37) % 1000;
    pango_layout_index_to_pos(layout, at, &pos);
    benchmark::DoNotOptimize(pos.x);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoIndexToPos);

// The cold reference: the text laid out anew, then one position asked.
void BM_PangoLayoutThenIndexToPos(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(surface);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans");
  pango_font_description_set_absolute_size(font, 13 * PANGO_SCALE);
  std::u16string text = Sentence();
  std::string utf8(text.begin(), text.end());
  int at = 0;
  for (auto _ : state) {
    at = (at + 37) % 1000;
    // A new layout holds no lines from the pass before, so index_to_pos below has to lay the text
    // out first; the unref is timed too.
    PangoLayout* layout = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, utf8.c_str(), static_cast<int>(utf8.size()));
    PangoRectangle pos;
    pango_layout_index_to_pos(layout, at, &pos);
    benchmark::DoNotOptimize(pos.x);
    g_object_unref(layout);
  }
  pango_font_description_free(font);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_PangoLayoutThenIndexToPos);

}  // namespace
