// The streaming voice separation with a tiny mask network of our own, read
// from a ".nn" file we write: the worker turns the network's values into
// the masks a hand computation gives, a mask of ones gives the input back
// across chunk boundaries, a band mask keeps one tone and moves the other to
// the background, threaded workers give the same samples as one worker, and
// a cancel or a missing network stops the separation.
#include "audio/spectral/VoiceSeparation.h"

#include <cmath>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "../MemoryStreams.h"
#include "ScratchFolder.h"
#include "SpectralTestSupport.h"
#include "audio/ChannelConvertSource.h"
#include "TinyMaskNet.h"
#include "base/threads/SilentProgressSink.h"
#include "platform/Event.h"

namespace {

// Drives the separation sink with a tiny network whose output can be worked out by hand, from a
// single worker up to whole stereo recordings. A test writes a model file into the scratch folder,
// the separator loads it whenever a worker is asked for, and the fixture's helper writes the input
// in pieces, finishes the sink and collects voice and background from memory. The checks then
// compare samples, tone levels or worker counts. Status 0 is success, 1 a cancel and 2 a missing
// network.
constexpr double kPi = 3.14159265358979323846;

// A separator of the 2048/1024 frames whose workers run a tiny network
// loaded from a model file (no file: no workers).
class LTinySeparator final : public LVoiceSeparator {
 public:
  explicit LTinySeparator(std::u16string model) : model(std::move(model)) {}
  void GetFrameParameters(int32_t* hop, int32_t* frameLength) override {
    *hop = 1024;
    *frameLength = 2048;
  }
  // Answers null when there is no model or it fails to load, after deleting the network itself.
  // Otherwise the network goes to the new worker and the count rises, which lets a test see how
  // many workers a run took.
  LMaskWorker* CreateMaskWorker(LProgressSink*, int32_t bins, int32_t first, int32_t last, int32_t m) override {
    auto* net = new LTinyMaskNet;
    if (model.empty() || !net->Load(model.c_str())) {
      delete net;
      return nullptr;
    }
    ++workers;
    return new LMaskWorker(net, false, bins, first, last, m);
  }
  std::u16string model;
  int workers = 0;
};

// Measures the amplitude of one frequency with the Goertzel recursion, without a full transform.
// The factor 2 / n scales the result so that a sine of amplitude 0.4 reads about 0.4 when n spans
// many of its cycles. Stride steps over the other channels of interleaved samples.
double Goertzel(const float* x, int64_t n, int32_t stride, double frequency, int32_t rate) {
  double w = 2.0 * kPi * frequency / rate, c = 2.0 * std::cos(w), s1 = 0, s2 = 0;
  for (int64_t i = 0; i < n; ++i) {
    double s0 = x[i * stride] + c * s1 - s2;
    s2 = s1;
    s1 = s0;
  }
  return std::sqrt(s1 * s1 + s2 * s2 - c * s1 * s2) * 2.0 / static_cast<double>(n);
}

class VoiceSeparation : public ::testing::Test {
 protected:
  std::u16string Model(const std::string& name, int32_t passBins, float weight = 0.0f) {
    std::u16string path = scratch.Path(name);
    EXPECT_TRUE(WriteTinyBandModel(path.c_str(), 1024, passBins, weight));
    return path;
  }

