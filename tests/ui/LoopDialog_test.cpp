#include "ui/window/LoopDialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/Resources.h"
#include "platform/WindowInput.h"
#include "platform/testing/DialogTestControls.h"

namespace {

using namespace dialog_test;

constexpr uint32_t kF5 = 0x74;

// Counts its deletions.
struct LCounted final : LDeferredObject {
  explicit LCounted(int* deleted) : deleted(deleted) {}
  ~LCounted() override { ++*deleted; }
  int* deleted;
};

// F5 is its own key: taken before dispatch. A command 500 queues an
// object for deletion after the message.
class LKeyDialog : public LLoopDialog {
 public:
  bool OnKeyDown(uint32_t keyCode) override {
    keys.push_back(keyCode);
    return (keyCode & 0xFFFF) == kF5;
  }
  void OnUpdateControls() override { ++updates; }
  void OnCommand(uint16_t id, uint32_t) override {
    if (id == 500) {
      DeferDelete(new LCounted(&deleted));
      deletedDuringMessage = deleted;
    }
  }
  std::vector<uint32_t> keys;
  int updates = 0;
  int deleted = 0;
  int deletedDuringMessage = -1;
};

void Press(uint32_t vk) {
  LInput in[2];
  in[0].virtualKey = in[1].virtualKey = vk;
  in[1].flags = KEYEVENTF_KEYUP;
  PlatformSendInput(in, 2);
}

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;
const LDialogTableItem kItems[] = {
    {kEdit, 10, u"", kChild | WS_TABSTOP, 0, 7, 7, 100, 12},
    {kButton, IDOK, u"OK", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, 7, 25, 50, 14},
    {kButton, IDCANCEL, u"Cancel", kChild | WS_TABSTOP, 0, 60, 25, 50, 14},
};
const LDialogTable kTable{9200, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 0, 120, 46, u"Loop", 0, kItems, 3};

class LoopDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformStartVirtualTime();
    EnsureTestControls();
    int32_t clash = 0;
    PlatformAddDialogTables(&kTable, 1, &clash);  // the second time finds it there
    LWindowClass c;
    c.name = u"LoopOwner";
    c.proc = &PlatformDefWindowProc;
    PlatformRegisterClass(c);
    owner = PlatformCreateWindow(0, u"LoopOwner", u"", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200, 0, 0,
                                 nullptr);
  }
  void TearDown() override {
    PlatformClearInputScript();
    PlatformDestroyWindow(owner);
    PlatformStopVirtualTime();
  }
  PlatformWindow owner = 0;
};

TEST_F(LoopDialogs, KeysGoToTheDialogFirstAndEnterEndsItWithOk) {
  LKeyDialog dialog;
  bool ownerDisabled = false;
  PlatformScriptInput([&] {
    ownerDisabled = !PlatformIsWindowEnabled(owner);
    Press(kF5);
  });
  PlatformScriptInput([&] { PlatformPostWindowMessage(dialog.hwnd, WM_COMMAND, 500, 0); });
  PlatformScriptInput([] { Press(VK_RETURN); });
  EXPECT_TRUE(RunDialogResource(&dialog, owner, 9200));
  EXPECT_TRUE(ownerDisabled);
  EXPECT_TRUE(PlatformIsWindowEnabled(owner));
  EXPECT_EQ(dialog.result, 1);
  EXPECT_EQ(dialog.hwnd, 0u);
  ASSERT_FALSE(dialog.keys.empty());
  EXPECT_EQ(dialog.keys.front(), kF5);
  EXPECT_GE(dialog.updates, 2) << "after init and after the taken key";
  EXPECT_EQ(dialog.deletedDuringMessage, 0) << "not while the message is handled";
  EXPECT_EQ(dialog.deleted, 1);
}

TEST_F(LoopDialogs, EscCancelsAndQuitEndsTheLoopWithoutPostingItAgain) {
  LKeyDialog cancelled;
  PlatformScriptInput([] { Press(VK_ESCAPE); });
  EXPECT_FALSE(RunDialogResource(&cancelled, owner, 9200));
  EXPECT_EQ(cancelled.result, 2);
  LKeyDialog quit;
  PlatformScriptInput([] { PlatformPostQuitMessage(3); });
  EXPECT_FALSE(RunDialogTemplateSized(&quit, owner, 100, 40));
  EXPECT_EQ(quit.hwnd, 0u);
  LWindowMessage m;
  EXPECT_FALSE(PlatformPeekWindowMessage(&m, 0, WM_QUIT, WM_QUIT, false));
  EXPECT_TRUE(PlatformIsWindowEnabled(owner));
  LKeyDialog missing;
  EXPECT_FALSE(RunDialogResource(&missing, owner, 9299)) << "no such resource";
  EXPECT_TRUE(PlatformIsWindowEnabled(owner));
}

}  // namespace
