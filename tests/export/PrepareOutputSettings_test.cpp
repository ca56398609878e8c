// The configuration that carries the full output settings: its project
// lines read back whole, copies keep the block, and the settings and video
// format an export writes with follow the destination.
#include <gtest/gtest.h>

#include <memory>

#include "SettingsFixture.h"
#include "base/text/Strings.h"
#include "export/settings/BuiltInPresets.h"
#include "export/settings/SettingsExportConfig.h"
#include "frame/PixelFormat.h"
#include "frame/VideoFormat.h"

namespace {

// Takes a settings configuration through its text form, its copy and its factory, then through
// PrepareOutputSettings, which fills a settings block and a video format from it. Both tests begin
// with RegisterSettingsStore, before they build a configuration. The second one runs a table of
// destinations, then a computer file whose size comes from a named preset.
class OutputSettingsConfig : public ExportSettingsStore {};

TEST_F(OutputSettingsConfig, LinesReadBackWithTheWholeBlock) {
  RegisterSettingsStore();
  LSettingsExportConfig written;
  written.settings.outputType = kOutputMkv;
  written.settings.width = 1000;
  written.settings.height = 500;
  written.settings.resizeType = 2;
  LStringA text;
  written.WriteLines(&text);
  const std::string lines = text.c_str();
  // WriteLines gives one text while ReadLines takes two, so the text is cut at its first newline
  // and the newline itself is dropped.
  const size_t split = lines.find('\n');
  ASSERT_NE(split, std::string::npos);
  LSettingsExportConfig read;
  read.ReadLines(lines.substr(0, split).c_str(), lines.substr(split + 1).c_str());
  EXPECT_EQ(read.settings.outputType, kOutputMkv);
  EXPECT_EQ(read.settings.width, 1000);
  EXPECT_EQ(read.GetResizeType(), 2);
  EXPECT_EQ(read.settings.sectionName[0], u'V') << "the block keeps its section";

  LSettingsExportConfig copy;
  copy.CopyFrom(written);
  EXPECT_EQ(copy.settings.height, 500);
  SetExportConfigFactory(&NewSettingsExportConfig);
  std::unique_ptr<LExportConfig> made(CreateExportConfig());
  // The factory is shared state outside the test. It is cleared before the next assertion, which
  // could leave the test early and let later tests inherit it.
  SetExportConfigFactory(nullptr);
  ASSERT_NE(ExportConfigSettings(made.get()), nullptr);
  // A made configuration starts with its own block: kOutputNone here, not the MKV set in the first
  // one.
  EXPECT_EQ(ExportConfigSettings(made.get())->outputType, kOutputNone);
}

TEST_F(OutputSettingsConfig, DestinationsGiveTheirFormats) {
  RegisterSettingsStore();
  // The case at the end names the preset 720p, so the presets are written first.
  ASSERT_TRUE(WriteBuiltInExportPresets(u"ComputerPresets"));
  const struct {
    int32_t type;
    bool ntsc, wide;
    LOutputType blockType;
    int32_t pixel, width, height;
    double rate;
    bool variable;
  } cases[] = {
      {0, false, true, kOutputNone, kPixelI420, 1024, 576, 25.0, false},
      {0, true, false, kOutputNone, kPixelI420, 640, 480, 30000.0 / 1001.0, false},
      {10, false, false, kOutputNone, kPixelI420, 1920, 1080, 24000.0 / 1001.0, false},
      {4, false, false, kOutputNone, kPixelBgra32, 320, 240, 30.0, true},
      {4, false, false, kOutputGif, kPixelBgra32, 320, 240, 30.0, true},
  };
  for (const auto& c : cases) {
    LSettingsExportConfig config;
    config.Type = c.type;
    config.Disc_DVD_NTSC = c.ntsc;
    config.Disc_DVD_Widescreen = c.wide;
    config.ImageSequence_Width = 320;
    config.ImageSequence_Height = 240;
    config.ImageSequence_Format = 0;
    config.settings.outputType = c.blockType;
    // The block starts as kOutputNone, so the kOutputDvd expected for type 0 can only come from
    // the call.
    LExportSettings settings(kOutputNone, u"VideoOutput");
    LVideoFormat format;
    PrepareOutputSettings(config, &settings, &format);
    EXPECT_EQ(format.image.format, c.pixel) << c.type;
    EXPECT_EQ(format.image.width, c.width) << c.type;
    EXPECT_EQ(format.image.height, c.height) << c.type;
    EXPECT_EQ(format.variableRate != 0, c.variable) << c.type;
    // With a variable rate the expected 30.0 is an upper limit and is read from upperRate.
    EXPECT_DOUBLE_EQ(c.variable ? format.upperRate : format.frameRate, c.rate) << c.type;
    if (c.type == 0) {
      EXPECT_EQ(settings.outputType, kOutputDvd);
      EXPECT_EQ(settings.vobPal, !c.ntsc);
    }
  }
  // A computer file takes the size and rate of its preset.
  LSettingsExportConfig config;
  CopyMaxPathW(config.Computer_Preset, u"720p");
  LExportSettings settings(kOutputNone, u"VideoOutput");
  LVideoFormat format;
  PrepareOutputSettings(config, &settings, &format);
  EXPECT_EQ(format.image.width, 1280);
  EXPECT_EQ(format.image.height, 720);
}

}  // namespace
