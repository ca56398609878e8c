// The waveform preview and the peak summaries: item spreading, square-wave
// bytes, the worker handing its peaks over, clicks while computing, and
// ffmpeg judges: a sine's peaks and volumedetect's maximum on the meter.
#include "ui/control/WaveformPreview.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/media/AudioSource.h"
#include "base/threads/SilentProgressSink.h"
#include "ui/control/AudioPeaks.h"
#include "ui/control/ClipAudioStrip.h"
#include "ui/control/LevelMeter.h"
#include "ui/control/RulerView.h"

namespace {

// Mono audio from memory, one float a frame, so tests know exactly which samples the peaks are
// made from.
struct LBufferSource : LAudioSource {
  explicit LBufferSource(std::vector<float> s) : samples(std::move(s)) {}
  // Past the end it delivers silence, and the position still moves on by the full number of frames
  // asked for.
  void Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i, ++position)
      buffer[i] = position < int64_t(samples.size()) ? samples[size_t(position)] : 0.0f;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return int64_t(samples.size()); }
  void Seek(int64_t f) override { position = f; }
  std::vector<float> samples;
  int64_t position = 0;
};

TEST(AudioPeaks, SpreadAndSquareWave) {
  std::vector<int64_t> frames;
  // Ten frames over four items average 2.5. Cutting at 2, 5, 7 and 10 gives 2, 3, 2, 3, so the sum
  // stays ten and no frame is lost.
  SpreadFrames(0, 10, 4, &frames);
  EXPECT_EQ(frames, (std::vector<int64_t>{2, 3, 2, 3}));
  std::vector<float> square(1000);
  // Five samples up and five down make a period of ten.
  for (size_t i = 0; i < square.size(); ++i) square[i] = (i / 5) % 2 ? -1.0f : 1.0f;
  LBufferSource source(square);
  uint8_t items[8];
  // Each of the four items covers 250 frames and so meets both +1 and -1; both of its bytes must
  // be full.
  ComputePeakBytes(&source, items, 4, 0, 1000);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(items[i], 255) << i;
}

// Gets its size without a window and records clicks instead of sending them on.
class LTestWaveform : public LWaveformPreview {
 public:
  LTestWaveform(int32_t w, int32_t h) { width = w, height = h; }
  void SendClick(int64_t position) override { clicks.push_back(position); }
  std::vector<int64_t> clicks;
};

TEST(WaveformPreview, WorkerBuildsPrivatelyAndHandsOver) {
  LTestWaveform preview(400, 60);
  // The ramp repeats every 10000 samples, which is exactly one column at 4000000 / 400, so the
  // columns share the peak 0.9999.
  std::vector<float> ramp(4000000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = float(i % 10000) / 10000.0f;
  LBufferSource source(ramp);
  preview.SetLength(source.GetLength());
  EXPECT_DOUBLE_EQ(preview.samplesPerPixel, 10000.0);
  LSilentProgressSink sink;
  std::thread worker([&] { preview.GeneratePeaks(&source, sink); });
  // Waiting for the worker makes the next check certain: the peaks are finished, but stay apart
  // until TakeDeliveredPeaks fetches them.
  worker.join();
  EXPECT_TRUE(preview.peaks.empty()) << "nothing is shown before the hand-over";
  preview.OnLButtonDown(10, 5);
  EXPECT_TRUE(preview.clicks.empty()) << "no click without computed columns";
  ASSERT_TRUE(preview.TakeDeliveredPeaks());
  ASSERT_EQ(preview.peaks.size(), 400u);
  EXPECT_EQ(preview.peaks[0], 29) << "0.9999 x 30, truncated";
  EXPECT_FALSE(preview.generating.load());
  preview.OnLButtonDown(10, 5);
  ASSERT_EQ(preview.clicks.size(), 1u);
  // Column 10 x 10000 samples per pixel.
  EXPECT_EQ(preview.clicks[0], 100000);

  // The peaks are already there, so the click below can only be refused because of this flag.
  preview.generating = true;
  preview.percentDone = 7;
  EXPECT_EQ(preview.OverlayText(), u"Generating Preview (7%)");
  preview.OnLButtonDown(20, 5);
  EXPECT_EQ(preview.clicks.size(), 1u) << "a click while computing sends nothing";
}

TEST(WaveformPreview, ZeroWidthComputesAndDrawsNothing) {
  LTestWaveform preview(0, 60);
  LBufferSource source(std::vector<float>(100, 0.5f));
  preview.SetLength(100);
  LSilentProgressSink sink;
  preview.GeneratePeaks(&source, sink);
  // Without columns the hand-over still takes place; it delivers an empty list.
  ASSERT_TRUE(preview.TakeDeliveredPeaks());
  EXPECT_TRUE(preview.peaks.empty());
}

// Fixtures from Debian's ffmpeg, once per build tree.
std::string AudioFixtureFolder() {
  // An unset or empty variable falls back to the relative folder testdata.
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  const std::string folder = std::string(root && *root ? root : "testdata") + "/controls";
  std::system(("mkdir -p '" + folder + "'").c_str());
  return folder;
}

// The shell's exit code is 0 only when it finds the program; the judge tests skip themselves
// otherwise.
bool HaveFfmpeg() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// A 1 kHz sine at -6 dBFS, 1 s mono float, as raw samples.
std::vector<float> SineFixture() {
  const std::string path = AudioFixtureFolder() + "/sine_minus6.f32";
  std::ifstream probe(path, std::ios::binary);
  if (!probe) {
    // The output gets its final name only after ffmpeg has succeeded. Without this, an interrupted
    // run would leave half a file that later runs take for the finished fixture.
    const std::string tmp = path + ".part";
    const std::string cmd = "ffmpeg -v error -y -f lavfi -i 'sine=frequency=1000:sample_rate=44100:duration=1' "
                            "-af volume=-6dB -f f32le -ac 1 '" + tmp + "' && mv '" + tmp + "' '" + path + "'";
    // An empty result makes the callers' own checks fail.
    if (std::system(cmd.c_str()) != 0) return {};
  }
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  // Four bytes make one float; one second at 44100 Hz is 176400 bytes.
  std::vector<float> samples(bytes.size() / 4);
  std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
  return samples;
}

TEST(AudioPeaksJudge, SineAtMinus6ReachesItsAmplitude) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  const std::vector<float> sine = SineFixture();
  ASSERT_EQ(sine.size(), 44100u);
  // The sine generator's own amplitude is 1/8; -6 dB halves it again.
  float amplitude = 0;
  // The peak is measured from the fixture, so the drawn height is compared with the real samples
  // and not with a fixed figure.
  for (float v : sine) amplitude = std::max(amplitude, std::fabs(v));
  ASSERT_GT(amplitude, 0.05f);

  LPlainRulerView ruler;
  // The one-second sine is spread over 200 columns of about 220 samples, some five cycles each, so
  // a column does not miss the crest.
  ruler.length = 1000;
  ruler.width = 200;
  ruler.SetRange(0, 1000);
  LClipAudioStrip strip(&ruler);
  strip.width = 200;
  strip.height = 80;
  LStripClip clip;
  clip.out = clip.length = 1000;
  auto* source = new LBufferSource(sine);
  source->sampleRate = 44100;
  strip.SetClip(&clip, LAudioSourceRef(source));
  strip.FillPeaks(200);
  // The strip is 80 high, so its middle is 40. An amplitude near 0.0626 reaches 0.0626 x 37 = 2.3,
  // so 2 pixels: lines from about 38 to 42.
  const int32_t centre = 40, amp = 37;
  const int32_t reach = int32_t(std::lround(amplitude * amp));
  for (const LStripSegment& s : strip.WaveformSegments(200, 80)) {
    if (s.x < 0) continue;
    // One pixel of tolerance covers rounding on the way from sample to line.
    EXPECT_NEAR(s.y1, centre - reach, 1) << s.x;
    EXPECT_NEAR(s.y0, centre + reach, 1) << s.x;
  }
}

