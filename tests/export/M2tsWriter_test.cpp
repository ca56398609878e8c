// The own M2TS writer: source packets, clocks, tables, held-back audio and
// the clip information file read back byte by byte, the plain transport
// stream, and a whole Blu-ray export judged by ffprobe and ffmpeg.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <algorithm>

#include "EncoderTestSupport.h"
#include "ExportHelpers.h"
#include "Ffprobe.h"
#include "FrontDoubles.h"
#include "ScratchFolder.h"
#include "export/front/FileExport.h"
#include "export/jobs/LpcmEncoder.h"
#include "export/mux/ClipInfoFile.h"
#include "export/mux/EncoderChoice.h"
#include "export/mux/M2tsWriter.h"

namespace {

// Opens in binary mode so that bytes arrive unchanged. A file that can't be opened gives an empty
// vector, so callers check the size before they index into it.
std::vector<uint8_t> ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads big-endian without a range check, so the caller must know that at + 3 lies inside b.
// Widening to uint32_t before the shift keeps a top byte of 0x80 or more out of the sign bit of an
// int.
uint32_t Be32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}
uint32_t Be16(const std::vector<uint8_t>& b, size_t at) { return uint32_t{b[at]} << 8 | b[at + 1]; }

// The fields are assigned after SetDefaults so that they hold whatever the defaults are. The
// expected clock values below, such as 3600 ticks per frame, rest on the 25 fps set here.
LExportSettings BluRaySettings(bool bdav = true) {
  LExportSettings s(kOutputBluRay, nullptr);
  s.SetDefaults();
  s.m2tsBdav = bdav;
  s.frameRate = 25.0;
  s.changeFrameRate = false;
  s.resize = false;
  return s;
}

// What a small demultiplexer sees in the stream: per packet its PID and,
// for PES starts, the PTS and DTS; PCR values; arrival time stamps.
struct LTsUnit {
  // Index of the packet in the file, counted from 0; the key frame entries of the clip information
  // file are compared with it.
  int64_t spn;
  uint32_t pid;
  bool start;
  // -1 means the packet carries no such value, which is why readers test for >= 0. PTS and DTS
  // count at 90 kHz, the PCR at 27 MHz.
  int64_t pts = -1, dts = -1, pcr = -1;
  uint32_t arrival = 0;
};

// Joins the 33 bits of a PES time stamp from five bytes as 3 + 8 + 7 + 8 + 7 bits, dropping the
// marker bit at the end of bytes 0, 2 and 4. For 54000000 the parts are 0, 12, 111, 243 and 0: 12
// << 22 plus 111 << 15 plus 243 << 7.
int64_t ReadTime(const uint8_t* p) {
  return (int64_t{p[0]} >> 1 & 7) << 30 | int64_t{p[1]} << 22 | (int64_t{p[2]} >> 1) << 15 | int64_t{p[3]} << 7 |
         p[4] >> 1;
}

// Walks the file in steps of size, 192 for Blu-ray source packets or 188 for plain ones, and
// returns one unit per packet in file order. A wrong sync byte fails the test but doesn't stop the
// walk, and an incomplete packet at the end is left out.
std::vector<LTsUnit> Demux(const std::vector<uint8_t>& file, int size) {
  std::vector<LTsUnit> units;
  for (size_t at = 0; at + size <= file.size(); at += size) {
    // Skips the four bytes that precede each transport packet when size is 192, and nothing when
    // it is 188.
    const uint8_t* p = file.data() + at + (size - 188);
    // The PID is 13 bits wide: bytes 0x50 0x11 give 0x1011 with the start bit (0x40) set.
    LTsUnit u{static_cast<int64_t>(units.size()), (p[1] & 0x1Fu) << 8 | p[2], (p[1] & 0x40) != 0};
    // Only the low 30 bits are time; the top two are flags and would spoil the comparison with the
    // PCR.
    if (size == 192) u.arrival = Be32(file, at) & 0x3FFFFFFF;
    int body = 4;
    if (p[3] & 0x20) {
      // A PCR needs one flag byte and six value bytes, so a shorter adaptation field can't hold
      // one.
      if (p[4] >= 7 && (p[5] & 0x10)) {
        int64_t base = int64_t{p[6]} << 25 | int64_t{p[7]} << 17 | int64_t{p[8]} << 9 | int64_t{p[9]} << 1 | p[10] >> 7;
        // The PCR is a 33-bit base at 90 kHz plus a 9-bit extension at 27 MHz, so the base counts
        // 300 times.
        u.pcr = base * 300 + ((p[10] & 1) << 8 | p[11]);
      }
      // The length byte doesn't count itself, hence the extra 1. An adaptation field of length 0
      // still moves the payload by one byte.
      body += 1 + p[4];
    }
    // Tables set the start bit too, so the 00 00 01 prefix is what tells a PES header from them.
    // The PTS ends at body + 13, and the check of 14 bytes keeps that read inside the packet.
    if (u.start && body + 14 <= 188 && p[body] == 0 && p[body + 1] == 0 && p[body + 2] == 1 && (p[body + 7] & 0x80)) {
      u.pts = ReadTime(p + body + 9);
      // The DTS follows the five PTS bytes, 9 + 5 = 14 bytes into the header. Without its flag dts
      // stays -1, which the graphics test relies on.
      if (p[body + 7] & 0x40) u.dts = ReadTime(p + body + 14);
    }
    EXPECT_EQ(p[0], 0x47) << "packet " << units.size();
    units.push_back(u);
  }
  return units;
}

