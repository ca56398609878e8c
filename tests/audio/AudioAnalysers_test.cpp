// The analysers of cached audio: the peak level scan, the voice/music
// classifier, the FFT correlator, the zero-crossing search and the stored results.
#include <chrono>
#include <cmath>
#include <thread>

#include "AudioCacheTestSupport.h"
#include "audio/cache/AudioAnalysers.h"
#include "audio/cache/AudioTypeClassifier.h"
#include "audio/cache/FftCorrelator.h"
#include "audio/cache/PeakLevelScan.h"
#include "audio/cache/ZeroCrossing.h"

namespace {

// The level is the fourth loudest window rather than the maximum, so a few short peaks do not
// decide it. For the ramp the loudest are 1.00, 0.99, 0.98 and 0.97, and 0.97 is expected after a
// round trip through the one-byte peak encoding.
TEST_F(AudioCacheTest, LevelScanGivesTheLevelOfTheLoudestWindows) {
  // 100 windows of 50 ms at 25600 Hz mono (5 blocks each); window w has level (w + 1) / 100.
  uint16_t silent = MakeEntry(128000, 1, [](int64_t, int) { return 0.0f; }, 25600);
  // The integer division makes steps of 1280 frames: frames 0 to 1279 have level 0.01 and the last
  // window has 1.00.
  uint16_t ramp = MakeEntry(128000, 1, [](int64_t f, int) { return static_cast<float>(f / 1280 + 1) / 100.0f; }, 25600);
  uint16_t full = MakeEntry(128000, 1, [](int64_t, int) { return 1.0f; }, 25600);
  struct Case {
    uint16_t id;
    float level;
  } cases[] = {{silent, 0.0f}, {ramp, EncodePeakByte(0.97f) * 0.003921569f}, {full, 1.0f}};
  for (const Case& c : cases) {
    std::vector<LAudioSegment> segments = {{c.id, 128000, 1.0f, 0}};
    float level = -1.0f;
    ASSERT_EQ(ScanPeakLevel(segments, 25600, 1, LPeakLevelScanOptions{}, nullptr, &level), 0);
    EXPECT_FLOAT_EQ(level, c.level) << c.id;  // the 4th loudest of 100 windows
  }
  // Without the entry's .grf file the scan returns 2 and sets the level to 0, so the -1 put there
  // beforehand does not survive.
  std::remove(Native(ramp, ".grf").c_str());
  std::vector<LAudioSegment> missing = {{ramp, 128000, 1.0f, 0}};
  float level = -1.0f;
  EXPECT_EQ(ScanPeakLevel(missing, 25600, 1, LPeakLevelScanOptions{}, nullptr, &level), 2);
  EXPECT_EQ(level, 0.0f);
}

TEST(AudioTypeClassifier, EmptyAndTinyEnvelopesAreUndetermined) {
  // An envelope of zeros has nothing to judge however long it is; up to three values are too few
  // even when they are loud.
  EXPECT_EQ(ClassifyEnvelope(std::vector<uint8_t>(500, 0), 48000), 0);
  for (size_t n = 1; n <= 3; ++n) EXPECT_EQ(ClassifyEnvelope(std::vector<uint8_t>(n, 90), 48000), 0) << n;
}

TEST(AudioTypeClassifier, SteadyMusicAndPausedSpeechAreToldApart) {
  // Music: a steady level with a regular beat; speech: bursts of words with quiet gaps between them.
  std::vector<uint8_t> music, speech;
  // Two values of 210 followed by fourteen of 150, repeated, so the level never drops towards
  // silence.
  for (int i = 0; i < 20000; ++i) music.push_back(static_cast<uint8_t>(150 + (i % 16 < 2 ? 60 : 0)));
  // A fixed seed makes the speech envelope the same on every run, so the expected class cannot
  // vary.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t range) {
    // The unsigned product wraps by design. The upper bits are used because the low bits of such a
    // generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % range;
  };
  while (speech.size() < 20000) {
    // A burst is 20 to 59 values between 100 and 219, and the gap after it 5 to 39 values between
    // 2 and 7. The size is checked only between rounds, so the envelope can run a little past
    // 20000.
    for (uint32_t n = 20 + next(40); n > 0; --n) speech.push_back(static_cast<uint8_t>(100 + next(120)));
    for (uint32_t n = 5 + next(35); n > 0; --n) speech.push_back(static_cast<uint8_t>(2 + next(6)));
  }
  EXPECT_EQ(ClassifyEnvelope(music, 48000), 2);
  EXPECT_EQ(ClassifyEnvelope(speech, 48000), 1);
}

