// An element dialog in a window of its own, run in the framework's loop:
// its tree fills the client area, the buttons sit in the bottom right
// corner, and OK ends the loop with 1 (a screenshot is kept when
// RODUVIDO_ELEMENT_DIALOG_PNG names a file).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/OffscreenDisplay.h"
#include "platform/Window.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/ButtonElement.h"
#include "ui/element/EditElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/ElementDialog.h"
#include "ui/element/ElementDialogWindow.h"
#include "ui/element/LabelElement.h"

namespace {

class LNameDialog : public LElementDialog {
 public:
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
    MoveChild(10, {2 * unit, line, Width() - 2 * unit, 2.5f * line});
    MoveChild(11, {2 * unit, 2.7f * line, Width() - 2 * unit, 4.5f * line});
    PlaceElementDialogButtons(this);
  }
  void Paint(LDrawContext& context) override {
    context.FillRectangle(0x4B4B4B, rect.left, rect.top, Width(), Height());
    LElementDialog::Paint(context);
  }
};

TEST(ElementDialogWindow, FillsItsWindowAndEndsWithOk) {
  PlatformStartVirtualTime();
  RegisterLpcWindowClass();
  LNameDialog dialog;
  float hostWidth = 0, okRight = 0, helpRight = 0;
  PlatformScriptInput([&] {
    hostWidth = dialog.Width();
    if (LElement* ok = dialog.FindChild(1)) okRight = ok->rect.right;
    if (LElement* help = dialog.FindChild(9)) helpRight = help->rect.right;
    if (const char* path = std::getenv("RODUVIDO_ELEMENT_DIALOG_PNG"))
      PlatformSaveWindowScreenshot(dialog.window->hwnd, path);
    dialog.OnNotify(1, 0, nullptr);
  });
  EXPECT_TRUE(CreateElementDialogWindow(&dialog, 0, 60, 9));
  PlatformClearInputScript();
  PlatformStopVirtualTime();
  EXPECT_EQ(dialog.result, 1);
  EXPECT_GT(hostWidth, 100.0f);
  EXPECT_GT(helpRight, okRight);
  EXPECT_LT(helpRight, hostWidth);
  EXPECT_EQ(dialog.window, nullptr);
}

}  // namespace
