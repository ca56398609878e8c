/*
 * Paints dialog backgrounds into offscreen windows and judges them by captured pixels and by how
 * often the painter had to work. A window attaches its painter while the dialog is being created,
 * the first paint renders the background, and later erases of the same size reuse that result. The
 * painter and its colours therefore have to be chosen before Make. Captures cover the whole
 * window, so client points are shifted by the client area's origin where needed.
 */
#include "ui/window/WindowBackground.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/controls/StandardControls.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/DrawnBackground.h"
#include "ui/window/WindowBase.h"

namespace {

// Counts before handing on to the real painter. An erase served from the cached brush does not
// come through here, which is what the tests measure.
class LCountingBackground : public LBackground {
 public:
  void Paint(LWindowBase* on, PlatformDc dc, const LRect& rect) override {
    ++renders;
    LBackground::Paint(on, dc, rect);
  }
  int renders = 0;
};

class LBackgroundWindow : public LWindow {
 public:
  // Runs during creation, so a painter put into the pointer after Make would never be attached.
  // OnDestroy detaches through the same pointer, which must not change in between.
  void OnInitDialog() override { painter->Attach(this); }
  void OnDestroy() override { painter->Detach(this); }
  LCountingBackground background;
  LBackground* painter = &background;
};

// A red square by GDI over the fill.
class LSquareBackground : public LGdiBackground {
 public:
  void Draw(LDrawContext& context) override {
    ++draws;
    // True only when the context is in GDI text mode and has no GDI+ object, as expected of this
    // painter.
    gdiForm = context.gdiTextMode && !context.HasGdiplus();
    // GDI colours hold red in the low byte, so 0x0000FF is red; a capture shows the same red as
    // 0xFF0000.
    context.FillRectGdi(0x0000FF, 10, 10, 20, 20);
  }
  int draws = 0;
  bool gdiForm = false;
};

// A green square by GDI+ over the fill.
class LGdiplusSquareBackground : public LGdiplusBackground {
 public:
  void Draw(LDrawContext& context) override {
    ++draws;
    context.FillRectangle(0x00FF00, 40, 10, 20, 20);
  }
  int draws = 0;
};

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
const LDialogTableItem kItems[] = {
    {kStaticClassName, 10, u"", kChild, 0, 60, 30, 40, 20},
};
const LDialogTable kTable{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 160, 80, u"", 0, kItems, 1};

void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// Returns the window's pixels row by row and its width through the pointer; a pixel reads as
// 0xAARRGGBB, so tests mask off the top byte.
std::vector<uint32_t> Capture(PlatformWindow w, int32_t* width) {
  int32_t h = 0;
  PlatformWindowSurfaceSize(w, width, &h);
  std::vector<uint32_t> pixels(static_cast<size_t>(*width) * h);
  PlatformCaptureWindow(w, reinterpret_cast<uint8_t*>(pixels.data()), *width, h);
  return pixels;
}

// For looking at a capture.
void SavePng(const char* path, std::vector<uint32_t>* pixels, int32_t width) {
  const int32_t height = static_cast<int32_t>(pixels->size() / static_cast<size_t>(width));
  // Cairo draws on the caller's memory without copying it, so the pixels must outlive the surface.
  // RGB24 ignores the top byte.
  cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(pixels->data()),
                                                           CAIRO_FORMAT_RGB24, width, height, width * 4);
  cairo_surface_write_to_png(s, path);
  cairo_surface_destroy(s);
}

class WindowBackgrounds : public ::testing::Test {
 protected:
  // Handles are remembered so that TearDown can destroy the windows even when a test stops early.
  PlatformWindow Make(LBackgroundWindow* window) {
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(kTable);
    PlatformWindow w = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                         reinterpret_cast<int64_t>(window));
    made.push_back(w);
    return w;
  }
  void TearDown() override {
    for (PlatformWindow w : made) PlatformDestroyWindow(w);
    Pump();
  }
  std::vector<PlatformWindow> made;
};

