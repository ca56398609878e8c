// The platform decoder role's video decoder: frames of H.264, HEVC, MPEG-2,
// MPEG-4 and VP9 files, demultiplexed by our own readers and decoded through
// the role, against libavcodec's own frame checksums (ffmpeg -f framemd5);
// the admission to the GPU; the limits that keep streams from the decoder.
#include "media/mediafoundation/MfVideoDecoder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "Utf.h"
#include "base/digests/Md5.h"
#include "frame/VideoFrame.h"
#include "media/mediafoundation/MfApi.h"
#include "media/mediafoundation/MfGpuAdmission.h"
#include "media/mediafoundation/MfSourceReader.h"
#include "media/mp4/Mp4Reader.h"
#include "media/mpegps/ProgramStreamReader.h"

namespace {

// The hashes of a framemd5 file, in order.
std::vector<std::string> FrameHashes(const std::string& path) {
  std::vector<std::string> hashes;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    hashes.push_back(line.substr(line.rfind(',') + 2));
  }
  return hashes;
}


std::vector<std::string> DecodeAll(LContainerReader& reader, LMfVideoDecoder& decoder, bool* allWrapped) {
  std::vector<std::string> hashes;
  LMediaPacket packet;
  LVideoFrame frame;
  *allWrapped = true;
  auto take = [&] {
    while (decoder.ReceiveFrame(nullptr, &frame)) {
      EXPECT_EQ(frame.buffer.format, kPixelI420);
      if (frame.buffer.store && frame.buffer.store->kind != kImageStoreMfBuffer) *allWrapped = false;
      hashes.push_back(HashI420(frame));
    }
  };
  while (reader.ReadPacket(packet)) {
    EXPECT_TRUE(decoder.SendPacket(&packet));
    take();
  }
  decoder.Drain();
  take();
  return hashes;
}

TEST(MfVideoDecoder, FramesEqualLibavcodecsOwnDecode) {
  ASSERT_NE(GetMfApi(), nullptr);
  enum Reader { kMp4, kProgramStream, kPlatformSource };
  struct Case {
    const char* file;
    Reader reader;
    int32_t codec;
  };
  const Case cases[] = {
      {"h264_aac.mp4", kMp4, kVideoCodecH264}, {"hevc.mp4", kMp4, kVideoCodecHevc},
      {"vp9_420.mp4", kMp4, kVideoCodecVp9},   {"mpeg4.mp4", kMp4, kVideoCodecM4s2},
      {"h264_128x64.mp4", kMp4, kVideoCodecH264}, {"mpeg2.mpg", kProgramStream, kVideoCodecMpeg2},
      // The role's own demultiplexer: start-code packets, no codec private data.
      {"h264_128x64.mp4", kPlatformSource, kVideoCodecH264}, {"hevc.mp4", kPlatformSource, kVideoCodecHevc},
  };
  for (const Case& c : cases) {
    std::u16string path = U16(MediaFixture(c.file));
    std::unique_ptr<LContainerReader> reader;
    if (c.reader == kProgramStream) {
      reader.reset(new LMpegPsReader(path.c_str(), true));
    } else if (c.reader == kPlatformSource) {
      reader.reset(new LMfSourceReader(path.c_str(), -4));
    } else {
      reader.reset(new LMp4Reader(path.c_str(), kMp4SelectVideo));
    }
    ASSERT_FALSE(reader->IsFailed()) << c.file;
    ASSERT_EQ(reader->GetVideoCodec(), c.codec) << c.file;
    int32_t width = 0, height = 0, an = 1, ad = 1;
    reader->GetPictureSize(&width, &height, &an, &ad);
    LMfVideoDecoder decoder(c.codec, width, height, 77, 50, reader->GetCodecPrivateData(),
                            reader->GetCodecPrivateDataSize(), true);
    ASSERT_FALSE(decoder.IsFailed()) << c.file;
    bool allWrapped = false;
    std::vector<std::string> ours = DecodeAll(*reader, decoder, &allWrapped);
    std::vector<std::string> reference = FrameHashes(MediaFixture(std::string(c.file) + ".framemd5"));
    ASSERT_FALSE(reference.empty()) << c.file;
    EXPECT_EQ(ours, reference) << c.file;
    // 128 x 64 pictures fill the decoder's blocks: wrapped, never copied;
    // 48 rows are padded to the blocks' 64 and copied.
    if (width == 128 && height == 64) {
      EXPECT_TRUE(allWrapped) << c.file;
    }
    if (height == 48) {
      EXPECT_FALSE(allWrapped) << c.file;
    }
  }
}

