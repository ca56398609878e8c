// Independent judges of the packaging routines: AAC frames from libavcodec
// get our ADTS headers and ffprobe must read them back as AAC LC with the
// same frame count; x264's length-prefixed units turned into Annex B must
// decode to the same pictures as the MP4 they came from. Also: every
// stored codec id names a codec today's libavcodec knows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "Ffprobe.h"
#include "ScratchFolder.h"
#include "export/jobs/AdtsHeader.h"
#include "export/jobs/NalConversion.h"
#include "export/settings/CodecNames.h"
#include "export/settings/OutputType.h"

namespace {

std::string Fixture(const char* name) {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  return std::string(root ? root : "testdata") + "/export/" + name;
}

struct Demuxed {
  std::vector<uint8_t> config;
  std::vector<std::vector<uint8_t>> packets;
  std::vector<bool> keys;
};

// The first stream's codec configuration and packets as the container
// holds them.
bool Demux(const std::string& path, Demuxed* out) {
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
  bool ok = avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0;
  if (ok) {
    const AVCodecParameters* par = format->streams[0]->codecpar;
    out->config.assign(par->extradata, par->extradata + par->extradata_size);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == 0) {
        out->packets.emplace_back(packet->data, packet->data + packet->size);
        out->keys.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
      }
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&format);
  return ok;
}

void Append(FILE* file, const LStreamPacket& p) {
  ASSERT_EQ(fwrite(p.data, 1, static_cast<size_t>(p.size), file), static_cast<size_t>(p.size));
}

// The MD5 column of ffmpeg's framemd5 listing of a file.
std::vector<std::string> FrameMd5s(const std::string& file) {
  std::string ffprobe = FindFfprobe();
  std::string ffmpeg = ffprobe.substr(0, ffprobe.size() - 7) + "ffmpeg";
  std::string command = "'" + ffmpeg + "' -nostdin -v error -i '" + file + "' -an -f framemd5 - 2>&1";
  std::vector<std::string> sums;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return sums;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    std::string text = line;
    if (text.empty() || text[0] == '#') continue;
    size_t comma = text.find_last_of(',');
    if (comma != std::string::npos) sums.push_back(text.substr(comma + 1));
  }
  pclose(pipe);
  return sums;
}

TEST(PackagingJudges, AdtsFramesReadAsAacLc) {
  Demuxed aac;
  ASSERT_TRUE(Demux(Fixture("aac_lc.m4a"), &aac));
  ASSERT_GE(aac.config.size(), 2u);
  ASSERT_GT(aac.packets.size(), 10u);
  ScratchFolder folder;
  std::string path = folder.Native("out.aac");
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  LPacketBuffer buffer;
  for (const auto& frame : aac.packets) {
    LStreamPacket in, out;
    in.data = frame.data();
    in.size = static_cast<int64_t>(frame.size());
    ASSERT_TRUE(AddAdtsHeader(aac.config.data(), aac.config.size(), in, &buffer, &out));
    Append(file, out);
  }
  fclose(file);
  std::string probe = RunFfprobe(
      "-select_streams a:0 -count_frames -show_entries stream=codec_name,profile,sample_rate,channels,nb_read_frames "
      "-of default=nw=1",
      path);
  EXPECT_NE(probe.find("codec_name=aac\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("profile=LC\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("sample_rate=44100\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("channels=2\n"), std::string::npos) << probe;
  EXPECT_NE(probe.find("nb_read_frames=" + std::to_string(aac.packets.size()) + "\n"), std::string::npos) << probe;
}

TEST(PackagingJudges, AnnexBDecodesToTheSamePictures) {
  Demuxed h264;
  ASSERT_TRUE(Demux(Fixture("h264.mp4"), &h264));
  LPacketBuffer sets;
  int32_t nalLength = 0;
  ASSERT_TRUE(DecoderConfigToAnnexB(kNalCodecH264, h264.config.data(), h264.config.size(), &sets, &nalLength));
  ASSERT_EQ(nalLength, 4);
  ScratchFolder folder;
  std::string path = folder.Native("out.h264");
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  LPacketBuffer buffer;
  for (size_t i = 0; i < h264.packets.size(); ++i) {
    LStreamPacket in, out;
    in.data = h264.packets[i].data();
    in.size = static_cast<int64_t>(h264.packets[i].size());
    in.flags = h264.keys[i] ? kStreamPacketKey : 0;
    ASSERT_TRUE(LengthPrefixedToAnnexB(nalLength, in, sets.bytes, sets.length, &buffer, &out)) << i;
    Append(file, out);
  }
  fclose(file);
  std::vector<std::string> want = FrameMd5s(Fixture("h264.mp4"));
  ASSERT_EQ(want.size(), 25u);
  EXPECT_EQ(FrameMd5s(path), want);
}

TEST(CodecNames, EveryStoredIdIsKnownToday) {
  const int32_t ids[] = {kCodecMpeg1, kCodecMpeg2,     kCodecH263,       kCodecRealVideo2, kCodecMpeg4,
                         kCodecWmv2,  kCodecFlv1,      kCodecDv,         kCodecHuffYuv,    kCodecH264,
                         kCodecTheora, kCodecWmv3,     kCodecGif,        kCodecAmv,        kCodecVp8,
                         kCodecMss2,  kCodecVp9,       kCodecHevc,       kCodecPcmS16le,   kCodecBluRayLpcm,
                         kCodecAdpcmImaAmv, kCodecAmrNb, kCodecMp2,        kCodecMp3,        kCodecAac,
                         kCodecAc3,   kCodecVorbis,    kCodecWmaV2,      kCodecWmaVoice,   kCodecWmaPro};
  for (int32_t id : ids) {
    const char* name = CodecNameOfId(id);
    ASSERT_NE(name, nullptr) << id;
    const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(name);
    ASSERT_NE(d, nullptr) << name;
    EXPECT_STREQ(d->name, name);
    EXPECT_EQ(CodecIdOfName(name), id);
  }
  EXPECT_EQ(CodecNameOfId(12345), nullptr);
  EXPECT_EQ(CodecIdOfName("nonesuch"), 0);
  EXPECT_EQ(avcodec_descriptor_get_by_name(CodecNameOfId(kCodecH264))->id, AV_CODEC_ID_H264);
  EXPECT_EQ(avcodec_descriptor_get_by_name(CodecNameOfId(kCodecVp8))->id, AV_CODEC_ID_VP8);
}

}  // namespace
