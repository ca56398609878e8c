/*
 * Opens message boxes, plain and with a check box, and checks their results, button layout and
 * placement. Scripted steps play while the box is open: Take stores the active window in g_box,
 * and Click, ItemText and ItemRect work on that window, so Take has to come first for each new
 * box. The fixture runs on virtual time, and its Classic method swaps the common-controls module
 * to get the form without task dialogs. The last test registers the boxes as the program's
 * confirmation handlers.
 */
#include "ui/window/MessageBoxes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/UserConfirmation.h"
#include "app/diagnostics/ReportServices.h"
#include "platform/Dialog.h"
#include "platform/ModuleBinder.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/controls/StandardControls.h"

namespace {

PlatformWindow g_box = 0;

void Key(uint32_t key) {
  LInput in[2];
  in[0].virtualKey = in[1].virtualKey = key;
  in[1].flags = KEYEVENTF_KEYUP;
  PlatformSendInput(in, 2);
}
void Click(int32_t id) { PlatformSendMessage(PlatformGetDlgItem(g_box, id), BM_CLICK, 0, 0); }
void Take() { g_box = PlatformGetActiveWindow(); }
std::u16string ItemText(int32_t id) {
  char16_t text[300] = {};
  PlatformGetDlgItemText(g_box, id, text, 300);
  return text;
}
// The rectangle is in screen coordinates, so it can be compared directly with the cursor position.
LRect ItemRect(int32_t id) {
  LRect r{};
  PlatformGetWindowRect(PlatformGetDlgItem(g_box, id), &r);
  return r;
}

// A common-controls module without task dialogs: the classic form.
int32_t Version(LDllVersionInfo*) { return 0; }
// Only DllGetVersion is listed, which leaves the module without an entry for task dialogs.
const LModuleEntry kNoTaskDialog[] = {{"DllGetVersion", reinterpret_cast<void*>(&Version)}};

class MessageBoxes : public ::testing::Test {
 protected:
  void SetUp() override { PlatformStartVirtualTime(); }
  void TearDown() override {
    PlatformClearInputScript();
    // Done after each test, including those that never called Classic, so a classic test cannot
    // change the form the next one gets.
    PlatformUnregisterModule("comctl32.dll");
    PlatformStopVirtualTime();
  }
  void Classic() { PlatformRegisterModule("comctl32.dll", kNoTaskDialog, 1); }
};

// Standard ids with captions of their own: the result is still IDYES or IDNO, whatever the button
// says.
const LTaskDialogButton kDiscard[] = {{IDYES, u"Discard Changes"}, {IDNO, u"Continue Editing"}};
const LTaskDialogButton kOk[] = {{IDOK, u"OK"}};

// The style decides whether Esc works. MB_OKCANCEL returns IDCANCEL even though the list has just
// an OK button, while under MB_YESNO the box stays up and the third step has to answer it.
TEST_F(MessageBoxes, EscClosesOnlyCancellableTaskDialogs) {
  PlatformScriptInput([] { Key(VK_ESCAPE); });
  EXPECT_EQ(ShowMessageBox(0, u"Saved.", u"Roduvido", kOk, 1, TD_INFORMATION_ICON, MB_OKCANCEL | MB_ICONINFORMATION, 0),
            IDCANCEL);
  PlatformScriptInput(Take);
  PlatformScriptInput([] { Key(VK_ESCAPE); });
  PlatformScriptInput([] {
    if (ItemText(IDNO) == u"Continue Editing") Click(IDNO);
  });
  EXPECT_EQ(ShowMessageBox(0, u"Discard the changes?", u"Roduvido", kDiscard, 2, TD_WARNING_ICON,
                           MB_ICONWARNING | MB_YESNO, IDNO),
            IDNO);
}

// The box is placed so that the cursor falls in the gap between Yes and No. At 700, 500 there is
// room for that inside the owner, which spans 100 to 1300 across and 100 to 900 down; at 110, 110
// there is not, and the box is not moved to the mouse.
TEST_F(MessageBoxes, TheBoxComesUpWithTheMouseBetweenItsFirstTwoButtons) {
  // The static control's class has to be registered before a window of that class can be created
  // as the owner.
  PlatformRegisterStandardControls();
  PlatformWindow owner = PlatformCreateWindow(0, kStaticClassName, u"", WS_POPUP | WS_VISIBLE, 100, 100, 1200, 800, 0,
                                              0, nullptr);
  struct {
    LPoint cursor;
    bool moves;
  } cases[] = {{{700, 500}, true}, {{110, 110}, false}};  // near the corner the box would stick out
  for (const auto& k : cases) {
    PlatformSetCursorPos(k.cursor.x, k.cursor.y);
    LRect yes, no;
    // Capturing by reference works because the step runs inside ShowMessageBox, while the two
    // rectangles are still alive. They are read before the click, since the buttons go away with
    // the box.
    PlatformScriptInput([&] {
      Take();
      yes = ItemRect(IDYES);
      no = ItemRect(IDNO);
      Click(IDNO);
    });
    EXPECT_EQ(ShowMessageBox(owner, u"Discard the changes?", u"Roduvido", kDiscard, 2, TD_WARNING_ICON,
                             MB_ICONWARNING | MB_YESNO, IDNO),
              IDNO);
    const bool between = yes.right <= k.cursor.x && k.cursor.x <= no.left && yes.top <= k.cursor.y &&
                         k.cursor.y < yes.bottom;
    EXPECT_EQ(between, k.moves) << k.cursor.x;
    PlatformClearInputScript();
  }
  PlatformDestroyWindow(owner);
}

// Both buttons take the width of the longer label plus 12, not each its own. With label widths of
// 90 and 96, both would be 108 wide, with 8 pixels between them.
TEST_F(MessageBoxes, TheClassicFormWidensButtonsToTheWidestLabel) {
  Classic();
  static LRect yes, no;
  static std::u16string yesText;
  PlatformScriptInput([] {
    Take();
    yes = ItemRect(IDYES);
    no = ItemRect(IDNO);
    yesText = ItemText(IDYES);
    if (const char* dir = std::getenv("RODUVIDO_SHOTS"))
      PlatformSaveWindowScreenshot(g_box, (std::string(dir) + "/classic-box.png").c_str());
    Click(IDYES);
  });
  EXPECT_EQ(ShowMessageBox(0, u"Discard the changes?", u"Roduvido", kDiscard, 2, TD_WARNING_ICON,
                           MB_ICONWARNING | MB_YESNO, 0),
            IDYES);
  EXPECT_EQ(yesText, u"Discard Changes");
  PlatformDc dc = PlatformCreateDisplayDc();
  // The labels are measured in the default GUI font; with another font selected the expected width
  // would not match the buttons. The counts 15 and 16 are the lengths of the two captions.
  PlatformSelectObject(dc, PlatformGetStockObject(DEFAULT_GUI_FONT));
  LSize a, b;
  PlatformGetTextExtentPoint(dc, u"Discard Changes", 15, &a);
  PlatformGetTextExtentPoint(dc, u"Continue Editing", 16, &b);
  PlatformDeleteDc(dc);
  EXPECT_EQ(yes.Width(), std::max(a.cx, b.cx) + 12);
  EXPECT_EQ(no.Width(), yes.Width());
  EXPECT_EQ(no.left - yes.right, 8);
}

// The first step reads the text, tries to open a second check-box box from inside the first, then
// clicks the check box. The second step accepts the outer box.
TEST_F(MessageBoxes, TheClassicCheckBoxBoxPadsItsTextKeepsTheStateAndOpensOnce) {
  Classic();
  // It starts at -1, which the call is not expected to return, so the 0 checked below must come
  // from the nested call.
  static int32_t nested = -1;
  static std::u16string body;
  PlatformScriptInput([] {
    Take();
    body = ItemText(kMessageBoxTextId);
    bool inner = false;
    nested = ShowMessageBoxWithCheck(0, u"Again", u"Roduvido", u"Ask", &inner, kOk, 1, MB_OKCANCEL);
    Click(100);
  });
  PlatformScriptInput([] { Click(IDOK); });
  // The message is 111 characters long, and the box must show it with one space added at its end.
  const std::u16string text(111, u'x');
  bool checked = false;
  const LTaskDialogButton overwrite[] = {{IDOK, u"Overwrite"}, {IDCANCEL, u"Cancel"}};
  EXPECT_EQ(ShowMessageBoxWithCheck(0, text.c_str(), u"Roduvido", u"Ask this every time", &checked, overwrite, 2,
                                    MB_ICONQUESTION | MB_OKCANCEL),
            IDOK);
  EXPECT_EQ(body, text + u" ");
  EXPECT_TRUE(checked) << "the click on the check box came back";
  EXPECT_EQ(nested, 0) << "a second check-box box is no answer";
}

// The box starts ticked and is clicked once, so the caller's variable must turn from true to
// false. The opposite direction is covered by the classic test.
TEST_F(MessageBoxes, TheTaskDialogCheckBoxRoundTrips) {
  PlatformScriptInput(Take);
  PlatformScriptInput([] { Click(0xFFF2); });
  PlatformScriptInput([] { Click(IDOK); });
  bool checked = true;
  EXPECT_EQ(ShowMessageBoxWithCheck(0, u"Replace?", u"Roduvido", u"Do this for all conflicts", &checked, kOk, 1,
                                    MB_OKCANCEL),
            IDOK);
  EXPECT_FALSE(checked);
}

// Before registration a question is answered with no and no box appears. Afterwards the same call
// opens a real box, and the system-modal question must carry its own button text and stay above
// other windows.
TEST_F(MessageBoxes, RegisteredTheyAnswerTheProgramsQuestions) {
  EXPECT_FALSE(AskUserToConfirm(u"Delete?", u"Roduvido")) << "headless: no";
  RegisterMessageBoxQuestions();
  PlatformScriptInput(Take);
  PlatformScriptInput([] { Click(IDYES); });
  EXPECT_TRUE(AskUserToConfirm(u"Delete?", u"Roduvido"));
  static std::u16string label;
  static int64_t exStyle = 0;
  PlatformScriptInput([] {
    Take();
    label = ItemText(IDYES);
    exStyle = PlatformGetWindowLong(g_box, GWL_EXSTYLE);
    Click(IDNO);
  });
  EXPECT_FALSE(AskYesNoSystemModal(u"Report it?", u"Abnormal Execution Problem", u"Report Bug", u"No"));
  EXPECT_EQ(label, u"Report Bug");
  EXPECT_TRUE(exStyle & WS_EX_TOPMOST);
  // The handlers live outside the fixture, so they are cleared here; otherwise later tests would
  // open a box where they expect the headless answer.
  SetConfirmHandler(nullptr);
  SetYesNoQuestion(nullptr);
}

}  // namespace
