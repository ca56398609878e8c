// Level measurement: each sink's figure on streams made to land on its
// edges, the weighting filters' curves, and loudness and true peak held
// against ffmpeg's ebur128 on fixtures ffmpeg made.
#include "audio/LevelMeasure.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "MemoryStreams.h"
#include "audio/WavReader.h"
#include "audio/WeightingSources.h"
#include "base/threads/SilentProgressSink.h"

namespace {

constexpr double kTwoPi = 6.283185307179586;

LAudioSourceRef Steady(int32_t rate, uint8_t channels, int64_t frames, std::function<float(int64_t, int)> value) {
  return LAudioSourceRef(new LFunctionSource(rate, channels, frames, std::move(value)));
}

float Measure(const LAudioSourceRef& source, int32_t type, int32_t* status = nullptr, float fraction = 0.99f,
              int64_t windowMs = 50) {
  LSilentProgressSink progress;
  float level = -1.0f;
  int32_t s = MeasureAudioLevel(&progress, source, &level, type, u"Finding Peak", fraction, windowMs);
  if (status) *status = s;
  return level;
}

double Db(double amplitude) { return 20.0 * std::log10(amplitude); }

TEST(LevelMeasure, PeaksTakeTheLargerMagnitudeOfEitherSign) {
  struct Case {
    float low, high, peak;
  };
  for (const Case& c : {Case{-0.9f, 0.5f, 0.9f}, Case{-0.5f, 0.5f, 0.5f}, Case{-0.2f, 0.7f, 0.7f}}) {
    LAudioSourceRef s = Steady(8000, 2, 100, [&](int64_t f, int ch) { return f == 10 && ch == 1 ? c.low : f == 20 ? c.high : 0.0f; });
    EXPECT_FLOAT_EQ(Measure(s, kLevelPeak), c.peak);
  }
}

TEST(LevelMeasure, MeanPowerCountsOnlyFramesAboveTheFloor) {
  const float floor = static_cast<float>(std::pow(10.0, -2.4));
  // At or below the floor nothing is counted: level 0.
  EXPECT_EQ(Measure(Steady(8000, 1, 8000, [&](int64_t, int) { return floor * 0.999f; }), kLevelMeanPower), 0.0f);
  // A steady 0.5 is -6.02 dB, whole decibels: -6.
  EXPECT_FLOAT_EQ(Measure(Steady(8000, 2, 8000, [](int64_t, int ch) { return ch ? 0.5f : 0.1f; }), kLevelMeanPower),
                  static_cast<float>(std::pow(10.0, -0.3)));
  // Quiet frames between do not pull the mean down.
  EXPECT_FLOAT_EQ(Measure(Steady(8000, 1, 8000, [](int64_t f, int) { return f % 2 ? 0.5f : 0.0f; }), kLevelMeanPower),
                  static_cast<float>(std::pow(10.0, -0.3)));
}

TEST(LevelMeasure, ThePercentileStopsAtTheBinOfTheNinthLoudestOfAThousandWindows) {
  // Windows of 10 frames: 8 at +5 dB, one at 0 dB, the rest at -20 dB.
  LPercentileSink sink(1000, 1, 0.99f, 10);
  ASSERT_EQ(sink.windowFrames, 10);
  std::vector<float> window(10);
  for (int w = 0; w < 1000; ++w) {
    float a = w < 8 ? std::pow(10.0f, 0.25f) : w == 8 ? 1.0f : 0.1f;
    std::fill(window.begin(), window.end(), a);
    sink.Write(window.data(), 10);
  }
  EXPECT_EQ(sink.windowsKept, 1000);
  // (1 - 0.99) x 1000 in single precision is 9.99999: the ninth, not the tenth.
  EXPECT_FLOAT_EQ(sink.GetLevel(), 1.0f);
  // A stream shorter than a window closes its part when asked; one below
  // -48 dB is dropped.
  LPercentileSink partial(1000, 1, 0.5f, 1000);
  std::fill(window.begin(), window.end(), 0.5f);
  partial.Write(window.data(), 10);
  EXPECT_FLOAT_EQ(partial.GetLevel(), static_cast<float>(std::pow(10.0, -0.3)));
  LPercentileSink quiet(1000, 1, 0.5f, 1000);
  std::fill(window.begin(), window.end(), 0.003f);
  quiet.Write(window.data(), 10);
  EXPECT_EQ(quiet.GetLevel(), 0.0f);
}

TEST(LevelMeasure, RatesOfZeroOrLessAndNoChannelsAreRefused) {
  for (int32_t rate : {0, -44100}) {
    SCOPED_TRACE(rate);
    EXPECT_TRUE(LPercentileSink(rate, 1, 0.99f, 50).flags & kAudioSinkFailed);
    EXPECT_TRUE(LLoudnessSink(rate, 1).flags & kAudioSinkFailed);
    EXPECT_TRUE(LPeakLevelSink(rate, 1).flags & kAudioSinkFailed);
  }
  // A window too short to hold a frame.
  EXPECT_TRUE(LPercentileSink(100, 1, 0.99f, 5).flags & kAudioSinkFailed);
  LMeanPowerSink none(8000, 0);
  EXPECT_TRUE(none.flags & kAudioSinkFailed);
  EXPECT_EQ(none.channels, 1);
  // Through the entry: refused with status 2 and level 0, for every type.
  for (int32_t type : {0, 1, 2, 3, 4, 5}) {
    SCOPED_TRACE(type);
    auto* odd = new LFunctionSource(8000, 1, 100, [](int64_t, int) { return 0.5f; });
    odd->sampleRate = 0;
    int32_t status = -1;
    EXPECT_EQ(Measure(LAudioSourceRef(odd), type, &status), 0.0f);
    EXPECT_EQ(status, 2);
  }
}

TEST(LevelMeasure, LoudnessGatesQuietBlocksAndRewindsTheSource) {
  // 2 s loud, then 4 s 20 dB down: 17 blocks wholly loud and the 3 that
  // still hold a quarter or more of it pass the gates; the quiet ones lie
  // more than 10 dB under the running loudness.
  for (float quiet : {0.1f, 0.7f}) {
    LLoudnessSink sink(48000, 1);
    ASSERT_EQ(sink.blockFrames, 19200);
    std::vector<float> samples(288000, quiet);
    std::fill(samples.begin(), samples.begin() + 96000, 1.0f);
    sink.Write(samples.data(), 1000);
    sink.Write(samples.data() + 1000, 287000);
    EXPECT_EQ(sink.gatedBlocks, quiet < 0.2f ? 20 : 57);
  }
  // Nothing reaches the absolute gate: 0.
  LLoudnessSink faint(48000, 1);
  std::vector<float> low(96000, 0.0003f);
  faint.Write(low.data(), 96000);
  EXPECT_EQ(faint.GetLevel(), 0.0f);
  auto tone = [](int64_t f, int) { return 0.25f * static_cast<float>(std::sin(kTwoPi * 1000.0 * f / 48000.0)); };
  LAudioSourceRef stream = Steady(48000, 2, 96000, tone);
  float alone = Measure(stream, kLevelLoudness);
  EXPECT_EQ(stream->GetPosition(), 0);
  // -23 LUFS is level 1: a 1 kHz sine of RMS -20.3 dB per channel on two
  // channels is about -17.3 + 0.69 - 0.69.
  EXPECT_NEAR(Db(alone) - 23.0 - 0.691, 10.0 * std::log10(2 * 0.25 * 0.25 / 2.0), 0.2);
}

TEST(LevelMeasure, WeightingCurves) {
  struct Case {
    bool aWeighting;
    double hz;
    double gainDb;
    double tolerance;
  };
  for (const Case& c : {Case{true, 1000, 0.0, 0.05}, Case{true, 100, -19.1, 0.3}, Case{false, 20, -13.0, 3.0},
                        Case{false, 1000, 0.69, 0.1}, Case{false, 16000, 4.0, 0.2}}) {
    SCOPED_TRACE(c.hz);
    LAudioSourceRef sine = Steady(48000, 1, 48000, [&](int64_t f, int) {
      return 0.5f * static_cast<float>(std::sin(kTwoPi * c.hz * static_cast<double>(f) / 48000.0));
    });
    LAudioSourceRef filtered;
    if (c.aWeighting)
      CreateAWeightingSource(&filtered, sine);
    else
      CreateLoudnessPreFilterSource(&filtered, sine);
    ASSERT_EQ(filtered->channels, 1);
    std::vector<float> out = ReadToEnd(filtered.get(), 4800);
    // RMS over the second half, past the filters' settling.
    double squares = 0;
    for (size_t i = out.size() / 2; i < out.size(); ++i) squares += static_cast<double>(out[i]) * out[i];
    const double rms = std::sqrt(squares / static_cast<double>(out.size() - out.size() / 2));
    EXPECT_NEAR(Db(rms / (0.5 / std::sqrt(2.0))), c.gainDb, c.tolerance);
  }
}

// ffmpeg's integrated loudness and true peak of a file.
void Ebur128(const std::string& path, double* lufs, double* truePeakDb) {
  bool ok = false;
  std::string out = RunCommand("ffmpeg -nostdin -hide_banner -nostats -i '" + path +
                                   "' -af ebur128=peak=true -f null - 2>&1",
                               &ok);
  ASSERT_TRUE(ok) << out;
  size_t summary = out.rfind("Summary:");
  ASSERT_NE(summary, std::string::npos) << out;
  size_t i = out.find("I:", summary);
  size_t p = out.find("Peak:", summary);
  ASSERT_TRUE(i != std::string::npos && p != std::string::npos) << out;
  *lufs = std::atof(out.c_str() + i + 2);
  *truePeakDb = std::atof(out.c_str() + p + 5);
}

TEST(LevelMeasure, LoudnessAndTruePeakAgreeWithFfmpegsEbur128) {
  REQUIRE_TOOL("ffmpeg");
  struct Fixture {
    const char* name;
    const char* arguments;
  };
  // A 3 kHz sine at 48 kHz whose samples fall a sixteenth of a period off
  // the crests: its true peak lies above its sample peak. Faded in and out:
  // a step at either end would ring past the crest.
  for (const Fixture& f :
       {Fixture{"level_sine.wav", "-f lavfi -i sine=frequency=997:sample_rate=48000:duration=8 -af volume=0.7 -ac 2 -c:a pcm_f32le"},
        Fixture{"level_pink.wav", "-f lavfi -i anoisesrc=color=pink:sample_rate=44100:amplitude=0.3:duration=8:seed=7 -ac 2 -c:a pcm_f32le"},
        Fixture{"level_3k.wav", "-f lavfi -i 'aevalsrc=0.8*sin(2*PI*3000*t+1.3744):s=48000:d=4' -af afade=t=in:d=0.05,areverse,afade=t=in:d=0.05,areverse -c:a pcm_f32le"}}) {
    SCOPED_TRACE(f.name);
    const std::string path = FfmpegFixture(f.name, f.arguments);
    double lufs = 0, truePeak = 0;
    Ebur128(path, &lufs, &truePeak);
    LAudioSourceRef stream;
    OpenWavFileSource(&stream, U16(path).c_str());
    ASSERT_EQ(stream->state, 0);
    const double ours = Db(Measure(stream, kLevelLoudness)) - 23.0 - 0.691;
    EXPECT_NEAR(ours, lufs, 0.5);
    EXPECT_NEAR(Db(Measure(stream, kLevelTruePeak)), truePeak, 0.3);
    if (std::string(f.name) == "level_3k.wav") {
      EXPECT_NEAR(Measure(stream, kLevelTruePeak), 0.8, 0.01);
      EXPECT_LT(Measure(stream, kLevelPeak), 0.79);
    }
  }
}

}  // namespace
