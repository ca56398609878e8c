// The preview display: numbered events to the parent, the corner buttons
// and their tooltip, the centre overlay's fade, frames from another thread,
// and the notice that opens the knowledge-base article.
#include "ui/preview/PreviewDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "ScopedKeyStore.h"
#include "app/KnowledgeBaseArticle.h"
#include "app/Settings.h"
#include "frame/FrameSink.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFormat.h"
#include "platform/MessageQueue.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowPaint.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr int32_t kDisplayId = 3000;

// Handles whatever is queued on this thread and returns once the queue is empty; it never waits
// for a message to arrive.
void Pump() {
  LWindowMessage m;
  while (PlatformPeekWindowMessage(&m, 0, 0, 0, true)) {
    PlatformTranslateMessage(m);
    PlatformDispatchWindowMessage(m);
  }
}

// Packs a position the way mouse messages carry it: (20, 25) becomes 25 * 65536 + 20 = 1638420.
// Casting x to 16 bits first keeps the sign bits of a negative x out of the y half.
int64_t Point(int32_t x, int32_t y) { return (static_cast<int64_t>(static_cast<uint16_t>(y)) << 16) | static_cast<uint16_t>(x); }

// One notification as the parent received it: the code counted from kControlEventBase, x from
// wparam and y from lparam.
struct Event {
  int32_t code;
  int64_t x, y;
  bool operator==(const Event& o) const { return code == o.code && x == o.x && y == o.y; }
};

// Lets a failed comparison print the events as code(x,y) instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Event& e) { return out << e.code << "(" << e.x << "," << e.y << ")"; }

class LHost : public LWindow {
 public:
  LHost() : display(0x102030, true, true) {}
  void OnInitDialog() override { display.Attach(this, kDisplayId); }
  int32_t DialogProc(uint32_t message, uint64_t wparam, int64_t lparam) override {
    // The display reports an event as a message numbered kControlEventBase plus its code, so codes
    // 0 to 999 are recorded here and answered with 1. Everything else, including dialog setup, has
    // to reach the base class.
    if (message >= kControlEventBase && message < kControlEventBase + 1000) {
      events.push_back({static_cast<int32_t>(message - kControlEventBase), static_cast<int64_t>(wparam), lparam});
      return 1;
    }
    return LWindow::DialogProc(message, wparam, lparam);
  }
  LPreviewDisplay display;
  std::vector<Event> events;
};

// The clock and button hooks are plain function pointers and cannot carry state, so what they
// report lives in globals that the tests change directly.
uint64_t g_now = 0;
uint64_t FakeNow() { return g_now; }
bool g_down[2] = {false, false};
bool FakeButton(bool left) { return g_down[left ? 0 : 1]; }

std::vector<std::u16string> g_opened;
// Reports success without opening anything, so a test can read the address from g_opened.
bool RecordOpen(const char16_t* url) {
  g_opened.emplace_back(url);
  return true;
}

class PreviewDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    dialog_test::EnsureTestControls();
    RegisterLpcWindowClass();
    const LDialogTableItem items[] = {
        {kLpcClassName, kDisplayId, u"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 200, 120},
    };
    const LDialogTable table{9311, WS_POPUP | WS_VISIBLE, 0, 0, 0, 200, 120, u"Preview", 0, items, 1};
    std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    dialog_ = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                reinterpret_cast<int64_t>(&host_));
    ASSERT_NE(dialog_, 0u);
    control_ = PlatformGetDlgItem(dialog_, kDisplayId);
    // These globals outlive the fixture, so each test puts them back to 1000 ms with both buttons
    // up.
    g_now = 1000;
    g_down[0] = g_down[1] = false;
    Display().now = &FakeNow;
    Display().buttonDown = &FakeButton;
    Pump();
    // Fits a 16:9 picture area before any frame exists; the overlay test takes its pointer
    // positions from it.
    Display().FitRect(Display().width, Display().height, 16, 9);
  }
  void TearDown() override {
    PlatformDestroyWindow(dialog_);
    Pump();
    // The opener is not part of the fixture, so without this a later test would still call
    // RecordOpen.
    SetKnowledgeBaseOpenerForTesting(nullptr);
  }
  LPreviewDisplay& Display() { return host_.display; }
  void Send(uint32_t message, int32_t x, int32_t y) { PlatformSendMessage(control_, message, 0, Point(x, y)); }
  void EnableAll() {
    // Each slot gets its own code, 100 plus its index, so a received 113 points to slot 13. Until
    // this is called the slots keep the values the display starts with, which the first test
    // relies on to stay silent.
    for (int i = 0; i < 16; ++i) Display().eventCodes[i] = 100 + i;
  }
  // Declared ahead of host_, so it is constructed before the display and destroyed after it.
  ScopedKeyStore store_;
  LHost host_;
  PlatformWindow dialog_ = 0;
  PlatformWindow control_ = 0;
};

