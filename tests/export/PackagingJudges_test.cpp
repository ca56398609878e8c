// Independent judges of the packaging routines: AAC frames from libavcodec
// get our ADTS headers and ffprobe must read them back as AAC LC with the
// same frame count; x264's length-prefixed units turned into Annex B must
// decode to the same pictures as the MP4 they came from. Also: every
// stored codec id names a codec today's libavcodec knows.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
#include "export/jobs/PesPacket.h"
#include "export/jobs/TransportPacket.h"
#include "export/jobs/TsTables.h"
#include "export/settings/CodecNames.h"
#include "export/settings/OutputType.h"

namespace {

// Sends real encoded packets through the packaging routines and has outside tools judge the
// result. Demux reads a fixture's first stream into its configuration and packets with 90 kHz
// stamps; the tests wrap these as ADTS, Annex B or transport packets in a scratch file, which
// ffprobe describes and, for pictures, ffmpeg reduces to MD5 sums. The last two tests need no
// files and check table bytes and codec names directly. Fixtures come from RODUVIDO_TEST_DATA, or
// from testdata under the working directory when that is unset.
std::string Fixture(const char* name) {
  const char* root = std::getenv("RODUVIDO_TEST_DATA");
  return std::string(root ? root : "testdata") + "/export/" + name;
}

// packets, keys, pts90 and dts90 run in parallel: index i describes the same packet in each, so
// they must grow together.
struct Demuxed {
  std::vector<uint8_t> config;
  std::vector<std::vector<uint8_t>> packets;
  std::vector<bool> keys;
  std::vector<int64_t> pts90;  // 90 kHz
  std::vector<int64_t> dts90;
};

// The first stream's codec configuration and packets as the container
// holds them.
bool Demux(const std::string& path, Demuxed* out) {
  // Must start as null so that avformat_open_input allocates the context. On failure it frees the
  // context itself, which makes the early return below leak nothing.
  AVFormatContext* format = nullptr;
  if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) return false;
  bool ok = avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0;
  if (ok) {
    const AVCodecParameters* par = format->streams[0]->codecpar;
    // Copied because the extradata belongs to the format context, which is closed before the
    // function returns.
    out->config.assign(par->extradata, par->extradata + par->extradata_size);
    AVPacket* packet = av_packet_alloc();
    while (av_read_frame(format, packet) >= 0) {
      if (packet->stream_index == 0) {
        out->packets.emplace_back(packet->data, packet->data + packet->size);
        out->keys.push_back((packet->flags & AV_PKT_FLAG_KEY) != 0);
        AVRational base = format->streams[0]->time_base;
        // A packet without a decode time is taken to decode when it is shown.
        int64_t dts = packet->dts == AV_NOPTS_VALUE ? packet->pts : packet->dts;
        // With a time base of 1/44100, a stamp of 1024 becomes 1024 * 90000 / 44100, rounded to
        // 2090.
        out->pts90.push_back(av_rescale_q(packet->pts, base, AVRational{1, 90000}));
        out->dts90.push_back(av_rescale_q(dts, base, AVRational{1, 90000}));
      }
      // Runs for packets of other streams too; each successful read hands over a reference that
      // has to be released.
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&format);
  return ok;
}

// ASSERT needs a function returning void. A short write ends only this helper and marks the test
// as failed; the caller carries on.
void Append(FILE* file, const LStreamPacket& p) {
  ASSERT_EQ(fwrite(p.data, 1, static_cast<size_t>(p.size), file), static_cast<size_t>(p.size));
}

// The MD5 column of ffmpeg's framemd5 listing of a file.
std::vector<std::string> FrameMd5s(const std::string& file) {
  std::string ffprobe = FindFfprobe();
  // Cuts the seven letters of "ffprobe" off the path to reach ffmpeg in the same folder, so
  // /usr/bin/ffprobe leads to /usr/bin/ffmpeg.
  std::string ffmpeg = ffprobe.substr(0, ffprobe.size() - 7) + "ffmpeg";
  std::string command = "'" + ffmpeg + "' -nostdin -v error -i '" + file + "' -an -f framemd5 - 2>&1";
  std::vector<std::string> sums;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return sums;
  char line[1024];
  while (fgets(line, sizeof line, pipe)) {
    std::string text = line;
    // framemd5 starts its header lines with '#'; they describe the streams and hold no sums.
    if (text.empty() || text[0] == '#') continue;
    size_t comma = text.find_last_of(',');
    // The sum is the last column. The columns before it hold stamps and sizes, and dropping them
    // lets files with different timing compare equal. The line break stays on, the same on both
    // sides.
    if (comma != std::string::npos) sums.push_back(text.substr(comma + 1));
  }
  pclose(pipe);
  return sums;
}

TEST(PackagingJudges, AdtsFramesReadAsAacLc) {
  Demuxed aac;
  ASSERT_TRUE(Demux(Fixture("aac_lc.m4a"), &aac));
  ASSERT_GE(aac.config.size(), 2u);
  // Keeps the test from passing on an empty or nearly empty fixture.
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
    // Written before the next turn, which reuses the buffer for another frame.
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
  // The count matches only if each header's frame length leads ffprobe to the next header.
  EXPECT_NE(probe.find("nb_read_frames=" + std::to_string(aac.packets.size()) + "\n"), std::string::npos) << probe;
}

TEST(PackagingJudges, AnnexBDecodesToTheSamePictures) {
  Demuxed h264;
  ASSERT_TRUE(Demux(Fixture("h264.mp4"), &h264));
  LPacketBuffer sets;
  int32_t nalLength = 0;
  // The MP4 keeps the parameter sets in its configuration, outside the packets. A raw .h264 file
  // has no such place, so they are converted here and handed to the packet conversion along with
  // the key flag.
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
  // Two failed listings would both be empty and compare equal, so the count is pinned first.
  ASSERT_EQ(want.size(), 25u);
  EXPECT_EQ(FrameMd5s(path), want);
}

// A plain transport stream muxed with our PES, PCR, stuffing, PAT and PMT
// routines, fed from the fixtures' packets.
class TsMuxer {
 public:
  explicit TsMuxer(FILE* file) : file_(file) {}