TEST(FftCorrelator, PeaksAtZeroForItselfAndAtTheShift) {
  LFftCorrelator correlator;
  // A length of 12, not a power of two, is refused; the same object can then be set up for 64.
  EXPECT_FALSE(correlator.Init(12));
  ASSERT_TRUE(correlator.Init(64));
  std::vector<float> x(64), y(64), out(64);
  // A plain sine matches itself almost as well one period later; the spike at index 10 gives the
  // correlation one clear peak.
  for (int i = 0; i < 64; ++i) x[static_cast<size_t>(i)] = std::sin(i * 0.7f) + (i == 10 ? 3.0f : 0.0f);
  // Rotates x right by five with wrap-around, so the spike at 10 lands at 15.
  for (int i = 0; i < 64; ++i) y[static_cast<size_t>(i)] = x[static_cast<size_t>((i + 64 - 5) % 64)];
  auto argmax = [&] { return std::max_element(out.begin(), out.end()) - out.begin(); };
  correlator.Correlate(x.data(), x.data(), out.data());
  EXPECT_EQ(argmax(), 0);
  correlator.Correlate(x.data(), y.data(), out.data());
  // The shift may show up as +5 or as -5, and in a circular result of 64 values -5 is index 59.
  EXPECT_TRUE(argmax() == 5 || argmax() == 59) << argmax();
}

// A crossing is reported as the last frame before the rise: the mono source turns positive at
// frame 100, so 99 is expected.
TEST(ZeroCrossing, FindsCommonOrNearestRises) {
  LAudioSourceRef mono(new LFunctionSource(8000, 1, 1000, [](int64_t f, int) { return f < 100 ? -0.1f : 0.2f; }));
  int64_t frame = -1;
  ASSERT_TRUE(FindNearestZeroCrossing(mono.get(), 120, 0, 1000, &frame));
  EXPECT_EQ(frame, 99);
  LAudioSourceRef stereo(new LFunctionSource(8000, 2, 1000, [](int64_t f, int c) {
    return f < (c ? 55 : 51) ? -0.5f : 0.5f;
  }));
  ASSERT_TRUE(FindNearestZeroCrossing(stereo.get(), 300, 0, 1000, &frame));
  // The channels rise after frames 50 and 54, and the expected 52 lies halfway between them.
  EXPECT_EQ(frame, 52);
  // A position past the range is accepted and gives the range's end, whereas position 10 before a
  // range starting at 20 is refused.
  EXPECT_TRUE(FindNearestZeroCrossing(mono.get(), 5000, 0, 1000, &frame));
  EXPECT_EQ(frame, 1000);
  EXPECT_FALSE(FindNearestZeroCrossing(mono.get(), 10, 20, 1000, &frame));
}

// The status FakeEstimator returns, changed by the test between calls to play a failed and then a
// successful estimate.
int32_t gEstimatorStatus = 0;
// Reports a level of -128, one below the lowest value that is stored, to exercise the clamp.
int32_t FakeEstimator(const LAudioSourceRef&, float* value, int32_t* level) {
  *value = 0.25f;
  *level = -128;
  return gEstimatorStatus;
}

