/*
 * Tests the classic window frame: which part lies under a point, how it is painted, and how its
 * buttons, caption and edges react to input. The first tests ask the hit-test function and the
 * default window procedure directly. The FrameInput tests queue mouse and key input, pump
 * messages, and then check the window's state or the messages kept by a recorder. Drags need their
 * later moves scripted before the pump, so that they are ready when the press starts the drag.
 * Coordinates are worked out from an 8-pixel sizing frame, a 23-pixel caption and 28-pixel
 * buttons.
 */
#include "platform/WindowFrame.h"

#include <gtest/gtest.h>

#include <vector>

#include "ScratchFolder.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/testing/WindowRecorder.h"

namespace {

TEST(ClassicFrame, HitTestsNameEachPartOfTheFrame) {
  // A sizable window with every caption button but help: 400 x 300 at
  // (100, 50); the sizing frame is 8 wide, the caption 23 high below it.
  const uint32_t sizable = WS_OVERLAPPEDWINDOW;
  const LRect w{100, 50, 500, 350};
  struct LCase {
    uint32_t style;
    uint32_t exStyle;
    int32_t x, y;  // window coordinates
    int64_t part;
  };
  // Buttons are counted from the right. The frame leaves 392 of the 400 pixels, so close covers x
  // 364 to 391, maximise 336 to 363 and minimise 308 to 335. That makes 385, 357 and 329 hits, and
  // 301 plain caption. The caption covers y 8 to 30. Without WS_SYSMENU the same point at 385 is
  // caption again.
  const LCase cases[] = {
      {sizable, 0, -1, 10, HTNOWHERE},
      {sizable, 0, 200, 150, HTCLIENT},
      {sizable, 0, 2, 150, HTLEFT},
      {sizable, 0, 397, 150, HTRIGHT},
      {sizable, 0, 200, 2, HTTOP},
      {sizable, 0, 200, 297, HTBOTTOM},
      {sizable, 0, 2, 2, HTTOPLEFT},
      {sizable, 0, 10, 2, HTTOPLEFT},  // corners reach along the edges
      {sizable, 0, 397, 297, HTBOTTOMRIGHT},
      {sizable, 0, 2, 295, HTBOTTOMLEFT},
      {sizable, 0, 397, 5, HTTOPRIGHT},
      {sizable, 0, 200, 20, HTCAPTION},
      {sizable, 0, 12, 20, HTSYSMENU},
      {sizable, 0, 385, 20, HTCLOSE},
      {sizable, 0, 357, 20, HTMAXBUTTON},
      {sizable, 0, 329, 20, HTMINBUTTON},
      {sizable, 0, 301, 20, HTCAPTION},
      // A fixed dialog frame with context help: no sizing, a help button.
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_CONTEXTHELP | WS_EX_DLGMODALFRAME, 2, 150, HTBORDER},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_CONTEXTHELP, 360, 20, HTHELP},
      {WS_POPUP | WS_CAPTION | WS_SYSMENU, WS_EX_CONTEXTHELP, 385, 20, HTCLOSE},
      {WS_POPUP | WS_CAPTION, 0, 385, 20, HTCAPTION},  // no system menu, no buttons
      {WS_POPUP, 0, 0, 0, HTCLIENT},
  };
  for (const LCase& c : cases) {
    // Cases are written relative to the window and moved to the screen here, so a mix-up of the
    // two systems would show. The first case, x -1, lies just outside.
    EXPECT_EQ(PlatformFrameHitTest(c.style, c.exStyle, w, {w.left + c.x, w.top + c.y}), c.part)
        << c.x << ", " << c.y << " style " << std::hex << c.style;
  }
}