  // The PMT's packet id, 0x0100, appears in the PAT entry and again in BuildPmt. The two must
  // agree or a reader cannot find the program's streams.
  void Tables(const LTsStream* streams, int count) {
    uint8_t packet[188];
    const LTsProgram program = {1, 0x0100};
    BuildPat(packet, &program, 1, continuity_[0]++ & 15);
    fwrite(packet, 1, 188, file_);
    BuildPmt(packet, 0x0100, nullptr, 0, streams, count, continuity_[1]++ & 15);
    fwrite(packet, 1, 188, file_);
  }

  // The program clock runs at 27 MHz, 300 times the 90 kHz stamps. The packet has no payload, so
  // the header with its adaptation field must fill all 188 bytes, and no continuity counter
  // advances.
  void Pcr(int64_t time90) {
    LTsPacket packet;
    InitTransportPacket(&packet, 0);
    AddPcrAdaptationField(&packet, static_cast<uint64_t>(time90) * 300);
    uint8_t bytes[188];
    ASSERT_EQ(SerializeTsPacketHeader(packet, bytes), 188);
    fwrite(bytes, 1, 188, file_);
  }

  // Cuts one PES packet into transport packets of at most 184 payload bytes behind the 4-byte
  // header. 400 bytes go out as 184, 184 and 32, the last behind 156 bytes of header and stuffing.
  // Only the first packet carries the start mark.
  void Pes(uint16_t pid, uint8_t slot, const LPesPacket& pes) {
    const uint8_t* data = pes.data.bytes;
    uint64_t left = pes.data.length;
    bool first = true;
    while (left > 0) {
      LTsPacket packet;
      InitTransportPacket(&packet, slot);
      packet.pid = pid;
      packet.payloadStart = first;
      packet.continuity = continuity_[2 + slot]++ & 15;
      int payload = left < 184 ? static_cast<int>(left) : 184;
      AddTsStuffing(&packet, payload);
      uint8_t bytes[188];
      int header = SerializeTsPacketHeader(packet, bytes);
      // Checked before the copy, which would otherwise run past the 188-byte array.
      ASSERT_EQ(header + payload, 188);
      std::memcpy(bytes + header, data, static_cast<size_t>(payload));
      fwrite(bytes, 1, 188, file_);
      data += payload;
      left -= static_cast<uint64_t>(payload);
      first = false;
    }
  }

