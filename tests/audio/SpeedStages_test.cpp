// The speed stages: reverse, the segment stretch, the phase vocoder, the
// speed-change entry and the pitch shifter, with sox as the judge of pitch
// and duration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "AudioTestSupport.h"
#include "MemoryStreams.h"
#include "audio/PitchShiftEffect.h"
#include "audio/ReverseSource.h"
#include "audio/SegmentStretchSource.h"
#include "audio/SpeedChange.h"
#include "audio/TimeStretchSource.h"
#include "audio/WavReader.h"
#include "audio/WavWriter.h"
#include "base/media/AudioSink.h"

namespace {

// Frame f of channel c holds f + 1000 c, so every frame read can be traced.
LFunctionSource* Ramp(int64_t frames, uint8_t channels = 1, int32_t rate = 44100) {
  // A float holds whole numbers exactly up to 16777216. The longest ramp here has 2000000 frames,
  // so its values can be compared with EXPECT_EQ, without a tolerance.
  return new LFunctionSource(rate, channels, frames, [](int64_t f, int c) { return static_cast<float>(f + 1000 * c); });
}

// The channel index is ignored, so the channels carry the same tone; the stereo checks rely on
// that. With a peak of 0.5 the RMS level is 0.5 / sqrt(2), about 0.354, the value the level checks
// start from.
LFunctionSource* Sine(double hz, int64_t frames, int32_t rate = 44100, uint8_t channels = 1) {
  return new LFunctionSource(rate, channels, frames, [hz, rate](int64_t f, int) {
    return static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * static_cast<double>(f) / rate));
  });
}

