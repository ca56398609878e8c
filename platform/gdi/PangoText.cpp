/*
 * Turns LOGFONT records into pango font descriptions and works out the pixel facts GDI callers
 * expect of them. GdiFontDescription settles the face, weight and em size, then measures sample
 * letters through the calling thread's context, which GdiPangoContext builds on first use. The
 * font options are made once and shared by all threads, so they must not be changed after that.
 * Text goes to pango as UTF-8, made by GdiUtf8.
 */
#include "platform/gdi/PangoText.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <cmath>

#include "platform/Utf8Codec.h"
#include "platform/gdi/Fonts.h"

namespace {

cairo_font_options_t* MakeFontOptions() {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  // Unhinted metrics: line heights follow the face's own ascent and
  // descent, as pango-view gives them by default.
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  return options;
}

// One font map and context per thread over the program's configuration.
struct ThreadPango {
  PangoFontMap* map = nullptr;
  PangoContext* context = nullptr;
  ThreadPango() {
    // The FreeType kind is asked for by name because the cast to a fontconfig map below is valid
    // only for that backend.
    map = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    if (FcConfig* config = PlatformFontConfig()) pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(map), config);
    pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(map), 96.0);
    context = pango_font_map_create_context(map);
    pango_cairo_context_set_font_options(context, GdiFontOptions());
    pango_cairo_context_set_resolution(context, 96.0);
    pango_context_set_round_glyph_positions(context, TRUE);
  }
  ~ThreadPango() {
    g_object_unref(context);
    g_object_unref(map);
  }
};

// The width is that of the layout's logical box, so it counts the advance of the letter and not
// just its ink.
int32_t WidthOf(PangoContext* context, PangoFontDescription* description, const char* text) {
  PangoLayout* layout = pango_layout_new(context);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, text, -1);
  int width = 0, height = 0;
  pango_layout_get_pixel_size(layout, &width, &height);
  g_object_unref(layout);
  return width;
}

}  // namespace

const cairo_font_options_t* GdiFontOptions() {
  static cairo_font_options_t* options = MakeFontOptions();
  return options;
}

// The context belongs to the thread and goes when the thread ends; callers neither unref it nor
// hand it to another thread.
PangoContext* GdiPangoContext() {
  thread_local ThreadPango pango;
  return pango.context;
}

// A negative length means the text ends at its first zero. The first conversion only counts the
// bytes, so the second fills the string exactly.
std::string GdiUtf8(const char16_t* text, int32_t length) {
  std::string out;
  if (!text) return out;
  size_t n = length < 0 ? std::char_traits<char16_t>::length(text) : static_cast<size_t>(length);
  out.resize(Utf16ToUtf8(text, n, nullptr, 0).written);
  Utf16ToUtf8(text, n, out.data(), out.size());
  return out;
}

// The caller frees the description. Null facts skip the measuring.
PangoFontDescription* GdiFontDescription(const LLogFont& font, LGdiFontFacts* facts) {
  char16_t face[32] = {};
  // Stopping at 31 characters keeps the last element zero, so the name is terminated even when the
  // record's is not.
  for (int i = 0; i < 31 && font.faceName[i]; ++i) face[i] = font.faceName[i];
  if (!face[0]) std::char_traits<char16_t>::copy(face, u"MS Shell Dlg 2", 14);
  bool bold = font.weight >= 600;
  double ascentPerEm = 0.905, descentPerEm = 0.212;
  PlatformFaceWinMetrics(face, bold, font.italic != 0, &ascentPerEm, &descentPerEm);
  // GDI: a negative height is the em, a positive one the cell
  // (ascent + descent); 0 asks for the default cell of 13 pixels.
  double cell = font.height > 0 ? font.height : 13.0;
  // With the starting metrics a height of -16 gives an em of 16, and a height of 20 gives 20 /
  // 1.117, about 17.9.
  double em = font.height < 0 ? -static_cast<double>(font.height) : cell / (ascentPerEm + descentPerEm);

  PangoFontDescription* description = pango_font_description_new();
  pango_font_description_set_family(description, GdiUtf8(face, -1).c_str());
  pango_font_description_set_weight(description,
                                    static_cast<PangoWeight>(font.weight > 0 ? std::clamp(font.weight, 100, 1000) : 400));
  pango_font_description_set_style(description, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  // An absolute size is in device units, so the context's 96 dpi does not scale it again.
  pango_font_description_set_absolute_size(description, em * PANGO_SCALE);
  if (facts) {
    facts->emPixels = em;
    // Whole pixels upwards, as hinted metrics give them.
    facts->ascent = static_cast<int32_t>(std::ceil(ascentPerEm * em - 1e-6));
    // The small subtraction keeps a rounding error just above a whole number from adding a pixel;
    // 0.212 * 16 = 3.392 still becomes 4.
    facts->descent = static_cast<int32_t>(std::ceil(descentPerEm * em - 1e-6));
    PangoContext* context = GdiPangoContext();
    facts->aveCharWidth = WidthOf(context, description, "x");
    facts->maxCharWidth = WidthOf(context, description, "W");
    facts->face = PlatformResolveFace(face);
  }
  return description;
}