TEST_F(PreviewDisplay, WithEveryCodeDisabledNothingReachesTheParent) {
  Send(WM_LBUTTONDOWN, 20, 20);
  g_down[0] = true;
  Display().ProcessMove(30, 30);
  Send(WM_LBUTTONUP, 30, 30);
  Send(WM_LBUTTONDBLCLK, 30, 30);
  Send(WM_RBUTTONDOWN, 10, 10);
  Send(WM_RBUTTONUP, 10, 10);
  Display().OnMouseEnter();
  Display().OnMouseLeave();
  Display().ProcessMove(40, 40);
  Pump();
  EXPECT_TRUE(host_.events.empty());
}

TEST_F(PreviewDisplay, MouseEventsCarryTheirCodesAndALostReleaseEndsAsAClick) {
  EnableAll();
  Send(WM_LBUTTONDOWN, 20, 25);
  // ProcessMove asks the button hook whether the left button is still held. Left at false, the
  // first move would already be taken as the end of the press.
  g_down[0] = true;
  Display().ProcessMove(21, 25);  // the first move of a press: drag started, then the move
  Display().ProcessMove(22, 25);
  g_down[0] = false;  // released outside the window: no button-up came
  Display().ProcessMove(300, 200);
  Send(WM_RBUTTONDOWN, 5, 6);
  Send(WM_RBUTTONUP, 5, 6);
  Send(WM_RBUTTONUP, 5, 6);  // no press: nothing
  Display().OnMouseEnter();
  Display().OnMouseLeave();
  // The move to (300, 200) finds a recorded press but no button down, so release 101 is reported
  // first at that position and the move 105 follows. Drag start 113, enter 107 and leave 108 carry
  // no position. The second right release adds nothing.
  const std::vector<Event> expected = {{100, 20, 25}, {113, 0, 0}, {105, 21, 25}, {105, 22, 25}, {101, 300, 200},
                                       {105, 300, 200}, {102, 5, 6}, {103, 5, 6}, {107, 0, 0}, {108, 0, 0}};
  EXPECT_EQ(host_.events, expected);
  EXPECT_FALSE(Display().leftPressed);
}

TEST_F(PreviewDisplay, CornerButtonsLayOutAndTheGridButtonSwallowsDoubleClicks) {
  LPreviewDisplay& d = Display();
  // The buttons are squares of side s, five characters wide, in the right-hand corner, with a gap
  // of a quarter line between them.
  const int32_t W = d.width, s = d.CharsToPixelsX(5), g = d.LinesToPixelsY(0.25f);
  EXPECT_EQ(d.buttons.fullscreenButton.rect.left, W - s);
  EXPECT_EQ(d.buttons.fullscreenButton.rect.bottom, s);
  d.buttons.SetGridButtonEnabled(true);
  EXPECT_EQ(d.buttons.gridButton.rect.top, s + g);
  EXPECT_EQ(d.buttons.gridButton.rect.bottom, 2 * s + g);
  d.buttons.fullscreenButton.enabled = false;
  // Writing the enabled flag directly moves nothing, so the layout has to be run by hand. The grid
  // button then takes the corner place and the disabled button's rectangle becomes empty.
  d.LayoutButtons();
  const LRect grid = d.buttons.gridButton.rect;
  EXPECT_EQ(grid.left, W - s);
  EXPECT_EQ(grid.top, 0);
  EXPECT_EQ(grid.right, W);
  EXPECT_EQ(grid.bottom, s);
  EXPECT_TRUE(d.buttons.fullscreenButton.rect.Empty());

  EnableAll();
  // This double click lands inside the grid button and must not be reported; the one at (10, 10)
  // is the control case that yields 104.
  Send(WM_LBUTTONDBLCLK, grid.left + 2, grid.top + 2);
  Send(WM_LBUTTONDBLCLK, 10, 10);
  EXPECT_EQ(host_.events, (std::vector<Event>{{104, 10, 10}}));
}

