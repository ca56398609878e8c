// The noisy-voice cleaning and the enhancement run over audio records in a
// scratch cache: without a model the cleaning fails with "model missing"
// and the enhancement leaves it out; with a tiny band model of our own
// installed as the component, 48 kHz is cleaned as it is and 22.05 kHz at
// 44.1 kHz (a tone between the two cut-offs survives only there) and
// converted back; a dry recording is not dereverberated; the result has no
// NaN, stays below full scale and keeps its length; the program's start-up
// registers the run for the audio-enhance command.
#include "render/audio/AudioEnhancement.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "CacheFolderSettings.h"
#include "ScratchFolder.h"
#include "TinyMaskNet.h"
#include "audio/WavWriter.h"
#include "audio/cache/AudioCacheStore.h"
#include "audio/spectral/NoisyVoiceSeparator.h"
#include "base/system/SettingsAccess.h"
#include "base/system/ZipComponents.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/FileSystem.h"
#include "project/AudioEnhanceService.h"
#include "project/AudioInfo.h"
#include "project/SoundCacheFolder.h"
#include "render/audio/AudioCacheWiring.h"
#include "render/audio/AudioInfoCache.h"
#include "render/audio/NoisyVoiceCleaning.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

using render_test::CacheRoot;

// Reports a cancel from the first poll, so a run given this sink has to stop at its first check
// instead of partway through.
class LCancelled final : public LSilentProgressSink {
 public:
  bool IsCancelled() override { return true; }
};

// Interleaved samples served from memory. Reading past the end gives zeros and still advances the
// position, so a reader has to use GetLength to find the end. The length counts frames, not
// samples: 200 stereo samples are 100 frames.
class LVectorSource final : public LAudioSource {
 public:
  LVectorSource(std::vector<float> samples, int32_t rate, uint8_t channelCount) : samples(std::move(samples)) {
    sampleRate = rate;
    channels = channelCount;
  }
  void Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames * channels; ++i) {
      const int64_t at = position * channels + i;
      buffer[i] = at < static_cast<int64_t>(samples.size()) ? samples[at] : 0.0f;
    }
    position += frames;
  }
  int64_t GetPosition() override { return position; }
  int64_t GetLength() override { return static_cast<int64_t>(samples.size()) / channels; }
  void Seek(int64_t frame) override { position = frame; }
  std::vector<float> samples;
  int64_t position = 0;
};

// The product is evaluated from the left in double, so dividing by the integer rate loses nothing.
std::vector<float> Tone(int32_t rate, int64_t frames, double frequency, double level) {
  std::vector<float> out(static_cast<size_t>(frames));
  for (int64_t i = 0; i < frames; ++i) out[i] = static_cast<float>(level * std::sin(2 * kPi * frequency * i / rate));
  return out;
}

// Measures the amplitude of one frequency over n samples with the Goertzel recurrence. The factor
// 2 / n scales the result so that a sine made by Tone with level 0.4 measures about 0.4. The range
// from to from + n must lie inside x, and it should span close to a whole number of periods, or
// other frequencies leak into the figure.
double Goertzel(const std::vector<float>& x, int64_t from, int64_t n, double frequency, int32_t rate) {
  double w = 2.0 * kPi * frequency / rate, c = 2.0 * std::cos(w), s1 = 0, s2 = 0;
  for (int64_t i = from; i < from + n; ++i) {
    double s0 = x[i] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) * 2.0 / static_cast<double>(n);
}

// Returns the whole record interleaved, so the vector holds frames times channels values.
std::vector<float> ReadRecord(const LAudioInfo& info) {
  LAudioSourceRef stream = OpenAudioInfoSource(info);
  const int64_t frames = stream->GetLength();
  std::vector<float> out(static_cast<size_t>(frames) * stream->channels);
  stream->Seek(0);
  stream->Read(out.data(), frames);
  return out;
}

class AudioEnhancement : public testing::Test {
 protected:
  void SetUp() override {
    CacheRoot() = scratch_.Path("root");
    SetSettingsFunctions(&render_test::kCacheFolderSettings);
    RegisterAudioCacheServices();
    ASSERT_TRUE(SetUpAudioCacheFolder());
    components_ = scratch_.Path("components");
    ASSERT_TRUE(PlatformCreateFolder(components_.c_str(), true));
    SetZipComponentFolder(components_.c_str());
    SetNoisyVoicePathForTesting(0);
  }
  // The hooks are process-wide, so they are cleared here for the tests that follow. It happens
  // while scratch_ and components_ still exist, because gtest destroys the fixture only after
  // TearDown.
  void TearDown() override {
    SetNoisyVoiceNetFactory(nullptr);
    SetNoisyVoicePathForTesting(-1);
    SetZipComponentFolder(nullptr);
    SetAudioCacheFolder(u"");
    SetAudioCacheHolders(nullptr);
    SetSoundAnalysisCache(nullptr);
    SetSettingsFunctions(nullptr);
  }

