// The format panel's lists: the formats offered, the bit rates carried to a
// new format, the content entries of the resolution and frame-rate lists,
// the remembered custom sizes and the 360 page's view of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelFixture.h"
#include "export/settings/WindowsMediaRuntime.h"
#include "exportui/FormatPanelModel.h"
#include "exportui/FormatTexts.h"

namespace {

// Fills the model's lists from the store, the content, the switches and the Windows Media runtime,
// and compares the entries as UTF-8 text. These inputs are set before the fill call, because that
// is when they are read. An entry's text also serves as data: sizes and rates are parsed back out
// of it, so its wording matters. The remembered custom sizes live in the store, where several
// models can see them; the 360 page rearranges them when its model is destroyed, which is why that
// test closes its models in blocks.
std::vector<std::string> Texts(const LPanelList& list) {
  std::vector<std::string> out;
  for (const LPanelEntry& e : list.entries) out.push_back(U8(e.text));
  return out;
}

bool Has(const LPanelList& list, const char16_t* text) { return list.Find(text) >= 0; }

class FormatLists : public PanelStore {};

TEST_F(FormatLists, FormatListFollowsTheWindowsMediaRuntimeAndTheLosslessSource) {
  // The version number carries 8 in its high word. The other three functions stay null, so filling
  // the list must get by with the version alone.
  static const LWindowsMediaRuntime version8 = {[] { return 0x80000; }, nullptr, nullptr, nullptr};
  {
    LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", nullptr, &state_);
    panel.FillFormatList();
    EXPECT_EQ(panel.formats.Count(), 14) << "no Windows Media writer: no .asf, no .wmv";
    SetWindowsMediaRuntime(&version8);
    panel.FillFormatList();
    // Taken out again before the checks, so the runtime cannot affect the cases that follow.
    SetWindowsMediaRuntime(nullptr);
    EXPECT_EQ(panel.formats.Count(), 16);
    EXPECT_TRUE(Has(panel.formats, u".wmv"));
  }
  const struct {
    const char16_t* input;
    std::vector<std::string> offered;
  } cases[] = {
      {u".MOV", {".mkv", ".mov", ".mp4"}},
      {u".avi", {".avi", ".mkv", ".mov", ".mp4"}},
      {u".flv", {}},
  };
  state_.LosslessExport = true;
  for (const auto& c : cases) {
    // The source format is read from the store during the fill, so it has to be written first.
    // ".MOV" shows that upper case is accepted.
    WriteSettingString(u"ExportDialog", u"InputFile_Format", c.input);
    LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", nullptr, &state_);
    panel.FillFormatList();
    EXPECT_EQ(Texts(panel.formats), c.offered) << U8(c.input);
    // An empty list has no selection, marked by -1; otherwise the first entry is selected.
    EXPECT_EQ(panel.formats.selected, c.offered.empty() ? -1 : 0);
  }
}

TEST_F(FormatLists, BitratesCarriedToTheNewFormatAreClampedToItsLimits) {
  LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", nullptr, &state_);
  panel.Init();
  panel.formats.SelectText(u".mp4");
  panel.OnCommand(kPanelFormatChosen);
  panel.presets.SelectText(u"Default");  // a named preset: rates are carried
  panel.settings.video.bitrate = 12000;
  panel.settings.video.maxBitrate = 20000;
  panel.formats.SelectText(u".flv");
  // Both rates exceed the limit of .flv, so 12000 and 20000 each end at 9000.
  panel.OnCommand(kPanelFormatChosen);
  EXPECT_EQ(panel.settings.outputType, kOutputFlv);
  EXPECT_EQ(panel.settings.video.maxBitrate, 9000);
  EXPECT_EQ(panel.settings.video.bitrate, 9000);
  EXPECT_EQ(panel.presets.Text(), u"Custom");

  // Windows Media takes bit/s, at least 512000.
  panel.presets.SelectText(u"Default");
  panel.formats.SelectText(u".mpg");
  panel.OnCommand(kPanelFormatChosen);
  panel.settings.mpgAverageBitrate = panel.settings.mpgMaximumBitrate = 300;
  // Changing the format has just turned the preset into "Custom", under which no rates are
  // carried. A named preset must be selected again before the next switch.
  panel.presets.SelectText(u"Default");
  // Without a runtime the fill leaves .wmv out, so the test adds the entry itself.
  panel.formats.Add(u".wmv");
  panel.formats.SelectText(u".wmv");
  panel.OnCommand(kPanelFormatChosen);
  EXPECT_EQ(panel.settings.outputType, kOutputWindowsMedia);
  // 300 kbit/s is roughly 300000 bit/s, below the minimum, and is therefore raised to 512000.
  EXPECT_EQ(panel.settings.wmVideoBitrate, 512000);
  // Under "Custom" nothing is carried: MPEG comes back with the edited
  // values it was left with, which the switch away stored.
  panel.presets.SelectText(u"Custom");
  panel.formats.SelectText(u".mpg");
  panel.OnCommand(kPanelFormatChosen);
  EXPECT_EQ(panel.settings.mpgAverageBitrate, 300);
  EXPECT_EQ(panel.settings.mpgMaximumBitrate, 300);
}

TEST_F(FormatLists, ContentSizesGiveTheirAutoMatchEntries) {
  // Forcing 16:9 keeps the height of an upright picture, 1920 * 16 / 9 = 3413, but the width of a
  // 1440 x 1080 one, 1440 * 9 / 16 = 810. The "Max" entries shrink without enlarging: 1920 x 1080
  // becomes 1280 x 720 for SD and stays unchanged for 4K. RealMedia gets no content entry at this
  // size.
  const struct {
    int32_t w, h;
    bool kqhc;
    LOutputType type;
    std::vector<std::string> entries;
  } cases[] = {
      {1920, 1080, true, kOutputMp4,
       {"Auto Match Content - Max SD (1280 x 720)", "Auto Match Content - Max HD (1920 x 1080)",
        "Auto Match Content - Max 4K (1920 x 1080)", "Auto Match Content But Force 16:9 (1920 x 1080)"}},
      {1920, 1080, false, kOutputMp4,
       {"Auto Match Content (1920 x 1080)", "Auto Match Content But Force 16:9 (1920 x 1080)"}},
      {1080, 1920, false, kOutputMp4,
       {"Auto Match Content (1080 x 1920)", "Auto Match Content But Force 16:9 (3413 x 1920)"}},
      {1440, 1080, false, kOutputMp4,
       {"Auto Match Content (1440 x 1080)", "Auto Match Content But Force 16:9 (1440 x 810)"}},
      {3840, 2160, false, kOutputRealMedia, {}},
  };
  for (const auto& c : cases) {
    Switches(c.kqhc, false);
    LExportContentInfo content;
    content.width = c.w;
    content.height = c.h;
    content.frameRate = 25;
    LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", &content, &state_);
    panel.settings.outputType = c.type;
    // Without fixed lists, what remains are the content's entries and the closing "Custom", which
    // is removed before comparing.
    panel.FillSizeAndRateLists(nullptr, nullptr);
    std::vector<std::string> shown = Texts(panel.resolutions);
    shown.pop_back();  // "Custom"
    EXPECT_EQ(shown, c.entries) << c.w << "x" << c.h;
  }
}

TEST_F(FormatLists, ContentRateGivesTheSmartMaximumOrTheAutoMatchEntry) {
  // The smart maximum is one and a half times the rate, rounded: 29.97 gives 44.96 and so 45, 25
  // gives 37.5 and so 38. For 60 the result stays at 60 instead of reaching 90.
  EXPECT_EQ(SmartMaxFrameRate(29.97), 45);
  EXPECT_EQ(SmartMaxFrameRate(25), 38);
  EXPECT_EQ(SmartMaxFrameRate(24), 36);
  EXPECT_EQ(SmartMaxFrameRate(60), 60);
  const struct {
    LOutputType type;
    const char16_t* entry;
  } cases[] = {{kOutputMp4, u"Variable (Smart Max 36fps)"}, {kOutputAvi, u"Auto Match Content (23.976fps)"}};
  for (const auto& c : cases) {
    LExportContentInfo content;
    content.frameRate = 23.976;
    LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", &content, &state_);
    panel.settings.outputType = c.type;
    const std::vector<std::u16string> rates = FrameRateEntries(LFrameRateList::kDefault);
    panel.FillSizeAndRateLists(nullptr, &rates);
    // The content's entry stands next to last, just before "Custom". MP4 gets the variable
    // maximum, 23.976 * 1.5 = 35.96 and so 36, whereas AVI gets the exact rate.
    EXPECT_EQ(panel.frameRates.entries[panel.frameRates.Count() - 2].text, c.entry);
    EXPECT_EQ(panel.frameRates.entries.back().text, u"Custom");
  }
}

TEST_F(FormatLists, CustomSizesAreRememberedMostRecentFirst) {
  LFormatPanelModel panel(LPanelVariant::kComputer, u"ComputerPresets", nullptr, &state_);
  const std::vector<std::u16string> sizes = ResolutionEntries(LResolutionList::kDefault);
  panel.FillSizeAndRateLists(&sizes, nullptr);
  // Six sizes go into five places, each new one at the front, so 100 x 50 is the one that drops
  // out.
  for (int32_t i = 1; i <= 6; ++i) panel.AddCustomResolution(100 * i, 50 * i);
  const LCustomSizes kept = ReadCustomSizes();
  EXPECT_EQ(kept[0], (LCustomSize{600, 300}));
  EXPECT_EQ(kept[4], (LCustomSize{200, 100})) << "the sixth size pushes the oldest out";
  EXPECT_EQ(panel.resolutions.Text(), u"600 x 300");
  // An entry already remembered is selected, nothing rewritten.
  WriteSettingInt(u"ExportDialog", u"CustomWidth5", 200);
  panel.AddCustomResolution(400, 200);
  EXPECT_EQ(panel.resolutions.Text(), u"400 x 200");
  // 400 x 200 stands third and stays there; using a remembered size again does not move it to the
  // front.
  EXPECT_EQ(ReadCustomSizes(), kept);
  EXPECT_EQ(panel.resolutions.entries.back().text, u"Custom");
}

TEST_F(FormatLists, The360PageShowsOnlyTwoToOneSizesAndPutsTheOthersBackOnClose) {
  // Two of the sizes are 2:1 and two are not; 0 x 0 is an empty place.
  const LCustomSizes remembered = {{{1000, 500}, {800, 600}, {700, 500}, {1920, 960}, {0, 0}}};
  WriteCustomSizes(remembered);
  {
    LFormatPanelModel panel(LPanelVariant::k360, u"360Presets", nullptr, &state_);
    panel.FillAllLists();
    std::vector<std::string> custom;
    for (const LPanelEntry& e : panel.resolutions.entries)
      if (e.tag == 1) custom.push_back(U8(e.text));
    EXPECT_EQ(custom, (std::vector<std::string>{"1000 x 500", "1920 x 960"}));
    EXPECT_EQ(Texts(panel.formats), std::vector<std::string>{".mp4"});
    EXPECT_EQ(ReadCustomSizes(), remembered) << "the store is left alone while the page is open";
  }
  // On destruction the 2:1 sizes move to the front and the others follow, both groups in their
  // former order, with the empty place last.
  const LCustomSizes after = {{{1000, 500}, {1920, 960}, {800, 600}, {700, 500}, {0, 0}}};
  EXPECT_EQ(ReadCustomSizes(), after);
  // Five 2:1 sizes stay as they are.
  const LCustomSizes all = {{{200, 100}, {400, 200}, {600, 300}, {800, 400}, {1000, 500}}};
  WriteCustomSizes(all);
  { LFormatPanelModel panel(LPanelVariant::k360, u"360Presets", nullptr, &state_); }
  EXPECT_EQ(ReadCustomSizes(), all);
}

TEST_F(FormatLists, EntryTextsReadBackAsSizesAndRates) {
  int32_t w = 0, h = 0;
  EXPECT_TRUE(ReadResolutionText(u"854 x 480 - 480p", &w, &h));
  EXPECT_EQ(w, 854);
  // The "16:9" earlier in the text must not be mistaken for the size.
  EXPECT_TRUE(ReadResolutionText(u"Auto Match Content But Force 16:9 (3413 x 1920)", &w, &h));
  EXPECT_EQ(w, 3413);
  EXPECT_FALSE(ReadResolutionText(u"Custom", &w, &h));
  EXPECT_FALSE(ReadResolutionText(u"99999999999 x 5", &w, &h)) << "out of range, not wrapped";
  const struct {
    const char16_t* text;
    LRateKind kind;
    double rate;
  } rates[] = {
      {u"Constant 29.97fps [TV NTSC]", LRateKind::kConstant, 29.97},
      {u"Variable Frame Rate (Max 48fps)", LRateKind::kVariable, 48},
      {u"Variable (Smart Max 38fps)", LRateKind::kVariable, 38},
      {u"Auto Match Content (23.976fps)", LRateKind::kConstant, 23.976},
      {u"29.97 NTSC - DV", LRateKind::kPlain, 29.97},
      {u"Custom", LRateKind::kNone, 0},
      {u"Constant 1e999fps", LRateKind::kNone, 0},
  };
  // The auto match entry counts as a constant rate, and a bare number is a kind of its own. 1e999
  // is too large for a double and must be rejected, not read as infinity.
  for (const auto& c : rates) {
    double rate = 0;
    EXPECT_EQ(ReadFrameRateText(c.text, &rate), c.kind) << U8(c.text);
    // Where no rate was recognised, the output value is not checked.
    if (c.kind != LRateKind::kNone) {
      EXPECT_DOUBLE_EQ(rate, c.rate);
    }
  }
}

}  // namespace
