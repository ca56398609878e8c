// The own MP4 and MOV writer: time scales, track ids, the sample tables and
// edit lists it writes, the rotation matrix, 64-bit sizes and offsets past
// 4 GiB (over an output that only pretends to hold the data), a movie box
// that outgrows its reservation, and write errors that stick.
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "export/mp4/Mp4Writer.h"
#include "export/settings/OutputType.h"

namespace {

// Keeps every write up to 1 MiB; larger ones (sample data in the 4 GiB
// tests) only move the position. failAfter makes writes past that many
// bytes fail.
class LFakeOutput : public LOutputFile {
 public:
  std::vector<std::pair<uint64_t, std::string>> writes;
  uint64_t written = 0;
  uint64_t failAfter = UINT64_MAX;
  uint64_t size = 0;

  std::string Bytes(uint64_t at, uint64_t n) const {
    std::string out(n, '\0');
    for (const auto& [pos, data] : writes)
      for (uint64_t i = 0; i < data.size(); ++i)
        if (pos + i >= at && pos + i < at + n) out[pos + i - at] = data[i];
    return out;
  }
  std::string All() { Flush(); return Bytes(0, size); }

 protected:
  bool WriteAt(uint64_t position, const void* data, uint64_t n) override {
    if (written + n > failAfter) return false;
    written += n;
    if (position + n > size) size = position + n;
    if (n <= (1u << 20)) writes.emplace_back(position, std::string(static_cast<const char*>(data), n));
    return true;
  }
};

uint32_t Be32(const std::string& s, size_t at) {
  return (static_cast<uint32_t>(static_cast<uint8_t>(s[at])) << 24) | (static_cast<uint8_t>(s[at + 1]) << 16) |
         (static_cast<uint8_t>(s[at + 2]) << 8) | static_cast<uint8_t>(s[at + 3]);
}

// The offset of the box at path ("moov/trak[1]/mdia/...") inside file, or npos.
size_t FindBox(const std::string& file, const std::string& path, size_t from = 0, size_t to = std::string::npos) {
  if (to == std::string::npos) to = file.size();
  size_t slash = path.find('/');
  std::string head = path.substr(0, slash);
  int wanted = 0;
  if (size_t bracket = head.find('['); bracket != std::string::npos) {
    wanted = std::stoi(head.substr(bracket + 1));
    head = head.substr(0, bracket);
  }
  for (size_t at = from; at + 8 <= to;) {
    uint64_t size = Be32(file, at);
    if (size == 1) size = (static_cast<uint64_t>(Be32(file, at + 8)) << 32) | Be32(file, at + 12);
    if (size < 8) return std::string::npos;
    if (file.compare(at + 4, 4, head) == 0 && wanted-- == 0) {
      if (slash == std::string::npos) return at;
      return FindBox(file, path.substr(slash + 1), at + 8, at + size);
    }
    at += size;
  }
  return std::string::npos;
}

LExportSettings Settings(LOutputType type, int32_t video = kCodecH264) {
  LExportSettings s;
  s.outputType = type;
  s.SetDefaults();
  s.videoCodec = video;
  s.audioCodec = kCodecAac;
  s.frameRate = 25;
  return s;
}

LStreamPacket Packet(const std::string& data, int64_t pts, int64_t dts, bool key, int32_t den = 1000) {
  LStreamPacket p;
  p.data = reinterpret_cast<const uint8_t*>(data.data());
  p.size = static_cast<int64_t>(data.size());
  p.pts = pts;
  p.dts = dts;
  p.timeBaseDen = den;
  p.flags = key ? kStreamPacketKey : 0;
  return p;
}

TEST(Mp4Writer, TimeScalesAndTrackIndices) {
  LFakeOutput out;
  LMp4Writer writer(Settings(kOutputMp4), &out);
  struct Case {
    double fps;
    int32_t scale, duration;
  };
  for (Case c : {Case{30000.0 / 1001, 30000, 1001}, Case{25, 12800, 512}, Case{30, 15360, 512}}) {
    LMp4Writer w(Settings(kOutputMp4), &out);
    ASSERT_EQ(w.Mp4AddVideoTrack(641, 359, c.fps), 0);
    EXPECT_EQ(w.tracks[0].timeScale, c.scale) << c.fps;
    EXPECT_EQ(w.tracks[0].defaultDuration, c.duration) << c.fps;
    EXPECT_EQ(w.tracks[0].width, 642);
    EXPECT_EQ(w.tracks[0].height, 360);
  }
  EXPECT_EQ(writer.Mp4AddAudioTrack(48000, 0), 0);
  EXPECT_EQ(writer.Mp4AddVideoTrack(640, 360, 25), 1);
  EXPECT_EQ(writer.Mp4AddVideoTrack(640, 360, 25), -1);
  EXPECT_EQ(writer.Mp4AddAudioTrack(48000, 2), -1);
  EXPECT_EQ(writer.tracks[0].channels, 2);
  EXPECT_EQ(writer.tracks[0].defaultDuration, 1024);
  LMp4Writer mpeg4(Settings(kOutputMp4, kCodecMpeg1), &out);
  EXPECT_EQ(mpeg4.Mp4AddVideoTrack(640, 360, 25), -1);
}

// Video track only (25 fps unless given, time base ms), with the given packets.
std::string WriteVideo(LOutputType type, const std::vector<LStreamPacket>& packets, int32_t rotation = 0,
                       int32_t width = 640, int32_t height = 360, double fps = 25) {
  LFakeOutput out;
  {
    std::unique_ptr<LMp4WriterBase> w;
    if (type == kOutputMov) w = std::make_unique<LMovWriter>(Settings(type), &out);
    else w = std::make_unique<LMp4Writer>(Settings(type), &out);
    EXPECT_EQ(w->Mp4AddVideoTrack(width, height, fps), 0);
    w->rotation = rotation;
    EXPECT_TRUE(w->Begin());
    for (const LStreamPacket& p : packets) EXPECT_TRUE(w->WritePacket(p, 0));
    EXPECT_TRUE(w->Finish());
  }
  return out.All();
}

TEST(Mp4Writer, MillisecondFrameTimesLandOnTheFrameGrid) {
  // Frame n stamped round(n * 1000 / rate) ms, as the export hands them over:
  // every sample lasts one frame (one time-to-sample entry), none 1 ms short.
  std::string a = "aaaa";
  for (double fps : {30.0, 30000.0 / 1001}) {
    std::vector<LStreamPacket> packets;
    for (int n = 0; n < 10; ++n) {
      int64_t ms = static_cast<int64_t>(std::floor(n * 1000.0 / fps + 0.5));
      packets.push_back(Packet(a, ms, ms, true));
    }
    std::string file = WriteVideo(kOutputMp4, packets, 0, 640, 360, fps);
    size_t stts = FindBox(file, "moov/trak/mdia/minf/stbl/stts");
    ASSERT_NE(stts, std::string::npos);
    EXPECT_EQ(Be32(file, stts + 12), 1u) << fps;
    EXPECT_EQ(Be32(file, stts + 16), 10u) << fps;
    EXPECT_EQ(Be32(file, stts + 20), fps == 30.0 ? 512u : 1001u) << fps;
  }
  // Times off the grid keep their own spacing.
  std::string file = WriteVideo(kOutputMp4, {Packet(a, 0, 0, true), Packet(a, 10, 10, true), Packet(a, 20, 20, true)},
                                0, 640, 360, 30.0);
  size_t stts = FindBox(file, "moov/trak/mdia/minf/stbl/stts");
  ASSERT_NE(stts, std::string::npos);
  EXPECT_EQ(Be32(file, stts + 20), 154u);  // 10 ms of 1/15360 s, rounded
}

TEST(Mp4Writer, SyncSamplesCompositionOffsetsAndEditLists) {
  std::string a = "aaaa", b = "bbbbbb";
  // All key frames, pts = dts, starting at 0: no stss, no ctts, one edit.
  std::string file = WriteVideo(kOutputMp4, {Packet(a, 0, 0, true), Packet(b, 40, 40, true), Packet(a, 80, 80, true)});
  EXPECT_EQ(FindBox(file, "moov/trak/mdia/minf/stbl/stss"), std::string::npos);
  EXPECT_EQ(FindBox(file, "moov/trak/mdia/minf/stbl/ctts"), std::string::npos);
  size_t elst = FindBox(file, "moov/trak/edts/elst");
  ASSERT_NE(elst, std::string::npos);
  EXPECT_EQ(Be32(file, elst + 12), 1u);
  EXPECT_EQ(Be32(file, elst + 16), 120u);  // 3 frames of 40 ms
  EXPECT_EQ(Be32(file, elst + 20), 0u);
  size_t ftyp = FindBox(file, "ftyp");
  EXPECT_EQ(file.substr(ftyp + 8, 4), "isom");
  EXPECT_EQ(file.substr(ftyp + 24, 4), "avc1");

  // B-frame order: key, then a frame shown later; the first shown at 40 ms.
  file = WriteVideo(kOutputMp4, {Packet(a, 40, 0, true), Packet(b, 120, 40, false), Packet(a, 80, 80, false)});
  size_t stss = FindBox(file, "moov/trak/mdia/minf/stbl/stss");
  ASSERT_NE(stss, std::string::npos);
  EXPECT_EQ(Be32(file, stss + 12), 1u);
  EXPECT_EQ(Be32(file, stss + 16), 1u);
  size_t ctts = FindBox(file, "moov/trak/mdia/minf/stbl/ctts");
  ASSERT_NE(ctts, std::string::npos);
  EXPECT_EQ(Be32(file, ctts + 12), 3u);    // offsets 40, 80 and 0 ms
  EXPECT_EQ(Be32(file, ctts + 16), 1u);
  EXPECT_EQ(Be32(file, ctts + 20), 512u);  // 40 ms at 12800
  elst = FindBox(file, "moov/trak/edts/elst");
  EXPECT_EQ(Be32(file, elst + 12), 2u);
  EXPECT_EQ(Be32(file, elst + 16), 40u);          // the empty edit
  EXPECT_EQ(Be32(file, elst + 20), 0xFFFFFFFFu);  // media time -1
  EXPECT_EQ(Be32(file, elst + 32), 512u);         // then the media from its composition offset
  // Three frames shown: the track lasts past the latest shown one, not
  // past the last one written.
  EXPECT_EQ(Be32(file, elst + 28), 120u);
}

TEST(Mp4Writer, RotationChangesOnlyTheTrackMatrix) {
  std::string a = "aaaa";
  std::string file = WriteVideo(kOutputMp4, {Packet(a, 0, 0, true)}, 90, 1920, 1080);
  size_t tkhd = FindBox(file, "moov/trak/tkhd");
  ASSERT_NE(tkhd, std::string::npos);
  size_t matrix = tkhd + 48;
  EXPECT_EQ(Be32(file, matrix), 0u);
  EXPECT_EQ(Be32(file, matrix + 4), 0x10000u);
  EXPECT_EQ(Be32(file, matrix + 12), 0xFFFF0000u);
  EXPECT_EQ(Be32(file, matrix + 24), 1080u << 16);
  EXPECT_EQ(Be32(file, matrix + 32), 0x40000000u);
  EXPECT_EQ(Be32(file, tkhd + 84), 1920u << 16);
  size_t mvhd = FindBox(file, "moov/mvhd");
  EXPECT_EQ(Be32(file, mvhd + 44), 0x10000u);  // the movie matrix stays the identity
}

TEST(Mp4Writer, ParameterSetsAreCapturedAndSamplesBecomeLengthPrefixed) {
  const std::string sps("\0\0\0\1\x67\x64\x00\x1f\xac", 9), pps("\0\0\0\1\x68\xee\x3c\x80", 8);
  const std::string slice("\0\0\0\1\x65\x88\x84", 7);
  std::string key = sps + pps + slice;
  std::string file = WriteVideo(kOutputMp4, {Packet(key, 0, 0, true)});
  size_t avcc = FindBox(file, "moov/trak/mdia/minf/stbl/stsd");
  ASSERT_NE(avcc, std::string::npos);
  size_t record = file.find("avcC", avcc);
  ASSERT_NE(record, std::string::npos);
  EXPECT_EQ(static_cast<uint8_t>(file[record + 4]), 1);
  EXPECT_EQ(static_cast<uint8_t>(file[record + 5]), 0x64);  // profile from the SPS
  EXPECT_EQ(static_cast<uint8_t>(file[record + 7]), 0x1f);  // level
  EXPECT_EQ(static_cast<uint8_t>(file[record + 9]), 0xE1);
  size_t mdat = FindBox(file, "mdat");
  // Three units, each with a 4-byte big-endian length in place of its start code.
  EXPECT_EQ(Be32(file, mdat), 8u + 5 + 4 + 4 + 4 + 3 + 4);
  EXPECT_EQ(Be32(file, mdat + 8), 5u);
  EXPECT_EQ(Be32(file, mdat + 8 + 9), 4u);
}

TEST(Mp4Writer, MovWritesItsOwnBrandsHandlersAndWave) {
  LFakeOutput out;
  std::string frame = "frame", aac = "aac";
  {
    LMovWriter w(Settings(kOutputMov), &out);
    ASSERT_EQ(w.Mp4AddVideoTrack(320, 240, 25), 0);
    ASSERT_EQ(w.Mp4AddAudioTrack(48000, 2), 1);
    uint8_t config[2] = {0x11, 0x90};
    w.SetAudioCodecPrivate(config, 2);
    ASSERT_TRUE(w.Begin());
    ASSERT_TRUE(w.WritePacket(Packet(frame, 0, 0, true), 0));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.WritePacket(Packet(aac, 12345, 7, true), 1));
  }
  std::string file = out.All();
  EXPECT_EQ(file.substr(FindBox(file, "ftyp") + 8, 4), "qt  ");
  EXPECT_NE(FindBox(file, "wide"), std::string::npos);
  size_t hdlr = FindBox(file, "moov/trak[1]/mdia/hdlr");
  EXPECT_EQ(file.substr(hdlr + 12, 8), "mhlrsoun");
  EXPECT_NE(file.find("wave", FindBox(file, "moov/trak[1]")), std::string::npos);
  // Audio times come from the sample clock, whatever the packets say.
  size_t stts = FindBox(file, "moov/trak[1]/mdia/minf/stbl/stts");
  EXPECT_EQ(Be32(file, stts + 12), 1u);
  EXPECT_EQ(Be32(file, stts + 16), 3u);
  EXPECT_EQ(Be32(file, stts + 20), 1024u);
  size_t stsz = FindBox(file, "moov/trak[1]/mdia/minf/stbl/stsz");
  EXPECT_EQ(Be32(file, stsz + 12), 3u);  // one size for all
  size_t tkhd = FindBox(file, "moov/trak[1]/tkhd");
  EXPECT_EQ(Be32(file, tkhd + 20), 2u);  // track id = index + 1
}