  // Installs the CPU model component: a band model passing bins below cut.
  void InstallBandModel(int32_t cut) {
    std::u16string folder = components_ + u"/" + kNoisyVoiceCpuComponent;
    ASSERT_TRUE(PlatformCreateFolder(folder.c_str(), true));
    std::u16string file = folder + u"/" + kNoisyVoiceCpuComponent + u".nn";
    ASSERT_TRUE(WriteTinyBandModel(file.c_str(), 1024, cut, 0.0f));
    // The factory supplies the test's own net, so the model file can run without an inference
    // runtime. A test that wants the runtime missing has to clear the factory after this call.
    SetNoisyVoiceNetFactory(&MakeTinyMaskNet);
  }

  // Stores the samples as a cache record described by info. The assertion needs a void function,
  // and when it fails it leaves only this helper, so the calling test carries on with whatever
  // info then holds.
  void Record(LAudioInfo* info, std::vector<float> samples, int32_t rate, uint8_t channels) {
    LAudioSourceRef source(new LVectorSource(std::move(samples), rate, channels));
    ASSERT_EQ(RenderAudioInfoToCache(nullptr, info, source), 0);
  }

  ScratchFolder scratch_;
  // Initialised from scratch_, so it must stay declared after it. Members are destroyed in reverse
  // order, so this one also goes before the folder it points to.
  ScopedEnv data_{"XDG_DATA_HOME", scratch_.Native("")};
  std::u16string components_;
  LSilentProgressSink silent_;
};

TEST_F(AudioEnhancement, WithoutAModelCleaningFailsAsModelMissing) {
  LAudioInfo input, output;
  Record(&input, Tone(48000, 48000, 440, 0.5), 48000, 1);
  // Starts at the opposite of the expected value, so the check passes only if the call writes the
  // flag.
  bool missing = false;
  EXPECT_EQ(CleanNoisyVoice(&silent_, input, &output, &missing), 2);
  EXPECT_TRUE(missing);
  EXPECT_EQ(output.segments, nullptr);
  // A component without a runtime to run it is missing too.
  InstallBandModel(1024);
  // The model file stays in place and only the means to run it is taken away, which separates this
  // case from the one above.
  SetNoisyVoiceNetFactory(nullptr);
  EXPECT_EQ(CleanNoisyVoice(&silent_, input, &output, &missing), 2);
  EXPECT_TRUE(missing);
}

TEST_F(AudioEnhancement, CleaningRunsAt48kHzAsItIsAndAt44kHzForOtherRates) {
  // Bins below 200 pass: up to about 4700 Hz at 48 kHz and 4300 Hz at
  // 44.1 kHz, but only 2150 Hz had 22.05 kHz been processed as it is.
  InstallBandModel(200);
  // The run counter is shared by the whole process, so the test compares it with its earlier value
  // and not with zero.
  const int32_t runs = gTinyMaskRuns.load();
  {
    LAudioInfo input, output;
    std::vector<float> samples = Tone(48000, 96000, 1000, 0.4);
    // One tone lies well below the cut and one well above it. Their sum peaks at no more than 0.7,
    // so clipping cannot disturb the measurement.
    std::vector<float> high = Tone(48000, 96000, 9000, 0.3);
    for (size_t i = 0; i < samples.size(); ++i) samples[i] += high[i];
    Record(&input, samples, 48000, 1);
    bool missing = true;
    ASSERT_EQ(CleanNoisyVoice(&silent_, input, &output, &missing), 0);
    EXPECT_FALSE(missing);
    EXPECT_EQ(output.sampleRate, 48000);
    EXPECT_EQ(AudioInfoLength(output), 96000);
    std::vector<float> cleaned = ReadRecord(output);
    // Leaves out 4800 frames (0.1 s) at each end, where block processing has its edges: 4800 +
    // 86400 = 91200 of 96000. The 1000 Hz tone has exactly 1800 periods in that range.
    EXPECT_NEAR(Goertzel(cleaned, 4800, 86400, 1000, 48000), 0.4, 0.01);
    EXPECT_LT(Goertzel(cleaned, 4800, 86400, 9000, 48000), 0.005);
  }
  // Shows that the model really ran, since a cleaning that bypassed it would leave the counter
  // unchanged.
  EXPECT_GT(gTinyMaskRuns.load(), runs);
  {
    LAudioInfo input, output;
    // 3000 Hz lies above the 2150 Hz cut-off and below the 4300 Hz one, so the tone survives only
    // if the model saw the audio at 44.1 kHz.
    Record(&input, Tone(22050, 66150, 3000, 0.4), 22050, 1);
    // The missing flag is optional, and a caller that does not need it passes null.
    ASSERT_EQ(CleanNoisyVoice(&silent_, input, &output, nullptr), 0);
    EXPECT_EQ(output.sampleRate, 22050);
    EXPECT_EQ(output.channels, 1);
    // Converting the rate up and back may round the length, so two frames of difference are
    // allowed.
    EXPECT_NEAR(static_cast<double>(AudioInfoLength(output)), 66150.0, 2.0);
    std::vector<float> cleaned = ReadRecord(output);
    EXPECT_NEAR(Goertzel(cleaned, 4410, 55000, 3000, 22050), 0.4, 0.02);
  }
}

