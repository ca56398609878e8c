// "Video Output Options", the dispatcher and the custom size and rate
// dialogs, scripted on the offscreen display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PanelFixture.h"
#include "export/settings/ExportSettings.h"
#include "exportui/CustomSizeDialogs.h"
#include "exportui/EncoderDialogs.h"
#include "exportui/VideoOutputRules.h"
#include "platform/Dialog.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"
#include "platform/controls/UpDown.h"

namespace {

// Opens the modal dialogs on the offscreen display and answers them with steps queued beforehand.
// A test queues its lambdas with PlatformScriptInput and then calls the Run function, which
// returns once a step has closed the dialog with OK or Cancel. The helpers address whichever
// window is active, so the steps need no handle. What a step sees is copied into locals and
// checked after the dialog has returned, together with the values it handed back. Virtual time
// lets a step advance the follow-up pause instead of waiting for it.
PlatformWindow Dialog() { return PlatformGetActiveWindow(); }

std::u16string ItemText(int32_t id) {
  char16_t text[128] = {};
  PlatformGetDlgItemText(Dialog(), id, text, 128);
  return text;
}

// Asks for the selected index first; with nothing selected it is negative and the text stays
// empty. CB_GETLBTEXT takes no buffer length, so an entry has to fit in the 128 characters here.
std::u16string SelectedText(int32_t id) {
  const int64_t i = PlatformSendDlgItemMessage(Dialog(), id, CB_GETCURSEL, 0, 0);
  char16_t text[128] = {};
  if (i >= 0) PlatformSendDlgItemMessage(Dialog(), id, CB_GETLBTEXT, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(text));
  return text;
}

// Sent rather than posted, so the dialog has handled the command when this returns. The high word
// is 0, the code of a plain button click.
void Command(int32_t id) { PlatformSendMessage(Dialog(), WM_COMMAND, static_cast<uint64_t>(id), 0); }

// Leaves a screenshot for looking at when RODUVIDO_SHOTS names a folder.
void Shot(const char* name) {
  if (const char* folder = std::getenv("RODUVIDO_SHOTS")) {
    // Painted now, so the picture shows the state the step left.
    PlatformRedrawWindow(Dialog(), nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PlatformSaveWindowScreenshot(Dialog(), (std::string(folder) + "/" + name + ".png").c_str());
  }
}

class EncoderDialogs : public PanelStore {
 protected:
  void SetUp() override {
    PanelStore::SetUp();
    PlatformRegisterStandardControls();
    PlatformStartVirtualTime();
  }
  void TearDown() override {
    // Steps that a test never reached are dropped, or they could run in the next test's dialog.
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
};

// Entries 0, 1 and 2 stand for 4:3, 16:9 and 7:3. A shape close to none of them falls back to 0,
// as 2560 x 1080 does.
TEST(VideoOutputRules, AspectEntriesAndKeptSides) {
  EXPECT_EQ(OutputAspectIndex(1920, 1080), 1);
  EXPECT_EQ(OutputAspectIndex(2560, 1080), 0) << "2.37 is not within 0.01 of 7/3";
  EXPECT_EQ(OutputAspectIndex(2520, 1080), 2);
  const struct {
    int32_t index;
    bool widthChanged;
    int32_t w, h, wantW, wantH;
  } cases[] = {
      {1, true, 1001, 10, 1001, 564}, {0, true, 3840, 10, 3840, 2880}, {1, true, 200, 10, 200, 114},
      {1, false, 10, 1080, 1920, 1080}, {0, true, 9000, 0, 3840, 2880}, {2, true, 3840, 3000, 3840, 1646},
  };
  // The side that was not typed is derived and lands on an even number: 1001 * 9 / 16 is 563.06
  // and becomes 564, 200 * 9 / 16 is 112.5 and becomes 114. A width of 9000 is first cut to 3840,
  // which then gives 2880 for 4:3. The typed side itself may stay odd.
  for (const auto& c : cases) {
    int32_t w = c.w, h = c.h;
    KeepOutputAspect(c.index, c.widthChanged, &w, &h);
    EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
  }
}

TEST_F(EncoderDialogs, VideoOutputOptionsKeepsTheAspectAndChecksOnOk) {
  LExportSettings settings(kOutputHls, u"VideoOutput");
  settings.width = 2560;
  settings.height = 1080;
  settings.resize = true;
  settings.resizeKeepRatio = true;
  settings.changeFrameRate = true;
  settings.frameRate = 25;
  std::u16string preselected, caption, height;
  bool refused = false;
  PlatformScriptInput([&] {
    char16_t text[64] = {};
    PlatformGetWindowText(Dialog(), text, 64);
    caption = text;
    preselected = SelectedText(kOptionsAspectListId);
    // Setting the selection this way sends no change notice, so the width edit that follows is
    // what applies 16:9 to the height.
    PlatformSendDlgItemMessage(Dialog(), kOptionsAspectListId, CB_SETCURSEL, 1, 0);
    PlatformSetDlgItemText(Dialog(), kOptionsWidthEditId, u"1001");
    height = ItemText(kOptionsHeightEditId);
    // Two things are now wrong, the rate and the odd width. The steps correct them one at a time,
    // so each refusal shows up separately.
    PlatformSetDlgItemText(Dialog(), kOptionsRateEditId, u"fast");
    Command(IDOK);
  });
  PlatformScriptInput([&] {
    // A refusal must keep the dialog open and leave the typed text as it was.
    refused = Dialog() != 0 && ItemText(kOptionsRateEditId) == u"fast";
    Shot("video-output-options");
    PlatformSetDlgItemText(Dialog(), kOptionsRateEditId, u"29.97");
    Command(IDOK);
  });
  bool oddRefused = false;
  PlatformScriptInput([&] {
    oddRefused = Dialog() != 0;
    // With 16:9 still chosen the height follows to 720, both sides are even and the third OK
    // succeeds.
    PlatformSetDlgItemText(Dialog(), kOptionsWidthEditId, u"1280");
    Command(IDOK);
  });
  // Starts as 1, so the 0 expected below proves that the dialog wrote it.
  int32_t lossless = 1;
  ASSERT_TRUE(RunEncoderSettingsDialog(0, settings, &lossless, nullptr));
  EXPECT_EQ(caption, u"Video Output Options");
  EXPECT_EQ(preselected, u"4:3 (Standard TV)");
  EXPECT_EQ(height, u"564");
  EXPECT_TRUE(refused) << "letters are no frame rate";
  EXPECT_TRUE(oddRefused) << "an odd width is refused";
  EXPECT_EQ(settings.width, 1280);
  EXPECT_EQ(settings.height, 720);
  EXPECT_DOUBLE_EQ(settings.frameRate, 29.97);
  EXPECT_EQ(lossless, 0);
  EXPECT_EQ(ReadSettingInt(u"VideoOutput", u"EditOutput_Width", 0), 1280) << "saved on OK";
}

TEST_F(EncoderDialogs, CustomResolutionRefusesOversizeAndTheTwoToOneFormFollowsAfterThePause) {
  const struct {
    const char16_t* width;
    const char16_t* height;
    bool accepted;
  } cases[] = {{u"4096", u"3112", true}, {u"4097", u"100", false}};
  for (const auto& c : cases) {
    bool open = false;
    PlatformScriptInput([&] {
      PlatformSetDlgItemText(Dialog(), kCustomWidthEditId, c.width);
      PlatformSetDlgItemText(Dialog(), kCustomHeightEditId, c.height);
      Command(IDOK);
    });
    PlatformScriptInput([&] {
      open = Dialog() != 0;
      // Without this the refused dialog would stay open and the Run call would not return.
      if (open) Command(IDCANCEL);
    });
    int32_t w = 640, h = 480;
    EXPECT_EQ(RunCustomResolutionDialog(0, 0, &w, &h), c.accepted);
    // An accepted size closes the dialog in the first step, so the second may still be queued and
    // must not reach the next dialog.
    PlatformClearInputScript();
    if (c.accepted) EXPECT_EQ(w, 4096);
    if (!c.accepted) EXPECT_TRUE(open) << "the dialog stays open for a correction";
  }

  std::u16string before, after;
  PlatformScriptInput([&] {
    PlatformSetDlgItemText(Dialog(), kCustomHeightEditId, u"500");
    before = ItemText(kCustomWidthEditId);
    // Advancing the clock inside this step lets the follow-up happen before the next step reads
    // the width. The width is read first, while it is still 960; afterwards it is 500 * 2 = 1000.
    PlatformAdvanceVirtualTime(300);
  });
  PlatformScriptInput([&] {
    after = ItemText(kCustomWidthEditId);
    Shot("custom-resolution-2-1");
    Command(IDOK);
  });
  int32_t w = 960, h = 480;
  ASSERT_TRUE(RunFixedAspectResolutionDialog(0, 2, 1, &w, &h));
  EXPECT_EQ(before, u"960") << "nothing follows before the pause";
  EXPECT_EQ(after, u"1000");
  EXPECT_EQ(w, 1000);
  EXPECT_EQ(h, 500);
}

TEST_F(EncoderDialogs, CustomFrameRateIsClampedNotRefused) {
  const struct {
    const char16_t* typed;
    double rate;
  } cases[] = {{u"0.5", 1.0}, {u"200", 144.0}, {u"23.976", 23.976}};
  for (const auto& c : cases) {
    PlatformScriptInput([&] {
      PlatformSetDlgItemText(Dialog(), kCustomRateEditId, c.typed);
      PlatformCheckDlgButton(Dialog(), kCustomConstantId, 1);
      Shot("custom-frame-rate");
      Command(IDOK);
    });
    // Both start values differ from the expected results, so a dialog that wrote nothing back
    // would fail.
    double rate = 25.0;
    bool constant = false;
    ASSERT_TRUE(RunCustomFrameRateDialog(0, &rate, &constant, false));
    EXPECT_DOUBLE_EQ(rate, c.rate);
    EXPECT_TRUE(constant);
  }
}

}  // namespace
