/*
 * Tests a progress sink that hands each report to an inner sink directly and also posts a copy to
 * a window. A worker thread makes the reports, and after it has joined, the test's own thread
 * pumps the messages and replays the copies onto a second recording sink. Comparing the two sinks
 * shows what the posted copies lose. Cancellation and waiting are never posted, as the inner sink
 * answers them.
 */
#include "base/threads/NotifyProxySink.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "HandBack.h"
#include "RecordingSink.h"

namespace {

// Replays what the proxy posts onto a recording sink, as the caller's side
// of a worker run does.
class ReplayHandler : public LQueuedNotifyDataHandler {
 public:
  void OnNotify(uint32_t code, const void* data, uint64_t size) override {
    // Counts only the reports that were accepted, so a rejected one shows up as a lower total.
    replayed += ReplayProgressReport(&sink, code, data, size) ? 1 : 0;
  }
  RecordingSink sink;
  int replayed = 0;
};

TEST(NotifyProxySink, ReportsCrossToTheWindowsThreadAndReachTheInnerSinkToo) {
  ReplayHandler handler;
  RecordingSink inner;
  std::u16string longLine(300, u'x');
  // A posted error may take 50,000 bytes with its NUL. 25,000 units and the NUL make 50,002 and
  // the copy is dropped whole, while 24,999 units just fit.
  std::u16string hugeError(25000, u'e');   // 50002 bytes with the NUL
  std::u16string largestError(24999, u'f');  // exactly 50000 bytes
  std::thread worker([&] {
    LNotifyProxySink proxy(&inner, handler.Window());
    proxy.SetText(longLine.c_str(), 3);
    proxy.ShowError(hugeError.c_str());
    proxy.ShowError(largestError.c_str());
    proxy.ShowError(u"disk full");
    proxy.SetProgress(0.25);
    proxy.SetIndeterminate();
    proxy.SetDeterminate();
  });
  // The join comes first so that every report is already queued when the pumping starts.
  worker.join();
  PumpMessages();
  // Seven reports were made, and the oversized error is the one that never arrives.
  EXPECT_EQ(handler.replayed, 6);
  ASSERT_EQ(handler.sink.texts.size(), 1u);
  // Status text is shortened rather than dropped: 259 of the 300 units get through.
  EXPECT_EQ(handler.sink.texts[0].first, std::u16string(259, u'x'));
  EXPECT_EQ(handler.sink.texts[0].second, 3);
  ASSERT_EQ(handler.sink.errors.size(), 2u);
  EXPECT_EQ(handler.sink.errors[0], largestError);
  EXPECT_EQ(handler.sink.errors[1], u"disk full");
  EXPECT_EQ(handler.sink.progress, std::vector<double>{0.25});
  EXPECT_EQ(handler.sink.indeterminate, 1);
  EXPECT_EQ(handler.sink.determinate, 1);
  // The inner sink got every report in full.
  EXPECT_EQ(inner.texts[0].first, longLine);
  EXPECT_EQ(inner.errors.size(), 3u);
}

TEST(NotifyProxySink, CancelAndWaitsAreTheInnerSinksAndNothingIsPostedWithoutAWindow) {
  RecordingSink inner;
  inner.cancelled = true;
  inner.waitAnswer = LWaitResult::kCancelled;
  LNotifyProxySink proxy(&inner, 0);
  EXPECT_TRUE(proxy.IsCancelled());
  EXPECT_EQ(proxy.WaitMs(40), LWaitResult::kCancelled);
  EXPECT_EQ(inner.waitTimes, std::vector<uint32_t>{40});
  proxy.SetText(u"a", 0);
  proxy.SetProgress(1.0);
  LPlatformMessage m;
  // An empty queue shows that the two reports above were not posted anywhere.
  EXPECT_FALSE(PlatformPeekMessage(&m, 0, 0, 0, false));
}

TEST(NotifyProxySink, MalformedReportsAreNotReplayed) {
  RecordingSink sink;
  const char16_t unterminated[2] = {u'a', u'b'};
  double fraction = 0.5;
  // The rows break one rule each: text with no NUL, a size that splits a unit, a number sent as
  // text, a number cut to 4 bytes, null data and an unknown code.
  struct Case {
    uint32_t code;
    const void* data;
    uint64_t size;
  } cases[] = {
      {kReportShowError, unterminated, sizeof unterminated},
      {kReportShowError, unterminated, 3},
      {kReportSetText, &fraction, sizeof fraction},
      {kReportSetProgress, &fraction, 4},
      {kReportSetProgress, nullptr, 8},
      {99, &fraction, sizeof fraction},
  };
  for (const Case& c : cases) EXPECT_FALSE(ReplayProgressReport(&sink, c.code, c.data, c.size)) << c.code;
  EXPECT_TRUE(sink.errors.empty());
  EXPECT_TRUE(sink.progress.empty());
}

}  // namespace
