// Controls in "LPC" windows: the message mapping to virtual operations,
// hooks, painting, hover tracking; and the DC extent operations.
#include "ui/control/Control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/MessageQueue.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/control/DcExtents.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/draw/DrawContext.h"
#include "ui/window/WindowBase.h"

namespace {

// One recording control sits in a dialog, and the tests compare the texts it logs with the order
// of calls they expect. The fixture creates the dialog, whose init handler attaches the control,
// then drains the queue and clears the log, so each test starts with an empty record. Messages are
// mostly sent straight to the control's window and handled before the call returns; the keyboard
// and hover tests go through the input queue instead and need a message loop. The extents test at
// the end uses a bare device context and no window.
constexpr int32_t kControlId = 200;

std::string Hex(uint32_t v) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", v);
  return text;
}

// Each event adds one text to the log. Tests compare the log as a whole, so an extra or misplaced
// call fails them just as a lacking one does.
class LRecordingControl : public LBufferedControl {
 public:
  void Draw(LDrawContext& context) override {
    // Keeps the rectangle as the control received it, which is how the paint test sees the cut.
    painted = context.paintRect;
    context.FillRectGdi(0x3070D0, 0, 0, width, height);
  }
  void OnMouseEnter() override { seen.push_back("enter"); }
  void OnMouseLeave() override { seen.push_back("leave"); }
  void OnMouseMove(int32_t x, int32_t y) override { seen.push_back("move " + std::to_string(x) + "," + std::to_string(y)); }
  void OnMouseHover(int32_t, int32_t) override {
    seen.push_back("hover");
    // Ends a blocking message loop after the wanted number of hovers. The count runs up from 1
    // here, so the default of -1 doesn't match.
    if (++hovers == quitAfterHovers) PlatformPostQuitMessage(0);
  }
  void OnLButtonDown(int32_t x, int32_t y) override { seen.push_back("down " + std::to_string(x) + "," + std::to_string(y)); }
  void OnLButtonUp(int32_t, int32_t) override { seen.push_back("up"); }
  void OnSize() override { seen.push_back("size " + std::to_string(width) + "x" + std::to_string(height)); }
  bool OnSetFocus() override {
    seen.push_back("focus");
    return false;
  }
  bool OnKeyDown(uint32_t flags) override {
    seen.push_back("key down " + Hex(flags));
    // False lets the same WM_KEYDOWN go on to OnKeyPress, which is why one first press logs two
    // entries.
    return false;
  }
  bool OnKeyPress(uint32_t flags) override {
    seen.push_back("key press " + Hex(flags));
    return true;
  }
  void OnMouseWheel(int32_t x, int32_t y, int32_t delta) override {
    seen.push_back("wheel " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(delta));
  }
  std::vector<std::string> seen;
  LRect painted;
  int32_t hovers = 0;
  int32_t quitAfterHovers = -1;
};

class LHost : public LWindow {
 public:
  // The dialog's children exist by the time of this call, so Attach can find the window by its id.
  void OnInitDialog() override { control.Attach(this, kControlId); }
  LRecordingControl control;
};

// Handles what is queued and returns as soon as the queue is empty, without waiting for more.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// The casts to 16 bits keep the sign of a negative x out of the y half: Point(-2, 5) gives
// 0x0005FFFE.
int64_t Point(int32_t x, int32_t y) { return (static_cast<int64_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x); }

class Control : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_test::EnsureTestControls();
    RegisterLpcWindowClass();
    const LDialogTableItem items[] = {
        {kLpcClassName, kControlId, u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 10, 10, 80, 40},
    };
    const LDialogTable table{9310, WS_POPUP | WS_VISIBLE, 0, 0, 0, 120, 80, u"Controls", 0, items, 1};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    // The address of host_ travels as the init parameter, so that the dialog procedure can reach
    // the object. The fixture must therefore outlive the dialog, and TearDown destroys the window
    // first.
    dialog_ = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                reinterpret_cast<int64_t>(&host_));
    ASSERT_NE(dialog_, 0u);
    PlatformSetWindowPos(dialog_, 0, 40, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    control_ = PlatformGetDlgItem(dialog_, kControlId);
    Pump();
    // Drops what creation, moving and the first paint logged.
    host_.control.seen.clear();
  }
  void TearDown() override {
    PlatformDestroyWindow(dialog_);
    Pump();
  }
  int64_t Send(uint32_t message, uint64_t wparam, int64_t lparam) {
    return PlatformSendMessage(control_, message, wparam, lparam);
  }
  std::vector<std::string>& Seen() { return host_.control.seen; }
  LHost host_;
  PlatformWindow dialog_ = 0;
  PlatformWindow control_ = 0;
};

