// The "Edit Colors" dialog run from its template: typed hex, a bad digit,
// a field pick, OK storing a swatch; and a screenshot to look at.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "app/Settings.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowConstants.h"
#include "platform/WindowPaint.h"
#include "platform/controls/Tooltip.h"
#include "platform/controls/Trackbar.h"
#include "ui/control/ColorPickerDialog.h"
#include "ui/dark/DialogTemplates.h"
#include "ui/window/ControlValues.h"

namespace {

// Works as a script inside the modal loop: the first show runs the steps, keeps what it saw in
// fields for the test to check afterwards, and presses OK, without which the modal call would not
// return.
class LScriptedPicker : public LColorPickerDialog {
 public:
  LScriptedPicker() : LColorPickerDialog(10, 20, 30) {}
  void OnFirstShow() override {
    std::u16string text;
    // Each text change is handled before the call returns, so the corrected text can be read back
    // on the next line.
    SetItemText(this, kHexEditId, u"ffg");  // refused: the six digits come back
    GetItemTextString(this, kHexEditId, &text);
    afterBadDigit = text;
    SetItemText(this, kHexEditId, u"ff");
    // Two digits are enough here: "ff" gives full red with green and blue at 0.
    red = model.rgb[0] == 255 && model.rgb[1] == 0 && model.rgb[2] == 0;
    squareSize = model.squareSize;
    tools = static_cast<int32_t>(PlatformSendMessage(tooltip, TTM_GETTOOLCOUNT, 0, 0));
    opacityTrackbar = PlatformGetDlgItem(hwnd, kOpacityTrackbarId) != 0;
    if (const char* shot = std::getenv("RODUVIDO_PICKER_SHOT")) {
      // Makes every child paint now, so the picture does not miss controls whose painting is still
      // pending.
      for (int32_t id = 1; id <= kSetToSwatchId; ++id)
        if (PlatformWindow child = PlatformGetDlgItem(hwnd, id)) PlatformUpdateWindow(child);
      PlatformSaveWindowScreenshot(hwnd, shot);
    }
    PlatformSendMessage(hwnd, WM_COMMAND, IDOK, 0);
  }
  std::u16string afterBadDigit;
  bool red = false;
  int32_t squareSize = 0;
  int32_t tools = 0;
  // Starts as true, so the check for a missing trackbar fails if the script never ran.
  bool opacityTrackbar = true;
};

TEST(ColorPickerDialog, HexTextSetsTheColourAndOkStoresASwatch) {
  // The store is scoped to the test, so the swatch that OK writes is read back from there.
  ScopedKeyStore store;
  PlatformStartVirtualTime();
  LScriptedPicker dialog;
  const bool ok = RunModalTemplateDialog(&dialog, 0, 65.5f, 43.0f);
  PlatformStopVirtualTime();
  EXPECT_TRUE(ok);
  EXPECT_EQ(dialog.afterBadDigit, u"0a141f");  // (10, 20, 30) normalised through whole-number HSV
  EXPECT_TRUE(dialog.red);
  EXPECT_GT(dialog.squareSize, 50);
  EXPECT_FALSE(dialog.opacityTrackbar);
  EXPECT_EQ(dialog.tools, 41);  // every control with a text, the opacity ones left out
  // The default of -1 cannot be a channel value, so it would show that nothing had been stored.
  EXPECT_EQ(ReadSettingInt(u"ColorPalette", u"Swatch0_R", -1), 255);
  EXPECT_EQ(ReadSettingInt(u"ColorPalette", u"Swatch0_G", -1), 0);
  EXPECT_EQ(ReadSettingInt(u"ColorPalette", u"Swatch0_A", -1), 255);
}

// The fourth constructor argument turns opacity on, here with an alpha of 100. The same
// show-then-OK script reads the trackbar before closing.
class LOpacityPicker : public LColorPickerDialog {
 public:
  LOpacityPicker() : LColorPickerDialog(0, 0, 255, 100) {}
  void OnFirstShow() override {
    tools = static_cast<int32_t>(PlatformSendMessage(tooltip, TTM_GETTOOLCOUNT, 0, 0));
    position = static_cast<int32_t>(
        PlatformSendMessage(PlatformGetDlgItem(hwnd, kOpacityTrackbarId), TBM_GETPOS, 0, 0));
    PlatformSendMessage(hwnd, WM_COMMAND, IDOK, 0);
  }
  int32_t tools = 0;
  int32_t position = -1;
};

TEST(ColorPickerDialog, WithOpacityTheTrackbarShowsAndOkStoresTheAlpha) {
  ScopedKeyStore store;
  PlatformStartVirtualTime();
  LOpacityPicker dialog;
  const bool ok = RunModalTemplateDialog(&dialog, 0, 65.5f, 43.0f);
  PlatformStopVirtualTime();
  EXPECT_TRUE(ok);
  // Two more than the 41 of the dialog without opacity, for the opacity controls.
  EXPECT_EQ(dialog.tools, 43);
  EXPECT_EQ(dialog.position, 100);
  EXPECT_EQ(ReadSettingInt(u"ColorPalette", u"Swatch0_B", -1), 255);
  // The alpha is stored as given, while the dialog without opacity stores 255.
  EXPECT_EQ(ReadSettingInt(u"ColorPalette", u"Swatch0_A", -1), 100);
}

// With no source for the main window the call returns false at once, and the caller's colour keeps
// its value.
TEST(ColorPickerDialog, WithoutAMainWindowNothingOpens) {
  uint32_t colour = 0x123456;
  SetColorPickerMainWindowSource(nullptr);
  EXPECT_FALSE(RunColorPickerModal(&colour));
  EXPECT_EQ(colour, 0x123456u);
}

}  // namespace