// The frequency of a tone from its rising zero crossings (interpolated),
// over frames [from, to) of channel 0.
double ToneFrequency(const std::vector<float>& samples, int channels, int64_t from, int64_t to, int32_t rate) {
  // A negative value means no crossing has been found yet. That works because a real crossing lies
  // at or after `from`, which is not negative in these tests.
  double first = -1, last = -1;
  int crossings = 0;
  for (int64_t i = from + 1; i < to; ++i) {
    float a = samples[(i - 1) * channels], b = samples[i * channels];
    if (a < 0 && b >= 0) {
      // The straight line between the two samples gives the fraction of a frame. With a = -0.1 and
      // b = 0.3 it is -0.1 / -0.4 = 0.25, so the crossing lies a quarter of a frame after i - 1.
      // The divisor cannot be zero, since a is below zero and b is not.
      double at = static_cast<double>(i - 1) + a / (a - b);
      if (first < 0) first = at;
      last = at;
      ++crossings;
    }
  }
  // A run of n crossings spans n - 1 periods: three crossings over 200 frames at 44100 give 2 *
  // 44100 / 200 = 441 Hz. Fewer than two crossings hold no full period and give 0, which fails the
  // callers' checks.
  return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// The range counts samples, not frames, so a stereo buffer has to be split into one channel first.
// It must not be empty, because its length is the divisor.
double Rms(const std::vector<float>& samples, int64_t from, int64_t to) {
  double sum = 0;
  for (int64_t i = from; i < to; ++i) sum += static_cast<double>(samples[i]) * samples[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

TEST(LReverseSource, ReadsBackwardsAndReachesTheSourceStart) {
  LAudioSourceRef ramp(Ramp(10000, 2));
  LReverseSource reverse(ramp);
  // The two positions mirror each other around the length: reversed position = 10000 - source
  // position. Seeking the reversed stream to 0 therefore puts the source at 10000.
  EXPECT_EQ(reverse.GetPosition(), 10000);  // source at 0: the reversed stream's end
  reverse.Seek(0);
  EXPECT_EQ(ramp->GetPosition(), 10000);
  std::vector<float> out = ReadAll(&reverse, 100, 100);
  for (int j = 0; j < 100; ++j) {
    // Time runs backwards but the channels keep their places within a frame. The first frame out
    // is source frame 9999, with 9999 on the left and 10999 on the right.
    EXPECT_EQ(out[j * 2], 9999 - j);
    EXPECT_EQ(out[j * 2 + 1], 10999 - j);
  }
  // A read moves the source down by the frames it delivered: 10000 - 100 = 9900, which is position
  // 100 on the reversed stream.
  EXPECT_EQ(ramp->GetPosition(), 9900);
  EXPECT_EQ(reverse.GetPosition(), 100);

  // Near the start the last frames of the reversed stream are the source's
  // first ones, not silence; after them only zeros.
  reverse.Seek(10000 - 30);
  out = ReadAll(&reverse, 100, 100);
  for (int j = 0; j < 30; ++j) EXPECT_EQ(out[j * 2], 29 - j) << j;
  for (int j = 30; j < 100; ++j) EXPECT_EQ(out[j * 2], 0.0f) << j;
  // Only 30 of the 100 frames asked for existed, and the source stops at 0 instead of going to
  // -70. The next read must then give zeros, not the first frames again.
  EXPECT_EQ(ramp->GetPosition(), 0);
  out = ReadAll(&reverse, 10, 10);
  EXPECT_EQ(out, std::vector<float>(20, 0.0f));

  // Reads above the scratch size come in pieces and stay continuous.
  reverse.Seek(0);
  out = ReadAll(&reverse, 10000, 10000);
  for (int j = 0; j < 10000; j += 997) EXPECT_EQ(out[j * 2], 9999 - j);
}

// The expected sizes agree with one ninetieth of a second in whole frames: 44100 / 90 = 490
// frames, or 980 samples in stereo, and 48000 / 90 = 533.3 gives 533. At 1000 Hz that rule would
// give 11, but 20 is expected, so very low rates meet a lower bound.
TEST(LSegmentStretchSource, SegmentSizesFollowTheRate) {
  struct Case {
    int32_t rate;
    uint8_t channels;
    int64_t segment;  // interleaved samples
  } cases[] = {{44100, 2, 980}, {48000, 1, 533}, {8000, 1, 88}, {1000, 1, 20}};
  for (const Case& c : cases) {
    LSegmentStretchSource s(LAudioSourceRef(Ramp(200000, c.channels, c.rate)), 16.0, 1.0, 0, true);
    EXPECT_EQ(s.segmentSamples, c.segment) << c.rate;
    EXPECT_EQ(s.advance, c.segment * 16) << c.rate;
    EXPECT_EQ(s.GetLength(), 200000 / 16) << c.rate;
  }
}

TEST(LSegmentStretchSource, JumpsThroughTheSourceWithCrossfades) {
  LAudioSourceRef ramp(Ramp(2000000, 2));
  LSegmentStretchSource s(ramp, 16.0, 1.0, 0, true);
  std::vector<float> out = ReadAll(&s, 490 * 3, 333);
  // Segments of 490 frames: each plays on its stream for half a segment,
  // then fades into the source 7840 frames further on.
  for (int j = 0; j < 735; ++j) EXPECT_NEAR(out[j * 2], j, 0.01) << j;
  // The second stream counts from source frame 7840 at output frame 490. Output frame 980 is
  // therefore source frame 7840 + 490 = 8330, the first one past the fade.
  for (int j = 980; j < 980 + 245; ++j) EXPECT_NEAR(out[j * 2], 7840 - 490 + j, 0.01) << j;
  // Here the old stream stands at source frame 979 and the new one at 8329, so a value above 5000
  // cannot come from the old one alone.
  EXPECT_GT(out[979 * 2], 5000.0f);  // well into the fade
  EXPECT_NEAR(static_cast<double>(s.GetPosition()), 490.0 * 3, 500.0);
  s.Seek(1000);
  // Output frame 1000 at speed 16 is source frame 16000. Filling the buffer takes the source a
  // further 8 * 490 = 3920 frames, to 19920, yet the first frame delivered must still be 16000.
  EXPECT_EQ(ramp->GetPosition(), 16000 + 8 * 490);  // the primed buffer is ahead
  out = ReadAll(&s, 10, 10);
  EXPECT_EQ(out[0], 16000);
}

// The output hop stays at 256 and the input hop carries the speed: 256 * 1.3 = 332.8 rounds to
// 333. Lengths are cut instead of rounded: 441000 / 1.3 = 339230.8 gives 339230.
TEST(LTimeStretchSource, HopsAndLengthsFollowTheSpeed) {
  struct Case {
    double speed;
    int64_t analysis;
    int64_t length;
  } cases[] = {{1.0, 256, 441000}, {1.3, 333, 339230}, {2.0, 512, 220500}, {0.5, 128, 882000}};
  for (const Case& c : cases) {
    LTimeStretchSource s(LAudioSourceRef(Sine(440, 441000)), c.speed, true);
    EXPECT_EQ(s.size, 2048);
    EXPECT_EQ(s.synthesisHop, 256);
    EXPECT_EQ(s.analysisHop, c.analysis) << c.speed;
    EXPECT_EQ(s.GetLength(), c.length) << c.speed;
  }
  // With the last argument false the length stays that of the source, 441000, although speed 2
  // would halve it.
  LTimeStretchSource onSourceTime(LAudioSourceRef(Sine(440, 441000)), 2.0, false);
  EXPECT_EQ(onSourceTime.GetLength(), 441000);
}

TEST(LTimeStretchSource, KeepsThePitchOfASineAtEverySpeed) {
  for (double speed : {1.0, 0.5, 2.0, 1.3}) {
    LTimeStretchSource s(LAudioSourceRef(Sine(440, 441000, 44100, 2)), speed, true);
    std::vector<float> out = ReadAll(&s, 44100, 1000);
    // The first 4410 frames, a tenth of a second, are left out so that the start of the stretch
    // does not disturb the measurement. The tolerance of 4.4 Hz is one percent.
    EXPECT_NEAR(ToneFrequency(out, 2, 4410, 44100, 44100), 440.0, 4.4) << speed;
    std::vector<float> left(44100);
    for (int i = 0; i < 44100; ++i) left[i] = out[i * 2];
    EXPECT_NEAR(Rms(left, 4410, 44100), 0.5 / std::sqrt(2.0), 0.12) << speed;
    EXPECT_EQ(out[4410 * 2], out[4410 * 2 + 1]);
  }
}

TEST(LTimeStretchSource, SeeksOnTheStretchedTimeline) {
  LAudioSourceRef sine(Sine(440, 441000));
  LTimeStretchSource s(sine, 2.0, true);
  s.Seek(10000);
  // Seeks are given in stretched frames and multiplied by the speed for the source: 10000 * 2 =
  // 20000.
  EXPECT_EQ(static_cast<LFunctionSource*>(sine.get())->seeks.back(), 20000);
  EXPECT_EQ(s.GetPosition(), 10000);
  std::vector<float> out = ReadAll(&s, 4096, 4096);
  EXPECT_NEAR(static_cast<double>(s.GetPosition()), 10000 + 4096, 300.0);
  EXPECT_GT(Rms(out, 0, 512), 0.2);  // real history before the seek point: no fade-in

  // A source without frames can only be sought to its start.
  LAudioSourceRef empty(Sine(440, 0));
  LTimeStretchSource e(empty, 0.5, true);
  e.Seek(5000);
  EXPECT_EQ(static_cast<LFunctionSource*>(empty.get())->seeks.back(), 0);
  out = ReadAll(&e, 1000, 1000);
  // A NaN anywhere in the output would also fail here, because the sum would become NaN, which
  // equals nothing.
  EXPECT_EQ(Rms(out, 0, 1000), 0.0);
}

// The size of the speed is held between 0.01 and 100 while its sign, the direction, survives:
// -1e-9 becomes -0.01. Zero counts as forwards, and NaN, which has no order to clamp by, becomes
// normal speed.
TEST(LSpeedChange, ClampsDamagedSpeeds) {
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double in, out;
  } cases[] = {{std::nan(""), 1.0}, {inf, 100.0}, {-inf, -100.0}, {0.0, 0.01}, {1e300, 100.0},
               {-1e-9, -0.01},      {2.5, 2.5},   {-3.0, -3.0}};
  for (const Case& c : cases) EXPECT_EQ(ClampPlaybackSpeed(c.in), c.out) << c.in;
}

TEST(LSpeedChange, ChoosesTheStageBySpeed) {
  // The LSpeedChange is destroyed when the lambda returns, so the stage it made has to work
  // without it.
  auto make = [](double speed) {
    LSpeedChange change;
    change.speed = speed;
    change.timeline = 1;
    LAudioSourceRef out;
    change.CreateProcessor(&out, LAudioSourceRef(Ramp(441000)));
    return out;
  };
  LAudioSourceRef slow = make(2.0), fast = make(9.0), backwards = make(-1.0), absurd = make(std::nan(""));
  ASSERT_NE(dynamic_cast<LTimeStretchSource*>(slow.get()), nullptr);
  ASSERT_NE(dynamic_cast<LSegmentStretchSource*>(fast.get()), nullptr);
  EXPECT_EQ(fast->GetLength(), 441000 / 9);
  // For a negative speed the reversal sits below the stretch: the stretch reads an already
  // reversed stream and runs forwards itself.
  auto* reversed = dynamic_cast<LTimeStretchSource*>(backwards.get());
  ASSERT_NE(reversed, nullptr);
  EXPECT_NE(dynamic_cast<LReverseSource*>(reversed->source.get()), nullptr);
  EXPECT_EQ(dynamic_cast<LTimeStretchSource*>(absurd.get())->speed, 1.0);

  // Played backwards from the end: the first frames are the source's last.
  backwards->Seek(0);
  std::vector<float> out = ReadAll(backwards.get(), 4096, 4096);
  // The last 4096 frames of the ramp hold values from about 437000 to 440999, while its first ones
  // stay below 4096. The threshold tells the two ends apart.
  EXPECT_GT(Rms(out, 0, 4096), 400000.0);
}

TEST(LPitchShiftEffect, Type14ChangesOnlyThePitch) {
  LPitchShiftEffect shift(kPitchShiftEffectTypeId);
  shift.factor = 2.0;
  shift.mode = 1;  // lengths on the clip's timeline
  LAudioSourceRef out;
  shift.CreateProcessor(&out, LAudioSourceRef(Sine(440, 88200)));
  // The stretch is the outermost stage, so the resampling is done on its input. 88200 frames
  // become about 44100 an octave higher, and speed 0.5, the inverse of the factor, brings them
  // back to about 88200.
  auto* stretch = dynamic_cast<LTimeStretchSource*>(out.get());
  ASSERT_NE(stretch, nullptr);
  EXPECT_EQ(stretch->speed, 0.5);
  EXPECT_EQ(stretch->analysisHop, 128);
  EXPECT_EQ(out->sampleRate, 44100);
  EXPECT_NEAR(static_cast<double>(out->GetLength()), 88200.0, 100.0);
  std::vector<float> samples = ReadAll(out.get(), 44100, 1000);
  EXPECT_NEAR(ToneFrequency(samples, 1, 4410, 44100, 44100), 880.0, 8.8);

  shift.factor = 0.05;
  shift.CreateProcessor(&out, LAudioSourceRef(Sine(440, 88200)));
  // The factor is raised to 0.1 and the new value is stored in the effect. Its inverse is speed
  // 10, which falls to the segment stage just as speed 9 does above.
  EXPECT_EQ(shift.factor, 0.1);
  EXPECT_NE(dynamic_cast<LSegmentStretchSource*>(out.get()), nullptr);
}

// Without a stretch, pitch and length change together: 88200 frames of 440 Hz become about 44100
// of 880 Hz. The tone is measured within 40000 frames to stay clear of the end.
TEST(LPitchShiftEffect, Type13ResamplesOnly) {
  LPitchShiftEffect pitch(kPitchEffectTypeId);
  pitch.factor = 2.0;
  LAudioSourceRef out;
  pitch.CreateProcessor(&out, LAudioSourceRef(Sine(440, 88200)));
  ASSERT_NE(dynamic_cast<LPassThroughSource*>(out.get()), nullptr);
  EXPECT_EQ(out->sampleRate, 44100);
  EXPECT_NEAR(static_cast<double>(out->GetLength()), 44100.0, 40.0);
  std::vector<float> samples = ReadAll(out.get(), 40000, 1000);
  EXPECT_NEAR(ToneFrequency(samples, 1, 1000, 40000, 44100), 880.0, 2.0);
}

// sox judges a tone made by ffmpeg after our stretch and pitch shift.
struct SoxStat {
  double seconds = 0, frequency = 0;
};
SoxStat MeasureWithSox(const std::string& path) {
  bool ok = false;
  // sox prints its statistics on stderr, so that is merged into the captured text; -n means no
  // audio output is written.
  std::string text = RunCommand("sox '" + path + "' -n stat 2>&1", &ok);
  EXPECT_TRUE(ok) << text;
  SoxStat stat;
  auto value = [&](const char* label) {
    size_t at = text.find(label);
    // A label that is not found gives 0, which fails the caller's range checks. The labels must
    // match sox's text to the space, including the three in "Rough   frequency".
    if (at == std::string::npos) return 0.0;
    at = text.find(':', at);
    return std::atof(text.c_str() + at + 1);
  };
  stat.seconds = value("Length (seconds)");
  stat.frequency = value("Rough   frequency");
  return stat;
}

std::string WriteStream(LAudioSource* stream, const std::string& name) {
  // The process id keeps test runs in parallel from writing the same file. The widening below
  // copies byte by byte, which is right for an ASCII path.
  std::string path = FixtureFolder() + "/" + name + std::to_string(getpid()) + ".wav";
  std::u16string wide(path.begin(), path.end());
  {
    // The inner block releases the sink before the path is returned, so the writer is gone by the
    // time sox opens the file.
    LAudioSinkRef sink;
    CreateWavFileWriter(&sink, wide.c_str(), stream->sampleRate, stream->channels, 16);
    int64_t length = stream->GetLength();
    std::vector<float> block(4096 * stream->channels);
    for (int64_t at = 0; at < length; at += 4096) {
      // The last block is usually short: 176400 frames are 43 blocks of 4096 and one of 272.
      int64_t n = std::min<int64_t>(4096, length - at);
      stream->Read(block.data(), n);
      sink->Write(block.data(), n);
    }
  }
  return path;
}

TEST(SpeedStagesJudgedBySox, StretchKeepsPitchAndPitchKeepsLength) {
  REQUIRE_TOOL("ffmpeg");
  REQUIRE_TOOL("sox");
  std::string tone = FfmpegFixture("sine440_44100_2s.wav",
                                   "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 -c:a pcm_s16le");
  std::u16string wide(tone.begin(), tone.end());
  LAudioSourceRef input;
  OpenWavFileSource(&input, wide.c_str());
  ASSERT_EQ(input->state, kAudioStateUsable);

  LSpeedChange slower;
  slower.speed = 0.5;
  slower.timeline = 1;
  LAudioSourceRef stretched;
  slower.CreateProcessor(&stretched, input);
  std::string path = WriteStream(stretched.get(), "stretched");
  SoxStat s = MeasureWithSox(path);
  unlink(path.c_str());
  EXPECT_NEAR(s.seconds, 4.0, 0.01);
  EXPECT_NEAR(s.frequency, 440.0, 4.4);

  // Both chains read the same input, and the first has run it to its end. Without this the pitch
  // shifter would start there.
  input->Seek(0);
  LPitchShiftEffect shift(kPitchShiftEffectTypeId);
  shift.factor = 2.0;
  shift.mode = 1;
  LAudioSourceRef shifted;
  shift.CreateProcessor(&shifted, input);
  path = WriteStream(shifted.get(), "shifted");
  s = MeasureWithSox(path);
  unlink(path.c_str());
  EXPECT_NEAR(s.seconds, 2.0, 0.02);
  EXPECT_NEAR(s.frequency, 880.0, 8.8);
}

}  // namespace