TEST(ClassicFrame, TheDefaultProcedurePaintsTheCaptionAndAnswersHitTests) {
  LWindowRecorder recorder;
  PlatformWindow top = recorder.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  ASSERT_NE(top, 0u);
  PlatformSetWindowText(top, u"Frame");
  LWindowRecorder::Pump();
  // The lparam holds screen coordinates, y above x. The point is 288 across and 16 down in a
  // window 300 wide, where close covers 264 to 291.
  EXPECT_EQ(PlatformSendMessage(top, WM_NCHITTEST, 0, ((100 + 16) << 16) | (100 + 288)), HTCLOSE);
  int32_t width = 0, height = 0;
  ASSERT_TRUE(PlatformWindowSurfaceSize(top, &width, &height));
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  ASSERT_TRUE(PlatformCaptureWindow(top, pixels.data(), width, height));
  // Reads the green byte alone, which is enough for colours whose three parts are equal.
  auto grey = [&](int32_t x, int32_t y) { return pixels[(static_cast<size_t>(y) * width + x) * 4 + 1]; };
  // The caption is shaded from top to bottom. Its first row is y 8 and its last y 30, and a
  // tolerance of 2 allows for rounding.
  EXPECT_NEAR(grey(150, 8), 0x30, 2) << "the caption's top";
  EXPECT_NEAR(grey(150, 30), 0x4B, 2) << "its bottom";
  EXPECT_EQ(grey(3, 100), 0x30) << "the border";
  // The middle of the close button: 264 + 14 across and 8 + 11 down.
  EXPECT_GT(grey(278, 19), 0xB0) << "the close glyph's middle";
  ScratchFolder folder;
  EXPECT_TRUE(PlatformSaveWindowScreenshot(top, folder.Native("frame.png").c_str()));
  PlatformDestroyWindow(top);
}

}  // namespace

namespace {

// Sends one mouse event at a screen position. The move flag is always added, so passing 0 as
// `flags` gives a plain move.
void Mouse(int32_t x, int32_t y, uint32_t flags) {
  LInput in;
  in.type = INPUT_MOUSE;
  in.dx = x;
  in.dy = y;
  in.flags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  PlatformSendInput(&in, 1);
}

// Both halves are sent before the caller pumps, so the release is already waiting when the press
// is handled.
void Click(int32_t x, int32_t y) {
  Mouse(x, y, MOUSEEVENTF_LEFTDOWN);
  Mouse(x, y, MOUSEEVENTF_LEFTUP);
}

// A sizable window with every box at (100, 100), 300 x 200: its close
// button spans x 364..391 and y 108..130 on the screen.
class FrameInput : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    // Limits the recorder to these messages, which lets a test compare an exact list without paint
    // or activation messages in between.
    recorder.only = {WM_SYSCOMMAND, WM_HELP,   WM_CLOSE,         WM_MOVING,       WM_SIZING,
                     WM_DESTROY,    WM_NCLBUTTONDOWN, WM_ENTERSIZEMOVE, WM_EXITSIZEMOVE};
    top = recorder.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
    LWindowRecorder::Pump();
    // Creating the window may already have recorded something; tests start from an empty list.
    recorder.messages.clear();
  }
  void TearDown() override {
    // Scripted input left over from a test that stopped early must not run while the window is
    // being destroyed.
    PlatformClearInputScript();
    // Some tests close the window themselves, so it is destroyed only if it still exists.
    if (PlatformIsWindow(top)) PlatformDestroyWindow(top);
    LWindowRecorder::Pump();
    PlatformStopVirtualTime();
  }
  LRect Rect() {
    LRect r{};
    PlatformGetWindowRect(top, &r);
    return r;
  }
  LWindowRecorder recorder;
  PlatformWindow top = 0;
};

