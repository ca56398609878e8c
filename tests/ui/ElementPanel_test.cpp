// Panels: repaints of unchanged rectangles, relayout on resizes only, hit
// tests with the snap distance, hover order, removal during a click,
// capture, and focus moving with Tab and the arrows.
#include <gtest/gtest.h>

#include "ElementDoubles.h"
#include "ui/element/TextElement.h"

namespace {

using namespace element_test;

// Replaces the layout by a counter and paints nothing, so a test sees just how often the panel was
// asked to arrange itself.
class LCountingPanel : public LPanel {
 public:
  using LPanel::LPanel;
  void Relayout() override { ++relayouts; }
  void Paint(LDrawContext&) override {}
  int32_t relayouts = 0;
};

class ElementPanel : public ::testing::Test {
 protected:
  // The host gets its 400 x 300 size through the same event a window would cause. The counters are
  // cleared afterwards, so each test counts only its own repaints and layouts.
  void SetUp() override {
    LElementEvent resize{kEvHostResized, 400, 300, 2};
    host.HandleEvent(resize);
    host.invalidations = 0;
    host.relayouts = 0;
  }
  LTestHost host;
  std::vector<std::string> log;
};

// Both calls return 1, so the result says that the child was found, not that it moved. Only the
// counter shows that the second call did no work.
TEST_F(ElementPanel, TheSameRectangleTwiceRepaintsOnce) {
  LProbe* probe = host.AddProbe(7, LFloatRect{}, &log);
  EXPECT_EQ(host.MoveChild(7, {10, 10, 50, 30}), 1);
  EXPECT_EQ(host.MoveChild(7, {10, 10, 50, 30}), 1);
  EXPECT_EQ(host.invalidations, 1);
  EXPECT_EQ(probe->rect.right, 50);
}

TEST_F(ElementPanel, AResizeRelaysOutAndAMoveDoesNot) {
  auto* panel = static_cast<LCountingPanel*>(host.AddChild(new LCountingPanel(&host, 3, {0, 0, 100, 100})));
  host.MoveChild(3, {0, 0, 120, 100});
  EXPECT_EQ(panel->relayouts, 1);
  // The new rectangle is again 120 x 100, only shifted by 30 and 40, so the content needs no new
  // layout.
  host.MoveChild(3, {30, 40, 150, 140});
  EXPECT_EQ(panel->relayouts, 1);
}

TEST_F(ElementPanel, PointsGoToTheLaterChildAndSnapToTheNearest) {
  host.AddProbe(1, {0, 0, 10, 10}, &log);
  host.AddProbe(2, {10, 0, 20, 10}, &log);
  host.AddProbe(3, {100, 100, 120, 120}, &log);
  // A log entry ends with the point relative to the child. For child 3 at 100, 100 the point 121,
  // 110 becomes 21, 10, and 97, 110 becomes -3, 10; exactly 3 pixels away still counts as a hit.
  struct Case {
    int32_t x, y;
    const char* reached;
  } cases[] = {
      {10, 5, "2:4401@0,5"},      // the shared edge: the later child
      {121, 110, "3:4401@21,10"},  // 1 pixel outside, snap 3 pixels
      {97, 110, "3:4401@-3,10"},
  };
  for (const Case& c : cases) {
    log.clear();
    host.Point(kEvLeftDown, c.x, c.y);
    EXPECT_EQ(log, std::vector<std::string>{c.reached}) << c.x << "," << c.y;
  }
  log.clear();
  EXPECT_EQ(host.Point(kEvLeftDown, 200, 200), 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(ElementPanel, MovingFromOneChildToAnotherLeavesBeforeItEnters) {
  host.AddProbe(1, {0, 0, 10, 10}, &log);
  host.AddProbe(2, {20, 0, 30, 10}, &log);
  host.Point(kEvPointerMove, 5, 5);
  log.clear();
  host.Point(kEvPointerMove, 25, 5);
  // 11408 is the leave event, 4407 the enter and 4406 the move. The old child must be left first,
  // and the new one gets the move as well as the enter, both at 25 - 20 = 5.
  EXPECT_EQ(log, (std::vector<std::string>{"1:11408", "2:4407@5,5", "2:4406@5,5"}));
  log.clear();
  host.Point(kEvPointerMove, 50, 50);
  EXPECT_EQ(log, std::vector<std::string>{"2:11408"});
}

TEST_F(ElementPanel, AChildRemovingItselfInItsClickIsDestroyedAfterTheClick) {
  bool destroyed = false, unlinked = false, alive = false;
  LProbe* probe = host.AddProbe(4, {0, 0, 40, 40}, &log);
  probe->destroyed = &destroyed;
  probe->unlinkedDuringClick = &unlinked;
  probe->aliveDuringClick = &alive;
  probe->removeSelfOnRelease = true;
  // Copied now, because the probe no longer exists after the click and its handle could not be
  // read from it.
  const uint64_t handle = probe->handle;
  host.invalidations = 0;
  host.Point(kEvLeftUp, 5, 5);
  // Removal comes in two steps: the child leaves its parent at once, but the object lives until
  // its own event handler has returned. Destroying it earlier would pull it away under the running
  // call.
  EXPECT_TRUE(unlinked);
  EXPECT_TRUE(alive);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(host.FindChild(4), nullptr);
  EXPECT_EQ(ResolveElement(handle), GetNullElement());
  EXPECT_EQ(host.invalidations, 1);  // the area it covered
}

TEST_F(ElementPanel, CaptureRoutesOutsidePointsWithNegativeCoordinates) {
  LProbe* probe = host.AddProbe(5, {50, 50, 60, 60}, &log);
  probe->captureOnPress = true;
  host.Point(kEvLeftDown, 55, 55);
  EXPECT_TRUE(host.HasCapture(probe->handle));
  log.clear();
  host.Point(kEvPointerMove, 10, 20);
  // The captured child gets the point relative to itself, 10 - 50 = -40 and 20 - 50 = -30,
  // although the pointer is outside it.
  EXPECT_EQ(log, std::vector<std::string>{"5:4406@-40,-30"});
  EXPECT_FALSE(host.SetCapture(probe->handle));  // a second capture is refused
  EXPECT_TRUE(host.ReleaseCapture());
  // The first release ended the capture, so this one finds nothing to release and returns false.
  EXPECT_FALSE(host.ReleaseCapture());
}

TEST_F(ElementPanel, TabWrapsAndAnArrowAtTheEndTurnsTheFocusCueOn) {
  LProbe* a = host.AddProbe(1, {0, 0, 10, 10}, &log);
  // Child 2 is no tab stop, so both Tab and the arrows pass over it, and 1 and 3 are neighbours.
  host.AddProbe(2, {0, 20, 10, 30}, &log)->tabStop = false;
  LProbe* c = host.AddProbe(3, {0, 40, 10, 50}, &log);
  host.SetFocus(c->handle, true);
  EXPECT_EQ(host.Key(kEvKeyDown, 9), 1);
  EXPECT_EQ(host.focusedHandle, a->handle);
  EXPECT_EQ(host.Key(kEvKeyDown, 0x40009), 1);  // Shift+Tab wraps back
  EXPECT_EQ(host.focusedHandle, c->handle);
  host.showFocusCues = false;
  // Right at the last child does not wrap as Tab does. The key is not taken and the focus stays,
  // but the cue is switched on so that the user can see where the focus is.
  EXPECT_EQ(host.Key(kEvKeyDown, 39), 0);
  EXPECT_EQ(host.focusedHandle, c->handle);
  EXPECT_TRUE(host.showFocusCues);
  EXPECT_EQ(host.Key(kEvKeyDown, 37), 1);
  EXPECT_EQ(host.focusedHandle, a->handle);
}

TEST_F(ElementPanel, AHoveredChildsTooltipWaitsForItsTimerAndLeavingCancelsIt) {
  auto* text = static_cast<LTextElement*>(host.AddChild(new LTextElement(&host, 8, {0, 0, 40, 20})));
  CopyShortText(text->tooltip, u"Speed");
  host.Point(kEvPointerMove, 5, 5);
  EXPECT_EQ(host.tipOwnerId, 8);
  EXPECT_TRUE(host.tipTimer.Armed(kTipShowTimer));
  EXPECT_TRUE(host.tips.empty());
  // The timer is fired by hand. Entering the child only arms it; the tip appears when it runs.
  host.tipTimer.OnTimer(kTipShowTimer);
  ASSERT_EQ(host.tips.size(), 1u);
  EXPECT_EQ(host.tips[0], u"Speed");
  host.Point(kEvPointerMove, 5, 5);
  host.Point(kEvPointerMove, 100, 100);
  host.Point(kEvPointerMove, 5, 5);  // entered again: pending anew
  host.Point(kEvPointerMove, 100, 100);
  EXPECT_FALSE(host.tipTimer.Armed(kTipShowTimer));
  host.tipTimer.OnTimer(kTipShowTimer);  // a shot already on its way finds it stopped
  EXPECT_EQ(host.tips.size(), 1u);
  host.visible = false;
  // The host's handler is called directly, past the timer's own check, so only the visibility test
  // can hold the tip back.
  host.OnTimer(kTipShowTimer);  // an invisible panel shows nothing
  EXPECT_EQ(host.tips.size(), 1u);
}

TEST_F(ElementPanel, APopupBeyondTheEdgesMovesBackToThePointer) {
  host.lastPointerX = 390;
  host.lastPointerY = 290;
  const float unit = static_cast<float>(host.LinesToPixelsY(1.5f));
  const LFloatRect inside = host.ClampPopupRect({10, 10, 60, 40});
  EXPECT_EQ(inside.left, 10);
  // The 50 x 30 pop-up would reach 430, 310 in a 400 x 300 host. It keeps its size; its right edge
  // goes one unit left of the pointer and its top one unit above it.
  const LFloatRect moved = host.ClampPopupRect({380, 280, 430, 310});
  EXPECT_EQ(moved.top, 290 - unit);
  EXPECT_EQ(moved.bottom - moved.top, 30);
  EXPECT_EQ(moved.left, 390 - unit - 50);
  EXPECT_EQ(moved.right - moved.left, 50);
}

// The flag is set on the innermost panel only, and each parent up to the host has to follow.
TEST_F(ElementPanel, ClipChildrenOffTravelsUpToTheHost) {
  auto* outer = static_cast<LPanel*>(host.AddChild(new LCountingPanel(&host, 1, {0, 0, 100, 100})));
  auto* inner = static_cast<LPanel*>(outer->AddChild(new LCountingPanel(outer, 2, {0, 0, 50, 50})));
  inner->SetClipChildren(false);
  EXPECT_FALSE(outer->clipChildren);
  EXPECT_FALSE(host.clipChildren);
}

// Ids need not be unique. A request by id stops at the first match, so the second child 9 stays
// visible, and an id that no child has is reported as visible.
TEST_F(ElementPanel, ChildRequestsReachTheFirstChildWithTheId) {
  LProbe* first = host.AddProbe(9, {0, 0, 10, 10}, &log);
  LProbe* second = host.AddProbe(9, {0, 0, 10, 10}, &log);
  host.HideChild(9, true);
  EXPECT_FALSE(first->visible);
  EXPECT_TRUE(second->visible);
  EXPECT_TRUE(host.IsChildVisible(12345));
  // Starts as 7 so that the 0 must be written by the request. A panel without children answers
  // with success and a zero handle, not with an error.
  uint64_t firstHandle = 7;
  LPanel empty(&host, 1);
  LElementRequest request{kReqGetFirstChild, reinterpret_cast<uint64_t>(&firstHandle), 8, 2};
  EXPECT_EQ(empty.HandleRequest(request), 1);
  EXPECT_EQ(firstHandle, 0u);
}

}  // namespace
