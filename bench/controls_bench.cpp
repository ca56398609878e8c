// The standard controls' costs on the offscreen display: a keystroke in an
// edit holding 32,767 characters, typed and painted (goal: 1 ms), and the
// painting of a 30-control dialog against the raw cairo fills, frames and
// pango_cairo_show_layout calls for the same faces and labels (goal:
// within 1.5x).
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"

namespace {

void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) PlatformDispatchWindowMessage(m);
}

void BM_EditKeystrokeLongText(benchmark::State& state) {
  PlatformRegisterStandardControls();
  PlatformWindow edit = PlatformCreateWindow(0, kEditClassName, u"", WS_POPUP | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL,
                                             0, 0, 400, 24, 0, 0, nullptr);
  std::u16string text(kEditDefaultLimit - 1, u'a');
  for (size_t i = 7; i < text.size(); i += 8) text[i] = u' ';
  PlatformSetWindowText(edit, text.c_str());
  PlatformSendMessage(edit, EM_SETSEL, 16000, 16000);
  Pump();
  bool add = true;
  for (auto _ : state) {
    // One character in, the next one out, so the length stays at the limit.
    PlatformSendMessage(edit, WM_CHAR, add ? u'x' : 0x08, 1);
    add = !add;
    PlatformUpdateWindow(edit);
  }
  PlatformDestroyWindow(edit);
}
BENCHMARK(BM_EditKeystrokeLongText)->Unit(benchmark::kMicrosecond);

// Thirty controls: ten rows of a label, an edit and a button.
std::vector<LDialogTableItem> Items() {
  static std::vector<std::u16string> texts;
  std::vector<LDialogTableItem> items;
  for (int row = 0; row < 10; ++row) {
    texts.push_back(u"Setting " + std::u16string(1, static_cast<char16_t>(u'A' + row)) + u":");
  }
  for (int row = 0; row < 10; ++row) {
    int16_t y = static_cast<int16_t>(7 + row * 16);
    items.push_back({kStaticClassName, 100 + row, texts[static_cast<size_t>(row)].c_str(), WS_CHILD | WS_VISIBLE, 0, 7,
                     static_cast<int16_t>(y + 2), 50, 8});
    items.push_back({kEditClassName, 200 + row, u"Value", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 60, y, 90, 12});
    items.push_back({kButtonClassName, 300 + row, u"Change", WS_CHILD | WS_VISIBLE, 0, 156, y, 50, 13});
  }
  return items;
}

void BM_ThirtyControlDialogPaint(benchmark::State& state) {
  static const std::vector<LDialogTableItem> items = Items();
  LDialogTable t;
  t.style = WS_POPUP | WS_VISIBLE;
  t.cx = 215;
  t.cy = 170;
  t.items = items.data();
  t.itemCount = static_cast<int32_t>(items.size());
  std::vector<uint8_t> bytes = PlatformCompileDialogTable(t);
  PlatformWindow d = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, nullptr, 0);
  Pump();
  for (auto _ : state) {
    PlatformRedrawWindow(d, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  }
  PlatformDestroyWindow(d);
}
BENCHMARK(BM_ThirtyControlDialogPaint)->Unit(benchmark::kMicrosecond);

// The same frames, faces and labels straight into cairo and pango.
void BM_ThirtyControlRawCairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 323, 276);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Liberation Sans 8");
  pango_layout_set_font_description(layout, font);
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0.94, 0.94, 0.94);
    cairo_paint(cr);
    for (int row = 0; row < 10; ++row) {
      double y = (7 + row * 16) * 13.0 / 8;
      const struct {
        double x, w, h, face;
        const char* text;
      } parts[] = {{10, 75, 13, 0.94, "Setting A:"}, {90, 135, 19, 1.0, "Value"}, {234, 75, 21, 0.88, "Change"}};
      for (const auto& p : parts) {
        cairo_rectangle(cr, p.x, y, p.w, p.h);
        cairo_set_source_rgb(cr, p.face, p.face, p.face);
        cairo_fill(cr);
        cairo_rectangle(cr, p.x + 0.5, y + 0.5, p.w - 1, p.h - 1);
        cairo_set_source_rgb(cr, 0.48, 0.48, 0.48);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        cairo_move_to(cr, p.x + 3, y + 2);
        cairo_set_source_rgb(cr, 0, 0, 0);
        pango_layout_set_text(layout, p.text, -1);
        pango_cairo_show_layout(cr, layout);
      }
    }
    cairo_surface_flush(surface);
  }
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}
BENCHMARK(BM_ThirtyControlRawCairo)->Unit(benchmark::kMicrosecond);

}  // namespace
