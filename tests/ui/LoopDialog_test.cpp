/*
 * Runs dialogs that have their own message loop and checks how they end, what they do with keys,
 * how they treat the owner window and how they nest. Running such a dialog blocks until it closes,
 * so each test first queues its actions as input script steps, which the loop carries out in
 * order, and looks at the results afterwards. The dialog classes here record keys, updates,
 * commands and deletions for that purpose. Virtual time and the script are reset after each test.
 */
#include "ui/window/LoopDialog.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/Resources.h"
#include "platform/WindowInput.h"
#include "platform/testing/DialogTestControls.h"
#include "ScopedKeyStore.h"
#include "base/system/SettingsAccess.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "ui/res/DialogResources.h"
#include "ui/window/PressKeyDialog.h"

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
    // The low 16 bits hold the key and the bits above them the modifiers, so F5 is taken with or
    // without Ctrl or Shift. Returning true keeps the key from being dispatched.
    return (keyCode & 0xFFFF) == kF5;
  }
  void OnUpdateControls() override { ++updates; }
  void OnCommand(uint16_t id, uint32_t) override {
    if (id == 500) {
      DeferDelete(new LCounted(&deleted));
      // Copied right after the object is queued: 0 means that it still lives while the message is
      // handled. The start value -1 shows a command that never arrived.
      deletedDuringMessage = deleted;
    }
  }
  std::vector<uint32_t> keys;
  int updates = 0;
  int deleted = 0;
  int deletedDuringMessage = -1;
};

// Sends the key going down and coming up in one call, so no key stays pressed for the next step.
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
    // Steps that a failed test did not use up would otherwise run in the next one.
    PlatformClearInputScript();
    PlatformDestroyWindow(owner);
    PlatformStopVirtualTime();
  }
  PlatformWindow owner = 0;
};

TEST_F(LoopDialogs, KeysGoToTheDialogFirstAndEnterEndsItWithOk) {
  LKeyDialog dialog;
  bool ownerDisabled = false;
  // The owner's state is sampled inside the step because it is disabled just while the dialog runs
  // and enabled again by the time the call returns.
  PlatformScriptInput([&] {
    ownerDisabled = !PlatformIsWindowEnabled(owner);
    Press(kF5);
  });
  // Captured by reference: dialog.hwnd is read when the step runs, as the window does not exist
  // yet when the step is queued.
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
  // Read after the run: the object queued by command 500 has been deleted, and once.
  EXPECT_EQ(dialog.deleted, 1);
}

TEST_F(LoopDialogs, EscCancelsAndQuitEndsTheLoopAndIsPostedAgainForTheSessionsLoop) {
  LKeyDialog cancelled;
  PlatformScriptInput([] { Press(VK_ESCAPE); });
  EXPECT_FALSE(RunDialogResource(&cancelled, owner, 9200));
  EXPECT_EQ(cancelled.result, 2);
  LKeyDialog quit;
  // The dialog's loop takes the quit message off the queue and ends. It has to post it again with
  // the same code, or the loop around it would go on running.
  PlatformScriptInput([] { PlatformPostQuitMessage(3); });
  EXPECT_FALSE(RunDialogTemplateSized(&quit, owner, 100, 40));
  EXPECT_EQ(quit.hwnd, 0u);
  LWindowMessage m;
  // The peek also removes the message; left in the queue, it would still be waiting for the next
  // loop.
  ASSERT_TRUE(PlatformPeekWindowMessage(&m, 0, WM_QUIT, WM_QUIT, true)) << "a session end is not lost";
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wparam, 3u);
  EXPECT_TRUE(PlatformIsWindowEnabled(owner));
  // Nothing can be created for an unknown resource id; the call fails and must not leave the owner
  // disabled.
  LKeyDialog missing;
  EXPECT_FALSE(RunDialogResource(&missing, owner, 9299)) << "no such resource";
  EXPECT_TRUE(PlatformIsWindowEnabled(owner));
}

// Runs an inner own-loop dialog on command 600; records the commands it
// gets while the inner one runs.
class LOuterDialog : public LKeyDialog {
 public:
  void OnCommand(uint16_t id, uint32_t code) override {
    if (id == 600) {
      innerRunning = true;
      // Does not return until the inner dialog closes, so innerRunning covers exactly its
      // lifetime. Commands for this dialog arrive meanwhile through the inner loop.
      RunDialogTemplateSized(&inner, hwnd, 100, 40);
      innerRunning = false;
    } else if (innerRunning) {
      servedDuringInner.push_back(id);
    }
    LKeyDialog::OnCommand(id, code);
  }
  LKeyDialog inner;
  bool innerRunning = false;
  std::vector<uint16_t> servedDuringInner;
};