TEST_F(Control, AttachBindsTheWindowAndTakesItsSize) {
  EXPECT_EQ(host_.control.hwnd, control_);
  EXPECT_EQ(PlatformGetWindowLong(control_, GWLP_USERDATA), reinterpret_cast<int64_t>(&host_.control));
  LRect client;
  PlatformGetClientRect(control_, &client);
  EXPECT_EQ(host_.control.width, client.Width());
  PlatformSetWindowPos(control_, 0, 0, 0, 50, 20, SWP_NOMOVE | SWP_NOZORDER);
  // The size entry is there without a Pump, because the resize sends WM_SIZE directly.
  EXPECT_EQ(Seen(), (std::vector<std::string>{"size 50x20"}));
}

TEST_F(Control, AnAutoRepeatedKeyGoesToOnKeyPressOnly) {
  Send(WM_KEYDOWN, 0x41, 1);
  // Bit 30 of lparam says that the key was already down, which marks an automatic repeat.
  Send(WM_KEYDOWN, 0x41, 1 | (int64_t{1} << 30));
  EXPECT_EQ(Seen(), (std::vector<std::string>{"key down 41", "key press 41", "key press 41"}));
}

TEST_F(Control, CtrlShiftAGivesTheKeyWithBothModifierFlags) {
  PlatformSetFocus(control_);
  // Taking the focus logs an entry of its own.
  Seen().clear();
  LInput keys[3];
  keys[0].virtualKey = VK_CONTROL;
  keys[1].virtualKey = VK_SHIFT;
  keys[2].virtualKey = 0x41;
  ASSERT_EQ(PlatformSendInput(keys, 3), 3u);
  Pump();
  ASSERT_FALSE(Seen().empty());
  // The expected value is 0x60041, with the key code in the low bits and the modifiers above it.
  // Only the last entry counts, whatever the modifier presses logged before.
  EXPECT_EQ(Seen().back(), "key press " + Hex(0x41 | 0x20000 | 0x40000));
  // Releases the three keys, so that no later test finds them held.
  for (LInput& k : keys) k.flags = KEYEVENTF_KEYUP;
  PlatformSendInput(keys, 3);
  Pump();
}

// The nonzero return answers the message. It is also the value that the sender gets back.
int64_t TakeEverything(LControl*, LMessageArgs*, LMessageHandlerData* data) {
  ++data->value;
  return 1;
}

TEST_F(Control, AHookThatAnswersStopsTheMessageBeforeEveryVirtualOperation) {
  const uint32_t messages[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_KEYDOWN, WM_SIZE, WM_SETFOCUS, WM_MOUSEWHEEL};
  for (uint32_t m : messages) ASSERT_TRUE(host_.control.AddHook(m, &TakeEverything, 0, 0, 0));
  for (uint32_t m : messages) EXPECT_EQ(Send(m, 0x41, Point(5, 5)), 1) << m;
  EXPECT_TRUE(Seen().empty());
  // The hook took WM_MOUSEMOVE before hover tracking could start.
  EXPECT_FALSE(host_.control.tracking);
}

TEST_F(Control, APaintRectangleBeyondTheStoredWidthIsCut) {
  // Changes the stored width alone. The window stays wider, so the 30 below can only come from the
  // cut.
  host_.control.width = 30;
  PlatformInvalidateRect(control_, nullptr, false);
  PlatformUpdateWindow(control_);
  EXPECT_EQ(host_.control.painted.left, 0);
  EXPECT_EQ(host_.control.painted.right, 30);
}

TEST_F(Control, TheFirstMoveEntersOnceAndLeaveEndsTracking) {
  Send(WM_MOUSEMOVE, 0, Point(3, 4));
  Send(WM_MOUSEMOVE, 0, Point(-2, 5));
  Send(WM_MOUSELEAVE, 0, 0);
  // A second leave logs nothing, since the first ended tracking; the next move then enters again.
  Send(WM_MOUSELEAVE, 0, 0);
  Send(WM_MOUSEMOVE, 0, Point(1, 1));
  EXPECT_EQ(Seen(), (std::vector<std::string>{"enter", "move 3,4", "move -2,5", "leave", "enter", "move 1,1"}));
}

TEST_F(Control, WheelPositionsArriveInClientCoordinates) {
  LPoint origin{0, 0};
  PlatformClientToScreen(control_, &origin);
  // Wheel messages carry screen coordinates, unlike the other mouse messages, and the signed delta
  // in the high word of wparam. The control's origin plus 7,9 must arrive as 7,9.
  Send(WM_MOUSEWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-120)) << 16, Point(origin.x + 7, origin.y + 9));
  EXPECT_EQ(Seen(), (std::vector<std::string>{"wheel 7,9 -120"}));
}

