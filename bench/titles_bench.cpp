// Title frames at 1080p, one thread: a Count and a Typewriter frame against
// pango_cairo_show_layout of the same text at the same size into a fresh
// 1080p surface (the layout made once), and a Space title frame.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <memory>

#include "base/threads/SilentProgressSink.h"
#include "frame/PixelFormat.h"
#include "platform/gdi/Fonts.h"
#include "project/clips/TitleClips.h"
#include "text/TitleSourceFactory.h"

namespace {

// Times title frames drawn by the program's own frame sources against the same kind of text drawn
// by Pango. Each clip benchmark fills a clip through Prepare, adds its own text or range, has
// CreateTitleFrameSource turn it into a source and leaves the timed loop to ReadFrames. The two
// Pango runs share PangoShow, which sets up font map, context and layout once and repeats only the
// surface, the drawing and the clean-up.
constexpr int kW = 1920, kH = 1080;

LVideoFormat Format() {
  LVideoFormat f;
  f.image.Set(kPixelBgra32, kW, kH);
  f.frameRate = 30.0;
  return f;
}

template <typename Clip>
void Prepare(Clip& clip) {
  // Fifteen characters and the terminating zero make the 16.
  std::char_traits<char16_t>::copy(clip.font.face, u"Liberation Sans", 16);
  clip.font.size = 20;  // 216 pixels at 1080 lines
  // Length and animation both span 100000, beyond the 99000 at which ReadFrames wraps, so each
  // read falls inside the clip.
  clip.out = clip.length = 100000;
  clip.animationDuration = 100000;
}

void ReadFrames(benchmark::State& state, LFrameSource& source) {
  LSilentProgressSink sink;
  LVideoFrame frame;
  int64_t t = 0;
  for (auto _ : state) {
    source.Seek(t);
    benchmark::DoNotOptimize(source.ReadFrame(sink, frame, 0));
    // Successive reads ask for different moments: 29 steps reach 96657, and the next gives 99990 %
    // 99000 = 990, so the second pass lands on new times.
    t = (t + 3333) % 99000;
  }
}

void BM_CountFrame(benchmark::State& state) {
  LCounterTitleClip clip(kTitleCount);
  Prepare(clip);
  clip.start = 0;
  clip.end = 10;
  LFrameSourcePtr source = CreateTitleFrameSource(clip, Format());
  ReadFrames(state, *source);
}
BENCHMARK(BM_CountFrame)->Unit(benchmark::kMillisecond);

void BM_TypewriterFrame(benchmark::State& state) {
  LTextTitleClip clip(kTitleTypewriter);
  Prepare(clip);
  clip.text.Assign(u"Title");
  LFrameSourcePtr source = CreateTitleFrameSource(clip, Format());
  ReadFrames(state, *source);
}
BENCHMARK(BM_TypewriterFrame)->Unit(benchmark::kMillisecond);

// The reference: the text shown into a fresh transparent 1080p surface.
void PangoShow(benchmark::State& state, const char* text) {
  PangoFontMap* map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
  // Without a config the font map stays on Fontconfig's default.
  if (FcConfig* config = PlatformFontConfig()) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
  PangoContext* context = pango_font_map_create_context(map);
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 216px");
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, text, -1);
  for (auto _ : state) {
    // A new ARGB32 surface starts out transparent; making and freeing it is part of the measured
    // time.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kW, kH);
    cairo_t* cr = cairo_create(surface);
    cairo_move_to(cr, 800, 400);
    pango_cairo_show_layout(cr, layout);
    cairo_destroy(cr);
    // Pending drawing has to reach the pixel memory before that memory is read directly.
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    cairo_surface_destroy(surface);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  g_object_unref(context);
  g_object_unref(map);
}

void BM_PangoShowCount(benchmark::State& state) { PangoShow(state, "10"); }
BENCHMARK(BM_PangoShowCount)->Unit(benchmark::kMillisecond);
void BM_PangoShowTypewriter(benchmark::State& state) { PangoShow(state, "Title"); }
BENCHMARK(BM_PangoShowTypewriter)->Unit(benchmark::kMillisecond);

void BM_SpaceFrame(benchmark::State& state) {
  LSpaceTitleClip clip;
  Prepare(clip);
  // Replaces the 20 that Prepare has set, so it must follow that call.
  clip.font.size = 8;
  clip.text.Assign(u"A long time ago in a galaxy far, far away, a title crawled up the screen.");
  LFrameSourcePtr source = CreateTitleFrameSource(clip, Format());
  ReadFrames(state, *source);
}
BENCHMARK(BM_SpaceFrame)->Unit(benchmark::kMillisecond);

}  // namespace
