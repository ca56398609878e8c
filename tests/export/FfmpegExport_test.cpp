// Every output type the FFmpeg writer serves, exported end to end through
// ExportToFile and judged by ffprobe (container, codecs, picture) and an
// ffmpeg decode; the writer's own choices (time bases, profiles, groups of
// pictures, audio rates and chunks) and the VOB names.
#include <algorithm>
#include <map>
#include <ostream>

#include <gtest/gtest.h>

#include "EncoderTestSupport.h"
#include "ExportHelpers.h"
#include "Ffprobe.h"
#include "FrontDoubles.h"
#include "ScratchFolder.h"
#include "export/front/ApngWriter.h"
#include "export/front/FileExport.h"
#include "export/front/GifAnimationWriter.h"
#include "export/mux/FfmpegWriter.h"
#include "frame/VideoFrame.h"
#include "media/components/ComponentStore.h"

namespace {

// Runs short synthetic clips through the exporter and judges the finished files with outside
// programs instead of the exporter's own readers. The table-driven tests turn a row into settings,
// attach a picture source and a sound source to a context, call ExportToFile and then compare
// container, codecs, decode and folder contents. Other tests push frames straight into the
// animation writers, or drive LFfmpegWriter by hand in the order it needs: output file, video,
// audio, header, data, finish. Files are probed only after the writer has finished or been let go.
// A fixture's scratch folder is listed at the end of several tests, so a stray file fails them.
struct LTypeRow {
  const char* name;
  const char* file;
  LOutputType type;
  int32_t videoCodec;  // 0: the type's default
  int32_t audioCodec;
  const char* format;  // ffprobe's format_name
  const char* streams;  // codec_name of each stream, in order
};

// Each row becomes one test. The format is the full name list of the ffprobe demuxer, so WebM and
// Matroska rows share one string and AMV reads as avi. Streams are listed by index, which is why
// the Flv and Swf rows name the sound first.
const LTypeRow kRows[] = {
    {"AviMpeg4", "a.avi", kOutputAvi, 0, 0, "avi", "mpeg4,mp3"},
    {"Divx", "d.avi", kOutputDivx, 0, 0, "avi", "mpeg4,ac3"},
    {"Xvid", "x.avi", kOutputXvid, 0, 0, "avi", "mpeg4,ac3"},
    {"Mpeg2", "m.mpg", kOutputMpeg, 0, 0, "mpeg", "mpeg2video,mp2"},
    {"ThreeGp", "t.3gp", kOutput3gp, 0, 0, "mov,mp4,m4a,3gp,3g2,mj2", "h263,amr_nb"},
    {"Flv", "f.flv", kOutputFlv, kCodecFlv1, kCodecMp3, "flv", "mp3,flv1"},
    {"Swf", "s.swf", kOutputSwf, 0, 0, "swf", "mp3,flv1"},
    {"RealMedia", "r.rm", kOutputRealMedia, 0, 0, "rm", "rv20,ac3"},
    {"Matroska", "k.mkv", kOutputMkv, kCodecH264, kCodecAac, "matroska,webm", "h264,aac"},
    {"MatroskaAv1", "k1.mkv", kOutputMkv, 0x41563031, kCodecAac, "matroska,webm", "av1,aac"},
    {"Ogg", "o.ogv", kOutputOgg, 0, 0, "ogg", "theora,vorbis"},
    {"WebmVp8", "w.webm", kOutputWebm, kCodecVp8, kCodecVorbis, "matroska,webm", "vp8,vorbis"},
    {"WebmVp9", "w9.webm", kOutputWebm, kCodecVp9, kCodecVorbis, "matroska,webm", "vp9,vorbis"},
    {"M4v", "v.m4v", kOutputM4v, kCodecH264, kCodecAac, "mov,mp4,m4a,3gp,3g2,mj2", "h264,aac"},
    {"Mp4Mpeg4", "p.mp4", kOutputMp4, kCodecMpeg4, kCodecAc3, "mov,mp4,m4a,3gp,3g2,mj2", "mpeg4,ac3"},
    {"BluRay", "b.m2ts", kOutputBluRay, 0, 0, "mpegts", "h264,pcm_bluray"},
    {"WindowsMedia", "wm.wmv", kOutputWindowsMedia, 0, 0, "asf", "wmv2,wmav2"},
    {"Gif", "g.gif", kOutputGif, 0, 0, "gif", "gif"},
    {"Apng", "n.apng", kOutputApng, 0, 0, "apng", "apng"},
    {"Amv", "a.amv", kOutputAmv, 0, 0, "avi", "amv,adpcm_ima_amv"},
};

// A moving gradient in I420 at 25 fps.
class LMovingGradient : public LFrameSource {
 public:
  // A frame lasts 1000 / 25 = 40 ms, so a count of 25 gives a length of 1000 ms.
  LMovingGradient(int32_t w, int32_t h, int32_t count) : count_(count) {
    format.image.Set(kPixelI420, w, h);
    format.frameRate = 25.0;
    length = count * 40;
  }
  // The counter gives both the time and the picture: the fourth call delivers picture 3 at 120 ms.
  // False means the end or a cancelled export, and the counter then stays where it is.
  bool ReadFrame(LProgressSink& sink, LVideoFrame& frame, uint32_t) override {
    if (sink.IsCancelled() || next_ >= count_) return false;
    MakeTestFrame(&frame, format.image.width, format.image.height, next_ * 40, next_);
    ++next_;
    return true;
  }
  // Reports success without moving the counter, so this source suits only exports that read once
  // from the start.
  bool Seek(int64_t) override { return true; }