 private:
  FILE* file_;
  // Entry 0 counts the PAT, entry 1 the PMT, and entries 2 and 3 the PES slots, so a slot must be
  // 0 or 1. Masking with 15 gives the 4-bit counter; the byte's own wrap from 255 to 0 fits, as
  // 256 is a multiple of 16.
  uint8_t continuity_[4] = {};
};

TEST(PackagingJudges, TransportStreamOfOurPackets) {
  Demuxed h264, aac;
  ASSERT_TRUE(Demux(Fixture("h264.mp4"), &h264));
  ASSERT_TRUE(Demux(Fixture("aac_lc.m4a"), &aac));
  LPacketBuffer sets;
  int32_t nalLength = 0;
  ASSERT_TRUE(DecoderConfigToAnnexB(kNalCodecH264, h264.config.data(), h264.config.size(), &sets, &nalLength));
  ScratchFolder folder;
  std::string path = folder.Native("out.ts");
  FILE* file = fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  TsMuxer mux(file);
  // Stream type and packet id. The ids must match those given to Pes below, or the table would
  // announce streams that carry no packets.
  const LTsStream streams[] = {{0x1B, 0x1011}, {0x0F, 0x1100}};
  mux.Tables(streams, 2);
  const int64_t start = 90000;  // keeps every time positive
  LPacketBuffer buffer;
  LPesPacket pes;
  size_t v = 0, a = 0;
  while (v < h264.packets.size() || a < aac.packets.size()) {
    // Sends whichever stream decodes next, with pictures first on a tie. The order of the
    // conditions keeps both indices in range: a stream that has run out is noticed before its
    // stamps are read.
    bool video = a >= aac.packets.size() || (v < h264.packets.size() && h264.dts90[v] <= aac.dts90[a]);
    LStreamPacket in, out;
    if (video) {
      in.data = h264.packets[v].data();
      in.size = static_cast<int64_t>(h264.packets[v].size());
      in.flags = h264.keys[v] ? kStreamPacketKey : 0;
      ASSERT_TRUE(LengthPrefixedToAnnexB(nalLength, in, sets.bytes, sets.length, &buffer, &out));
      // The clock is set 9000 ticks, or 100 ms, before the picture's decode time, so the data
      // arrives ahead of its use.
      mux.Pcr(start + h264.dts90[v] - 9000);
      ASSERT_TRUE(BuildPesPacket(&pes, out.data, static_cast<uint64_t>(out.size), kPesVideoStreamId,
                                 start + h264.pts90[v], start + h264.dts90[v]));
      mux.Pes(0x1011, 0, pes);
      ++v;
    } else {
      in.data = aac.packets[a].data();
      in.size = static_cast<int64_t>(aac.packets[a].size());
      ASSERT_TRUE(AddAdtsHeader(aac.config.data(), aac.config.size(), in, &buffer, &out));
      // The sound passes -1 for the decode time and gives only its presentation time; the pictures
      // above pass both.
      ASSERT_TRUE(BuildPesPacket(&pes, out.data, static_cast<uint64_t>(out.size), 0xC0, start + aac.pts90[a], -1));
      mux.Pes(0x1100, 1, pes);
      ++a;
    }
  }
  fclose(file);
  // The compact form prints each stream on one line, so the searches below tie codec, profile and
  // frame count to the same stream.
  std::string probe = RunFfprobe("-count_frames -show_entries stream=codec_name,profile,nb_read_frames -of compact=nk=0", path);
  EXPECT_NE(probe.find("codec_name=h264|profile=High|nb_read_frames=25"), std::string::npos) << probe;
  EXPECT_NE(probe.find("codec_name=aac|profile=LC|nb_read_frames=" + std::to_string(aac.packets.size())), std::string::npos)
      << probe;
  EXPECT_EQ(FrameMd5s(path), FrameMd5s(Fixture("h264.mp4")));
}

TEST(TsTables, CrcAndStuffing) {
  // The CRC of a section with its own CRC appended is zero.
  uint8_t packet[188];
  const LTsProgram programs[] = {{1, 0x0100}, {2, 0x0200}};
  BuildPat(packet, programs, 2, 3);
  EXPECT_EQ(packet[0], 0x47);
  // 0x40 is the payload start bit with packet id 0. In byte 3, 0x13 means payload only, with the
  // continuity value 3 passed above.
  EXPECT_EQ(packet[1], 0x40);
  EXPECT_EQ(packet[3], 0x13);
  int sectionLength = ((packet[6] & 0x0F) << 8) | packet[7];
  // The length counts what follows it: 5 bytes of header, 4 for each of the two programs and 4 of
  // CRC, 17 in all. With the 3 bytes before it the section spans 20 bytes from packet[5], so
  // packet[25] is the first filler byte.
  EXPECT_EQ(sectionLength, 5 + 8 + 4);
  EXPECT_EQ(MpegCrc32(packet + 5, static_cast<uint64_t>(3 + sectionLength)), 0u);
  EXPECT_EQ(packet[5 + 3 + sectionLength], 0xFF);

  // A new field of stuffing only: 182 bytes of 0xFF behind length and flags.
  LTsPacket empty;
  AddTsStuffing(&empty, 0);
  uint8_t bytes[188];
  EXPECT_EQ(SerializeTsPacketHeader(empty, bytes), 188);
  // The length byte does not count itself: 188 - 4 - 1 = 183, the flags byte plus 182 of filler.
  EXPECT_EQ(bytes[4], 183);
  EXPECT_EQ(bytes[5], 0);
  EXPECT_EQ(bytes[187], 0xFF);
  LTsPacket one;
  // With 183 payload bytes just one byte is left over, and a lone length byte of 0 fills it.
  AddTsStuffing(&one, 183);
  EXPECT_EQ(SerializeTsPacketHeader(one, bytes), 5);
  EXPECT_EQ(bytes[4], 0);
  LTsPacket full;
  AddTsStuffing(&full, 184);
  EXPECT_FALSE(full.hasAdaptation);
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
    // Going back from name to id also catches two ids that share one name.
    EXPECT_EQ(CodecIdOfName(name), id);
  }
  EXPECT_EQ(CodecNameOfId(12345), nullptr);
  EXPECT_EQ(CodecIdOfName("nonesuch"), 0);
  // The round trip alone would still pass if two names were swapped in the table, so two codecs
  // are also held against libavcodec's own ids.
  EXPECT_EQ(avcodec_descriptor_get_by_name(CodecNameOfId(kCodecH264))->id, AV_CODEC_ID_H264);
  EXPECT_EQ(avcodec_descriptor_get_by_name(CodecNameOfId(kCodecVp8))->id, AV_CODEC_ID_VP8);
}

}  // namespace
