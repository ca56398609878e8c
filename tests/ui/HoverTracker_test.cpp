// A hover tracker attached to a framework window: the handler list form
// (client coordinates, enter on the first move) and the loop form.
#include "ui/control/HoverTracker.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/WindowInput.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/window/WindowBase.h"

namespace {

// Writes down each call it gets as text, in order, and gives the same answer to all of them, so a
// test can compare the whole sequence at once.
class LRecordingTracker : public LHoverTracker {
 public:
  bool OnLButtonDown(int32_t x, int32_t y) override { return Note("ldown", x, y); }
  bool OnLButtonUp(int32_t x, int32_t y) override { return Note("lup", x, y); }
  bool OnLButtonDblClk(int32_t x, int32_t y) override { return Note("ldbl", x, y); }
  bool OnMouseMove(int32_t x, int32_t y) override { return Note("move", x, y); }
  bool OnMouseEnter() override { return Note("enter", 0, 0); }
  bool OnMouseLeave() override { return Note("leave", 0, 0); }
  bool OnRButtonDown(int32_t x, int32_t y) override { return Note("rdown", x, y); }
  bool OnRButtonUp(int32_t x, int32_t y) override { return Note("rup", x, y); }
  bool OnMButtonDown(int32_t x, int32_t y) override { return Note("mdown", x, y); }
  bool OnMButtonUp(int32_t x, int32_t y) override { return Note("mup", x, y); }
  bool OnMouseWheel(int32_t x, int32_t y, int32_t d) override { return Note("wheel " + std::to_string(d), x, y); }
  bool OnMouseHWheel(int32_t x, int32_t y, int32_t d) override { return Note("hwheel " + std::to_string(d), x, y); }
  bool Note(const std::string& what, int32_t x, int32_t y) {
    // Enter and leave carry no position, so they are recorded by name alone.
    seen.push_back(what == "enter" || what == "leave" ? what : what + " " + std::to_string(x) + "," + std::to_string(y));
    return answer;
  }
  std::vector<std::string> seen;
  // What each handler returns, that is, whether the message counts as taken. A test sets it to
  // false to see that answer passed on.
  bool answer = true;
};

// Packs a point as mouse messages carry it, y in the high word and x in the low: Point(3, 4) is
// 0x00040003. The casts to 16 bits keep a negative x from spreading its sign bits over y.
int64_t Point(int32_t x, int32_t y) { return (static_cast<int64_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x); }

class HoverTracker : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_test::EnsureTestControls();
    const LDialogTable table{9320, WS_POPUP | WS_VISIBLE, 0, 0, 0, 100, 60, u"Hover", 0, nullptr, 0};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    // The address of window_ travels as the creation parameter, which is how WindowDialogProc gets
    // from the new dialog to its LWindow.
    dialog_ = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                reinterpret_cast<int64_t>(&window_));
    ASSERT_NE(dialog_, 0u);
    // Moved away from the screen's corner so that client and screen points differ; at (0, 0) a
    // missing conversion would go unnoticed.
    PlatformSetWindowPos(dialog_, 0, 50, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    AttachHoverTracker(&tracker_, &window_);
  }
  void TearDown() override {
    // Detached while the window still exists, so destroying it can no longer reach the tracker.
    DetachHoverTracker(&tracker_);
    PlatformDestroyWindow(dialog_);
  }
  LWindow window_;
  LRecordingTracker tracker_;
  PlatformWindow dialog_ = 0;
};

TEST_F(HoverTracker, TheFirstMoveCallsMouseEnterOnceThenEveryMoveCallsMove) {
  EXPECT_EQ(window_.hoverTracker, &tracker_);
  PlatformSendMessage(dialog_, WM_MOUSEMOVE, 0, Point(3, 4));
  PlatformSendMessage(dialog_, WM_MOUSEMOVE, 0, Point(5, 6));
  // The first leave ends the hover, so the move after it counts as a first move and calls enter
  // again.
  PlatformSendMessage(dialog_, WM_MOUSELEAVE, 0, 0);
  PlatformSendMessage(dialog_, WM_MOUSELEAVE, 0, 0);  // no enter flag: nothing
  PlatformSendMessage(dialog_, WM_MOUSEMOVE, 0, Point(7, 8));
  EXPECT_EQ(tracker_.seen, (std::vector<std::string>{"enter", "move 3,4", "move 5,6", "leave", "enter", "move 7,8"}));
}

