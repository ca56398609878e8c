/*
 * Tests the info bar, a strip with a text, command buttons and a close button, first by itself in
 * a small dialog and then through the desktop host that puts it into the main window. The fixture
 * builds the dialog and the bar anew for each test and calls the mouse handlers directly. Painting
 * is part of the sequence: the text and button rectangles are read after a Paint, because drawing
 * is what brings them up to date. Commands from the bar end up in owner.commands, which the tests
 * compare with the ids given to the buttons.
 */
#include "ui/control/InfoBar.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "ToolbarFixture.h"
#include "app/AppWindow.h"
#include "platform/controls/StandardControls.h"
#include "ui/res/DialogResources.h"
#include "ui/window/DesktopWindowHost.h"

namespace {

using namespace toolbar_test;

class InfoBars : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_test::EnsureTestControls();
    // The dialog has a focusable button of its own, so the focus has somewhere to go when the bar
    // that holds it hides.
    static const LDialogTableItem items[] = {
        {u"Button", 77, u"Other", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 10, 60, 40, 14}};
    LDialogTable table{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 400, 100, u"Main", 0, items, 1};
    const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                               reinterpret_cast<int64_t>(&owner));
    ASSERT_NE(dialog, 0u);
    ASSERT_TRUE(bar.CreateIn(dialog));
    bar.lookOverride = 0;
  }
  // gtest destroys the fixture after TearDown, so owner and bar still exist while the last
  // messages are pumped.
  void TearDown() override {
    PlatformDestroyWindow(dialog);
    Pump();
  }
  // Draws into a canvas of the bar's present size without a window repaint, so Show must have
  // given the bar a size first.
  void Paint() {
    LCanvas canvas(bar.width, bar.height);
    bar.Draw(canvas.context);
    // RODUVIDO_INFOBAR_PNG=<path> keeps the last paint for a look.
    if (const char* dump = std::getenv("RODUVIDO_INFOBAR_PNG")) {
      // The cairo surface borrows this memory and does not copy it, so the vector has to live
      // until the surface is destroyed.
      std::vector<uint32_t> pixels = canvas.Pixels();
      cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<uint8_t*>(pixels.data()),
                                                               CAIRO_FORMAT_RGB24, bar.width, bar.height, bar.width * 4);
      cairo_surface_write_to_png(s, dump);
      cairo_surface_destroy(s);
    }
  }
  LOwner owner;
  PlatformWindow dialog = 0;
  // Declared after owner, whose address it keeps, so it is built later and destroyed earlier.
  LInfoBar bar{&owner};
};

TEST_F(InfoBars, WithoutButtonsTheTextIsCentredWithSevenUnitsOfMargin) {
  bar.SetText(u"A short note");
  bar.Show(0, 600, 30);
  Paint();
  const int32_t c = bar.textRect.right - bar.textRect.left;
  EXPECT_GT(c, 0);
  // The margin is taken off once and the rest is halved: with the close button at 580, a text of
  // 100 and a margin of 10 the text would start at (580 - 100 - 10) / 2 = 235.
  EXPECT_EQ(bar.textRect.left, (bar.close.rect.left - c - bar.H(7)) / 2);
  EXPECT_FALSE(bar.textWrapped);
  bar.SetText(u"A note so long that it can never fit on one line of a bar this narrow, so it wraps");
  // The same bar is shown again narrower; the wrap flag has to follow the new text and width at
  // the next paint.
  bar.Show(0, 200, 60);
  Paint();
  EXPECT_TRUE(bar.textWrapped);
  EXPECT_LE(bar.textRect.right, bar.close.rect.left);
}

TEST_F(InfoBars, AReleaseOutsideThePressedButtonSendsNothingAndOnItHidesAndSends) {
  bar.SetText(u"Upgrade?");
  bar.SetButton(0, 9130, u"Upgrade Now");
  bar.SetButton(1, 9131, u"Later");
  bar.Show(0, 600, 30);
  Paint();
  const LRect a = bar.buttons[0].rect, b = bar.buttons[1].rect;
  ASSERT_GT(a.right, a.left);
  EXPECT_GE(b.left, a.right + bar.H(4));
  bar.OnLButtonDown(a.left + 2, a.top + 2);
  bar.OnLButtonUp(b.left + 2, b.top + 2);
  // Pumping before the check gives a posted command the chance to arrive, so an empty list really
  // means that nothing was sent.
  Pump();
  EXPECT_TRUE(owner.commands.empty());
  EXPECT_EQ(bar.hovered, -1);
  EXPECT_TRUE(bar.shown);
  bar.OnLButtonDown(a.left + 2, a.top + 2);
  // The release is one pixel away from the press; being on the same button is what counts. The
  // command is in the list without a Pump, so it is delivered during this call.
  bar.OnLButtonUp(a.left + 3, a.top + 2);
  EXPECT_EQ(owner.commands, (std::vector<int32_t>{9130}));
  EXPECT_FALSE(bar.shown);
  EXPECT_FALSE(PlatformIsWindowVisible(bar.hwnd));
}

