// The format panel's estimate, free-space check, encoder link, presets and
// commit.
#include <gtest/gtest.h>

#include <string>

#include "PanelFixture.h"
#include "export/settings/BuiltInPresets.h"
#include "exportui/FormatPanelModel.h"
#include "exportui/SizeEstimate.h"

namespace {

// Exercises the panel's model without a window. Callbacks stand in for the dialogs and questions:
// they count their calls and return a scripted answer. A typical test builds a model over the
// shared state_, calls Init and SelectPreset, selects a list entry and then passes the matching
// event to OnCommand, because selecting alone runs no handler. ValidateAndCommit asks its
// questions last and, if none stops it, writes the settings to state_ and returns the preset key.
// state_ outlives the models, so tests that build several set the fields they depend on again.
class FormatCommit : public PanelStore {};

TEST_F(FormatCommit, EstimatesAndFreeSpace) {
  LExportSettings mp4(kOutputMp4, nullptr);
  mp4.video.useQualityScale = true;
  mp4.video.quality = 3;
  // 36.62 MB over 60 seconds corresponds to about 5120 kbit/s in total.
  EXPECT_EQ(SizeEstimateText(EstimateExportSizeMB(mp4, 1280, 720, 30, 60000)), u"36.62MB");
  // 1500 / 1024 is 1.4648, shown as 1.46 in GB, while the 700 further down stays in MB.
  EXPECT_EQ(SizeEstimateText(1500), u"1.46GB");
  LExportSettings gif(kOutputGif, nullptr);
  // 640 * 480 pixels at 10 fps for 10 seconds are 30.72 million pixels, so the expected size works
  // out at about 0.55 bytes per pixel.
  EXPECT_NEAR(EstimateExportSizeMB(gif, 640, 480, 10, 10000), 16.11, 0.01);
  EXPECT_GT(EstimateExportSizeMB(mp4, 1, 1, 1, int64_t{1} << 40), 1e8) << "long durations do not wrap";
  // The figures fit a margin of three times the estimate: 700 is below 3 * 250 and asks, exactly
  // 750 does not.
  EXPECT_TRUE(DiskSpaceLooksShort(700, 250));
  EXPECT_FALSE(DiskSpaceLooksShort(750, 250));
  EXPECT_FALSE(DiskSpaceLooksShort(0xFFFFFFFFu, 250)) << "an unreadable free space never asks";
  // With an estimate of 0 even a full disk raises no question.
  EXPECT_FALSE(DiskSpaceLooksShort(0, 0));
  // A bare letter is shown as "device", while a path is shown as it stands.
  EXPECT_EQ(FreeSpaceText(1536, FreeSpaceDrive(u"E")), u"1.5GB free on device");
  EXPECT_EQ(FreeSpaceText(700, FreeSpaceDrive(u"/media/usb")), u"700MB free on /media/usb");
}

TEST_F(FormatCommit, EncoderLinkNamesTheFormatOrItsQuality) {
  const struct {
    LOutputType type;
    bool scale;
    int32_t quality;
    const char16_t* text;
  } cases[] = {
      {kOutputMp4, true, 4, u"High Quality / Larger Filesize"},
      {kOutputMp4, false, 4, u"MP4 Encoding Settings / Custom"},
      {kOutputWebm, true, 9, u"WEBM Encoding Settings / Custom"},
      {kOutputMpeg, true, 3, u"MPEG Encoding Settings"},
      {kOutputHls, true, 3, u"Video Output Options"},
      {kOutputDv, true, 3, u"Video Output Options"},
  };
  // Quality 9 has no name, so WEBM falls back to its format wording although the scale is on.
  // MPEG, HLS and DV show a wording without a quality name, also with the scale on.
  for (const auto& c : cases) {
    LExportSettings s(c.type, nullptr);
    s.video.useQualityScale = c.scale;
    s.video.quality = c.quality;
    EXPECT_EQ(EncoderLinkText(s), c.text) << c.type;
  }
}

TEST_F(FormatCommit, SubtitleListOffersEmbedOnlyForMatroskaWithVp8) {
  LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", nullptr, &state_);
  // The stored choice is 0 for both fills. It shows as "Embed" while that entry is offered, and as
  // "Overlay" once H.264 has removed it.
  state_.SubtitlesExport = 0;
  panel.settings.outputType = kOutputMkv;
  panel.settings.videoCodec = kCodecVp8;
  panel.FillSubtitleList();
  EXPECT_EQ(panel.subtitles.Count(), 3);
  EXPECT_EQ(panel.subtitles.Text(), u"Embed");
  panel.settings.videoCodec = kCodecH264;
  panel.FillSubtitleList();
  EXPECT_EQ(panel.subtitles.Count(), 2);
  EXPECT_EQ(panel.subtitles.Text(), u"Overlay");
}

TEST_F(FormatCommit, PortablePagesGiveUpLosslessAndHandEditsTurnThePresetToCustom) {
  state_.Type = 3;
  state_.LosslessMode = 0;
  LFormatPanelModel portable(LPanelVariant::kPortable, u"PortablePresets", nullptr, &state_);
  portable.Init();
  // Init itself overwrites the mode on a portable page; the computer page below leaves the same 0
  // alone.
  EXPECT_EQ(state_.LosslessMode, 2);

  state_.Type = 2;
  state_.LosslessMode = 0;
  LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", nullptr, &state_);
  panel.Init();
  EXPECT_EQ(state_.LosslessMode, 0);
  panel.SelectPreset(u"Default");
  // Set after the preset is chosen, since loading a preset could replace it. The resolution edit
  // at the end must clear it again.
  panel.settings.mp4PspMuxer = true;
  int asked = 0;
  // Counts the call and returns false, which stands for a cancelled dialog; the two sizes are left
  // untouched.
  panel.askCustomResolution = [&](int32_t*, int32_t*) { return ++asked, false; };
  panel.resolutions.SelectText(u"854 x 480 - 480p");
  panel.OnCommand(kPanelResolutionChosen);
  // Taken after the command was handled. By the time the dialog is cancelled the list already
  // stands on "Custom", so the model has to remember this earlier entry itself.
  const int32_t before = panel.resolutions.selected;
  panel.resolutions.SelectText(u"Custom");
  panel.OnCommand(kPanelResolutionChosen);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(panel.resolutions.selected, before) << "a cancelled dialog restores the entry";
  panel.resolutions.SelectText(u"1280 x 720 - 720p");
  panel.OnCommand(kPanelResolutionChosen);
  EXPECT_EQ(panel.presets.Text(), u"Custom");
  EXPECT_FALSE(panel.settings.mp4PspMuxer);
  EXPECT_TRUE(panel.changed);
}

TEST_F(FormatCommit, AspectQuestionOnlyWhenTheShapeDiffers) {
  LExportContentInfo content;
  content.width = 1920;
  content.height = 1080;
  content.frameRate = 25;
  content.motionEffects = true;
  const struct {
    const char16_t* chosen;
    bool asked;
  } cases[] = {{u"1080 x 1920 - Vertical Resolution (9:16)", true}, {u"1280 x 720 - 720p", false}};
  for (const auto& c : cases) {
    LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", &content, &state_);
    panel.Init();
    panel.SelectPreset(u"Default");
    // This value means that the free space is unreadable, which keeps the disk question out of the
    // way.
    panel.SetFreeSpace(u"/", 0xFFFFFFFFu);
    // Selected without OnCommand: the commit reads the size and rate from the lists' current
    // entries.
    panel.resolutions.SelectText(c.chosen);
    panel.frameRates.SelectText(u"Constant 25fps [TV PAL]");
    bool asked = false;
    panel.askAspect = [&](int32_t, int32_t, int32_t, int32_t) {
      asked = true;
      return LAspectAnswer::kChangePreview;
    };
    std::u16string key;
    // Asking for a changed preview stops the commit and leaves the wanted 1080 x 1920 in the
    // model. 1280 x 720 has the content's own 16:9 shape, so that case commits without a question.
    EXPECT_EQ(panel.ValidateAndCommit(&key), !c.asked);
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(panel.previewAspectRequested, c.asked);
    if (c.asked) {
      EXPECT_EQ(panel.requestedWidth, 1080);
      EXPECT_EQ(panel.requestedHeight, 1920);
    }
  }
}

TEST_F(FormatCommit, CommitStoresDefaultAndCustomAndWritesTheState) {
  ASSERT_TRUE(WriteBuiltInExportPresets(u"ComputerPresets"));
  LExportContentInfo content;
  content.width = 1280;
  content.height = 720;
  content.frameRate = 25;
  LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", &content, &state_);
  panel.Init();
  panel.SelectPreset(u"Default");
  EXPECT_EQ(panel.resolutions.Text(), u"Auto Match Content (1280 x 720)");
  EXPECT_EQ(panel.frameRates.Text(), u"Variable (Smart Max 38fps)");
  panel.SetFreeSpace(u"/", 100000);
  std::u16string key;
  ASSERT_TRUE(panel.ValidateAndCommit(&key));
  EXPECT_EQ(key, u"Default");
  EXPECT_EQ(state_.settings.width, 1280);
  EXPECT_EQ(state_.settings.outputType, panel.settings.outputType);

  // An edited resolution is kept as "Custom" when another preset is picked.
  panel.resolutions.SelectText(u"640 x 480 - TV NTSC");
  panel.OnCommand(kPanelResolutionChosen);
  panel.presets.SelectText(u"Default");
  // Handling this command stores the edited values under "Custom" before "Default" is loaded,
  // which is why they can come back below.
  panel.OnCommand(kPanelPresetChosen);
  panel.presets.SelectText(u"Custom");
  panel.OnCommand(kPanelPresetChosen);
  EXPECT_EQ(panel.settings.width, 640);
  EXPECT_EQ(panel.resolutions.Text(), u"640 x 480 - TV NTSC");

  // Too little room asks; a refusal keeps the page.
  WriteSettingInt(u"ExportDialog", u"ExportedVideoDuration", 60000);
  // The new duration counts only after this refresh. With the estimate still at 0, no free space
  // at all would not raise the question.
  panel.UpdateSizeEstimate(true);
  panel.SetFreeSpace(u"E", 0);
  int asked = 0;
  panel.askLowDiskSpace = [&](const std::u16string& drive) {
    // The question receives the name meant for display, not the letter that was set.
    EXPECT_EQ(drive, u"device");
    return ++asked, false;
  };
  EXPECT_FALSE(panel.ValidateAndCommit(&key));
  EXPECT_EQ(asked, 1);
}

// Content whose sources allow (or refuse) a lossless export.
struct LosslessContent : LExportContentInfo {
  bool allows = false;
  int asked = 0;
  // The count shows that the sources are consulted once, however the answer turns out.
  bool CanExportLossless(LExportConfig&) override { return ++asked, allows; }
};

TEST_F(FormatCommit, EncoderDialogAskingLosslessChecksTheSources) {
  const struct {
    bool allows;
    int32_t modeAfter;
    int refusedNotices;
  } cases[] = {{false, 2, 1}, {true, 1, 0}};
  for (const auto& c : cases) {
    LosslessContent content;
    content.allows = c.allows;
    // The previous case left its own mode in the shared state, so it is set back here.
    state_.LosslessMode = 0;
    LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", &content, &state_);
    panel.Init();
    int refused = 0;
    panel.losslessRefused = [&] { ++refused; };
    // Plays a dialog closed with OK that asks for mode 1. If the sources refuse, the model must
    // change that to 2 and give one notice; otherwise the 1 stays.
    panel.runEncoderDialog = [](LExportSettings*, int32_t* mode) { return *mode = 1, true; };
    panel.OnCommand(kPanelEncoderLink);
    EXPECT_EQ(content.asked, 1);
    EXPECT_EQ(state_.LosslessMode, c.modeAfter);
    EXPECT_EQ(refused, c.refusedNotices);
    EXPECT_EQ(panel.presets.Text(), u"Custom");
    // A cancelled dialog changes nothing.
    panel.runEncoderDialog = [](LExportSettings*, int32_t* mode) { return *mode = 0, false; };
    // The stub has written 0 but returned false, so the mode may be taken over only when the
    // dialog reports success.
    panel.OnCommand(kPanelEncoderLink);
    EXPECT_EQ(state_.LosslessMode, c.modeAfter);
  }
}

}  // namespace
