/*
 * Checks a tab control's selection through inserts, deletes and clicks, and the notifications its
 * parent gets. The fixture's parent procedure records each notification code through a global
 * pointer and can veto a change of tab. Selecting by message leaves the record empty, while a
 * click first asks the parent and reports the change only if it is allowed.
 */
#include "platform/controls/TabControl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/OffscreenDisplay.h"

namespace {

struct LHeard {
  std::vector<int32_t> codes;
  bool refuse = false;
};
LHeard* g_heard = nullptr;

int64_t ParentProc(PlatformWindow w, uint32_t message, uint64_t wparam, int64_t lparam) {
  if (g_heard && message == WM_NOTIFY) {
    const int32_t code = reinterpret_cast<const LNotifyHeader*>(lparam)->code;
    g_heard->codes.push_back(code);
    // A nonzero answer to TCN_SELCHANGING forbids the change; the other codes get 0.
    return code == TCN_SELCHANGING && g_heard->refuse ? 1 : 0;
  }
  return PlatformDefWindowProc(w, message, wparam, lparam);
}

class TabControl : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    LWindowClass wc;
    wc.name = u"TabTestParent";
    wc.proc = &ParentProc;
    wc.background = 0xFFFFFF;
    PlatformRegisterClass(wc);
    g_heard = &heard;
    parent = PlatformCreateWindow(0, u"TabTestParent", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 120, 0, 0, nullptr);
    tabs = PlatformCreateWindow(0, kTabControlClassName, u"", WS_CHILD | WS_VISIBLE, 5, 5, 290, 110, parent, 3,
                                nullptr);
  }
  void TearDown() override {
    PlatformDestroyWindow(parent);
    g_heard = nullptr;
  }
  int64_t Send(uint32_t m, uint64_t w, int64_t l) { return PlatformSendMessage(tabs, m, w, l); }
  // Gives back the index the tab landed at, which can differ from the one asked for.
  int64_t Insert(uint64_t at, const char16_t* text) {
    LTabControlItem item;
    item.text = text;
    return Send(TCM_INSERTITEMW, at, reinterpret_cast<int64_t>(&item));
  }
  void ClickTab(uint64_t index) {
    LRect r;
    ASSERT_TRUE(Send(TCM_GETITEMRECT, index, reinterpret_cast<int64_t>(&r)));
    // Presses at the middle of the tab's rectangle, with y in the high word and x in the low one.
    // No button release is needed for the selection to change.
    Send(WM_LBUTTONDOWN, 0, (int64_t{(r.top + r.bottom) / 2} << 16) | ((r.left + r.right) / 2));
  }

  LHeard heard;
  PlatformWindow parent = 0, tabs = 0;
};

TEST_F(TabControl, InsertDeleteAndSelectKeepTheSelectionOnItsTab) {
  EXPECT_EQ(Send(TCM_GETCURSEL, 0, 0), -1);
  EXPECT_EQ(Insert(0, u"General"), 0);
  EXPECT_EQ(Send(TCM_GETCURSEL, 0, 0), 0) << "the first tab is selected";
  EXPECT_EQ(Insert(9, u"Audio"), 1) << "past the end appends";
  EXPECT_EQ(Insert(0, u"Video"), 0);
  EXPECT_EQ(Send(TCM_GETCURSEL, 0, 0), 1) << "still General";
  // The answer is the earlier selection, 1 for General; Audio at index 2 is now selected.
  EXPECT_EQ(Send(TCM_SETCURSEL, 2, 0), 1);
  // Removing Video at 0 shifts the rest down, so the selected index must drop from 2 to 1 to stay
  // on Audio.
  EXPECT_EQ(Send(TCM_DELETEITEM, 0, 0), 1);
  EXPECT_EQ(Send(TCM_GETCURSEL, 0, 0), 1) << "Audio moved down one";
  EXPECT_EQ(Send(TCM_DELETEITEM, 1, 0), 1);
  EXPECT_EQ(Send(TCM_GETCURSEL, 0, 0), -1) << "the selected tab is gone";
  EXPECT_EQ(Send(TCM_GETITEMCOUNT, 0, 0), 1);
  EXPECT_TRUE(heard.codes.empty()) << "messages select silently";
}

TEST_F(TabControl, AClickAsksTheParentFirst) {
  Insert(0, u"General");
  Insert(1, u"Audio");
  heard.refuse = true;
  ClickTab(1);
  EXPECT_EQ(Send(TCM_GETCURSEL, 0, 0), 0);
  // After the refusal no TCN_SELCHANGE may follow, since nothing changed.
  EXPECT_EQ(heard.codes, std::vector<int32_t>{TCN_SELCHANGING});
  heard.refuse = false;
  heard.codes.clear();
  ClickTab(1);
  EXPECT_EQ(Send(TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(heard.codes, (std::vector<int32_t>{TCN_SELCHANGING, TCN_SELCHANGE}));
  if (const char* dir = std::getenv("RODUVIDO_SHOTS")) {
    LPlatformMessage m;
    while (PlatformPeekMessage(&m, 0, 0, 0, true)) PlatformDispatchMessage(m);
    PlatformSaveWindowScreenshot(parent, (std::string(dir) + "/tabs.png").c_str());
  }
}

}  // namespace
