// Every export setting a user can set reaches the encoders: a short noisy
// clip with a noisy tone goes through ExportToFile for each output type and
// setting, and ffprobe reads back the bit rates, profile, rate, size,
// channels and sample rate of what was written. The x264 stream also names
// its own rate control, so the quality step is read from it.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "ExportHelpers.h"
#include "Ffprobe.h"
#include "FrontDoubles.h"
#include "ScratchFolder.h"
#include "export/front/FileExport.h"
#include "export/front/GeneralVideoWriter.h"
#include "export/settings/DeviceTable.h"
#include "export/settings/OutputType.h"

namespace {

// Sends a made-up clip through ExportToFile once for each row of kCases and compares what ffprobe
// and the file's own bytes show with that row's LExpected. LGrainyPicture and LNoisyTone supply
// frames and samples, with noise from fixed seeds so that runs repeat. A row starts from the MP4
// defaults and changes them in its set function, which may switch the type first. The last test
// asks ChooseWriterAudio directly and writes no file. kSeconds sets the length of both sources and
// stands in when ffprobe gives no duration, so the measured bit rates depend on it.
constexpr int32_t kSeconds = 4;

// A linear congruential generator that relies on unsigned wrap-around at 32 bits. It returns the
// top eight bits, 0 to 255, because the low bits of such a generator repeat after short periods.
// The caller keeps the state, so the same seed gives the same series.
uint32_t NextNoise(uint32_t* state) {
  *state = *state * 1664525u + 1013904223u;
  return *state >> 24;
}

// A moving gradient with grain, in I420: enough detail that the encoders
// spend what their rate control asks for.
class LGrainyPicture : public LFrameSource {
 public:
  // The frame count is the length times the rate, 4 * 25 = 100 in these tests, while length is in
  // milliseconds, 4000.
  LGrainyPicture(int32_t w, int32_t h, double rate) : rate_(rate), count_(static_cast<int32_t>(kSeconds * rate)) {
    format.image.Set(kPixelI420, w, h);
    format.frameRate = rate;
    length = kSeconds * 1000;
  }
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t) override {
    if (sink.IsCancelled() || next_ >= count_) return false;
    // The time stamp is in milliseconds and follows from the frame number, so rounding does not
    // add up: frame 3 at 25 fps is 3 * 1000 / 25 = 120.
    frame.Prepare(format.image, static_cast<int64_t>(next_ * 1000 / rate_), true);
    LImageBuffer& b = frame.buffer;
    // Rows are addressed by stride, which may be wider than the picture. The brightest value is 40
    // + 127 + 47 = 214, so the cast to a byte never wraps.
    for (int32_t r = 0; r < b.height; ++r)
      for (int32_t c = 0; c < b.width; ++c)
        b.GetBits()[r * b.stride0 + c] =
            static_cast<uint8_t>(40 + ((r + c + 3 * next_) & 127) + (NextNoise(&noise_) % 48));
    // I420 keeps colour at half the width and height. These planes get a gradient without noise,
    // within 100 to 131 and 119 to 150.
    for (int32_t r = 0; r < b.height / 2; ++r)
      for (int32_t c = 0; c < b.width / 2; ++c) {
        b.GetPlane1Bits()[r * b.stride1 + c] = static_cast<uint8_t>(100 + ((c + next_) & 31));
        b.GetPlane2Bits()[r * b.stride2 + c] = static_cast<uint8_t>(150 - ((r + next_) & 31));
      }
    ++next_;
    return true;
  }
  // Reports success without moving, so frames keep coming in order from wherever next_ stands.
  bool Seek(int64_t) override { return true; }

 private:
  double rate_;
  int32_t count_;
  int32_t next_ = 0;
  uint32_t noise_ = 7;
};