TEST(Mp4Writer, PastFourGibTheMdatHeaderAndChunkOffsetsGrow) {
  LFakeOutput out;
  std::string small = "tail";
  {
    LMp4Writer w(Settings(kOutputMp4), &out);
    ASSERT_EQ(w.Mp4AddAudioTrack(48000, 2), 0);
    ASSERT_TRUE(w.Begin());
    // The data of the big packets is never read by this output.
    std::string lump(1, 'x');
    LStreamPacket big = Packet(lump, 0, 0, true);
    big.size = 0x7FFF0000;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.WritePacket(big, 0));
    ASSERT_TRUE(w.WritePacket(Packet(small, 0, 0, true), 0));
    big.size = 0x80000000ll;
    EXPECT_FALSE(w.WritePacket(big, 0));
    EXPECT_TRUE(w.Finish());
  }
  std::string head = out.Bytes(0, 64);
  size_t place = FindBox(head, "ftyp") + Be32(head, 0);
  EXPECT_EQ(Be32(head, place), 1u);  // the placeholder became a large-size header
  EXPECT_EQ(head.substr(place + 4, 4), "mdat");
  uint64_t payload = 3ull * 0x7FFF0000 + 4;
  EXPECT_EQ((static_cast<uint64_t>(Be32(head, place + 8)) << 32) | Be32(head, place + 12), payload + 16);
  uint64_t moovAt = place + 16 + payload;
  std::string moov = out.Bytes(moovAt, out.size - moovAt);
  ASSERT_EQ(moov.substr(4, 4), "moov");
  size_t co64 = FindBox(moov, "moov/trak/mdia/minf/stbl/co64");
  ASSERT_NE(co64, std::string::npos);
  EXPECT_EQ(Be32(moov, co64 + 12), 4u);  // every sample its own chunk
  uint64_t last = (static_cast<uint64_t>(Be32(moov, co64 + 16 + 24)) << 32) | Be32(moov, co64 + 16 + 28);
  EXPECT_EQ(last, place + 16 + 3ull * 0x7FFF0000);
}

