// The Matroska reader judged by ffprobe on files Debian's ffmpeg made (H.264
// with AAC, HEVC, VP9 with Opus, AV1, Vorbis, a live WebM) and on files
// written element by element: block layouts, track choice, time scales,
// SeekHeads, Cues and damaged input.
#include "media/matroska/MatroskaReader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "MediaFixtures.h"
#include "MkvBuilder.h"
#include "ScratchFolder.h"

namespace {

using namespace mkv;

// ffprobe's stamps of Matroska packets are in milliseconds like ours at the
// default scale; decode stamps are ffprobe's guesses and not compared.
// ffprobe moves Opus stamps back by the codec delay (pre-skip); the reader
// gives the stored times, which the decoder's pre-skip goes with.
void ExpectSameAsProbe(LMatroskaReader& reader, const std::string& path, const std::string& stream,
                       int64_t shift) {
  std::vector<PacketFacts> probe = ProbePackets(path, stream);
  ASSERT_FALSE(probe.empty()) << path;
  std::vector<PacketFacts> ours;
  LMediaPacket packet;
  while (reader.ReadPacket(packet)) {
    EXPECT_EQ(packet.timeBaseNum, 1);
    EXPECT_EQ(packet.timeBaseDen, 1000);
    ours.push_back({packet.pts, kNoTimestamp, packet.size, packet.keyFrame != 0});
  }
  ASSERT_EQ(ours.size(), probe.size()) << path << " " << stream;
  for (size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].size, probe[i].size) << path << " " << i;
    EXPECT_EQ(ours[i].key, probe[i].key) << path << " " << i;
    EXPECT_EQ(ours[i].pts - probe[i].pts, shift) << path << " " << i;
  }
}

TEST(MatroskaReader, PacketsAgreeWithFfprobe) {
  struct Case {
    const char* file;
    bool video;
    const char* stream;
    int32_t codec;
  } cases[] = {
      {"h264_aac.mkv", true, "v:0", kVideoCodecH264}, {"h264_aac.mkv", false, "a:0", kAudioCodecAac},
      {"hevc.mkv", true, "v:0", kVideoCodecHevc},     {"vp9_opus.webm", true, "v:0", kVideoCodecVp9},
      {"vp9_opus.webm", false, "a:0", kAudioCodecOpus}, {"av1.mkv", true, "v:0", kVideoCodecAv1},
      {"vorbis.weba", false, "a:0", kAudioCodecVorbis}, {"live.webm", true, "v:0", kVideoCodecVp9},
      {"live.webm", false, "a:0", kAudioCodecOpus},   {"two_audio.mkv", false, "a:1", kAudioCodecAac},
      {"vp8.webm", true, "v:0", kVideoCodecVp8},
  };
  for (const Case& c : cases) {
    std::string path = MediaFixture(c.file);
    LMatroskaReader reader(U16(path).c_str(), c.video);
    ASSERT_FALSE(reader.IsFailed()) << c.file;
    EXPECT_EQ(c.video ? reader.GetVideoCodec() : reader.GetAudioCodec(), c.codec) << c.file;
    ExpectSameAsProbe(reader, path, c.stream, c.codec == kAudioCodecOpus && !c.video ? 7 : 0);
  }
}

TEST(MatroskaReader, StreamPropertiesOfFfmpegFiles) {
  std::string path = MediaFixture("h264_aac.mkv");
  LMatroskaReader video(U16(path).c_str(), true);
  int32_t w = 0, h = 0, n = 0, d = 0;
  video.GetPictureSize(&w, &h, &n, &d);
  EXPECT_EQ(w, 64);
  EXPECT_EQ(h, 48);
  EXPECT_EQ(n, 1);
  EXPECT_GT(video.GetCodecPrivateDataSize(), 8u);
  EXPECT_EQ(video.GetCodecPrivateData()[0], 1);  // avcC version
  EXPECT_NEAR(static_cast<double>(video.GetDurationMs()), 1000.0, 30.0);
  EXPECT_GT(video.GetBitRate(), 0u);

  LMatroskaReader audio(U16(path).c_str(), false);
  EXPECT_EQ(audio.GetSampleRate(), 48000);
  EXPECT_EQ(audio.GetChannels(), 1);
  EXPECT_GE(audio.GetAudioCodecDataSize(), 2u);
  EXPECT_NEAR(static_cast<double>(audio.GetAudioLength()), 48000.0, 2000.0);

  // The live file has no Duration: it comes from the largest block time.
  LMatroskaReader live(U16(MediaFixture("live.webm")).c_str(), true);
  EXPECT_NEAR(static_cast<double>(live.GetDurationMs()), 600.0, 60.0);
  EXPECT_GE(live.Index().used, 2u);
}

