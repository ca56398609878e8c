#include <gtest/gtest.h>

#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/controls/StandardControls.h"
#include "platform/gdi/Gdi.h"
#include "platform/testing/DialogTestControls.h"
#include "ui/dark/DarkPushButton.h"
#include "ui/window/WindowBase.h"

namespace {

// Every picture a button was given is freed with the dialog, once.
TEST(ButtonPictures, AreFreedOnceWithTheirDialog) {
  dialog_test::EnsureTestControls();
  static const LDialogTableItem items[] = {{kButtonClassName, 2039, u"", WS_CHILD | WS_VISIBLE, 0, 4, 4, 30, 14}};
  LDialogTable table{0, WS_POPUP | WS_VISIBLE, 0, 0, 0, 60, 30, u"Buttons", 0, items, 1};
  const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
  const int64_t before = PlatformGdiObjectCount();
  LWindow window;
  const PlatformWindow dialog = PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                                                  reinterpret_cast<int64_t>(&window));
  ASSERT_NE(dialog, 0u);
  for (int round = 0; round < 3; ++round) {  // a new picture replaces the old one
    uint8_t* bits = nullptr;
    const PlatformGdiObject bitmap = PlatformCreateDibSection(16, 16, &bits);
    SetButtonBitmap(&window, 2039, bitmap);
    PlatformDeleteObject(bitmap);
  }
  PlatformDestroyWindow(dialog);
  EXPECT_EQ(PlatformGdiObjectCount(), before);
}

}  // namespace