// A tone under noise, so the audio encoder's bit rate is what it was told.
class LNoisyTone : public LAudioSource {
 public:
  // The peak is the tone's 0.3 plus the noise's 0.25, so 0.6 is a true upper bound.
  LNoisyTone(int32_t rate, uint8_t channelCount) {
    sampleRate = rate;
    channels = channelCount;
    peakBound = 0.6f;
  }
  // The phase comes from position_ + i, so the tone runs on without a jump between calls of any
  // size. Noise is drawn for each sample of each channel, which makes the channels differ. There
  // is no end check here: the end is known only through GetLength, and the caller has to stop
  // there.
  void Read(float* buffer, int64_t frames) override {
    for (int64_t i = 0; i < frames; ++i)
      for (int32_t c = 0; c < channels; ++c)
        buffer[i * channels + c] =
            0.3f * static_cast<float>(std::sin(2 * M_PI * 440.0 * static_cast<double>(position_ + i) / sampleRate)) +
            0.25f * (static_cast<float>(NextNoise(&noise_)) / 128.0f - 1.0f);
    position_ += frames;
  }
  int64_t GetPosition() override { return position_; }
  int64_t GetLength() override { return static_cast<int64_t>(kSeconds) * sampleRate; }

 private:
  int64_t position_ = 0;
  uint32_t noise_ = 11;
};

// What ffprobe must find; empty texts and zero numbers are not checked.
struct LExpected {
  // The first three are compared as whole values, but x264Options need only occur somewhere in the
  // options line.
  std::string videoCodec, profile, frameRate, x264Options;
  int32_t width = 0, height = 0;
  int32_t videoKbps = 0;  // within 10 %
  std::string audioCodec;
  int32_t sampleRate = 0, channels = 0;
  int32_t audioKbps = 0;  // within 10 %
};

// One row of the table. The set function receives settings that already hold the MP4 defaults, and
// the source fields come last with default values so that most rows can leave them out.
struct LSettingsCase {
  // Also becomes part of the test's name, so it must be unique and use only letters, digits and
  // underscores.
  const char* name;
  const char* extension;
  std::function<void(LExportSettings&)> set;
  LExpected expected;
  int32_t sourceRate = 48000;
  uint8_t sourceChannels = 2;
  int32_t sourceWidth = 160, sourceHeight = 120;
};

// The type is set before SetDefaults, so that the defaults can depend on it.
LExportSettings SettingsOf(LOutputType type) {
  LExportSettings s;
  s.outputType = type;
  s.SetDefaults();
  return s;
}

// The summed packet sizes of one stream over its duration, in kbit/s (only
// the "size=" lines count: packets may carry side data sections).
double StreamKbps(const std::string& file, const char* stream) {
  // Adding up packets measures what was really written instead of a rate the file claims. For
  // example, 150000 bytes over 4 seconds are 150000 * 8 / 4 / 1000 = 300 kbit/s.
  std::string sizes =
      RunFfprobe(std::string("-select_streams ") + stream + " -show_entries packet=size -of default=nw=1", file);
  std::istringstream in(sizes);
  double bytes = 0;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("size=", 0) == 0) bytes += std::atof(line.c_str() + 5);
  std::string duration =
      RunFfprobe(std::string("-select_streams ") + stream + " -show_entries stream=duration -of csv=p=0", file);
  double seconds = std::atof(duration.c_str());
  // atof gives 0 for text that is no number, such as N/A, and written this way the test catches
  // NaN too. The clip's nominal length then prevents a division by zero.
  if (!(seconds > 0)) seconds = kSeconds;
  return bytes * 8 / seconds / 1000;
}

