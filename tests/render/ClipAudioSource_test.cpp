// A clip's sound: envelope, gains, mute, live requests and the speed stages,
// over generated streams standing in for the decoded clip audio.
#include "render/audio/ClipAudioSource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/AudioStream.h"
#include "base/media/AudioSourceOps.h"
#include "project/AudioInfo.h"
#include "ClipAudioServicesDouble.h"
#include "project/clips/EffectChain.h"
#include "project/clips/FadePoint.h"
#include "render/audio/SpeedLengthSource.h"
#include "tests/audio/MemoryStreams.h"

namespace {

// Builds clip sounds over generated streams and checks their samples, lengths and stream
// positions. A constant stream of 1.0 makes each output sample the gain itself, and a ramp holds
// its own frame numbers, so a sample tells where it was read. Tests that call
// CreateClipAudioSource choose the opened stream through openerResult, which the installed
// services hand out; the others pass a stream straight to CreateClipAudioSourceOver. The shared
// chain is filled before a clip is created, and later changes to it are followed by a new clip.
LFunctionSource* Constant(int64_t frames, uint8_t channels = 1, float value = 1.0f) {
  return new LFunctionSource(44100, channels, frames, [value](int64_t, int) { return value; });
}

LFunctionSource* Ramp44100() {
  return new LFunctionSource(44100, 1, 44100, [](int64_t f, int) { return static_cast<float>(f); });
}

// Borrowed pointer to a reference local to the running test. Null makes the opening give an empty
// reference. TearDown clears it, as it would otherwise dangle in the next test.
LAudioSourceRef* openerResult = nullptr;

// Services that open the cached audio of every clip as the stream the test chose.
class LCacheDouble : public LClipAudioServicesDouble {
 public:
  bool HasAudioCacheFiles(uint16_t) override { return true; }
  LAudioSourceRef OpenCachedAudioSource(const LAudioInfo&) override {
    // The copy refers to the same stream as the test's own reference, so a test can watch
    // source->GetPosition() while it seeks the clip.
    return openerResult ? *openerResult : LAudioSourceRef();
  }
};

class ClipSound : public ::testing::Test {
 protected:
  void SetUp() override { SetClipAudioServices(&services); }
  void TearDown() override {
    // The services object is a member of the fixture, so the global pointer has to be dropped
    // before the fixture is destroyed.
    SetClipAudioServices(nullptr);
    openerResult = nullptr;
  }
  void AddFade(int64_t ms, double volume) { InsertFadePoint(chain.fadePoints, NewFadePoint(ms, volume, 1)); }
  LCacheDouble services;
  LEffectChain chain;
  LAudioInfo info;
};

TEST(FadeVolumeToGain, FollowsTheDecibelRules) {
  EXPECT_EQ(FadeVolumeToGain(0.0), 1.0f);
  EXPECT_NEAR(FadeVolumeToGain(1.0), std::pow(10.0, 12.0 / 20), 1e-5);
  // Half way down is -24 dB, a gain of about 0.063, yet the bottom of the scale at -1.0 is exact
  // silence and not just a small gain.
  EXPECT_NEAR(FadeVolumeToGain(-0.5), std::pow(10.0, -24.0 / 20), 1e-6);
  EXPECT_EQ(FadeVolumeToGain(-1.0), 0.0f);
  // A NaN volume becomes silence, so it cannot spread into the samples.
  EXPECT_EQ(FadeVolumeToGain(std::nan("")), 0.0f);
}

TEST_F(ClipSound, LinearFadeInAndASeekIntoIt) {
  AddFade(0, -1.0);
  AddFade(1000, 0.0);
  LAudioSourceRef clip = CreateClipAudioSourceOver(7, LAudioSourceRef(Constant(88200)), 0, 2000, chain);
  EXPECT_EQ(clip->GetLength(), 88200);
  std::vector<float> out = ReadAll(clip.get(), 88200, 4000);
  EXPECT_EQ(out[0], 0.0f);
  // The line runs in gain, not in decibels: frame 22050 is 500 ms, half way from 0 to 1, so 0.5.
  // After the last point the gain holds its value.
  EXPECT_NEAR(out[22050], 0.5f, 1e-3);
  EXPECT_NEAR(out[44099], 1.0f, 1e-3);
  EXPECT_EQ(out[50000], 1.0f);
  clip->Seek(22050);
  out = ReadAll(clip.get(), 2, 2);
  EXPECT_NEAR(out[0], 0.5f, 1e-4);
  // Seeking between two later points gives the line between them.
  AddFade(1500, -1.0);
  clip = CreateClipAudioSourceOver(7, LAudioSourceRef(Constant(88200)), 0, 2000, chain);
  // 1250 ms lies half way between the point at 1000 ms (gain 1) and the one at 1500 ms (gain 0).
  clip->Seek(MillisecondsToSamples(1250, 44100));
  out = ReadAll(clip.get(), 1, 1);
  EXPECT_NEAR(out[0], 0.5f, 1e-3);
}

TEST_F(ClipSound, GainsMuteAndLiveRequests) {
  chain.leftGain = -6.0f;
  chain.rightGain = 0.0f;
  LAudioSourceRef mono = CreateClipAudioSourceOver(3, LAudioSourceRef(Constant(1000)), 0, 1000, chain);
  std::vector<float> out = ReadAll(mono.get(), 10, 10);
  // A mono stream takes the mean of both gains: -6 dB is about 0.501 and 0 dB is 1, which gives
  // about 0.751.
  EXPECT_NEAR(out[5], 0.5 * std::pow(10.0, -0.3) + 0.5, 1e-5);

  LAudioSourceRef stereo = CreateClipAudioSourceOver(3, LAudioSourceRef(Constant(1000, 2)), 0, 1000, chain);
  out = ReadAll(stereo.get(), 10, 10);
  EXPECT_NEAR(out[0], std::pow(10.0, -0.3), 1e-5);
  EXPECT_EQ(out[1], 1.0f);
  // A live request carries plain factors, not decibels, and replaces the chain's gains: the left
  // sample becomes 0.25, not 0.25 times 0.501. Its first field must match the id the clip was
  // created with, here 3.
  LGainRequest gains{3, 0.25f, 0.5f};
  EXPECT_TRUE(stereo->Control(kAudioControlClipGains, &gains, 0));
  out = ReadAll(stereo.get(), 10, 10);
  EXPECT_EQ(out[0], 0.25f);
  EXPECT_EQ(out[1], 0.5f);
  LGainRequest other{4, 0.0f, 0.0f};
  EXPECT_FALSE(stereo->Control(kAudioControlClipGains, &other, 0));

  // With both gains at 0 dB, the sample heard after unmuting is the stream's 0.7 unchanged.
  chain.leftGain = 0.0f;
  chain.mute = true;
  LAudioSourceRef muted = CreateClipAudioSourceOver(3, LAudioSourceRef(Constant(1000, 2, 0.7f)), 0, 1000, chain);
  out = ReadAll(muted.get(), 100, 100);
  // 100 frames of two channels make 200 samples.
  EXPECT_EQ(out, std::vector<float>(200, 0.0f));
  LClipMuteRequest unmute{3, 0};
  EXPECT_TRUE(muted->Control(kAudioControlClipMute, &unmute, 0));
  out = ReadAll(muted.get(), 10, 10);
  EXPECT_EQ(out[0], 0.7f);
}

TEST_F(ClipSound, NegativeSpeedMovesTheEnvelope) {
  LAudioSourceRef source(new LFunctionSource(44100, 1, 4 * 44100, [](int64_t f, int) {
    return static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(f) / 44100.0));
  }));
  openerResult = &source;
  chain.speed = -1.0;
  AddFade(0, 0.0);
  AddFade(2000, -1.0);
  LAudioSourceRef clip = CreateClipAudioSource(1, info, 0, 4000, chain, false);
  auto* sound = static_cast<LClipAudioSource*>(clip.get());
  std::vector<int64_t> positions;
  for (const LFadePoint* p = sound->fadePoints; p; p = p->next) positions.push_back(p->position);
  // Playing backwards mirrors the envelope: in 4000 ms the point at 2000 stays, the one at 0 goes
  // to the last millisecond, 3999, and a new point at 0 begins the list.
  EXPECT_EQ(positions, (std::vector<int64_t>{0, 2000, 3999}));
  std::vector<float> out = ReadAll(clip.get(), 4 * 44100, 4096);
  // Measures loudness over frames from (included) to to (excluded), so the checks do not depend on
  // the phase of the reversed sine. At full gain a sine gives the root of 0.5, about 0.707.
  auto rms = [&](int64_t from, int64_t to) {
    double sum = 0;
    for (int64_t i = from; i < to; ++i) sum += static_cast<double>(out[i]) * out[i];
    return std::sqrt(sum / static_cast<double>(to - from));
  };
  // Silent for two seconds, then fading in to full level at the end.
  EXPECT_EQ(rms(1000, 80000), 0.0);
  // Three seconds is the middle of the fade from 2000 to 3999 ms: gain 0.5, so about 0.354.
  EXPECT_NEAR(rms(3 * 44100 - 1000, 3 * 44100 + 1000), 0.5 * std::sqrt(0.5), 0.08);
  EXPECT_NEAR(rms(4 * 44100 - 5000, 4 * 44100 - 3000), std::sqrt(0.5), 0.12);
}

