// The panel variants: which resolutions and frame rates each page offers
// for a format, and the stereoscopic page's own list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PanelFixture.h"
#include "exportui/FormatPanelModel.h"

namespace {

// Turns each entry's text into UTF-8, in list order, so a failed comparison prints readable
// strings.
std::vector<std::string> Texts(const LPanelList& list) {
  std::vector<std::string> out;
  for (const LPanelEntry& e : list.entries) out.push_back(U8(e.text));
  return out;
}

class FormatVariants : public PanelStore {};

TEST_F(FormatVariants, EachPageOffersItsRatesAndDvEverywhereBut360) {
  LExportContentInfo content;
  content.frameRate = 29.97;
  // Each row holds the full expected list, so order and count are checked along with the wording.
  // Of these rows only the computer one turns the content's 29.97 into an entry of its own,
  // written with three decimals as 29.970fps.
  const struct {
    LPanelVariant variant;
    LOutputType type;
    std::vector<std::string> rates;
  } cases[] = {
      {LPanelVariant::kPortable, kOutputMp4,
       {"Constant 29.97fps [NTSC / PSP]", "Constant 59.94fps [NTSC-HD]", "Variable (Smart Max 45fps)", "Custom"}},
      {LPanelVariant::kComputer, kOutputMpeg,
       {"Constant 15fps", "Constant 24fps [Film]", "Constant 25fps [TV PAL]", "Constant 29.97fps [TV NTSC]",
        "Constant 30fps", "Constant 48fps", "Constant 50fps", "Constant 60fps", "Auto Match Content (29.970fps)",
        "Custom"}},
      {LPanelVariant::kPortable, kOutputDv, {"29.97 NTSC - DV", "25.00 PAL - DV"}},
      {LPanelVariant::kStereoscopic, kOutputDv, {"29.97 NTSC - DV", "25.00 PAL - DV"}},
  };
  for (const auto& c : cases) {
    LFormatPanelModel panel(c.variant, u"PortablePresets", &content, &state_);
    // The type goes straight into the settings and the lists are filled by hand. Init is not
    // called here, so the lists compared below come from this one fill.
    panel.settings.outputType = c.type;
    panel.FillResolutionAndRateLists();
    EXPECT_EQ(Texts(panel.frameRates), c.rates) << static_cast<int>(c.variant) << " " << c.type;
    // The portable lists and the DV lists select their first rate; the
    // computer page leaves the choice to the preset.
    EXPECT_EQ(panel.frameRates.selected, c.variant == LPanelVariant::kComputer ? -1 : 0);
    if (c.type == kOutputDv)
      EXPECT_EQ(Texts(panel.resolutions), (std::vector<std::string>{"720 x 480 NTSC - DV", "720 x 576 PAL - DV"}));
  }
  // The 360 page keeps its own lists for DV too, and adds the 2:1 content size.
  content.width = 1920;
  // The entry expected below is twice as wide as the content is high: 1080 gives 2160 x 1080, and
  // the width of 1920 does not appear in it.
  content.height = 1080;
  LFormatPanelModel panel(LPanelVariant::k360, u"360Presets", &content, &state_);
  panel.settings.outputType = kOutputDv;
  panel.FillResolutionAndRateLists();
  // This has to stop the test on failure, because entry 5 is indexed next.
  ASSERT_GE(panel.resolutions.Count(), 7);
  EXPECT_EQ(panel.resolutions.entries[5].text, u"Auto Match Content (2160 x 1080)");
  EXPECT_EQ(panel.resolutions.entries[5].tag, 2);
  EXPECT_EQ(panel.resolutions.entries.back().text, u"Custom");
}

TEST_F(FormatVariants, StereoscopicListSurvivesAFormatChangeAndGivesItsTag) {
  state_.Type = 6;
  // The stored format is a tag and not a row number: 7 has to bring up the Red-Cyan entry in a
  // list of just six.
  state_.Stereoscopic_StereoFormat = 7;
  LFormatPanelModel panel(LPanelVariant::kStereoscopic, u"StereoscopicPresets", nullptr, &state_);
  panel.Init();
  EXPECT_EQ(panel.stereo.Count(), 6);
  EXPECT_EQ(panel.stereo.Text(), u"Anaglyph Image, Red-Cyan");
  panel.stereo.selected = 3;
  panel.formats.SelectText(u".avi");
  panel.OnCommand(kPanelFormatChosen);
  panel.RefillListsExceptPresets();
  EXPECT_EQ(panel.stereo.selected, 3) << "the choice is kept";
  panel.convertTo3D = true;
  // Writes the page's choice back to the state. Row 3 is stored as 4, again a tag and not the
  // index, and the 3D switch set just before goes with it.
  panel.GetStereoChoice();
  EXPECT_EQ(state_.Stereoscopic_StereoFormat, 4);
  EXPECT_TRUE(state_.Stereoscopic_ConvertTo3D);
}

}  // namespace