TEST_F(FrameInput, CaptionButtonsCloseMaximiseRestoreAndMinimise) {
  Click(364 + 14, 119);
  LWindowRecorder::Pump();
  EXPECT_FALSE(PlatformIsWindow(top)) << "close sends SC_CLOSE, then WM_CLOSE";
  // The full chain of a close click, ending in destruction. The old handle still serves as the key
  // to its recorded messages.
  EXPECT_EQ(recorder.MessagesOf(top),
            (std::vector<uint32_t>{WM_NCLBUTTONDOWN, WM_SYSCOMMAND, WM_CLOSE, WM_DESTROY}));
  top = recorder.Create(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200);
  LWindowRecorder::Pump();
  // One button to the left of close: 364 - 28 + 14 = 350, the middle of maximise.
  Click(364 - 28 + 14, 119);
  LWindowRecorder::Pump();
  EXPECT_TRUE(PlatformIsZoomed(top));
  // The next click is placed from this rectangle, because the buttons have moved with the right
  // edge.
  LRect zoomed = Rect();
  // Maximised, the window fills the work area; its maximise button is at
  // the new right edge and restores it.
  Click(zoomed.right - 8 - 28 - 14, zoomed.top + 19);
  LWindowRecorder::Pump();
  EXPECT_FALSE(PlatformIsZoomed(top));
  EXPECT_EQ(Rect().left, 100);
  // Two buttons to the left of close: 364 - 56 + 14 = 322, the middle of minimise. It works only
  // because the window is back at its old place.
  Click(364 - 56 + 14, 119);
  LWindowRecorder::Pump();
  EXPECT_TRUE(PlatformIsIconic(top));
}

TEST_F(FrameInput, MaximisedTheFrameShowsNoBordersAtTheScreensEdges) {
  // Passes if either the call returns true or the window ends up maximised, so the call's result
  // alone does not decide.
  ASSERT_TRUE(PlatformShowWindow(top, SW_SHOWMAXIMIZED) || PlatformIsZoomed(top));
  LWindowRecorder::Pump();
  LRect window = Rect(), client{};
  ASSERT_TRUE(PlatformGetClientRect(top, &client));
  LPoint origin{0, 0};
  PlatformClientToScreen(top, &origin);
  // The caption at the very top; the client reaches the left, right and
  // bottom edges of the work area.
  EXPECT_EQ(origin.x, window.left);
  // Only the 23-pixel caption lies above the client area. An ordinary sizable window would have
  // the 8-pixel frame there too.
  EXPECT_EQ(origin.y, window.top + 23);
  EXPECT_EQ(client.right, window.Width());
  EXPECT_EQ(client.bottom, window.Height() - 23);
  auto at = [&](int32_t x, int32_t y) {
    return PlatformSendMessage(top, WM_NCHITTEST, 0, (static_cast<int64_t>(y) << 16) | x);
  };
  EXPECT_EQ(at(window.left, window.top + 100), HTCLIENT);
  EXPECT_EQ(at(window.right - 1, window.bottom - 1), HTCLIENT);
  // The topmost row belongs to the caption and the rightmost pixels to the close button, so
  // pushing the mouse against the screen's edge still hits them.
  EXPECT_EQ(at(window.left + 200, window.top), HTCAPTION);
  EXPECT_EQ(at(window.right - 1, window.top + 1), HTCLOSE);
  // Restored, the sizing borders are back.
  PlatformShowWindow(top, SW_RESTORE);
  LWindowRecorder::Pump();
  EXPECT_EQ(at(Rect().left + 2, Rect().top + 100), HTLEFT);
}

TEST_F(FrameInput, PressingOneButtonAndReleasingOnAnotherDoesNothing) {
  Mouse(364 + 14, 119, MOUSEEVENTF_LEFTDOWN);
  // The press was on close and the release is on maximise. A button acts only when both fall on
  // it, so neither may respond.
  Mouse(364 - 28 + 14, 119, MOUSEEVENTF_LEFTUP);
  LWindowRecorder::Pump();
  EXPECT_TRUE(PlatformIsWindow(top));
  EXPECT_FALSE(PlatformIsZoomed(top));
}

