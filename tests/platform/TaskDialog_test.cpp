/*
 * Runs task dialogs and message boxes to their end under scripted input and checks the results and
 * callback notices. Each test queues its steps with PlatformScriptInput before the modal call,
 * because that call returns only once the box has closed; the steps run in order while the box is
 * up. The first step stores the active window in a global, which the later clicks and text lookups
 * rely on. Virtual time runs throughout each test.
 */
#include "platform/controls/TaskDialog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/Dialog.h"
#include "platform/ModuleBinder.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"

namespace {

// What the callback saw, and how it answers button clicks.
struct LSeen {
  PlatformWindow dialog = 0;
  std::vector<uint32_t> notices;
  // How many button clicks are still to be refused; each refusal counts it down.
  int32_t refuseClicks = 0;
};

// The data argument is the LSeen pointer placed in the config's callbackData, so the record must
// outlive the modal call. A nonzero answer to TDN_BUTTON_CLICKED keeps the box open.
int64_t Callback(PlatformWindow dialog, uint32_t code, uint64_t, int64_t, int64_t data) {
  auto* seen = reinterpret_cast<LSeen*>(data);
  seen->notices.push_back(code);
  if (code == TDN_CREATED) seen->dialog = dialog;
  if (code == TDN_BUTTON_CLICKED && seen->refuseClicks > 0) {
    --seen->refuseClicks;
    return 1;
  }
  return 0;
}

// Shared by the scripted steps, which capture nothing. It has to be set anew for each box, since
// the old handle names a closed one.
PlatformWindow g_dialog = 0;

// Sends a press and a release as one batch; only the second entry carries the key-up flag.
void Key(uint32_t key) {
  LInput in[2];
  in[0].virtualKey = in[1].virtualKey = key;
  in[1].flags = KEYEVENTF_KEYUP;
  PlatformSendInput(in, 2);
}

void Click(int32_t id) {
  PlatformSendMessage(PlatformGetDlgItem(g_dialog, id), BM_CLICK, 0, 0);
}

// The active window is the box while it runs.
void Capture(const char* name) {
  g_dialog = PlatformGetActiveWindow();
  if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
    PlatformSaveWindowScreenshot(g_dialog, (std::string(dir) + "/" + name + ".png").c_str());
}

class TaskDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { PlatformStartVirtualTime(); }
  // Steps left unrun are dropped, so they cannot act on a box opened by the next test.
  void TearDown() override {
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
};

// In a command link the text before the newline is the title and the rest is the smaller note
// below it.
const LTaskDialogButton kLinks[] = {{100, u"Keep both files\nThe new file gets a number."},
                                    {101, u"Replace the file\nThe old file goes to the trash."}};

TEST_F(TaskDialogTest, CommandLinksReturnTheClickedIdAndTheVerificationState) {
  LSeen seen;
  LTaskDialogConfig c;
  c.flags = TDF_USE_COMMAND_LINKS | TDF_ALLOW_DIALOG_CANCELLATION | TDF_VERIFICATION_FLAG_CHECKED;
  c.windowTitle = u"Roduvido";
  c.mainIcon = TD_WARNING_ICON;
  c.mainInstruction = u"A file of that name exists";
  c.content = u"\"clip.mp4\" is already in the folder.";
  c.buttons = kLinks;
  c.buttonCount = 2;
  c.commonButtons = TDCBF_CANCEL_BUTTON;
  c.verificationText = u"Do this for all conflicts";
  c.callback = &Callback;
  c.callbackData = reinterpret_cast<int64_t>(&seen);
  PlatformScriptInput([] { Capture("task-dialog"); });
  PlatformScriptInput([] { Click(0xFFF2); });  // unchecks the box
  PlatformScriptInput([] { Click(101); });
  // 7 is neither checked nor unchecked, so reading 0 afterwards proves that the call wrote the
  // state.
  int32_t button = 0, verification = 7;
  ASSERT_EQ(PlatformTaskDialogIndirect(&c, &button, nullptr, &verification), kTaskDialogOk);
  EXPECT_EQ(button, 101);
  EXPECT_EQ(verification, 0);
  EXPECT_EQ(seen.notices, (std::vector<uint32_t>{TDN_DIALOG_CONSTRUCTED, TDN_CREATED, TDN_VERIFICATION_CLICKED,
                                                 TDN_BUTTON_CLICKED, TDN_DESTROYED}));
}

// The child of the dialog showing the text.
PlatformWindow ChildWithText(const char16_t* text) {
  // Walks the direct children in sibling order and takes the first whose whole text matches. The
  // buffer keeps at most 127 characters, so a longer text would not match; 0 means none was found.
  for (PlatformWindow c = PlatformGetWindow(g_dialog, GW_CHILD); c; c = PlatformGetWindow(c, GW_HWNDNEXT)) {
    char16_t buffer[128] = {};
    PlatformGetWindowText(c, buffer, 128);
    if (std::u16string(buffer) == text) return c;
  }
  return 0;
}

struct LLinkSeen {
  std::vector<uint32_t> radios;
  std::u16string href;
};

// For a radio click wparam is the button's id; for a link lparam points to the target text, which
// is copied into the record.
int64_t LinkCallback(PlatformWindow, uint32_t code, uint64_t wparam, int64_t lparam, int64_t data) {
  auto* seen = reinterpret_cast<LLinkSeen*>(data);
  if (code == TDN_RADIO_BUTTON_CLICKED) seen->radios.push_back(static_cast<uint32_t>(wparam));
  if (code == TDN_HYPERLINK_CLICKED) seen->href = reinterpret_cast<const char16_t*>(lparam);
  return 0;
}

TEST_F(TaskDialogTest, RadioButtonsGiveTheCheckedIdAndLinksNameTheirTarget) {
  const LTaskDialogButton radios[] = {{300, u"Keep the original frame rate"}, {301, u"Convert to 25 fps"}};
  LLinkSeen seen;
  LTaskDialogConfig c;
  c.flags = TDF_ENABLE_HYPERLINKS;
  c.content = u"The clip runs at 29.97 fps. See <a href=\"help:frame-rates\">frame rates</a> for more.";
  c.commonButtons = TDCBF_OK_BUTTON;
  c.radioButtons = radios;
  c.radioButtonCount = 2;
  // Starting on 300 makes the later 301 the work of the click. The list of notices holds 301
  // alone, so the initial choice is not announced.
  c.defaultRadioButton = 300;
  c.callback = &LinkCallback;
  c.callbackData = reinterpret_cast<int64_t>(&seen);
  PlatformScriptInput([] { Capture("task-dialog-radios"); });
  PlatformScriptInput([] {
    EXPECT_NE(ChildWithText(u"The clip runs at 29.97 fps. See frame rates for more."), 0u) << "the markup is not shown";
    PlatformSendMessage(ChildWithText(u"Convert to 25 fps"), BM_CLICK, 0, 0);
    // The link is a child of its own, found by its visible words, and it fires on the button
    // press.
    PlatformSendMessage(ChildWithText(u"frame rates"), WM_LBUTTONDOWN, 0, 0);
  });
  PlatformScriptInput([] { Click(IDOK); });
  int32_t button = 0, radio = 0;
  ASSERT_EQ(PlatformTaskDialogIndirect(&c, &button, &radio, nullptr), kTaskDialogOk);
  EXPECT_EQ(button, IDOK);
  EXPECT_EQ(radio, 301);
  EXPECT_EQ(seen.radios, std::vector<uint32_t>{301});
  EXPECT_EQ(seen.href, u"help:frame-rates");
}

TEST_F(TaskDialogTest, EscCancelsOnlyWhenCancellingIsAllowed) {
  // The ids are chosen by the caller. In the first case Esc gives 2, the cancel id, although the
  // only button is 1.
  const LTaskDialogButton ok[] = {{1, u"OK"}};
  const LTaskDialogButton yesNo[] = {{6, u"Discard Changes"}, {7, u"Continue Editing"}};
  struct {
    const LTaskDialogButton* buttons;
    int32_t count;
    uint32_t flags;
    int32_t expected;
  } cases[] = {
      {ok, 1, TDF_ALLOW_DIALOG_CANCELLATION, 2},
      {yesNo, 2, 0, 7},  // Esc ignored; the scripted click on 7 ends it
  };
  for (const auto& k : cases) {
    LTaskDialogConfig c;
    c.flags = k.flags;
    c.content = u"Question";
    c.buttons = k.buttons;
    c.buttonCount = k.count;
    PlatformScriptInput([] { g_dialog = PlatformGetActiveWindow(); });
    PlatformScriptInput([] { Key(VK_ESCAPE); });
    // Ends the second case, where Esc is ignored. In the first case the box has no button 7 and
    // Esc has already closed it.
    PlatformScriptInput([] { Click(7); });
    int32_t button = 0;
    ASSERT_EQ(PlatformTaskDialogIndirect(&c, &button, nullptr, nullptr), kTaskDialogOk);
    EXPECT_EQ(button, k.expected) << "flags " << k.flags;
    // A box closed by Esc can leave the click step queued; it must not reach the next case's box.
    PlatformClearInputScript();
  }
}

TEST_F(TaskDialogTest, ACallbackRefusingAClickKeepsTheDialogAndBadConfigsFail) {
  LSeen seen;
  // The first OK is refused and the box stays, so the second scripted click is needed to close it.
  // Both clicks are reported, hence the count of 2.
  seen.refuseClicks = 1;
  LTaskDialogConfig c;
  c.content = u"Twice";
  c.commonButtons = TDCBF_OK_BUTTON;
  c.callback = &Callback;
  c.callbackData = reinterpret_cast<int64_t>(&seen);
  PlatformScriptInput([] { g_dialog = PlatformGetActiveWindow(); });
  PlatformScriptInput([] { Click(IDOK); });
  PlatformScriptInput([] { Click(IDOK); });
  int32_t button = 0;
  ASSERT_EQ(PlatformTaskDialogIndirect(&c, &button, nullptr, nullptr), kTaskDialogOk);
  EXPECT_EQ(button, IDOK);
  EXPECT_EQ(std::count(seen.notices.begin(), seen.notices.end(), TDN_BUTTON_CLICKED), 2);
  LTaskDialogConfig bad;
  // The size field must fit the config structure; 4 does not, and the call fails without showing a
  // box. The button still held IDOK from the run before, so the 0 shows that a failed call resets
  // it.
  bad.size = 4;
  EXPECT_EQ(PlatformTaskDialogIndirect(&bad, &button, nullptr, nullptr), kTaskDialogInvalidArgument);
  EXPECT_EQ(button, 0);
  // Code that binds it by name finds the same function.
  EXPECT_EQ(PlatformGetModuleProc(PlatformLoadModule("comctl32.dll"), "TaskDialogIndirect"),
            reinterpret_cast<void*>(&PlatformTaskDialogIndirect));
}

TEST_F(TaskDialogTest, MessageBoxSetsAnswerEscByTheirButtons) {
  struct {
    uint32_t type;
    int32_t expected;  // after Esc, then a click on No when Esc did nothing
  } cases[] = {
      {MB_OK | MB_ICONINFORMATION, IDOK},
      {MB_OKCANCEL | MB_ICONWARNING, IDCANCEL},
      {MB_YESNOCANCEL | MB_ICONQUESTION, IDCANCEL},
      {MB_YESNO | MB_ICONQUESTION | MB_TOPMOST, IDNO},
  };
  for (const auto& k : cases) {
    PlatformScriptInput([] { Capture("message-box"); });
    PlatformScriptInput([] { Key(VK_ESCAPE); });
    // Needed for the Yes/No set, which has no cancel answer and so ignores Esc.
    PlatformScriptInput([] { Click(IDNO); });
    EXPECT_EQ(PlatformMessageBox(0, u"Save the changes to the project?", u"Roduvido", k.type), k.expected)
        << "type " << k.type;
    PlatformClearInputScript();
  }
  // The buttons carry their result ids and the text is control 0xFFFF.
  PlatformScriptInput([] {
    g_dialog = PlatformGetActiveWindow();
    char16_t text[64] = {};
    // Copies the message text onto the Yes button, so that the next step can check both the text's
    // id and the button's id in one reading.
    PlatformGetDlgItemText(g_dialog, kMessageBoxTextId, text, 64);
    PlatformSetDlgItemText(g_dialog, IDYES, text);
  });
  PlatformScriptInput([] {
    char16_t text[64] = {};
    PlatformGetDlgItemText(g_dialog, IDYES, text, 64);
    // Yes is clicked only if the text made the round trip. Otherwise No closes the box, and the
    // test fails on the result instead of waiting forever.
    if (std::u16string(text) == u"Body") Click(IDYES);
    else Click(IDNO);
  });
  EXPECT_EQ(PlatformMessageBox(0, u"Body", nullptr, MB_YESNO), IDYES);
}

}  // namespace