TEST_F(LoopDialogs, AnInnerLoopServesTheOuterDialogAndANullParentReenablesNothing) {
  LOuterDialog outer;
  // Command 600 opens the inner dialog, 601 reaches the outer one while the inner loop runs, then
  // Cancel closes the inner and OK the outer. 600 takes the other branch and is not recorded,
  // which leaves 601 alone in the list.
  PlatformScriptInput([&] { PlatformPostWindowMessage(outer.hwnd, WM_COMMAND, 600, 0); });
  PlatformScriptInput([&] { PlatformPostWindowMessage(outer.hwnd, WM_COMMAND, 601, 0); });
  PlatformScriptInput([&] { PlatformPostWindowMessage(outer.inner.hwnd, WM_COMMAND, IDCANCEL, 0); });
  PlatformScriptInput([&] { PlatformPostWindowMessage(outer.hwnd, WM_COMMAND, IDOK, 0); });
  // The owner stands for another window that something else disabled.
  PlatformEnableWindow(owner, false);
  EXPECT_TRUE(RunDialogResource(&outer, 0, 9200));
  EXPECT_EQ(outer.servedDuringInner, std::vector<uint16_t>{601});
  EXPECT_FALSE(PlatformIsWindowEnabled(owner)) << "nothing re-enabled without a parent";
  // Puts back the state changed above, before teardown destroys the window.
  PlatformEnableWindow(owner, true);
}

TEST_F(LoopDialogs, AStoredWidthBelowTheMinimumIsRaisedBeforeThePlacementIsRestored) {
  ScopedKeyStore store;
  WriteSettingInt(u"Sized", u"Width", 20);
  LKeyDialog dialog;
  int32_t shownWidth = 0, stored = 0;
  // Size and setting are read while the dialog is open, before OK is posted, since the window is
  // gone once RunModal returns.
  PlatformScriptInput([&] {
    LRect r;
    PlatformGetWindowRect(dialog.hwnd, &r);
    shownWidth = r.right - r.left;
    stored = ReadSettingInt(u"Sized", u"Width", 0);
    PlatformPostWindowMessage(dialog.hwnd, WM_COMMAND, IDOK, 0);
  });
  EXPECT_TRUE(dialog.RunModal(owner, u"Sized", 80, 20, 60, 10));
  // Shows that the stored 20 really was below the minimum; otherwise the checks after it would
  // prove nothing.
  EXPECT_GT(dialog.minWidth, 20);
  EXPECT_EQ(stored, dialog.minWidth) << "raised in the settings";
  EXPECT_GE(shownWidth, dialog.minWidth);
  EXPECT_TRUE(PlatformIsWindowEnabled(owner));
}

// Presses the keys in the given order and releases them in reverse, so a modifier is held around
// the key after it: Ctrl down, S down, S up, Ctrl up.
void Chord(std::initializer_list<uint32_t> keys) {
  std::vector<LInput> in;
  for (uint32_t k : keys) in.push_back(LInput{}), in.back().virtualKey = k;
  // Starts one past the last key and steps back before reading, which also copes with an empty
  // list.
  for (auto it = keys.end(); it != keys.begin();) {
    --it;
    in.push_back(LInput{});
    in.back().virtualKey = *it;
    in.back().flags = KEYEVENTF_KEYUP;
  }
  PlatformSendInput(in.data(), static_cast<int32_t>(in.size()));
}

TEST_F(LoopDialogs, PressKeyKeepsModifiersAloneOpenStoresCtrlSAndCancelStoresNothing) {
  PlatformRegisterStandardControls();
  ASSERT_TRUE(RegisterUiDialogs());
  bool openAfterShift = false;
  // Shift alone must not end the dialog. The next step looks for an active window other than the
  // owner before it sends the real chord.
  PlatformScriptInput([] { Chord({VK_SHIFT}); });
  PlatformScriptInput([&] {
    openAfterShift = PlatformGetActiveWindow() != 0 && PlatformGetActiveWindow() != owner;
    Chord({VK_CONTROL, 'S'});
  });
  uint32_t key = 7;
  EXPECT_TRUE(RunPressKeyDialog(owner, &key));
  EXPECT_TRUE(openAfterShift);
  // 0x53 is the key S and 0x20000 the bit for Ctrl. The start value 7 makes sure that the result
  // was written.
  EXPECT_EQ(key, 0x20053u);
  PlatformScriptInput([] {
    PlatformWindow box = PlatformGetActiveWindow();
    PlatformPostWindowMessage(box, WM_COMMAND, IDOK, 0);  // the button that reads "Cancel"
  });
  EXPECT_FALSE(RunPressKeyDialog(owner, &key));
  // After a cancelled run the key is 0, not the Ctrl+S left from the run before.
  EXPECT_EQ(key, 0u);
  // Escape closes the dialog as a cancel and is not taken as the chosen key.
  PlatformScriptInput([] { Chord({VK_ESCAPE}); });
  EXPECT_FALSE(RunPressKeyDialog(owner, &key));
  EXPECT_TRUE(PlatformIsWindowEnabled(owner));
}

}  // namespace