TEST(MatroskaReader, SeeksLandOnKeyClusters) {
  for (const char* file : {"h264_aac.mkv", "live.webm"}) {
    LMatroskaReader reader(U16(MediaFixture(file)).c_str(), true);
    ASSERT_FALSE(reader.IsFailed());
    LMediaPacket packet;
    ASSERT_TRUE(reader.ReadPacket(packet));
    int64_t first = packet.pts;
    for (int64_t ms : {0, 520, 100000, -5}) {
      ASSERT_TRUE(reader.Seek(ms));
      ASSERT_TRUE(reader.ReadPacket(packet)) << file << " " << ms;
      EXPECT_TRUE(packet.keyFrame) << file << " " << ms;
      EXPECT_LE(packet.pts, std::max<int64_t>(ms, first)) << file << " " << ms;
      if (ms > 0 && ms < 1000) {
        EXPECT_GT(packet.pts, first) << file << " " << ms;
      }
      int64_t next = reader.GetNextKeyFrameMs();
      if (next != LContainerReader::kNoNextKeyFrame) {
        EXPECT_GT(next, packet.pts) << file;
      }
    }
    reader.Seek(100000);
    EXPECT_EQ(reader.GetNextKeyFrameMs(), LContainerReader::kNoNextKeyFrame);
  }
}

TEST(MatroskaReader, ProbeListsEveryTrack) {
  LVideoStreamInfo* videos = nullptr;
  LAudioStreamInfo* audios = nullptr;
  ASSERT_TRUE(ProbeMatroskaStreams(U16(MediaFixture("two_audio.mkv")).c_str(), &videos, &audios));
  EXPECT_EQ(videos, nullptr);
  ASSERT_NE(audios, nullptr);
  ASSERT_NE(audios->next, nullptr);
  EXPECT_EQ(audios->sampleRate, 48000u);
  EXPECT_EQ(audios->next->sampleRate, 22050u);
  EXPECT_EQ(audios->next->next, nullptr);
  FreeStreamInfoList(videos);
  FreeStreamInfoList(audios);
  LMatroskaReader reader(U16(MediaFixture("two_audio.mkv")).c_str(), false);
  EXPECT_EQ(reader.GetAudioStreamId(), audios == nullptr ? 2 : 2);
  EXPECT_EQ(reader.GetSampleRate(), 22050);
}

class MatroskaFiles : public ::testing::Test {
 protected:
  std::u16string Write(const std::string& bytes) {
    std::string name = "m" + std::to_string(++count_) + ".mkv";
    WriteBytes(folder_.Native(name), bytes);
    return folder_.Path(name);
  }
  // EBML header and a known-size Segment around body.
  std::u16string WriteSegment(const std::string& body) { return Write(EbmlHeader() + El(0x18538067, body)); }
  static std::vector<PacketFacts> All(LMatroskaReader& reader) { return ReadPackets(reader); }

  ScratchFolder folder_;
  int count_ = 0;
};

std::string VideoAndAudioTracks(const std::string& videoMore = "") {
  return El(0x1654AE6B, Track(1, 1, "V_MPEG4/ISO/AVC", El(0xE0, Uint(0xB0, 320) + Uint(0xBA, 240)) + videoMore) +
                            Track(200, 2, "A_AAC/MPEG4/LC", El(0xE1, Float(0xB5, 48000.0) + Uint(0x9F, 2))));
}