 private:
  int32_t count_;
  int32_t next_ = 0;
};

// The video and audio codecs of the file in stream order, joined by commas.
std::string CodecNames(const std::string& file) {
  // ffprobe prints the fields in its own order whatever order is asked for, so a line reads index,
  // codec name, codec type, as in "0,mpeg4,video".
  std::string lines = RunFfprobe("-show_entries stream=index,codec_type,codec_name -of csv=p=0", file);
  // Keyed by number, so stream 10 sorts after stream 2 and a stream that is listed twice counts
  // once.
  std::map<int, std::string> byIndex;
  size_t at = 0;
  while (at < lines.size()) {
    size_t end = lines.find('\n', at);
    if (end == std::string::npos) end = lines.size();
    std::string line = lines.substr(at, end - at);
    at = end + 1;
    size_t first = line.find(','), second = line.find(',', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    std::string type = line.substr(second + 1);
    // A prefix test, so text after the type does no harm; streams that are neither video nor audio
    // are left out.
    if (type.rfind("video", 0) == 0 || type.rfind("audio", 0) == 0)
      byIndex[std::stoi(line.substr(0, first))] = line.substr(first + 1, second - first - 1);
  }
  std::string joined;
  for (const auto& [index, name] : byIndex) joined += (joined.empty() ? "" : ",") + name;
  return joined;
}

// googletest finds this overload by argument type and prints the row's name in failure messages
// instead of its raw bytes.
void PrintTo(const LTypeRow& row, std::ostream* out) { *out << row.name; }

// The defaults go in first because they would overwrite the row's codecs; a zero in the row then
// leaves the default standing.
LExportSettings SettingsOf(const LTypeRow& row) {
  LExportSettings s(row.type, nullptr);
  s.SetDefaults();
  if (row.videoCodec) s.videoCodec = row.videoCodec;
  if (row.audioCodec) s.audioCodec = row.audioCodec;
  // Index 0 gives the MPEG-4 that the AVI row expects, where index 1 selects HuffYUV.
  if (row.type == kOutputAvi) s.aviFfmpegType = 0;
  // Index 0 gives the wmv2 that the row expects; with index 1 the writer refuses to open.
  if (row.type == kOutputWindowsMedia) s.wmVideoCodec = 0;
  s.changeFrameRate = false;
  s.resize = false;
  return s;
}

// googletest builds a new fixture object for each row, so no progress state or folder object is
// carried from one type to the next.
class FfmpegExport : public ::testing::TestWithParam<LTypeRow> {
 protected:
  EncoderProgramsHere programs_;
  ScratchFolder folder_;
  LTestProgress progress_;
};

TEST_P(FfmpegExport, TheTypeIsWrittenAndFfprobeReadsIt) {
  const LTypeRow& row = GetParam();
  LExportContext context;
  std::string file = folder_.Native(row.file);
  SetPath(context.outputPath, U16(file));
  context.videoSource.Attach(new LMovingGradient(320, 240, 25));
  context.audioSource = LAudioSourceRef(new LTestAudioSource(44100, 2, 44100, 0.25f));
  context.settings = SettingsOf(row);
  // Stops here on failure, since the checks below need a file. The message takes 60 units of the
  // error text whatever its real length.
  ASSERT_EQ(ExportToFile(progress_, context), 0) << std::string(context.errorText, context.errorText + 60);
  EXPECT_EQ(RunFfprobe("-show_entries format=format_name -of default=nw=1:nk=1", file), std::string(row.format) + "\n");
  EXPECT_EQ(CodecNames(file), row.streams);
  // The question mark makes the sound optional, which the GIF and APNG rows need. Errors are sent
  // to the captured output, so an empty string means the whole file decoded without a complaint.
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -map 0:v -map 0:a? -f null - 2>&1"), "") << file;
  // A Blu-ray stream has its clip information beside it; nothing else stays.
  std::vector<std::string> expected{row.file};
  // Inserted at the front to keep the expected names in alphabetical order: b.clpi comes before
  // b.m2ts.
  if (row.type == kOutputBluRay) expected.insert(expected.begin(), "b.clpi");
  EXPECT_EQ(FolderNames(folder_.Native()), expected) << "no leftovers beside it";
}

// The top-level box types of an MP4 file, in order.
std::vector<std::string> TopBoxes(const std::string& bytes) {
  std::vector<std::string> boxes;
  // A box header takes 8 bytes, so a shorter tail ends the walk.
  for (size_t at = 0; at + 8 <= bytes.size();) {
    // Sizes are big-endian. Each byte goes through uint8_t first, because a signed char of 0x80 or
    // more would spread its sign into the upper bits.
    uint64_t size = uint64_t(uint8_t(bytes[at])) << 24 | uint64_t(uint8_t(bytes[at + 1])) << 16 |
                    uint64_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]);
    boxes.push_back(bytes.substr(at + 4, 4));
    // A size of 1 means that the real size is in the 8 bytes after the type, as with media data
    // beyond 4 GB.
    if (size == 1 && at + 16 <= bytes.size()) {
      size = 0;
      for (int i = 0; i < 8; ++i) size = size << 8 | uint8_t(bytes[at + 8 + i]);
    }
    // Smaller than its own header, a box could not move the walk forward. This also ends it at
    // size 0, which marks a box that runs to the end of the file.
    if (size < 8) break;
    at += size;
  }
  return boxes;
}

