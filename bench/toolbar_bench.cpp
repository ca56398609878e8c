// The toolbar's and the status bar's painting on the offscreen display
// against the raw cairo and pango calls that draw the same things (goal:
// within 1.3x each): a flat 20-button toolbar of 24 x 24 images whose
// parent answers custom draw for every button, and a six-part status bar.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <vector>

#include "platform/WindowPaint.h"
#include "platform/controls/CustomDraw.h"
#include "platform/controls/StatusBar.h"
#include "platform/controls/Toolbar.h"

namespace {

// Measures the repainting of two control windows, and of the cairo and Pango calls that put a
// comparable picture on an image surface. Each control benchmark creates a parent and the control
// in it, fills the control, and runs Pump so that messages left over from creation are handled
// before timing starts. The timed loop then forces one synchronous repaint per iteration. While
// the toolbar paints, its notifications go to CustomDrawParent, which asks to be told about the
// single buttons too.
constexpr int32_t kButtons = 20;

// Dispatches queued messages until none is left, which keeps this work out of the timed loops.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) PlatformDispatchWindowMessage(m);
}

int64_t CustomDrawParent(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message == WM_NOTIFY) {
    // Only the header is read until its code confirms that the structure is a custom draw one.
    const auto* cd = reinterpret_cast<const LNotifyCustomDraw*>(lparam);
    // The opening stage asks for a notification per button. Item stages carry a further flag, so
    // they compare unequal to CDDS_PREPAINT and get the default drawing.
    if (cd->header.code == NM_CUSTOMDRAW) return cd->drawStage == CDDS_PREPAINT ? CDRF_NOTIFYITEMDRAW : CDRF_DODEFAULT;
    return 0;
  }
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

PlatformWindow Parent(int32_t width, int32_t height) {
  // A static initialiser runs once per process, so the class is registered a single time although
  // both control benchmarks come here and the library may run each of them repeatedly.
  static bool registered = [] {
    LWindowClass wc;
    wc.name = u"ToolbarBenchParent";
    wc.proc = &CustomDrawParent;
    wc.background = 0xFFFFFF;
    return PlatformRegisterClass(wc) != 0;
  }();
  (void)registered;
  return PlatformCreateWindow(0, u"ToolbarBenchParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, width, height, 0, 0, nullptr);
}

void BM_ToolbarPaint(benchmark::State& state) {
  PlatformRegisterStandardControls();
  PlatformWindow parent = Parent(800, 60);
  std::vector<LTbButton> buttons;
  // The image index wraps at the number of standard images and so stays in range for 20 buttons;
  // the commands run from 100 to 119.
  for (int32_t i = 0; i < kButtons; ++i)
    buttons.push_back({i % kStandardToolbarImageCount, 100 + i, TBSTATE_ENABLED, BTNS_BUTTON, 0, -1});
  PlatformWindow bar = PlatformCreateToolbarEx(parent, WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NODIVIDER, 89,
                                               kStandardToolbarImageCount, kCommonControlsModule, IDB_STD_LARGE_COLOR,
                                               buttons.data(), kButtons, 0, 0, 0, 0);
  Pump();
  // RDW_UPDATENOW makes the paint happen inside the call; invalidating alone would leave it to a
  // later message, outside the measurement.
  for (auto _ : state) PlatformRedrawWindow(bar, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PlatformDestroyWindow(parent);
}
BENCHMARK(BM_ToolbarPaint)->Unit(benchmark::kMicrosecond);

// The same face and 20 images straight into cairo: a fill, then per button
// its face and its image painted through a clip.
void BM_ToolbarRawCairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 33);
  cairo_t* cr = cairo_create(surface);
  std::vector<cairo_surface_t*> images;
  for (int32_t i = 0; i < kButtons; ++i) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 24, 24);
    cairo_t* ic = cairo_create(image);
    cairo_set_source_rgba(ic, 0.2, 0.4, 0.8, 1);
    // Leaves a transparent margin of 3 pixels on each side: 3 + 18 + 3 = 24.
    cairo_rectangle(ic, 3, 3, 18, 18);
    cairo_fill(ic);
    cairo_destroy(ic);
    images.push_back(image);
  }
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    for (int32_t i = 0; i < kButtons; ++i) {
      // Cells are 31 pixels wide: the last button starts at 19 * 31 = 589 and ends at 620, within
      // the 800 of the surface.
      const double x = i * 31.0;
      cairo_rectangle(cr, x, 0, 31, 31);
      cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
      cairo_fill(cr);
      // The clip must be undone after each button, since cairo_clip can only narrow it: 3 to 27
      // intersected with the next image's 34 to 58 would leave nothing to paint.
      cairo_save(cr);
      cairo_rectangle(cr, x + 3, 3, 24, 24);
      cairo_clip(cr);
      cairo_set_source_surface(cr, images[static_cast<size_t>(i)], x + 3, 3);
      cairo_paint(cr);
      cairo_restore(cr);
    }
    cairo_surface_flush(surface);
  }
  for (cairo_surface_t* image : images) cairo_surface_destroy(image);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_ToolbarRawCairo)->Unit(benchmark::kMicrosecond);