TEST_F(WindowBackgrounds, RenderedOncePerSizeAndLinedUpUnderStatics) {
  LBackgroundWindow window;
  // From black to white across the width, the low byte of a pixel grows with x and so tells where
  // in the gradient it came from.
  window.background.kind = LBackground::kGradientAcross;
  window.background.colour1 = 0x000000;
  window.background.colour2 = 0xFFFFFF;
  PlatformWindow w = Make(&window);
  ASSERT_NE(w, 0u);
  Pump();
  EXPECT_EQ(window.background.renders, 1);
  // RDW_UPDATENOW paints before the call returns and RDW_ALLCHILDREN includes the static, so the
  // count below needs no pumping.
  PlatformRedrawWindow(w, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  EXPECT_EQ(window.background.renders, 1) << "the same size reuses the brush";
  // The static shows the gradient that lies behind it.
  int32_t width = 0;
  std::vector<uint32_t> pixels = Capture(w, &width);
  LRect s;
  PlatformGetWindowRect(PlatformGetDlgItem(w, 10), &s);
  LRect d;
  PlatformGetWindowRect(w, &d);
  // Two points in the same column, one 5 pixels inside the static and one 3 pixels above it. A
  // gradient that runs across must have nearly the same shade at both.
  int32_t x = s.left - d.left + 10, inside = s.top - d.top + 5, above = s.top - d.top - 3;
  uint32_t under = pixels[static_cast<size_t>(inside) * width + x] & 0xFF;
  uint32_t beside = pixels[static_cast<size_t>(above) * width + x] & 0xFF;
  EXPECT_NEAR(static_cast<int>(under), static_cast<int>(beside), 1);
  // Had the brush started afresh at the static's edge, this point would lie only 10 pixels into
  // the gradient and be almost black.
  EXPECT_GT(under, 40u) << "not the gradient's start: the brush origin moved with the static";
  PlatformSetWindowPos(w, 0, 0, 0, 300, 150, SWP_NOMOVE | SWP_NOZORDER);
  PlatformUpdateWindow(w);
  Pump();
  EXPECT_EQ(window.background.renders, 2) << "a new size renders again";
}

TEST_F(WindowBackgrounds, NoBackgroundKeepsThePixels) {
  LBackgroundWindow window;
  window.background.kind = LBackground::kSolid;
  window.background.colour1 = 0x0000FF;
  PlatformWindow w = Make(&window);
  ASSERT_NE(w, 0u);
  Pump();
  int32_t width = 0;
  EXPECT_EQ(Capture(w, &width)[5 * width + 5] & 0xFFFFFF, 0xFF0000u) << "red, as BGRA";
  window.background.kind = LBackground::kNone;
  // Comes after the change of kind, so that the cached solid brush is not kept for the new
  // setting.
  window.background.ResetBrushNow();
  EXPECT_EQ(Capture(w, &width)[5 * width + 5] & 0xFFFFFF, 0xFF0000u) << "the old pixels stay";
}

TEST_F(WindowBackgrounds, DrawingPaintersDrawOverTheFillOncePerSize) {
  LSquareBackground gdi;
  LGdiplusSquareBackground gdiplus;
  // The list needs one common type, so both painters are cast to their base.
  for (LBackground* painter : {static_cast<LBackground*>(&gdi), static_cast<LBackground*>(&gdiplus)}) {
    painter->kind = LBackground::kSolid;
    painter->colour1 = 0xFF0000;  // blue
  }
  LBackgroundWindow first, second;
  first.painter = &gdi;
  second.painter = &gdiplus;
  PlatformWindow a = Make(&first), b = Make(&second);
  ASSERT_NE(a, 0u);
  ASSERT_NE(b, 0u);
  Pump();
  // A second erase at an unchanged size; the draw counts must stay at 1.
  PlatformRedrawWindow(a, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
  PlatformRedrawWindow(b, nullptr, RDW_ERASE | RDW_INVALIDATE | RDW_UPDATENOW);
  EXPECT_EQ(gdi.draws, 1) << "drawn with the cached background";
  EXPECT_EQ(gdiplus.draws, 1);
  EXPECT_TRUE(gdi.gdiForm);
  LRect client;
  PlatformGetClientRect(a, &client);
  LPoint origin{0, 0};
  PlatformMapWindowPoints(a, 0, &origin, 1);
  LRect frame;
  PlatformGetWindowRect(a, &frame);
  // Distance from the window's corner to its client area, needed because squares are placed in
  // client coordinates and captures are not.
  const int32_t dx = origin.x - frame.left, dy = origin.y - frame.top;
  int32_t width = 0;
  std::vector<uint32_t> pixels = Capture(a, &width);
  // Setting the variable to a file path saves the picture; without it nothing is written.
  if (const char* path = std::getenv("BACKGROUND_PNG")) SavePng(path, &pixels, width);
  // The offsets were taken from the first window and hold for the second, as both come from the
  // same table. The width is read anew at each call, after Capture has set it.
  auto at = [&](const std::vector<uint32_t>& p, int32_t x, int32_t y) {
    return p[static_cast<size_t>(y + dy) * width + x + dx] & 0xFFFFFF;
  };
  EXPECT_EQ(at(pixels, 15, 15), 0xFF0000u) << "red square, as BGRA";
  // Point 5,5 lies outside the square, which begins at 10.
  EXPECT_EQ(at(pixels, 5, 5), 0x0000FFu) << "blue fill";
  pixels = Capture(b, &width);
  EXPECT_EQ(at(pixels, 45, 15), 0x00FF00u) << "green square";
  // The first window has its red square at this point; blue here shows that the second got its own
  // painter.
  EXPECT_EQ(at(pixels, 15, 15), 0x0000FFu);
}

}  // namespace