// TEST_F on a parameterised fixture has no parameter, so GetParam may not be called here and the
// row is built locally.
TEST_F(FfmpegExport, AnMp4ThatTheOwnWriterDoesNotTakeHasItsMovieBoxFirst) {
  const LTypeRow row{"Mp4H264Ac3", "fast.mp4", kOutputMp4, kCodecH264, kCodecAc3, "mov,mp4,m4a,3gp,3g2,mj2", "h264,ac3"};
  LExportContext context;
  const std::string file = folder_.Native(row.file);
  SetPath(context.outputPath, U16(file));
  context.videoSource.Attach(new LMovingGradient(320, 240, 25));
  context.audioSource = LAudioSourceRef(new LTestAudioSource(44100, 2, 44100, 0.25f));
  context.settings = SettingsOf(row);
  ASSERT_EQ(ExportToFile(progress_, context), 0) << std::string(context.errorText, context.errorText + 60);
  const std::vector<std::string> boxes = TopBoxes(ReadBytes(file));
  const auto moov = std::find(boxes.begin(), boxes.end(), "moov");
  const auto mdat = std::find(boxes.begin(), boxes.end(), "mdat");
  // Both boxes must be found before their places are compared: a missing mdat would be the end
  // iterator, and any moov would count as lying before it.
  ASSERT_NE(moov, boxes.end());
  ASSERT_NE(mdat, boxes.end());
  // With the index ahead of the media data a player can start before it has the whole file.
  EXPECT_LT(moov, mdat) << "faststart";
  EXPECT_EQ(CodecNames(file), row.streams);
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -f null - 2>&1"), "") << file;
  EXPECT_EQ(FolderNames(folder_.Native()), std::vector<std::string>{row.file});
}

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Types, FfmpegExport, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<LTypeRow>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// The animation chunks of an APNG in order: "acTL n", "fcTL seq delay",
// "IDAT", "fdAT seq", other chunk types by name.
std::string ApngChunks(const std::string& file) {
  std::string bytes = ReadBytes(file);
  auto be32 = [&](size_t at) {
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
  };
  std::string out;
  // Starts after the 8-byte PNG signature. A chunk has 12 bytes around its data: length, type and
  // checksum, 4 each.
  for (size_t at = 8; at + 12 <= bytes.size();) {
    uint32_t length = be32(at);
    std::string type = bytes.substr(at + 4, 4);
    out += type;
    if (type == "acTL") out += " " + std::to_string(be32(at + 8));
    // The data begins at offset 8 and the delay 20 bytes into it, hence 28. The four bytes read
    // there hold the delay's numerator and denominator, 16 bits each, and the shift keeps the
    // numerator.
    if (type == "fcTL")
      out += " " + std::to_string(be32(at + 8)) + " " + std::to_string(be32(at + 28) >> 16);
    if (type == "fdAT") out += " " + std::to_string(be32(at + 8));
    out += "|";
    // Widened before the addition, so that a length near the 32-bit limit does not wrap.
    at += size_t(length) + 12;
  }
  return out;
}