TEST_F(PreviewDisplay, TheFullScreenTooltipFollowsTheMode) {
  LPreviewDisplay& d = Display();
  const LRect r = d.buttons.fullscreenButton.rect;
  char16_t text[64];
  Send(WM_MOUSEMOVE, r.left + 3, r.top + 3);
  ASSERT_TRUE(GetTrackingToolTipText(d.buttons.Tooltip(), text, 64));
  EXPECT_EQ(std::u16string(text), u"View Fullscreen");
  EXPECT_TRUE(d.buttons.fullscreenButton.hover);
  // The pointer stays where it is, so the open tip has to change its text because of the mode
  // alone.
  d.buttons.SetFullscreen(true);
  ASSERT_TRUE(GetTrackingToolTipText(d.buttons.Tooltip(), text, 64));
  EXPECT_EQ(std::u16string(text), u"Exit Fullscreen");
  d.buttons.SetFullscreen(false);
  ASSERT_TRUE(GetTrackingToolTipText(d.buttons.Tooltip(), text, 64));
  EXPECT_EQ(std::u16string(text), u"View Fullscreen");
  Send(WM_MOUSEMOVE, 5, 60);  // off the buttons: the tip goes
  // A tip handle of 0 means that no tooltip window exists.
  EXPECT_EQ(d.buttons.Tooltip().tip, 0u);
  EXPECT_FALSE(d.buttons.fullscreenButton.hover);
}

TEST_F(PreviewDisplay, TheCentreOverlayFadesAfterRestAndComesBackOnMovement) {
  LPreviewDisplay& d = Display();
  const int32_t x = (d.picture.left + d.picture.right) / 2;
  d.ProcessMove(x, 30);
  EXPECT_TRUE(d.mouseInside);
  EXPECT_TRUE(d.NeedsOverlay());
  d.AnimationTick();
  EXPECT_TRUE(d.shown);
  // The rest is counted from the last move, made at 1000. At 2500 exactly 1500 ms have passed,
  // which is not enough; the tick at 2501 starts the fade.
  g_now += 1500;
  d.AnimationTick();
  EXPECT_FALSE(d.fading);  // not more than 1500 ms yet
  g_now += 1;
  d.AnimationTick();
  EXPECT_TRUE(d.fading);
  // A fade lasts 700 ms, so 350 ms brings the progress to 0.5.
  g_now += 350;
  d.AnimationTick();
  EXPECT_NEAR(d.fadeProgress, 0.5f, 0.01f);
  d.ProcessMove(x + 1, 30);  // movement during the fade brings it back
  EXPECT_FALSE(d.fading);
  EXPECT_FALSE(d.hidden);
  d.AnimationTick();
  EXPECT_TRUE(d.shown);
  EXPECT_EQ(d.fadeProgress, 0.0f);
  // The rest starts anew at the second move: 1501 ms later a tick begins another fade, and 700 ms
  // after that the overlay is hidden. Both ticks are needed, as the fade is timed from the one
  // that starts it.
  g_now += 1501;
  d.AnimationTick();
  g_now += 700;
  d.AnimationTick();
  EXPECT_TRUE(d.hidden);
  EXPECT_FALSE(d.shown);
  d.ProcessMove(d.picture.right + 1, 30);  // outside the picture's span
  EXPECT_FALSE(d.mouseInside);
}

