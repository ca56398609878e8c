// FFmpeg judges the spectral processors on files it makes itself: a 4095-tap
// convolution equals `afir` with its gain normalisation off, and bursts
// that `afir` reverberates with an 0.8 s exponential tail score lower after
// dereverberation than before.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../MemoryStreams.h"
#include "ScratchFolder.h"
#include "audio/spectral/BlockConvolver.h"
#include "audio/spectral/Dereverb.h"
#include "audio/spectral/ReverbAnalysis.h"
#include "base/threads/SilentProgressSink.h"

namespace {

// Compares the project's convolver and dereverberation with FFmpeg, exchanging raw 32-bit float
// files in a scratch folder. The first test has FFmpeg make noise, writes a kernel for it to
// convolve with, and holds both results against each other and against a direct sum. The second
// builds reverberant bursts with FFmpeg, analyses them, runs them through the processor and
// analyses the result. Each command must succeed before its file is read, because a file that
// cannot be opened reads as an empty vector.
std::vector<float> ReadF32(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

void WriteF32(const std::string& path, const std::vector<float>& values) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(values.data()),
                                              static_cast<std::streamsize>(values.size() * sizeof(float)));
}

// The command goes through the shell, so callers quote their paths and filter graphs. Zero means
// FFmpeg ran and succeeded.
int RunFfmpeg(const std::string& command) {
  return std::system(("ffmpeg -hide_banner -nostdin -loglevel error -y " + command).c_str());
}

TEST(FfmpegJudges, A4095TapConvolutionEqualsAfir) {
  ScratchFolder scratch;
  const std::string input = scratch.Native("noise.f32"), taps = scratch.Native("taps.f32"),
                    out = scratch.Native("afir.f32");
  ASSERT_EQ(RunFfmpeg("-f lavfi -i 'anoisesrc=r=48000:a=0.5:d=1:seed=5' -f f32le -c:a pcm_f32le '" + input + "'"), 0);
  std::vector<float> kernel(4095);
  uint32_t seed = 11;
  for (size_t i = 0; i < kernel.size(); ++i) {
    // The unsigned product wraps at 32 bits on purpose. The top 24 bits divided by 2^23, less one,
    // give a value from -1 up to just below 1; the decay then brings the last tap down to about
    // e^-4.55, or 1 %.
    seed = seed * 1664525u + 1013904223u;
    kernel[i] = (static_cast<float>(seed >> 8) / 8388608.0f - 1.0f) * std::exp(-static_cast<float>(i) / 900.0f) * 0.05f;
  }
  WriteF32(taps, kernel);
  // Debian's FFmpeg (5.1) gives twice the convolution with both of afir's
  // gains at 1; a wet gain of one half gives the plain sum, which the direct
  // sum over the first samples below confirms.
  ASSERT_EQ(RunFfmpeg("-f f32le -ar 48000 -ac 1 -i '" + input + "' -f f32le -ar 48000 -ac 1 -i '" + taps +
                "' -lavfi '[0:a][1:a]afir=gtype=none:irgain=1:dry=1:wet=0.5' -f f32le -c:a pcm_f32le '" + out + "'"),
            0);
  const std::vector<float> x = ReadF32(input), want = ReadF32(out);
  ASSERT_EQ(x.size(), 48000u);
  // The output may run on past the input with the kernel's tail; only the first 48000 samples are
  // compared.
  ASSERT_GE(want.size(), x.size());
  LBlockConvolver convolver;
  // The order is one less than the number of taps: 4094 for 4095. It is set before Init.
  convolver.order = 4094;
  ASSERT_TRUE(convolver.Init());
  convolver.LoadKernel(kernel.data());
  std::vector<float> got(x.size());
  convolver.Process(got.data(), x.data(), static_cast<int64_t>(x.size()), 1);
  double worst = 0.0;
  for (size_t i = 0; i < x.size(); ++i) worst = std::max(worst, std::fabs(double(got[i]) - want[i]));
  EXPECT_LT(worst, 1e-4);
  // Sample n needs only taps 0 to n, since the input before its start counts as zero.
  for (size_t n = 0; n < 300; ++n) {
    double sum = 0.0;
    for (size_t k = 0; k <= n; ++k) sum += double(kernel[k]) * x[n - k];
    ASSERT_NEAR(want[n], sum, 1e-5) << n;
  }
}

TEST(FfmpegJudges, AfirReverberatedBurstsScoreLowerAfterDereverberation) {
  ScratchFolder scratch;
  const std::string dry = scratch.Native("bursts.f32"), room = scratch.Native("room.f32"),
                    wet = scratch.Native("wet.f32");
  // 80 ms noise bursts every 400 ms; a room of noise decaying 60 dB in 0.8 s.
  ASSERT_EQ(RunFfmpeg("-f lavfi -i \"aevalsrc='if(lt(mod(t,0.4),0.08),0.4*(2*random(0)-1),0)':s=44100:d=8\" -f f32le "
                "-c:a pcm_f32le '" + dry + "'"),
            0);
  // 6.9078 is ln 1000, so at t = 0.8 the amplitude has fallen a thousandfold, which is 60 dB.
  ASSERT_EQ(RunFfmpeg("-f lavfi -i \"aevalsrc='(2*random(0)-1)*exp(-6.9078*t/0.8)':s=44100:d=0.8\" -f f32le "
                "-c:a pcm_f32le '" + room + "'"),
            0);
  ASSERT_EQ(RunFfmpeg("-f f32le -ar 44100 -ac 1 -i '" + dry + "' -f f32le -ar 44100 -ac 1 -i '" + room +
                "' -lavfi '[0:a][1:a]afir=gtype=peak:dry=1:wet=1' -f f32le -c:a pcm_f32le '" + wet + "'"),
            0);
  std::vector<float> reverberant = ReadF32(wet);
  // Cuts the convolution's tail off, so both analyses see exactly 8 s.
  reverberant.resize(44100 * 8);
  LSilentProgressSink quiet;
  LReverbAnalysis before;
  LAudioSourceRef source(MakeSampleSource(44100, 1, reverberant));
  // The analysis gets a plain pointer, so the source reference has to outlive the call.
  before.stream = source.get();
  ASSERT_EQ(AnalyzeReverberation(&quiet, &before), 0);

  auto* sink = new LMemorySink(44100, 1);
  // This reference keeps the sink alive once the processor in the block below is gone, so its
  // samples can still be read.
  LAudioSinkRef held(sink);
  {
    LAudioSourceRef input(MakeSampleSource(44100, 1, reverberant));
    // The amount comes to about 0.794.
    LDereverbProcessor dereverb(input, held, std::pow(10.0f, -0.1f));
    ASSERT_EQ(dereverb.Run(&quiet), 0);
  }
  ASSERT_EQ(sink->samples.size(), reverberant.size());
  LReverbAnalysis after;
  LAudioSourceRef processed(MakeSampleSource(44100, 1, sink->samples));
  after.stream = processed.get();
  ASSERT_EQ(AnalyzeReverberation(&quiet, &after), 0);
  EXPECT_LT(after.score, before.score) << before.score << " -> " << after.score;
}

}  // namespace