// Packets stamped in milliseconds.
struct LOwnedPacket {
  // Backs packet.data, which is a bare pointer into this vector. The bytes must stay unchanged
  // while the packet is in use, and the object has to live until WritePacket returns.
  std::vector<uint8_t> bytes;
  LStreamPacket packet;
  // PTS and DTS are equal, as without reordered frames. The 1/1000 time base means 40 ms becomes
  // 3600 ticks at 90 kHz in the stream.
  LOwnedPacket(int64_t ms, std::vector<uint8_t> data, bool key) : bytes(std::move(data)) {
    packet.pts = packet.dts = ms;
    packet.timeBaseNum = 1;
    packet.timeBaseDen = 1000;
    packet.flags = key ? kStreamPacketKey : 0;
    packet.data = bytes.data();
    packet.size = static_cast<int64_t>(bytes.size());
  }
};

// Builds a start code and one H.264 NAL header, 0x65 for an IDR slice or 0x41 for another slice,
// then filler without zero bytes so that no further start code appears. It isn't a decodable
// picture. n must be at least 5, because the head is copied without a check.
std::vector<uint8_t> FakeFrame(bool key, size_t n) {
  std::vector<uint8_t> b(n, 0x5A);
  const uint8_t head[] = {0, 0, 0, 1, static_cast<uint8_t>(key ? 0x65 : 0x41)};
  std::copy(std::begin(head), std::end(head), b.begin());
  return b;
}

// The codec of each stream once (ffprobe lists a program's streams again
// under the program).
std::string StreamCodecs(const std::string& file) {
  const std::string out = RunFfprobe("-v quiet -show_entries stream=codec_name -of csv=p=0", file);
  std::string codecs, line;
  std::vector<std::string> seen;
  // The added newline closes the last line even if the output doesn't end in one.
  for (char c : out + "\n") {
    if (c != '\n') {
      line += c;
      continue;
    }
    // Names are compared, not streams, so two streams of one codec appear once. Lines h264,
    // pcm_bluray, h264, pcm_bluray become "h264 pcm_bluray " with a space at the end.
    if (!line.empty() && std::find(seen.begin(), seen.end(), line) == seen.end()) {
      seen.push_back(line);
      codecs += line + " ";
    }
    line.clear();
  }
  return codecs;
}

class M2tsWriterTest : public ::testing::Test {
 protected:
  ScratchFolder folder_;
};

