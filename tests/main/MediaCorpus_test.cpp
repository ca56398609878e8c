// Files of each kind the program opens, made with ffmpeg once per build tree
// (tests/media/make_corpus.sh), read through the program's registrations
// and the media open dispatch, and judged by ffmpeg's own decode: every
// picture in the pixel format we deliver, frame times against ffprobe's
// best_effort_timestamp and start, the pixel format and range tags, the
// sound against ffmpeg's f32le, and seeks against the frame ffmpeg shows at
// that time with accurate seeking.
//
// MP4 and MOV edit lists are applied as ffmpeg applies them (the first
// picture presented at 0, the AAC encoder's priming before 0 and skipped),
// so times and sound equal ffmpeg's. Where we differ on purpose, the case
// says which rule holds: time 0 is the file's start (Clock), and the sound
// ends where its stream ends, without the encoder's padding ffmpeg also
// hands out (Sound). The sound is never cut short.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Ffprobe.h"
#include "tests/media/MediaFixtures.h"
#include "Utf.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/PixelFormat.h"
#include "main/ProgramServices.h"
#include "media/open/MediaOpen.h"

namespace {

std::string Corpus(const std::string& name) { return MediaFixture("corpus/" + name); }

// The program's start-up, once per process, with its user folders in the
// corpus folder.
void RegisterProgramOnce() {
  static bool done = [] {
    std::string home = Corpus(".home");
    std::system(("mkdir -p '" + home + "'").c_str());
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"})
      setenv(name, home.c_str(), 1);
    RegisterProgramServices();
    return true;
  }();
  (void)done;
}

std::string Trim(std::string s) {
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
  return s;
}

std::string Probe(const std::string& entries, const std::string& file) {
  return Trim(RunFfprobe("-select_streams v:0 -show_entries " + entries + " -of csv=p=0", file));
}

// The file's start in ms (the earliest stream's): a clip's time 0. ffmpeg
// keeps a transport stream's clock (1.4 s and more); an editor's clip
// starts where the file does.
int64_t FileStartMs(const std::string& file) {
  std::string start = Trim(RunFfprobe("-show_entries format=start_time -of csv=p=0", file));
  return start.empty() || start == "N/A" ? 0 : std::llround(std::stod(start) * 1000.0);
}

constexpr int64_t kUnknown = INT64_MIN;

// ffprobe's best_effort_timestamp of every video frame, in ms from the
// file's start (kUnknown where it has none).
std::vector<int64_t> ProbeTimes(const std::string& file) {
  int64_t fileStart = FileStartMs(file);
  std::istringstream lines(Probe("frame=best_effort_timestamp_time", file));
  std::vector<int64_t> times;
  std::string line;
  while (std::getline(lines, line)) {
    line = line.substr(0, line.find(','));
    if (line == "N/A") times.push_back(kUnknown);
    else if (!line.empty()) times.push_back(std::llround(std::stod(line) * 1000.0) - fileStart);
  }
  return times;
}

// ffmpeg's name of our pixel formats, and the bytes of a picture in it.
const char* FfmpegPixelName(int32_t format) {
  switch (format) {
    case kPixelI420: return "yuv420p";
    case kPixelI420Full: return "yuvj420p";
    case kPixelBgra32: return "bgra";
    case kPixelRgba32: return "rgba";
    case kPixelBgr24: return "bgr24";
    case kPixelRgb24: return "rgb24";
    case kPixelYuy2: return "yuyv422";
    case kPixelNv12: return "nv12";
    default: return nullptr;
  }
}

// The picture's visible bytes, rows packed, as rawvideo writes them.
std::vector<uint8_t> Packed(const LVideoFrame& frame) {
  const LImageBuffer& b = frame.buffer;
  std::vector<uint8_t> bytes;
  auto rows = [&](int plane, uint64_t stride, int64_t rowBytes, int height) {
    const uint8_t* bits = ImagePlane(b, plane);
    for (int y = 0; y < height && bits; ++y) bytes.insert(bytes.end(), bits + y * stride, bits + y * stride + rowBytes);
  };
  int w = b.width, h = b.height;
  switch (b.format) {
    case kPixelI420:
    case kPixelI420Full:
      rows(0, b.stride0, w, h);
      rows(1, b.stride1, (w + 1) / 2, (h + 1) / 2);
      rows(2, b.stride2, (w + 1) / 2, (h + 1) / 2);
      break;
    case kPixelNv12:
      rows(0, b.stride0, w, h);
      rows(1, b.stride1, (w + 1) / 2 * 2, (h + 1) / 2);
      break;
    case kPixelBgra32:
    case kPixelRgba32: rows(0, b.stride0, int64_t{w} * 4, h); break;
    case kPixelBgr24:
    case kPixelRgb24: rows(0, b.stride0, int64_t{w} * 3, h); break;
    case kPixelYuy2: rows(0, b.stride0, int64_t{w} * 2, h); break;
    default: break;
  }
  return bytes;
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// ffmpeg's decode of the file's pictures in that pixel format, one block
// per frame; made on first need and kept beside the file.
std::vector<std::vector<uint8_t>> ReferenceFrames(const std::string& file, const char* pixel, size_t frameBytes) {
  std::string cache = file + "." + pixel + ".raw";
  if (access(cache.c_str(), F_OK) != 0) {
    std::string work = cache + ".tmp" + std::to_string(getpid());
    std::string command = "ffmpeg -nostdin -v error -y -i '" + file + "' -map 0:v:0 -fps_mode passthrough -pix_fmt " +
                          pixel + " -f rawvideo '" + work + "' && mv -f '" + work + "' '" + cache + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
  }
  std::vector<uint8_t> all = ReadBytes(cache);
  std::vector<std::vector<uint8_t>> frames;
  for (size_t at = 0; frameBytes > 0 && at + frameBytes <= all.size(); at += frameBytes)
    frames.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                        all.begin() + static_cast<std::ptrdiff_t>(at + frameBytes));
  return frames;
}

double Psnr(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  if (a.size() != b.size() || a.empty()) return 0.0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    double d = double(a[i]) - double(b[i]);
    sum += d * d;
  }
  if (sum == 0) return 1000.0;
  return 10.0 * std::log10(255.0 * 255.0 / (sum / double(a.size())));
}