TEST_F(MatroskaFiles, BlockLayouts) {
  // Track 200 has a two-byte number; a BlockGroup of the other track gives
  // nothing; a laced block comes whole; a group without ReferenceBlock is
  // key, one with it is not.
  std::string laced = std::string("\x01\x03", 2) + "abcdef";
  std::string cluster = Uint(0xE7, 1000) + SimpleBlock(1, 0, true, "video0") +
                        El(0xA3, BlockBody(200, 5, 0x82, laced)) + El(0xA0, El(0xA1, BlockBody(1, 40, 0, "grp"))) +
                        El(0xA0, El(0xA1, BlockBody(200, 20, 0, "audio1")) + Uint(0xFB, 1)) +
                        El(0xA0, El(0xA1, BlockBody(200, 30, 0, "audio2")));
  std::u16string path = WriteSegment(El(0x1549A966, Uint(0x2AD7B1, 1000000)) + VideoAndAudioTracks() +
                                     El(0x1F43B675, cluster));
  LMatroskaReader audio(path.c_str(), false);
  ASSERT_FALSE(audio.IsFailed());
  EXPECT_EQ(audio.GetAudioStreamId(), 200);
  LMediaPacket p;
  ASSERT_TRUE(audio.ReadPacket(p));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data), p.size), laced);
  EXPECT_EQ(p.pts, 1005);
  EXPECT_EQ(p.keyFrame, 1);
  ASSERT_TRUE(audio.ReadPacket(p));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data), p.size), "audio1");
  EXPECT_EQ(p.keyFrame, 0);
  ASSERT_TRUE(audio.ReadPacket(p));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data), p.size), "audio2");
  EXPECT_EQ(p.keyFrame, 1);
  EXPECT_EQ(p.pts, 1030);
  EXPECT_FALSE(audio.ReadPacket(p));

  LMatroskaReader video(path.c_str(), true);
  std::vector<PacketFacts> v = All(video);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[0].size, 6);
  EXPECT_EQ(v[1].pts, 1040);
  EXPECT_TRUE(v[1].key);
}

TEST_F(MatroskaFiles, TimeScaleRatesAndCodecIds) {
  std::string cluster = Uint(0xE7, 0) + SimpleBlock(1, 0, true, "a");
  std::string cluster2 = Uint(0xE7, 10000) + SimpleBlock(1, 0, true, "b");
  std::u16string path = WriteSegment(El(0x1549A966, Uint(0x2AD7B1, 100000) + Float(0x4489, 20000.0)) +
                                     VideoAndAudioTracks(Uint(0x23E383, 40000000)) + El(0x1F43B675, cluster) +
                                     El(0x1F43B675, cluster2));
  LMatroskaReader reader(path.c_str(), true);
  EXPECT_EQ(reader.GetDurationMs(), 2000);
  EXPECT_DOUBLE_EQ(reader.GetFrameRate(), 25.0);
  ASSERT_EQ(reader.Index().used, 2u);
  reader.Seek(999);
  EXPECT_EQ(reader.GetNextKeyFrameMs(), 1000);
  reader.Seek(1000);
  EXPECT_EQ(reader.GetNextKeyFrameMs(), LContainerReader::kNoNextKeyFrame);
  LMediaPacket p;
  ASSERT_TRUE(reader.ReadPacket(p));
  EXPECT_EQ(p.pts, 10000);
  EXPECT_EQ(p.timeBaseNum, 1);
  EXPECT_EQ(p.timeBaseDen, 10000);

  struct Rate {
    uint64_t interlaced;
    double rate;
  } rates[] = {{0, 25.0}, {1, 12.5}, {2, 25.0}};
  for (const Rate& r : rates) {
    LMatroskaReader t(WriteSegment(VideoAndAudioTracks(Uint(0x23E383, 40000000) + Uint(0x9A, r.interlaced)) +
                                   El(0x1F43B675, cluster)).c_str(), true);
    EXPECT_DOUBLE_EQ(t.GetFrameRate(), r.rate) << r.interlaced;
    EXPECT_EQ(t.TimecodeScale(), 1000000u);  // missing gives the default
  }

  struct Id {
    const char* codec;
    int32_t video, audio;
  } ids[] = {{"V_MPEG4/ISO/AVC", kVideoCodecH264, 0}, {"V_VP9", kVideoCodecVp9, 0}, {"V_MPEG2", 0, 0},
             {"V_MPEGH/ISO/HEVC", kVideoCodecHevc, 0}, {"V_AV1", kVideoCodecAv1, 0}, {"V_VP8", kVideoCodecVp8, 0},
             {"A_AAC/MPEG2/LC/SBR", 0, kAudioCodecAac}, {"A_OPUS", 0, kAudioCodecOpus},
             {"A_VORBIS", 0, kAudioCodecVorbis}, {"A_AC3", 0, 0}};
  for (const Id& id : ids) {
    std::string tracks = El(0x1654AE6B, Track(1, 1, id.codec) + Track(2, 2, id.codec));
    LMatroskaReader r(WriteSegment(tracks).c_str(), true);
    EXPECT_EQ(r.GetVideoCodec(), id.video) << id.codec;
    EXPECT_EQ(r.GetAudioCodec(), id.audio) << id.codec;
  }
}

