/*
 * Checks when a notification entry counts as usable and what resetting one leaves behind. Both
 * tests begin with the same usable entry, so a different verdict comes from the change a test made
 * to it.
 */
#include "ui/NotificationEntry.h"

#include <gtest/gtest.h>

namespace {

LNotificationEntry Usable() {
  LNotificationEntry e;
  e.id = u"n1";
  e.kind = 2;
  e.text = u"News";
  return e;
}

TEST(NotificationEntry, AResetEntryIsNotUsable) {
  LNotificationEntry e = Usable();
  // Neither bound matches the reset state, so the range checks below would notice a reset that
  // skipped this element.
  e.ranges[2] = {5, 9};
  e.hasLink = true;
  e.linkText = u"More";
  ASSERT_TRUE(IsNotificationEntryUsable(e));
  ResetNotificationEntry(&e);
  EXPECT_FALSE(IsNotificationEntryUsable(e));
  EXPECT_TRUE(e.id.empty());
  EXPECT_FALSE(e.hasLink);
  EXPECT_EQ(e.ranges[2].minimum, 0);
  EXPECT_EQ(e.ranges[2].maximum, 2147483647);
}

TEST(NotificationEntry, EachRuleOfTheUsabilityTest) {
  struct LCase {
    const char* what;
    void (*change)(LNotificationEntry*);
    bool usable;
  };
  // Taken together, {4, 4} and {5, 4} fix the range rule: minimum may equal maximum but not exceed
  // it.
  const LCase cases[] = {
      {"as made", [](LNotificationEntry*) {}, true},
      {"kind 3", [](LNotificationEntry* e) { e->kind = 3; }, false},
      {"empty range", [](LNotificationEntry* e) { e->ranges[3] = {4, 4}; }, true},
      {"inverted range", [](LNotificationEntry* e) { e->ranges[1] = {5, 4}; }, false},
      {"no text", [](LNotificationEntry* e) { e->text.clear(); }, false},
      {"link without label", [](LNotificationEntry* e) { e->hasLink = true; }, false},
      {"label without link", [](LNotificationEntry* e) { e->linkText = u"x"; }, true},
  };
  for (const LCase& c : cases) {
    LNotificationEntry e = Usable();
    c.change(&e);
    EXPECT_EQ(IsNotificationEntryUsable(e), c.usable) << c.what;
  }
}

}  // namespace