// Frames pushed straight into an animation writer at the given times.
class AnimationWriters : public ::testing::Test {
 protected:
  // Returns void because the ASSERT macros need it; a failure ends only this helper, so callers
  // still check the outcome. There is no finish call: held lets go of the sink on return, and the
  // file and outcome are read after that.
  void Write(LFrameSink* sink, const std::vector<int64_t>& times, int64_t end) {
    LFrameSinkRef held(sink);
    ASSERT_FALSE(held->IsNull());
    // An end of 0 means that no duration is given, which leaves the last frame's delay to the
    // frame rate.
    if (end > 0) held->SetDuration(end);
    for (size_t i = 0; i < times.size(); ++i) {
      LVideoFrame frame;
      MakeTestFrame(&frame, 64, 48, times[i], static_cast<int32_t>(i));
      LVideoFrame bgra;
      // The time is set here because the conversion below works on the pixel buffers alone and
      // would not carry it over.
      bgra.Prepare(LImageFormat(kPixelBgra32, 64, 48), times[i], true);
      ASSERT_TRUE(bgra.buffer.ConvertFrom(frame.buffer));
      ASSERT_TRUE(held->PutFrame(bgra));
    }
  }
  LVideoFormat Format(double fps) {
    LVideoFormat f;
    f.image.Set(kPixelBgra32, 64, 48);
    f.frameRate = fps;
    return f;
  }
  ScratchFolder folder_;
};

// A frame's delay is the distance to the next time. With frames at 0, 40 and 80 and the end at
// 120, all three get 40 ms, or 0.04 s; with the end at 80 the last has 80 - 80 = 0 left and is
// dropped; with no end it gets 1000 / 25 = 40.
TEST_F(AnimationWriters, GifDelaysComeFromTheNextFrameAndTheEndTime) {
  struct Case {
    std::vector<int64_t> times;
    int64_t end;
    const char* delays;  // gifsicle's delay column, one per image
  } cases[] = {
      {{0, 40, 80}, 120, "delay 0.04s delay 0.04s delay 0.04s"},
      {{0, 40, 80}, 80, "delay 0.04s delay 0.04s"},  // no time left for the last
      {{0, 40}, 0, "delay 0.04s delay 0.04s"},        // one period at 25 fps
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string file = folder_.Native("a" + std::to_string(n++) + ".gif");
    // The test holds its own reference, so the result can still be read once the writer is gone.
    LWriterOutcomeRef outcome(new LWriterOutcome);
    Write(new LGifAnimationWriter(Format(25.0), U16(file).c_str(), 0, outcome.get()), c.times, c.end);
    EXPECT_EQ(outcome->result.load(), 0);
    // grep puts each delay on a line of its own and tr turns the line ends into spaces, which is
    // why the expected text gets a trailing space.
    std::string info = RunShell("gifsicle --info '" + file + "' | grep -o 'delay [0-9.]*s' | tr '\\n' ' '");
    EXPECT_EQ(info, std::string(c.delays) + " ") << file;
  }
}

