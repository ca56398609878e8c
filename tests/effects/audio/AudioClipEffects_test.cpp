// The audio clip effects: gain and pan curves from keys, nested and flat
// parameter strings with their clamps, the factory's gaps and names, and
// the processors each effect builds over a clip's sound.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "EffectTestSupport.h"
#include "../../audio/MemoryStreams.h"
#include "audio/effects/GainFilters.h"
#include "audio/effects/PanWeighting.h"
#include "effects/EffectTypes.h"
#include "effects/SpeedRampEffect.h"
#include "effects/audio/AudioClipEffects.h"

namespace {

// Follows the audio clip effects from parameter text and keys to the sound they give out.
// MakeAudio registers the effects before asking the factory for one, an order the tests that call
// Make directly have to keep themselves. Parameter tests read values back by index or as text,
// while processor tests feed a generated source into an effect's node and look at format and
// samples.
EffectPtr MakeAudio(int32_t typeId) {
  RegisterAudioClipEffects();
  return Make(typeId);
}

// NaN equals nothing, itself included, so a missing parameter fails the comparison.
double ValueOf(const LEffect& effect, int32_t index) {
  const auto* p = dynamic_cast<const LEffectParam*>(effect.GetParam(index));
  return p ? p->value : std::nan("");
}

TEST(AudioClipEffects, AnAmplifyWithoutKeysGivesTwoEqualPointsOverTheRange) {
  EffectPtr amplify = MakeAudio(1001);
  ASSERT_NE(amplify, nullptr);
  std::vector<LGainPoint> points;
  // The range is given as start and end, so the closing point lies at 10000 - 1. An offset of 0
  // stands for the unchanged 100.
  BuildGainCurve(*dynamic_cast<const LEffectParam*>(amplify->GetParam(0)), 0, 10000, &points);
  ASSERT_EQ(points.size(), 2u);
  EXPECT_EQ(points[0].offset, 0.0);
  EXPECT_EQ(points[0].position, 0);
  EXPECT_EQ(points[1].offset, 0.0);
  EXPECT_EQ(points[1].position, 9999);
}

TEST(AudioClipEffects, KeysAtTheEndsAddNoPointsAndKeysOnOneMillisecondMoveApart) {
  LEffectParam param(1000, 100, 100, 0, 400);
  param.SetValueAt(0.0, 200);
  // Over the 1000 ms from 1000 to 2000 this is 0.01 ms, the same millisecond as the key before it.
  param.SetValueAt(0.00001, 50);
  param.SetValueAt(1.0, 0);
  std::vector<LGainPoint> points;
  BuildGainCurve(param, 1000, 2000, &points);
  ASSERT_EQ(points.size(), 4u);  // the first key at the start, then each key after the last
  // The start point and the first key share 1000, so the key moves to 1001 and the second key to
  // 1002. Offsets are value / 100 - 1: 50 gives -0.5 and 0 gives -1.
  EXPECT_EQ(points[0].position, 1000);
  EXPECT_EQ(points[1].position, 1001);
  EXPECT_EQ(points[2].position, 1002);
  EXPECT_DOUBLE_EQ(points[2].offset, -0.5);
  EXPECT_EQ(points[3].position, 2000);
  EXPECT_DOUBLE_EQ(points[3].offset, -1.0);
}

TEST(AudioClipEffects, NestedStringsKeepMissingValuesAndClampToTheRange) {
  EffectPtr amplify = MakeAudio(1001);
  amplify->ReadParams("amplify=");
  EXPECT_EQ(ValueOf(*amplify, 0), 100);
  // %3D is an encoded =, so the inner text is value=900, which is cut to the upper limit of 400.
  amplify->ReadParams("amplify=value%3D900");
  EXPECT_EQ(ValueOf(*amplify, 0), 400);
  EffectPtr echo = MakeAudio(1005);
  echo->ReadParams("time=value%3D5000");
  EXPECT_EQ(ValueOf(*echo, 1), 2999);
  // Clone hands over ownership of a raw pointer, which EffectPtr takes here.
  EffectPtr copy(echo->Clone());
  EXPECT_TRUE(copy->Equals(*echo));
  EXPECT_EQ(Text(*copy), Text(*echo));
}

TEST(AudioClipEffects, FlatStringsResetMissingKeysAndClampWhatFilesGive) {
  EffectPtr gate = MakeAudio(1020);
  gate->ReadParams("hld=100&rls=-5&atk=2&atn=-60");
  // rls is raised from -5 to 0, and thr, missing in the text, goes to -30. The text is written in
  // a fixed order, whatever was read.
  EXPECT_EQ(Text(*gate), "hld=100&rls=0&atk=2&thr=-30&atn=-60");
  EffectPtr phaser = MakeAudio(1021);
  phaser->ReadParams("gn=40.000000");
  EXPECT_EQ(Text(*phaser), "gn=40.000000&del=5");
  phaser->ReadParams("gn=40&del=50");
  EXPECT_EQ(Text(*phaser), "gn=40.000000&del=10");
  EffectPtr vibrato = MakeAudio(1026);
  vibrato->ReadParams("dpst=0.5&fhz=0");
  EXPECT_EQ(Text(*vibrato), "dpst=0.500000&fhz=1.000000");
  vibrato->ReadParams("dpst=nan&fhz=inf");
  EXPECT_EQ(Text(*vibrato), "dpst=0.500000&fhz=1.000000");  // refused: unchanged
  EffectPtr wah = MakeAudio(1027);
  EXPECT_EQ(Text(*wah), "res=80.000000&dp=100.000000&cfhz=500&wfhz=5.000000");
  EXPECT_EQ(wah->GetParamCount(), 3);
  EXPECT_TRUE(wah->HasKeyframes());
  EXPECT_FALSE(MakeAudio(1002)->HasKeyframes());
}

TEST(AudioClipEffects, TheFactoryMakesNothingForTheNamedIdsWithoutAClass) {
  RegisterAudioClipEffects();
  for (int32_t id : {1015, 1016, 1023}) EXPECT_EQ(Make(id), nullptr) << id;
  EXPECT_EQ(std::u16string(GetEffectName(1015)), u"Revoice");
  for (int32_t id = 1001; id <= 1028; ++id) {
    if (id == 1015 || id == 1016 || id == 1023) continue;
    EffectPtr e = Make(id);
    ASSERT_NE(e, nullptr) << id;
    LAudioSourceRef out;
    // The input is empty, so every effect has to give out a source even with nothing to process.
    e->CreateAudioNode(out, LAudioSourceRef(), 0, 1000);
    EXPECT_TRUE(out) << id;  // never empty
  }
}

TEST(AudioClipEffects, EachEffectBuildsItsProcessorInTheInputsFormat) {
  for (int32_t id : {1001, 1002, 1003, 1004, 1005, 1006, 1007, 1008, 1011, 1012, 1014, 1019, 1020, 1021, 1025,
                     1026, 1027}) {
    EffectPtr e = MakeAudio(id);
    // One channel at 22050 shows a processor that assumes stereo or another rate. 30000 frames
    // last about 1.36 s, longer than the clip.
    auto source = LAudioSourceRef(new LFunctionSource(22050, 1, 30000, [](int64_t f, int) {
      return static_cast<float>(0.3 * std::sin(f * 0.05));
    }));
    LAudioSourceRef out;
    e->CreateAudioNode(out, source, 0, 1000);
    ASSERT_TRUE(out) << id;
    EXPECT_EQ(out->sampleRate, 22050) << id;
    EXPECT_EQ(out->channels, 1) << id;
    std::vector<float> samples = ReadAll(out.get(), 3000);
    for (float v : samples) ASSERT_TRUE(std::isfinite(v)) << id;
  }
}

TEST(AudioClipEffects, ThePanEffectPansStereoMakesMonoStereoAndLeavesWideStreams) {
  RegisterAudioClipEffects();
  EffectPtr pan = Make(kEffectTypePan);
  dynamic_cast<LEffectParam*>(pan.get())->value = -50;  // half to the left
  auto stereo = LAudioSourceRef(new LFunctionSource(44100, 2, 44100, [](int64_t, int) { return 0.5f; }));
  LAudioSourceRef out;
  ASSERT_TRUE(BuildAudioClipNode(out, stereo, *pan, 0, 1000));
  std::vector<float> samples = ReadAll(out.get(), 1000);
  // Samples are interleaved, so 500 * 2 is frame 500's left side and the next one its right.
  // Panning left keeps the left at full level and brings the right down to about half.
  EXPECT_FLOAT_EQ(samples[500 * 2], 0.5f);
  EXPECT_NEAR(20 * std::log10(samples[500 * 2 + 1] / 0.5), -5.99, 0.01);
  auto mono = LAudioSourceRef(new LFunctionSource(44100, 1, 100, [](int64_t, int) { return 0.5f; }));
  ASSERT_TRUE(BuildAudioClipNode(out, mono, *pan, 0, 1000));
  EXPECT_EQ(out->channels, 2);
  auto wide = LAudioSourceRef(new LFunctionSource(44100, 10, 100, [](int64_t, int) { return 0.5f; }));
  ASSERT_TRUE(BuildAudioClipNode(out, wide, *pan, 0, 1000));
  // Ten channels cannot be panned: the build still succeeds, but hands back the very same source.
  EXPECT_EQ(out.get(), wide.get());
}

TEST(AudioClipEffects, RatioIndicesGiveTheirSlopes) {
  EXPECT_EQ(CompressorRatioSlope(0), 0.0);
  // Index 6 is the last with a slope, and 7 falls back to 0. The slope at 1 is compared exactly,
  // so 1.0 / 3 in place of 0.333333 would fail.
  EXPECT_EQ(CompressorRatioSlope(6), 1.0);
  EXPECT_EQ(CompressorRatioSlope(7), 0.0);
  EXPECT_EQ(CompressorRatioSlope(1), 0.333333);
}

}  // namespace

TEST(SpeedRampSoundTest, PlaysAtTheEffectiveSpeed) {
  LSpeedRampEffect ramp;
  auto source = LAudioSourceRef(new LFunctionSource(44100, 1, 44100, [](int64_t f, int) {
    return static_cast<float>(std::sin(f * 0.05));
  }));
  LAudioSourceRef out;
  ramp.CreateAudioNode(out, source, 0, 1000);
  EXPECT_EQ(out.get(), source.get());  // 100 %: the sound as it is
  ramp.speed.value = 200;
  // The speed is taken when the node is built, so the change needs a new node. Twice the speed
  // halves 44100 frames to about 22050, with 500 frames of leeway.
  ramp.CreateAudioNode(out, source, 0, 1000);
  ASSERT_TRUE(out);
  EXPECT_NE(out.get(), source.get());
  EXPECT_NEAR(static_cast<double>(out->GetLength()), 22050, 500);
}
