// Integer spins, check boxes, options and option groups: stepping at the
// range ends and the 32-bit limits, toggling, single choice in a group.
#include <gtest/gtest.h>

#include <climits>

#include "ElementDoubles.h"
#include "ui/element/CheckBoxElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/IntegerSpinElement.h"
#include "ui/element/OptionElement.h"

namespace {

using namespace element_test;

// Elements live in a test host that is given its 400 by 300 size before any child is added.
class ChoiceElements : public ::testing::Test {
 protected:
  void SetUp() override {
    LElementEvent resize{kEvHostResized, 400, 300, 2};
    host.HandleEvent(resize);
  }
  // The request writes its 4-byte answer through the pointer. The unlikely starting value shows up
  // in the result if the element does not answer.
  static int32_t GetInt(LElement* element, uint32_t code) {
    int32_t value = -12345;
    LElementRequest get{code, reinterpret_cast<uint64_t>(&value), 4, 2};
    element->HandleRequest(get);
    return value;
  }
  // Sends a press and then a release straight to the element, skipping the host's own search for
  // what lies under the point. Both are needed, since a release alone does nothing.
  static void Click(LElement* element) {
    LElementEvent press = MakePointEvent(kEvLeftDown, 1, 1);
    element->HandleEvent(press);
    LElementEvent release = MakePointEvent(kEvLeftUp, 1, 1);
    element->HandleEvent(release);
  }
  LTestHost host;
};

// 9 + 3 and 2 - 3 pass the ends of 0 to 10 and stop at 10 and 0, while 4 + 3 = 7 stays inside. In
// the last two rows the sum itself would not fit in 32 bits, so it must be limited without
// wrapping round.
TEST_F(ChoiceElements, SpinStepsClampToTheRangeAndTheIntegerLimits) {
  struct Case {
    int32_t minimum, maximum, step, value, arrow, expected;
  } cases[] = {
      {0, 10, 3, 9, kSpinUpId, 10},
      {0, 10, 3, 2, kSpinDownId, 0},
      {0, 10, 3, 4, kSpinUpId, 7},
      {INT32_MIN, INT32_MAX, 5, INT32_MAX - 1, kSpinUpId, INT32_MAX},
      {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN + 1, kSpinDownId, INT32_MIN},
  };
  for (const Case& c : cases) {
    auto* spin = AddChildElement<LIntegerSpinElement>(&host, 3, {0, 0, 100, 20});
    ASSERT_NE(spin, nullptr);
    spin->RequestInt(0x0E000407, c.minimum);
    spin->RequestInt(0x0E000406, c.maximum);
    spin->RequestInt(0x0E000408, c.step);
    spin->RequestInt(0x0E000405, c.value);
    // Calls the handler with the arrow's id, as if that arrow child had reported a click, so no
    // mouse input is needed.
    spin->OnNotify(c.arrow, 0, nullptr);
    EXPECT_EQ(spin->value, c.expected) << c.value;
    EXPECT_EQ(GetInt(spin, 0x0C000402), c.expected) << "the text child shows it";
    // Each round adds a spin under id 3 again, so the old one is removed and its delayed deletion
    // carried out first.
    host.RemoveChild(3);
    host.FlushDeferredDeletions();
  }
}

// The value stays 25 inside. One request reads it limited to the maximum of 10, and the other
// returns it as it was set.
TEST_F(ChoiceElements, ASpinValueBeyondTheMaximumIsKeptButReadClamped) {
  auto* spin = AddChildElement<LIntegerSpinElement>(&host, 3, {0, 0, 100, 20});
  spin->RequestInt(0x0E000406, 10);
  spin->RequestInt(0x0E000407, 0);
  spin->RequestInt(0x0E000405, 25);
  EXPECT_EQ(GetInt(spin, 0x0C000402), 10);
  EXPECT_EQ(GetInt(spin, 0x0C000464), 25);
}

TEST_F(ChoiceElements, ACheckBoxTogglesWhenEnabledAndAlwaysNotifies) {
  auto* box = AddChildElement<LCheckBoxElement>(&host, 4, {0, 0, 100, 20});
  Click(box);
  EXPECT_TRUE(box->checked);
  // The disabled click leaves the check as it was but still adds a second notification.
  box->enabled = false;
  Click(box);
  EXPECT_TRUE(box->checked);
  EXPECT_EQ(host.notifications, (std::vector<std::string>{"4:0", "4:0"}));
  LElementEvent release = MakePointEvent(kEvLeftUp, 1, 1);
  box->HandleEvent(release);
  EXPECT_EQ(host.notifications.size(), 2u) << "a release without a press does nothing";
}

// The shorter of box and text is centred on the taller. A text 30 high puts the 14 pixel box at
// (30 - 14) / 2 = 8; a text 10 high is itself moved down by (14 - 10) / 2 = 2.
TEST_F(ChoiceElements, ATwoLineTextCentresTheBoxAgainstIt) {
  auto* box = AddChildElement<LCheckBoxElement>(&host, 4, {0, 0, 100, 60});
  LElementRequest text{kReqSetCaption, reinterpret_cast<uint64_t>(u"two\nlines"), 0, 2};
  box->HandleRequest(text);
  box->LayoutBox(30);  // c = 14 at 13 pixels a line
  EXPECT_FLOAT_EQ(box->boxRect.top, 8);
  EXPECT_FLOAT_EQ(box->textRect.top, 0);
  box->LayoutBox(10);
  EXPECT_FLOAT_EQ(box->boxRect.top, 0);
  EXPECT_FLOAT_EQ(box->textRect.top, 2);
  EXPECT_FLOAT_EQ(box->textRect.left, 21);
}

// Adds three options with ids 5, 6 and 7 to a group 300 wide, all through the same byte block
// request that the group takes from outside.
class OptionGroupTest : public ChoiceElements {
 protected:
  void SetUp() override {
    ChoiceElements::SetUp();
    group = AddChildElement<LOptionGroupElement>(&host, 9, {0, 0, 300, 100});
    ASSERT_NE(group, nullptr);
    for (int32_t optionId : {5, 6, 7}) {
      LOptionRecord record;
      record.id = optionId;
      // Every record asks to be checked, so choosing one option has others to clear.
      record.checked = 1;
      record.text[0] = u'a';
      uint8_t block[kOptionBlockSize];
      WriteOptionBlock(record, block);
      LElementRequest add{0x120009DD, reinterpret_cast<uint64_t>(block), kOptionBlockSize, 2};
      ASSERT_EQ(group->HandleRequest(add), 1);
    }
  }
  // The id must be 5, 6 or 7, because the child is used without a null check.
  bool Checked(int32_t optionId) { return static_cast<LOptionElement*>(group->FindChild(optionId))->checked; }
  LOptionGroupElement* group = nullptr;
};

// The click goes to the child, but the host hears only from the group: its id 9, then the chosen
// option.
TEST_F(OptionGroupTest, ChoosingSevenUnchecksTheOthersAndReportsSeven) {
  Click(group->FindChild(7));
  EXPECT_FALSE(Checked(5));
  EXPECT_FALSE(Checked(6));
  EXPECT_TRUE(Checked(7));
  EXPECT_EQ(host.notifications, std::vector<std::string>{"9:7"});
  EXPECT_EQ(GetInt(group, 0x0C0009DD), 7);
}

// Choosing by id is silent while a click notifies, even when the clicked option was already
// checked and nothing changes.
TEST_F(OptionGroupTest, ClickingTheCheckedOptionKeepsItAndNotifies) {
  ASSERT_EQ(group->SelectById(6), 1);
  EXPECT_TRUE(host.notifications.empty()) << "choosing by id tells nobody";
  Click(group->FindChild(6));
  EXPECT_TRUE(Checked(6));
  EXPECT_EQ(host.notifications, std::vector<std::string>{"9:6"});
}

TEST_F(OptionGroupTest, AnUnknownIdAndOrientationTwoChangeNothing) {
  group->SelectById(5);
  EXPECT_EQ(group->SelectById(42), 0);
  EXPECT_TRUE(Checked(5));
  const LFloatRect before = group->FindChild(6)->rect;
  // Orientation 2 is refused with 0 and moves nothing. Orientation 0 is accepted and puts the
  // options side by side: 300 / 3 = 100 for each, so the second one starts at 100.
  EXPECT_EQ(group->RequestInt(0x0E000106, 2), 0);
  EXPECT_EQ(group->orientation, 1);
  EXPECT_FLOAT_EQ(group->FindChild(6)->rect.top, before.top);
  EXPECT_EQ(group->RequestInt(0x0E000106, 0), 1);
  EXPECT_FLOAT_EQ(group->FindChild(6)->rect.left, 100);
}

// Option 5 is chosen first, so the test also shows that a click on a disabled option does not
// clear the current choice.
TEST_F(OptionGroupTest, ADisabledOptionIsNotCheckedAndTheGroupIgnoresIt) {
  group->SelectById(5);
  auto* option = static_cast<LOptionElement*>(group->FindChild(7));
  option->enabled = false;
  Click(option);
  EXPECT_FALSE(option->checked);
  EXPECT_TRUE(Checked(5));
  EXPECT_TRUE(host.notifications.empty());
}

}  // namespace