TEST_F(AnimationWriters, ApngFramesDelaysAndSequenceNumbers) {
  std::string file = folder_.Native("a.apng");
  LWriterOutcomeRef outcome(new LWriterOutcome);
  // The first two delays are 33 - 0 and 66 - 33. With no end time the last frame lasts one period,
  // 1000 / 30, cut down to 33.
  Write(new LApngWriter(Format(30.0), U16(file).c_str(), outcome.get()), {0, 33, 66}, 0);
  ASSERT_EQ(outcome->result.load(), 0);
  std::string check = RunShell("pngcheck -v '" + file + "' 2>&1");
  EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;
  // Sequence numbers 0 | 1, 2 | 3, 4; only animation and image chunks.
  EXPECT_EQ(ApngChunks(file), "IHDR|acTL 3|fcTL 0 33|IDAT|fcTL 1 33|fdAT 2|fcTL 3 33|fdAT 4|IEND|");
  // Counts the frames by decoding them, independently of the count that the acTL chunk declares.
  EXPECT_EQ(RunFfprobe("-count_frames -show_entries stream=nb_read_frames -of csv=p=0", file), "3\n");
}

TEST_F(AnimationWriters, ALongGapRepeatsTheFrameAndNoFramesLeaveNoFile) {
  std::string file = folder_.Native("long.apng");
  LWriterOutcomeRef outcome(new LWriterOutcome);
  // A delay field has 16 bits, so at most 65535. The gap of 70000 ms is written as 65535 + 4465
  // with the first picture repeated, and two pushed frames therefore make three in the file.
  Write(new LApngWriter(Format(30.0), U16(file).c_str(), outcome.get()), {0, 70000}, 0);
  ASSERT_EQ(outcome->result.load(), 0);
  EXPECT_EQ(ApngChunks(file), "IHDR|acTL 3|fcTL 0 65535|IDAT|fcTL 1 4465|fdAT 2|fcTL 3 33|fdAT 4|IEND|");

  std::string empty = folder_.Native("empty.apng");
  LWriterOutcomeRef none(new LWriterOutcome);
  // With no frame at all the writer reports 2 instead of 0, and the listing below shows that
  // empty.apng is not left behind.
  Write(new LApngWriter(Format(30.0), U16(empty).c_str(), none.get()), {}, 0);
  EXPECT_EQ(none->result.load(), 2);
  EXPECT_EQ(FolderNames(folder_.Native()), (std::vector<std::string>{"long.apng"}));
}

}  // namespace

