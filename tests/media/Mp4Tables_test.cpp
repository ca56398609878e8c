// The MP4 reader on files written box by box: edit lists with empty edits,
// compact sizes, QuickTime PCM entries, 90 kHz audio, chunked PCM, MPEG
// audio layers, rotation, a moov behind a huge mdat, and the refusals of
// short, oversized and damaged structures.
#include "media/mp4/Mp4Reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "MediaFixtures.h"
#include "Mp4Builder.h"
#include "ScratchFolder.h"

namespace {

using mp4::Track;

// Checks LMp4Reader on small files whose tables are known to the byte. VideoTrack gives a
// consistent track of 10-byte samples in one chunk; a test changes the fields it is about, or
// fills in an audio Track itself, then writes the built bytes to a scratch file and opens that.
// Where the damage lies outside what Track can state, the finished bytes are patched before
// writing. Expected stamps follow from the tables by hand, and payloads can be told apart because
// Movie fills sample k with the byte k + 1.
Track VideoTrack(uint32_t samples, uint32_t delta = 40) {
  Track t;
  t.timescale = 1000;
  t.duration = samples * delta;
  t.sampleEntry = mp4::VideoEntry("avc1", 64, 48, mp4::Box("avcC", std::string("\x01\x64\x00\x1F", 4)));
  t.stts = {{samples, delta}};
  t.sizes.assign(samples, 10);
  t.samplesPerChunk = {samples};
  return t;
}

// count_ gives the files of one test different names, so a later Write does not replace an earlier
// file. Write returns the UTF-16 path the reader takes.
class Mp4Tables : public ::testing::Test {
 protected:
  std::u16string Write(const std::string& bytes) {
    std::string name = "f" + std::to_string(++count_) + ".mp4";
    WriteBytes(folder_.Native(name), bytes);
    return folder_.Path(name);
  }
  ScratchFolder folder_;
  int count_ = 0;
};

TEST_F(Mp4Tables, EmptyFirstEditDelaysTheTrack) {
  // Version 1 edit list: 2 s empty in a movie timescale of 600, then the media.
  Track t = VideoTrack(5);
  // 1200 / 600 is the 2 s, and the media time -1 marks the edit as empty. 120 / 600 is 0.2 s, the
  // five frames of 40 ms; together they make the movie duration 1320.
  t.edits = {{1200, -1}, {120, 0}};
  t.editVersion = 1;
  LMp4Reader reader(Write(mp4::Movie({t}, 600, 1320)).c_str(), kMp4SelectVideo);
  ASSERT_FALSE(reader.IsFailed());
  std::vector<PacketFacts> packets = ReadPackets(reader);
  ASSERT_EQ(packets.size(), 5u);
  EXPECT_EQ(packets[0].pts, 2000);  // the 2000 ms delay, in 1/1000 units
  EXPECT_EQ(packets[4].pts, 2160);
  EXPECT_EQ(packets[4].dts, 2160);
}

TEST_F(Mp4Tables, MediaTimeShiftsBothStamps) {
  // B-frame delays as encoders write them: composition offsets and an edit
  // whose media time skips the first 80 ms.
  Track t = VideoTrack(4);
  t.ctts = {{1, 80}, {1, 120}, {1, 40}, {1, 80}};
  // Before the edit the samples are presented at 80, 160, 120 and 200 and decoded at 0, 40, 80 and
  // 120. Taking 80 off both gives the stamps expected below.
  t.edits = {{160, 80}};
  LMp4Reader reader(Write(mp4::Movie({t}, 1000, 160)).c_str(), kMp4SelectVideo);
  std::vector<PacketFacts> packets = ReadPackets(reader);
  ASSERT_EQ(packets.size(), 4u);
  // The edit puts media time 80 at 0, as ffmpeg does: the first picture is
  // presented at 0 and the decode stamps before it are negative.
  const int64_t pts[] = {0, 80, 40, 120}, dts[] = {-80, -40, 0, 40};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(packets[i].pts, pts[i]) << i;
    EXPECT_EQ(packets[i].dts, dts[i]) << i;
  }
}

