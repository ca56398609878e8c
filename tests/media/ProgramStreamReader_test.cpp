// The program-stream reader judged by ffprobe on DVD, MPEG-1 system, H.264
// and LPCM files that Debian's ffmpeg made, and on streams written byte by
// byte: codec detection, frame rates, stamps of units without their own,
// the last unit, seeks, duration, audio sub-streams and damaged input.
#include "media/mpegps/ProgramStreamReader.h"

#include <gtest/gtest.h>

#include <string>

#include "MediaFixtures.h"
#include "PsBuilder.h"
#include "ScratchFolder.h"

namespace {

// Compares what LMpegPsReader reports and delivers with ffprobe's view of real files, then with
// values worked out by hand for streams built from the ps helpers. A reader is opened for either
// video (true) or audio (false), and its packets are collected as PacketFacts, so sizes, stamps
// and key flags can be compared as lists. The ProgramStreams fixture writes each built stream to a
// scratch file first, because the reader takes a path. Stamps are in 90 kHz ticks, while seeks and
// durations are in milliseconds.
int64_t TotalSize(const std::vector<PacketFacts>& packets) {
  int64_t total = 0;
  for (const PacketFacts& p : packets) total += p.size;
  return total;
}

TEST(ProgramStreamReader, VideoAgreesWithFfprobe) {
  struct Case {
    const char* file;
    int32_t codec;
    int32_t width, height;
    double rate;
    // In 90 kHz ticks: 90000 / 25 = 3600 and 90000 * 1001 / 30000 = 3003. At 60000/1001 the exact
    // value is 1501.5, which is expected rounded up to 1502.
    int64_t frameDuration;
  } cases[] = {
      {"dvd.vob", kVideoCodecMpeg2, 720, 576, 25.0, 3600},
      {"mpeg1.mpg", kVideoCodecMpeg1, 64, 48, 25.0, 3600},
      {"h264.mpg", kVideoCodecH264, 176, 144, 30000.0 / 1001, 3003},
      {"h264_60.mpg", kVideoCodecH264, 176, 144, 60000.0 / 1001, 1502},
  };
  for (const Case& c : cases) {
    std::string path = MediaFixture(c.file);
    LMpegPsReader reader(U16(path).c_str(), true);
    ASSERT_FALSE(reader.IsFailed()) << c.file;
    EXPECT_EQ(reader.GetVideoCodec(), c.codec) << c.file;
    EXPECT_EQ(reader.GetVideoStreamId(), 0xE0) << c.file;
    int32_t w = 0, h = 0, num = 0, den = 0;
    reader.GetPictureSize(&w, &h, &num, &den);
    EXPECT_EQ(w, c.width) << c.file;
    EXPECT_EQ(h, c.height) << c.file;
    EXPECT_DOUBLE_EQ(reader.GetFrameRate(), c.rate) << c.file;
    EXPECT_EQ(reader.GetFrameDuration(), c.frameDuration) << c.file;
    std::vector<PacketFacts> ours = ReadPackets(reader);
    ExpectSamePackets(ours, ProbePackets(path, "v:0"), c.file);
    // Decoding stamps must rise strictly, including those the reader works out itself for units
    // that carry none.
    for (size_t i = 1; i < ours.size(); ++i) EXPECT_GT(ours[i].dts, ours[i - 1].dts) << c.file << " " << i;
    LMediaPacket packet;
    // ReadPackets has used up the stream, so one more read has to report the end.
    EXPECT_FALSE(reader.ReadPacket(packet)) << c.file;
    // The duration spans the clock references, which run ahead of the
    // stamps by the multiplexer's preload (half a second with ffmpeg).
    double seconds = std::stod(RunFfprobe("-show_entries format=duration -of csv=p=0", path));
    EXPECT_GE(static_cast<double>(reader.GetDurationMs()), seconds * 1000.0 - 50.0) << c.file;
    // The upper bound allows for the half second of preload plus 100 ms of slack.
    EXPECT_LE(static_cast<double>(reader.GetDurationMs()), seconds * 1000.0 + 600.0) << c.file;
  }
}

TEST(ProgramStreamReader, H264ParameterSetsBecomePrivateData) {
  LMpegPsReader reader(U16(MediaFixture("h264.mpg")).c_str(), true);
  ASSERT_FALSE(reader.IsFailed());
  const uint8_t* data = reader.GetCodecPrivateData();
  uint64_t n = reader.GetCodecPrivateDataSize();
  ASSERT_GT(n, 10u);
  // The length is given because the text starts with zero bytes, at which a plain C string would
  // end. 0x67 is the header byte of an H.264 sequence parameter set.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), 5), std::string("\0\0\0\1\x67", 5));
  std::string text(reinterpret_cast<const char*>(data), n);
  // The search starts at 4 to step over the first start code, so it finds the one before the
  // picture parameter set.
  size_t second = text.find(std::string("\0\0\0\1", 4), 4);
  ASSERT_NE(second, std::string::npos);
  // The low five bits of the header byte are the NAL unit type, and 8 is a picture parameter set.
  EXPECT_EQ(data[second + 4] & 0x1F, 8);
}

TEST(ProgramStreamReader, AudioAgreesWithFfprobe) {
  struct Case {
    const char* file;
    int32_t codec;
    int32_t streamId;
    int32_t rate;
    uint8_t channels;
    // LPCM packets are whole PES payloads in both; ffmpeg's keep the
    // 3-byte sample-format header its decoder reads, ours only samples.
    bool samePackets;
    // Bytes taken off each ffprobe packet before sizes are compared.
    int64_t formatHeader;
  } cases[] = {
      {"dvd.vob", kAudioCodecAc3, 0xBD, 48000, 1, false, 0},
      {"mpeg1.mpg", kAudioCodecMpegLayerUnknown, 0xC0, 44100, 1, false, 0},
      {"lpcm.vob", kAudioCodecPcm, 0xBD, 48000, 1, true, 3},
  };
  for (const Case& c : cases) {
    std::string path = MediaFixture(c.file);
    LMpegPsReader reader(U16(path).c_str(), false);
    ASSERT_FALSE(reader.IsFailed()) << c.file;
    EXPECT_EQ(reader.GetAudioCodec(), c.codec) << c.file;
    EXPECT_EQ(reader.GetAudioStreamId(), c.streamId) << c.file;
    EXPECT_EQ(reader.GetSampleRate(), c.rate) << c.file;
    EXPECT_EQ(reader.GetChannels(), c.channels) << c.file;
    EXPECT_EQ(reader.GetBitsPerSample(), 16) << c.file;
    std::vector<PacketFacts> ours = ReadPackets(reader), probe = ProbePackets(path, "a:0");
    for (PacketFacts& p : probe) p.size -= c.formatHeader;
    // The audio payloads carry exactly the elementary stream ffprobe parses
    // into frames: no sub-stream or DVD audio header bytes.
    EXPECT_EQ(TotalSize(ours), TotalSize(probe)) << c.file;
    ASSERT_FALSE(ours.empty()) << c.file;
    // For AC-3 and MPEG audio ffprobe lists parsed frames while the reader gives PES payloads, so
    // the packet borders differ and only the totals can be compared.
    if (c.samePackets) {
      // The reader's audio packets are expected without the key flag, so it is cleared on
      // ffprobe's side and the comparison rests on the other facts.
      for (PacketFacts& p : probe) p.key = false;
      ExpectSamePackets(ours, probe, c.file);
    }
    EXPECT_GT(reader.GetAudioLength(), 0) << c.file;
  }
}

TEST(ProgramStreamReader, AudioAndVideoShareTheTimeBase) {
  std::string path = MediaFixture("dvd.vob");
  LMpegPsReader video(U16(path).c_str(), true), audio(U16(path).c_str(), false);
  std::vector<PacketFacts> v = ReadPackets(video), a = ReadPackets(audio);
  std::vector<PacketFacts> pv = ProbePackets(path, "v:0"), pa = ProbePackets(path, "a:0");
  ASSERT_FALSE(v.empty());
  ASSERT_FALSE(a.empty());
  // The reader may count from another origin than ffprobe, but the shift must be the same for both
  // streams. Otherwise sound and picture from two separate readers would not line up.
  EXPECT_EQ(v[0].pts - pv[0].pts, a[0].pts - pa[0].pts);
}

TEST(ProgramStreamReader, SeeksLandOnKeyFrames) {
  std::string path = MediaFixture("mpeg1.mpg");
  LMpegPsReader reader(U16(path).c_str(), true);
  ASSERT_FALSE(reader.IsFailed());
  std::vector<PacketFacts> all = ReadPackets(reader);
  std::vector<int64_t> keys;
  for (const PacketFacts& p : all)
    if (p.key) keys.push_back(p.pts);
  // The seeks below use keys[1] and keys[2], so three key frames are the least that will do.
  ASSERT_GE(keys.size(), 3u);
  // Seeks and returns the stamp of the first packet read afterwards. It uses EXPECT checks because
  // the ASSERT macros return without a value, which a lambda that returns a stamp cannot do.
  auto seekTo = [&](int64_t ms) {
    EXPECT_TRUE(reader.Seek(ms));
    LMediaPacket packet;
    EXPECT_TRUE(reader.ReadPacket(packet));
    EXPECT_EQ(packet.keyFrame, 1) << ms;
    return packet.pts;
  };
  // Stamps divided by 90 are milliseconds. A target 10 ms past the second key frame must fall back
  // to that key frame, not go on to the next.
  EXPECT_EQ(seekTo(keys[1] / 90 + 10), keys[1]);
  // After the seek and one read, this names the key frame just landed on, not the one after it.
  EXPECT_EQ(reader.GetNextKeyFrameMs(), keys[1] / 90);
  // A target 100 seconds past the last key frame is no error: it lands on the last one.
  EXPECT_EQ(seekTo(keys.back() / 90 + 100000), keys.back());
  EXPECT_EQ(seekTo(0), keys[0]);
  EXPECT_EQ(reader.GetNextKeyFrameMs(), keys[0] / 90);
  // A negative target is treated like 0 and gives the first key frame.
  EXPECT_EQ(seekTo(-40), keys[0]);
  // Reading on from a seek gives the same units as a straight read.
  ASSERT_TRUE(reader.Seek(keys[2] / 90));
  std::vector<PacketFacts> tail = ReadPackets(reader);
  ASSERT_FALSE(tail.empty());
  // The last unit is compared because both reads must end on it, wherever the second one began.
  EXPECT_EQ(all.back().size, tail.back().size);
  EXPECT_EQ(all.back().pts, tail.back().pts);
}

class ProgramStreams : public ::testing::Test {
 protected:
  // Each call writes a new numbered file, so a test can keep several readers open without one
  // stream overwriting another. The result is the path in the UTF-16 form the reader takes.
  std::u16string Write(const std::string& bytes) {
    std::string name = "s" + std::to_string(++count_) + ".mpg";
    WriteBytes(folder_.Native(name), bytes);
    return folder_.Path(name);
  }
  ScratchFolder folder_;
  int count_ = 0;
};

TEST_F(ProgramStreams, SequenceHeadersGiveCodecAndRate) {
  struct Case {
    bool extension;
    // Codes 1, 3, 4 and 8 stand for 24000/1001, 25, 30000/1001 and 60. Codes 0 and 9 name no rate
    // here, and the reader is expected to fall back to 25.
    int rateCode;
    int32_t codec;
    double rate;
  } cases[] = {
      {true, 3, kVideoCodecMpeg2, 25.0},  {false, 3, kVideoCodecMpeg1, 25.0},
      {true, 4, kVideoCodecMpeg2, 30000.0 / 1001}, {true, 1, kVideoCodecMpeg2, 24000.0 / 1001},
      {true, 0, kVideoCodecMpeg2, 25.0},  {false, 9, kVideoCodecMpeg1, 25.0},
      {true, 8, kVideoCodecMpeg2, 60.0},
  };
  for (const Case& c : cases) {
    std::string es = ps::SequenceHeader(352, 288, c.rateCode, c.extension) + ps::Picture(1);
    LMpegPsReader reader(Write(ps::Pack(0) + ps::Pes(0xE0, es, 3600)).c_str(), true);
    ASSERT_FALSE(reader.IsFailed());
    EXPECT_EQ(reader.GetVideoCodec(), c.codec) << c.rateCode;
    EXPECT_DOUBLE_EQ(reader.GetFrameRate(), c.rate) << c.rateCode;
    int32_t w = 0, h = 0, num = 0, den = 0;
    reader.GetPictureSize(&w, &h, &num, &den);
    EXPECT_EQ(w, 352);
    EXPECT_EQ(h, 288);
    // The stream has no audio packets, which is reported as -1.
    EXPECT_EQ(reader.GetAudioStreamId(), -1);
  }
}

TEST_F(ProgramStreams, UnitsWithoutStampsAreExtrapolated) {
  // One PES holding an I, a P and a B picture (shown I, B, P); only the
  // first has a stamp. The last unit ends with the file, without a
  // following start code.
  std::string es = ps::SequenceHeader(64, 48, 3, true) + ps::Picture(1, 20, 0) + ps::Picture(2, 20, 2) +
                   ps::Picture(3, 20, 1);
  // Both stamps are written 1000 ticks higher than expected below, to match the clock reference in
  // the pack.
  std::string stream = ps::Pack(1000) + ps::Pes(0xE0, es, 1000 + 7200, 1000 + 3600);
  LMpegPsReader reader(Write(stream).c_str(), true);
  ASSERT_FALSE(reader.IsFailed());
  std::vector<PacketFacts> packets = ReadPackets(reader);
  ASSERT_EQ(packets.size(), 3u);
  // The sequence and GOP headers belong to the picture that follows them: 30 bytes of headers plus
  // a 32-byte picture make a first unit of 62 bytes.
  EXPECT_EQ(packets[0].size, static_cast<int64_t>(ps::SequenceHeader(64, 48, 3, true).size() + ps::Picture(1).size()));
  EXPECT_TRUE(packets[0].key);
  EXPECT_FALSE(packets[1].key);
  EXPECT_EQ(packets[2].size, static_cast<int64_t>(ps::Picture(3).size()));
  // Stamps count from the first clock reference (1000).
  EXPECT_EQ(packets[0].pts, 7200);
  EXPECT_EQ(packets[0].dts, 3600);
  // The unstamped pictures are placed by their place in the group.
  EXPECT_EQ(packets[1].pts, 14400);
  EXPECT_EQ(packets[1].dts, 7200);
  EXPECT_EQ(packets[2].pts, 10800);
  EXPECT_EQ(packets[2].dts, 10800);
}

TEST_F(ProgramStreams, StampsBelongToTheUnitThatStartsInTheirPacket) {
  // The second PES begins with the tail of the first picture; its stamp is
  // the second picture's.
  std::string first = ps::SequenceHeader(64, 48, 3, true) + ps::Picture(1, 40);
  std::string second = ps::Picture(2, 30);
  std::string all = first + second;
  // The last 10 bytes of the first picture move into the second PES packet.
  size_t cut = first.size() - 10;
  std::string stream = ps::Pack(0) + ps::Pes(0xE0, all.substr(0, cut), 3600) + ps::Pack(100) +
                       ps::Pes(0xE0, all.substr(cut), 3600 + 5000);
  LMpegPsReader reader(Write(stream).c_str(), true);
  std::vector<PacketFacts> packets = ReadPackets(reader);
  ASSERT_EQ(packets.size(), 2u);
  EXPECT_EQ(packets[0].pts, 3600);
  // Extrapolating from the first picture would give 3600 + 3600 = 7200, so 8600 can only come from
  // the second packet's own stamp.
  EXPECT_EQ(packets[1].pts, 8600);
}

TEST_F(ProgramStreams, EndlessUnitsAreCutAndReadingResynchronises) {
  // An unbounded PES whose picture never ends, longer than the cap, then a
  // proper picture.
  std::string endless = ps::SequenceHeader(64, 48, 3, true) + ps::Picture(1, 0) +
                        std::string(LMpegPsReader::kMaxAccessUnit + 1000, '\x55');
  // The -1 leaves out the decoding stamp, and true writes a PES length of 0, so only the data
  // shows where the packet ends.
  std::string stream = ps::Pack(0) + ps::Pes(0xE0, endless, 3600, -1, true) + ps::Pack(0) +
                       ps::Pes(0xE0, ps::Picture(1) + ps::Picture(2), 7200);
  LMpegPsReader reader(Write(stream).c_str(), true);
  ASSERT_FALSE(reader.IsFailed());
  std::vector<PacketFacts> packets = ReadPackets(reader);
  // The bytes left after the cut may come out as further packets, so only a minimum is checked and
  // the two proper pictures are looked up from the back.
  ASSERT_GE(packets.size(), 3u);
  EXPECT_EQ(packets[0].size, static_cast<int64_t>(LMpegPsReader::kMaxAccessUnit));
  EXPECT_EQ(packets.back().size, static_cast<int64_t>(ps::Picture(2).size()));
  EXPECT_EQ(packets[packets.size() - 2].size, static_cast<int64_t>(ps::Picture(1).size()));
  // The picture has no sequence header in front of it this time, yet it still has to count as a
  // key frame.
  EXPECT_TRUE(packets[packets.size() - 2].key);
}

TEST_F(ProgramStreams, H264ParameterSetsInSeparatePackets) {
  // SPS in one packet, PPS in a later one: private data 00 00 00 01 SPS
  // 00 00 00 01 PPS, and PTS steps of 3003 give 30000/1001.
  std::string sps = ps::Bytes({0x67, 0x42, 0xC0, 0x1E, 0xD9, 0x01, 0x61, 0xFE, 0x10});  // 352 x 288 baseline
  std::string pps = ps::Bytes({0x68, 0xCE, 0x3C, 0x80});
  // The NAL unit type is in the low five bits: 0x65 gives 5, an IDR slice and so a key frame,
  // while 0x41 in p gives 1, a slice that is not.
  std::string slice = ps::Bytes({0, 0, 1, 0x65, 0x88, 0x84, 0x00, 0x33});
  std::string p = ps::Bytes({0, 0, 1, 0x41, 0x9A, 0x02, 0x03});
  std::string stream = ps::Pack(0) + ps::Pes(0xE0, ps::Bytes({0, 0, 0, 1}) + sps, 3003) + ps::Pack(0) +
                       ps::Pes(0xE0, ps::Bytes({0, 0, 0, 1}) + pps + slice, 6006) + ps::Pack(0) +
                       ps::Pes(0xE0, p, 9009) + ps::Pack(0) + ps::Pes(0xE0, p, 12012);
  LMpegPsReader reader(Write(stream).c_str(), true);
  ASSERT_FALSE(reader.IsFailed());
  EXPECT_EQ(reader.GetVideoCodec(), kVideoCodecH264);
  std::string expected = ps::Bytes({0, 0, 0, 1}) + sps + ps::Bytes({0, 0, 0, 1}) + pps;
  ASSERT_EQ(reader.GetCodecPrivateDataSize(), expected.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(reader.GetCodecPrivateData()), expected.size()), expected);
  EXPECT_DOUBLE_EQ(reader.GetFrameRate(), 30000.0 / 1001);
  EXPECT_EQ(reader.GetFrameDuration(), 3003);
  std::vector<PacketFacts> packets = ReadPackets(reader);
  // Four PES packets hold only three pictures, since the first carries nothing but the sequence
  // parameter set.
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_TRUE(packets[0].key);
  EXPECT_FALSE(packets[1].key);
}