// How a file's pictures compare with ffmpeg's decode.
enum class Pictures {
  kExact,    // the same libavcodec decode, handed out as decoded
  kNear50,   // converted to BGRA by our scaler (fast bilinear chroma), ffmpeg's bicubic: within 50 dB
};

// Where a file's time 0 lies.
enum class Clock {
  kFileStart,  // the earliest stream's first stamp, as ffprobe's format start
  // A program stream's first clock reference: the multiplex's start, which
  // can lie before the first stamp (a DVD's 0.5 s of buffering), so a
  // stream starts in the clip as late as the file delays it. The times
  // then differ from ffprobe's by one constant.
  kFirstPack,
};

// How a file's sound compares with ffmpeg's f32le.
enum class Sound {
  kExact,          // every sample, from the start, and the length covers them
  kTrackEnd,       // every sample up to the stream's end (AAC's padding past it)
  kFromFirstPack,  // every sample, as late as the program stream's clock says
  kNotJudged,      // the sound decoders' own fidelity, a matter of their own
};

struct CorpusCase {
  const char* file;
  bool video;
  bool audio;
  Pictures pictures;
  bool seeks;  // a moving picture whose seeks are checked
  Clock clock = Clock::kFileStart;
  Sound sound = Sound::kExact;
};

void PrintTo(const CorpusCase& c, std::ostream* os) { *os << c.file; }

class MediaCorpus : public ::testing::TestWithParam<CorpusCase> {
 protected:
  void SetUp() override {
    ASSERT_EQ(access(Corpus(".made").c_str(), F_OK), 0) << "the corpus was not made";
    RegisterProgramOnce();
  }
  LSilentProgressSink sink_;
};

struct ReadFrames {
  std::vector<std::vector<uint8_t>> pictures;
  std::vector<int64_t> times;
};

ReadFrames ReadToEnd(LFrameSource& source, LProgressSink& sink) {
  ReadFrames read;
  LVideoFrame frame;
  while (read.times.size() < 1000 && source.ReadFrame(sink, frame, 0)) {
    read.pictures.push_back(Packed(frame));
    read.times.push_back(frame.time);
  }
  return read;
}

