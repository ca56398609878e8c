// Files made with ffmpeg open through the media open chain by way of the
// own demultiplexers and the decoder chosen for their codec: every frame
// equals ffmpeg's decode at the times ffprobe lists, the audio equals
// ffmpeg's float decode. The decoder choice itself: the platform role
// first, libavcodec only with "UseLibavcodec" (never for VP9), dav1d for
// AV1 always; fragmented and non-ISO ".mp4" files, streams whose pictures
// no decoder delivers, and video files without sound.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/media/FrameChecksums.h"
#include "tests/media/MediaFixtures.h"
#include "main/MediaServices.h"
#include "app/Settings.h"
#include "base/system/SettingsAccess.h"
#include "base/threads/SilentProgressSink.h"
#include "media/components/ComponentStore.h"
#include "media/containers/ContainerReader.h"
#include "media/mediafoundation/MfApi.h"
#include "media/mediafoundation/MfSourceReader.h"
#include "media/mp4/Mp4Reader.h"
#include "media/open/ContainerOpen.h"
#include "media/open/MediaOpen.h"
#include "media/sources/DecodedAudioSource.h"
#include "media/sources/DecodedVideoSource.h"

namespace {

// The float references and the extra files, made once per build tree into
// a private folder renamed into place.
std::string Scratch() {
  char* absolute = realpath(MediaFixture("").c_str(), nullptr);
  std::string base = std::string(absolute ? absolute : ".") + "/";
  std::free(absolute);
  std::string folder = base + "container_open_1";
  if (access((folder + "/.made").c_str(), F_OK) == 0) return folder;
  std::string work = base + "container_open.tmp" + std::to_string(getpid());
  std::string ff = "ffmpeg -nostdin -v error -y ";
  std::string script = "set -e; mkdir -p '" + work + "' && cd '" + work + "'\n";
  for (const char* file : {"pcm_s16le.mov", "pcm_s24be.mov", "pcm_alaw.mov", "aac_stereo.mp4", "h264_aac.mkv",
                           "vp9_opus.webm", "vorbis.weba", "lpcm.vob", "mpeg1.mpg", "dvd.vob"})
    script += ff + "-i '" + base + file + "' -map 0:a:0 -f f32le " + file + ".f32\n";
  // MPEG layer III audio in a program stream, and a program stream under
  // an ISO media name.
  script += ff + "-f lavfi -i sine=f=440:r=44100:d=0.5 -f lavfi -i testsrc=s=64x48:r=25:d=0.5 " +
            "-c:a libmp3lame -c:v mpeg1video -f mpeg mp3.mpg\n" + ff + "-i mp3.mpg -map 0:a -f f32le mp3.mpg.f32\n" +
            "cp '" + base + "mpeg2.mpg' not_iso.mp4\n" +
            "touch .made; cd ..; mv -T '" + work + "' '" + folder + "' 2>/dev/null || rm -rf '" + work + "'\n";
  std::string scriptFile = base + "container_open" + std::to_string(getpid()) + ".sh";
  std::ofstream(scriptFile) << script;
  EXPECT_EQ(std::system(("bash '" + scriptFile + "'").c_str()), 0);
  std::remove(scriptFile.c_str());
  return folder;
}

std::vector<float> ReadFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> values(bytes.size() / sizeof(float));
  std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
  return values;
}

// ffprobe's presentation times of the video frames, in ms (kUnknown where
// it has none).
constexpr int64_t kUnknown = INT64_MIN;
std::vector<int64_t> ProbeFrameTimes(const std::string& path) {
  std::string text =
      RunFfprobe("-select_streams v:0 -show_entries frame=best_effort_timestamp_time -of csv=p=0", path);
  std::vector<int64_t> times;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    line = line.substr(0, line.find(','));
    if (line == "N/A") times.push_back(kUnknown);
    else if (!line.empty()) times.push_back(std::llround(std::stod(line) * 1000.0));
  }
  return times;
}

// "UseLibavcodec" of "Conversions" as the test sets it; other settings
// read their defaults.
bool gUseLibavcodec = false;
const LSettingsFunctions kSettings = {
    [](const char16_t*, const char16_t*, const char16_t* def, char16_t* out) {
      int i = 0;
      for (; def && def[i] && i < 259; ++i) out[i] = def[i];
      out[i] = 0;
      return false;
    },
    [](const char16_t*, const char16_t*, int32_t def) { return def; },
    [](const char16_t* section, const char16_t* name, bool def) {
      return std::u16string(section) == u"Conversions" && std::u16string(name) == u"UseLibavcodec" ? gUseLibavcodec
                                                                                                    : def;
    },
    [](const char16_t*, const char16_t*, const char16_t*) { return 0; },
    [](const char16_t*, const char16_t*, int32_t) { return 0; },
};