TEST_F(ProgramStreams, PrivateStreamSubstreams) {
  // DTS (0x88) is no codec the reader knows; AC-3 and LPCM report theirs.
  std::string dts = ps::Pack(0) + ps::Pes(0xBD, ps::Bytes({0x88, 1, 0, 1, 0x7F, 0xFE, 0x80, 0x01}), 3600);
  LMpegPsReader unknown(Write(dts).c_str(), false);
  // An unknown sub-stream does not make opening fail. It shows as codec 0 and stream id -1
  // instead.
  ASSERT_FALSE(unknown.IsFailed());
  EXPECT_EQ(unknown.GetAudioCodec(), 0);
  EXPECT_EQ(unknown.GetAudioStreamId(), -1);

  // The first four bytes are the DVD sub-stream header, and the AC-3 frame starts at 0B 77. The
  // top bits of 0x40 select 44100 Hz, those of 0xE0 the 3/2 layout with five channels.
  std::string ac3 = ps::Bytes({0x80, 1, 0, 1, 0x0B, 0x77, 0, 0, 0x40, 0x00, 0xE0, 0x00});  // 44100 Hz, 3/2
  // After the four sub-stream bytes come three of sample format. 0x81 holds 24 bits in its top two
  // bits, 48000 Hz in the next two, and the channel count less one in its low three.
  std::string lpcm = ps::Bytes({0xA0, 1, 0, 4, 0x00, 0x81, 0x80}) + std::string(8, '\x11');  // 24-bit, 2 channels
  std::string mp2 = ps::Bytes({0xFF, 0xFD, 0x84, 0xC4, 1, 2});  // 48000 Hz mono
  struct Case {
    std::string payload;
    int id;
    int32_t codec, rate;
    uint8_t channels;
    int64_t bits;
    // Bytes that must not reach the caller: 4 of sub-stream header for AC-3, 4 + 3 for LPCM, none
    // for MPEG audio, which has no sub-streams.
    size_t header;
  } cases[] = {
      {ac3, 0xBD, kAudioCodecAc3, 44100, 5, 16, 4},
      {lpcm, 0xBD, kAudioCodecPcm, 48000, 2, 24, 7},
      {mp2, 0xC0, kAudioCodecMpegLayerUnknown, 48000, 1, 16, 0},
  };
  for (const Case& c : cases) {
    std::string stream = ps::Pack(0) + ps::Pes(c.id, c.payload, 900) + ps::Pes(c.id, c.payload, 1800) +
                         ps::Pes(c.id, c.payload);
    LMpegPsReader reader(Write(stream).c_str(), false);
    ASSERT_FALSE(reader.IsFailed()) << c.id;
    EXPECT_EQ(reader.GetAudioCodec(), c.codec);
    EXPECT_EQ(reader.GetSampleRate(), c.rate);
    EXPECT_EQ(reader.GetChannels(), c.channels);
    EXPECT_EQ(reader.GetBitsPerSample(), c.bits);
    std::vector<PacketFacts> packets = ReadPackets(reader);
    ASSERT_EQ(packets.size(), 3u);
    for (const PacketFacts& p : packets) EXPECT_EQ(p.size, static_cast<int64_t>(c.payload.size() - c.header));
    EXPECT_EQ(packets[0].pts, 900);
    EXPECT_EQ(packets[1].pts, 1800);
    EXPECT_EQ(packets[2].pts, 1800);  // no stamp of its own: the last one
  }
}