// Writes one clip, then checks it three ways: by the small demultiplexer, by ffprobe and ffmpeg,
// and against its clip information file. The key frames found in the stream supply the expected
// entries of the EP map, so the stream has to be read first.
TEST_F(M2tsWriterTest, BluRayClocksTablesHeldAudioAndClipInformation) {
  const std::string file = folder_.Native("clip.m2ts");
  const std::u16string path = U16(file);
  // 2 s of a 96 kHz stereo ramp in Blu-ray LPCM, fed ahead of the video.
  const int64_t frames = 192000;
  std::vector<float> samples(static_cast<size_t>(frames * 2));
  // Left and right alternate in the array. The peak of 0.5 stays well below full scale, so
  // clipping can't hide a difference.
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(0.001f * static_cast<float>(i));
  LLpcmEncoder lpcm;
  ASSERT_TRUE(lpcm.Configure(96000, 2));
  int audioPackets = 0;
  {
    // The inner scope ends the writer and the output before the file is read back.
    LFileOutput output;
    ASSERT_TRUE(output.Open(path.c_str()));
    LM2tsWriter writer(BluRaySettings(), &output, path.c_str());
    ASSERT_TRUE(writer.Begin());
    int64_t fed = 0;
    for (int i = 0; i < 50; ++i) {  // 25 fps, a key frame every 12 frames
      // Keeps the sound ahead in steps of 9600 frames, 100 ms. At i = 0 both 0 and 100 ms pass the
      // test, so 200 ms of audio reach the writer before the first video frame and must be held
      // back.
      while (fed < frames && fed * 1000 / 96000 <= i * 40 + 100) {
        ASSERT_TRUE(lpcm.EncodeSamples(samples.data() + fed * 2, 9600));
        fed += 9600;
        LStreamPacket a;
        while (lpcm.ReceivePacket(&a)) {
          ASSERT_TRUE(writer.WritePacket(a, LM2tsWriter::kAudioStream));
          ++audioPackets;
        }
      }
      // Frames 0, 12, 24, 36 and 48 are key frames, which gives the five entries expected below.
      LOwnedPacket v(i * 40, FakeFrame(i % 12 == 0, i % 12 == 0 ? 3000 : 700), i % 12 == 0);
      ASSERT_TRUE(writer.WritePacket(v.packet, LM2tsWriter::kVideoStream));
    }
    // The encoder is polled again after Drain, so packets it still holds are written and counted
    // too.
    ASSERT_TRUE(lpcm.Drain());
    LStreamPacket a;
    while (lpcm.ReceivePacket(&a)) {
      ASSERT_TRUE(writer.WritePacket(a, LM2tsWriter::kAudioStream));
      ++audioPackets;
    }
    LOwnedPacket ignored(0, {1, 2, 3}, true);
    EXPECT_TRUE(writer.WritePacket(ignored.packet, 7)) << "other streams are accepted and ignored";
    LOwnedPacket empty(0, {}, true);
    // An empty packet is refused, yet the Finish below must still succeed: the refusal doesn't end
    // the writing.
    EXPECT_FALSE(writer.WritePacket(empty.packet, LM2tsWriter::kVideoStream));
    // Finish comes before Commit because the writer may still put packets into the output here, as
    // the test of audio without video shows.
    ASSERT_TRUE(writer.Finish());
    ASSERT_TRUE(output.Commit());
  }
  const std::vector<uint8_t> ts = ReadAll(file);
  ASSERT_FALSE(ts.empty());
  // 6144 bytes are 32 source packets of 192 bytes, the unit a Blu-ray stream is aligned to.
  EXPECT_EQ(ts.size() % 6144, 0u);
  const std::vector<LTsUnit> units = Demux(ts, 192);

  int64_t firstPcr = -1, firstVideoPts = -1, pats = 0, audioPes = 0;
  int64_t firstAudioSpn = -1, firstVideoSpn = -1;
  std::vector<LClipKeyFrame> keys;
  for (const LTsUnit& u : units) {
    if (u.pcr >= 0 && firstPcr < 0) firstPcr = u.pcr;
    if (u.pid == 0) ++pats;
    if (u.pid == 0x1011 && u.pts >= 0) {
      if (firstVideoPts < 0) {
        firstVideoPts = u.pts;
        firstVideoSpn = u.spn;
      }
      // Recognizes key frames by time alone: 12 frames of 3600 ticks are 43200 ticks. Frame 12 is
      // at 54043200 and matches; frame 13 leaves a remainder of 3600.
      if ((u.pts - 54000000) % (12 * 3600) == 0) keys.push_back({u.pts, static_cast<uint32_t>(u.spn)});
    }
    if (u.pid == 0x1100 && u.pts >= 0) {
      ++audioPes;
      if (firstAudioSpn < 0) firstAudioSpn = u.spn;
    }
    if (u.pcr >= 0) EXPECT_EQ(u.arrival, static_cast<uint32_t>(u.pcr & 0x3FFFFFFF)) << "a PCR arrives at its value";
  }
  EXPECT_EQ(firstVideoPts, 54000000) << "600 s";
  // 54000000 ticks at 90 kHz are 16200000000 at 27 MHz, which needs 64 bits; 13500000 is half a
  // second at that rate.
  EXPECT_EQ(firstPcr, 54000000LL * 300 - 13500000) << "half a second ahead";
  EXPECT_LT(units.front().pid, 0x20u) << "tables lead";
  // The repeats are 13 frames apart. A fifth would fall at 2.08 s, after the last frame at 1.96 s.
  EXPECT_EQ(pats, 4) << "DTS 0, 0.52, 1.04 and 1.56 s";
  EXPECT_EQ(audioPes, audioPackets) << "held-back audio is all written";
  EXPECT_GT(firstAudioSpn, firstVideoSpn) << "audio ahead of the video waits for it";
  // Stops the test here if the count is off, since the EP map checks index keys[1] to keys[4].
  ASSERT_EQ(keys.size(), 5u);

  EXPECT_EQ(RunFfprobe("-v quiet -show_entries format=format_name -of csv=p=0", file), "mpegts\n");
  EXPECT_EQ(StreamCodecs(file), "h264 pcm_bluray ");
  // The LPCM decodes to the fed samples within one step of 24 bits.
  const std::string raw = folder_.Native("a.raw");
  // Error output is merged into the result, so an empty string means that ffmpeg reported nothing.
  EXPECT_EQ(RunShell("ffmpeg -v quiet -y -i '" + file + "' -map 0:a -f s32le -c:a pcm_s32le '" + raw + "' 2>&1"), "");
  const std::vector<uint8_t> pcm = ReadAll(raw);
  // Each sample is decoded to 4 bytes. More is accepted, but less would let the loop read past the
  // end.
  ASSERT_GE(pcm.size(), samples.size() * 4);
  int64_t worst = 0;
  for (size_t i = 0; i < samples.size(); ++i) {
    int32_t got;
    std::memcpy(&got, pcm.data() + i * 4, 4);
    // Scales to 24 bits, 8388607 being 2^23 - 1. The decoded value sits in the upper 24 of 32
    // bits, hence the shift by 8 before comparing.
    int64_t want = std::lround(samples[i] * 8388607.0);
    worst = std::max<int64_t>(worst, std::llabs((got >> 8) - want));
  }
  EXPECT_LE(worst, 1);

  // The clip information file, field by field.
  const std::vector<uint8_t> clpi = ReadAll(folder_.Native("clip.clpi"));
  ASSERT_GE(clpi.size(), 336u);
  EXPECT_EQ(std::string(clpi.begin(), clpi.begin() + 8), "HDMV0100");
  // Here and at 12, 16 and 20 the header holds the byte offsets at which later sections start. The
  // checks below use these same positions.
  EXPECT_EQ(Be32(clpi, 8), 220u);
  EXPECT_EQ(Be32(clpi, 12), 246u);
  EXPECT_EQ(Be32(clpi, 16), 308u);
  EXPECT_EQ(Be32(clpi, 40), 176u);
  EXPECT_EQ(clpi[47], 1);
  EXPECT_EQ(Be32(clpi, 56), ts.size() / 192);
  // The largest time is the last audio packet's, 1.995 s after the start:
  // the rate in bytes per second.
  EXPECT_EQ(Be32(clpi, 52), static_cast<uint32_t>(static_cast<double>(ts.size()) / (179550 / 90000.0)));
  // Clip times count at 45 kHz, half the PTS rate. The end is the last PTS halved plus 22500, half
  // a second: 27089775 + 22500 = 27112275.
  EXPECT_EQ(Be32(clpi, 242), (54000000u + 179550u) / 2 + 22500);
  EXPECT_EQ(std::string(clpi.begin() + 191, clpi.begin() + 195), "HDMV");
  EXPECT_EQ(Be16(clpi, 232), 0x1001u);
  // The start time, 54000000 / 2, again 600 s.
  EXPECT_EQ(Be32(clpi, 238), 27000000u);
  EXPECT_EQ(Be16(clpi, 260), 0x1011u);
  EXPECT_EQ(clpi[263], 0x1B);
  EXPECT_EQ(clpi[264], 0x43) << "1080i at 25 fps";
  EXPECT_EQ(clpi[265], 0x30) << "16:9";
  EXPECT_EQ(Be16(clpi, 284), 0x1100u);
  EXPECT_EQ(clpi[287], 0x80);
  // EP map: the first key frame is the clip's start and is not listed.
  const uint32_t coarse = Be32(clpi, 318) >> 2 & 0xFFFF;
  // The two counts share six bytes from 318: the coarse one has 16 bits and the fine one the last
  // 18, so the two reads overlap.
  const uint32_t fine = (Be32(clpi, 320) & 0x3FFFF);
  EXPECT_EQ(Be16(clpi, 316), 0x1011u);
  EXPECT_EQ(fine, 4u);
  ASSERT_GE(coarse, 1u);
  // The length doesn't count its own four bytes: 308 + 4 + 20 = 332, where the coarse entries
  // begin. With one coarse and four fine entries it is 44, and the next section starts at 356.
  EXPECT_EQ(Be32(clpi, 308), 20 + 8 * coarse + 4 * fine);
  EXPECT_EQ(Be32(clpi, 20), 332 + 8 * coarse + 4 * fine);
  EXPECT_EQ(Be32(clpi, 332 + 4), keys[1].spn) << "the first coarse entry is the second key frame";
  for (uint32_t k = 0; k < fine; ++k) {
    // Fine entries of 4 bytes follow all coarse entries of 8 bytes.
    const uint32_t entry = Be32(clpi, 332 + 8 * coarse + 4 * k);
    const uint64_t pts = static_cast<uint64_t>(keys[k + 1].pts);
    // A fine entry keeps 11 bits of the PTS in steps of 512 ticks and the low 17 bits of the
    // packet number. For the second key frame, 54043200 >> 9 is 105553, and its low 11 bits are
    // 1105.
    EXPECT_EQ(entry >> 17 & 0x7FF, (pts >> 9) & 0x7FF) << k;
    EXPECT_EQ(entry & 0x1FFFF, keys[k + 1].spn & 0x1FFFF) << k;
  }
}

