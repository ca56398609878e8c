/*
 * Checks the offscreen display: a virtual clock, scripted input, made-up monitors and window
 * screenshots. Under virtual time the clock jumps to the next due time once no thread that could
 * receive messages is busy, so long timers and waits finish at once. Scripted steps run one after
 * another when the message loop has nothing left to do. The screenshot tests build the same small
 * scene and judge its PNG by other programs, by the captured pixels and by a stored image. Virtual
 * time, the input script and the monitor list are shared by the whole process, so a test that sets
 * them must put them back.
 */
#include "platform/OffscreenDisplay.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <future>
#include <thread>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/SystemMetrics.h"
#include "platform/Waitable.h"
#include "platform/WindowInput.h"
#include "platform/testing/WindowRecorder.h"
#include "Golden.h"
#include "ProgramOutput.h"
#include "ScratchFolder.h"

namespace {

// Each test starts with the clock at 1000 ms, the base of the times expected below. Clearing the
// script keeps steps that a failed test left over from running in the next one.
class VirtualTime : public ::testing::Test {
 protected:
  void SetUp() override { PlatformStartVirtualTime(1000); }
  void TearDown() override {
    PlatformStopVirtualTime();
    PlatformClearInputScript();
  }
};

TEST_F(VirtualTime, ALongTimerFiresAtOnceWhenIdleAndTimersComeInDueOrder) {
  LWindowRecorder recorder;
  recorder.only = {WM_TIMER};
  PlatformWindow w = recorder.Create(0, 0, 0, 10, 10);
  ASSERT_TRUE(PlatformSetWindowTimer(w, 3, 15000));
  ASSERT_TRUE(PlatformSetWindowTimer(w, 1, 300));
  ASSERT_TRUE(PlatformSetWindowTimer(w, 2, 7000));
  LWindowMessage m;
  std::vector<uint64_t> ids;
  while (ids.size() < 3 && PlatformGetWindowMessage(&m)) {
    if (m.message == WM_TIMER) {
      ids.push_back(m.wparam);
      // A timer repeats until it is killed. Left alive, the 300 ms one would come due many times
      // before the others and fill the list.
      PlatformKillWindowTimer(w, m.wparam);
    }
  }
  EXPECT_EQ(ids, (std::vector<uint64_t>{1, 2, 3}));
  EXPECT_EQ(PlatformVirtualNow(), 1000u + 15000u) << "the clock jumped to each due time";
  PlatformDestroyWindow(w);
}

TEST_F(VirtualTime, AMessageAwareWaitReturnsAtOnceWithTheClockMoved) {
  // With no handles and no messages nothing can end this wait but its timeout, so the clock goes
  // from 1000 to 6000.
  uint32_t r = PlatformMsgWaitForHandles(nullptr, 0, 5000);
  EXPECT_EQ(r, kPlatformWaitTimeout);
  EXPECT_EQ(PlatformVirtualNow(), 6000u);
}

TEST_F(VirtualTime, AThreadWithAQueueButNoTargetsOrTimersDoesNotHoldTheClock) {
  // The first promise makes sure the queue exists before the wait starts; the second keeps the
  // thread alive until the clock has been read.
  std::promise<void> made, release;
  std::thread other([&] {
    PlatformMessageQueueFd();  // a queue, and nothing time could wake
    made.set_value();
    release.get_future().wait();
  });
  made.get_future().wait();
  EXPECT_EQ(PlatformMsgWaitForHandles(nullptr, 0, 5000), kPlatformWaitTimeout);
  EXPECT_EQ(PlatformVirtualNow(), 6000u);
  release.set_value();
  other.join();
}

TEST_F(VirtualTime, ABusyThreadWithATargetHoldsTheClock) {
  PlatformHandle done = PlatformCreateEvent(true, false);
  std::promise<void> made, go, finish;
  std::thread other([&] {
    // The target is what sets this thread apart from the one in the test above: messages can reach
    // it, so its work has to finish before time may pass.
    PlatformTarget target = PlatformCreateTarget([](PlatformTarget, uint32_t, uint64_t, int64_t, void*) -> int64_t { return 0; },
                                                 nullptr);
    made.set_value();
    go.get_future().wait();
    PlatformSetEvent(done);
    // Keeps the target alive until the main thread has checked the clock.
    finish.get_future().wait();
    PlatformDestroyTarget(target);
  });
  made.get_future().wait();
  go.set_value();
  // The other thread works (it is in no loop or wait) until it signals.
  EXPECT_EQ(PlatformMsgWaitForHandles(&done, 1, 5000), kPlatformWaitObject0);
  EXPECT_EQ(PlatformVirtualNow(), 1000u) << "the clock waited for the busy thread";
  finish.set_value();
  other.join();
  PlatformCloseHandle(done);
}

TEST_F(VirtualTime, ScriptedStepsRunWhenTheLoopWouldBlock) {
  LWindowRecorder recorder;
  // Only these messages are recorded, so the counts below are free of painting and focus traffic.
  recorder.only = {WM_KEYDOWN, WM_CHAR, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK};
  PlatformWindow w = recorder.Create(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  PlatformSetFocus(w);
  for (uint32_t vk : {0x48u, 0x49u}) {  // "h", "i"
    // The step runs later, inside the message loop, so the key is captured by value.
    PlatformScriptInput([vk] {
      LInput in[2];
      in[0].virtualKey = vk;
      in[1].virtualKey = vk;
      in[1].flags = KEYEVENTF_KEYUP;
      PlatformSendInput(in, 2);
    });
  }
  for (int i = 0; i < 2; ++i) {
    // Both clicks land on the same spot with no virtual time between them. The second press
    // therefore arrives as a double click, which leaves one message of each kind.
    PlatformScriptInput([] {
      LInput click[2];
      click[0].type = click[1].type = INPUT_MOUSE;
      click[0].dx = click[1].dx = 20;
      click[0].dy = click[1].dy = 30;
      click[0].flags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTDOWN;
      click[1].flags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_LEFTUP;
      PlatformSendInput(click, 2);
    });
  }
  // The last step ends the loop below, which would otherwise have nothing to stop it.
  PlatformScriptInput([] { PlatformPostQuitMessage(0); });
  LWindowMessage m;
  while (PlatformGetWindowMessage(&m)) {
    // The character messages come from translating the key presses. No shift key is down, so key
    // 0x48 gives a small h.
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
  std::vector<uint64_t> chars;
  for (const LRecordedMessage& r : recorder.messages) {
    if (r.message == WM_CHAR) chars.push_back(r.wparam);
  }
  EXPECT_EQ(chars, (std::vector<uint64_t>{u'h', u'i'}));
  EXPECT_EQ(recorder.Count(w, WM_LBUTTONDOWN), 1);
  EXPECT_EQ(recorder.Count(w, WM_LBUTTONDBLCLK), 1) << "the second click came at once in virtual time";
  PlatformDestroyWindow(w);
}

TEST(OffscreenMonitors, DefaultAndTestSetMonitorsWithTheirMetrics) {
  EXPECT_EQ(PlatformGetSystemMetrics(SM_CXSCREEN), 1920);
  EXPECT_EQ(PlatformGetSystemMetrics(SM_CYSCREEN), 1080);
  LRect work;
  ASSERT_TRUE(PlatformSystemParametersInfo(SPI_GETWORKAREA, &work));
  EXPECT_EQ(work.bottom, 1040);
  int32_t lines = 0;
  ASSERT_TRUE(PlatformSystemParametersInfo(SPI_GETWHEELSCROLLLINES, &lines));
  EXPECT_EQ(lines, 3);
  // The right monitor is the primary one, so the screen width is 3840 - 1280 = 2560, while the
  // virtual screen spans both, from 0 to 3840. Monitors are numbered from 1 in list order, and 0
  // means none.
  const LMonitorInfo two[] = {{{0, 0, 1280, 1024}, {0, 0, 1280, 984}, false},
                              {{1280, 0, 3840, 1440}, {1280, 0, 3840, 1400}, true}};
  PlatformSetOffscreenMonitors(two, 2);
  EXPECT_EQ(PlatformGetSystemMetrics(SM_CMONITORS), 2);
  EXPECT_EQ(PlatformGetSystemMetrics(SM_CXSCREEN), 2560) << "the primary monitor's";
  EXPECT_EQ(PlatformGetSystemMetrics(SM_CXVIRTUALSCREEN), 3840);
  EXPECT_EQ(PlatformMonitorFromPoint({100, 100}), 1u);
  EXPECT_EQ(PlatformMonitorFromPoint({5000, 100}), 2u) << "the nearest";
  EXPECT_EQ(PlatformMonitorFromPoint({5000, 100}, MONITOR_DEFAULTTONULL), 0u);
  // The rectangle has 80 columns on the first monitor and 120 on the second.
  EXPECT_EQ(PlatformMonitorFromRect({1200, 0, 1400, 100}), 2u) << "the larger overlap";
  LMonitorInfo info;
  ASSERT_TRUE(PlatformGetMonitorInfo(2, &info));
  EXPECT_TRUE(info.primary);
  EXPECT_EQ(info.work.bottom, 1400);
  // An empty list brings back the single default monitor, which later tests in this process rely
  // on.
  PlatformSetOffscreenMonitors(nullptr, 0);
  EXPECT_EQ(PlatformGetSystemMetrics(SM_CMONITORS), 1);
  EXPECT_EQ(PlatformScreenDpi(), 96);
}

// A window with a half-transparent layered child and a clipped child, as
// straight pixels and as a PNG.
struct LScene {
  // The recorder paints each window in the colour kept in its user data, written as 0xRRGGBB. The
  // constructor pumps messages so that everything is painted before a picture is taken. The
  // recorder is a member and so outlives the window that the destructor destroys.
  LWindowRecorder recorder;
  PlatformWindow top = 0;
  LScene() {
    top = recorder.Create(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 64, 48);
    PlatformSetWindowLong(top, GWLP_USERDATA, 0x204080);
    // Reaches past its parent, which clips it.
    PlatformWindow clipped = recorder.Create(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 4, 4, 80, 80, top, 1);
    // The child reaches from 4 to 84 in a parent of 64 by 48, so 60 by 44 pixels of it can show.
    PlatformSetWindowLong(clipped, GWLP_USERDATA, 0xC02010);
    PlatformWindow layered =
        recorder.Create(WS_CHILD | WS_VISIBLE, 20, 10, 30, 30, top, 2, WS_EX_LAYERED);
    PlatformSetWindowLong(layered, GWLP_USERDATA, 0x10E060);
    PlatformSetLayeredWindowAlpha(layered, 128);
    // Raises the layered child over its sibling so that it blends with it. The zeros are ignored,
    // since the flags keep place and size.
    PlatformSetWindowPos(layered, kWindowTop, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    LWindowRecorder::Pump();
  }
  ~LScene() { PlatformDestroyWindow(top); }
};

bool HaveTool(const char* path) { return access(path, X_OK) == 0; }


TEST(OffscreenScreenshots, PillowReadsTheSurfacesUnpremultipliedPixels) {
  if (!HaveTool("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
  ScratchFolder scratch;
  LScene scene;
  std::string path = scratch.Native("shot.png");
  ASSERT_TRUE(PlatformSaveWindowScreenshot(scene.top, path.c_str()));
  int32_t width = 0, height = 0;
  ASSERT_TRUE(PlatformWindowSurfaceSize(scene.top, &width, &height));
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
  ASSERT_TRUE(PlatformCaptureWindow(scene.top, pixels.data(), width, height));
  // Prints the size first and then the red, green, blue and alpha values of each pixel in row
  // order, which the stream below reads back as plain numbers.
  std::string dump = ProgramOutput(
      {"/usr/bin/python3", "-c",
       "import sys; from PIL import Image; im = Image.open(sys.argv[1]).convert('RGBA'); "
       "print(im.size[0], im.size[1]); sys.stdout.write(' '.join(str(c) for p in im.getdata() for c in p))",
       path});
  ASSERT_FALSE(dump.empty());
  std::istringstream in(dump);
  int32_t w = 0, h = 0;
  in >> w >> h;
  ASSERT_EQ(w, width);
  ASSERT_EQ(h, height);
  int worst = 0;
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    int rgba[4];
    in >> rgba[0] >> rgba[1] >> rgba[2] >> rgba[3];
    const uint8_t* p = &pixels[i * 4];
    // Captured pixels lie in memory as blue, green, red, alpha; this puts them in Pillow's order.
    int ours[4] = {p[2], p[1], p[0], p[3]};
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(rgba[c] - ours[c]));
  }
  EXPECT_LE(worst, 1);
  // The layered child is composed half over the clipped child and the parent.
  const uint8_t* mixed = &pixels[(static_cast<size_t>(20) * width + 25) * 4];
  // The pixel at column 25, row 20 lies inside both children. Red should be (192 + 16) / 2 = 104
  // and green (32 + 224) / 2 = 128. The margin is there because an alpha of 128 out of 255 is
  // slightly more than half.
  EXPECT_NEAR(mixed[2], (0xC0 + 0x10) / 2, 2);
  EXPECT_NEAR(mixed[1], (0x20 + 0xE0) / 2, 2);
}

TEST(OffscreenScreenshots, TwoRunsGiveTheSameImageByImageMagick) {
  if (!HaveTool("/usr/bin/compare")) GTEST_SKIP() << "no ImageMagick compare";
  ScratchFolder scratch;
  std::string first = scratch.Native("first.png"), second = scratch.Native("second.png");
  {
    // Each scene lives in its own block, so the first window is gone before the second is built
    // and both pictures are drawn from scratch.
    LScene scene;
    ASSERT_TRUE(PlatformSaveWindowScreenshot(scene.top, first.c_str()));
  }
  {
    LScene scene;
    ASSERT_TRUE(PlatformSaveWindowScreenshot(scene.top, second.c_str()));
  }
  // The AE metric is the number of pixels that differ, and "null:" throws the difference image
  // away.
  std::string out = ProgramOutput({"/usr/bin/compare", "-metric", "AE", first, second, "null:"});
  EXPECT_EQ(out, "0");
}

// The scene as reviewed: the clipped child cut at the parent's edge, the
// layered child half over both.
TEST(OffscreenScreenshots, GoldenSceneMatchesTheReviewedImage) {
  ScratchFolder scratch;
  LScene scene;
  const std::string path = scratch.Native("scene.png");
  ASSERT_TRUE(PlatformSaveWindowScreenshot(scene.top, path.c_str()));
  EXPECT_TRUE(golden::MatchesGolden(path, RODUVIDO_GOLDEN_DIR, "offscreen-scene"));
}

// A golden that differs is reported with the actual image and a diff kept.
TEST(OffscreenScreenshots, GoldenMismatchKeepsTheActualAndDiffImages) {
  if (golden::Updating()) GTEST_SKIP() << "updating goldens";
  ScratchFolder scratch;
  LScene scene;
  const std::string path = scratch.Native("scene.png");
  ASSERT_TRUE(PlatformSaveWindowScreenshot(scene.top, path.c_str()));
  // A golden folder holding the scene with one pixel changed.
  const std::string folder = scratch.Native();
  cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
  // Cairo wants a flush before its pixels are touched directly and a dirty mark afterwards, or it
  // may work from stale data.
  cairo_surface_flush(image);
  // Flips the colour bits of the top left pixel and leaves its alpha alone, so exactly one pixel
  // differs.
  reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(image))[0] ^= 0x00FFFFFF;
  cairo_surface_mark_dirty(image);
  ASSERT_EQ(cairo_surface_write_to_png(image, (folder + "/changed.png").c_str()), CAIRO_STATUS_SUCCESS);
  cairo_surface_destroy(image);
  const ::testing::AssertionResult result = golden::MatchesGolden(path, folder, "changed");
  EXPECT_FALSE(result);
  EXPECT_NE(std::string(result.message()).find("1 pixels differ"), std::string::npos) << result.message();
  EXPECT_TRUE(std::filesystem::exists("golden-failures/changed.diff.png"));
  EXPECT_TRUE(std::filesystem::exists("golden-failures/changed.actual.png"));
  // A missing golden image counts as a failure, not as a match.
  EXPECT_FALSE(golden::MatchesGolden(path, folder, "absent"));
  // The mismatch was intended, so its pictures are removed and do not pass for those of a real
  // failure.
  std::filesystem::remove("golden-failures/changed.diff.png");
  std::filesystem::remove("golden-failures/changed.actual.png");
}

}  // namespace
