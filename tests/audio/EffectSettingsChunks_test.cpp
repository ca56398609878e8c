// The built-in effects' settings in chunk files: what each effect writes,
// what it reads back (older tags and the positional form included), the
// conversions between stored gains and level bytes, and the clamping of
// values from project files.
#include "audio/EffectSettingsChunks.h"

#include <cmath>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "audio/AudioEffect.h"
#include "base/files/BufferedFile.h"
#include "base/formats/SdfReader.h"
#include "base/formats/SdfWriter.h"

namespace {

constexpr uint32_t kKind = 78;
constexpr uint16_t kEffectChunk = 0x10;

// An effect that keeps its fields in the settings record, as the effect
// classes do through the table.
class LTableEffect : public LAudioEffect {
 public:
  explicit LTableEffect(const char16_t* name) : name(name) {}
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override { *out = source; }
  void Save(LSdfWriter* writer) override {
    LAudioEffect::Save(writer);
    SaveEffectSettings(name, settings, writer);
  }
  void LoadLegacy(LSdfChildIterator* items) override { LoadEffectSettingsOrdered(name, &settings, items); }
  const char16_t* name;
  LEffectSettings settings;

 protected:
  bool ReadParamItem(LSdfChildIterator* item) override { return ReadEffectSettingItem(name, &settings, item); }
};

class EffectChunks : public ::testing::Test {
 protected:
  void Write(const std::function<void(LSdfWriter*)>& fill) {
    LFileHandle file = PlatformCreateFile(folder_.Path("fx.lsdf").c_str(), kFileAccessRead | kFileAccessWrite,
                                          kFileShareRead, kFileCreateAlways);
    ASSERT_NE(file, kInvalidFileHandle);
    LSdfWriter writer(file);
    ASSERT_TRUE(SdfBeginFile(&writer, kKind));
    writer.BeginChunk(kEffectChunk, kSdfContainer, -1);
    fill(&writer);
    writer.EndChunk();
    ASSERT_TRUE(SdfWriterFinish(&writer));
    PlatformCloseFile(file);
  }
  // The tagged form, or with `ordered` the positional one from the first
  // child of the effect's chunk.
  void Load(LAudioEffect* effect, bool ordered = false) {
    LBufferedFile file;
    ASSERT_TRUE(file.Open(folder_.Path("fx.lsdf").c_str(), 0));
    LSdfReader reader(&file);
    ASSERT_TRUE(reader.Open(kKind));
    LSdfChildIterator root(&reader, reader.root);
    ASSERT_TRUE(SdfChildValid(&root));
    if (ordered) {
      LSdfChildIterator items(&reader, root.child);
      effect->LoadLegacy(&items);
    } else {
      effect->Load(&reader, root.child);
    }
  }
  // The tags written into the effect's chunk, in order.
  std::vector<uint16_t> Tags() {
    LBufferedFile file;
    EXPECT_TRUE(file.Open(folder_.Path("fx.lsdf").c_str(), 0));
    LSdfReader reader(&file);
    EXPECT_TRUE(reader.Open(kKind));
    LSdfChildIterator root(&reader, reader.root);
    std::vector<uint16_t> tags;
    for (LSdfChildIterator item(&reader, root.child); SdfChildValid(&item); reader.NextChild(&item)) {
      tags.push_back(item.child.tag);
      SdfSkipItem(&item);
    }
    return tags;
  }
  ScratchFolder folder_;
};

TEST_F(EffectChunks, EachEffectWritesItsChunksAfterTheBaseChunk) {
  struct {
    const char16_t* name;
    std::vector<uint16_t> tags;
  } cases[] = {
      {u"Distortion", {0x1000, 0x2000, 0x2002}},
      {u"High Pass", {0x1000, 0x2000}},
      {u"Telephone", {0x1000}},
      {u"AM Radio", {0x1000}},
      {u"Compressor", {0x1000, 0x2004, 0x2001, 0x2002, 0x2006, 0x2005}},
      {u"Reverb", {0x1000, 0x2001, 0x2002, 0x2005, 0x2006}},
      {u"Echo", {0x1000, 0x2001, 0x2002, 0x2003}},
      {u"Flanger", {0x1000, 0x2000, 0x2001, 0x2002, 0x2003}},
      {u"Tremolo", {0x1000, 0x2001, 0x2002}},
      {u"Wah-Wah", {0x1000, 0x2001, 0x2002, 0x2003, 0x2004}},
      {u"Amplify", {0x1000, 0x2001}},
  };
  for (const auto& c : cases) {
    LTableEffect effect(c.name);
    Write([&](LSdfWriter* w) { effect.Save(w); });
    EXPECT_EQ(Tags(), c.tags) << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
  }
}

TEST_F(EffectChunks, RoundTripsAndOlderForms) {
  // Echo: a time past 32 bits survives through 0x2003, while 0x2002 keeps
  // only its low 32 bits.
  LTableEffect echo(u"Echo");
  echo.settings.value[kSettingTime] = 5000000000.0;
  echo.settings.value[kSettingGain] = 40;
  Write([&](LSdfWriter* w) { echo.Save(w); });
  LTableEffect echoBack(u"Echo");
  Load(&echoBack);
  EXPECT_EQ(echoBack.settings.value[kSettingTime], 5000000000.0);
  EXPECT_EQ(echoBack.settings.value[kSettingGain], 40);
  Write([&](LSdfWriter* w) { SdfWriteInt(w, 0x2002, static_cast<int32_t>(5000000000LL & 0xFFFFFFFF)); });
  LTableEffect lowOnly(u"Echo");
  Load(&lowOnly);
  EXPECT_EQ(lowOnly.settings.value[kSettingTime], static_cast<int32_t>(5000000000LL & 0xFFFFFFFF));

  // Distortion: the older 2^-17 level.
  Write([](LSdfWriter* w) { SdfWriteInt(w, 0x2001, 13107); });
  LTableEffect distortion(u"Distortion");
  Load(&distortion);
  EXPECT_NEAR(distortion.settings.value[kSettingLevelGain], 0.0999985, 1e-7);

  // Compressor thresholds from gains; -20 saves the gain 0.1.
  struct {
    float gain;
    double level;
  } gains[] = {{0.1f, -20}, {0.0f, -127}, {1000000.0f, 120}, {10000000.0f, 127}, {-3.0f, -127}};
  for (const auto& g : gains) {
    Write([&](LSdfWriter* w) { w->WriteFloat(0x2004, g.gain); });
    LTableEffect compressor(u"Compressor");
    Load(&compressor);
    EXPECT_EQ(compressor.settings.value[kSettingThreshold], g.level) << g.gain;
  }
  LTableEffect compressor(u"Compressor");
  compressor.settings.value[kSettingThreshold] = -20;
  Write([&](LSdfWriter* w) { compressor.Save(w); });
  LTableEffect compressorBack(u"Compressor");
  Load(&compressorBack);
  EXPECT_EQ(compressorBack.settings.value[kSettingThreshold], -20);

  // Reverb: 1.0 in fixed 2^-24 is 0 dB.
  Write([](LSdfWriter* w) { SdfWriteInt(w, 0x2003, 16777216); });
  LTableEffect reverb(u"Reverb");
  Load(&reverb);
  EXPECT_EQ(reverb.settings.value[kSettingWet], 0);

  // An unknown tag is skipped, and the effect without settings is unchanged
  // by any chunk.
  Write([](LSdfWriter* w) {
    SdfWriteInt(w, 0x2007, 99);
    SdfWriteInt(w, 0x2001, 12);
  });
  LTableEffect tremolo(u"Tremolo"), telephone(u"Telephone");
  tremolo.settings.value[kSettingModFrequency] = 3;
  Load(&tremolo);
  Load(&telephone);
  EXPECT_EQ(tremolo.settings.value[kSettingModFrequency], 3) << "an integer where a float belongs is skipped";
  for (double v : telephone.settings.value) EXPECT_EQ(v, 0.0);
}

TEST_F(EffectChunks, ThePositionalFormReadsValuesInOrder) {
  Write([](LSdfWriter* w) {
    w->WriteFloat(0x2000, 0.5f);   // Threshold gain: −6 dB
    w->WriteFloat(0x2000, 0.7f);   // Ratio
    SdfWriteInt(w, 0x2000, 30);    // Attack
    w->WriteFloat(0x2000, 0.25f);  // Limit gain: −12 dB
  });
  LTableEffect compressor(u"Compressor");
  Load(&compressor, true);
  EXPECT_EQ(compressor.settings.value[kSettingThreshold], -6);
  EXPECT_NEAR(compressor.settings.value[kSettingRatio], 0.7, 1e-7);
  EXPECT_EQ(compressor.settings.value[kSettingAttack], 30);
  EXPECT_EQ(compressor.settings.value[kSettingLimit], -12);
  // Reverb's wet and dry are integers taken as linear gains.
  Write([](LSdfWriter* w) {
    SdfWriteInt(w, 1, 1500);
    SdfWriteInt(w, 2, 50);
    SdfWriteInt(w, 3, 1);
    SdfWriteInt(w, 4, 0);
  });
  LTableEffect reverb(u"Reverb");
  Load(&reverb, true);
  EXPECT_EQ(reverb.settings.value[kSettingDecay], 1500);
  EXPECT_EQ(reverb.settings.value[kSettingWet], 0);
  EXPECT_EQ(reverb.settings.value[kSettingDry], -127);
}

TEST(EffectSettings, ValuesFromFilesAreClampedToTheirRanges) {
  LEffectSettings echo;
  echo.value[kSettingTime] = 5000000000.0;
  echo.value[kSettingGain] = NAN;
  ClampEffectSettings(u"Echo", &echo);
  EXPECT_EQ(echo.value[kSettingTime], 4000);
  EXPECT_EQ(echo.value[kSettingGain], 1);
  LEffectSettings distortion;
  distortion.value[kSettingDegree] = INFINITY;
  distortion.value[kSettingLevelGain] = NAN;
  ClampEffectSettings(u"Distortion", &distortion);
  EXPECT_EQ(distortion.value[kSettingDegree], 1);
  EXPECT_GT(distortion.value[kSettingLevelGain], 0.0);
  EXPECT_EQ(GainToLevelByte(NAN), -127);
  EXPECT_EQ(LevelByteToGain(-127), 0.0f);
  EXPECT_NEAR(LevelByteToGain(-20), 0.1f, 1e-7);
}

}  // namespace