// The payloads are mere filler, so the codec names found at the end rest on what the stream's
// tables declare.
TEST_F(M2tsWriterTest, PlainStreamHas188BytePacketsFromPointSevenSecondsAndNoClipInformation) {
  const std::string file = folder_.Native("plain.m2ts");
  const std::u16string path = U16(file);
  {
    LFileOutput output;
    ASSERT_TRUE(output.Open(path.c_str()));
    LM2tsWriter writer(BluRaySettings(false), &output, path.c_str());
    ASSERT_FALSE(writer.BluRay());
    ASSERT_TRUE(writer.Begin());
    for (int i = 0; i < 10; ++i) {
      LOwnedPacket a(i * 32, std::vector<uint8_t>(768, 0x0B), true);
      ASSERT_TRUE(writer.WritePacket(a.packet, LM2tsWriter::kAudioStream));
      LOwnedPacket v(i * 40, std::vector<uint8_t>(400, 0x11), i == 0);
      ASSERT_TRUE(writer.WritePacket(v.packet, LM2tsWriter::kVideoStream));
      // The call has to succeed, while the loop over the units below checks that nothing was
      // written under PID 0x1400.
      LOwnedPacket g(i * 40, {0x16, 0, 1}, true);
      ASSERT_TRUE(writer.WritePacket(g.packet, LM2tsWriter::kGraphicsStream)) << "ignored in plain mode";
    }
    ASSERT_TRUE(writer.Finish());
    ASSERT_TRUE(output.Commit());
  }
  const std::vector<uint8_t> ts = ReadAll(file);
  ASSERT_FALSE(ts.empty());
  EXPECT_EQ(ts.size() % 188, 0u);
  const std::vector<LTsUnit> units = Demux(ts, 188);
  int64_t firstPts = -1;
  for (const LTsUnit& u : units) {
    EXPECT_NE(u.pid, 0x1400u);
    if (u.pid == 0x1011 && u.pts >= 0 && firstPts < 0) firstPts = u.pts;
  }
  // 63000 / 90000 = 0.7 s.
  EXPECT_EQ(firstPts, 63000);
  EXPECT_EQ(StreamCodecs(file), "ac3 mpeg2video ");
  EXPECT_FALSE(std::ifstream(folder_.Native("plain.clpi")).good());
}

