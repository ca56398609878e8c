// GDI device contexts on windows: painting through a DC over the paint
// context, and the default printing of a client into a DC.
#include <gtest/gtest.h>

#include <vector>

#include "platform/OffscreenDisplay.h"
#include "platform/Window.h"
#include "platform/WindowPaint.h"
#include "platform/gdi/Gdi.h"

namespace {

int64_t PaintsThroughADc(PlatformWindow window, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (message != WM_PAINT) return PlatformDefWindowProc(window, message, wparam, lparam);
  LPaintStruct ps;
  if (PlatformBeginPaint(window, &ps)) {
    PlatformDc dc = PlatformCreateDcOverCairo(ps.cairo);
    // Brush colours are given as 0x00BBGGRR, so 0x0000FF is red here, while RgbAt hands back
    // 0xRRGGBB and the test expects the same red as 0xFF0000.
    PlatformGdiObject red = PlatformCreateSolidBrush(0x0000FF);
    PlatformFillRect(dc, {0, 0, 10, 10}, red);  // right and bottom exclusive
    // PatBlt has no brush parameter and paints with the one selected in the DC, unlike FillRect
    // above. The previous brush is kept so that it can be put back before the DC goes.
    PlatformGdiObject old = PlatformSelectObject(dc, PlatformGetStockObject(WHITE_BRUSH));
    // The square covers x and y from 5 to 14, so it lies half over the fill and half over the
    // background: (6, 6) was red, (12, 12) was still blue, and (15, 15) is untouched.
    PlatformPatBlt(dc, 5, 5, 10, 10, PATINVERT);  // white over red inverts to cyan, over blue to yellow
    PlatformSelectObject(dc, old);
    PlatformDeleteObject(red);
    PlatformDeleteDc(dc);
  }
  PlatformEndPaint(window, &ps);
  return 0;
}

// Takes a fresh capture of the whole window for one pixel. The coordinates must lie inside the
// surface, as they are not checked.
uint32_t RgbAt(PlatformWindow w, int32_t x, int32_t y) {
  int32_t width = 0, height = 0;
  EXPECT_TRUE(PlatformWindowSurfaceSize(w, &width, &height));
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  EXPECT_TRUE(PlatformCaptureWindow(w, pixels.data(), width, height));
  // Four bytes a pixel in B, G, R, A order and rows without padding: in the 40 wide window (6, 6)
  // starts at byte (6 * 40 + 6) * 4 = 984.
  const uint8_t* p = &pixels[(static_cast<size_t>(y) * width + x) * 4];
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

}  // namespace

TEST(GdiWindow, ADcOverThePaintContextDrawsWithGdiRules) {
  LWindowClass c;
  c.name = u"GdiWindowTestPaint";
  c.proc = PaintsThroughADc;
  c.background = 0xFF0000;  // blue
  ASSERT_NE(PlatformRegisterClass(c), 0);
  PlatformWindow w = PlatformCreateWindow(0, c.name, u"", WS_POPUP | WS_VISIBLE, 0, 0, 40, 40, 0, 0, nullptr);
  ASSERT_NE(w, 0u);
  PlatformUpdateWindow(w);
  EXPECT_EQ(RgbAt(w, 0, 0), 0xFF0000u);   // red
  EXPECT_EQ(RgbAt(w, 9, 0), 0xFF0000u);
  EXPECT_EQ(RgbAt(w, 10, 0), 0x0000FFu);  // the background: the fill stops before x 10
  EXPECT_EQ(RgbAt(w, 6, 6), 0x00FFFFu);   // inverted red
  EXPECT_EQ(RgbAt(w, 12, 12), 0xFFFF00u); // inverted blue
  EXPECT_EQ(RgbAt(w, 15, 15), 0x0000FFu);
  PlatformDestroyWindow(w);
  PlatformUnregisterClass(c.name);
}

TEST(GdiWindow, PrintingTheClientErasesTheClassBackgroundIntoTheDc) {
  LWindowClass c;
  c.name = u"GdiWindowTestPrint";
  c.proc = PlatformDefWindowProc;
  c.background = 0x00FF00;
  ASSERT_NE(PlatformRegisterClass(c), 0);
  PlatformWindow w = PlatformCreateWindow(0, c.name, u"", WS_POPUP | WS_VISIBLE, 0, 0, 8, 6, 0, 0, nullptr);
  PlatformDc dc = PlatformCreateCompatibleDc(0);
  uint8_t* bits = nullptr;
  // The negative height asks for top-down rows. At 10 x 10 the bitmap is larger than the 8 x 6
  // client, which leaves room to see drawing that runs past it.
  PlatformGdiObject bitmap = PlatformCreateDibSection(10, -10, &bits);
  PlatformGdiObject old = PlatformSelectObject(dc, bitmap);
  PlatformSendMessage(w, WM_PRINTCLIENT, dc, PRF_CLIENT);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(bits)[0], 0u) << "without PRF_ERASEBKGND nothing is drawn";
  PlatformSendMessage(w, WM_PRINTCLIENT, dc, PRF_CLIENT | PRF_ERASEBKGND);
  auto at = [&](int x, int y) { return reinterpret_cast<uint32_t*>(bits)[y * 10 + x]; };
  EXPECT_EQ(at(0, 0), 0xFF00FF00u);
  EXPECT_EQ(at(7, 5), 0xFF00FF00u);
  EXPECT_EQ(at(8, 5), 0u) << "only the client area";
  PlatformSelectObject(dc, old);
  PlatformDeleteObject(bitmap);
  PlatformDeleteDc(dc);
  PlatformDestroyWindow(w);
  PlatformUnregisterClass(c.name);
}