  // Runs frames of interleaved input through a sink; the voice and
  // background outputs.
  int32_t Separate(const std::vector<float>& input, int32_t channels, LSeparationConfig config,
                   LVoiceSeparator* separator, LProgressSink* progress, std::vector<float>* voice,
                   std::vector<float>* background = nullptr, int64_t piece = 3000) {
    auto* voiceSink = new LMemorySink(config.sampleRate, static_cast<uint8_t>(channels));
    auto* backgroundSink = new LMemorySink(config.sampleRate, static_cast<uint8_t>(channels));
    LAudioSinkRef voiceRef(voiceSink), backgroundRef(backgroundSink);
    // The configuration is a copy, so a caller can use its own again for a second run.
    config.channels = channels;
    config.voice = voiceRef;
    config.background = backgroundRef;
    int32_t status;
    {
      // The sink lives only in this block and is gone before the results are copied. Write's
      // outcome is not looked at here; the status comes from Finish, which also flushes what is
      // still buffered.
      LSeparationSink sink(config, progress, separator);
      const int64_t frames = static_cast<int64_t>(input.size()) / channels;
      for (int64_t done = 0; done < frames; done += piece) {
        // Pieces of 3000 frames do not line up with the hop of 1024, so the sink has to carry
        // samples over between writes. The last piece is cut to what remains.
        sink.Write(input.data() + done * channels, std::min(piece, frames - done));
      }
      status = sink.Finish();
    }
    *voice = voiceSink->samples;
    if (background) *background = backgroundSink->samples;
    return status;
  }

