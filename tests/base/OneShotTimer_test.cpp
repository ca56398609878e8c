/*
 * Drives one-shot timers with a fake clock, so that each tick falls at an exact, repeatable time.
 * SetUp installs the clock at 5000 and TearDown takes it out again. At moves the time and then
 * pumps messages, which is when due ticks reach ClientLog and are recorded in order. The last test
 * goes through a window message rather than Start.
 */
#include "base/threads/OneShotTimer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "HandBack.h"
#include "platform/Timer.h"

namespace {

std::atomic<uint64_t> g_now{0};
uint64_t FakeNow() { return g_now.load(); }

class ClientLog : public LTimer {
 public:
  void OnTimer(uint64_t timerId) override {
    fired.push_back(timerId);
    // A timer is dead once it has fired, so another tick needs a new Start. The new delay is
    // restartEvery, whatever the first delay was.
    if (restartEvery) Start(timerId, restartEvery);
  }
  std::vector<uint64_t> fired;
  uint32_t restartEvery = 0;
};

class OneShotTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_now = 5000;
    PlatformSetTimerClockForTesting(FakeNow);
  }
  void TearDown() override { PlatformSetTimerClockForTesting(nullptr); }
  void At(uint64_t t) {
    // The time must change before the pump, because the pump compares due times with this clock.
    g_now = t;
    PumpMessages();
  }
};

TEST_F(OneShotTimerTest, AStartedTimerFiresOnceAndIsThenDead) {
  ClientLog client;
  ASSERT_TRUE(client.Start(3, 100));
  At(5099);
  EXPECT_TRUE(client.fired.empty());
  At(5100);
  EXPECT_EQ(client.fired, std::vector<uint64_t>{3});
  At(5200);
  At(9000);
  EXPECT_EQ(client.fired, std::vector<uint64_t>{3});
}

TEST_F(OneShotTimerTest, RestartingFromOnTimerGivesOneTickPerPeriod) {
  ClientLog client;
  client.restartEvery = 50;
  ASSERT_TRUE(client.Start(1, 50));
  ASSERT_TRUE(client.Start(2, 120));
  // Steps of 10 land on each due time exactly, so restarting from inside the tick adds no drift.
  for (uint64_t t = 5000; t <= 5250; t += 10) At(t);
  // Timer 1 at 5050, 5100, ... 5250; timer 2 once at 5120 and restarted there.
  std::vector<uint64_t> ones, twos;
  for (uint64_t id : client.fired) (id == 1 ? ones : twos).push_back(id);
  EXPECT_EQ(ones.size(), 5u);
  EXPECT_EQ(twos.size(), 3u);  // 5120, 5170, 5220
}

TEST_F(OneShotTimerTest, TheHookHandlerKillsTheWindowsTimerAndCallsOnTimer) {
  ClientLog client;
  std::vector<uint64_t> windowTimers;
  client.window = PlatformCreateTarget(
      [](PlatformTarget, uint32_t message, uint64_t wparam, int64_t, void* context) -> int64_t {
        auto* self = static_cast<ClientLog*>(context);
        if (message == kMessageTimer) OnTimerHookMessage(self, wparam);
        return 0;
      },
      &client);
  // This timer is set directly on the platform with a period of 30. It would tick again at 5060
  // and 5090 if the handler did not kill it at 5030.
  ASSERT_TRUE(PlatformSetTimer(client.window, 8, 30, nullptr));
  At(5030);
  At(5060);
  At(5090);
  EXPECT_EQ(client.fired, std::vector<uint64_t>{8});
  EXPECT_FALSE(PlatformKillTimer(client.window, 8));
  EXPECT_FALSE(OnTimerHookMessage(nullptr, 8));
  PlatformDestroyTarget(client.window);
}

}  // namespace