TEST_F(AudioCacheTest, AnalysersStoreResultsOfEntriesWithSources) {
  std::u16string source = SourceFile("talk.wav", "abc");
  uint16_t id = MakeEntry(48000 * 3, 1, [](int64_t f, int) { return (f / 4800) % 2 ? 0.5f : 0.01f; });
  uint16_t rendered = MakeEntry(48000, 1, [](int64_t, int) { return 0.5f; });
  // Links only this entry to a source file. The rendered one gets none, so its analysis is refused
  // and its flags read -1 instead of a bit mask.
  ASSERT_TRUE(WriteAudioInfoSource(id, source.c_str(), 1600000000, 3, 0));

  EXPECT_FALSE(AnalyseAudioCacheEntry(LAnalyserKind::kGainLevel, rendered));  // no source: never analysed
  EXPECT_EQ(GetAudioAnalysisFlags(rendered), -1);

  ASSERT_TRUE(AnalyseAudioCacheEntry(LAnalyserKind::kGainLevel, id));
  double gain = 0;
  float level = 0;
  ASSERT_TRUE(ReadAudioInfoGainLevel(id, &gain, &level));
  // The loud stretches at 0.5 would be 127.5 on the byte scale and are stored as 127, giving a
  // level of about 0.498.
  EXPECT_EQ(level, 127 * 0.003921569f);
  // The gain is a percentage that brings the level to 10^-0.3, about 0.501 or -6 dB: 100 * 0.5012
  // / 0.498 is roughly 100.6.
  EXPECT_NEAR(gain, 100.0 * std::pow(10.0, -0.3) / level, 1e-9);

  ASSERT_TRUE(AnalyseAudioCacheEntry(LAnalyserKind::kType, id));
  // Checks only that some class was stored; which one does not matter for this signal.
  EXPECT_NE(ReadAudioInfoTypeClass(id), kAudioTypeMissing);

  SetDereverbEstimator(FakeEstimator);
  gEstimatorStatus = 2;  // a failed estimate is not stored
  EXPECT_FALSE(AnalyseAudioCacheEntry(LAnalyserKind::kDereverb, id));
  EXPECT_FALSE(AudioInfoHasChunk(id, kAudInfoDereverb));
  gEstimatorStatus = 0;
  ASSERT_TRUE(AnalyseAudioCacheEntry(LAnalyserKind::kDereverb, id));
  float value = 0;
  int8_t stored = 0;
  ASSERT_TRUE(ReadAudioInfoDereverb(id, &value, &stored));
  // The estimator's -128 is raised to -127 on the way to the stored signed byte.
  EXPECT_EQ(stored, -127);
  SetDereverbEstimator(nullptr);
  EXPECT_EQ(GetAudioAnalysisFlags(id), kAudioCacheChangeGain | kAudioCacheChangeType | kAudioCacheChangeDereverb);
}

}  // namespace

#include "audio/cache/SilenceDetection.h"

namespace {

// Floor bytes 22 and 40 both give -24, the top of the range. Byte 3 gives a floor of -39 with the
// threshold three lower, while byte 0 gives a floor of -127 but a threshold of only -60.
TEST(SilenceDetection, ThresholdsFollowTheFloorByte) {
  int64_t flat[21] = {};
  struct Case {
    uint8_t floor;
    int8_t floorLevel, thresholdLevel;
  } cases[] = {{22, -24, -24}, {40, -24, -24}, {3, -39, -42}, {0, -127, -60}};
  for (const Case& c : cases) {
    LTrimThresholds t = TrimThresholdsOf(c.floor, flat);
    EXPECT_EQ(t.floorLevel, c.floorLevel) << int(c.floor);
    EXPECT_EQ(t.thresholdLevel, c.thresholdLevel) << int(c.floor);
  }
  // -60 dB as an amplitude is 10^(-60/20) = 0.001.
  EXPECT_FLOAT_EQ(TrimThresholdsOf(0, flat).threshold, 0.001f);
  int64_t louder[21] = {};
  // With the same floor byte 3, these two entries lift the threshold level from -42 to -36, so the
  // table counts as well as the byte.
  louder[17] = 5;
  louder[18] = 1;
  EXPECT_EQ(TrimThresholdsOf(3, louder).thresholdLevel, -36);  // climbs to bin 17 (table value 4)
}

TEST_F(AudioCacheTest, TrimRegionsCoverTheSilenceAtBothEnds) {
  const int64_t rate = 16000;
  uint16_t silence = MakeEntry(rate * 2, 1, [](int64_t, int) { return 0.0f; }, rate);
  LTrimRegion end, start;
  std::vector<LAudioSegment> quiet = {{silence, rate * 2, 1.0f, 0}};
  ASSERT_EQ(DetectTrimRegions(quiet, rate, 1, nullptr, &end, &start), 0);
  // When nothing is heard both regions cover the whole entry and so overlap; adding their lengths
  // would count the silence twice.
  EXPECT_EQ(start.end, rate * 2);
  EXPECT_EQ(end.first, 0);

  // One second of silence, two of tone, one of silence.
  uint16_t tone = MakeEntry(rate * 4, 1, [rate](int64_t f, int) {
    return f >= rate && f < 3 * rate ? 0.5f * std::sin(static_cast<float>(f) * 0.3f) : 0.0f;
  }, rate);
  std::vector<LAudioSegment> middle = {{tone, rate * 4, 1.0f, 0}};
  ASSERT_EQ(DetectTrimRegions(middle, rate, 1, nullptr, &end, &start), 0);
  EXPECT_EQ(start.first, 0);
  // The boundary need not be exact to the frame: 512 frames are 32 ms at this rate.
  EXPECT_NEAR(static_cast<double>(start.end), static_cast<double>(rate), 512.0);
  EXPECT_NEAR(static_cast<double>(end.first), static_cast<double>(3 * rate), 512.0);
  EXPECT_EQ(end.end, rate * 4);

  // Sound from the very first frame is sound, not "none found".
  uint16_t atOnce = MakeEntry(rate * 2, 1, [rate](int64_t f, int) {
    return f < rate ? 0.5f * std::sin(static_cast<float>(f) * 0.3f) : 0.0f;
  }, rate);
  std::vector<LAudioSegment> early = {{atOnce, rate * 2, 1.0f, 0}};
  ASSERT_EQ(DetectTrimRegions(early, rate, 1, nullptr, &end, &start), 0);
  // The start region is empty here, in contrast to the all-silent entry, where it reached the end.
  // The sine's first sample is itself zero, yet that does not count as leading silence.
  EXPECT_EQ(start.end, 0);
  EXPECT_NEAR(static_cast<double>(end.first), static_cast<double>(rate), 512.0);
}

}  // namespace