TEST_F(AudioEnhancement, TheRunSkipsWhatItCannotDoAndStaysBelowFullScale) {
  // A dry speech-like stereo recording; no voice model installed.
  const int32_t rate = 44100;
  const int64_t frames = rate * 4;
  std::vector<float> samples(static_cast<size_t>(frames) * 2);
  // A fixed seed gives the same noise on every run. The generator relies on unsigned arithmetic
  // wrapping at 32 bits.
  uint32_t seed = 99;
  for (int64_t i = 0; i < frames; ++i) {
    seed = seed * 1664525u + 1013904223u;
    // Each 200 ms period (8820 frames) begins with an 80 ms burst (3528 frames) and then drops at
    // once to a very low noise floor. With no decaying tail after the bursts, there is no
    // reverberation to remove.
    const bool on = i % (rate / 5) < rate * 2 / 25;
    // The upper 24 bits give 0 to 16777215, which the scaling maps to the range from -1 up to just
    // below 1.
    const float noise = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    samples[2 * i] = (on ? 0.3f : 0.0005f) * noise;
    samples[2 * i + 1] = 0.5f * samples[2 * i];
  }
  LAudioInfo output;
  LAudioSourceRef input(new LVectorSource(samples, rate, 2));
  ASSERT_EQ(RunAudioEnhance(&silent_, input, &output), 2);  // nothing registered yet
  RegisterAudioEnhancement();
  ASSERT_EQ(GetAudioEnhanceRun(), &EnhanceAudio);
  // Uses a fresh source that starts at frame 0. The samples are copied into each source, so the
  // vector can be used twice.
  ASSERT_EQ(RunAudioEnhance(&silent_, LAudioSourceRef(new LVectorSource(samples, rate, 2)), &output), 0);
  // The registration is process-wide and is removed again, because the check above expects to
  // start with none.
  SetAudioEnhanceRun(nullptr);
  const LEnhancementReport& report = LastEnhancementReport();
  EXPECT_FALSE(report.dereverbApplied);
  // A missing model is only noted in the report; the run itself still returned 0.
  EXPECT_TRUE(report.modelMissing);
  EXPECT_FALSE(report.voiceCleaned);
  EXPECT_EQ(output.sampleRate, rate);
  EXPECT_EQ(output.channels, 2);
  EXPECT_EQ(AudioInfoLength(output), frames);
  std::vector<float> enhanced = ReadRecord(output);
  float peak = 0.0f;
  bool finite = true;
  for (float v : enhanced) {
    // std::max keeps the old peak when it is compared with a NaN, so a NaN would not show in the
    // peak and needs its own flag.
    finite = finite && std::isfinite(v);
    peak = std::max(peak, std::fabs(v));
  }
  EXPECT_TRUE(finite);
  // Silence would pass the upper limit too, so a lower bound is needed as well.
  EXPECT_GT(peak, 0.1f);
  EXPECT_LE(peak, 32767.0f / 32768.0f);

  // ffmpeg's astats judges the enhanced file: no NaN, the peak at most
  // -0.0003 dBFS.
  const std::string wav = scratch_.Native("enhanced.wav");
  {
    // The inner scope releases the writer before ffmpeg opens the file.
    LAudioSinkRef writer;
    CreateFloatWavFileWriter(&writer, U16(wav).c_str(), rate, 2);
    ASSERT_TRUE(writer);
    writer->Write(enhanced.data(), frames);
  }
  const std::string stats = scratch_.Native("astats.txt");
  // ffmpeg logs the astats figures to stderr, hence the redirection. The test needs ffmpeg on the
  // path.
  ASSERT_EQ(std::system(("ffmpeg -hide_banner -nostdin -i '" + wav + "' -af astats -f null - 2> '" + stats + "'").c_str()), 0);
  std::ifstream in(stats);
  std::string line, peakLine, nanLine;
  while (std::getline(in, line)) {
    if (line.find("Peak level dB:") != std::string::npos) peakLine = line;  // the overall figure comes last
    if (line.find("Number of NaNs:") != std::string::npos) nanLine = line;
  }
  ASSERT_FALSE(peakLine.empty());
  const double peakDb = std::stod(peakLine.substr(peakLine.find(':') + 1));
  // This limit is slightly stricter than the sample check above, as 32767 / 32768 is about
  // -0.00027 dB.
  EXPECT_LE(peakDb, -0.0003) << peakLine;
  if (!nanLine.empty()) EXPECT_EQ(std::stod(nanLine.substr(nanLine.find(':') + 1)), 0.0) << nanLine;
}

TEST_F(AudioEnhancement, ACancelEndsTheRunWithOne) {
  LCancelled cancelled;
  LAudioInfo output;
  LAudioSourceRef input(new LVectorSource(Tone(44100, 44100, 440, 0.5), 44100, 1));
  // A cancel returns 1, which keeps it apart from success (0) and from the failures that return 2
  // above.
  EXPECT_EQ(EnhanceAudio(&cancelled, input, &output), 1);
}

}  // namespace