TEST_F(Mp4Tables, CompactSizesAndEmptySamples) {
  Track t = VideoTrack(4);
  t.sizes = {3, 12, 0, 5};
  t.compactBits = 4;  // 0x3C 0x05
  LMp4Reader reader(Write(mp4::Movie({t}, 1000, 160)).c_str(), kMp4SelectVideo);
  ASSERT_FALSE(reader.IsFailed());
  LMediaPacket packet;
  int64_t sizes[4];
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(reader.ReadPacket(packet)) << i;
    sizes[i] = packet.size;
    if (packet.size) {
      // The fill byte proves the offset: the empty third sample takes no space but still counts,
      // so the fourth holds the byte 4.
      EXPECT_EQ(packet.data[0], i + 1);
    }
  }
  EXPECT_EQ(sizes[0], 3);
  EXPECT_EQ(sizes[1], 12);
  EXPECT_EQ(sizes[2], 0);  // delivered empty, not as the previous payload
  EXPECT_EQ(sizes[3], 5);
}

TEST_F(Mp4Tables, QuickTimePcmEntries) {
  // "in24" of version 0 whose size field says 16; a big-endian default with
  // no byte-order box.
  Track t;
  t.handler = "soun";
  t.timescale = 8000;
  t.duration = 1000;
  t.sampleEntry = mp4::AudioEntry("in24", 2, 16, 8000);
  t.stts = {{1000, 1}};
  t.constantSize = 1;  // less than a frame: chunks are read whole
  t.constantCount = 1000;
  // Two channels of 3 bytes. Movie stores 6 bytes per frame while the size table says 1, so the
  // packet sizes below come out right only if the frame size is taken from the format.
  t.storedBytes = 6;
  t.samplesPerChunk = {300, 300, 400};
  LMp4Reader reader(Write(mp4::Movie({t}, 1000, 125)).c_str(), kMp4SelectAudio);
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.GetBitsPerSample(), 24u);
  EXPECT_TRUE(reader.IsBigEndian());
  EXPECT_EQ(reader.GetAudioCodec(), kAudioCodecPcm);
  EXPECT_EQ(reader.GetBitRate(), 8000u * 2 * 24);
  std::vector<PacketFacts> packets = ReadPackets(reader);
  ASSERT_EQ(packets.size(), 3u);
  // A packet is a whole chunk, 300 frames making 1800 bytes, and the stamps count frames.
  EXPECT_EQ(packets[0].size, 300 * 6);
  EXPECT_EQ(packets[1].pts, 300);
  EXPECT_EQ(packets[2].pts, 600);
  EXPECT_EQ(packets[2].size, 400 * 6);
}

TEST_F(Mp4Tables, NinetyKilohertzAudioCountsInSamples) {
  Track t;
  t.handler = "soun";
  t.timescale = 90000;
  t.duration = 19200;
  t.sampleEntry = mp4::AudioEntry("twos", 1, 16, 48000);
  t.stts = {{10, 1920}};  // 1024 samples at 48 kHz each
  t.sizes.assign(10, 2048);
  t.samplesPerChunk = {10};
  LMp4Reader reader(Write(mp4::Movie({t}, 1000, 213)).c_str(), kMp4SelectAudio);
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.GetSampleRate(), 48000);
  // 19200 ticks * 48000 / 90000 = 10240. Lengths and seek targets count samples, while packet
  // stamps stay in ticks of the track's timescale.
  EXPECT_EQ(reader.GetAudioLength(), 10240);
  ASSERT_TRUE(reader.SeekAudioSample(5120));
  LMediaPacket packet;
  ASSERT_TRUE(reader.ReadPacket(packet));
  // Sample 5120 is 5 * 1024, the start of the sixth packet, whose stamp is 5 * 1920.
  EXPECT_EQ(packet.pts, 9600);
  EXPECT_EQ(packet.timeBaseDen, 90000);
}

