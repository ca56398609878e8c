// The preview panel: its player plays into the display as BGRA32, the
// duration report sets the ruler, and dragging the ruler seeks.
#include "ui/preview/PreviewPlayerPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "tests/render/PlayerTestDoubles.h"
#include "ScopedKeyStore.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFormat.h"
#include "platform/MessageQueue.h"
#include "platform/testing/DialogTestControls.h"
#include "tests/base/HandBack.h"
#include "ui/control/LpcWindowClass.h"

namespace {

// Builds the position word of a mouse message, y in bits 16 to 31 and x below; the 16-bit casts
// stop a negative x from spilling into y.
int64_t Point(int32_t x, int32_t y) { return (static_cast<int64_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x); }

TEST(PreviewPlayerPanelFormat, NonBgraFormatsBecomeBgraWithTheirOwnStride) {
  LVideoFormat i420;
  i420.image.Set(kPixelI420, 322, 240);
  i420.frameRate = 25;
  const LVideoFormat out = PanelPlayerFormat(i420);
  EXPECT_EQ(out.image.format, kPixelBgra32);
  EXPECT_EQ(out.image.width, 322);
  EXPECT_EQ(out.image.height, 240);
  // Four bytes per pixel give 1288. A row size carried over from the I420 input would not fit the
  // new format.
  EXPECT_EQ(out.image.rowBytes0, 322u * 4);
  EXPECT_EQ(out.frameRate, 25);
}

class PreviewPlayerPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    // The virtual time is not a fixture member, so it has to be set back or a test would start at
    // the time the last one reached.
    virtualNs = 0;
    dialog_test::EnsureTestControls();
    RegisterLpcWindowClass();
    const LDialogTable table{9313, WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 150, u"Wizard", 0, nullptr, 0};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    parent_ = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                reinterpret_cast<int64_t>(&host_));
    ASSERT_NE(parent_, 0u);
    // The clock is in place before the panel is created, and so before any source can play.
    panel_.player.SetClock(&clock_);
    ASSERT_TRUE(panel_.Create(parent_, {0, 0, 320, 220}));
  }
  void TearDown() override {
    PlatformDestroyWindow(parent_);
    PumpUntil([] { return true; });
  }
  ScopedKeyStore keys_;
  // Declared before panel_, so it is destroyed later and the player's pointer to it stays valid
  // for the player's whole life.
  VirtualClock clock_;
  LWindow host_;
  LPreviewPlayerPanel panel_;
  PlatformWindow parent_ = 0;
};

TEST_F(PreviewPlayerPanel, PlaysIntoTheDisplayAndTheRulerFollowsTheDuration) {
  ASSERT_NE(panel_.display.hwnd, 0u);
  ASSERT_NE(panel_.ruler.hwnd, 0u);
  LRect display, ruler;
  PlatformGetClientRect(panel_.display.hwnd, &display);
  PlatformGetClientRect(panel_.ruler.hwnd, &ruler);
  // The display and the ruler share the panel's 220 pixels of height with nothing left over.
  EXPECT_EQ(display.Height() + ruler.Height(), 220);
  EXPECT_GT(ruler.Height(), 10);

  auto* made = new RateSource(25, 50);
  // This reference keeps the source alive whatever the player does with its own, so the raw
  // pointer can be asked for its seeks to the end of the test.
  LFrameSourcePtr keep(made);
  FactorySource source([keep] { return keep; });
  LVideoFormat format;
  format.image.Set(kPixelI420, 8, 8);
  panel_.ShowSource(source, format, 400);
  EXPECT_EQ(panel_.ruler.Cursor(), 400);
  // The cursor is set at once, but the length arrives later with the duration report, so messages
  // must be pumped until it does.
  ASSERT_TRUE(PumpUntil([&] { return panel_.ruler.Length() > 0; }));
  // 50 frames at 25 per second last 2000 ms.
  EXPECT_EQ(panel_.ruler.Length(), 2000);
  EXPECT_EQ(panel_.ruler.VisibleStart(), 0);
  EXPECT_EQ(panel_.ruler.VisibleEnd(), 2000);
  EXPECT_EQ(panel_.ruler.Cursor(), 400);  // kept
  EXPECT_EQ(panel_.player.GetVideoFormat().image.format, kPixelBgra32);
  // The duration report seeks to the cursor.
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<int64_t> seeks = made->Seeks();
    return std::find(seeks.begin(), seeks.end(), 400) != seeks.end();
  }));

  // Dragging the ruler's cursor seeks the player there.
  const int32_t x = ruler.Width() * 3 / 4;
  // Asked of the ruler itself before the press, so the test does not depend on how the ruler
  // rounds pixels to time.
  const int64_t at = panel_.ruler.PositionAt(x);
  PlatformSendMessage(panel_.ruler.hwnd, WM_LBUTTONDOWN, 0, Point(x, 3));
  PlatformSendMessage(panel_.ruler.hwnd, WM_LBUTTONUP, 0, Point(x, 3));
  EXPECT_EQ(panel_.ruler.Cursor(), at);
  ASSERT_TRUE(PumpUntil([&] {
    const std::vector<int64_t> seeks = made->Seeks();
    return std::find(seeks.begin(), seeks.end(), at) != seeks.end();
  }));
}

TEST_F(PreviewPlayerPanel, ASourceShownBeforeThePlayerTookTheLastIsReplaced) {
  // The first source's graph is held being built, so the two shown after
  // it wait in the player's queue together.
  std::mutex lock;
  std::condition_variable changed;
  // Both flags are read and written under lock. The two counters are atomic instead, because the
  // factories that raise them may run on the player's thread.
  bool building = false, release = false;
  std::atomic<int> builtSecond{0}, builtThird{0};
  FactorySource first([&] {
    std::unique_lock<std::mutex> hold(lock);
    building = true;
    changed.notify_all();
    // The guard only ends a failing test.
    changed.wait_for(hold, std::chrono::seconds(20), [&] { return release; });
    return LFrameSourcePtr(new RateSource(25, 10));
  });
  FactorySource second([&] {
    ++builtSecond;
    return LFrameSourcePtr(new RateSource(25, 20));
  });
  FactorySource third([&] {
    ++builtThird;
    return LFrameSourcePtr(new RateSource(25, 30));
  });
  LVideoFormat format;
  format.image.Set(kPixelBgra32, 8, 8);
  panel_.ShowSource(first, format, 0);
  {
    std::unique_lock<std::mutex> hold(lock);
    // Without this wait the player might not have taken the first source yet, and the first could
    // then be replaced as well.
    ASSERT_TRUE(changed.wait_for(hold, std::chrono::seconds(20), [&] { return building; }));
  }
  panel_.ShowSource(second, format, 0);
  panel_.ShowSource(third, format, 0);
  {
    std::lock_guard<std::mutex> hold(lock);
    release = true;
  }
  // Setting release under the lock and testing it in the wait's condition means the wake-up cannot
  // be missed.
  changed.notify_all();
  // The length tells the sources apart: 10, 20 and 30 frames at 25 per second last 400, 800 and
  // 1200 ms, so 1200 means the third is playing.
  ASSERT_TRUE(PumpUntil([&] { return panel_.ruler.Length() == 1200; }));
  EXPECT_EQ(builtSecond.load(), 0);
  // How often the player calls a factory is left open; what matters is that the second was never
  // called.
  EXPECT_GE(builtThird.load(), 1);
}

}  // namespace
