// A drop-down in a dialog window opens its list in a pop-up window of its
// own below it; a click on an item there commits the choice and hides the
// pop-up.
#include <gtest/gtest.h>

#include "platform/OffscreenDisplay.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/DropDownElement.h"
#include "ui/element/ElementCreation.h"
#include "ui/element/ElementDialog.h"
#include "ui/element/ElementDialogWindow.h"
#include "ui/element/ElementPopupWindow.h"

namespace {

class LDropDialog : public LElementDialog {
 public:
  ~LDropDialog() override { Close(); }
  void BuildContent() override {
    dropDown = AddChildElement<LDropDownElement>(this, 10);
    for (const char16_t* text : {u"Small", u"Medium", u"Large"}) dropDown->AppendItem(text, 0);
  }
  void Layout() override { MoveChild(10, {10, 10, 160, 34}); }
  void OnNotify(int32_t childId, int32_t code, LElement* sender) override {
    if (childId == 10) ++changes;
    LElementDialog::OnNotify(childId, code, sender);
  }
  LDropDownElement* dropDown = nullptr;
  int32_t changes = 0;
};

TEST(DropDownWindow, APopupWindowOpensBelowAndAClickCommits) {
  PlatformStartVirtualTime();
  RegisterLpcWindowClass();
  LDropDialog dialog;
  LRect shownAt{};
  bool shown = false, hiddenAfter = false;
  LFloatRect expected{};
  PlatformScriptInput([&] {
    LElementEvent press = MakePointEvent(kEvLeftDown, 5, 5);
    dialog.dropDown->HandleEvent(press);
    LElementPopupWindow* popup = dialog.dropDown->popupWindow.get();
    shown = popup && popup->Shown();
    if (!shown) return;
    PlatformGetWindowRect(popup->hwnd, &shownAt);
    LFloatRect screen;
    dialog.dropDown->GetScreenRect(&screen);
    expected = screen;
    // The list measures its rows as it paints, which the user sees first.
    PlatformUpdateWindow(dialog.dropDown->popupHost.control.hwnd);
    auto* list = static_cast<LDropListElement*>(ResolveElement(dialog.dropDown->listHandle));
    if (!list) return;
    // The second row ("Medium"), in the pop-up control's pixels.
    const int64_t y = static_cast<int64_t>(list->itemHeight * 1.5f);
    const int64_t point = 5 | (y << 16);
    PlatformSendMessage(dialog.dropDown->popupHost.control.hwnd, WM_LBUTTONDOWN, 1, point);
    PlatformSendMessage(dialog.dropDown->popupHost.control.hwnd, WM_LBUTTONUP, 0, point);
    hiddenAfter = !popup->Shown();
    PlatformPostWindowMessage(dialog.window->hwnd, WM_COMMAND, 2, 0);
  });
  CreateElementDialogWindow(&dialog, 0, 60, 12);
  PlatformClearInputScript();
  PlatformStopVirtualTime();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shownAt.right - shownAt.left, static_cast<int32_t>(expected.right - expected.left));
  EXPECT_GE(shownAt.top, static_cast<int32_t>(expected.bottom));
  EXPECT_EQ(dialog.dropDown->list.current, 1);
  EXPECT_TRUE(hiddenAfter);
  EXPECT_EQ(dialog.changes, 1);
}

}  // namespace