TEST_P(MediaCorpus, PicturesTimesTagsAndSeeksAreFfmpegs) {
  const CorpusCase& c = GetParam();
  if (!c.video) GTEST_SKIP() << "sound only";
  std::string path = Corpus(c.file);
  LFrameSourcePtr source = OpenMediaVideoSource(sink_, U16(path).c_str(), false);
  ASSERT_FALSE(source->IsNull());
  int32_t format = source->format.image.format;
  const char* pixel = FfmpegPixelName(format);
  ASSERT_NE(pixel, nullptr) << "format " << format;

  // The tags: our YUV formats are BT.601, limited (I420) or full range.
  std::string facts = Probe("stream=pix_fmt,color_range,color_space", path);
  if (IsI420PixelFormat(format)) {
    bool full = facts.find("yuvj") != std::string::npos || facts.find(",pc") != std::string::npos;
    EXPECT_EQ(format == kPixelI420Full, full) << facts;
    EXPECT_TRUE(facts.find("bt709") == std::string::npos) << facts;
  }

  ReadFrames read = ReadToEnd(*source, sink_);
  ASSERT_FALSE(read.pictures.empty());
  std::vector<std::vector<uint8_t>> reference = ReferenceFrames(path, pixel, read.pictures[0].size());
  std::vector<int64_t> probe = ProbeTimes(path);
  ASSERT_EQ(read.pictures.size(), reference.size());
  ASSERT_EQ(read.times.size(), probe.size());
  ASSERT_NE(probe[0], kUnknown);
  int64_t shift = 0;
  if (c.clock == Clock::kFirstPack) {
    shift = read.times[0] - probe[0];
    EXPECT_GE(shift, 0);
    EXPECT_LE(shift, 1000);
  }
  for (size_t i = 0; i < reference.size(); ++i) {
    double psnr = Psnr(read.pictures[i], reference[i]);
    if (c.pictures == Pictures::kExact) {
      EXPECT_TRUE(read.pictures[i] == reference[i]) << "frame " << i << " PSNR " << psnr;
    } else {
      EXPECT_GE(psnr, 50.0) << "frame " << i;
    }
    if (probe[i] != kUnknown) {
      EXPECT_NEAR(read.times[i] - shift, probe[i], 1) << "frame " << i;
    }
  }
  std::string start = Probe("stream=start_time", path);
  if (start != "N/A" && !start.empty()) {
    EXPECT_NEAR(read.times[0] - shift, std::llround(std::stod(start) * 1000.0) - FileStartMs(path), 1);
  }

  if (!c.seeks) {
    // A still shows at every time, its length unknown.
    EXPECT_EQ(source->length, kFrameLengthUnknown);
    ASSERT_TRUE(source->Seek(5000));
    LVideoFrame frame;
    ASSERT_TRUE(source->ReadFrame(sink_, frame, 0));
    EXPECT_TRUE(Packed(frame) == read.pictures[0]);
    return;
  }
  EXPECT_GT(source->length, read.times.back()) << "the length ends before the last frame";
  // The frame showing at each position (the last at or before it; our
  // times, which equal ffprobe's rounded up to the millisecond): the start,
  // a key frame's interval's first and second half, near the end, the last
  // frame, then back after reading to the end.
  auto showing = [&](int64_t ms) {
    size_t k = 0;
    for (size_t i = 0; i < read.times.size(); ++i)
      if (read.times[i] <= ms) k = i;
    return k;
  };
  const int64_t last = read.times.back();
  for (int64_t ms : {int64_t{0}, int64_t{500}, int64_t{1010}, int64_t{1650}, last, int64_t{300}, int64_t{0}}) {
    SCOPED_TRACE(ms);
    ASSERT_TRUE(source->Seek(ms));
    LVideoFrame frame;
    ASSERT_TRUE(source->ReadFrame(sink_, frame, 0)) << "no frame after the seek";
    size_t k = showing(ms);
    EXPECT_EQ(frame.time, read.times[k]);
    EXPECT_TRUE(Packed(frame) == read.pictures[k]) << "not frame " << k << " at " << frame.time;
    if (ms == last) {
      while (source->ReadFrame(sink_, frame, 0)) {
      }
    }
  }
}

