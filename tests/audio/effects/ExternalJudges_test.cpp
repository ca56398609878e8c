// The tools judge two processors on files ffmpeg makes at test time: a tone
// peaking at -12 dBFS, normalised by its peak to 100 %, reaches full scale
// in `sox stat`; a stereo tone panned half-way has its right channel 5.99 dB
// below its left in ffmpeg's `astats`.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "Utf.h"
#include "audio/WavReader.h"
#include "audio/WavWriter.h"
#include "audio/effects/Normalize.h"
#include "audio/effects/PanWeighting.h"
#include "base/media/AudioSink.h"
#include "base/threads/SilentProgressSink.h"

namespace {

// Writes the whole stream as a 32-bit float WAV file.
void WriteFloatWav(const LAudioSourceRef& stream, const std::string& path) {
  LAudioSinkRef sink;
  CreateFloatWavFileWriter(&sink, U16(path).c_str(), stream->sampleRate, stream->channels);
  ASSERT_TRUE(sink);
  stream->Seek(0);
  const int64_t length = stream->GetLength();
  std::vector<float> block(4096 * stream->channels);
  for (int64_t done = 0; done < length;) {
    int64_t n = std::min<int64_t>(4096, length - done);
    stream->Read(block.data(), n);
    sink->Write(block.data(), n);
    done += n;
  }
}

// The number after `label` in the text (NaN when absent).
double NumberAfter(const std::string& text, const std::string& label, size_t from = 0) {
  size_t at = text.find(label, from);
  if (at == std::string::npos) return std::nan("");
  return std::atof(text.c_str() + at + label.size());
}

TEST(ExternalJudges, APeakOfMinusTwelveDecibelsNormalisedToFullScaleMeasuresOneInSox) {
  REQUIRE_TOOL("ffmpeg");
  REQUIRE_TOOL("sox");
  const std::string tone = FfmpegFixture(
      "fx-normalize-12db.wav", "-f lavfi -i \"aevalsrc='0.25118864*sin(2*PI*441*t)':s=44100:d=2\" -c:a pcm_f32le");
  LAudioSourceRef stream;
  OpenWavFileSource(&stream, U16(tone).c_str());
  ASSERT_EQ(stream->state, 0);
  LNormalizeSettings settings;
  settings.method = 0;
  settings.targetPeak = 1.0f;
  settings.stream = &stream;
  LSilentProgressSink quiet;
  ASSERT_EQ(NormalizeAudioStream(&quiet, &settings), 0);
  EXPECT_NEAR(settings.gain, 3.98107, 1e-3);
  const std::string out = FixtureFolder() + "/fx-normalized-" + std::to_string(getpid()) + ".wav";
  WriteFloatWav(stream, out);
  bool ok = false;
  const std::string stat = RunCommand("sox '" + out + "' -n stat 2>&1", &ok);
  unlink(out.c_str());
  ASSERT_TRUE(ok) << stat;
  EXPECT_NEAR(NumberAfter(stat, "Maximum amplitude:"), 1.0, 1e-4) << stat;
}

TEST(ExternalJudges, HalfPanPutsTheRightChannelSixDecibelsBelowTheLeftInAstats) {
  REQUIRE_TOOL("ffmpeg");
  const std::string tone = FfmpegFixture(
      "fx-pan-tone.wav", "-f lavfi -i \"aevalsrc='0.5*sin(2*PI*500*t)|0.5*sin(2*PI*500*t)':s=48000:d=1\" -c:a pcm_f32le");
  LAudioSourceRef input;
  OpenWavFileSource(&input, U16(tone).c_str());
  ASSERT_EQ(input->channels, 2);
  std::vector<LPanPoint> points(2);
  for (LPanPoint& p : points) p.SetPanAmount(0.5);
  points[1].position = 1000;
  LAudioSourceRef panned(new LPanStream(input, &points));
  const std::string out = FixtureFolder() + "/fx-panned-" + std::to_string(getpid()) + ".wav";
  WriteFloatWav(panned, out);
  bool ok = false;
  const std::string stats = RunCommand("ffmpeg -nostdin -hide_banner -i '" + out + "' -af astats -f null - 2>&1", &ok);
  unlink(out.c_str());
  ASSERT_TRUE(ok) << stats;
  const size_t second = stats.find("Channel: 2");
  ASSERT_NE(second, std::string::npos) << stats;
  const double left = NumberAfter(stats, "RMS level dB:", stats.find("Channel: 1"));
  const double right = NumberAfter(stats, "RMS level dB:", second);
  EXPECT_NEAR(left - right, 5.99, 0.05) << stats;
}

}  // namespace