TEST_F(PreviewDisplay, FramesFromAnotherThreadAreShownWithoutACopyAndNeverAfterRelease) {
  LPreviewDisplay& d = Display();
  // The button and the fade are turned off so that neither alters the pixels read below.
  d.buttons.fullscreenButton.enabled = false;
  d.LayoutButtons();
  d.fadeEnabled = false;
  // No frame yet: the background only.
  d.Repaint();
  // The 0x102030 given to the constructor has red in its low byte. In the pixel red is in bits 16
  // to 23, so the expected value is 0xFF302010.
  const uint32_t background = 0xFF000000u | 0x30 << 16 | 0x20 << 8 | 0x10;
  EXPECT_EQ(d.display.Pixels()[d.display.width * (d.display.height / 2) + d.display.width / 2], background);

  LVideoFormat format;
  format.image.Set(kPixelBgra32, 64, 36);
  LFrameSinkRef sink = d.CreateFrameSink(format);
  const void* store = nullptr;
  std::thread player([&] {
    LVideoFrame frame;
    frame.buffer.Allocate(LImageFormat(kPixelBgra32, 64, 36));
    const uint8_t white[4] = {255, 255, 255, 255};
    frame.buffer.FillColor(white);
    // Noted before PutFrame, because handing the frame over swaps its buffer for another one.
    store = frame.buffer.store;
    sink->PutFrame(frame);
  });
  // Joining first makes sure the frame has been delivered before the queue is emptied, and makes
  // the pointer written by the thread readable here without a lock.
  player.join();
  Pump();
  d.Repaint();
  {
    // The frame the player handed over is the one drawn: swapped in, not copied.
    LFrameMailbox* box = static_cast<LFrameCallbackSink*>(sink.get())->mailbox;
    // The lock guards pending against the delivering thread. The block ends the hold before
    // ReleaseFrames and the late PutFrame run.
    std::lock_guard<std::mutex> hold(box->lock);
    EXPECT_EQ(static_cast<const void*>(box->pending.store), store);
  }
  const int32_t cx = d.display.width / 2, cy = d.display.height / 2;
  EXPECT_EQ(d.display.Pixels()[d.display.width * cy + cx], 0xFFFFFFFFu);
  // The first pixel is background only if the fitted picture leaves a bar above or beside it;
  // otherwise the white frame covers it.
  EXPECT_EQ(d.display.Pixels()[0], d.picture.top > 0 || d.picture.left > 0 ? background : 0xFFFFFFFFu);

  // The picture fitted centred with the frame's aspect.
  EXPECT_LE(std::abs(d.picture.left - (d.display.width - d.picture.right)), 1);
  EXPECT_LE(std::abs(d.picture.top - (d.display.height - d.picture.bottom)), 1);
  EXPECT_NEAR(double(d.picture.Width()) / d.picture.Height(), 64.0 / 36, 0.05);
  // The test still holds the sink after this, as a player on another thread might, so a late frame
  // must be accepted without effect.
  d.ReleaseFrames();
  LVideoFrame late;
  late.buffer.Allocate(LImageFormat(kPixelBgra32, 64, 36));
  sink->PutFrame(late);
  d.Repaint();  // nothing to draw into any more
  EXPECT_EQ(d.display.Pixels(), nullptr);
}

TEST_F(PreviewDisplay, TheNoticeOpensTheArticleFromTheSetting) {
  SetKnowledgeBaseOpenerForTesting(&RecordOpen);
  g_opened.clear();
  LPreviewDisplay& d = Display();
  EnableAll();
  d.noticeVisible = true;
  d.noticeRect = {40, 40, 120, 80};
  Send(WM_LBUTTONDOWN, 50, 50);
  Send(WM_LBUTTONUP, 50, 50);
  // The click is used up by the notice: the press is still reported as 100, but no release 101
  // follows.
  ASSERT_EQ(g_opened.size(), 1u);
  EXPECT_EQ(g_opened[0], u"https://support.roduvido.org/kb/article/1852");
  EXPECT_EQ(host_.events, (std::vector<Event>{{100, 50, 50}}));  // no click event

  // Only https addresses open.
  const struct {
    // A null url marks a pattern that must be refused. The accepted one has {number} replaced by
    // 1852; the others fail for their scheme, for a space in the address or for an empty host.
    const char16_t* pattern;
    const char16_t* url;
  } cases[] = {{u"https://kb.example.org/a?id={number}", u"https://kb.example.org/a?id=1852"},
               {u"http://kb.example.org/{number}", nullptr},
               {u"file:///etc/passwd", nullptr},
               {u"https://kb.example.org/{number} --help", nullptr},
               {u"https:///{number}", nullptr}};
  for (const auto& c : cases) {
    g_opened.clear();
    // The setting is read at each call, so every pattern written here applies to the very next
    // open.
    WriteSettingString(u"Settings", kKnowledgeBaseUrlSetting, c.pattern);
    EXPECT_EQ(OpenProductKnowledgeBaseArticle(1852), c.url != nullptr);
    if (c.url) {
      ASSERT_EQ(g_opened.size(), 1u);
      EXPECT_EQ(g_opened[0], c.url);
    } else {
      EXPECT_TRUE(g_opened.empty());
    }
  }
}

}  // namespace
