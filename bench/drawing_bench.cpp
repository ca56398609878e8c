// The drawing layer against cairo and pango used directly: labels through
// DrawTextW and DrawString against pango_cairo_show_layout, GDI fills
// against raw cairo fills, and image buffers scaled into a context against
// a direct bilinear cairo paint.
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <vector>

#include "frame/ImageBuffer.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/PangoText.h"
#include "ui/draw/DrawContext.h"

namespace {

// Draws labels, rectangles and frames through the platform layer and through cairo or pango, each
// benchmark on a Target of its own. Fonts, brushes and source frames are made before the timed
// loop, so the loop holds little but drawing calls. The raw variants fetch the DC's cairo surface
// and draw on that, which puts both sides on the same kind of memory. Contexts are let go before
// the pixels they draw on.
const char16_t kLabel[] = u"Export the selected clips to a video file";  // 41 characters
// The three label benchmarks all cut the text to this length, so they lay out the same characters.
const int32_t kLabelLength = 40;

// A DC over its own 32-bit pixels.
struct Target {
  std::vector<uint32_t> pixels;
  PlatformDc dc = 0;
  int32_t w, h;
  Target(int32_t width, int32_t height) : pixels(static_cast<size_t>(width) * height, 0xFFFFFFFF), w(width), h(height) {
    // The stride is in bytes: a 400-pixel row takes 1600. The DC refers to the vector's storage,
    // so pixels must not be resized while the DC lives.
    dc = PlatformCreateDcOverPixels(reinterpret_cast<uint8_t*>(pixels.data()), w, h, int64_t{w} * 4);
  }
  // This body runs before the members are destroyed, so the DC goes while its pixels still exist.
  ~Target() { PlatformDeleteDc(dc); }
};

LLogFont LabelFont() {
  LLogFont f;
  // As in GDI, a negative height asks for the character height rather than the cell height: 13
  // pixels, the size BM_LabelDrawString sets through its font spec.
  f.height = -13;
  // Copies the 15 characters without a terminating zero; the rest of faceName stays as LLogFont's
  // construction left it.
  std::char_traits<char16_t>::copy(f.faceName, u"Liberation Sans", 15);
  return f;
}

void BM_LabelPangoShowLayout(benchmark::State& state) {
  Target t(400, 30);
  cairo_surface_t* s = PlatformDcSurface(t.dc, nullptr, nullptr);
  cairo_t* cr = cairo_create(s);
  PangoFontDescription* d = GdiFontDescription(LabelFont(), nullptr);
  // The layout gets its text once, and pango keeps the shaped lines until something changes. The
  // loop therefore times mostly glyph painting, while the other two label benchmarks hand over the
  // string on every pass.
  PangoLayout* layout = pango_layout_new(GdiPangoContext());
  pango_layout_set_font_description(layout, d);
  std::string text = GdiUtf8(kLabel, kLabelLength);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  for (auto _ : state) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 2, 2);
    pango_cairo_show_layout(cr, layout);
  }
  g_object_unref(layout);
  pango_font_description_free(d);
  cairo_destroy(cr);
}
BENCHMARK(BM_LabelPangoShowLayout);

void BM_LabelDrawTextW(benchmark::State& state) {
  Target t(400, 30);
  PlatformGdiObject font = PlatformCreateFontIndirect(LabelFont());
  PlatformGdiObject old = PlatformSelectObject(t.dc, font);
  PlatformSetBkMode(t.dc, TRANSPARENT);
  std::u16string label(kLabel, kLabelLength);
  for (auto _ : state) {
    // The rectangle goes in by pointer, so each pass starts from a fresh one.
    LRect r{2, 2, 398, 28};
    benchmark::DoNotOptimize(PlatformDrawText(t.dc, label.data(), kLabelLength, &r, DT_SINGLELINE | DT_NOPREFIX));
  }
  // The old font goes back first, since GDI's rule is that a selected object must not be deleted.
  PlatformSelectObject(t.dc, old);
  PlatformDeleteObject(font);
}
BENCHMARK(BM_LabelDrawTextW);