// The same strings in the same order as the UTF-8 table below; both benchmarks index them by part,
// from 0 to 5.
const char16_t* const kPartTexts[] = {u"00:01:12.04", u"Ready", u"1920 x 1080", u"25 fps", u"Exporting 40 %", u"48 kHz"};
const char* const kPartTextsUtf8[] = {"00:01:12.04", "Ready", "1920 x 1080", "25 fps", "Exporting 40 %", "48 kHz"};

void BM_StatusBarPaint(benchmark::State& state) {
  PlatformRegisterStandardControls();
  PlatformWindow parent = Parent(800, 60);
  PlatformWindow bar = PlatformCreateWindow(0, kStatusBarClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, parent, 9,
                                            nullptr);
  // Right edges of the parts; -1 lets the last one run to the end of the bar, for which the raw
  // version writes 800.
  const int32_t edges[] = {120, 240, 360, 480, 620, -1};
  // The parts are set up before the texts, because a text is addressed by its part's index.
  PlatformSendMessage(bar, SB_SETPARTS, 6, reinterpret_cast<int64_t>(edges));
  for (uint64_t i = 0; i < 6; ++i) PlatformSendMessage(bar, SB_SETTEXTW, i, reinterpret_cast<int64_t>(kPartTexts[i]));
  Pump();
  for (auto _ : state) PlatformRedrawWindow(bar, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  PlatformDestroyWindow(parent);
}
BENCHMARK(BM_StatusBarPaint)->Unit(benchmark::kMicrosecond);

// The same fill, separators and six labels through cairo and pango.
void BM_StatusBarRawCairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, kStatusBarHeight);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 8");
  pango_layout_set_font_description(layout, font);
  const double edges[] = {120, 240, 360, 480, 620, 800};
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    double left = 0;
    for (int32_t i = 0; i < 6; ++i) {
      if (i < 5) {
        // One pixel wide, just inside the part's right edge: at 119 for the first. The last part
        // gets none, as it ends at the surface's border.
        cairo_rectangle(cr, edges[i] - 1, 4, 1, kStatusBarHeight - 6);
        cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
        cairo_fill(cr);
      }
      cairo_move_to(cr, left + 4, 5);
      cairo_set_source_rgb(cr, 0, 0, 0);
      // A new text discards the layout's lines, so the labels are laid out again in each
      // iteration.
      pango_layout_set_text(layout, kPartTextsUtf8[i], -1);
      pango_cairo_show_layout(cr, layout);
      // One part's right edge is the next one's left: the second label starts at 120 + 4 = 124.
      left = edges[i];
    }
    cairo_surface_flush(surface);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_StatusBarRawCairo)->Unit(benchmark::kMicrosecond);

}  // namespace
