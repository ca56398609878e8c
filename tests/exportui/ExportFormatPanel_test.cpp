// The format panel window on a page, scripted on the offscreen display: the
// lists mirror the model, a format chosen in its list changes the encoder
// link and notifies the page, and OK commits into the export state.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PanelFixture.h"
#include "export/settings/BuiltInPresets.h"
#include "export/settings/PortablePresets.h"
#include "exportui/ExportFormatPage.h"
#include "exportui/ExportFormatPanel.h"
#include "platform/Dialog.h"
#include "ui/dark/DarkCheckBox.h"
#include "platform/OffscreenDisplay.h"
#include "platform/WindowInput.h"
#include "platform/WindowPaint.h"
#include "platform/WindowConstants.h"
#include "platform/controls/StandardControls.h"

namespace {

// Opens the complete format page through RunExportFormatPage and plays queued steps into it. The
// request's opened callback hands the test the live panel, whose model and window the steps then
// read and change. A last step sends OK or Cancel to the active window, which is the page around
// the panel. Only after the page has closed are the noted texts, the preset key and the committed
// state_ compared. The locals captured by reference must therefore outlive the Run call.
std::u16string Selected(PlatformWindow panel, int32_t id) {
  const int64_t i = PlatformSendDlgItemMessage(panel, id, CB_GETCURSEL, 0, 0);
  char16_t text[260] = {};
  if (i >= 0) PlatformSendDlgItemMessage(panel, id, CB_GETLBTEXT, static_cast<uint64_t>(i), reinterpret_cast<int64_t>(text));
  return text;
}

// Picks an entry the way a user does. Setting the selection from code does not notify the parent,
// so the change notice is sent by hand afterwards; without it the model would keep its old value.
// The search starts at -1, which covers the list from its top. A missing text ends this helper,
// not the step that called it.
void Choose(PlatformWindow panel, int32_t id, const char16_t* text) {
  const int64_t i = PlatformSendDlgItemMessage(panel, id, CB_FINDSTRINGEXACT, static_cast<uint64_t>(-1), reinterpret_cast<int64_t>(text));
  ASSERT_GE(i, 0) << U8(text);
  PlatformSendDlgItemMessage(panel, id, CB_SETCURSEL, static_cast<uint64_t>(i), 0);
  // WM_COMMAND carries the notification code in the high word, the control id in the low word and
  // the control's window as the last argument.
  PlatformSendMessage(panel, WM_COMMAND, (static_cast<uint64_t>(CBN_SELCHANGE) << 16) | static_cast<uint16_t>(id),
                      static_cast<int64_t>(reinterpret_cast<uintptr_t>(PlatformGetDlgItem(panel, id))));
}

// Takes the window as an argument, since the steps deal with both the panel and the page around
// it. Without the environment variable nothing is repainted or written.
void Shot(PlatformWindow window, const char* name) {
  if (const char* folder = std::getenv("RODUVIDO_SHOTS")) {
    // Painted now, so the picture shows the state the step left.
    PlatformRedrawWindow(window, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    PlatformSaveWindowScreenshot(window, (std::string(folder) + "/" + name + ".png").c_str());
  }
}

class FormatPanelWindow : public PanelStore {
 protected:
  void SetUp() override {
    PanelStore::SetUp();
    PlatformRegisterStandardControls();
    PlatformStartVirtualTime();
    // The presets have to be in the store before a page opens. A fatal failure in SetUp keeps the
    // test body from running.
    ASSERT_TRUE(WriteBuiltInExportPresets(u"ComputerPresets"));
  }
  void TearDown() override {
    PlatformClearInputScript();
    PlatformStopVirtualTime();
  }
};

TEST_F(FormatPanelWindow, ChosenFormatChangesTheLinkAndOkCommits) {
  LExportContentInfo content;
  content.width = 1280;
  content.height = 720;
  content.frameRate = 25;
  // The estimate needs a duration, here one minute in milliseconds. The test asks merely that a
  // figure appears in place of the question marks.
  WriteSettingInt(u"ExportDialog", u"ExportedVideoDuration", 60000);
  LFormatPageRequest request;
  request.content = &content;
  request.drive = u"/home";
  request.freeMB = 200000;
  std::u16string formatBefore, formatAfter, resolution, rate, estimate, freeSpace;
  LExportFormatPanel* panel = nullptr;
  request.opened = [&](PlatformWindow, LExportFormatPanel* p) { panel = p; };
  PlatformScriptInput([&] {
    // A failed assertion leaves just this lambda; the next step still closes the page, so the test
    // does not hang.
    ASSERT_NE(panel, nullptr);
    // Bit rates rather than a quality step: the link then names the format.
    panel->model.settings.video.useQualityScale = false;
    // The flag was set directly in the model, so the link text has to be rebuilt by hand before it
    // is read.
    panel->model.UpdateEncoderLink();
    formatBefore = panel->model.encoderLink;
    resolution = Selected(panel->hwnd, kPanelResolutionListId);
    rate = Selected(panel->hwnd, kPanelFrameRateListId);
    Choose(panel->hwnd, kPanelFormatListId, u".mkv");
    formatAfter = panel->model.encoderLink;
    char16_t text[128] = {};
    PlatformGetDlgItemText(panel->hwnd, kPanelEstimateId, text, 128);
    estimate = text;
    PlatformGetDlgItemText(panel->hwnd, kPanelFreeSpaceId, text, 128);
    freeSpace = text;
  });
  PlatformScriptInput([&] {
    Shot(PlatformGetActiveWindow(), "format-panel-page");
    // OK goes to the page, not to the panel, and the page's commit fills state_ and the key.
    PlatformSendMessage(PlatformGetActiveWindow(), WM_COMMAND, IDOK, 0);
  });
  std::u16string key;
  ASSERT_TRUE(RunExportFormatPage(0, &state_, request, &key));
  EXPECT_EQ(resolution, u"Auto Match Content (1280 x 720)");
  // One and a half times the content's 25 fps is 37.5, rounded to 38.
  EXPECT_EQ(rate, u"Variable (Smart Max 38fps)");
  EXPECT_EQ(formatBefore, u"MP4 Encoding Settings / Custom");
  EXPECT_EQ(formatAfter, u"MKV Encoding Settings / Custom");
  // 200000 MB / 1024 is 195.31, shown with one decimal.
  EXPECT_EQ(freeSpace, u"195.3GB free on /home");
  EXPECT_NE(estimate, u"???");
  EXPECT_EQ(key, u"Custom");
  EXPECT_EQ(state_.settings.outputType, kOutputMkv);
  // The auto match entry is committed as plain numbers, taken from the content's size.
  EXPECT_EQ(state_.settings.width, 1280);
}

TEST_F(FormatPanelWindow, StereoscopicPageCommitsItsFormatAndConversion) {
  ASSERT_TRUE(WriteBuiltInExportPresets(u"StereoscopicPresets"));
  state_.Type = 6;
  LFormatPageRequest request;
  request.variant = LPanelVariant::kStereoscopic;
  request.presetListName = u"StereoscopicPresets";
  request.presetKey = u"Widescreen TV";
  LExportFormatPanel* panel = nullptr;
  request.opened = [&](PlatformWindow, LExportFormatPanel* p) { panel = p; };
  PlatformScriptInput([&] {
    ASSERT_NE(panel, nullptr);
    Choose(panel->hwnd, kPanelStereoListId, u"Over/Under, Left Image Top");
    // Setting the check box changes its state alone; the command sent next is what makes the panel
    // take it over.
    SetCheckBox(panel, kPanelConvert3dId, 1);
    PlatformSendMessage(panel->hwnd, WM_COMMAND, kPanelConvert3dId, 0);
  });
  PlatformScriptInput([&] {
    Shot(PlatformGetActiveWindow(), "format-panel-stereoscopic");
    PlatformSendMessage(PlatformGetActiveWindow(), WM_COMMAND, IDOK, 0);
  });
  std::u16string key;
  ASSERT_TRUE(RunExportFormatPage(0, &state_, request, &key));
  // Changing the stereo format and the conversion leaves the preset name as it was, unlike a new
  // format on the computer page, which ends as "Custom".
  EXPECT_EQ(key, u"Widescreen TV");
  EXPECT_EQ(state_.Stereoscopic_StereoFormat, 5);
  EXPECT_TRUE(state_.Stereoscopic_ConvertTo3D);
}

TEST_F(FormatPanelWindow, NarrowPortablePageStacksLabelsAboveTheirLists) {
  ASSERT_TRUE(CreatePortablePresets());
  state_.Type = 3;
  LFormatPageRequest request;
  request.variant = LPanelVariant::kPortable;
  request.presetListName = u"PortablePresets";
  request.presetKey = u"AppleiPhone6S_6SP";
  // At this width a label and its list no longer go side by side, which is the layout under test.
  request.width = 300;
  request.height = 470;
  LRect label{}, list{};
  LExportFormatPanel* panel = nullptr;
  request.opened = [&](PlatformWindow, LExportFormatPanel* p) { panel = p; };
  PlatformScriptInput([&] {
    ASSERT_NE(panel, nullptr);
    // Both rectangles are in screen coordinates, so they can be compared with each other even
    // after the page has closed.
    PlatformGetWindowRect(PlatformGetDlgItem(panel->hwnd, 11002), &label);
    PlatformGetWindowRect(PlatformGetDlgItem(panel->hwnd, kPanelResolutionListId), &list);
    Shot(PlatformGetActiveWindow(), "format-panel-portable-narrow");
    PlatformSendMessage(PlatformGetActiveWindow(), WM_COMMAND, IDCANCEL, 0);
  });
  std::u16string key;
  // Cancel makes the page return false, so nothing about the key is checked here.
  EXPECT_FALSE(RunExportFormatPage(0, &state_, request, &key));
  EXPECT_LE(label.bottom, list.top) << "the label stands above its list";
  EXPECT_EQ(label.left, list.left);
}

}  // namespace
