/*
 * Checks which windows accept the dark line below a menu bar, and on which row it is painted. Each
 * test starts with a fresh overlapped window that has no menu and attaches one before an install
 * can succeed. The line lies in the window's frame, above the client area, so colours are read
 * from a screenshot of the whole window, saved as a PNG and loaded back through cairo.
 */
#include "ui/dark/DarkMenuBarLine.h"

#include <gtest/gtest.h>
#include <cairo.h>

#include <string>

#include "platform/Menu.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "ui/dark/DarkControlCommon.h"

namespace {

int64_t PlainProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    if (m.message == WM_QUIT) break;
    PlatformDispatchWindowMessage(m);
  }
}

class DarkMenuBarLines : public ::testing::Test {
 protected:
  void SetUp() override {
    LWindowClass c;
    c.name = u"MenuLineTest";
    c.proc = &PlainProc;
    c.background = 0x00FFFFFF;
    PlatformRegisterClass(c);
    window = PlatformCreateWindow(0, u"MenuLineTest", u"Line", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 400, 240, 0, 0,
                                  nullptr);
    ASSERT_NE(window, 0u);
  }
  void TearDown() override {
    if (window) PlatformDestroyWindow(window);
    Pump();
  }
  // Coordinates count from the window's top left corner, frame included. The frame is redrawn at
  // once before the shot, so the line is painted by the time it is read.
  uint32_t FramePixel(int32_t x, int32_t y) {
    const std::string png = std::string(::testing::TempDir()) + "/menuline.png";
    PlatformRedrawWindow(window, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    Pump();
    EXPECT_TRUE(PlatformSaveWindowScreenshot(window, png.c_str()));
    cairo_surface_t* shot = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_surface_status(shot), CAIRO_STATUS_SUCCESS);
    // Rows are a stride apart in bytes, which may exceed the width times four, so the row is found
    // in bytes before it is read as pixels.
    const auto* row =
        cairo_image_surface_get_data(shot) + static_cast<ptrdiff_t>(y) * cairo_image_surface_get_stride(shot);
    const uint32_t value = reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF;
    cairo_surface_destroy(shot);
    return value;
  }
  PlatformWindow window = 0;
};

TEST_F(DarkMenuBarLines, OnlyATopLevelWindowWithABarAndNoOtherSubclassGetsTheLine) {
  EXPECT_FALSE(InstallDarkMenuBarLine(window));  // no menu bar yet
  PlatformMenu bar = PlatformCreateMenu();
  PlatformAppendMenu(bar, MF_STRING, 10, u"&File");
  ASSERT_TRUE(PlatformSetMenu(window, bar));
  PlatformSetProp(window, kOldWndProcProp, reinterpret_cast<int64_t>(&PlainProc));
  EXPECT_FALSE(InstallDarkMenuBarLine(window));  // another subclass holds the slot
  PlatformRemoveProp(window, kOldWndProcProp);
  EXPECT_TRUE(InstallDarkMenuBarLine(window));
  EXPECT_FALSE(InstallDarkMenuBarLine(window));  // once
}

TEST_F(DarkMenuBarLines, TheLineIsTheLastRowAboveTheClientArea) {
  PlatformMenu bar = PlatformCreateMenu();
  PlatformAppendMenu(bar, MF_STRING, 10, u"&File");
  ASSERT_TRUE(PlatformSetMenu(window, bar));
  ASSERT_TRUE(InstallDarkMenuBarLine(window));

  LRect w;
  PlatformGetWindowRect(window, &w);
  LPoint client{0, 0};
  PlatformClientToScreen(window, &client);
  const int32_t row = DarkMenuBarLineRow(window);
  // With the window's top at 40 and the client area starting at 90, the line is on row 90 - 40 - 1
  // = 49.
  EXPECT_EQ(row, client.y - w.top - 1);
  EXPECT_EQ(FramePixel(w.Width() / 2, row), kDarkMenuBarLine);
  EXPECT_NE(FramePixel(w.Width() / 2, row - 3), kDarkMenuBarLine);  // the bar above keeps its face
}

}  // namespace