TEST(Mp4Writer, AMovieThatOutgrowsItsReservationGoesToTheEnd) {
  std::string a = "aaaa";
  for (int32_t reserve : {4000, 200}) {
    LFakeOutput out;
    {
      LMp4Writer w(Settings(kOutputMp4), &out);
      w.reserveSize = reserve;
      ASSERT_EQ(w.Mp4AddVideoTrack(320, 240, 25), 0);
      ASSERT_TRUE(w.Begin());
      for (int i = 0; i < 30; ++i) ASSERT_TRUE(w.WritePacket(Packet(a, i * 40, i * 40, i % 10 == 0), 0));
    }
    std::string file = out.All();
    size_t ftypEnd = Be32(file, 0);
    size_t mdat = FindBox(file, "mdat");
    ASSERT_NE(mdat, std::string::npos) << reserve;
    EXPECT_EQ(Be32(file, mdat), 8u + 30 * 4) << reserve;
    if (reserve == 4000) {
      EXPECT_EQ(file.substr(ftypEnd + 4, 4), "moov");
      EXPECT_GT(mdat, ftypEnd + 4000u);
    } else {
      // The region is one free box; the movie follows "mdat".
      EXPECT_EQ(file.substr(ftypEnd + 4, 4), "free");
      EXPECT_EQ(Be32(file, ftypEnd), 200u);
      EXPECT_EQ(file.substr(mdat + Be32(file, mdat) + 4, 4), "moov");
    }
    EXPECT_NE(FindBox(file, "moov/trak/mdia/minf/stbl/stss"), std::string::npos);
  }
}

