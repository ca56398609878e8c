// The classic frame of a 1920-px window (borders, caption, its buttons and
// title, a menu bar of eight menus) painted by the default WM_NCPAINT,
// against the raw cairo fills and pango_cairo_show_layout calls for the
// same parts (goals: <= 1 ms and <= 1.3x); and a 30-item dialog made from
// its template and destroyed (goal: <= 50 ms).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/Menu.h"
#include "platform/Window.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/PangoText.h"

namespace {

// Times the painting of a window's frame, and separately the making and destroying of a dialog.
// The frame run sends WM_NCPAINT straight to a window whose class uses the default procedure, with
// or without a menu bar, and its raw counterpart draws similar parts at fixed coordinates with
// cairo and Pango. The dialog run compiles a table of 30 items into template bytes once, then
// creates and destroys a dialog from those bytes in each iteration.
constexpr int32_t kWidth = 1920;
constexpr int32_t kHeight = 1080;
const char16_t* const kMenus[] = {u"&File", u"&Edit", u"&View", u"&Insert", u"&Tools", u"&Export", u"&Window",
                                  u"&Help"};
// The titles of the table above in the same order, without the ampersands that mark the access
// keys there.
const char* const kMenuTexts[] = {"File", "Edit", "View", "Insert", "Tools", "Export", "Window", "Help"};

void EnsureClass() {
  LWindowClass c;
  c.name = u"BenchFramed";
  c.proc = &PlatformDefWindowProc;
  PlatformRegisterClass(c);  // harmless the second time
}

void BM_ClassicFrameWithMenuBar(benchmark::State& state) {
  EnsureClass();
  PlatformWindow w = PlatformCreateWindow(0, u"BenchFramed", u"Roduvido Video Editor - Untitled",
                                          WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kWidth, kHeight, 0, 0, nullptr);
  PlatformMenu bar = PlatformCreateMenu();
  for (const char16_t* title : kMenus) {
    PlatformMenu popup = PlatformCreatePopupMenu();
    PlatformAppendMenu(popup, MF_STRING, 100, u"Item");
    PlatformAppendMenu(bar, MF_POPUP, popup, title);
  }
  // The bar is built in both cases, but only an attached one becomes part of the frame.
  if (state.range(0)) PlatformSetMenu(w, bar);
  // A wparam of 1 stands for the whole frame instead of an update region; sending rather than
  // posting keeps the painting inside the loop.
  for (auto _ : state) PlatformSendMessage(w, WM_NCPAINT, 1, 0);
  PlatformDestroyWindow(w);
  // A menu attached to a window is destroyed along with it, so only the unattached bar has to be
  // freed here. The popups belong to the bar and go with it.
  if (!state.range(0)) PlatformDestroyMenu(bar);
}
// 0: the frame alone; 1: with the menu bar.
BENCHMARK(BM_ClassicFrameWithMenuBar)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same parts drawn straight: the border, the caption's gradient, three
// button glyphs, the title, the bar, its line and its eight titles.
void BM_RawFrameParts(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
  LLogFont lf;
  // A negative height asks for a character height of 12 pixels, not a cell height.
  lf.height = -12;
  std::u16string face = kDialogFace;
  face.copy(lf.faceName, face.size());
  PangoFontDescription* font = GdiFontDescription(lf, nullptr);
  for (auto _ : state) {
    cairo_t* cr = cairo_create(surface);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(cr, 0, 0, kWidth, kHeight);
    cairo_rectangle(cr, 8, 51, kWidth - 16, kHeight - 59);
    cairo_clip(cr);
    // The clip has already taken its shape, so the rule can go back to cairo's default for the
    // fills that follow.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_source_rgb(cr, 0x30 / 255.0, 0x30 / 255.0, 0x30 / 255.0);
    cairo_paint(cr);
    // Runs from y = 8 to 31, exactly the height of the caption rectangle filled below.
    cairo_pattern_t* gradient = cairo_pattern_create_linear(0, 8, 0, 31);
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0x30 / 255.0, 0x30 / 255.0, 0x30 / 255.0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, 0x4B / 255.0, 0x4B / 255.0, 0x4B / 255.0);
    cairo_rectangle(cr, 8, 8, kWidth - 16, 23);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    // The context holds its own reference to the pattern, so this gives up only the local one.
    cairo_pattern_destroy(gradient);
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    for (int i = 0; i < 3; ++i) {
      // Centres lie 28 pixels apart from the right, at 1898, 1870 and 1842; 19.5 is the middle of
      // the caption, 8 + 23 / 2.
      const double cx = kWidth - 22 - 28 * i, cy = 19.5;
      cairo_move_to(cr, cx - 4.5, cy - 4.5);
      cairo_line_to(cr, cx + 4.5, cy + 4.5);
    }
    // Each move_to opened a new subpath, so one stroke draws all three diagonals.
    cairo_stroke(cr);
    PangoLayout* title = pango_cairo_create_layout(cr);
    pango_layout_set_font_description(title, font);
    pango_layout_set_text(title, "Roduvido Video Editor - Untitled", -1);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, 31, 12);
    pango_cairo_show_layout(cr, title);
    g_object_unref(title);
    cairo_set_source_rgb(cr, 0x40 / 255.0, 0x40 / 255.0, 0x40 / 255.0);
    cairo_rectangle(cr, 8, 31, kWidth - 16, 19);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0x64 / 255.0, 0x64 / 255.0, 0x64 / 255.0);
    cairo_rectangle(cr, 8, 50, kWidth - 16, 1);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    double x = 16;
    for (const char* text : kMenuTexts) {
      PangoLayout* layout = pango_cairo_create_layout(cr);
      pango_layout_set_font_description(layout, font);
      pango_layout_set_text(layout, text, -1);
      cairo_move_to(cr, x, 33);
      pango_cairo_show_layout(cr, layout);
      g_object_unref(layout);
      // A fixed step instead of measured widths puts the eight titles at 16 to 366.
      x += 50;
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  pango_font_description_free(font);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_RawFrameParts)->Unit(benchmark::kMicrosecond);