TEST_F(Control, AMessageBeforeTheControlIsAttachedGoesToTheDefaultProcedure) {
  LRecordingControl loose;
  PlatformWindow window = PlatformCreateWindow(0, kLpcClassName, u"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 20, dialog_,
                                               201, nullptr);
  ASSERT_NE(window, 0u);
  EXPECT_EQ(PlatformGetWindowLong(window, GWLP_USERDATA), 0);
  PlatformSendMessage(window, WM_LBUTTONDOWN, 0, Point(1, 1));
  EXPECT_TRUE(loose.seen.empty());
  // The window existed all along; attaching is what connects it to the object, so the same message
  // now arrives.
  loose.Attach(&host_, 201);
  PlatformSendMessage(window, WM_LBUTTONDOWN, 0, Point(1, 1));
  EXPECT_EQ(loose.seen, (std::vector<std::string>{"down 1,1"}));
}

TEST_F(Control, ADestroyedControlObjectUnbindsItsWindow) {
  auto* control = new LRecordingControl;
  PlatformWindow window = PlatformCreateWindow(0, kLpcClassName, u"", WS_CHILD, 0, 0, 20, 20, dialog_, 202, nullptr);
  control->Attach(&host_, 202);
  delete control;
  // The window outlives the object here. A pointer left in its user data would send the next
  // message into freed memory.
  EXPECT_EQ(PlatformGetWindowLong(window, GWLP_USERDATA), 0);
  PlatformSendMessage(window, WM_LBUTTONDOWN, 0, Point(1, 1));  // reaches nothing freed
}

// The pointer rests on the control: hover comes after the hover time, and
// again and again because each hover arms the next.
TEST_F(Control, MouseHoverRearmsHoverTracking) {
  PlatformStartVirtualTime();
  host_.control.quitAfterHovers = 2;
  // The script supplies a single move. Both hovers must then come from the control arming its
  // tracking again, and the second one posts the quit that ends the loop below.
  PlatformScriptInput([this] {
    LRect r;
    PlatformGetWindowRect(control_, &r);
    LInput move;
    move.type = INPUT_MOUSE;
    move.dx = r.left + 5;
    move.dy = r.top + 5;
    move.flags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    PlatformSendInput(&move, 1);
  });
  LWindowMessage m;
  while (PlatformGetWindowMessage(&m)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
  PlatformClearInputScript();
  PlatformStopVirtualTime();
  EXPECT_EQ(Seen(), (std::vector<std::string>{"enter", "move 5,5", "hover", "hover"}));
}

TEST(DcExtents, RatiosFollowTheExtentsAndModesOneAndThreeKeepThem) {
  uint8_t pixels[16 * 16 * 4] = {};
  LDrawContext context;
  context.Attach(PlatformCreateDcOverPixels(pixels, 16, 16, 64), LRect{0, 0, 16, 16});
  // Neither -1 is a possible result, so a call that wrote nothing would show.
  float rx = -1, ry = -1;
  GetDcExtentScale(context, &rx, &ry);
  EXPECT_FLOAT_EQ(rx, 1.0f);
  ScaleDcExtents(context, 100, 50, 2.0f, 3.0f, &rx, &ry, 0);
  GetDcExtentScale(context, &rx, &ry);
  EXPECT_FLOAT_EQ(rx, 2.0f);
  EXPECT_FLOAT_EQ(ry, 3.0f);
  // Factors multiply the present ratios: 2 * 0.5 = 1 across and 3 * 1 = 3 down. The outputs still
  // hold the ratio from before the change.
  ScaleDcExtents(context, 100, 50, 0.5f, 1.0f, &rx, &ry, 1);
  EXPECT_FLOAT_EQ(rx, 2.0f) << "reports the ratio before";
  GetDcExtentScale(context, &rx, &ry);
  EXPECT_FLOAT_EQ(rx, 1.0f);
  EXPECT_FLOAT_EQ(ry, 3.0f);
  // The ratio is window extent over viewport extent as passed here, 300 / 100 = 3 and 100 / 50 =
  // 2.
  SetDcExtents(context, 100, 50, 300, 100, &rx, &ry, 2);
  GetDcExtentScale(context, &rx, &ry);
  EXPECT_FLOAT_EQ(rx, 3.0f);
  EXPECT_FLOAT_EQ(ry, 2.0f);
  SetDcExtents(context, 0, 0, 10, 10, &rx, &ry, 0);
  GetDcExtentScale(context, &rx, &ry);
  EXPECT_FLOAT_EQ(rx, 0.0f) << "a zero viewport gives 0";
  PlatformDeleteDc(context.hdc);
  // Keeps the context from holding on to the handle just deleted.
  context.hdc = 0;
}

}  // namespace