namespace {

class FfmpegWriterTest : public ::testing::Test {
 protected:
  LVideoFormat Format(int32_t w, int32_t h, double fps) {
    LVideoFormat f;
    f.image.Set(kPixelI420, w, h);
    f.frameRate = fps;
    return f;
  }
  EncoderProgramsHere programs_;
  ScratchFolder folder_;
};

// The time base is one over the rate the type can carry: 23.976 becomes 1001/24000, while 26 is no
// MPEG-2 rate and falls to 25. DVD also fixes the size, so 320 x 240 goes in and 720 x 480 is
// accepted. These choices can be read once OpenVideo has succeeded; no header is needed.
TEST_F(FfmpegWriterTest, TimeBasesProfilesAndGroupsOfPictures) {
  struct Case {
    LOutputType type;
    const char* file;
    double fps;
    LRational base;
    int32_t profile;  // -99: not checked
    int32_t gop;
    int32_t width, height;
  } cases[] = {
      {kOutputDivx, "d.avi", 25.0, {1, 25}, 15, 300, 320, 240},
      {kOutputMpeg, "a.mpg", 24000.0 / 1001.0, {1001, 24000}, -99, 12, 320, 240},
      {kOutputMpeg, "b.mpg", 26.0, {1, 25}, -99, 12, 320, 240},
      {kOutputDvd, "VIDEO.VOB", 29.97, {1001, 30000}, -99, 18, 720, 480},
  };
  for (const Case& c : cases) {
    LExportSettings s(c.type, nullptr);
    s.SetDefaults();
    s.vobWideScreen = true;
    LFfmpegWriter writer(s);
    ASSERT_TRUE(writer.SetOutputFile(folder_.Path(c.file).c_str())) << c.file;
    LVideoFormat accepted;
    ASSERT_TRUE(writer.OpenVideo(Format(320, 240, c.fps), &accepted)) << c.file;
    LRational base = writer.VideoTimeBase();
    EXPECT_EQ(base.numerator, c.base.numerator) << c.file;
    EXPECT_EQ(base.denominator, c.base.denominator) << c.file;
    if (c.profile != -99) EXPECT_EQ(writer.VideoProfile(), c.profile);
    EXPECT_EQ(writer.GopSize(), c.gop) << c.file;
    EXPECT_EQ(accepted.image.width, c.width);
    EXPECT_EQ(accepted.image.height, c.height);
    if (c.type == kOutputDvd) {
      // Pixel aspect times 720/480 must be 16/9, multiplied out to stay in integers. With 32/27
      // both sides are 207360.
      EXPECT_EQ(accepted.image.aspectNum * 9 * 720, accepted.image.aspectDen * 16 * 480) << "16:9 at 720 x 480";
    }
  }
}

TEST_F(FfmpegWriterTest, AudioWaitsForWholeEncoderFramesAndSwfRaisesMp3Rates) {
  LExportSettings s(kOutputAvi, nullptr);
  s.SetDefaults();
  s.aviFfmpegType = 0;
  LFfmpegWriter writer(s);
  ASSERT_TRUE(writer.SetOutputFile(folder_.Path("chunks.avi").c_str()));
  LVideoFormat accepted;
  ASSERT_TRUE(writer.OpenVideo(Format(160, 120, 25.0), &accepted));
  int32_t rate = 0, channels = 0;
  ASSERT_TRUE(writer.OpenAudio(44100, 2, &rate, &channels));
  ASSERT_TRUE(writer.WriteHeader());
  EXPECT_EQ(writer.AudioFrameSize(), 1152);
  // Lengths are counted per channel, so 1000 stereo frames use 2000 of these floats.
  std::vector<float> silence(2000 * 2, 0.0f);
  ASSERT_TRUE(writer.WriteAudio(silence.data(), 1000));
  // 1000 is less than one encoder frame of 1152, so everything waits.
  EXPECT_EQ(writer.PendingAudioFrames(), 1000);
  ASSERT_TRUE(writer.WriteAudio(silence.data(), 1000));
  // 1000 + 1000 - 1152 = 848 remain after one whole frame has gone to the encoder.
  EXPECT_EQ(writer.PendingAudioFrames(), 848);
  writer.Finish(true);

  EXPECT_EQ(WindowsMediaBufferWindowMs(2000000), 1000);
  EXPECT_EQ(WindowsMediaBufferWindowMs(768000), 3000);

  LFFmpegEncoderParams p;
  p.audioCodec = kCodecMp3;
  p.audioBitrate = 16;
  // The rate is doubled from 11025 to 22050 and the bitrate raised from 16 to 32 kbit/s. The
  // parameter is in kilobits, the choice in bits.
  LFfmpegAudioChoice swf = ChooseFfmpegAudio(p, kOutputSwf, "swf", 11025, 1);
  EXPECT_EQ(swf.sampleRate, 22050);
  EXPECT_EQ(swf.bitrate, 32000);
  p.audioCodec = kCodecAac;
  p.audioBitrate = 128;
  // Takes the nearest rate: 45000 is 900 from 44100 and 3000 from 48000. The next case, 46050, is
  // 1950 from both, and the tie goes to the higher rate.
  EXPECT_EQ(ChooseFfmpegAudio(p, kOutputMkv, "matroska", 45000, 2).sampleRate, 44100);
  EXPECT_EQ(ChooseFfmpegAudio(p, kOutputMkv, "matroska", 46050, 2).sampleRate, 48000);
}

TEST_F(FfmpegWriterTest, AFirstFrameAfterZeroIsAlsoWrittenAtZero) {
  LExportSettings s(kOutputDivx, nullptr);
  s.SetDefaults();
  std::string file = folder_.Native("late.avi");
  LFfmpegWriter writer(s);
  ASSERT_TRUE(writer.SetOutputFile(U16(file).c_str()));
  LVideoFormat accepted;
  ASSERT_TRUE(writer.OpenVideo(Format(320, 240, 25.0), &accepted));
  ASSERT_TRUE(writer.WriteHeader());
  LVideoFrame frame;
  // The only frame comes at 400 ms, which is 10 periods of 40 ms. The probe therefore shows two
  // packets, the added one at 0 and the real one at 10.
  MakeTestFrame(&frame, accepted.image.width, accepted.image.height, 400, 0);
  ASSERT_TRUE(writer.WriteVideoFrame(frame));
  ASSERT_EQ(writer.Finish(false), 0);
  EXPECT_EQ(RunFfprobe("-select_streams v -show_entries packet=pts -of csv=p=0", file), "0\n10\n");
}

TEST_F(FfmpegWriterTest, ADvdExportIsCutIntoMaskNamedVobFilesInTheFolder) {
  // MPEG-2 DVD exports go to the own VOB writer over the FFmpeg component's encoders.
  InstallComponentStore();
  LExportSettings s(kOutputDvd, nullptr);
  s.SetDefaults();
  s.vobPal = true;
  CopySettingsText(s.vobMask, u"VTS_%02d_%d.VOB");
  LExportContext context;
  LTestProgress progress;
  // Only the folder of this path shows in the result; the file name comes from the mask, with both
  // numbers starting at 1.
  SetPath(context.outputPath, folder_.Path("title.vob"));
  context.videoSource.Attach(new LMovingGradient(320, 240, 25));
  context.audioSource = LAudioSourceRef(new LTestAudioSource(44100, 2, 44100, 0.25f));
  context.settings = s;
  ASSERT_EQ(ExportToFile(progress, context), 0) << std::string(context.errorText, context.errorText + 60);
  EXPECT_EQ(FolderNames(folder_.Native()), (std::vector<std::string>{"VTS_01_1.VOB"}));
  std::string vob = folder_.Native("VTS_01_1.VOB");
  EXPECT_EQ(RunFfprobe("-show_entries format=format_name -of default=nw=1:nk=1", vob), "mpeg\n");
  EXPECT_EQ(CodecNames(vob), "mpeg2video,ac3");
  EXPECT_EQ(RunFfprobe("-select_streams v -show_entries stream=width,height,r_frame_rate -of default=nw=1:nk=1", vob),
            "720\n576\n25/1\n");
  // A DVD pack is 2048 bytes, so a remainder would mean that the last one was cut short.
  EXPECT_EQ(ReadBytes(vob).size() % 2048, 0u) << "whole packs";
}

// The numbers 3 and 2 fill the mask from left to right, so a mask with one placeholder gets just
// the 3. Other conversions, both kinds of path separator and an empty mask are refused.
TEST(VobNames, OnlyNumbersAndPercentAreSubstitutedAndTheNameStaysInTheFolder) {
  struct Case {
    const char16_t* mask;
    const char16_t* name;  // null: refused
  } cases[] = {
      {u"VTS_%02d_%d.VOB", u"VTS_03_2.VOB"}, {u"VTS_%i_%u.VOB", u"VTS_3_2.VOB"}, {u"100%%_%d.vob", u"100%_3.vob"},
      {u"SAME.VOB", u"SAME.VOB"},           {u"%s.VOB", nullptr},              {u"../%d.VOB", nullptr},
      {u"a/b%d.VOB", nullptr},               {u"a\\%d.VOB", nullptr},           {u"%n", nullptr},
      {u"", nullptr},
  };
  for (const Case& c : cases) {
    char16_t name[260];
    bool ok = FormatVobName(c.mask, 3, 2, name, 260);
    EXPECT_EQ(ok, c.name != nullptr) << U8(c.mask);
    // The buffer has no initial contents, so it is read only after a success.
    if (ok && c.name) EXPECT_EQ(std::u16string(name), std::u16string(c.name));
  }
}

}  // namespace