void BM_LabelDrawString(benchmark::State& state) {
  Target t(400, 30);
  LDrawContext context;
  context.Attach(t.dc, {0, 0, 400, 30});
  context.EnableGdiplus();
  LFontSpec spec;
  std::char_traits<char16_t>::copy(spec.faceName, u"Liberation Sans", 15);
  spec.size = 13;
  spec.sizeUnit = kFontUnitPixel;
  context.SetFontSpec(spec);
  LSolidBrush black(0);
  // DrawString takes no length; this copy ends the string after kLabelLength characters.
  std::u16string label(kLabel, kLabelLength);
  for (auto _ : state) context.DrawString(label.c_str(), {2, 2, 398, 28}, LTextFormat{}, black);
  context.ReleaseGdiplus();
}
BENCHMARK(BM_LabelDrawString);

// 1,000 rectangles spread over a full-HD surface, each filled and framed.
std::vector<LRect> Rectangles() {
  std::vector<LRect> out;
  for (int i = 0; i < 1000; ++i) {
    // The ranges keep every rectangle on the 1920 x 1080 surface: right is at most 1799 + 119 =
    // 1918 and bottom at most 999 + 79 = 1078. For i = 100 the result is x 100, y 300, 20 wide and
    // 40 high.
    int32_t x = (i * 37) % 1800, y = (i * 53) % 1000;
    out.push_back({x, y, x + 20 + i % 100, y + 10 + i % 70});
  }
  return out;
}

void BM_RawCairoFills(benchmark::State& state) {
  Target t(1920, 1080);
  cairo_t* cr = cairo_create(PlatformDcSurface(t.dc, nullptr, nullptr));
  std::vector<LRect> rects = Rectangles();
  for (auto _ : state) {
    for (const LRect& r : rects) {
      cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
      cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
      cairo_fill(cr);
      // The frame is four one-pixel strips inside the edges. The side strips leave out the first
      // and last rows, so no corner is covered twice; a rectangle 40 high gets sides of 38.
      cairo_rectangle(cr, r.left, r.top, r.Width(), 1);
      cairo_rectangle(cr, r.left, r.bottom - 1, r.Width(), 1);
      cairo_rectangle(cr, r.left, r.top + 1, 1, r.Height() - 2);
      cairo_rectangle(cr, r.right - 1, r.top + 1, 1, r.Height() - 2);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_fill(cr);
    }
  }
  cairo_destroy(cr);
}
BENCHMARK(BM_RawCairoFills);

void BM_FillRectFrameRect(benchmark::State& state) {
  Target t(1920, 1080);
  std::vector<LRect> rects = Rectangles();
  // Colours here are 0xBBGGRR, so this is red 0x33, green 0x66, blue 0x99: the 0.2, 0.4, 0.6 of
  // the cairo version.
  PlatformGdiObject fill = PlatformCreateSolidBrush(0x996633);
  PlatformGdiObject frame = PlatformCreateSolidBrush(0);
  for (auto _ : state) {
    for (const LRect& r : rects) {
      PlatformFillRect(t.dc, r, fill);
      PlatformFrameRect(t.dc, r, frame);
    }
  }
  PlatformDeleteObject(fill);
  PlatformDeleteObject(frame);
}
BENCHMARK(BM_FillRectFrameRect);

// A full-HD frame: opaque BGRX, or BGRA with translucent pixels.
void MakeFrame(LImageBuffer& frame, bool opaque) {
  frame.Create(1920, 1080, opaque ? kPixelBgrx32 : kPixelBgra32);
  uint8_t* p = frame.GetBits();
  for (int32_t y = 0; y < 1080; ++y)
    for (int32_t x = 0; x < 1920; ++x) {
      uint8_t* q = p + frame.stride0 * y + 4 * x;
      // The casts keep the low byte, so the gradients repeat every 256 pixels: x = 300 gives 44.
      q[0] = static_cast<uint8_t>(x);
      q[1] = static_cast<uint8_t>(y);
      q[2] = static_cast<uint8_t>(x + y);
      q[3] = opaque ? 255 : static_cast<uint8_t>(128 + (x & 127));
    }
}

