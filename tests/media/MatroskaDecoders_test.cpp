// The decoders behind the Matroska reader judged by ffmpeg: frames of H.264,
// HEVC (libavcodec) and AV1 (dav1d) equal `ffmpeg -f framemd5`, even when
// every frame is kept until the stream ends; audio of AAC, Vorbis and Opus
// equals `ffmpeg -f f32le`.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FrameChecksums.h"
#include "MediaFixtures.h"
#include "media/components/ComponentStore.h"
#include "frame/VideoFrame.h"
#include "media/decoders/Dav1dDecoder.h"
#include "media/mediafoundation/MfVideoDecoder.h"
#include "media/ffmpeg/FfmpegAudioDecoder.h"
#include "media/ffmpeg/FfmpegVideoDecoder.h"
#include "media/matroska/MatroskaReader.h"

namespace {


// Every frame of the reader's stream, each kept until the end.
std::vector<std::unique_ptr<LVideoFrame>> DecodeAll(LMatroskaReader& reader, LVideoDecoder& decoder) {
  // Holding every frame makes a decoder that reuses the buffer of a frame still in use show up as
  // a wrong checksum later.
  std::vector<std::unique_ptr<LVideoFrame>> frames;
  LMediaPacket packet;
  bool more = true;
  // The round in which ReadPacket fails still runs to its end: it drains the decoder and collects
  // the frames held back for reordering.
  while (more) {
    more = reader.ReadPacket(packet);
    if (more) {
      // ASSERT_TRUE cannot be used here, as it needs a function that returns void.
      EXPECT_TRUE(decoder.SendPacket(&packet));
    } else {
      decoder.Drain();
    }
    // One packet may give no frame, one or several, so receiving goes on until it fails. The frame
    // object of the failed call is dropped.
    for (;;) {
      auto frame = std::make_unique<LVideoFrame>();
      if (!decoder.ReceiveFrame(nullptr, frame.get())) break;
      frames.push_back(std::move(frame));
    }
  }
  return frames;
}

TEST(MatroskaDecoders, VideoFramesEqualFramemd5) {
  InstallComponentStore();  // the FFmpeg binding loads Debian's libraries through it
  for (const char* file : {"h264_aac.mkv", "hevc.mkv", "av1.mkv", "vp9_opus.webm"}) {
    std::string path = MediaFixture(file);
    LMatroskaReader reader(U16(path).c_str(), true);
    ASSERT_FALSE(reader.IsFailed()) << file;
    int32_t w = 0, h = 0, n = 0, d = 0;
    reader.GetPictureSize(&w, &h, &n, &d);
    std::unique_ptr<LVideoDecoder> decoder;
    // Both branches end in the same base type, so DecodeAll does not know which library it drives.
    if (reader.GetVideoCodec() == kVideoCodecAv1) {
      decoder = std::make_unique<LDav1dDecoder>(reader.GetCodecPrivateData(), reader.GetCodecPrivateDataSize());
    } else {
      auto ffmpeg = std::make_unique<LFfmpegVideoDecoder>(MapVideoCodecToFfmpeg(reader.GetVideoCodec()), w, h,
                                                          reader.GetCodecPrivateData(),
                                                          reader.GetCodecPrivateDataSize(), -1);
      // Checked before the move, while the pointer still has the concrete type.
      ASSERT_FALSE(ffmpeg->IsFailed()) << file;
      EXPECT_EQ(ffmpeg->OutputPixelFormat(), 11) << file;
      decoder = std::move(ffmpeg);
    }
    std::vector<std::unique_ptr<LVideoFrame>> frames = DecodeAll(reader, *decoder);
    // A checksum file that cannot be opened gives an empty list, which the size check turns into a
    // failure.
    std::vector<std::string> sums = FrameSums(path + ".framemd5");
    // Stops the test on a mismatch, because the loop indexes both lists with the same number.
    ASSERT_EQ(frames.size(), sums.size()) << file << " " << reader.GetCodecPrivateDataSize();
    for (size_t i = 0; i < frames.size(); ++i) {
      EXPECT_EQ(frames[i]->buffer.width, w) << file;
      EXPECT_EQ(FrameSum(*frames[i]), sums[i]) << file << " frame " << i;
      // Frames must come in display order with strictly rising times; a repeated time fails too.
      if (i > 0) {
        EXPECT_GT(frames[i]->time, frames[i - 1]->time) << file << " frame " << i;
      }
    }
    // The last checksum is taken again with the decoder gone, so a frame must keep its pixel
    // memory alive by itself.
    decoder.reset();  // frames outlive their decoder
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(FrameSum(*frames.back()), sums.back()) << file;
  }
}

// WebM VP8 has no FFmpeg mapping of its own: it reaches the platform
// decoder role, whose frames equal ffmpeg's too.
TEST(MatroskaDecoders, Vp8GoesThroughThePlatformRole) {
  std::string path = MediaFixture("vp8.webm");
  LMatroskaReader reader(U16(path).c_str(), true);
  ASSERT_EQ(reader.GetVideoCodec(), kVideoCodecVp8);
  // 0 means that the FFmpeg decoder has no id for this codec.
  EXPECT_EQ(MapVideoCodecToFfmpeg(kVideoCodecVp8), 0);
  int32_t w = 0, h = 0, n = 0, d = 0;
  reader.GetPictureSize(&w, &h, &n, &d);
  LMfVideoDecoder decoder(kVideoCodecVp8, w, h, 77, 50, reader.GetCodecPrivateData(),
                          reader.GetCodecPrivateDataSize(), true);
  ASSERT_FALSE(decoder.IsFailed());
  std::vector<std::unique_ptr<LVideoFrame>> frames = DecodeAll(reader, decoder);
  std::vector<std::string> sums = FrameSums(path + ".framemd5");
  // VP8 runs through the same DecodeAll loop and must give as many frames as the list has sums
  // before any are compared.
  ASSERT_EQ(frames.size(), sums.size());
  for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(FrameSum(*frames[i]), sums[i]) << i;
}

// Copies the bytes as they are, so the values are right on a little-endian machine. Up to 3 stray
// bytes at the end are ignored, and a missing file gives an empty list.
std::vector<float> ReadFloats(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses around the first argument keep this from being read as a function
  // declaration.
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> values(bytes.size() / 4);
  std::memcpy(values.data(), bytes.data(), values.size() * 4);
  return values;
}

// Our samples hold ffmpeg's from some offset on: ffmpeg leaves out the
// encoder's priming samples, which the container marks and a decoder gives.
TEST(MatroskaDecoders, AudioEqualsF32le) {
  InstallComponentStore();
  for (const char* file : {"h264_aac.mkv", "vorbis.weba", "vp9_opus.webm"}) {
    std::string path = MediaFixture(file);
    // The second argument false selects the audio track, where the video tests pass true.
    LMatroskaReader reader(U16(path).c_str(), false);
    ASSERT_FALSE(reader.IsFailed()) << file;
    LFfmpegAudioDecoder decoder(MapAudioCodecToFfmpeg(reader.GetAudioCodec()), reader.GetSampleRate(),
                                reader.GetChannels(), reader.GetAudioCodecData(), reader.GetAudioCodecDataSize());
    ASSERT_FALSE(decoder.IsFailed()) << file;
    std::vector<float> ours;
    LMediaPacket packet;
    float block[1000];
    bool more = true;
    while (more) {
      // Feeds packets until the decoder has enough to work on. Testing more as well keeps the loop
      // from running on after the drain, when there is nothing left to send.
      while (decoder.NeedsInput() && more) {
        more = reader.ReadPacket(packet);
        if (more) {
          EXPECT_TRUE(decoder.SendPacket(&packet)) << file;
        } else {
          decoder.Drain();
        }
      }
      // The count returned is in single floats over all channels, as it is used directly as the
      // length to append. Reading until 0 also empties what the drain released.
      for (int64_t n; (n = decoder.ReadSamples(block, 1000)) > 0;) ours.insert(ours.end(), block, block + n);
    }
    std::vector<float> theirs = ReadFloats(path + ".f32");
    // The search below compares 1000 values, so the reference must be longer than that.
    ASSERT_GT(theirs.size(), 1000u) << file;
    EXPECT_EQ(decoder.GetChannels(), reader.GetChannels()) << file;
    size_t offset = 0;
    bool found = false;
    // Slides a window of 1000 floats one value at a time, up to 8192 values in, which is 4096
    // sample frames of stereo. Adding to offset instead of subtracting from the size avoids
    // wrapping below zero when few samples came out.
    for (; offset + 1000 <= ours.size() && offset <= 4096 * 2; ++offset) {
      bool same = true;
      for (size_t i = 0; i < 1000 && same; ++i) same = ours[offset + i] == theirs[i];
      if (same) {
        found = true;
        break;
      }
    }
    ASSERT_TRUE(found) << file;
    // Just the overlap is compared. Our output may stop up to 2048 floats before the reference
    // ends, and may also run past it.
    size_t n = std::min(ours.size() - offset, theirs.size());
    EXPECT_GE(n + 2048, theirs.size()) << file;
    // Counting the differences gives one failure per file instead of one per sample; the match
    // must be exact, with no tolerance.
    size_t differing = 0;
    for (size_t i = 0; i < n; ++i) differing += ours[offset + i] != theirs[i];
    EXPECT_EQ(differing, 0u) << file;
  }
}

TEST(MatroskaDecoders, RefusalsAndCodecChoice) {
  InstallComponentStore();
  // H.264 opens without codec data, so the failure near the end of this test comes from the data
  // given there and not from its absence.
  LFfmpegVideoDecoder video(MapVideoCodecToFfmpeg(kVideoCodecH264), 64, 48, nullptr, 0, -1);
  ASSERT_FALSE(video.IsFailed());
  LMediaPacket packet;
  uint8_t bytes[4] = {0, 0, 1, 9};
  packet.data = bytes;
  packet.size = 4;
  // A time base of 1/0 gives the packet no usable time. The same packet goes to all three
  // decoders, and each must answer false.
  packet.timeBaseNum = 1;
  packet.timeBaseDen = 0;
  EXPECT_FALSE(video.SendPacket(&packet));
  LDav1dDecoder av1;
  EXPECT_FALSE(av1.SendPacket(&packet));
  // Vorbis is given no setup headers here, and sending a packet must still return false rather
  // than crash.
  LFfmpegAudioDecoder audio(MapAudioCodecToFfmpeg(kAudioCodecVorbis), 44100, 2, nullptr, 0);
  EXPECT_FALSE(audio.SendPacket(&packet));
  // High 10 avcC: no system pixel format, refused.
  uint8_t avcc[12] = {1, 110, 0, 30, 0xFF, 0xE1, 0, 4, 0x67, 110, 0, 30};
  // The size is the one accepted above, so the codec data makes the difference: it names profile
  // 110 both in its own header and in the parameter set inside. The refusal comes from the
  // constructor, before any packet.
  EXPECT_TRUE(LFfmpegVideoDecoder(MapVideoCodecToFfmpeg(kVideoCodecH264), 64, 48, avcc, 12, -1).IsFailed());
  EXPECT_EQ(MapVideoCodecToFfmpeg(kVideoCodecVp8), 0);
  // An unknown id gives 0 just like a known codec without a mapping.
  EXPECT_EQ(MapVideoCodecToFfmpeg(12345), 0);
  EXPECT_EQ(MapAudioCodecToFfmpeg(kAudioCodecUnknown), 0);
  // Built from codec 0 and a rate of 0, the decoder still reports 44100 rather than 0.
  EXPECT_EQ(LFfmpegAudioDecoder(0, 0, 0, nullptr, 0).GetSampleRate(), 44100);
}

}  // namespace