// The first test gets four table groups from video of the same length, so finding just one here
// shows the effect of the graphics packets.
TEST_F(M2tsWriterTest, GraphicsSegmentsStopTheTableRepeatsAndCarryADtsUnlessTheyArePresentationOnes) {
  const std::string file = folder_.Native("menu.m2ts");
  const std::u16string path = U16(file);
  {
    LFileOutput output;
    ASSERT_TRUE(output.Open(path.c_str()));
    LM2tsWriter writer(BluRaySettings(), &output, path.c_str());
    ASSERT_TRUE(writer.Begin());
    LOwnedPacket first(0, FakeFrame(true, 500), true);
    ASSERT_TRUE(writer.WritePacket(first.packet, LM2tsWriter::kVideoStream));
    // Each segment is a type byte, a two-byte length of 2 and two bytes of content. The types
    // differ, 0x14 and 0x18, and that decides whether a DTS is expected.
    LOwnedPacket palette(0, {0x14, 0, 2, 0, 0}, true), button(0, {0x18, 0, 2, 0, 0}, true);
    ASSERT_TRUE(writer.WritePacket(palette.packet, LM2tsWriter::kGraphicsStream));
    ASSERT_TRUE(writer.WritePacket(button.packet, LM2tsWriter::kGraphicsStream));
    for (int i = 1; i < 50; ++i) {
      LOwnedPacket v(i * 40, FakeFrame(false, 300), false);
      ASSERT_TRUE(writer.WritePacket(v.packet, LM2tsWriter::kVideoStream));
    }
    ASSERT_TRUE(writer.Finish());
    ASSERT_TRUE(output.Commit());
  }
  int pats = 0;
  std::vector<int64_t> graphicsDts;
  for (const LTsUnit& u : Demux(ReadAll(file), 192)) {
    if (u.pid == 0) ++pats;
    // Only packets that start a PES count. A missing DTS is kept as -1, so the list shows both
    // segments in written order.
    if (u.pid == 0x1400 && u.start) graphicsDts.push_back(u.dts);
  }
  EXPECT_EQ(pats, 1) << "no table group after the first graphics packet";
  EXPECT_EQ(graphicsDts, (std::vector<int64_t>{-1, 54000000}));
}