// The platform role without decoders or source reader: as on a system
// that has none.
const LMfApi kNoRole = [] {
  LMfApi api;
  api.createVideoDecoder = [](uint32_t) -> LMfTransform* { return nullptr; };
  api.createAudioDecoder = [](uint32_t) -> LMfTransform* { return nullptr; };
  api.createSourceReader = [](const char16_t*, int32_t* result) -> LMfSourceReaderRole* {
    *result = kMfReaderNotOpened;
    return nullptr;
  };
  api.loaded = true;
  return api;
}();

class ContainerOpen : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallComponentStore();
    InstallContainerReaders(&readers_);
    SetMediaOpenReaders(&readers_);
    gUseLibavcodec = false;
    SetSettingsFunctions(&kSettings);
  }
  void TearDown() override {
    SetMediaOpenReaders(nullptr);
    SetMfApiForTesting(nullptr);
    RegisterSettingsStore();  // the store the other tests use
  }

  // Every frame: the checksums and the times.
  static void ReadAll(LFrameSource& source, std::vector<std::string>* sums, std::vector<int64_t>* times) {
    LSilentProgressSink sink;
    LVideoFrame frame;
    while (source.ReadFrame(sink, frame, 0)) {
      if (sums) sums->push_back(frame.buffer.format == 11 ? FrameSum(frame) : "not I420");
      if (times) times->push_back(frame.time);
    }
  }

  LSilentProgressSink sink_;
  LMediaOpenReaders readers_;
};

TEST_F(ContainerOpen, VideoFilesOpenThroughTheOwnDemultiplexers) {
  // MP4 tracks move by the reader's common start (the largest edit-list
  // start of the file); the other containers keep their stamps.
  struct Case {
    const char* file;
    bool shifted;
  };
  for (Case c : {Case{"h264_aac.mp4", true}, {"hevc.mp4", true}, {"mpeg4.mp4", true}, {"vp9_420.mp4", true},
                 {"mpeg2.mpg", false}, {"h264_aac.mkv", false}, {"hevc.mkv", false}, {"vp9_opus.webm", false},
                 {"av1.mkv", false}, {"vp8.webm", false}}) {
    SCOPED_TRACE(c.file);
    std::string path = MediaFixture(c.file);
    LFrameSourcePtr source = OpenMediaVideoSource(sink_, U16(path).c_str(), false);
    ASSERT_NE(dynamic_cast<LDecodedVideoSource*>(source.get()), nullptr) << "another reader won";
    std::vector<std::string> sums;
    std::vector<int64_t> times;
    ReadAll(*source, &sums, &times);
    EXPECT_EQ(sums, FrameSums(path + ".framemd5"));
    std::vector<int64_t> probe = ProbeFrameTimes(path);
    ASSERT_EQ(times.size(), probe.size());
    int64_t shift = c.shifted ? times[0] - probe[0] : 0;
    for (size_t i = 0; i < times.size(); ++i)
      if (probe[i] != kUnknown) EXPECT_NEAR(times[i] - shift, probe[i], 1) << "frame " << i;
  }
}

// Where the reference's sound starts in ours: the first loud sample of
// each lined up, then the best of the nearby shifts.
int64_t FindShift(const std::vector<float>& ours, const std::vector<float>& reference, int channels) {
  auto firstLoud = [channels](const std::vector<float>& v) {
    for (size_t i = 0; i < v.size(); i += channels)
      if (std::fabs(v[i]) > 0.01f) return static_cast<int64_t>(i / channels);
    return int64_t{0};
  };
  int64_t guess = firstLoud(ours) - firstLoud(reference);
  int64_t best = guess;
  double bestError = 1e30;
  for (int64_t shift = guess - 8; shift <= guess + 8; ++shift) {
    double error = 0;
    for (int64_t i = 0; i < 512; ++i) {
      int64_t j = (i + shift) * channels;
      if (j < 0 || j >= static_cast<int64_t>(ours.size()) || i * channels >= static_cast<int64_t>(reference.size()))
        error += 1;
      else
        error += std::fabs(ours[j] - reference[i * channels]);
    }
    if (error < bestError) bestError = error, best = shift;
  }
  return best;
}

// The audio stream's start in ffprobe's words, in samples.
int64_t ProbeAudioStart(const std::string& path, int32_t rate) {
  std::string text = RunFfprobe("-select_streams a:0 -show_entries stream=start_time -of csv=p=0", path);
  return std::llround(std::stod(text.substr(0, text.find(','))) * rate);
}

