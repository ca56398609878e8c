// Number spins (steps held at the limits, typed values kept until the next
// step, the frame's layout) and scroll views (the range of the offsets, the
// wheel, held arrows driven through their timer, track pages, the wheel
// offered to the child under the pointer first).
#include <gtest/gtest.h>

#include <cstring>

#include "ElementDoubles.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/NumericText.h"
#include "ui/element/ScrollBarElement.h"
#include "ui/element/ScrollView.h"
#include "ui/element/SpinFrame.h"

namespace {

using namespace element_test;

class SpinScrollElements : public ::testing::Test {
 protected:
  void SetUp() override {
    // The host gets its size of 800 by 800 before a test adds elements to it.
    LElementEvent resize{kEvHostResized, 800, 800, 2};
    host.HandleEvent(resize);
  }
  LTestHost host;
};

// The spin writes its value through the pointer in the request. A request that nobody answers
// leaves the initial 0, so a result of 0 does not prove an answer.
double SpinValue(LNumberSpin* spin) {
  double value = 0;
  LElementRequest get{0x28000401, reinterpret_cast<uint64_t>(&value), 8, 2};
  spin->HandleRequest(get);
  return value;
}

// The request holds the address of the local parameter, which is valid only while HandleRequest
// runs. The 8 is the size of a double.
void SetSpinDouble(LNumberSpin* spin, uint32_t code, double value) {
  LElementRequest set{code, reinterpret_cast<uint64_t>(&value), 8, 2};
  spin->HandleRequest(set);
}

TEST_F(SpinScrollElements, AFortyByHundredFrameGivesA72PixelFieldAnd28By20Arrows) {
  auto* spin = AddChildElement<LNumberSpin>(&host, 110, {0, 0, 100, 40});
  ASSERT_NE(spin, nullptr);
  // Layout is run by hand so the child rectangles can be read at once. The field and the arrows
  // share the width, 72 + 28 = 100, and the two arrows split the height, 20 + 20 = 40.
  spin->LayoutChildren();
  const LElement* field = spin->FindChild(kSpinTextId);
  const LElement* up = spin->FindChild(kSpinUpId);
  const LElement* down = spin->FindChild(kSpinDownId);
  EXPECT_FLOAT_EQ(field->Width(), 72.0f);
  EXPECT_FLOAT_EQ(up->Width(), 28.0f);
  EXPECT_FLOAT_EQ(up->Height(), 20.0f);
  EXPECT_FLOAT_EQ(down->rect.top, 20.0f);
  EXPECT_FLOAT_EQ(down->Height(), 20.0f);
}

TEST_F(SpinScrollElements, StepsStopAtTheMaximumAndTypedValuesStayUntilTheNextStep) {
  auto* spin = AddChildElement<LNumberSpin>(&host, 110, {0, 0, 100, 40});
  SetSpinDouble(spin, 0x2A000404, 0.1);
  SetSpinDouble(spin, 0x2A000402, 1.0);
  SetSpinDouble(spin, 0x2A000401, 0.95);
  // 0.95 + 0.1 would be 1.05, so the step is held at the maximum of 1.0. The second step has
  // nowhere to go and leaves the value alone.
  spin->OnNotify(kSpinUpId, 0, nullptr);
  EXPECT_DOUBLE_EQ(SpinValue(spin), 1.0);
  spin->OnNotify(kSpinUpId, 0, nullptr);
  EXPECT_DOUBLE_EQ(SpinValue(spin), 1.0);
  auto* field = static_cast<LNumericTextElement*>(spin->FindChild(kSpinTextId));
  EXPECT_EQ(field->text, u"1.00");
  field->SetText(u"5");
  // The text change is announced by hand, as if the field had reported it. The typed 5 stays
  // although it lies above the maximum, and the next step brings the value back to 1.0.
  spin->OnNotify(kSpinTextId, 0, nullptr);
  EXPECT_DOUBLE_EQ(SpinValue(spin), 5.0);
  spin->OnNotify(kSpinUpId, 0, nullptr);
  EXPECT_DOUBLE_EQ(SpinValue(spin), 1.0);
  // One notification for each of the four OnNotify calls, including the step that changed nothing.
  EXPECT_EQ(host.notifications.size(), 4u);
}

TEST_F(SpinScrollElements, ADisabledSpinIgnoresArrowsButReportsThem) {
  auto* spin = AddChildElement<LNumberSpin>(&host, 110, {0, 0, 100, 40});
  spin->RequestFlag(kReqSetEnabled, false);
  spin->OnNotify(kSpinDownId, 0, nullptr);
  EXPECT_DOUBLE_EQ(SpinValue(spin), 0.0);
  // The spin passes the event on under its own id 110, not under the arrow's id.
  EXPECT_EQ(host.notifications, std::vector<std::string>{"110:0"});
}

class LTallContent : public ::testing::Test {
 protected:
  void SetUp() override {
    LElementEvent resize{kEvHostResized, 800, 800, 2};
    host.HandleEvent(resize);
    view = AddChildElement<LScrollView>(&host, 50, {0, 0, 300, 400});
    ASSERT_NE(view, nullptr);
    host.AddProbe(1, LFloatRect{}, &log);
    probe = view->AddChild(new LProbe(view, 60, {0, 0, 200, 1000}, &log));
    // The bars are recalculated by hand once the content is in place. A child 1000 high in a view
    // 400 high lets the offset run from -600 to 0.
    view->UpdateScrollBars();
  }
  // Sends the wheel through the host, as real input would arrive, so the routing to the view and
  // its child is tested too. A positive delta moves the offset towards 0.
  int32_t Wheel(int32_t x, int32_t y, int32_t delta) {
    LEventPointBlock block{x, y, delta};
    LElementEvent event{kEvWheel, reinterpret_cast<uint64_t>(&block), sizeof block, 2};
    return host.HandleEvent(event);
  }
  LTestHost host;
  std::vector<std::string> log;
  LScrollView* view = nullptr;
  LElement* probe = nullptr;
};

TEST_F(LTallContent, ScrollsOverMinus600ToZeroAndAWheelNotchMoves120) {
  EXPECT_TRUE(view->verticalBarNeeded);
  // -5000 lies far outside the range and is held at 400 - 1000 = -600.
  view->RequestInt(0x0E000102, -5000);
  EXPECT_EQ(view->scrollY, -600);
  // An answer of 0 means the child did not take the event, which leaves the wheel to the view.
  static_cast<LProbe*>(probe)->answer = 0;
  Wheel(100, 100, 120);
  EXPECT_EQ(view->scrollY, -480);
  view->RequestInt(0x0E000102, 0);
  Wheel(100, 100, 120);
  EXPECT_EQ(view->scrollY, 0);
}

TEST_F(LTallContent, ShrinkingContentPullsTheOffsetBack) {
  view->RequestInt(0x0E000102, -600);
  // With 700 units of content the lowest offset is 400 - 700 = -300, so the old -600 is no longer
  // valid.
  LFloatRect shorter{0, 0, 200, 700};
  LElementRequest set{kReqSetRect, reinterpret_cast<uint64_t>(&shorter), 16, 2};
  probe->HandleRequest(set);
  view->UpdateScrollBars();
  EXPECT_EQ(view->scrollY, -300);
}

TEST_F(LTallContent, AHeldArrowScrollsAtOnceAfter500MsThenEvery40Ms) {
  LScrollBarElement* bar = view->verticalBar;
  const int32_t x = static_cast<int32_t>(bar->rect.left) + 2;
  // Two units inside the bar's lower end falls on the down arrow.
  const int32_t y = static_cast<int32_t>(bar->rect.bottom) - 2;
  host.Point(kEvLeftDown, x, y);
  EXPECT_EQ(view->scrollY, -20);
  EXPECT_TRUE(bar->timer.armed);
  EXPECT_EQ(bar->timer.intervalMs, 500u);
  // The timer is called directly, so no real time has to pass. The first tick scrolls by another
  // 20 and shortens the interval from 500 to 40 ms.
  bar->timer.OnTimer(0);
  EXPECT_EQ(view->scrollY, -40);
  EXPECT_EQ(bar->timer.intervalMs, 40u);
  bar->timer.OnTimer(0);
  EXPECT_EQ(view->scrollY, -60);
  host.Point(kEvLeftUp, x, y);
  EXPECT_FALSE(bar->timer.armed);
  // A tick that arrives after the release must not scroll any further.
  bar->timer.OnTimer(0);
  EXPECT_EQ(view->scrollY, -60);
}

TEST_F(LTallContent, ATrackClickPagesOnceWithoutRepeat) {
  LScrollBarElement* bar = view->verticalBar;
  const int32_t x = static_cast<int32_t>(bar->rect.left) + 2;
  host.Point(kEvLeftDown, x, 300);
  // A page is the height of the view, 400, and stays within the limit of -600.
  EXPECT_EQ(view->scrollY, -400);
  EXPECT_FALSE(bar->timer.armed);
  host.Point(kEvLeftUp, x, 300);
  EXPECT_EQ(view->scrollY, -400);
}

TEST_F(LTallContent, TheWheelGoesToTheChildUnderThePointerFirst) {
  view->RequestFlag(0x1A000102, true);
  auto* child = static_cast<LProbe*>(probe);
  // Drops entries logged during the setup, so the comparison sees this one wheel event.
  log.clear();
  Wheel(100, 100, -120);
  EXPECT_EQ(view->scrollY, 0);
  EXPECT_EQ(log, std::vector<std::string>{"60:5C09@100,100"});
  // With its default answer the child keeps the event and the view stays at 0; after this change
  // the same notch scrolls the view to -120.
  child->answer = 0;
  Wheel(100, 100, -120);
  EXPECT_EQ(view->scrollY, -120);
}

TEST_F(LTallContent, ContentAsWideAsTheViewGetsBothBars) {
  // The height of 1000 already calls for the vertical bar. The width equals the view's 300
  // exactly, and the horizontal bar is expected as well.
  LFloatRect wide{0, 0, 300, 1000};
  LElementRequest set{kReqSetRect, reinterpret_cast<uint64_t>(&wide), 16, 2};
  probe->HandleRequest(set);
  view->UpdateScrollBars();
  EXPECT_TRUE(view->verticalBarNeeded);
  EXPECT_TRUE(view->horizontalBarNeeded);
}

}  // namespace