TEST_F(HoverTracker, ButtonsReachTheTrackerWithTheirClientPoint) {
  const struct {
    uint32_t message;
    const char* seen;
  } cases[] = {{WM_LBUTTONDOWN, "ldown 1,2"}, {WM_LBUTTONUP, "lup 1,2"},   {WM_LBUTTONDBLCLK, "ldbl 1,2"},
               {WM_RBUTTONDOWN, "rdown 1,2"}, {WM_RBUTTONUP, "rup 1,2"},   {WM_MBUTTONDOWN, "mdown 1,2"},
               {WM_MBUTTONUP, "mup 1,2"}};
  for (const auto& c : cases) {
    // Cleared for each message so that the comparison also shows that exactly one call was made.
    tracker_.seen.clear();
    PlatformSendMessage(dialog_, c.message, 0, Point(1, 2));
    EXPECT_EQ(tracker_.seen, (std::vector<std::string>{c.seen}));
  }
}

TEST_F(HoverTracker, WheelPositionsReachTheTrackerInClientCoordinatesThroughTheHandlerList) {
  LPoint origin{0, 0};
  PlatformClientToScreen(dialog_, &origin);
  // Unlike the other mouse messages, the wheel ones carry a screen position, so the client origin
  // is added here and must be taken off again to give 10,20. The distance is in the high word of
  // the first parameter.
  PlatformSendMessage(dialog_, WM_MOUSEWHEEL, uint64_t{120} << 16, Point(origin.x + 10, origin.y + 20));
  // -240 is cut to 16 bits, 0xFF10, before it is widened and shifted, so its sign does not fill
  // the upper bits. It has to be read back as a signed word.
  PlatformSendMessage(dialog_, WM_MOUSEHWHEEL, static_cast<uint64_t>(static_cast<uint16_t>(-240)) << 16,
                      Point(origin.x + 1, origin.y + 2));
  EXPECT_EQ(tracker_.seen, (std::vector<std::string>{"wheel 120 10,20", "hwheel -240 1,2"}));
}

TEST_F(HoverTracker, TheLoopFormForwardsScreenPointsAndNotTheRightAndMiddleDoubleClicks) {
  const LPoint at{300, 400};
  // 0x206 and 0x209 are the right and middle double-clicks. For these messages the tracker is not
  // called and false comes back, so the loop goes on to dispatch them.
  for (uint32_t message : {0x206u, 0x209u, 0x20Bu, 0x20Cu, 0x20Du, 0x20Fu}) {
    EXPECT_FALSE(ForwardLoopMouseMessage(&tracker_, {dialog_, message, 0, 0}, at)) << message;
  }
  EXPECT_TRUE(tracker_.seen.empty());
  // The messages carry no position of their own; the point recorded is the one passed beside them,
  // unconverted, for the wheel as well.
  EXPECT_TRUE(ForwardLoopMouseMessage(&tracker_, {dialog_, WM_LBUTTONDOWN, 0, 0}, at));
  EXPECT_TRUE(ForwardLoopMouseMessage(&tracker_, {dialog_, WM_MOUSEWHEEL, uint64_t{120} << 16, 0}, at));
  EXPECT_TRUE(ForwardLoopMouseMessage(&tracker_, {dialog_, WM_MOUSELEAVE, 0, 0}, at));
  EXPECT_EQ(tracker_.seen, (std::vector<std::string>{"ldown 300,400", "wheel 120 300,400", "leave"}));
  tracker_.answer = false;
  // The result is the tracker's own answer, so a move it does not take is still dispatched.
  EXPECT_FALSE(ForwardLoopMouseMessage(&tracker_, {dialog_, WM_MOUSEMOVE, 0, 0}, at));
}

TEST_F(HoverTracker, DetachingRemovesOnlyThisTrackersNodes) {
  LRecordingTracker other;
  // Both trackers are now in the window's handler list. After one is detached, the press still
  // reaches the other through its own nodes, even though the window's hoverTracker member reads
  // null.
  AttachHoverTracker(&other, &window_);
  DetachHoverTracker(&tracker_);
  PlatformSendMessage(dialog_, WM_LBUTTONDOWN, 0, Point(1, 1));
  EXPECT_TRUE(tracker_.seen.empty());
  EXPECT_EQ(other.seen, (std::vector<std::string>{"ldown 1,1"}));
  EXPECT_EQ(window_.hoverTracker, nullptr);
  // This tracker is a local, so it has to leave the window before it goes out of scope. The
  // fixture's tracker is attached again so that TearDown finds the state SetUp left.
  DetachHoverTracker(&other);
  AttachHoverTracker(&tracker_, &window_);
}

}  // namespace