TEST_F(FrameInput, HelpAsksForHelpAndAltF4Closes) {
  PlatformWindow dialog = recorder.Create(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, 500, 100, 200, 100, 0, 0,
                                          WS_EX_CONTEXTHELP);
  LWindowRecorder::Pump();
  recorder.messages.clear();
  LRect r;
  PlatformGetWindowRect(dialog, &r);
  Click(r.right - 28 - 14, r.top + 12);
  LWindowRecorder::Pump();
  EXPECT_EQ(recorder.Count(dialog, WM_HELP), 1);
  // Focus goes to a child so that the key arrives at a control and the close has to find its way
  // up to the top-level window.
  PlatformWindow child = recorder.Create(WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, top, 1);
  PlatformSetActiveWindow(top);
  PlatformSetFocus(child);
  LInput keys[4];
  // The order is Alt down, F4 down, F4 up, Alt up, so Alt is held during both F4 events. The type
  // is left at its default, while Mouse has to set its own.
  keys[0].virtualKey = keys[3].virtualKey = VK_MENU;
  keys[1].virtualKey = keys[2].virtualKey = VK_F4;
  keys[2].flags = keys[3].flags = KEYEVENTF_KEYUP;
  PlatformSendInput(keys, 4);
  LWindowRecorder::Pump();
  EXPECT_FALSE(PlatformIsWindow(top)) << "Alt+F4 on a control closes its top-level window";
  EXPECT_TRUE(PlatformIsWindow(dialog));
  PlatformDestroyWindow(dialog);
}

TEST_F(FrameInput, DraggingTheCaptionMovesAndTheCornerSizesWithinTheLimits) {
  Mouse(250, 115, MOUSEEVENTF_LEFTDOWN);
  // Moves the pointer from (250, 115) by 30 and 20, which should carry the corner from (100, 100)
  // to (130, 120) without changing the size.
  PlatformScriptInput([] { Mouse(280, 135, 0); });
  PlatformScriptInput([] { Mouse(280, 135, MOUSEEVENTF_LEFTUP); });
  LWindowRecorder::Pump();
  LRect moved = Rect();
  EXPECT_EQ(moved.left, 130);
  EXPECT_EQ(moved.top, 120);
  EXPECT_EQ(moved.Width(), 300);
  EXPECT_EQ(recorder.Count(top, WM_ENTERSIZEMOVE), 1);
  // Moves may be reported more than once, so this is a lower bound, while entering and leaving the
  // drag must happen exactly once.
  EXPECT_GE(recorder.Count(top, WM_MOVING), 1);
  EXPECT_EQ(recorder.Count(top, WM_EXITSIZEMOVE), 1);
  // The bottom-right corner dragged far up and left stops at the smallest size.
  Mouse(moved.right - 2, moved.bottom - 2, MOUSEEVENTF_LEFTDOWN);
  PlatformScriptInput([] { Mouse(50, 50, 0); });
  PlatformScriptInput([] { Mouse(50, 50, MOUSEEVENTF_LEFTUP); });
  LWindowRecorder::Pump();
  LRect sized = Rect();
  EXPECT_EQ(sized.left, 130);
  EXPECT_EQ(sized.top, 120);
  // The pointer went to (50, 50), beyond the window's own top-left corner, which would mean a
  // negative size. The size stops at the minimum and that corner stays where it was.
  EXPECT_EQ(sized.Width(), kMinTrackWidth);
  EXPECT_EQ(sized.Height(), kMinTrackHeight);
  EXPECT_GE(recorder.Count(top, WM_SIZING), 1);
  // Esc during a drag puts the window back.
  Mouse(250, 125, MOUSEEVENTF_LEFTDOWN);
  PlatformScriptInput([] { Mouse(400, 400, 0); });
  PlatformScriptInput([] {
    LInput esc;
    esc.virtualKey = VK_ESCAPE;
    PlatformSendInput(&esc, 1);
  });
  LWindowRecorder::Pump();
  // Esc ended the drag with the button still down. The late release must not move the window
  // either.
  Mouse(400, 400, MOUSEEVENTF_LEFTUP);
  LWindowRecorder::Pump();
  EXPECT_EQ(Rect().left, 130);
}

}  // namespace
