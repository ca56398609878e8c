// Text over video at 1080p, one thread: filling a laid-out block of three
// styled lines per frame against pango_cairo_layout_path plus cairo_fill of
// the same text (its layout also made once), and the layout itself.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <vector>

#include "platform/DrawingSurface.h"
#include "platform/gdi/Fonts.h"
#include "project/clips/RichText.h"
#include "project/clips/TextLook.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ColorFrameSource.h"
#include "text/OverlayLayout.h"
#include "text/TextOverlaySource.h"

namespace {

constexpr int kW = 1920, kH = 1080;

// Three lines in three styles: Arial size 20 regular, bold, italic.
void ThreeLines(LRichText* d) {
  d->SetFontName(0, u"Arial");
  d->SetColour(0, 0xFFFFFF);
  d->text.Assign(u"The first line of the title\r\nA second line in bold\r\nAnd a third one in italics");
  d->AddFormatRun(29, kRunBold, 1);
  d->AddFormatRun(51, kRunBold, 0);
  d->AddFormatRun(51, kRunItalic, 1);
}

void BM_OverlayLayout(benchmark::State& state) {
  LRichText d;
  ThreeLines(&d);
  LTextLook look;
  for (auto _ : state) {
    LOverlayLayout layout;
    LayoutOverlayLines(d, look, kH, &layout);
    benchmark::DoNotOptimize(layout.items.size());
  }
}
BENCHMARK(BM_OverlayLayout)->Unit(benchmark::kMillisecond);

void BM_OverlayFill(benchmark::State& state) {
  LRichText d;
  ThreeLines(&d);
  LTextLook look;
  LOverlayLayout layout;
  LayoutOverlayLines(d, look, kH, &layout);
  std::vector<uint8_t> frame(static_cast<size_t>(kW) * kH * 4, 0);
  const uint8_t white[4] = {255, 255, 255, 255};
  for (auto _ : state) {
    LDrawingSurface surface;
    surface.Open({frame.data(), kW, kH, kW * 4, kSurfaceOpaqueBgrx});
    surface.TranslateTransform(200, 300);
    for (const LTextLayoutItem& item : layout.items) surface.FillPath(item.fill, white);
    surface.Close();
  }
}
BENCHMARK(BM_OverlayFill)->Unit(benchmark::kMillisecond);

// A whole frame of a text clip: the transparent background frame, the
// block placed and drawn (outline on, no shadow) and the frame handed on.
void BM_OverlayFrame(benchmark::State& state) {
  LRichText d;
  ThreeLines(&d);
  LTextLook look;
  look.border = state.range(0) != 0;
  LVideoFormat video;
  video.image.Set(kPixelBgra32, kW, kH);
  video.frameRate = 25;
  LColorAlpha clear;
  clear.alpha = 0;
  LFrameSourcePtr overlay =
      CreateTextOverlaySource(LFrameSourcePtr(new LColorAlphaFrameSource(video, clear, 1000000, false)), d, look);
  LSilentProgressSink sink;
  LVideoFrame frame;
  for (auto _ : state) benchmark::DoNotOptimize(overlay->ReadFrame(sink, frame, 0));
}
BENCHMARK(BM_OverlayFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_PangoLayoutPathFill(benchmark::State& state) {
  PlatformFontConfig();
  std::vector<uint8_t> frame(static_cast<size_t>(kW) * kH * 4, 0);
  cairo_surface_t* s = cairo_image_surface_create_for_data(frame.data(), CAIRO_FORMAT_RGB24, kW, kH, kW * 4);
  cairo_t* cr = cairo_create(s);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans");
  pango_font_description_set_absolute_size(font, 88.56 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_markup(layout, "The first line of the title\n<b>A second line in bold</b>\n<i>And a third one in italics</i>",
                          -1);
  for (auto _ : state) {
    cairo_save(cr);
    cairo_translate(cr, 200, 300);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_new_path(cr);
    pango_cairo_layout_path(cr, layout);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(s);
}
BENCHMARK(BM_PangoLayoutPathFill)->Unit(benchmark::kMillisecond);

}  // namespace
