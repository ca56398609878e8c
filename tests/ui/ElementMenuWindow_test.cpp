// An element menu in a window of its own opens a nested menu in a pop-up
// window beside the entry, and Left closes that window's menu again.
#include <gtest/gtest.h>

#include "platform/OffscreenDisplay.h"
#include "platform/Window.h"
#include "platform/WindowConstants.h"
#include "ui/control/LpcWindowClass.h"
#include "ui/element/ElementDialogWindow.h"
#include "ui/element/ElementMenuPopup.h"
#include "ui/element/ElementPopupWindow.h"

namespace {

// CreateElementDialogWindow runs the window until the posted command 2 ends it. The script
// therefore does all the key presses during that call and saves what it sees in locals, which are
// checked afterwards.
TEST(ElementMenuWindow, ANestedMenuOpensInAWindowBesideItsEntry) {
  PlatformStartVirtualTime();
  RegisterLpcWindowClass();
  LElementMenu model;
  AddMenuItem(&model, 301, u"Cut");
  LElementMenu* more = AddNestedMenu(&model, 50, u"More");
  AddMenuItem(more, 302, u"Alpha");
  AddMenuItem(more, 303, u"Beta");
  LElementMenuPopup popup(&model, 100, 100);
  int32_t chosen = 0;
  popup.resultSlot = &chosen;
  bool nestedShown = false, closedByLeft = false;
  LRect parentRect{}, nestedRect{};
  PlatformScriptInput([&] {
    // Down, Down, Right: the first selects "Cut", the second "More", and Right opens the nested
    // menu.
    for (uint32_t key : {40u, 40u, 39u}) {
      LElementEvent event{kEvKeyDown, key, 0, 2};
      popup.HandleKeyEvent(event);
    }
    LElementSubmenuPopup* nested = popup.nesting.nested.get();
    nestedShown = nested && nested->popupWindow && nested->popupWindow->Shown();
    // The rectangles are read now because Left destroys the nested pop-up below, and `nested` must
    // not be used after that.
    if (nestedShown) {
      PlatformGetWindowRect(popup.window->hwnd, &parentRect);
      PlatformGetWindowRect(nested->popupWindow->hwnd, &nestedRect);
    }
    LElementEvent left{kEvKeyDown, 37, 0, 2};
    popup.HandleKeyEvent(left);
    closedByLeft = popup.nesting.nested == nullptr;
    PlatformPostWindowMessage(popup.window->hwnd, WM_COMMAND, 2, 0);
  });
  CreateElementDialogWindow(&popup, 0, 30, 10);
  PlatformClearInputScript();
  PlatformStopVirtualTime();
  popup.Close();
  ASSERT_TRUE(nestedShown);
  EXPECT_GT(nestedRect.left, parentRect.left);
  EXPECT_GT(nestedRect.top, parentRect.top) << "level with the second entry";
  EXPECT_TRUE(closedByLeft);
  // Neither opening a submenu nor cancelling the window counts as a choice, so the result slot
  // keeps its 0.
  EXPECT_EQ(chosen, 0);
}

}  // namespace