TEST_F(Mp4Tables, MpegAudioLayerFromTheFirstFrame) {
  // The object type 0x6B in the "esds" leaves the layer open. The layer bits in the second byte of
  // the frame header settle it: 0xFD is Layer II, 0xFB is Layer III.
  for (auto [second, codec] : {std::pair{'\xFD', kAudioCodecMpegLayer12}, std::pair{'\xFB', kAudioCodecMp3}}) {
    // The explicit length 5 keeps the zero bytes, at which a plain literal would end.
    std::string esds = mp4::FullBox("esds", 0, 0,
                                    std::string("\x03\x19\x00\x01\x00", 5) + "\x04\x11" + '\x6B' + '\x15' +
                                        std::string(11, '\0') + "\x06\x01\x02");
    Track t;
    t.handler = "soun";
    t.timescale = 16000;
    t.duration = 2304;
    t.sampleEntry = mp4::AudioEntry("mp4a", 2, 16, 16000, esds);
    t.stts = {{2, 1152}};
    t.sizes = {4, 4};
    t.samplesPerChunk = {2};
    std::string file = mp4::Movie({t}, 1000, 144);
    // Sample bytes are 01 01 01 01: put an MPEG audio header in front.
    size_t at = file.find("\x01\x01\x01\x01\x02\x02\x02\x02");
    // The pattern covers both 4-byte samples, so the match is the start of the first one. The
    // second keeps its fill bytes.
    ASSERT_NE(at, std::string::npos);
    file[at] = '\xFF';
    file[at + 1] = second;
    LMp4Reader reader(Write(file).c_str(), kMp4SelectAudio);
    ASSERT_FALSE(reader.IsFailed());
    LMediaPacket packet;
    ASSERT_TRUE(reader.ReadPacket(packet));
    EXPECT_EQ(reader.GetAudioCodec(), codec);
    // Resolving reads the first frame without disturbing the reading.
    ASSERT_TRUE(reader.ReadPacket(packet));
    EXPECT_EQ(packet.pts, 1152);
    EXPECT_FALSE(reader.ReadPacket(packet));
  }
}

TEST_F(Mp4Tables, AacConfigurationFillsTheFormat) {
  // Explicit frequency (index 15) and channel configuration 7 (eight channels).
  std::string asc = "\x17\x80\x2B\x11\x38";  // type 2, index 15, 22050 Hz, configuration 7
  std::string esds = mp4::FullBox("esds", 0, 0,
                                  std::string("\x03\x1E\x00\x01\x00", 5) + "\x04\x16" + '\x40' + '\x15' +
                                      std::string(11, '\0') + "\x05\x05" + asc + "\x06\x01\x02");
  Track t;
  t.handler = "soun";
  t.timescale = 22050;
  t.duration = 1024;
  // The entry states no channels and no rate, so the eight channels can come from the
  // configuration alone.
  t.sampleEntry = mp4::AudioEntry("mp4a", 0, 16, 0, esds);
  t.stts = {{1, 1024}};
  t.sizes = {6};
  t.samplesPerChunk = {1};
  LMp4Reader reader(Write(mp4::Movie({t}, 1000, 46)).c_str(), kMp4SelectAudio);
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.GetAudioCodec(), kAudioCodecAac);
  EXPECT_EQ(reader.GetSampleRate(), 22050);
  EXPECT_EQ(reader.GetChannels(), 8);
  ASSERT_EQ(reader.GetAudioCodecDataSize(), 5u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.GetAudioCodecData()), 5), asc);
}

TEST_F(Mp4Tables, RotationAndPixelAspect) {
  Track t = VideoTrack(2);
  t.quarterTurn = true;
  // Replaces the entry VideoTrack made, so the codec changes too and no decoder configuration box
  // is left. The ratio 16:12 is expected back reduced to 4:3.
  t.sampleEntry = mp4::VideoEntry("hvc1", 64, 48, mp4::Box("pasp", mp4::U32(16) + mp4::U32(12)));
  LMp4Reader reader(Write(mp4::Movie({t}, 1000, 80)).c_str(), kMp4SelectVideo);
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.GetRotation(), 90);
  EXPECT_EQ(reader.GetVideoCodec(), kVideoCodecHevc);
  int32_t w = 0, h = 0, num = 0, den = 0;
  reader.GetPictureSize(&w, &h, &num, &den);
  EXPECT_EQ(num, 4);
  EXPECT_EQ(den, 3);
}