// The reference: cairo painting the frame's own memory, opaque (RGB24) or
// with alpha (ARGB32), bilinear at half size.
void CairoPaintBilinear(benchmark::State& state, bool opaque) {
  LImageBuffer frame;
  MakeFrame(frame, true);
  Target t(960, 540);
  // cairo reads the frame's memory without copying it, so frame must outlive source. RGB24 makes
  // cairo ignore the fourth byte; ARGB32 makes it read that byte as alpha.
  cairo_surface_t* source = cairo_image_surface_create_for_data(
      frame.GetBits(), opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, 1920, 1080, static_cast<int>(frame.stride0));
  cairo_t* cr = cairo_create(PlatformDcSurface(t.dc, nullptr, nullptr));
  for (auto _ : state) {
    // Without the save and restore the scales would multiply, and the second pass would draw at a
    // quarter size.
    cairo_save(cr);
    cairo_scale(cr, 0.5, 0.5);
    cairo_set_source_surface(cr, source, 0, 0);
    // The filter belongs to the pattern that cairo_set_source_surface has just made, so it has to
    // be set again after each new source.
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(source);
}

void BM_CairoPaintBilinearOpaque(benchmark::State& state) { CairoPaintBilinear(state, true); }
BENCHMARK(BM_CairoPaintBilinearOpaque)->Unit(benchmark::kMillisecond);

void BM_CairoPaintBilinearAlpha(benchmark::State& state) { CairoPaintBilinear(state, false); }
BENCHMARK(BM_CairoPaintBilinearAlpha)->Unit(benchmark::kMillisecond);

// The shared body of the three image benchmarks, which differ only in the frame they pass. The
// 1920 x 1080 frame goes into 960 x 540, the same halving as in CairoPaintBilinear.
void DrawImageBufferBench(benchmark::State& state, LImageBuffer& frame) {
  Target t(960, 540);
  LDrawContext context;
  context.Attach(t.dc, {0, 0, 960, 540});
  context.EnableGdiplus();
  for (auto _ : state) context.DrawImageBuffer(frame, 0, 0, 960, 540, 1.0f, 1);
  context.ReleaseGdiplus();
}

void BM_DrawImageBufferOpaque(benchmark::State& state) {
  LImageBuffer frame;
  MakeFrame(frame, true);
  DrawImageBufferBench(state, frame);
}
BENCHMARK(BM_DrawImageBufferOpaque)->Unit(benchmark::kMillisecond);

// An opaque BGRA frame: its alpha is checked, then it is drawn in place.
void BM_DrawImageBufferOpaqueBgra(benchmark::State& state) {
  LImageBuffer frame;
  MakeFrame(frame, false);
  // Only the alpha bytes change; the format stays kPixelBgra32, so opacity can be learned only
  // from the pixels.
  for (int32_t y = 0; y < 1080; ++y)
    for (int32_t x = 0; x < 1920; ++x) frame.GetBits()[frame.stride0 * y + 4 * x + 3] = 255;
  DrawImageBufferBench(state, frame);
}
BENCHMARK(BM_DrawImageBufferOpaqueBgra)->Unit(benchmark::kMillisecond);

void BM_DrawImageBufferPremultiplied(benchmark::State& state) {
  LImageBuffer frame;
  // Alpha here runs from 128 to 255 along each row and starts over every 128 pixels, so the frame
  // cannot pass for opaque.
  MakeFrame(frame, false);
  DrawImageBufferBench(state, frame);
}
BENCHMARK(BM_DrawImageBufferPremultiplied)->Unit(benchmark::kMillisecond);

}  // namespace

