/*
 * Drives a status bar by messages and checks where it lies, how its parts read back and what its
 * parent hears. The fixture makes a parent whose window procedure files notifications and
 * owner-draw requests in an LHeard, reached through a global pointer, and a bar cut into three
 * parts; the tests then send to the bar and compare the record. A last test stands apart from the
 * fixture and follows the tip window of a bar made with SBARS_TOOLTIPS.
 */
#include "platform/controls/StatusBar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Menu.h"
#include "platform/OffscreenDisplay.h"
#include "platform/controls/Tooltip.h"

namespace {

struct LHeard {
  std::vector<std::pair<int32_t, uint64_t>> clicks;  // code, part
  std::vector<uint64_t> drawnData;
};
// The window procedure is a plain function with no link to the fixture, so the record is reached
// through this pointer. While it is null, messages go to the default procedure.
LHeard* g_heard = nullptr;

int64_t ParentProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (g_heard && message == WM_NOTIFY) {
    auto* n = reinterpret_cast<const LNotifyMouse*>(lparam);
    g_heard->clicks.push_back({n->header.code, n->itemSpec});
    return 0;
  }
  if (g_heard && message == WM_DRAWITEM) {
    g_heard->drawnData.push_back(reinterpret_cast<const LDrawItemStruct*>(lparam)->itemData);
    // Nonzero tells the sender that the item was drawn.
    return 1;
  }
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

class StatusBar : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = u"StatusTestParent";
    wc.proc = &ParentProc;
    wc.background = 0xFFFFFF;
    PlatformRegisterClass(wc);
    // Set before the windows exist, so messages sent during their creation are recorded too.
    g_heard = &heard;
    parent = PlatformCreateWindow(0, u"StatusTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 150, 0, 0, nullptr);
    bar = PlatformCreateWindow(0, kStatusBarClassName, u"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, parent,
                               9, nullptr);
    // Right edges of the parts; -1 runs to the end of the bar. At a width of 400 the parts cover 0
    // to 100, 100 to 250 and 250 to 400.
    const int32_t edges[] = {100, 250, -1};
    PlatformSendMessage(bar, SB_SETPARTS, 3, reinterpret_cast<int64_t>(edges));
  }
  void TearDown() override {
    // The child bar goes with the parent. The pointer is cleared only afterwards, while the record
    // it names is still alive.
    PlatformDestroyWindow(parent);
    g_heard = nullptr;
  }
  int64_t Send(uint32_t m, uint64_t w, int64_t l) { return PlatformSendMessage(bar, m, w, l); }
  LHeard heard;
  PlatformWindow parent = 0, bar = 0;
};

TEST_F(StatusBar, ItLiesAlongTheBottomAndItsPartsReadBack) {
  LRect r;
  PlatformGetWindowRect(bar, &r);
  EXPECT_EQ(r.top, 150 - kStatusBarHeight);
  EXPECT_EQ(r.Width(), 400);
  PlatformMoveWindow(parent, 0, 0, 500, 200, true);
  // The zeros carry no size: the bar has to measure its parent again, giving a top of 200 less its
  // height and a width of 500.
  PlatformSendMessage(bar, WM_SIZE, 0, 0);
  PlatformGetWindowRect(bar, &r);
  EXPECT_EQ(r.top, 200 - kStatusBarHeight);
  EXPECT_EQ(r.Width(), 500);
  int32_t edges[3] = {};
  EXPECT_EQ(Send(SB_GETPARTS, 3, reinterpret_cast<int64_t>(edges)), 3);
  EXPECT_EQ(edges[1], 250);
  LRect part;
  ASSERT_TRUE(Send(SB_GETRECT, 1, reinterpret_cast<int64_t>(&part)));
  EXPECT_EQ(part.left, 100);
  EXPECT_EQ(part.right, 250);
  Send(SB_SETTEXTW, 1, reinterpret_cast<int64_t>(u"Rendering 40 %"));
  char16_t text[64] = {};
  // The low word of the answer is the text length, 14 here, and the high word holds the drawing
  // type, hence the mask.
  EXPECT_EQ(Send(SB_GETTEXTW, 1, reinterpret_cast<int64_t>(text)) & 0xFFFF, 14);
  EXPECT_EQ(std::u16string(text), u"Rendering 40 %");
  // The part index shares wparam with the type flag. With SBT_OWNERDRAW, lparam is a value handed
  // back to the parent, not a text pointer.
  Send(SB_SETTEXTW, 2 | SBT_OWNERDRAW, 0x1234);
  EXPECT_EQ(Send(SB_GETTEXTW, 2, 0), 0x1234) << "owner-drawn parts give back their data";
  // Painting waits in the queue, so the parent gets WM_DRAWITEM only once the messages are
  // dispatched.
  LPlatformMessage m;
  while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
  EXPECT_EQ(heard.drawnData, std::vector<uint64_t>{0x1234});
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(parent, (std::string(dir) + "/status.png").c_str());
}