namespace {

// A holder standing in for the plug-in host: one value in its own chunk.
class LHolderDouble : public LPluginSettingsHolder {
 public:
  void SaveSettings(LSdfWriter* writer) override { SdfWriteInt(writer, 0x2001, program); }
  void LoadSettings(LSdfReader* reader, const LSdfChunk& chunk) override {
    for (LSdfChildIterator item(reader, chunk); SdfChildValid(&item); reader->NextChild(&item))
      if (!(item.child.tag == 0x2001 && SdfReadInt32Value(&item, &program))) SdfSkipItem(&item);
  }
  int32_t program = 0;
};

class LPluginDouble : public LAudioEffect {
 public:
  void CreateProcessor(LAudioSourceRef* out, const LAudioSourceRef& source) override { *out = source; }
  void Save(LSdfWriter* writer) override {
    SavePluginEffectWrapping(this, &holder, writer);
    SdfWriteInt(writer, 0x2002, own);
  }
  // The wrapping's chunk 0x1000 is not the base chunk: the plug-in effect
  // walks its own chunks.
  void Load(LSdfReader* reader, const LSdfChunk& chunk) override {
    for (LSdfChildIterator item(reader, chunk); SdfChildValid(&item); reader->NextChild(&item)) {
      if (LoadPluginEffectWrapping(this, &holder, &item)) continue;
      if (item.child.tag == 0x2002 && ReadInt32Item(&item, &own)) continue;
      SdfSkipItem(&item);
    }
  }
  LHolderDouble holder;
  int32_t own = 0;
};

TEST_F(EffectChunks, ThePluginEffectWrapsItsBaseAndTheHoldersChunk) {
  LPluginDouble plugin;
  plugin.headerFlag = true;
  plugin.headerValue = 42;
  plugin.holder.program = 7;
  plugin.own = 9;
  Write([&](LSdfWriter* w) { plugin.Save(w); });
  EXPECT_EQ(Tags(), (std::vector<uint16_t>{0x1000, 0x2002}));
  LPluginDouble back;
  Load(&back);
  EXPECT_TRUE(back.headerFlag);
  EXPECT_EQ(back.headerValue, 42);
  EXPECT_EQ(back.holder.program, 7);
  EXPECT_EQ(back.own, 9);
}

}  // namespace