TEST_F(MatroskaFiles, LiveFileWithUnknownSizes) {
  std::string body = El(0x1549A966, Uint(0x2AD7B1, 1000000)) + VideoAndAudioTracks();
  for (int i = 0; i < 3; ++i) {
    body += Unknown(0x1F43B675) + Uint(0xE7, 100 * i) + SimpleBlock(1, 0, i != 1, "k" + std::to_string(i)) +
            SimpleBlock(200, 3, true, "aud") + SimpleBlock(1, 40, false, "p");
  }
  std::u16string path = Write(EbmlHeader() + Unknown(0x18538067) + body);
  LMatroskaReader reader(path.c_str(), true);
  ASSERT_FALSE(reader.IsFailed());
  ASSERT_EQ(reader.Index().used, 2u);  // the key blocks of clusters 0 and 2
  EXPECT_EQ(reader.Index()[1].time, 200);
  EXPECT_EQ(reader.GetDurationMs(), 280);  // largest time plus its last increase
  EXPECT_EQ(reader.GetSampleCount(), 12);
  std::vector<PacketFacts> all = All(reader);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[5].pts, 240);
  reader.Seek(250);
  LMediaPacket p;
  ASSERT_TRUE(reader.ReadPacket(p));
  EXPECT_EQ(p.pts, 200);
}

// A SeekHead that points at a second one, which points back at the first
// and at itself, is followed once; its Info, Tracks and Cues (beyond the
// linear scan, reached through a Void the scan stops at) are read; the Cues
// keep the selected track's entries.
TEST_F(MatroskaFiles, NestedSeekHeadsAndCues) {
  std::string info = El(0x1549A966, Uint(0x2AD7B1, 1000000));
  std::string tracks = VideoAndAudioTracks();
  std::string cluster = El(0x1F43B675, Uint(0xE7, 0) + SimpleBlock(1, 0, true, "v") + SimpleBlock(200, 0, true, "a"));
  auto seek = [](uint32_t id, uint64_t pos) { return El(0x4DBB, Uint(0x53AB, id) + Uint(0x53AC, pos)); };
  // Layout in the segment: head1 | stop | info | tracks | head2 | cues | cluster
  // with fixed-size SeekHeads (every entry has the same length).
  std::string probeHead = El(0x114D9B74, seek(0x114D9B74, 0));
  size_t headLen = probeHead.size();
  std::string stop = El(0x7373, "x");  // an id the linear scan does not know
  uint64_t infoAt = headLen + stop.size();
  uint64_t tracksAt = infoAt + info.size();
  uint64_t head2At = tracksAt + tracks.size();
  std::string head1 = El(0x114D9B74, seek(0x114D9B74, head2At));
  uint64_t cuesAt = head2At + El(0x114D9B74, seek(1, 1) + seek(1, 1) + seek(1, 1) + seek(1, 1) + seek(1, 1)).size();
  auto cuePoint = [](uint64_t time, uint64_t track, uint64_t pos) {
    return El(0xBB, Uint(0xB3, time) + El(0xB7, Uint(0xF7, track) + Uint(0xF1, pos)));
  };
  std::string cuesProbe = El(0x1C53BB6B, cuePoint(0, 1, 0) + cuePoint(0, 200, 0));
  uint64_t clusterAt = cuesAt + cuesProbe.size();
  std::string cues = El(0x1C53BB6B, cuePoint(0, 1, clusterAt) + cuePoint(0, 200, clusterAt));
  std::string head2 = El(0x114D9B74, seek(0x114D9B74, 0) + seek(0x114D9B74, head2At) + seek(0x1549A966, infoAt) +
                                         seek(0x1654AE6B, tracksAt) + seek(0x1C53BB6B, cuesAt));
  ASSERT_EQ(head1.size(), headLen);
  std::string body = head1 + stop + info + tracks + head2 + cues + cluster;
  // Large files use their Cues; this small one would scan its clusters, but
  // the linear scan stops before them.
  std::u16string path = WriteSegment(body);
  for (bool video : {true, false}) {
    LMatroskaReader reader(path.c_str(), video);
    ASSERT_FALSE(reader.IsFailed()) << video;
    ASSERT_EQ(reader.Index().used, 1u) << video;
    EXPECT_EQ(reader.Index()[0].track, video ? 1 : 200);
    LMediaPacket p;
    ASSERT_TRUE(reader.ReadPacket(p)) << video;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.data), p.size), video ? "v" : "a");
  }
}

