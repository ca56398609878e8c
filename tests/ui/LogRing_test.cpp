/*
 * Checks a fixed-size ring of log lines. One test fills the ring and steps past its end to see how
 * oldest, newest and view move. The other lets four threads write while the main thread pumps
 * messages for the window that shows the log, then checks the final positions under the ring's
 * lock.
 */
#include "ui/LogRing.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/WindowRecorder.h"

namespace {

TEST(LogRing, The129thLineReplacesTheFirstAndTheViewFollows) {
  auto log = std::make_unique<LLogRing>();
  // Exactly as many lines as there are slots, so newest reaches the last slot and nothing has been
  // overwritten yet.
  for (int i = 0; i < kLogRingSize; ++i) {
    std::u16string line = u"line " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26));
    LogRingAdd(log.get(), u"12:00:00.000 long time text", line.c_str(), static_cast<uint8_t>(i % 3));
  }
  EXPECT_EQ(log->oldest, 0);
  EXPECT_EQ(log->newest, kLogRingSize - 1);
  EXPECT_EQ(std::u16string(log->entries[0].time), u"12:00:00.000 lo") << "15 characters kept";
  // The ring is full, so this line wraps to slot 0 and oldest moves on to 1.
  LogRingAdd(log.get(), u"t", u"line 129", 2);
  EXPECT_EQ(log->newest, 0);
  EXPECT_EQ(log->oldest, 1);
  EXPECT_EQ(log->view, 1) << "the view pointed at the overwritten line";
  EXPECT_EQ(log->entries[0].message, u"line 129");
  EXPECT_EQ(log->entries[0].level, 2);
  // The next line overwrites slot 1, which this view does not point at.
  log->view = 5;
  LogRingAdd(log.get(), u"t", u"line 130", 0);
  EXPECT_EQ(log->oldest, 2);
  EXPECT_EQ(log->view, 5) << "a view elsewhere stays";
}

TEST(LogRing, LinesFromFourThreadsInvalidateTheView) {
  LWindowRecorder recorder;
  recorder.only = {WM_PAINT, WM_USER};
  PlatformWindow view = recorder.Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  LWindowRecorder::Pump();
  // Drops the paint from showing the window, so one counted later comes from the log lines.
  recorder.messages.clear();
  auto log = std::make_unique<LLogRing>();
  log->window = view;
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&log, view, t] {
      for (int i = 0; i < 100; ++i) LogRingAdd(log.get(), u"00:00", u"message", static_cast<uint8_t>(t));
      // Posted after the thread's last line; four of these tell the main loop that all writing is
      // done.
      PlatformPostWindowMessage(view, WM_USER, 0, 0);
    });
  }
  LWindowMessage m;
  while (recorder.Count(view, WM_USER) < 4 && PlatformGetWindowMessage(&m)) PlatformDispatchWindowMessage(m);
  for (auto& w : writers) w.join();
  LWindowRecorder::Pump();
  // Invalidations merge while a paint is pending, so 400 lines may give far fewer paints, but at
  // least one.
  EXPECT_GE(recorder.Count(view, WM_PAINT), 1);
  std::lock_guard<std::mutex> hold(log->lock);
  // With 128 slots the 400th line is in 399 % 128 = 15, and the oldest is the next one, 16.
  EXPECT_EQ(log->newest, (400 - 1) % kLogRingSize);
  EXPECT_EQ(log->oldest, (log->newest + 1) % kLogRingSize);
  PlatformDestroyWindow(view);
}

}  // namespace
