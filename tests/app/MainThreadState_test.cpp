// The main-thread state: commands from the idle loop become the last
// command; nested ones do not.
#include "app/MainThreadState.h"

#include <gtest/gtest.h>

namespace {

TEST(MainThreadState, CommandBracketsAndTheLastCommand) {
  SetMainActivity(kActivityIdle);
  int32_t outer = BeginMainCommand(9050);
  EXPECT_EQ(outer, kActivityIdle);
  EXPECT_EQ(MainActivity(), 9050);
  int32_t inner = BeginMainCommand(95);
  EndMainCommand(inner);
  EXPECT_EQ(MainActivity(), 9050);
  EXPECT_NE(LastMainCommand(), 95);  // nested: not the last command
  EndMainCommand(outer);
  EXPECT_EQ(MainActivity(), kActivityIdle);
  EXPECT_EQ(LastMainCommand(), 9050);

  SetMainActivity(kActivityDialogReady);
  EndMainCommand(BeginMainCommand(77));  // not from the idle loop
  EXPECT_EQ(LastMainCommand(), 9050);
  EXPECT_EQ(MainActivity(), kActivityDialogReady);

  SetCurrentMainMessage(0x111);
  EXPECT_EQ(CurrentMainMessage(), 0x111u);
  SetCurrentMainMessage(0);
}

}  // namespace