TEST_F(ContainerOpen, AudioFilesOpenThroughTheOwnDemultiplexers) {
  SetPcmConverterProvider(AudioLibraryConverter);
  std::string scratch = Scratch();
  // tolerance: libavcodec's fixed-point MP2 decoder made the reference, and
  // its integer PCM and A-law scales are a hair from the audio library's.
  struct Case {
    std::string file;
    float tolerance;
    // Program streams keep their clock: the sound starts at its stamp, as
    // the pictures do (sound alone too, whatever its codec).
    bool atStreamTime;
    // How far a seek's samples may be from ffmpeg's at the same place;
    // negative where it is not checked: codecs with state across frames
    // need a pre-roll the decoded stream does not make yet.
    float seekTolerance;
  };
  for (const Case& c : {Case{"pcm_s16le.mov", 1e-5f, false, 1e-5f}, {"pcm_s24be.mov", 1e-5f, false, 1e-5f},
                        {"pcm_alaw.mov", 2e-3f, false, 2e-3f}, {"aac_stereo.mp4", 0, false, -1},
                        {"h264_aac.mkv", 0, false, -1}, {"vp9_opus.webm", 0, false, -1},
                        {"vorbis.weba", 0, false, -1}, {"lpcm.vob", 1e-5f, true, 1e-5f},
                        {"mpeg1.mpg", 1e-4f, true, -1}, {"dvd.vob", 0, true, 1e-5f}, {"mp3.mpg", 0, true, -1}}) {
    SCOPED_TRACE(c.file);
    std::string path = c.file == "mp3.mpg" ? scratch + "/" + c.file : MediaFixture(c.file);
    LAudioSourceRef audio = OpenMediaAudioSource(sink_, U16(path).c_str(), -1);
    ASSERT_NE(dynamic_cast<LDecodedAudioSource*>(audio.get()), nullptr) << "another reader won";
    ASSERT_EQ(audio->state, kAudioStateUsable);
    std::vector<float> reference = ReadFloats(scratch + "/" + c.file + ".f32");
    const int channels = audio->channels;
    const int64_t frames = static_cast<int64_t>(reference.size()) / channels;
    // Everything the reference holds, wherever it starts in ours.
    int64_t length = std::max<int64_t>(audio->GetLength(), 0) + frames;
    std::vector<float> ours(static_cast<size_t>(length * channels));
    audio->Read(ours.data(), length);
    int64_t shift = FindShift(ours, reference, channels);
    if (c.atStreamTime) EXPECT_NEAR(shift, ProbeAudioStart(path, audio->sampleRate), 2);
    float worst = 0;
    for (int64_t i = 0; i < frames; ++i)
      for (int ch = 0; ch < channels; ++ch) {
        int64_t j = (i + shift) * channels + ch;
        float mine = j >= 0 && j < static_cast<int64_t>(ours.size()) ? ours[j] : 99.0f;
        worst = std::max(worst, std::fabs(mine - reference[i * channels + ch]));
      }
    EXPECT_LE(worst, c.tolerance) << "shift " << shift;
    if (c.seekTolerance < 0) continue;
    // Seeks to the start, between packets and into the middle give
    // ffmpeg's samples at the same places.
    for (int64_t at : {int64_t{1}, frames / 4 + 37, frames / 2, frames * 3 / 4 + 5}) {
      SCOPED_TRACE(at);
      const int64_t count = std::min<int64_t>(1000, frames - at);
      std::vector<float> again(static_cast<size_t>(count * channels));
      audio->Seek(shift + at);
      audio->Read(again.data(), count);
      EXPECT_EQ(audio->GetPosition(), shift + at + count);
      float seekWorst = 0;
      for (size_t k = 0; k < again.size(); ++k)
        seekWorst = std::max(seekWorst, std::fabs(again[k] - reference[static_cast<size_t>(at * channels) + k]));
      EXPECT_LE(seekWorst, c.seekTolerance);
    }
  }
  SetPcmConverterProvider(nullptr);
}