TEST_F(ProgramStreams, DurationFromClockReferences) {
  std::string es = ps::SequenceHeader(64, 48, 3, true) + ps::Picture(1);
  std::string padding = ps::Bytes({0, 0, 1, 0xBE, 0xFF, 0xF0}) + std::string(0xFFF0, '\xFF');
  std::string body = ps::Pes(0xE0, es, 3600);
  // The packs are 9000 * 90 = 810000 ticks apart, which is 9000 ms. Starting at 90000 rather than
  // 0 shows that the first reference is subtracted.
  std::string ok = ps::Pack(90000) + body + padding + ps::Pack(90000 + 9000 * 90);
  LMpegPsReader reader(Write(ok).c_str(), true);
  EXPECT_EQ(reader.GetDurationMs(), 9000);
  // The last pack before the first: no duration.
  std::string backwards = ps::Pack(900000) + body + ps::Pack(90000);
  LMpegPsReader reversed(Write(backwards).c_str(), true);
  EXPECT_EQ(reversed.GetDurationMs(), 0);
  // The first pack beyond 512,000 bytes: no duration.
  std::string late;
  while (late.size() <= LMpegPsReader::kDurationReach) late += padding;
  // Each padding packet takes 65526 bytes, so eight of them, 524208 bytes, push the first pack out
  // of reach.
  std::string far = body + late + ps::Pack(90000) + body + padding + ps::Pack(900000);
  LMpegPsReader distant(Write(far).c_str(), true);
  // The video packet comes before the padding, so the file opens although its duration stays
  // unknown.
  ASSERT_FALSE(distant.IsFailed());
  EXPECT_EQ(distant.GetDurationMs(), 0);
}