namespace {

// Succeeds each time, so the threads can store the dereverb chunk that the test waits for.
int32_t QuickEstimator(const LAudioSourceRef&, float* value, int32_t* level) {
  *value = 0.5f;
  *level = -20;
  return 0;
}

TEST_F(AudioCacheTest, AnalyserThreadsVisitHeldEntriesOnly) {
  SetDereverbEstimator(QuickEstimator);
  std::u16string source = SourceFile("held.wav", "abc");
  std::u16string other = SourceFile("idle.wav", "abcd");
  auto voice = [](int64_t f, int) { return (f / 8000) % 2 ? 0.4f * std::sin(static_cast<float>(f)) : 0.0f; };
  uint16_t held = MakeEntry(48000 * 3, 1, voice);
  // Same audio as the held entry, and it also gets a source, so being held is what sets the two
  // apart.
  uint16_t idle = MakeEntry(48000 * 3, 1, voice);
  ASSERT_TRUE(WriteAudioInfoSource(held, source.c_str(), 1600000000, 3, 0));
  ASSERT_TRUE(WriteAudioInfoSource(idle, other.c_str(), 1600000000, 4, 0));
  ReleaseAudioCacheId(idle);  // nobody holds it; its source is intact, so it stays
  ASSERT_TRUE(AudioCacheFilesExist(idle));

  StartAudioAnalysers();
  NotifyAudioCacheChange(held, kAudioCacheChangeNew);
  const uint16_t tags[4] = {kAudInfoGain, kAudInfoTypeClass, kAudInfoTrim, kAudInfoDereverb};
  bool present[4] = {};
  // The analysis runs on other threads, so the test polls for up to 500 * 10 ms = 5 s and leaves
  // once all four chunks are there.
  for (int i = 0; i < 500; ++i) {
    ScanAudioInfoChunks(held, tags, present, 4);
    if (present[0] && present[1] && present[2] && present[3]) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The threads stop before the estimator is cleared, since they may be calling it, and before the
  // idle entry is checked, so nothing can be written to it afterwards.
  StopAudioAnalysers();
  SetDereverbEstimator(nullptr);
  EXPECT_TRUE(present[0] && present[1] && present[2] && present[3]);
  EXPECT_FALSE(AudioInfoHasChunk(idle, kAudInfoGain));
}

}  // namespace