// Returns the text from the first "key=" to the end of its line, or an empty string if the key is
// missing. In "width=160" followed by a newline the length is 9 - 0 - 5 - 1 = 3. The key is
// matched anywhere in the text, so it must not be the tail of another key printed earlier.
std::string Field(const std::string& text, const std::string& key) {
  size_t at = text.find(key + "=");
  if (at == std::string::npos) return "";
  size_t end = text.find('\n', at);
  return text.substr(at + key.size() + 1, end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
}

// The options line x264 writes into its stream.
std::string X264Options(const std::string& file) {
  // The whole file is read in binary mode and searched as raw bytes, without parsing the
  // container. The options text ends at a zero byte, or at the end of the file if none follows.
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t at = bytes.find("options: ");
  if (at == std::string::npos) return "";
  size_t end = bytes.find('\0', at);
  return bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// The scratch folder is a member, so each case writes its output into the folder of its own
// fixture object.
class SettingsReachEncoders : public ::testing::TestWithParam<LSettingsCase> {
 protected:
  EncoderProgramsHere programs_;
  ScratchFolder folder_;
  LTestProgress progress_;
};

TEST_P(SettingsReachEncoders, FfprobeFindsWhatWasSet) {
  const LSettingsCase& c = GetParam();
  LExportContext context;
  std::string file = folder_.Native(std::string("out") + c.extension);
  SetPath(context.outputPath, U16(file));
  context.videoSource.Attach(new LGrainyPicture(c.sourceWidth, c.sourceHeight, 25.0));
  context.audioSource = LAudioSourceRef(new LNoisyTone(c.sourceRate, c.sourceChannels));
  context.settings = SettingsOf(kOutputMp4);
  // Runs after the MP4 defaults are in place, so a row states only what it changes.
  c.set(context.settings);
  // An assertion and not an expectation, since a failed export leaves nothing for ffprobe to read.
  // The message copies a fixed 40 characters of the error text.
  ASSERT_EQ(ExportToFile(progress_, context), 0) << std::string(context.errorText, context.errorText + 40);

  const LExpected& e = c.expected;
  std::string video = RunFfprobe(
      "-select_streams v:0 -show_entries stream=codec_name,profile,width,height,r_frame_rate -of default=nw=1", file);
  if (!e.videoCodec.empty()) {
    EXPECT_EQ(Field(video, "codec_name"), e.videoCodec) << video;
  }
  if (!e.profile.empty()) {
    EXPECT_EQ(Field(video, "profile"), e.profile) << video;
  }
  if (!e.frameRate.empty()) {
    EXPECT_EQ(Field(video, "r_frame_rate"), e.frameRate) << video;
  }
  if (e.width) {
    EXPECT_EQ(Field(video, "width"), std::to_string(e.width)) << video;
  }
  if (e.height) {
    EXPECT_EQ(Field(video, "height"), std::to_string(e.height)) << video;
  }
  if (e.videoKbps) {
    // The tolerance scales with the target: 300 kbit/s accepts 270 to 330, and 768 accepts about
    // 691 to 845.
    EXPECT_NEAR(StreamKbps(file, "v:0"), e.videoKbps, e.videoKbps * 0.1);
  }
  if (!e.x264Options.empty()) {
    EXPECT_NE(X264Options(file).find(e.x264Options), std::string::npos) << X264Options(file);
  }

  std::string audio =
      RunFfprobe("-select_streams a:0 -show_entries stream=codec_name,sample_rate,channels -of default=nw=1", file);
  if (!e.audioCodec.empty()) {
    EXPECT_EQ(Field(audio, "codec_name"), e.audioCodec) << audio;
  }
  if (e.sampleRate) {
    EXPECT_EQ(Field(audio, "sample_rate"), std::to_string(e.sampleRate)) << audio;
  }
  if (e.channels) {
    EXPECT_EQ(Field(audio, "channels"), std::to_string(e.channels)) << audio;
  }
  if (e.audioKbps) {
    EXPECT_NEAR(StreamKbps(file, "a:0"), e.audioKbps, e.audioKbps * 0.1);
  }
}

// Searches the device table in order and returns a pointer into it, or null for an unknown id. The
// id is wrapped in a string because comparing two pointers with == would compare addresses, not
// text.
const LDeviceRow* DeviceRow(const char16_t* id) {
  for (int i = 0; i < kDeviceRowCount; ++i)
    if (std::u16string(DeviceRows()[i].id) == id) return &DeviceRows()[i];
  return nullptr;
}

// Has to come first in a set function, because SetDefaults would overwrite values that were set
// before it.
void SetType(LExportSettings& s, LOutputType type) {
  s.outputType = type;
  s.SetDefaults();
}

// Designated initialisers must follow the order of the fields in LExpected. The quality rows fix
// the steps: 1 gives crf 37, 4 gives 17, and the default gives 23. The AppleiPhone2G row starts
// from a 352x264 source, so the expected 320x240 shows that the device's size was applied.
const LSettingsCase kCases[] = {
    {"Mp4Defaults", ".mp4", [](LExportSettings&) {},
     {.videoCodec = "h264", .profile = "Main", .frameRate = "25/1", .x264Options = "crf=23.0", .width = 160,
      .height = 120, .audioCodec = "aac", .sampleRate = 48000, .channels = 2, .audioKbps = 192}},
    {"Mp4QualityStepsOfVideoAndSound", ".mp4",
     [](LExportSettings& s) {
       s.video.quality = 1;
       s.audio.quality = 1;
     },
     {.x264Options = "crf=37.0", .audioKbps = 128}},
    {"Mp4BitRatesOfVideoAndSound", ".mp4",
     [](LExportSettings& s) {
       // Picture and sound each have their own quality switch, and each must be off for its bit
       // rate to be used.
       s.video.useQualityScale = false;
       s.video.bitrate = 300;
       s.audio.useQualityScale = false;
       s.audio.bitrate = 96;
     },
     {.x264Options = "bitrate=300", .videoKbps = 300, .audioKbps = 96}},
    {"Mp4SizeAndFrameRate", ".mp4",
     [](LExportSettings& s) {
       // Size and rate have separate switches, resize and changeFrameRate. Both new values differ
       // from the 160x120 source at 25 fps.
       s.resize = true;
       s.width = 96;
       s.height = 64;
       s.changeFrameRate = true;
       s.frameRate = 15.0;
     },
     {.frameRate = "15/1", .width = 96, .height = 64}},
    {"Mp4MonoSound", ".mp4",
     [](LExportSettings& s) {
       // The channel number counts only when the source's channels are not kept. One channel then
       // gets 96 kbit/s, half of the stereo default of 192.
       s.audioKeepChannels = false;
       s.audioChannels = 1;
     },
     {.audioCodec = "aac", .channels = 1, .audioKbps = 96}},
    {"Mp4SourceRateIsKept", ".mp4", [](LExportSettings&) {}, {.sampleRate = 44100, .channels = 2}, 44100, 2},
    {"Mp4Mp3Sound", ".mp4",
     [](LExportSettings& s) {
       s.audioCodec = kCodecMp3;
       s.audio.useQualityScale = false;
       s.audio.bitrate = 128;
     },
     {.audioCodec = "mp3", .sampleRate = 48000, .channels = 2, .audioKbps = 128}},
    {"Mp4HevcBitRate", ".mp4",
     [](LExportSettings& s) {
       s.videoCodec = kCodecHevc;
       s.video.useQualityScale = false;
       s.video.bitrate = 300;
     },
     {.videoCodec = "hevc", .videoKbps = 300}},
    {"Mp4DeviceProfileBaseline", ".mp4", [](LExportSettings& s) { s.devicePreset = DeviceRow(u"AppleiPhone3G"); },
     {.profile = "Constrained Baseline"}},
    {"Mp4DeviceSizeAndBitRate", ".mp4", [](LExportSettings& s) { s.devicePreset = DeviceRow(u"AppleiPhone2G"); },
     {.profile = "Constrained Baseline", .frameRate = "25/1", .width = 320, .height = 240, .videoKbps = 768},
     48000, 2, 352, 264},
    {"Mp4DeviceProfileHigh", ".mp4", [](LExportSettings& s) { s.devicePreset = DeviceRow(u"AppleiPhone4S"); },
     {.profile = "High"}},
    {"MovBitRatesOfVideoAndSound", ".mov",
     [](LExportSettings& s) {
       SetType(s, kOutputMov);
       s.video.useQualityScale = false;
       s.video.bitrate = 300;
       s.audio.useQualityScale = false;
       s.audio.bitrate = 160;
     },
     {.videoCodec = "h264", .profile = "Main", .videoKbps = 300, .audioCodec = "aac", .audioKbps = 160}},
    {"AviH264AndMp3", ".avi",
     [](LExportSettings& s) {
       SetType(s, kOutputAvi);
       // AVI is driven by its own fields, aviH264 and those for its audio, and not by the video
       // and audio groups that the MP4 and MOV rows set.
       s.aviH264.useQualityScale = false;
       s.aviH264.bitrate = 300;
       s.aviAudioBitrate = 96;
       s.aviSampleRate = 32000;
       s.aviChannels = 1;
     },
     {.videoCodec = "h264", .videoKbps = 300, .audioCodec = "mp3", .sampleRate = 32000, .channels = 1,
      .audioKbps = 96}},
    {"AviQualityStep", ".avi",
     [](LExportSettings& s) {
       SetType(s, kOutputAvi);
       // Only the picture is changed here, so the 44100 Hz expected from a 48000 Hz source shows
       // AVI's own default rate.
       s.aviH264.quality = 4;
     },
     {.x264Options = "crf=17.0", .sampleRate = 44100, .channels = 2, .audioKbps = 192}},
};

INSTANTIATE_TEST_SUITE_P(Table, SettingsReachEncoders, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LSettingsCase>& info) { return info.param.name; });

// The audio stream a writer opens, without encoding anything.
TEST(WriterAudioChoice, RateChannelsAndBitRateFollowTheSettings) {
  struct LRow {
    const char* name;
    std::function<void(LExportSettings&)> set;
    int32_t sourceRate, sourceChannels;
    LWriterAudio want;
  };
  // The bit rate goes by channel at the default step: 96 for one, 192 for two and 576 for six. An
  // eight-channel source is cut to six before that sum. A source at 8100 Hz goes to 8000, where
  // 192 is held down to 72.
  const LRow rows[] = {
      {"quality step 3 in stereo", [](LExportSettings&) {}, 48000, 2, {48000, 2, 192}},
      {"each step", [](LExportSettings& s) { s.audio.quality = 0; }, 48000, 2, {48000, 2, 64}},
      {"a step out of range reads as 3", [](LExportSettings& s) { s.audio.quality = 9; }, 48000, 2, {48000, 2, 192}},
      {"the set bit rate",
       [](LExportSettings& s) {
         s.audio.useQualityScale = false;
         s.audio.bitrate = 256;
       },
       44100, 2, {44100, 2, 256}},
      {"a mono source halves it", [](LExportSettings&) {}, 48000, 1, {48000, 1, 96}},
      {"the channel setting caps the source",
       [](LExportSettings& s) {
         // The setting is an upper limit on the source's channels: six become two, and the bit
         // rate then follows the two.
         s.audioKeepChannels = false;
         s.audioChannels = 2;
       },
       48000, 6, {48000, 2, 192}},
      {"AAC takes at most six channels", [](LExportSettings&) {}, 48000, 8, {48000, 6, 576}},
      {"AAC snaps the rate and holds the bit rate to it", [](LExportSettings&) {}, 8100, 2, {8000, 2, 72}},
      {"AVI fixes rate, channels and bit rate",
       [](LExportSettings& s) {
         SetType(s, kOutputAvi);
         // All three results come from these fields; the source's 48000 Hz and six channels have
         // no effect.
         s.aviAudioBitrate = 160;
         s.aviSampleRate = 32000;
         s.aviChannels = 2;
       },
       48000, 6, {32000, 2, 160}},
  };
  for (const LRow& row : rows) {
    LExportSettings s = SettingsOf(kOutputMp4);
    row.set(s);
    LWriterAudio got = ChooseWriterAudio(s, row.sourceRate, row.sourceChannels);
    // The rows share one test, so the name is printed to tell which of them failed.
    EXPECT_EQ(got.sampleRate, row.want.sampleRate) << row.name;
    EXPECT_EQ(got.channels, row.want.channels) << row.name;
    EXPECT_EQ(got.kbps, row.want.kbps) << row.name;
  }
}

}  // namespace