TEST_F(ProgramStreams, DamagedAndEmptyFiles) {
  // In turn: an empty file, zeros without any start code, a pack with no stream after it, and a
  // video packet that announces 65535 bytes but ends after one.
  for (const std::string& bytes : {std::string(), std::string(100, '\0'), ps::Pack(0),
                                   ps::Pack(0) + ps::Bytes({0, 0, 1, 0xE0, 0xFF, 0xFF, 0x80})}) {
    LMpegPsReader reader(Write(bytes).c_str(), true);
    EXPECT_TRUE(reader.IsFailed());
    LMediaPacket packet;
    // A failed reader must still answer calls, with false.
    EXPECT_FALSE(reader.ReadPacket(packet));
    EXPECT_FALSE(reader.Seek(1000));
  }
  LMpegPsReader missing(u"/nonexistent/file.mpg", true);
  EXPECT_TRUE(missing.IsFailed());
  // A seek that needs the index fails without key frames, and the reader
  // reads on.
  std::string es = ps::SequenceHeader(64, 48, 3, true) + ps::Picture(2) + ps::Picture(2);
  LMpegPsReader noKeys(Write(ps::Pack(0) + ps::Pes(0xE0, es, 3600)).c_str(), true);
  ASSERT_FALSE(noKeys.IsFailed());
  // Both pictures are of type P, so there is no key frame to land on.
  EXPECT_FALSE(noKeys.Seek(500));
  // The failed seek must not lose the reader's place: both units are still delivered.
  EXPECT_EQ(ReadPackets(noKeys).size(), 2u);
}

}  // namespace