namespace {

TEST_F(FfmpegWriterTest, BluRayStreamsHave192BytePacketsAndTheirLpcmDecodesToTheSamples) {
  // The flag alone changes both the packet size and the default codecs: H.264 with LPCM when set,
  // MPEG-2 with AC-3 when not.
  for (bool bdav : {true, false}) {
    LExportSettings s(kOutputBluRay, nullptr);
    s.SetDefaults();
    s.m2tsBdav = bdav;
    LExportContext context;
    LTestProgress progress;
    std::string file = folder_.Native(bdav ? "b.m2ts" : "p.ts");
    SetPath(context.outputPath, U16(file));
    context.videoSource.Attach(new LMovingGradient(320, 240, 25));
    context.audioSource = LAudioSourceRef(new LTestAudioSource(48000, 2, 48000, 0.25f));
    context.settings = s;
    ASSERT_EQ(ExportToFile(progress, context), 0);
    std::string bytes = ReadBytes(file);
    const size_t packet = bdav ? 192 : 188;
    ASSERT_EQ(bytes.size() % packet, 0u) << bdav;
    // A transport packet starts with 0x47. In the 192-byte form 4 extra bytes come before it, so
    // the first one is at offset 4.
    for (size_t at = bdav ? 4 : 0; at < bytes.size(); at += packet) ASSERT_EQ(bytes[at], 0x47) << at;
    EXPECT_EQ(CodecNames(file), bdav ? "h264,pcm_bluray" : "mpeg2video,ac3");
    // AC-3 is lossy, so only the LPCM stream can be held to exact sample values.
    if (!bdav) continue;
    // 0.25 of full scale, 16-bit: 8192 in every sample, give or take one.
    std::string samples = RunShell("ffmpeg -v error -i '" + file +
                                   "' -map 0:a -f s16le - | od -An -td2 -v | tr -s ' ' '\\n' | sort -u | tr '\\n' ' '");
    // 0.25 x 32768 = 8192. The pipeline keeps each distinct value once, so a single wrong sample
    // would show up as an extra number. The leading space comes from the blank line that od's
    // indentation leaves.
    EXPECT_TRUE(samples == " 8192 " || samples == " 8191 8192 " || samples == " 8192 8193 ") << samples;
  }
}

}  // namespace