TEST(Mp4Writer, TheFirstWriteErrorSticks) {
  std::string a(5000, 'a');
  LFakeOutput out;
  out.failAfter = 3000;
  LMp4Writer w(Settings(kOutputMp4), &out);
  ASSERT_EQ(w.Mp4AddVideoTrack(320, 240, 25), 0);
  ASSERT_TRUE(w.Begin());
  // Small writes are buffered; the failure shows at the latest when the
  // movie is written, and every later call fails.
  for (int i = 0; i < 300 && w.WritePacket(Packet(a, i * 40, i * 40, true), 0); ++i) {
  }
  EXPECT_FALSE(w.Finish());
  EXPECT_TRUE(out.Failed());
  EXPECT_FALSE(out.Write("x", 1));
  EXPECT_FALSE(w.WritePacket(Packet(a, 0, 0, true), 0));
}

}  // namespace

namespace {

// An "hvcC" from Annex B parameter sets: profile and level come from the SPS.
std::string HevcRecord(const std::string& sets) {
  LFakeOutput out;
  std::string frame("\0\0\0\1\x26\x01\xaf", 7);
  {
    LMp4Writer w(Settings(kOutputMp4, kCodecHevc), &out);
    EXPECT_EQ(w.Mp4AddVideoTrack(320, 240, 25), 0);
    w.SetVideoCodecPrivate(reinterpret_cast<const uint8_t*>(sets.data()), static_cast<uint32_t>(sets.size()));
    EXPECT_TRUE(w.Begin());
    EXPECT_TRUE(w.WritePacket(Packet(frame, 0, 0, true), 0));
  }
  std::string file = out.All();
  size_t box = file.find("hvcC");
  if (box == std::string::npos) return "<none>";
  return file.substr(box + 4, Be32(file, box - 4) - 8);
}

TEST(Mp4Writer, HevcRecordTakesProfileAndLevelFromTheSps) {
  const std::string vps("\0\0\0\1\x40\x01\x0c\x01", 8);
  // Main profile, level 3.1, with emulation prevention bytes in the flags.
  const std::string sps("\0\0\0\1\x42\x01\x01\x01\x60\x00\x00\x00\x90\x00\x00\x03\x00\x00\x03\x00\x5d\xa0", 22);
  const std::string pps("\0\0\0\1\x44\x01\xc1\x72", 8);
  std::string record = HevcRecord(vps + sps + pps);
  ASSERT_GE(record.size(), 23u);
  EXPECT_EQ(record.substr(0, 13), std::string("\x01\x01\x60\x00\x00\x00\x90\x00\x00\x00\x00\x00\x5d", 13));
  EXPECT_EQ(static_cast<uint8_t>(record[22]), 3);  // three arrays
  EXPECT_EQ(static_cast<uint8_t>(record[23]), 32);  // the VPS first
  EXPECT_EQ(HevcRecord(sps + pps), "");  // no VPS: an empty box
}

}  // namespace