int64_t ItemProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

// Returning 0 tells the dialog manager that the message was not handled, so its default processing
// applies.
int64_t QuietDialogProc(PlatformWindow, uint32_t, uint64_t, int64_t) { return 0; }

void BM_ThirtyItemDialogFromTemplate(benchmark::State& state) {
  LWindowClass c;
  c.name = u"BenchItem";
  c.proc = &ItemProc;
  PlatformRegisterClass(c);
  std::vector<LDialogTableItem> items;
  // Three columns and ten rows: item 29 lands at x = 127 and y = 151, and with its size of 56 x 14
  // ends at 183 and 165, inside the dialog's 190 x 170.
  for (int16_t i = 0; i < 30; ++i) {
    items.push_back({u"BenchItem", 100 + i, u"&Item text", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0,
                     static_cast<int16_t>(7 + (i % 3) * 60), static_cast<int16_t>(7 + (i / 3) * 16), 56, 14});
  }
  LDialogTable table;
  table.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE;
  table.cx = 190;
  table.cy = 170;
  table.caption = u"Thirty items";
  // The table only points at the vector's storage, so the items have to be complete before this
  // and must stay alive until the table is compiled.
  table.items = items.data();
  table.itemCount = static_cast<int32_t>(items.size());
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  for (auto _ : state) {
    PlatformWindow d = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &QuietDialogProc, 0);
    if (!d) state.SkipWithError("no dialog");
    // Destruction is timed as well; it also keeps the dialogs from piling up over the iterations.
    PlatformDestroyWindow(d);
  }
}
BENCHMARK(BM_ThirtyItemDialogFromTemplate)->Unit(benchmark::kMillisecond);

}  // namespace