TEST_F(Mp4Tables, ShortMovieHeaderSelectsNothing) {
  Track t = VideoTrack(2);
  std::string good = mp4::Movie({t}, 1000, 80, true);
  LMp4Reader reader(Write(good).c_str(), kMp4SelectVideo);
  EXPECT_FALSE(reader.IsFailed());
  // The same movie with a version 0 "mvhd" cut to 100 bytes.
  std::string mvhd = mp4::Mvhd(1000, 80);
  // Mvhd makes 108 bytes. A new size field and the 96 bytes after the old one make 100, so the
  // last 8 are lost.
  std::string cut = mp4::U32(100) + mvhd.substr(4, 96);
  std::string bad = good;
  size_t at = bad.find(mvhd);
  ASSERT_NE(at, std::string::npos);
  bad.replace(at, mvhd.size(), cut);
  // The size field sits 4 bytes before the type. The moov is 8 bytes shorter now and has to say
  // so, or it would reach into the mdat behind it.
  size_t moov = bad.find("moov") - 4;
  uint32_t size = (static_cast<uint8_t>(bad[moov]) << 24 | static_cast<uint8_t>(bad[moov + 1]) << 16 |
                   static_cast<uint8_t>(bad[moov + 2]) << 8 | static_cast<uint8_t>(bad[moov + 3])) - 8;
  bad.replace(moov, 4, mp4::U32(size));
  LMp4Reader shortHeader(Write(bad).c_str(), kMp4SelectVideo);
  EXPECT_TRUE(shortHeader.IsFailed());
}

TEST_F(Mp4Tables, DamagedStructuresAreRefusedCheaply) {
  Track t = VideoTrack(3);
  std::string good = mp4::Movie({t}, 1000, 120);
  std::string ftyp = good.substr(0, good.find("mdat") - 4);
  // A size of 1 announces a 64-bit size after the type, and a size of 4 cannot cover the 8-byte
  // header. In "truncated" the cut falls into the moov, which Movie puts last here.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      // A moov claiming 4 GB in a small file: refused before any allocation.
      {"oversized moov", ftyp + mp4::U32(0xFFFFFF00u) + "moov" + std::string(64, '\0')},
      {"64-bit oversized moov", ftyp + mp4::U32(1) + "moov" + mp4::U64(uint64_t{1} << 40) + std::string(64, '\0')},
      {"box smaller than its header", ftyp + mp4::U32(4) + "moov" + good.substr(good.find("moov") + 4)},
      {"no moov", ftyp},
      {"empty", ""},
      {"truncated", good.substr(0, good.size() - 40)},
  };
  for (const Case& c : cases) {
    LMp4Reader reader(Write(c.bytes).c_str(), kMp4SelectVideo);
    EXPECT_TRUE(reader.IsFailed()) << c.name;
    // A failed reader still has to answer calls, with no packet and a duration of 0.
    LMediaPacket packet;
    EXPECT_FALSE(reader.ReadPacket(packet)) << c.name;
    EXPECT_EQ(reader.GetDurationMs(), 0) << c.name;
  }
  LMp4Reader missing(u"/nonexistent/file.mp4", kMp4SelectVideo);
  EXPECT_TRUE(missing.IsFailed());
}

TEST_F(Mp4Tables, SampleSizesPastTheFileEndTheStream) {
  Track t = VideoTrack(3);
  t.sizes = {10, 10, 10};
  std::string file = mp4::Movie({t}, 1000, 120);
  // The third size claims 2 GB.
  std::string stsz = mp4::U32(10) + mp4::U32(10) + mp4::U32(10);
  size_t at = file.find(stsz);
  ASSERT_NE(at, std::string::npos);
  file.replace(at + 8, 4, mp4::U32(0x7FFFFFFF));
  LMp4Reader reader(Write(file).c_str(), kMp4SelectVideo);
  // The bad size does not fail the opening; it ends the stream after the two packets before it.
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_EQ(ReadPackets(reader).size(), 2u);
}