TEST_F(StatusBar, ClicksNameTheirPart) {
  // lparam packs y in the high word and x in the low one: x 300 lies past the edge at 250, so part
  // 2, and x 50 lies in part 0.
  Send(WM_LBUTTONUP, 0, (10 << 16) | 300);
  Send(WM_RBUTTONUP, 0, (10 << 16) | 50);
  EXPECT_EQ(heard.clicks, (std::vector<std::pair<int32_t, uint64_t>>{{NM_CLICK, 2}, {NM_RCLICK, 0}}));
}

}  // namespace

namespace {

TEST(StatusBarTips, EachPartWithATipIsAToolOverThePart) {
  PlatformRegisterStandardControls();
  PlatformWindow parent = PlatformCreateWindow(0, kStaticClassName, u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 100, 0, 0,
                                               nullptr);
  PlatformWindow bar = PlatformCreateWindow(0, kStatusBarClassName, u"", WS_CHILD | WS_VISIBLE | SBARS_TOOLTIPS, 0, 0,
                                            0, 0, parent, 9, nullptr);
  const int32_t edges[] = {100, 250, -1};
  PlatformSendMessage(bar, SB_SETPARTS, 3, reinterpret_cast<int64_t>(edges));
  auto tips = static_cast<PlatformWindow>(PlatformSendMessage(bar, SB_GETTOOLTIPS, 0, 0));
  ASSERT_NE(tips, 0u);
  EXPECT_TRUE(PlatformSendMessage(bar, SB_SETTIPTEXTW, 1, reinterpret_cast<int64_t>(u"Frames dropped while playing")));
  char16_t text[64] = {};
  // wparam holds the buffer size, 64, in the high word and the part, 1, in the low word.
  EXPECT_TRUE(PlatformSendMessage(bar, SB_GETTIPTEXTW, (64 << 16) | 1, reinterpret_cast<int64_t>(text)));
  EXPECT_EQ(std::u16string(text), u"Frames dropped while playing");
  LToolInfo info;
  // A tool is found by the bar's window together with the part index as its id.
  info.window = bar;
  info.id = 1;
  char16_t tip[64] = {};
  info.textBuffer = tip;
  info.textBufferSize = 64;
  EXPECT_EQ(PlatformSendMessage(tips, TTM_GETTEXTW, 0, reinterpret_cast<int64_t>(&info)), 28);
  // The count follows the parts, not the texts: three tools, though only part 1 was given a tip.
  EXPECT_EQ(PlatformSendMessage(tips, TTM_GETTOOLCOUNT, 0, 0), 3);
  const int32_t two[] = {200, -1};
  PlatformSendMessage(bar, SB_SETPARTS, 2, reinterpret_cast<int64_t>(two));
  EXPECT_EQ(PlatformSendMessage(tips, TTM_GETTOOLCOUNT, 0, 0), 2) << "a part gone takes its tool along";
  PlatformDestroyWindow(parent);
  EXPECT_FALSE(PlatformIsWindow(tips)) << "the tip window goes with its bar";
}

}  // namespace
