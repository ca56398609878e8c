// The dark dialog controls on the offscreen display: one control painted
// (goal: 1 ms each), and a 30-control dark dialog painted against the raw
// cairo fills, frames and pango_cairo_show_layout calls of the same faces,
// labels and label shadows (goal: within 1.5x).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/WindowBase.h"

namespace {

// Measures how long dark-themed dialog controls take to paint, singly and as a whole dialog,
// beside a direct cairo and pango drawing of a similar layout. Items describes the controls,
// LDarkDialog turns them into a live dialog, and Pump dispatches messages until the queue is
// empty, so that creation work does not spill into the timed loop. The benchmarks then invalidate
// and force the paint at once instead of waiting for a message. PaintOne finds its control by the
// ids given in Items, so the two must stay in step.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) PlatformDispatchWindowMessage(m);
}

// Thirty controls: ten rows of a label, an edit and a button; the first
// row's button is a check box and the last a default button.
std::vector<LDialogTableItem> Items() {
  // The items keep bare pointers into these strings, so the strings must outlive the returned
  // vector.
  static std::vector<std::u16string> texts;
  std::vector<LDialogTableItem> items;
  // All strings are added before any c_str() is taken below, because growing the vector moves them
  // and could leave earlier pointers stale.
  for (int row = 0; row < 10; ++row) {
    texts.push_back(u"Setting " + std::u16string(1, static_cast<char16_t>(u'A' + row)) + u":");
  }
  for (int row = 0; row < 10; ++row) {
    // Dialog units, 16 per row: y runs from 7 to 151, so the last button ends at 164, inside the
    // dialog's height of 170.
    int16_t y = static_cast<int16_t>(7 + row * 16);
    items.push_back({kStaticClassName, 100 + row, texts[static_cast<size_t>(row)].c_str(), WS_CHILD | WS_VISIBLE, 0, 7,
                     static_cast<int16_t>(y + 2), 50, 8});
    items.push_back(
        {kEditClassName, 200 + row, u"Value", WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE, 60, y, 90, 12});
    const uint32_t kind = row == 0 ? BS_AUTOCHECKBOX : row == 9 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
    items.push_back({kButtonClassName, 300 + row, u"Change", WS_CHILD | WS_VISIBLE | kind, 0, 156, y, 50, 13});
  }
  return items;
}

struct LDarkDialog {
  LDarkDialog() {
    PlatformRegisterStandardControls();
    // Static, so Items runs once and all dialogs share its result; another call would append to
    // the string vector that these items point into.
    static const std::vector<LDialogTableItem> items = Items();
    LDialogTable t;
    t.style = WS_POPUP | WS_VISIBLE;
    t.cx = 215;
    t.cy = 170;
    t.items = items.data();
    t.itemCount = static_cast<int32_t>(items.size());
    window.DisableDarkTheme();  // the walk themes every control
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(t);
    // The dialog procedure receives the address of window, so this object must stay in place while
    // the dialog exists.
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&window));
    Pump();
  }
  ~LDarkDialog() {
    // Destroys the dialog while the window member is still alive, then drains the messages this
    // leaves behind.
    PlatformDestroyWindow(dialog);
    Pump();
  }
  LWindow window;
  PlatformWindow dialog = 0;
};

void PaintOne(benchmark::State& state, int32_t id) {
  LDarkDialog d;
  PlatformWindow control = PlatformGetDlgItem(d.dialog, id);
  for (auto _ : state) {
    // Marks the whole control dirty with background erase; without it the update below would find
    // nothing to paint.
    PlatformInvalidateRect(control, nullptr, true);
    PlatformUpdateWindow(control);
  }
}

void BM_DarkStaticPaint(benchmark::State& state) { PaintOne(state, 100); }
void BM_DarkEditPaint(benchmark::State& state) { PaintOne(state, 200); }
// Id 300 is the first row's button, the check box; 301 is a plain push button and 309 the default
// one.
void BM_DarkCheckBoxPaint(benchmark::State& state) { PaintOne(state, 300); }
void BM_DarkButtonPaint(benchmark::State& state) { PaintOne(state, 301); }
void BM_DarkDefaultButtonPaint(benchmark::State& state) { PaintOne(state, 309); }
BENCHMARK(BM_DarkStaticPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DarkEditPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DarkCheckBoxPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DarkButtonPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DarkDefaultButtonPaint)->Unit(benchmark::kMicrosecond);

void BM_ThirtyControlDarkDialogPaint(benchmark::State& state) {
  LDarkDialog d;
  for (auto _ : state) {
    // RDW_ALLCHILDREN brings in the thirty controls, and RDW_UPDATENOW paints them before the call
    // returns, so the work falls inside the iteration.
    PlatformRedrawWindow(d.dialog, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
}
BENCHMARK(BM_ThirtyControlDarkDialogPaint)->Unit(benchmark::kMicrosecond);

// The same dark faces, frames, labels and label shadows straight into cairo
// and pango.
void BM_ThirtyControlDarkRawCairo(benchmark::State& state) {
  // The dialog's 215 x 170 units in pixels, at 6/4 across and 13/8 down: 322.5 and 276.25, rounded
  // to 323 x 276.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 323, 276);
  cairo_t* cr = cairo_create(surface);
  // One layout serves all labels, so the loop pays for setting text but not for creating layouts.
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 8");
  pango_layout_set_font_description(layout, font);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0.294, 0.294, 0.294);
    cairo_paint(cr);
    for (int row = 0; row < 10; ++row) {
      // The same row position as in Items, scaled to pixels: row 0 gives 7 * 13 / 8 = 11.375. The
      // part widths below follow the same scaling, such as 90 units * 6 / 4 = 135 for the edit.
      double y = (7 + row * 16) * 13.0 / 8;
      const struct {
        double x, w, h, face;
        bool shadow;
        const char* text;
      } parts[] = {{10, 75, 13, 0.294, true, "Setting A:"},
                   {90, 135, 19, 0.188, false, "Value"},
                   {234, 75, 21, 0.392, false, "Change"}};
      for (const auto& p : parts) {
        cairo_rectangle(cr, p.x, y, p.w, p.h);
        cairo_set_source_rgb(cr, p.face, p.face, p.face);
        cairo_fill(cr);
        // Half a pixel in, with the size one less, keeps the one-pixel stroke within the filled
        // face.
        cairo_rectangle(cr, p.x + 0.5, y + 0.5, p.w - 1, p.h - 1);
        cairo_set_source_rgb(cr, 0.125, 0.125, 0.125);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        pango_layout_set_text(layout, p.text, -1);
        // The shadow goes first, one pixel right and down, so the white text drawn next lies on
        // top of it.
        if (p.shadow) {
          cairo_move_to(cr, p.x + 4, y + 3);
          cairo_set_source_rgb(cr, 0.188, 0.188, 0.188);
          pango_cairo_show_layout(cr, layout);
        }
        cairo_move_to(cr, p.x + 3, y + 2);
        cairo_set_source_rgb(cr, 1, 1, 1);
        pango_cairo_show_layout(cr, layout);
      }
    }
    // Finishes any pending drawing, so its cost counts in this iteration.
    cairo_surface_flush(surface);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_ThirtyControlDarkRawCairo)->Unit(benchmark::kMicrosecond);

}  // namespace