TEST_F(InfoBars, TwoButtonsAreSixtyUnitsWideAndAPressedOneShiftsAPixel) {
  bar.Show(0, 700, bar.V(19));
  // The first Show gives the bar its size; this one fills in the text, two buttons with their
  // commands and the close command.
  bar.Show(u"Export finished", u"Open File", 501, u"Open Folder", 502, -1);
  EXPECT_EQ(bar.close.command, 0) << "-1 reports 0";
  Paint();
  const LRect a = bar.buttons[0].rect, b = bar.buttons[1].rect;
  EXPECT_GE(a.right - a.left, bar.H(60));
  EXPECT_GE(b.right - b.left, bar.H(60));
  EXPECT_TRUE(bar.buttons[2].text.empty());
  bar.OnMouseMove(a.left + 2, a.top + 2);
  bar.OnLButtonDown(a.left + 2, a.top + 2);
  // The shift needs the pressed button to be the hovered one as well, so a press that has slid off
  // would be drawn in its normal place.
  bar.hovered = bar.pressed;  // the pointer stays on it
  Paint();
  // The stored rectangle itself moves, not just the picture; a is a copy taken before the press.
  EXPECT_EQ(bar.buttons[0].rect.left, a.left + 1);
  EXPECT_EQ(bar.buttons[0].rect.top, a.top + 1);
  // A hit on the close button is 0, so 0 must not be read as no hit; an empty hover is -1.
  EXPECT_EQ(bar.HitTest(bar.close.rect.left + 1, 1), 0);
}

TEST_F(InfoBars, HidingTheFocusedBarMovesTheFocusFirst) {
  bar.SetText(u"Note");
  bar.Show(0, 600, 30);
  PlatformSetFocus(bar.hwnd);
  ASSERT_EQ(PlatformGetFocus(), bar.hwnd);
  // Hiding also disables the window, and a disabled window that kept the focus would swallow the
  // keyboard.
  bar.Hide();
  EXPECT_NE(PlatformGetFocus(), bar.hwnd);
  EXPECT_FALSE(PlatformIsWindowEnabled(bar.hwnd));
}

// A main window with nothing to open: the empty override ignores files from the command line.
class LBareAppWindow : public LAppWindow {
 public:
  void OpenCommandLineFiles(const char16_t* const*, int32_t) override {}
};

TEST(InfoBarHost, TheDesktopHostShowsTheBarAtTheTopAndReportsItsHeight) {
  dialog_test::EnsureTestControls();
  RegisterUiDialogs();
  LAppWindowHost* host = DesktopWindowHost();
  // The host is set for the whole program, so it must be in place before the window shows its bar,
  // and it is taken back to null at the end for the tests that follow.
  SetAppWindowHost(host);
  LBareAppWindow window;
  ASSERT_TRUE(host->CreateMainDialog(&window));
  EXPECT_EQ(host->InfoBarHeight(&window), 0);
  window.ShowInfoBar(u"A newer version is ready", u"Upgrade Now", 9130);
  const int32_t height = host->InfoBarHeight(&window);
  EXPECT_GT(height, 0);
  const PlatformWindow main = PlatformWindowOfTarget(window.dialog);
  const PlatformWindow bar = PlatformGetDlgItem(main, kInfoBarId);
  ASSERT_NE(bar, 0u);
  EXPECT_TRUE(PlatformIsWindowEnabled(bar));
  LRect r;
  PlatformGetClientRect(bar, &r);
  // The height reported by the host must be the real one of the bar's window, since it tells how
  // much room the bar takes at the top.
  EXPECT_EQ(r.Height(), height);
  host->DestroyMainDialog(&window);
  SetAppWindowHost(nullptr);
  Pump();
}

}  // namespace