TEST_F(Mp4Tables, ZeroTimescalesAreSafe) {
  Track t = VideoTrack(3);
  t.timescale = 0;
  LMp4Reader reader(Write(mp4::Movie({t}, 0, 0)).c_str(), kMp4SelectVideo);
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.GetDurationMs(), 0);
  EXPECT_EQ(reader.GetNextKeyFrameMs(), LContainerReader::kNextKeyFrameUnknown);
  EXPECT_TRUE(reader.Seek(500));
  EXPECT_EQ(reader.GetBitRate(), 0u);
  LMediaPacket packet;
  ASSERT_TRUE(reader.ReadPacket(packet));
  // A time base needs a denominator other than 0, and 1000 is the one expected when the track
  // gives none.
  EXPECT_EQ(packet.timeBaseDen, 1000);
}

TEST_F(Mp4Tables, SegmentIndexGivesTheDurationOfFragmentedFiles) {
  Track t = VideoTrack(0);
  // VideoTrack(0) still makes a run and a chunk of zero samples. Clearing them leaves tables
  // without entries, as in a movie whose samples lie in fragments.
  t.stts.clear();
  t.sizes.clear();
  t.samplesPerChunk.clear();
  std::string mvex = mp4::Box("mvex", mp4::FullBox("trex", 0, 0, mp4::U32(1) + mp4::U32(1) + std::string(12, '\0')));
  std::string movie = mp4::Movie({t}, 1000, 0, true, mvex);
  // Two segments of 90000 and 45000 ticks at 90000 per second: 135000 / 90000 is 1.5 s. The movie
  // and track headers say 0, so the duration has to come from here.
  std::string sidx = mp4::FullBox("sidx", 0, 0,
                                  mp4::U32(1) + mp4::U32(90000) + mp4::U32(0) + mp4::U32(0) + mp4::U16(0) + mp4::U16(2) +
                                      mp4::U32(100) + mp4::U32(90000) + mp4::U32(0x90000000u) + mp4::U32(100) +
                                      mp4::U32(45000) + mp4::U32(0x90000000u));
  LMp4Reader reader(Write(movie + sidx).c_str(), kMp4SelectVideo);
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_TRUE(reader.IsFragmented());
  EXPECT_EQ(reader.GetDurationMs(), 1500);
  LMediaPacket packet;
  EXPECT_FALSE(reader.ReadPacket(packet));  // fragments not scanned
}

// Bytes read by this process so far (Linux).
uint64_t BytesReadSoFar() {
  // "rchar" is a running total of the bytes read calls returned, cached or not, so the difference
  // of two calls measures what ran between them.
  std::ifstream io("/proc/self/io");
  std::string key;
  uint64_t value = 0;
  while (io >> key >> value)
    if (key == "rchar:") return value;
  return 0;
}

TEST_F(Mp4Tables, MoovAfterAHugeMdatOpensWithoutReadingIt) {
  Track t = VideoTrack(3);
  std::string ftyp = mp4::Box("ftyp", std::string("isom") + mp4::U32(0x200) + "isom");
  const uint64_t media = uint64_t{3} << 30;  // 3 GiB, left sparse
  // The mdat header takes 16 bytes: the size field 1, the type and a 64-bit size.
  uint64_t mediaStart = ftyp.size() + 16;
  // The three samples are the last 30 bytes of the media, right before the moov. Their offset
  // stays below 4 GiB and so fits the 32-bit "stco".
  std::string moov = mp4::Box("moov", mp4::Mvhd(1000, 120) + mp4::Trak(t, {mediaStart + media - 30}, 1000));
  std::string name = folder_.Native("huge.mp4");
  int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string head = ftyp + mp4::U32(1) + "mdat" + mp4::U64(16 + media);
  ASSERT_EQ(write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
  // Writing beyond the end leaves a hole that reads as zeros, so the 3 GiB need not be written.
  ASSERT_EQ(pwrite(fd, moov.data(), moov.size(), static_cast<off_t>(mediaStart + media)),
            static_cast<ssize_t>(moov.size()));
  close(fd);

  uint64_t before = BytesReadSoFar();
  LMp4Reader reader(folder_.Path("huge.mp4").c_str(), kMp4SelectVideo);
  // Taken right after the constructor, so that the packets read below do not count.
  uint64_t during = BytesReadSoFar() - before;
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_LT(during, 4096u);
  EXPECT_EQ(ReadPackets(reader).size(), 3u);
}

}  // namespace