  ScratchFolder scratch;
  LSilentProgressSink silent;
};

TEST_F(VoiceSeparation, TheWorkerMakesTheMasksAHandComputationGives) {
  // Four bins of an 8-point spectrum, three frames: fewer than a tensor, so
  // the frames land at the tensor's end.
  LTinyMaskNet* net = new LTinyMaskNet;
  // One weight and one bias per bin make each mask value weight × magnitude + bias. The largest
  // magnitude possible here is about 0.45, so even the weight of 2 stays below 1. Bin 2 has weight
  // 0 and gives 0.25 whatever the input.
  const float weights[4] = {0.5f, 1.0f, 0.0f, 2.0f}, biases[4] = {0.1f, 0.0f, 0.25f, 0.0f};
  for (int b = 0; b < 4; ++b) {
    LNnModelUnit unit;
    unit.weights = {weights[b]};
    unit.bias = biases[b];
    net->units.push_back(unit);
  }
  // Three frames of eight points each. The masks start at 1, a value no expected voice mask
  // reaches, so an entry left unwritten shows.
  std::vector<float> re(24), im(24), voice(24, 1.0f), background(24, 1.0f);
  for (int i = 0; i < 24; ++i) {
    re[i] = 0.1f * static_cast<float>(i % 7) - 0.2f;
    im[i] = 0.05f * static_cast<float>(i % 5);
  }
  // The last frame is included: 0 to 2 means three frames.
  LMaskWorker worker(net, false, 4, 0, 2, kSeparateBoth);
  worker.real = re.data();
  worker.imaginary = im.data();
  worker.voiceMask = voice.data();
  worker.backgroundMask = background.data();
  worker.fftSize = 8;
  ASSERT_EQ(worker.Run(&silent), 0);
  EXPECT_TRUE(PlatformIsEventSet(worker.finished));
  for (int i = 0; i < 3; ++i) {
    for (int b = 0; b < 4; ++b) {
      const float magnitude = std::sqrt(re[i * 8 + b] * re[i * 8 + b] + im[i * 8 + b] * im[i * 8 + b]);
      const float want = weights[b] * magnitude + biases[b];
      EXPECT_FLOAT_EQ(voice[i * 8 + b], want) << i << "," << b;
      // The four bins are mirrored into the upper half: bin 0 also lands at point 7 and bin 3 at
      // point 4, so all eight points are filled.
      EXPECT_FLOAT_EQ(voice[i * 8 + 7 - b], want) << i << "," << b;
      EXPECT_FLOAT_EQ(background[i * 8 + b], 1.0f - want) << i << "," << b;
      // The network's input holds one row of 128 frames per bin, and three new frames take places
      // 125 to 127 of each row.
      EXPECT_FLOAT_EQ(net->input[b * 128 + 125 + i], magnitude);
    }
  }
  // A second short run slides the kept frames down by three.
  const float kept = net->input[1 * 128 + 125];
  ASSERT_EQ(worker.Run(&silent), 0);
  EXPECT_FLOAT_EQ(net->input[1 * 128 + 122], kept);

  // A worker without a network fails with 2 but still sets its event, so a thread waiting for it
  // is not left hanging. The background mask can stay unset because only the voice is asked for.
  LMaskWorker none(nullptr, false, 4, 0, 2, kSeparateVoice);
  none.real = re.data();
  none.imaginary = im.data();
  none.voiceMask = voice.data();
  none.fftSize = 8;
  EXPECT_EQ(none.Run(&silent), 2);
  EXPECT_TRUE(PlatformIsEventSet(none.finished));
}

TEST_F(VoiceSeparation, AMaskOfOnesGivesTheInputBackAcrossChunks) {
  // 300000 frames: two whole chunks of 128 frames and a flushed rest.
  const int64_t frames = 300000;
  std::vector<float> input = NoiseBursts(frames, 44100, 0.0);
  LTinySeparator separator(Model("ones.nn", 1024));
  LSeparationConfig config;
  config.sampleRate = 44100;
  std::vector<float> voice;
  ASSERT_EQ(Separate(input, 1, config, &separator, &silent, &voice), 0);
  // Two chunks at a hop of 1024 cover 262144 frames. The remaining 37856 need the flush in Finish,
  // so the size comes out short if that is lost.
  ASSERT_EQ(voice.size(), input.size());
  double worst = 0.0;
  // The first samples lie where the window's square is below the floor.
  int64_t at = 0;
  for (int64_t i = 128; i < frames; ++i) {
    const double error = std::fabs(double(voice[i]) - input[i]);
    if (error > worst) {
      worst = error;
      at = i;
    }
  }
  // Adds the position of the worst sample to the failure message.
  SCOPED_TRACE(at);
  EXPECT_LT(worst, 2e-4);
}

TEST_F(VoiceSeparation, ABandMaskKeepsTheLowToneAndMovesTheHighOneToTheBackground) {
  const int32_t rate = 44100;
  const int64_t frames = 200000;
  std::vector<float> input(frames);
  for (int64_t i = 0; i < frames; ++i) {
    input[i] = static_cast<float>(0.4 * std::sin(2 * kPi * 500.0 * i / rate) + 0.3 * std::sin(2 * kPi * 5000.0 * i / rate));
  }
  // Bins below 100 (about 2150 Hz) are voice.
  LTinySeparator separator(Model("band.nn", 100));
  separator.mode = kSeparateBoth;
  LSeparationConfig config;
  config.sampleRate = rate;
  std::vector<float> voice, background;
  ASSERT_EQ(Separate(input, 1, config, &separator, &silent, &voice, &background), 0);
  ASSERT_EQ(voice.size(), input.size());
  ASSERT_EQ(background.size(), input.size());
  // Skips the first 20000 frames and leaves 30000 unmeasured at the end, so the edges do not
  // disturb the levels. With bins of 21.5 Hz the tones lie near bins 23 and 232, far to either
  // side of the limit at 100.
  const float* v = voice.data() + 20000;
  const float* g = background.data() + 20000;
  const int64_t n = 150000;
  EXPECT_NEAR(Goertzel(v, n, 1, 500, rate), 0.4, 0.01);
  EXPECT_LT(Goertzel(v, n, 1, 5000, rate), 0.003);
  EXPECT_NEAR(Goertzel(g, n, 1, 5000, rate), 0.3, 0.01);
  EXPECT_LT(Goertzel(g, n, 1, 500, rate), 0.003);
}

TEST_F(VoiceSeparation, ThreadedWorkersGiveTheSameSamplesAsOneWorker) {
  const int64_t frames = 150000;
  std::vector<float> left = NoiseBursts(frames, 48000, 0.3), input(frames * 2);
  // The channels carry different signals, so masks or samples landing in the wrong channel would
  // show.
  for (int64_t i = 0; i < frames; ++i) {
    input[2 * i] = left[i];
    input[2 * i + 1] = static_cast<float>(0.3 * std::sin(2 * kPi * 3000.0 * i / 48000));
  }
  std::u16string model = Model("slope.nn", 300, 0.5f);
  LSeparationConfig config;
  config.sampleRate = 48000;
  std::vector<float> single, threaded;
  LTinySeparator one(model), two(model);
  ASSERT_EQ(Separate(input, 2, config, &one, &silent, &single), 0);
  config.threaded = true;
  ASSERT_EQ(Separate(input, 2, config, &two, &silent, &threaded), 0);
  // A single worker serves both channels in turn; threaded, each channel has its own. The samples
  // must then match exactly, without a tolerance.
  EXPECT_EQ(one.workers, 1);
  EXPECT_EQ(two.workers, 2);
  ASSERT_EQ(single.size(), input.size());
  EXPECT_EQ(single, threaded);
}

TEST_F(VoiceSeparation, AMonoSeparationOfStereoFillsBothChannels) {
  const int64_t frames = 50000;
  std::vector<float> input(frames * 2);
  for (int64_t i = 0; i < frames; ++i) {
    input[2 * i] = input[2 * i + 1] = static_cast<float>(0.25 * std::sin(2 * kPi * 440.0 * i / 44100));
  }
  LTinySeparator separator(Model("ones.nn", 1024));
  LSeparationConfig config;
  config.sampleRate = 44100;
  config.separateChannels = false;
  std::vector<float> voice;
  ASSERT_EQ(Separate(input, 2, config, &separator, &silent, &voice), 0);
  ASSERT_EQ(voice.size(), input.size());
  // One channel is analysed, yet the output keeps the two channels of the input, both filled from
  // the same result.
  EXPECT_EQ(separator.channelCount, 1);
  // The channels are mixed as the channel converter mixes them.
  std::vector<float> mono(frames);
  GetChannelMapping(2, 1)(input.data(), mono.data(), frames, 2, 1);
  for (int64_t i = 1000; i < frames; i += 997) {
    EXPECT_FLOAT_EQ(voice[2 * i], voice[2 * i + 1]);
    EXPECT_NEAR(voice[2 * i], mono[i], 2e-4);
  }
}

TEST_F(VoiceSeparation, ACancelOrAMissingNetworkStopsTheSeparation) {
  std::vector<float> input = NoiseBursts(300000, 44100, 0.0);
  LSeparationConfig config;
  config.sampleRate = 44100;
  std::vector<float> voice;
  for (bool threaded : {false, true}) {
    LTinySeparator separator(Model("ones.nn", 1024));
    // The first ask is answered no and the second yes, so the separation ends before all the input
    // has come out.
    LCancelAfter cancel(1);
    config.threaded = threaded;
    EXPECT_EQ(Separate(input, 1, config, &separator, &cancel, &voice), 1) << threaded;
    EXPECT_LT(voice.size(), input.size());
  }
  // An empty path makes CreateMaskWorker answer null, which ends the run with 2 before a sample is
  // written.
  LTinySeparator none(u"");
  config.threaded = false;
  EXPECT_EQ(Separate(input, 1, config, &none, &silent, &voice), 2);
  EXPECT_TRUE(voice.empty());
}

// The cases fit a need of two processors per channel: two channels get threads with 4 processors
// but not with 3. One channel gets none even with 16.
TEST(VoiceSeparationRule, ThreadsOnlyForSeveralChannelsAndEnoughProcessors) {
  EXPECT_FALSE(ChooseThreadedSeparation(1, 16));
  EXPECT_TRUE(ChooseThreadedSeparation(2, 4));
  EXPECT_FALSE(ChooseThreadedSeparation(2, 3));
  EXPECT_FALSE(ChooseThreadedSeparation(2, 1));
  EXPECT_TRUE(ChooseThreadedSeparation(6, 12));
}

}  // namespace
