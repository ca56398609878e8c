// Vocal reduction: a centred tone goes, a hard-left one stays, mono passes
// untouched, the start bin and transform size follow the rate; sox judges a
// file made by ffmpeg with both tones.
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../AudioTestSupport.h"
#include "../MemoryStreams.h"
#include "Utf.h"
#include "audio/WavReader.h"
#include "audio/WavWriter.h"
#include "audio/spectral/VocalReduction.h"
#include "base/media/AudioSink.h"

namespace {

// Feeds the vocal reduction sine tones whose place in the stereo image is known and measures what
// is left of each. Two tests compute the expected tones sample by sample; the last sends an FFmpeg
// recording through the effect into a WAV file and lets sox measure narrow bands before and after.
// Sound equal in both channels should vanish, and sound in the left alone should keep its level
// and timing.
float Sine(int64_t f, double hz) { return 0.5f * float(std::sin(2 * std::numbers::pi * hz * double(f) / 44100.0)); }

// Works on interleaved stereo only, over frames from up to but not including to; the range must
// not be empty, or the mean divides by zero.
double Rms(const std::vector<float>& v, int c, size_t from, size_t to) {
  double s = 0;
  for (size_t i = from; i < to; ++i) s += double(v[i * 2 + c]) * v[i * 2 + c];
  return std::sqrt(s / double(to - from));
}

TEST(VocalReduction, SizesFollowTheRate) {
  EXPECT_EQ(VocalReductionFftSize(44100), 8192u);
  EXPECT_EQ(VocalReductionFftSize(48000), 8192u);
  EXPECT_EQ(VocalReductionFftSize(8000), 2048u);
  // 120 × 8192 / 44100 is 22.3, and the bin is rounded up to 23.
  EXPECT_EQ(VocalReductionStartBin(120, 8192, 44100), 23);
  EXPECT_EQ(VocalReductionStartBin(0, 8192, 44100), 0);
}

TEST(VocalReduction, CentredSoundGoesAndHardLeftStays) {
  auto* both = new LFunctionSource(44100, 2, 88200, [](int64_t f, int c) {
    return Sine(f, 440) + (c == 0 ? Sine(f, 1500) : 0.0f);
  });
  LVocalReductionSource vr(LAudioSourceRef(both), LVocalReductionParams{});
  ASSERT_EQ(vr.state, 0);
  std::vector<float> out = ReadAll(&vr, 88200, 1000);
  // Right held only the centre; left keeps its own tone at its level.
  EXPECT_LT(Rms(out, 1, 8192, 80000), 0.5 / std::sqrt(2.0) * 0.03);
  std::vector<float> left(out.size(), 0.0f);
  // Subtracting the ideal left tone leaves the rest of the centre plus any error in the tone's own
  // level or timing, so the limit below covers all three.
  for (size_t f = 0; f < 88200; ++f) left[f * 2] = out[f * 2] - Sine(int64_t(f), 1500);
  EXPECT_LT(Rms(left, 0, 8192, 80000), 0.5 / std::sqrt(2.0) * 0.06);
}

TEST(VocalReduction, TheStartIsInTimeAndMonoPassesThrough) {
  auto* left = new LFunctionSource(44100, 2, 20000, [](int64_t f, int c) { return c ? 0.0f : Sine(f, 1000); });
  LVocalReductionSource vr(LAudioSourceRef(left), LVocalReductionParams{});
  std::vector<float> out = ReadAll(&vr, 20000, 777);
  // Checking from frame 100 on, well inside the first 8192-point transform, would show a delayed
  // or faded-in start.
  for (int64_t f = 100; f < 12000; f += 101) ASSERT_NEAR(out[f * 2], Sine(f, 1000), 0.02) << f;

  LAudioSourceRef mono(new LFunctionSource(44100, 1, 100, [](int64_t, int) { return 0.25f; }));
  LVocalReductionEffect effect;
  LAudioSourceRef result;
  effect.CreateProcessor(&result, mono);
  // Mono has no centre to tell apart, so the effect hands back the very same source object instead
  // of wrapping it.
  EXPECT_EQ(result.get(), mono.get());
}

TEST(VocalReduction, SoxMeasuresTheCentreGoneAndTheLeftKept) {
  REQUIRE_TOOL("ffmpeg");
  REQUIRE_TOOL("sox");
  const std::string input = FfmpegFixture(
      "vocal-centre300-left1k.wav",
      "-f lavfi -i \"aevalsrc='0.3*sin(2*PI*300*t)+0.3*sin(2*PI*1000*t)|0.3*sin(2*PI*300*t)':s=44100:d=4\" "
      "-c:a pcm_f32le");
  LAudioSourceRef in;
  OpenWavFileSource(&in, U16(input).c_str());
  ASSERT_EQ(in->state, 0);
  LVocalReductionEffect effect;
  LAudioSourceRef out;
  effect.CreateProcessor(&out, in);
  // The process id keeps test runs going on side by side from writing the same file.
  const std::string path = FixtureFolder() + "/vocal-reduced-" + std::to_string(getpid()) + ".wav";
  {
    // The sink reference ends with this block, before sox opens the file.
    LAudioSinkRef sink;
    CreateFloatWavFileWriter(&sink, U16(path).c_str(), 44100, 2);
    ASSERT_TRUE(sink);
    std::vector<float> block(4096 * 2);
    for (int64_t done = 0; done < 4 * 44100; done += 4096) {
      // 176400 frames are 43 blocks of 4096 and a last one of 272.
      int64_t n = std::min<int64_t>(4096, 4 * 44100 - done);
      out->Read(block.data(), n);
      sink->Write(block.data(), n);
    }
  }
  // RMS of a band in one channel, the edges left out.
  auto band = [](const std::string& file, int channel, int low, int high) {
    bool ok = false;
    // sox counts channels from 1, so 2 is the right one, which holds the centre tone alone. Its
    // stat figures go to the error stream, hence the redirection.
    std::string text = RunCommand("sox '" + file + "' -n trim 0.5 3 remix " + std::to_string(channel) +
                                      " sinc " + std::to_string(low) + "-" + std::to_string(high) + " stat 2>&1",
                                  &ok);
    // The label is 18 characters long, so the number is parsed right after it. Without the label
    // the result is NaN, which fails both comparisons below.
    size_t at = text.find("RMS     amplitude:");
    return at == std::string::npos ? std::nan("") : std::atof(text.c_str() + at + 18);
  };
  const double centreBefore = band(input, 2, 250, 350), centreAfter = band(path, 2, 250, 350);
  const double leftBefore = band(input, 1, 900, 1100), leftAfter = band(path, 1, 900, 1100);
  unlink(path.c_str());
  EXPECT_GE(20 * std::log10(centreBefore / centreAfter), 30.0) << centreBefore << " " << centreAfter;
  EXPECT_NEAR(20 * std::log10(leftAfter / leftBefore), 0.0, 0.5);
}

}  // namespace