namespace {

TEST(Mp4Writer, ADecoderRecordIsCopiedAndSamplesStayVerbatim) {
  const std::string record("\x01\x64\x00\x1f\xff\xe1\x00\x04\x67\x64\x00\x1f\x01\x00\x02\x68\xee", 17);
  const std::string sample("\x00\x00\x00\x03\x65\x88\x84", 7);  // already length-prefixed
  LFakeOutput out;
  {
    LMp4Writer w(Settings(kOutputMp4), &out);
    ASSERT_EQ(w.Mp4AddVideoTrack(320, 240, 25), 0);
    w.SetVideoCodecPrivate(reinterpret_cast<const uint8_t*>(record.data()), static_cast<uint32_t>(record.size()));
    ASSERT_TRUE(w.Begin());
    ASSERT_TRUE(w.WritePacket(Packet(sample, 0, 0, true), 0));
  }
  std::string file = out.All();
  size_t mdat = FindBox(file, "mdat");
  EXPECT_EQ(file.substr(mdat + 8, sample.size()), sample);
  size_t avcc = file.find("avcC");
  ASSERT_NE(avcc, std::string::npos);
  EXPECT_EQ(Be32(file, avcc - 4), 8u + record.size());
  EXPECT_EQ(file.substr(avcc + 4, record.size()), record);
}

TEST(Mp4Writer, LongMoviesGetVersionOneHeaders) {
  std::string a = "aaaa";
  LFakeOutput out;
  {
    LMp4Writer w(Settings(kOutputMp4), &out);
    ASSERT_EQ(w.Mp4AddVideoTrack(320, 240, 25), 0);
    w.SetDuration(50ll * 24 * 3600 * 1000);  // 50 days, past 0xFFFFFFFF ms
    ASSERT_TRUE(w.Begin());
    ASSERT_TRUE(w.WritePacket(Packet(a, 0, 0, true), 0));
  }
  std::string file = out.All();
  size_t mvhd = FindBox(file, "moov/mvhd");
  EXPECT_EQ(Be32(file, mvhd), 120u);
  EXPECT_EQ(static_cast<uint8_t>(file[mvhd + 8]), 1);
  size_t tkhd = FindBox(file, "moov/trak/tkhd");
  EXPECT_EQ(Be32(file, tkhd), 104u);
  size_t mdhd = FindBox(file, "moov/trak/mdia/mdhd");
  EXPECT_EQ(Be32(file, mdhd), 44u);
  size_t elst = FindBox(file, "moov/trak/edts/elst");
  EXPECT_EQ(static_cast<uint8_t>(file[elst + 8]), 1);
}

}  // namespace