TEST(AudioPeaksJudge, VolumedetectMaximumLandsOnTheMeter) {
  if (!HaveFfmpeg()) GTEST_SKIP() << "ffmpeg is not installed";
  // Called for its side effect: the file must exist before ffmpeg reads it below.
  ASSERT_FALSE(SineFixture().empty());
  const std::string path = AudioFixtureFolder() + "/sine_minus6.f32";
  // The raw file has no header, so format, rate and channels are spelled out. The volume is logged
  // at info level on stderr, hence the log level and the redirection ahead of grep.
  const std::string cmd = "ffmpeg -v info -f f32le -ar 44100 -ac 1 -i '" + path +
                          "' -af volumedetect -f null - 2>&1 | grep max_volume";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  char line[512] = {};
  // Kept in a variable so that the pipe is closed before a failing ASSERT can leave the test.
  const bool got = std::fgets(line, sizeof line, pipe) != nullptr;
  pclose(pipe);
  ASSERT_TRUE(got);
  const char* at = std::strstr(line, "max_volume:");
  ASSERT_NE(at, nullptr);
  // The label is 11 characters long; atof skips the blanks after it and stops at the unit.
  const double maxDb = std::atof(at + 11);
  EXPECT_LT(maxDb, -6.0);

  class LMeter : public LDarkLevelMeter {
   public:
    double PixelsPerDluX() const override { return 1.5; }
  } meter;
  // This width leaves the 200-pixel bar on which the expected position is worked out.
  meter.width = 212;
  meter.height = 20;
  meter.RebuildLayout();
  const int8_t level = int8_t(std::lround(maxDb));
  const int8_t silent[] = {1, -100}, block[] = {1, level};
  // It goes first so that lastInvalidated afterwards describes the change made by the second block
  // alone.
  meter.SetLevels(silent);  // the first block repaints the whole meter
  meter.SetLevels(block);
  // The bar ends at the Part's position of that dB on a 200-pixel bar.
  const int32_t want = int32_t(double(level + 48) / 48.0 * 200);
  EXPECT_EQ(meter.PositionOf(level, meter.BarLength()), want);
  EXPECT_EQ(meter.positions[size_t(level + 48)], want);
  // For -24 dB the bar ends at 24 / 48 x 200 = 100; the right edge is exclusive, so the repaint
  // reaches 101.
  EXPECT_EQ(meter.lastInvalidated.right, want + 1);
}

}  // namespace