namespace {

TEST_F(FfmpegWriterTest, WindowsMediaPicturesAreMadeEven) {
  LExportSettings s(kOutputWindowsMedia, nullptr);
  s.SetDefaults();
  s.wmVideoCodec = 0;
  LFfmpegWriter writer(s);
  ASSERT_TRUE(writer.SetOutputFile(folder_.Path("odd.wmv").c_str()));
  EXPECT_STREQ(writer.ContainerName(), "asf");
  LVideoFormat accepted;
  // Both odd sides are rounded up by one, because 4:2:0 chroma halves each dimension.
  ASSERT_TRUE(writer.OpenVideo(Format(721, 481, 25.0), &accepted));
  EXPECT_EQ(accepted.image.width, 722);
  EXPECT_EQ(accepted.image.height, 482);
  EXPECT_EQ(writer.GopSize(), 125) << "a key frame every 5 s";

  // WMV3 and MSS2 have no encoder here: the writer does not open.
  s.wmVideoCodec = 1;
  LFfmpegWriter wmv3(s);
  ASSERT_TRUE(wmv3.SetOutputFile(folder_.Path("v3.wmv").c_str()));
  // The refusal comes from OpenVideo; setting the output file still succeeds.
  EXPECT_FALSE(wmv3.OpenVideo(Format(320, 240, 25.0), &accepted));
}

}  // namespace