TEST_F(ClipSound, FastSpeedKeepsTheSamplesAndMapsSeeks) {
  LAudioSourceRef source(Ramp44100());
  openerResult = &source;
  chain.speed = 2.0;
  LAudioSourceRef clip = CreateClipAudioSource(1, info, 0, 500, chain, true);
  auto* sound = static_cast<LClipAudioSource*>(clip.get());
  EXPECT_EQ(sound->inner->GetLength(), 22050);
  clip->Seek(1000);
  // At double speed clip frame 1000 is source frame 2000. The values read next follow one another,
  // so no source frames are skipped.
  EXPECT_EQ(source->GetPosition(), 2000);
  std::vector<float> out = ReadAll(clip.get(), 3, 3);
  EXPECT_EQ(out[0], 2000.0f);
  EXPECT_EQ(out[1], 2001.0f);
}

TEST_F(ClipSound, FailedAndDamagedStreamsPlaySilenceOrNormally) {
  openerResult = nullptr;
  LAudioSourceRef clip = CreateClipAudioSource(1, info, 0, 1000, chain, false);
  // The clip keeps its full 1000 ms although nothing could be opened, and fills them with silence.
  EXPECT_EQ(clip->GetLength(), 44100);
  std::vector<float> out = ReadAll(clip.get(), 100, 100);
  EXPECT_EQ(out, std::vector<float>(out.size(), 0.0f));

  LAudioSourceRef source(Constant(44100));
  openerResult = &source;
  chain.speed = std::nan("");  // a damaged project value plays at normal speed
  clip = CreateClipAudioSource(1, info, 0, 1000, chain, false);
  // The stream itself is the inner source: no speed stage is put in between.
  EXPECT_EQ(static_cast<LClipAudioSource*>(clip.get())->inner.get(), source.get());

  // A target length of 0 leaves no ratio to map a seek with, so the inner stream is placed at 0.
  LSpeedLengthSource empty(LAudioSourceRef(Constant(1000)), 0);
  empty.Seek(500);
  EXPECT_EQ(empty.source->GetPosition(), 0);
}

}  // namespace