// A file of 50 MiB or more is not scanned; without Cues it has no index,
// and reading still starts at its first cluster (and seeks go back there).
TEST_F(MatroskaFiles, LargeFileWithoutCuesReadsFromItsFirstCluster) {
  std::string clusters = El(0x1F43B675, Uint(0xE7, 0) + SimpleBlock(1, 0, true, "one")) +
                         El(0x1F43B675, Uint(0xE7, 40) + SimpleBlock(1, 0, false, "two"));
  std::string head = El(0x1549A966, Uint(0x2AD7B1, 1000000)) + VideoAndAudioTracks() + clusters;
  uint64_t voidSize = LMatroskaReader::kScanLimit;
  std::string voidHeader = Id(0xEC) + Size(voidSize);
  uint64_t segmentSize = head.size() + voidHeader.size() + voidSize;
  std::string prefix = EbmlHeader() + Id(0x18538067) + Size(segmentSize) + head + voidHeader;
  std::u16string path = Write(prefix);
  std::string native(path.begin(), path.end());
  ASSERT_EQ(truncate(native.c_str(), static_cast<off_t>(prefix.size() + voidSize)), 0);
  LMatroskaReader reader(path.c_str(), true);
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.Index().used, 0u);
  EXPECT_EQ(All(reader).size(), 2u);
  reader.Seek(0);
  EXPECT_EQ(All(reader).size(), 2u);
}

TEST_F(MatroskaFiles, DamagedInputIsRefusedOrCut) {
  std::string head = El(0x1549A966, Uint(0x2AD7B1, 1000000)) + VideoAndAudioTracks();
  // No track of the kind asked for, an empty file, a missing file.
  EXPECT_TRUE(LMatroskaReader(WriteSegment(El(0x1654AE6B, Track(1, 2, "A_OPUS"))).c_str(), true).IsFailed());
  EXPECT_TRUE(LMatroskaReader(Write("").c_str(), true).IsFailed());
  EXPECT_TRUE(LMatroskaReader(u"/nonexistent/x.mkv", true).IsFailed());
  // A block smaller than its header ends reading; the blocks before it stay.
  std::string cluster = Uint(0xE7, 0) + SimpleBlock(1, 0, true, "ok") + El(0xA3, std::string("\x81\x00", 2));
  LMatroskaReader shortBlock(WriteSegment(head + El(0x1F43B675, cluster)).c_str(), true);
  EXPECT_EQ(All(shortBlock).size(), 1u);
  // A CodecPrivate reaching past its TrackEntry is dropped, the track kept.
  std::string entry = Uint(0xD7, 1) + Uint(0x83, 1) + El(0x86, "V_VP9");
  std::string bad = Id(0xAE) + Size(entry.size() + 4) + entry + Id(0x63A2) + Size(200);
  LMatroskaReader cut(WriteSegment(El(0x1654AE6B, bad + Track(2, 2, "A_OPUS"))).c_str(), true);
  EXPECT_EQ(cut.GetCodecPrivateDataSize(), 0u);
  // A truncated file gives the packets that are whole.
  std::string whole = EbmlHeader() + El(0x18538067, head + El(0x1F43B675, Uint(0xE7, 0) + SimpleBlock(1, 0, true, "first") +
                                                                            SimpleBlock(1, 40, false, "second")));
  LMatroskaReader truncated(Write(whole.substr(0, whole.size() - 3)).c_str(), true);
  EXPECT_LE(All(truncated).size(), 1u);
}

}  // namespace