TEST_F(M2tsWriterTest, AudioWithoutVideoIsWrittenBehindTheTablesAtFinish) {
  const std::string file = folder_.Native("sound.m2ts");
  const std::u16string path = U16(file);
  {
    LFileOutput output;
    ASSERT_TRUE(output.Open(path.c_str()));
    LM2tsWriter writer(BluRaySettings(), &output, path.c_str());
    ASSERT_TRUE(writer.Begin());
    LLpcmEncoder lpcm;
    ASSERT_TRUE(lpcm.Configure(48000, 2));
    // 4800 frames of two channels at 48 kHz are 100 ms, which makes ten packets of 480 frames.
    std::vector<float> silence(4800 * 2, 0.0f);
    ASSERT_TRUE(lpcm.EncodeSamples(silence.data(), 4800));
    ASSERT_TRUE(lpcm.Drain());
    LStreamPacket a;
    while (lpcm.ReceivePacket(&a)) ASSERT_TRUE(writer.WritePacket(a, LM2tsWriter::kAudioStream));  // 480 frames each
    ASSERT_TRUE(writer.Finish());
    ASSERT_TRUE(output.Commit());
  }
  const std::vector<LTsUnit> units = Demux(ReadAll(file), 192);
  ASSERT_FALSE(units.empty());
  EXPECT_EQ(units.front().pid, 0u);
  // The video stream is still listed although no video packet was written, because the tables
  // announce it.
  EXPECT_EQ(StreamCodecs(file), "h264 pcm_bluray ");
  // ffprobe can list the stream a second time under its program, so only the first line is
  // compared.
  EXPECT_EQ(RunFfprobe("-v quiet -select_streams a -count_packets -show_entries stream=nb_read_packets -of csv=p=0",
                       file)
                .substr(0, 3),
            "10\n");
}

TEST(ClipInfo, FormatAndRateBytes) {
  // 24000/1001 and 24 need different bytes, so the rate can't simply be rounded to a whole number.
  const struct {
    double fps;
    uint8_t byte;
  } cases[] = {{24000.0 / 1001.0, 0x61}, {24.0, 0x60}, {25.0, 0x43}, {30000.0 / 1001.0, 0x44}, {50.0, 0x40}};
  for (const auto& c : cases) EXPECT_EQ(ClipVideoFormatByte(c.fps), c.byte) << c.fps;
}