TEST_F(ContainerOpen, WithoutTheRoleLibavcodecDecodesOnlyWhenAskedAndNeverVp9) {
  SetMfApiForTesting(&kNoRole);
  const std::u16string mpeg4 = U16(MediaFixture("mpeg4.mp4"));
  // MPEG-4 part 2 ("mp4v"): no decoder, and the null kind names the codec.
  LFrameSourcePtr none = OpenContainerVideoSource(mpeg4.c_str(), false);
  ASSERT_TRUE(none->IsNull());
  EXPECT_EQ(none->GetNullKind(), 115);
  // The open chain goes on to FFmpeg's reader.
  LFrameSourcePtr chained = OpenMediaVideoSource(sink_, mpeg4.c_str(), false);
  EXPECT_FALSE(chained->IsNull());
  EXPECT_EQ(dynamic_cast<LDecodedVideoSource*>(chained.get()), nullptr);

  gUseLibavcodec = true;
  LFrameSourcePtr decoded = OpenContainerVideoSource(mpeg4.c_str(), false);
  ASSERT_NE(dynamic_cast<LDecodedVideoSource*>(decoded.get()), nullptr);
  std::vector<std::string> sums;
  ReadAll(*decoded, &sums, nullptr);
  EXPECT_EQ(sums, FrameSums(MediaFixture("mpeg4.mp4.framemd5")));
  LFrameSourcePtr vp9 = OpenContainerVideoSource(U16(MediaFixture("vp9_420.mp4")).c_str(), false);
  ASSERT_TRUE(vp9->IsNull());
  EXPECT_EQ(vp9->GetNullKind(), 104 + 22);

  // AV1 is dav1d's whatever the role and the setting.
  gUseLibavcodec = false;
  LFrameSourcePtr av1 = OpenContainerVideoSource(U16(MediaFixture("av1.mkv")).c_str(), false);
  ASSERT_NE(dynamic_cast<LDecodedVideoSource*>(av1.get()), nullptr);
  sums.clear();
  ReadAll(*av1, &sums, nullptr);
  EXPECT_EQ(sums, FrameSums(MediaFixture("av1.mkv.framemd5")));

  // Matroska audio: Vorbis falls back to libavcodec; AAC has no decoder,
  // and the role's reader that ".mkv" is offered to next did not open.
  LAudioSourceRef vorbis = OpenContainerAudio(U16(MediaFixture("vorbis.weba")).c_str(), -1);
  EXPECT_EQ(vorbis->state, kAudioStateUsable);
  EXPECT_EQ(vorbis->sampleRate, 44100);
  LAudioSourceRef aac = OpenContainerAudio(U16(MediaFixture("h264_aac.mkv")).c_str(), -1);
  EXPECT_EQ(aac->state, kMfReaderNotOpened);
}

TEST_F(ContainerOpen, IsoNamesFragmentsAndUndeliveredPictures) {
  std::string scratch = Scratch();
  // A program stream named ".mp4": no MP4 reader, and the opens do not
  // offer it to the role's reader; the demultiplexer-only open does.
  const std::u16string notIso = U16(scratch + "/not_iso.mp4");
  LFrameSourcePtr video = OpenContainerVideoSource(notIso.c_str(), false);
  ASSERT_TRUE(video->IsNull());
  EXPECT_EQ(video->GetNullKind(), 104);
  EXPECT_EQ(OpenContainerAudio(notIso.c_str(), -1).get(), GetSilentAudioSource());
  std::unique_ptr<LContainerReader> demuxer(OpenContainerDemuxer(notIso.c_str()));
  ASSERT_NE(dynamic_cast<LMfSourceReader*>(demuxer.get()), nullptr);
  EXPECT_EQ(demuxer->GetVideoCodec(), 12);
  LFrameSourcePtr chained = OpenMediaVideoSource(sink_, notIso.c_str(), false);
  EXPECT_FALSE(chained->IsNull());

  // A fragmented MP4 never gets the MP4 reader: the role's reader serves it.
  const std::string fragmented = MediaFixture("fragmented.mp4");
  demuxer.reset(OpenContainerDemuxer(U16(fragmented).c_str()));
  EXPECT_EQ(dynamic_cast<LMp4Reader*>(demuxer.get()), nullptr);
  EXPECT_NE(dynamic_cast<LMfSourceReader*>(demuxer.get()), nullptr);
  LFrameSourcePtr fragments = OpenMediaVideoSource(sink_, U16(fragmented).c_str(), false);
  ASSERT_NE(dynamic_cast<LDecodedVideoSource*>(fragments.get()), nullptr);
  std::vector<int64_t> times;
  ReadAll(*fragments, nullptr, &times);
  EXPECT_EQ(times.size(), ProbeFrameTimes(fragmented).size());

  // 4:4:4 H.264 is taken at set-up but no picture comes out: that counts
  // as no decoder, and FFmpeg's reader gives the frames.
  const std::string yuv444 = MediaFixture("h264.mpg");
  LFrameSourcePtr undelivered = OpenContainerVideoSource(U16(yuv444).c_str(), false);
  ASSERT_TRUE(undelivered->IsNull());
  EXPECT_EQ(undelivered->GetNullKind(), 104 + 1);
  LFrameSourcePtr ffmpeg = OpenMediaVideoSource(sink_, U16(yuv444).c_str(), false);
  times.clear();
  ReadAll(*ffmpeg, nullptr, &times);
  EXPECT_EQ(times.size(), ProbeFrameTimes(yuv444).size());

  // A video without sound: silence that says so.
  LAudioSourceRef silent = OpenContainerAudio(U16(MediaFixture("h264_faststart.mp4")).c_str(), -1);
  EXPECT_EQ(silent->state, kMfReaderNoMediaType);
  std::vector<float> samples(64, 1.0f);
  silent->Read(samples.data(), static_cast<int64_t>(samples.size() / silent->channels));
  EXPECT_EQ(samples, std::vector<float>(64, 0.0f));
}

}  // namespace
