// An element dialog in a window of its own, run in the framework's loop:
// its tree fills the client area, the buttons sit in the bottom right
// corner, and OK ends the loop with 1 (a screenshot is kept when
// RODUVIDO_ELEMENT_DIALOG_PNG names a file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "platform/WindowInput.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/ButtonElement.h"
#include "ui/element/EditElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/ElementDialog.h"
#include "ui/element/ElementDialogWindow.h"
#include "ui/element/ElementWizard.h"
#include "ui/element/LabelElement.h"

namespace {

// A dialog with a caption, an edit and three buttons. BuildContent creates the children with empty
// rectangles and Layout gives them their places.
class LNameDialog : public LElementDialog {
 public:
  // Closing here, while this class is still intact, lets virtual calls reach its overrides; from a
  // base destructor they no longer would.
  ~LNameDialog() override { Close(); }
  void BuildContent() override {
    background = 0x4B4B4B;
    LLabelElement* label = CreateLabelElement(this, 10, LFloatRect{});
    if (label) CopyShortText(label->text, u"Name of the new bin");
    if (auto* edit = AddChildElement<LEditElement>(this, 11)) edit->SetText(u"Holiday clips");
    AddAccentOKButton(this, u"OK");
    CreateButtonElement(this, 2, LFloatRect{}, u"Cancel");
    AddHelpButton(this);
  }
  void Layout() override {
    const float unit = static_cast<float>(CharsToPixelsX(1.0f)), line = static_cast<float>(LinesToPixelsY(1.0f));
    // Positions are multiples of one character and one line, so they scale with the font. With a
    // line of 13 pixels the edit runs from 2.7 * 13 = 35.1 to 4.5 * 13 = 58.5.
    MoveChild(10, {2 * unit, line, Width() - 2 * unit, 2.5f * line});
    MoveChild(11, {2 * unit, 2.7f * line, Width() - 2 * unit, 4.5f * line});
    PlaceElementDialogButtons(this);
  }
  void Paint(LDrawContext& context) override {
    // The fill has to come before the base class paints, or it would cover what that draws.
    context.FillRectangle(0x4B4B4B, rect.left, rect.top, Width(), Height());
    LElementDialog::Paint(context);
  }
};

TEST(ElementDialogWindow, FillsItsWindowAndEndsWithOk) {
  PlatformStartVirtualTime();
  RegisterLpcWindowClass();
  LNameDialog dialog;
  float hostWidth = 0, okRight = 0, helpRight = 0;
  // The creating call below does not return until the dialog has ended, so this callback does the
  // work from inside the loop. It copies the measurements to locals because the window is gone
  // when the checks run.
  PlatformScriptInput([&] {
    hostWidth = dialog.Width();
    if (LElement* ok = dialog.FindChild(1)) okRight = ok->rect.right;
    if (LElement* help = dialog.FindChild(9)) helpRight = help->rect.right;
    if (const char* path = std::getenv("RODUVIDO_ELEMENT_DIALOG_PNG"))
      PlatformSaveWindowScreenshot(dialog.window->hwnd, path);
    // Reports a click on child 1 as the button would, which ends the loop with 1.
    dialog.OnNotify(1, 0, nullptr);
  });
  EXPECT_TRUE(CreateElementDialogWindow(&dialog, 0, 60, 9));
  // The script and the virtual time are global, so both are reset before another test runs.
  PlatformClearInputScript();
  PlatformStopVirtualTime();
  EXPECT_EQ(dialog.result, 1);
  EXPECT_GT(hostWidth, 100.0f);
  EXPECT_GT(helpRight, okRight);
  EXPECT_LT(helpRight, hostWidth);
  EXPECT_EQ(dialog.window, nullptr);
}

// Three pages with the ids 30 to 32. The note on each page can reuse id 40 because it is a child
// of its own page and not of the wizard.
class LShortWizard : public LElementWizard {
 public:
  ~LShortWizard() override { Close(); }
  void BuildPages() override {
    for (int32_t pageId = 30; pageId <= 32; ++pageId) {
      auto* page = AddChildElement<LElementWizardPage>(this, pageId);
      if (!page) continue;
      CopyShortText(page->pageTitle, pageId == 30 ? u"Choose a template" : u"Add your media");
      CopyShortText(page->pageDescription, u"Pick what the video starts from.");
      if (LLabelElement* note = CreateLabelElement(page, 40, {40, 10, 400, 40}))
        CopyShortText(note->text, u"Page content");
    }
    // Has to match the number of ids in the loop above.
    pageCount = 3;
  }
};

TEST(ElementDialogWindow, AWizardShowsItsFirstPageAndCancels) {
  PlatformStartVirtualTime();
  RegisterLpcWindowClass();
  LShortWizard wizard;
  // The first three start as the opposite of what is expected, so the test fails if the script
  // never gets to read them.
  bool backShown = true, nextShown = false, finishShown = true, escapeMissed = false;
  std::u16string title;
  LFloatRect page{}, next{}, cancel{};
  int32_t waits = 0;
  // Held in a std::function so that the callback can name itself and be queued again while the
  // window is missing.
  std::function<void()> step = [&] {
    if (!wizard.window || !wizard.window->hwnd) {
      // The window is not made yet; a bounded number of tries.
      if (++waits < 50) PlatformScriptInput(step);
      return;
    }
    backShown = wizard.IsChildVisible(21);
    nextShown = wizard.IsChildVisible(20);
    finishShown = wizard.IsChildVisible(1);
    if (LElement* child = wizard.FindChild(30)) page = child->rect;
    if (LElement* child = wizard.FindChild(20)) next = child->rect;
    if (LElement* child = wizard.FindChild(2)) cancel = child->rect;
    char16_t caption[64] = {};
    PlatformGetWindowText(wizard.window->hwnd, caption, 64);
    title = caption;
    if (const char* path = std::getenv("RODUVIDO_ELEMENT_WIZARD_PNG"))
      PlatformSaveWindowScreenshot(wizard.window->hwnd, path);
    // Escape through the window: the host's keys end the wizard with 2.
    LInput keys[2];
    // One press and one release of Escape, sent as real input so that the whole path from window
    // to wizard is covered.
    keys[0].virtualKey = keys[1].virtualKey = VK_ESCAPE;
    keys[1].flags = KEYEVENTF_KEYUP;
    PlatformSendInput(keys, 2);
    // Runs only when the loop blocks again: the key did not end the wizard.
    PlatformScriptInput([&] {
      escapeMissed = true;
      // Ends the loop even if Escape was ignored, so the test fails instead of hanging; 3 differs
      // from the 2 that a cancel gives.
      if (wizard.window && wizard.window->hwnd) PlatformEndDialog(wizard.window->hwnd, 3);
    });
  };
  PlatformScriptInput(step);
  // A cancelled dialog returns false, while the one ended by OK above returns true.
  EXPECT_FALSE(CreateElementDialogWindow(&wizard, 0, 110, 22));
  PlatformClearInputScript();
  PlatformStopVirtualTime();
  EXPECT_FALSE(escapeMissed);
  EXPECT_EQ(wizard.result, 2);
  EXPECT_FALSE(backShown);
  EXPECT_TRUE(nextShown);
  EXPECT_FALSE(finishShown);
  EXPECT_EQ(title, u"Roduvido Video Editor");
  // The page fills the width above the band; Next sits left of Cancel,
  // both below the page.
  EXPECT_EQ(page.left, 0.0f);
  EXPECT_GT(page.bottom, page.top);
  EXPECT_LT(next.right, cancel.left);
  EXPECT_GT(next.top, page.bottom);
  EXPECT_EQ(next.top, cancel.top);
}

}  // namespace