TEST(ClipInfo, EpMapEntriesAndPath) {
  const struct {
    std::vector<LClipKeyFrame> keys;
    // Expected entries in the map: the first key frame is dropped unless it is the only one. In
    // the last case 54525000 lies below 54525952 (52 * 1048576) and 54526000 above it, so the fine
    // PTS falls from 2046 to 0 and a second coarse entry is needed.
    uint32_t coarse, fine;
  } cases[] = {
      {{{54000000, 0}}, 1, 1},  // a single key frame stays
      {{{54000000, 0}, {54043200, 40}, {54086400, 90}}, 1, 2},
      // A fine PTS that wraps starts a new coarse entry.
      {{{54000000, 0}, {54525000, 40}, {54526000, 60}, {54526000 + 1048576, 80}}, 2, 3},
  };
  for (const auto& c : cases) {
    LClipInfo info;
    info.keyFrames = c.keys;
    std::vector<uint8_t> b;
    BuildClipInfo(info, &b);
    // Four bytes follow the map. The single key frame gives 332 + 8 + 4 + 4 = 348.
    ASSERT_EQ(b.size(), 332 + 8 * c.coarse + 4 * c.fine + 4);
    EXPECT_EQ(Be32(b, 318) >> 2 & 0xFFFF, c.coarse);
    EXPECT_EQ(Be32(b, 320) & 0x3FFFF, c.fine);
    // Offset of the fine entries, counted from this field itself: 328 + 4 + 8 * coarse is where
    // they begin.
    EXPECT_EQ(Be32(b, 328), 8 * c.coarse + 4);
    EXPECT_EQ(Be32(b, 52), 0u) << "under half a second";
  }
  // Only the dot in the file name counts as an extension, not the one in the folder name. A name
  // without one gets .clpi appended, and a path that is too long gives an empty string.
  EXPECT_EQ(ClipInfoPath(u"/a.b/c.m2ts"), u"/a.b/c.clpi");
  EXPECT_EQ(ClipInfoPath(u"/a.b/c"), u"/a.b/c.clpi");
  EXPECT_EQ(ClipInfoPath(std::u16string(256, u'x') + u".m2ts"), u"");
}

// Runs the export from raw frames and samples to the finished file, so the choice of writer, the
// encoders and the writer are tested together.
TEST_F(M2tsWriterTest, ABluRayExportGoesThroughTheOwnWriter) {
  EncoderProgramsHere programs;
  LTestProgress progress;
  EXPECT_TRUE(UsesM2tsWriter(BluRaySettings()));
  EXPECT_FALSE(UsesM2tsWriter(BluRaySettings(false)));
  LExportContext context;
  const std::string file = folder_.Native("e.m2ts");
  SetPath(context.outputPath, U16(file));
  // 50 frames at 25 fps and 96000 samples at 48 kHz both last 2 s.
  context.videoSource.Attach(new LTestFrameSource(320, 240, 25.0, 50, 2000, kPixelI420));
  context.audioSource = LAudioSourceRef(new LTestAudioSource(48000, 2, 96000, 0.25f));
  context.settings = BluRaySettings();
  ASSERT_EQ(ExportToFile(progress, context), 0) << std::string(context.errorText, context.errorText + 60);
  const std::vector<uint8_t> ts = ReadAll(file);
  EXPECT_EQ(ts.size() % 6144, 0u);
  EXPECT_EQ(StreamCodecs(file), "h264 pcm_bluray ");
  EXPECT_EQ(RunFfprobe("-select_streams v -count_packets -show_entries stream=nb_read_packets -of csv=p=0", file)
                .substr(0, 3),
            "50\n");
  // Agrees with the first PTS of 54000000 that the writer's own test finds.
  EXPECT_EQ(RunFfprobe("-show_entries format=start_time -of csv=p=0", file), "600.000000\n");
  EXPECT_EQ(RunShell("ffmpeg -v error -i '" + file + "' -f null - 2>&1"), "");
  const std::vector<uint8_t> clpi = ReadAll(folder_.Native("e.clpi"));
  ASSERT_GE(clpi.size(), 336u);
  EXPECT_EQ(Be32(clpi, 56), ts.size() / 192);
  // The byte is the one for 25 fps although the picture is 320 x 240, since it is derived from the
  // frame rate.
  EXPECT_EQ(clpi[264], 0x43);
}

}  // namespace