TEST_P(MediaCorpus, SoundIsFfmpegsFloatDecode) {
  const CorpusCase& c = GetParam();
  if (!c.audio) GTEST_SKIP() << "no sound";
  if (c.sound == Sound::kNotJudged) GTEST_SKIP() << "the sound decoders' own fidelity is judged elsewhere";
  std::string path = Corpus(c.file);
  std::vector<uint8_t> bytes = ReadBytes(path + ".f32");
  std::vector<float> reference(bytes.size() / sizeof(float));
  std::memcpy(reference.data(), bytes.data(), reference.size() * sizeof(float));
  LAudioSourceRef audio = OpenMediaAudioSource(sink_, U16(path).c_str(), -1);
  ASSERT_EQ(audio->state, kAudioStateUsable);
  const int channels = audio->channels;
  ASSERT_GT(channels, 0);
  const int64_t frames = static_cast<int64_t>(reference.size()) / channels;
  int64_t length = audio->GetLength();
  // Read in the pieces a player asks for, a little past the length.
  std::vector<float> ours(static_cast<size_t>(std::max(length, frames) + 48000) * channels);
  const int64_t total = static_cast<int64_t>(ours.size()) / channels;
  for (int64_t at = 0; at < total; at += 4096)
    audio->Read(ours.data() + at * channels, std::min<int64_t>(4096, total - at));

  // Where ffmpeg's first sample lies in ours.
  int64_t shift = 0;
  if (c.sound == Sound::kFromFirstPack) {
    // Late by the multiplexer's delay (see Clock::kFirstPack): the shift
    // where the two agree best, within the first 0.7 s.
    double best = 1e30;
    for (int64_t k = 0; k < 48000 * 7 / 10; ++k) {
      double error = 0;
      for (int64_t i = 4800; i < 4800 + 256 && error < best; ++i)
        error += std::fabs(ours[(i + k) * channels] - reference[i * channels]);
      if (error < best) best = error, shift = k;
    }
  }
  int64_t compared = frames;
  if (c.sound == Sound::kTrackEnd) {
    // The sound ends where the stream ends (an MP4 track's sample
    // durations, the video's length here; a transport stream's last
    // packet); ffmpeg also hands out the AAC encoder's padding of the last
    // packet past it, at most one frame, which is not sound.
    EXPECT_LE(frames - length, 1024);
    EXPECT_GE(frames - length, 0);
    compared = length;
  } else {
    // Never cut short: the length covers every sample ffmpeg decodes.
    EXPECT_GE(length, shift + frames);
  }
  double worst = 0;
  int64_t at = 0;
  for (int64_t i = 0; i < compared * channels; ++i) {
    double d = std::fabs(double(ours[shift * channels + i]) - double(reference[i]));
    if (d > worst) worst = d, at = i / channels;
  }
  EXPECT_LE(worst, 1e-4) << "sample frame " << at << " of " << compared << ", ours shifted by " << shift;
}

const CorpusCase kCases[] = {
    {"h264_aac.mp4", true, true, Pictures::kExact, true, Clock::kFileStart, Sound::kTrackEnd},
    {"h264_aac.mov", true, true, Pictures::kExact, true, Clock::kFileStart, Sound::kTrackEnd},
    {"hevc_aac.mp4", true, true, Pictures::kExact, true, Clock::kFileStart, Sound::kTrackEnd},
    {"h264_aac.ts", true, true, Pictures::kExact, true, Clock::kFileStart, Sound::kTrackEnd},
    {"mpeg2_mp2.mpg", true, true, Pictures::kExact, true, Clock::kFirstPack, Sound::kFromFirstPack},
    {"dvd_ac3.vob", true, true, Pictures::kExact, true, Clock::kFirstPack, Sound::kFromFirstPack},
    {"mpeg4_mp3.avi", true, true, Pictures::kExact, true, Clock::kFileStart, Sound::kNotJudged},
    {"prores_pcm.mov", true, true, Pictures::kNear50, true},
    {"mjpeg.mov", true, false, Pictures::kExact, true},
    {"vp8_vorbis.webm", true, true, Pictures::kExact, true, Clock::kFileStart, Sound::kNotJudged},
    {"vp9_opus.webm", true, true, Pictures::kExact, true, Clock::kFileStart, Sound::kNotJudged},
    {"av1.mkv", true, false, Pictures::kExact, true},
    {"ffv1_flac.mkv", true, true, Pictures::kExact, true},
    {"animated.gif", true, false, Pictures::kExact, true},
    {"still.png", true, false, Pictures::kExact, false},
    {"still.jpg", true, false, Pictures::kNear50, false},
    {"still.bmp", true, false, Pictures::kExact, false},
    {"tone.flac", false, true, Pictures::kExact, false},
    {"tone.mp3", false, true, Pictures::kExact, false, Clock::kFileStart, Sound::kNotJudged},
    {"tone_s16.wav", false, true, Pictures::kExact, false},
    {"tone_f32.wav", false, true, Pictures::kExact, false},
};

INSTANTIATE_TEST_SUITE_P(Files, MediaCorpus, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.file;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

}  // namespace