TEST(MfVideoDecoder, H264ParameterSetsAndPacketConversion) {
  LMp4Reader reader(U16(MediaFixture("h264_aac.mp4")).c_str(), kMp4SelectVideo);
  ASSERT_FALSE(reader.IsFailed());
  LMfVideoDecoder decoder(kVideoCodecH264, 64, 48, 77, 50, reader.GetCodecPrivateData(),
                          reader.GetCodecPrivateDataSize(), true);
  ASSERT_FALSE(decoder.IsFailed());
  EXPECT_TRUE(decoder.ConvertsPackets());
  EXPECT_EQ(decoder.NalLengthSize(), 4);
  ASSERT_GE(decoder.ParameterSets().size, 8u);
  EXPECT_EQ(decoder.ParameterSets().data[2], 1);
  EXPECT_EQ(decoder.ParameterSets().data[3] & 0x1F, 7);  // an SPS first
  // A packet whose NAL length runs past its end is refused.
  LMediaPacket packet;
  ASSERT_TRUE(reader.ReadPacket(packet));
  uint8_t* copy = static_cast<uint8_t*>(malloc(static_cast<size_t>(packet.size)));
  memcpy(copy, packet.data, static_cast<size_t>(packet.size));
  copy[0] = 0x7F;  // the first NAL's length runs far past the packet
  LMediaPacket broken;
  broken.data = copy;
  broken.size = packet.size;
  broken.pts = 0;
  broken.timeBaseNum = 1;
  broken.timeBaseDen = 25;
  broken.keyFrame = 1;
  EXPECT_FALSE(decoder.SendPacket(&broken));
  broken.size = 0;  // nothing to send is no failure
  EXPECT_TRUE(decoder.SendPacket(&broken));
  free(copy);
  int32_t den = packet.timeBaseDen;
  packet.timeBaseDen = 0;  // a time base without a positive denominator
  EXPECT_FALSE(decoder.SendPacket(&packet));
  packet.timeBaseDen = den;
  EXPECT_TRUE(decoder.SendPacket(&packet));
}

TEST(MfVideoDecoder, StreamsOutsideTheLimitsGetNoDecoder) {
  struct Case {
    int32_t codec, width, height, profile, level;
    bool admissible;
  };
  const Case cases[] = {
      {kVideoCodecH264, 1920, 1080, 110, 40, false},  // High 10
      {kVideoCodecH264, 1920, 1080, 100, 52, true},   // level 5.2 on a current system
      {kVideoCodecH264, 1920, 1080, 100, 60, false},
      {kVideoCodecH264, 40, 40, 77, 50, false},
      {kVideoCodecMpeg2, 3840, 2160, 0, 0, false},
      {kVideoCodecMpeg2, 1920, 1088, 0, 0, true},
      {kVideoCodecHevc, 3840, 2160, 0, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LMfVideoDecoder::IsStreamAdmissible(c.codec, c.width, c.height, c.profile, c.level), c.admissible)
        << c.codec << " " << c.width << "x" << c.height << " " << c.profile << "/" << c.level;
  LMfVideoDecoder prores(kVideoCodecProRes, 64, 64, 77, 50, nullptr, 0, true);
  EXPECT_TRUE(prores.IsFailed());
  LMfVideoDecoder tiny(kVideoCodecH264, 40, 40, 77, 50, nullptr, 0, true);
  EXPECT_TRUE(tiny.IsFailed());
  // VC-1 needs its codec private data before any type fits.
  LMfVideoDecoder vc1(kVideoCodecVc1, 64, 64, 77, 50, nullptr, 0, true);
  EXPECT_TRUE(vc1.IsFailed());
  EXPECT_EQ(LMfVideoDecoder::SubtypeOf(4), 0u);
}

TEST(MfVideoDecoder, GpuAdmissionCounts) {
  SetMfGpuUsableTest([] { return true; });
  LGpuAdmissionCounts before = GetGpuAdmissionCounts();
  ASSERT_EQ(before.live, 0);
  ASSERT_EQ(before.admitted, 0);
  // Five decoders: three admitted, the fifth refused ((5 - 3) / 4 + 3 = 3).
  std::vector<bool> grants;
  for (int i = 0; i < 5; ++i) grants.push_back(TryAdmitGpuDecoder(i == 3));  // the fourth asks for software
  EXPECT_EQ(grants, (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ(GetGpuAdmissionCounts().admitted, 3);
  // Two more: the seventh is admitted ((7 - 3) / 4 + 3 = 4).
  EXPECT_FALSE(TryAdmitGpuDecoder(true));
  EXPECT_TRUE(TryAdmitGpuDecoder(false));
  EXPECT_EQ(GetGpuAdmissionCounts().admitted, 4);
  for (int i = 0; i < 7; ++i) CountOutGpuDecoder();
  for (int i = 0; i < 4; ++i) ReturnGpuAdmission();
  // A real decoder gives its admission back: the role has no GPU output.
  {
    LMfVideoDecoder decoder(kVideoCodecMpeg2, 64, 48, 77, 50, nullptr, 0, false);
    EXPECT_FALSE(decoder.IsFailed());
    EXPECT_EQ(GetGpuAdmissionCounts().live, 1);
    EXPECT_EQ(GetGpuAdmissionCounts().admitted, 0);
  }
  EXPECT_EQ(GetGpuAdmissionCounts().live, 0);
  SetMfGpuUsableTest(nullptr);
}

}  // namespace
