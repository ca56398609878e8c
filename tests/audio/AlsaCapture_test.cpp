// Capture through real alsa-lib: a `file` PCM over the null device whose
// input file is a tone sox made; sox judges what the recorder wrote.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "audio/WavWriter.h"
#include "audio/record/SoundRecorder.h"
#include "platform/PcmInput.h"
#include "tests/base/HandBack.h"

namespace {

// OpenWithConfig receives only a device name, so the alsa-lib configuration reaches it through
// this string; a test must fill it before anything opens a device.
std::string configText;

LPcmInput* OpenWithConfig(const char* name) { return PlatformOpenSoundInput(name, configText.c_str()); }

// Offers one input device and no outputs. The hint's name must stay equal to the pcm name defined
// in ToneConfig, or the recorder would ask for a device the configuration does not have.
void ToneHints(bool output, std::vector<LSoundHint>* hints) {
  hints->clear();
  if (!output) hints->push_back({"roduvidotone", "Tone File"});
}

// 2 s of a 1000 Hz sine at half scale, 16-bit mono raw, made by sox.
std::string ToneFile() {
  return ShellFixture("capture_tone_44100.raw",
                      "sox -n -r 44100 -c 1 -b 16 -e signed -t raw \"$OUT\" synth 2 sine 1000 vol 0.5");
}

// The null slave stands in for hardware, infile supplies the captured bytes and /dev/null takes
// the plugin's output. Raw input carries no header, so the capture settings must match the tone:
// 44100 Hz, mono, 16-bit.
std::string ToneConfig(const std::string& tone) {
  return "pcm.roduvidotone { type file slave.pcm { type null } file \"/dev/null\" infile \"" + tone +
         "\" format \"raw\" }";
}

// A value of `sox ... stat` ("Name:   value").
double StatValue(const std::string& stats, const std::string& name) {
  // The name has to match sox's own padding, as in "RMS     amplitude". A missing name gives NAN,
  // which makes EXPECT_NEAR fail.
  size_t at = stats.find(name);
  if (at == std::string::npos) return NAN;
  at = stats.find(':', at);
  return std::atof(stats.c_str() + at + 1);
}

TEST(AlsaCapture, AFilePcmDeliversItsInputAndRefusesWhatItCannotTake) {
  REQUIRE_TOOL("sox");
  configText = ToneConfig(ToneFile());
  EXPECT_EQ(PlatformOpenSoundInput("roduvido-no-such-pcm", configText.c_str()), nullptr);
  LPcmInput* input = PlatformOpenSoundInput("roduvidotone", configText.c_str());
  ASSERT_NE(input, nullptr);
  LPcmConfig config;
  // Zero channels must be refused without spoiling the input: the same object is configured
  // properly just below.
  config.channels = 0;
  EXPECT_EQ(input->Configure(&config), kPcmErrorFormat);
  config.rate = 44100;
  config.channels = 1;
  config.format = kPcmFormatInt16;
  ASSERT_EQ(input->Configure(&config), 0);
  EXPECT_GT(config.bufferFrames, 0);
  ASSERT_TRUE(input->Start());
  std::vector<int16_t> samples(4410);
  int64_t got = 0;
  // A read may return fewer frames than asked for, so the loop gathers 4410 of them (100 ms) and
  // gives up after 100 tries. With one channel, frames and array elements coincide.
  for (int i = 0; i < 100 && got < 4410; ++i) {
    int64_t n = input->Read(samples.data() + got, 4410 - got, 100);
    ASSERT_GE(n, 0);
    got += n;
  }
  ASSERT_EQ(got, 4410);
  // The sine at half scale.
  int16_t peak = 0;
  for (int16_t v : samples) peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(v)));
  // Half of 32768 is 16384; the margin covers samples that miss the exact crest.
  EXPECT_NEAR(peak, 16384, 200);
  EXPECT_EQ(input->Overruns(), 0);
  input->Stop();
  delete input;
}

TEST(AlsaCapture, TheRecorderWritesTheToneItCaptures) {
  REQUIRE_TOOL("sox");
  configText = ToneConfig(ToneFile());
  SetSoundInputOpener(&OpenWithConfig);
  SetSoundHintLister(&ToneHints);
  ScratchFolder folder;
  const std::string path = folder.Native("captured.wav");
  {
    // The recorder lives in an inner block so that it is destroyed before sox opens the file.
    LSoundRecorder recorder;
    LSoundInputDevice device;
    device.listIndex = 1;
    recorder.SetDevice(device);
    LAudioSinkRef sink;
    CreateWavFileWriter(&sink, folder.Path("captured.wav").c_str(), 44100, 1, 16);
    int64_t none = 0, silence = 216000000;
    int8_t threshold = -127;
    ASSERT_TRUE(recorder.Start(sink, &none, &threshold, &silence, kRecordAtOnce));
    // Gives up the test's own reference, so that this variable does not keep the writer alive.
    sink = LAudioSinkRef();
    ASSERT_TRUE(PumpUntil([&] { return recorder.EndPosition() >= 1000; }));
    recorder.Stop();
  }
  SetSoundInputOpener(nullptr);
  SetSoundHintLister(nullptr);
  bool ok = false;
  EXPECT_EQ(RunCommand("soxi -r '" + path + "'", &ok), "44100\n");
  EXPECT_EQ(RunCommand("soxi -c '" + path + "'", &ok), "1\n");
  // The stat effect reports on stderr, hence the redirection; trim limits the measurement to the
  // first second.
  std::string stats = RunCommand("sox '" + path + "' -n trim 0 1 stat 2>&1", &ok);
  ASSERT_TRUE(ok) << stats;
  EXPECT_NEAR(StatValue(stats, "Maximum amplitude"), 0.5, 0.01) << stats;
  // The RMS of a sine is its peak over the square root of two: 0.5 / 1.4142 = 0.3536.
  EXPECT_NEAR(StatValue(stats, "RMS     amplitude"), 0.3536, 0.01) << stats;
  EXPECT_NEAR(StatValue(stats, "Rough   frequency"), 1000, 20) << stats;
}

}  // namespace
