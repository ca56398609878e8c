// The Windows Media reader over the platform's sync reader, judged on ASF
// files Debian's ffmpeg makes: WMV2 pictures against `ffmpeg -f framemd5`,
// WMA2 sound against its f32le decode, seeks against the linear read; and
// the media-type translations the graph pieces share.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FrameChecksums.h"
#include "MediaFixtures.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/ImageFormat.h"
#include "frame/PixelFormat.h"
#include "media/directshow/MediaType.h"
#include "media/windowsmedia/WmFile.h"

namespace {

// Reads raw 32-bit floats in the machine's own byte order and drops a trailing partial value. A
// file that cannot be opened gives an empty vector, which the sound test refuses through its frame
// count.
std::vector<float> FloatFile(const std::string& path) {
  std::vector<float> values;
  std::ifstream in(path, std::ios::binary);
  float v;
  while (in.read(reinterpret_cast<char*>(&v), sizeof v)) values.push_back(v);
  return values;
}

// Opens a fixture for pictures. The flag starts out true, so the check passes only if the opener
// itself writes false.
LFrameSourcePtr Video(const std::string& name) {
  bool locked = true;
  LFrameSourcePtr source(OpenWindowsMediaVideo(U16(MediaFixture(name)).c_str(), &locked));
  EXPECT_FALSE(locked);
  return source;
}

LAudioSourceRef Audio(const std::string& name) {
  bool locked = true;
  LAudioSourceRef source(OpenWindowsMediaAudio(U16(MediaFixture(name)).c_str(), &locked));
  EXPECT_FALSE(locked);
  return source;
}

// The MD5 of a packed 24-bit frame's rows, top row first, as framemd5 hashes.
std::string PackedSum(const LVideoFrame& frame) {
  uint8_t digest[16];
  AVMD5* md5 = av_md5_alloc();
  av_md5_init(md5);
  const uint8_t* bits = ImagePlane(frame.buffer, 0);
  // Rows are stride0 bytes apart but only width * 3 of them are pixels, so a 64-pixel row adds 192
  // bytes and any padding stays out of the hash.
  for (int y = 0; y < frame.buffer.height; ++y) av_md5_update(md5, bits + y * frame.buffer.stride0, frame.buffer.width * 3);
  av_md5_final(md5, digest);
  av_free(md5);
  char text[33];
  // Two hex digits and a NUL go in at each step, and the next step overwrites that NUL; the last
  // one fills text[30] to text[32], so 33 bytes are needed.
  for (int i = 0; i < 16; ++i) std::snprintf(text + 2 * i, 3, "%02x", digest[i]);
  return text;
}

TEST(WindowsMediaVideo, Wmv2PicturesAreLibavcodecsDecodeWithTheirTimes) {
  LFrameSourcePtr video = Video("wmv2_wma2.wmv");
  ASSERT_FALSE(video->IsNull());
  EXPECT_EQ(video->format.image.format, kPixelI420);
  EXPECT_EQ(video->format.image.width, 64);
  EXPECT_EQ(video->format.image.height, 48);
  EXPECT_DOUBLE_EQ(video->format.frameRate, 25.0);
  // The header's duration, as ffprobe reads it.
  const double header = std::stod(RunFfprobe("-show_entries format=duration -of csv=p=0", MediaFixture("wmv2_wma2.wmv")));
  EXPECT_NEAR(double(video->length), header * 1000.0, 1.0);
  const std::vector<std::string> want = FrameSums(MediaFixture("wmv2_wma2.wmv.framemd5"));
  LSilentProgressSink sink;
  std::vector<std::string> got;
  std::vector<int64_t> times;
  for (LVideoFrame frame; video->ReadFrame(sink, frame, 0);) {
    got.push_back(FrameSum(frame));
    times.push_back(frame.time);
  }
  EXPECT_EQ(got, want);
  ASSERT_EQ(times.size(), 25u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 40) << i;

  // A seek lands on the frame covering the time, back and forth.
  for (size_t index : {size_t(17), size_t(3), size_t(0), size_t(24), size_t(12)}) {
    // Ten milliseconds past a frame's start is still inside its 40, so the frame read next must be
    // that same one: were frame 3 at 120, a seek to 130 has to give 120 again, not 160. The
    // indexes jump both ways and take in the first and last frames.
    ASSERT_TRUE(video->Seek(times[index] + 10));
    LVideoFrame frame;
    ASSERT_TRUE(video->ReadFrame(sink, frame, 0)) << index;
    EXPECT_EQ(frame.time, times[index]);
    EXPECT_EQ(FrameSum(frame), want[index]) << index;
  }
}

// PackedSum hashes from row 0 in memory downwards, so rows left in bottom-up order would change
// the digests even if the pixels were right.
TEST(WindowsMediaVideo, RgbOutputIsFlippedTopDown) {
  LFrameSourcePtr video = Video("mjpeg.asf");
  ASSERT_FALSE(video->IsNull());
  EXPECT_EQ(video->format.image.format, kPixelBgr24);
  const std::vector<std::string> want = FrameSums(MediaFixture("mjpeg.asf.framemd5"));
  LSilentProgressSink sink;
  std::vector<std::string> got;
  for (LVideoFrame frame; video->ReadFrame(sink, frame, 0);) got.push_back(PackedSum(frame));
  EXPECT_EQ(got, want);
}

TEST(WindowsMediaAudio, Wma2SoundIsLibavcodecsDecodeAndSeeksExactly) {
  for (const char* name : {"wmv2_wma2.wmv", "wma2.wma"}) {
    SCOPED_TRACE(name);
    const std::vector<float> want = FloatFile(MediaFixture(std::string(name) + ".f32"));
    LAudioSourceRef audio = Audio(name);
    ASSERT_EQ(audio->state, kAudioStateUsable);
    const int64_t channels = audio->channels;
    const int64_t frames = int64_t(want.size()) / channels;
    ASSERT_GT(frames, 0);
    // Read in odd blocks, on past the end.
    std::vector<float> got, block(size_t(1000 * channels));
    // Goes at least 500 frames beyond the sound, so the silence check further down has samples to
    // look at.
    while (int64_t(got.size()) < (frames + 500) * channels) {
      audio->Read(block.data(), 1000);
      got.insert(got.end(), block.begin(), block.end());
    }
    EXPECT_EQ(audio->GetLength(), frames);
    ASSERT_GE(got.size(), want.size());
    size_t wrong = 0;
    // Compares exactly, without a tolerance, and sums the mismatches so that a bad decode gives
    // one failure with a count.
    for (size_t i = 0; i < want.size(); ++i) wrong += got[i] != want[i];
    EXPECT_EQ(wrong, 0u);
    for (size_t i = want.size(); i < got.size(); ++i) ASSERT_EQ(got[i], 0.0f) << "past the end";

    // The spots include the start and 100 frames before the end, where the read stops exactly at
    // the last sample. want is indexed without a bounds check, so a fixture needs at least 4195
    // frames for the spot at 4095.
    for (int64_t at : {frames / 2, int64_t(1), frames - 100, int64_t(4095), int64_t(0), frames / 3}) {
      SCOPED_TRACE(at);
      audio->Seek(at);
      EXPECT_EQ(audio->GetPosition(), at);
      std::vector<float> some(size_t(100 * channels));
      audio->Read(some.data(), 100);
      size_t differ = 0;
      for (int64_t i = 0; i < 100 * channels; ++i) differ += some[size_t(i)] != want[size_t(at * channels + i)];
      EXPECT_EQ(differ, 0u);
    }
  }
}

TEST(WindowsMediaOpen, MissingOrDamagedStreamsGiveTheNullOrSilentSource) {
  // A file without sound gives the shared silent source itself, compared by address; one without
  // pictures gives an object whose IsNull is true, not a null pointer.
  EXPECT_EQ(Audio("wmv2_silent.wmv").get(), GetSilentAudioSource());
  EXPECT_TRUE(Video("wma2.wma")->IsNull());
  ScratchFolder folder;
  const std::string damaged = folder.Native("damaged.wmv");
  {
    std::ifstream in(MediaFixture("wmv2_wma2.wmv"), std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Sparing the first 16 bytes keeps the identifier that opens an ASF file, so the damage lies
    // behind a start that still looks right. From there every seventh byte is overwritten; at
    // offset 16 the value is 16 * 31 = 496, cut to 240.
    for (size_t i = 16; i < bytes.size(); i += 7) bytes[i] = char(i * 31);
    // The unnamed stream closes at the end of the statement, so the bytes are written out before
    // the openers below read them.
    std::ofstream(damaged, std::ios::binary) << bytes;
  }
  bool locked = false;
  LFrameSourcePtr video(OpenWindowsMediaVideo(U16(damaged).c_str(), &locked));
  EXPECT_TRUE(video->IsNull());
  LAudioSourceRef audio(OpenWindowsMediaAudio(U16(damaged).c_str(), &locked));
  EXPECT_NE(audio->state, kAudioStateUsable);
}

TEST(WindowsMediaOpen, BitCountsOfPixelFormats) {
  const std::pair<int32_t, int32_t> table[] = {{0, 32}, {5, 32}, {1, 24}, {10, 24}, {11, 24}, {12, 24}, {2, 16},
                                               {3, 16}, {4, 16}, {14, 4},  {15, 8},  {6, 0},   {-1, 0}, {13, 0}};
  for (auto [format, bits] : table) EXPECT_EQ(WmBitCountForPixelFormat(format), bits) << format;
}

TEST(MediaTypes, VideoInformationBecomesImageFormats) {
  LMediaType wide;
  wide.major = LMediaMajor::kVideo;
  wide.subtype = kSubtypeYuy2;
  wide.formatType = LMediaFormatType::kVideoInfo2;
  wide.video.bitmap = {720, 576, 16, kSubtypeYuy2, 0};
  // The display shape is 16:9 while the image format stores the shape of a pixel: 16 * 576 to 9 *
  // 720 is 9216 to 6480, which reduces to 64 to 45.
  wide.video.pictAspectX = 16;
  wide.video.pictAspectY = 9;
  wide.video.avgTimePerFrame = 417083;
  LImageFormat f;
  double rate = 0;
  bool interlaced = true, bottomUp = true;
  ASSERT_TRUE(MediaTypeToImageFormat(wide, &f, &rate, &interlaced, &bottomUp));
  EXPECT_EQ(f.format, kPixelYuy2);
  EXPECT_EQ(f.aspectNum, 64);
  EXPECT_EQ(f.aspectDen, 45);
  EXPECT_DOUBLE_EQ(rate, 23.976);
  EXPECT_FALSE(bottomUp) << "YUV rows are top-down whatever the height's sign";
  EXPECT_FALSE(interlaced);
  wide.video.pictAspectX = 720;
  wide.video.pictAspectY = 576;
  ASSERT_TRUE(MediaTypeToImageFormat(wide, &f, &rate, &interlaced, &bottomUp));
  EXPECT_EQ(f.aspectNum, 1);

  LMediaType rgb;
  rgb.subtype = kSubtypeRgb24;
  rgb.formatType = LMediaFormatType::kVideoInfo;
  // A positive height means bottom-up rows for RGB, and the negative one further down means
  // top-down.
  rgb.video.bitmap = {64, 48, 24, 0, 0};
  ASSERT_TRUE(MediaTypeToImageFormat(rgb, &f, &rate, &interlaced, &bottomUp));
  EXPECT_EQ(f.format, kPixelBgr24);
  EXPECT_TRUE(bottomUp);
  EXPECT_DOUBLE_EQ(rate, 30.0);
  rgb.video.bitmap.height = -48;
  ASSERT_TRUE(MediaTypeToImageFormat(rgb, &f, &rate, &interlaced, &bottomUp));
  EXPECT_FALSE(bottomUp);
  EXPECT_EQ(f.height, 48);

  // Success does not mean a usable picture format: a caller has to look for kPixelNone as well.
  // The wave format block below, by contrast, makes the call itself fail.
  rgb.subtype = MakeFourCC('H', '2', '6', '4');
  ASSERT_TRUE(MediaTypeToImageFormat(rgb, &f, &rate, &interlaced, &bottomUp)) << "unlisted subtypes empty the format";
  EXPECT_EQ(f.format, kPixelNone);
  rgb.formatType = LMediaFormatType::kWaveFormatEx;
  EXPECT_FALSE(MediaTypeToImageFormat(rgb, &f, &rate, &interlaced, &bottomUp));
}

TEST(MediaTypes, ImageFormatsGoOutThroughTheSubtypeTable) {
  LMediaType full = ImageFormatToMediaType(LImageFormat(kPixelI420Full, 64, 48), false, 25.0);
  EXPECT_EQ(full.subtype, kSubtypeIyuv);
  EXPECT_EQ(full.video.bitmap.compression, MakeFourCC('I', 'T', 'U', 'V'));
  EXPECT_EQ(full.video.avgTimePerFrame, 400000);
  LImageFormat back;
  ASSERT_TRUE(MediaTypeToImageFormat(full, &back, nullptr, nullptr, nullptr));
  EXPECT_EQ(back.format, kPixelI420) << "IYUV reads back as limited range";
  // Pixels that are not square go out in the second video information block, which has room for a
  // display shape. Here 720 * 64 to 576 * 45 is 16 to 9, and reading it back restores 64 to 45.
  LImageFormat anamorphic(kPixelBgra32, 720, 576);
  anamorphic.aspectNum = 64;
  anamorphic.aspectDen = 45;
  LMediaType t = ImageFormatToMediaType(anamorphic, true, 25.0);
  EXPECT_EQ(t.formatType, LMediaFormatType::kVideoInfo2);
  ASSERT_TRUE(MediaTypeToImageFormat(t, &back, nullptr, nullptr, nullptr));
  EXPECT_EQ(back.aspectNum, 64);
  EXPECT_EQ(back.aspectDen, 45);
  EXPECT_EQ(ImageFormatToMediaType(LImageFormat(kPixelNv12, 8, 8), false, 25.0).subtype, kSubtypeNone);
}

TEST(MediaTypes, FrameDurationsAndDvSystems) {
  // Durations are whole units of 100 ns, so division alone misses common rates: 10000000 / 166667
  // is about 59.99988, yet 60 is wanted. A duration of 0 gives 30.
  const std::pair<int64_t, double> table[] = {{0, 30.0},      {333333, 30.0}, {166667, 60.0},    {200000, 50.0},
                                              {333667, 29.97003}, {400000, 25.0}, {416667, 24.0}, {417083, 23.976},
                                              {500000, 20.0}};
  for (auto [t, rate] : table) EXPECT_DOUBLE_EQ(FrameDurationToRate(t), rate) << t;
  LMediaType dv;
  dv.formatType = LMediaFormatType::kDvInfo;
  dv.dv = {0xC0E00040, 0xFFA0CF3F, 0xC0E00140, 0xFFA0CF3F, 0xFFA0FFFF, 0xFFFCC83F};
  int64_t t = 0;
  EXPECT_DOUBLE_EQ(GetVideoFrameDuration(dv, &t), 25.0);
  EXPECT_EQ(t, 400000);
  dv.dv = {0xC0C00040, 0xFFA0CF3F, 0xC0C00140, 0xFFA0CF3F, 0xFF80FFFF, 0xFFFCC83F};
  EXPECT_DOUBLE_EQ(GetVideoFrameDuration(dv, &t), 29.97003);
  EXPECT_EQ(t, 333667);
  // Here both results are 0, unlike the 30 that FrameDurationToRate gives for 0. t still held
  // 333667, so the 0 shows that it was written.
  dv.dv.videoAuxCtl = 0;
  EXPECT_DOUBLE_EQ(GetVideoFrameDuration(dv, &t), 0.0);
  EXPECT_EQ(t, 0);
  EXPECT_TRUE(IsYuvFourCC(MakeFourCC('U', 'Y', 'V', 'Y')));
  EXPECT_FALSE(IsYuvFourCC(MakeFourCC('M', 'J', 'P', 'G')));
}

}  // namespace
