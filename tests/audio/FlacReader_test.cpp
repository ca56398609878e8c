// The FLAC reader: files made by Debian's flac (every compression level,
// 8 to 24 bits, mono to 5.1, blocks of 192 to 65535) bit-exact against
// `flac -d`; streams built bit by bit for the subframe types, the
// conversions and each kind of damage; and the prediction kernels.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "ScratchFolder.h"
#include "audio/AudioStream.h"
#include "audio/flac/FlacFileSource.h"
#include "audio/flac/FlacPrediction.h"

namespace {

// ---- Streams built bit by bit ----

class LBitWriter {
 public:
  // Writes the lowest n bits, the highest of them first. Bits above n are dropped, so a negative
  // value cast to unsigned comes out as n-bit two's complement.
  void Bits(uint64_t value, int n) {
    for (int i = n - 1; i >= 0; --i) Bit((value >> i) & 1);
  }
  void Bit(uint64_t b) {
    current = static_cast<uint8_t>(current << 1 | (b & 1));
    if (++used == 8) Flush();
  }
  // Fills the started byte with zeros and does nothing on a byte boundary.
  void Align() {
    while (used) Bit(0);
  }
  // Holds whole bytes only; up to 7 bits may still wait in `current`. Its size is therefore exact
  // only on a byte boundary, which the checksum and FourFrames depend on.
  std::string bytes;

 private:
  void Flush() {
    bytes += static_cast<char>(current);
    current = 0;
    used = 0;
  }
  uint8_t current = 0;
  int used = 0;
};

// Starts at `from` because the buffer may already hold earlier frames, which must not enter this
// header's checksum.
uint8_t Crc8(const std::string& s, size_t from) {
  uint8_t crc = 0;
  for (size_t i = from; i < s.size(); ++i) {
    crc ^= static_cast<uint8_t>(s[i]);
    for (int b = 0; b < 8; ++b) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x07 : crc << 1);
  }
  return crc;
}

// Builds the signature and one STREAMINFO block, 4 + 4 + 34 = 42 bytes. With `last` false the
// reader has to expect another metadata block. The checksum of the samples stays zero.
std::string StreamHeader(int channels, int bits, uint64_t total, uint32_t rate = 44100, bool last = true) {
  LBitWriter w;
  w.bytes = "fLaC";
  w.Bits(last ? 0x80 : 0x00, 8);
  w.Bits(34, 24);
  w.Bits(16, 16);
  w.Bits(4096, 16);
  w.Bits(0, 24);
  w.Bits(0, 24);
  // Rate, channels, bits and total take 20 + 3 + 5 + 36 = 64 bits, so the fields end on a byte
  // boundary again.
  w.Bits(rate, 20);
  w.Bits(channels - 1, 3);
  w.Bits(bits - 1, 5);
  w.Bits(total, 36);
  w.Bits(0, 64);
  w.Bits(0, 64);
  return w.bytes;
}

// A frame header of `block` samples (2..256) with the STREAMINFO rate.
void FrameHeader(LBitWriter& w, int block, int channelCode, int bitsCode, int number) {
  // The writer must be on a byte boundary here, or the checksum would start at the wrong byte.
  size_t start = w.bytes.size();
  w.Bits(0xFFF8, 16);
  w.Bits(6, 4);  // block size: 8-bit extension
  w.Bits(0, 4);
  w.Bits(channelCode, 4);
  w.Bits(bitsCode, 3);
  w.Bits(0, 1);
  w.Bits(number, 8);  // numbers below 128 take one byte
  w.Bits(block - 1, 8);
  // The fields above add up to 48 bits, so all six bytes are already in the buffer when the
  // checksum is taken.
  w.Bits(Crc8(w.bytes, start), 8);
}

// Puts zeros in the place of the frame's 16-bit checksum; the tests expect such frames to decode
// all the same.
void FrameEnd(LBitWriter& w) {
  w.Align();
  w.Bits(0, 16);
}

// A subframe of type 0 without wasted bits: the value is stored once and holds for the whole
// block. `bits` must be the width of this channel, which is one more for a side channel.
void Constant(LBitWriter& w, int bits, int64_t value) {
  w.Bits(0, 1);
  w.Bits(0, 6);
  w.Bits(0, 1);
  w.Bits(static_cast<uint64_t>(value), bits);
}

// A frame of one CONSTANT subframe per channel.
void ConstantFrame(LBitWriter& w, int block, int channels, int bitsCode, int bits, int number, int64_t value) {
  // Codes 0 to 7 mean independent channels and state the count less one; the stereo test passes
  // the higher codes itself.
  FrameHeader(w, block, channels - 1, bitsCode, number);
  for (int c = 0; c < channels; ++c) Constant(w, bits, value);
  FrameEnd(w);
}

std::u16string WriteStream(ScratchFolder& folder, const std::string& name, const std::string& bytes) {
  WriteBytes(folder.Native(name), bytes);
  return folder.Path(name);
}

LAudioSourceRef Open(const std::u16string& path) {
  LAudioSourceRef stream;
  OpenFlacFileSource(&stream, path.c_str());
  return stream;
}

TEST(FlacReader, OpensPastId3TagsAndRefusesWhatIsNoStream) {
  ScratchFolder folder;
  LBitWriter frames;
  ConstantFrame(frames, 16, 1, 4, 16, 0, 100);
  std::string body = StreamHeader(1, 16, 16) + frames.bytes;
  // The tag's size field says 5, the length of "12345". The explicit length of 10 is needed
  // because the literal contains zero bytes. Two such tags in a row check that the reader skips
  // more than one.
  std::string id3 = std::string("ID3\x03\x00\x00\x00\x00\x00\x05", 10) + "12345";
  LAudioSourceRef tagged = Open(WriteStream(folder, "tagged.flac", id3 + id3 + body));
  ASSERT_EQ(tagged->state, kAudioStateUsable);
  EXPECT_EQ(tagged->GetLength(), 16);
  EXPECT_EQ(tagged->sampleRate, 44100);

  std::string comment = body;
  // Byte 4 follows the signature and holds the last-block flag and the type, so 0x84 is type 4 in
  // the only block and the stream has no STREAMINFO.
  comment[4] = 0x84;  // the first block a VORBIS_COMMENT
  struct {
    const char* name;
    std::string bytes;
    uint8_t state;
  } cases[] = {
      {"comment.flac", comment, kAudioStateFormatDefaulted},
      {"riff.flac", "RIFF0000WAVE", kAudioStateFormatDefaulted},
      {"empty.flac", "", kAudioStateFormatDefaulted},
      // A further block announced but the file ends inside its metadata.
      {"cut.flac", StreamHeader(1, 16, 16, 44100, false) + std::string("\x04\x00\x10\x00", 4) + "ab",
       kAudioStateFormatDefaulted},
      // A second STREAMINFO.
      {"twice.flac", StreamHeader(1, 16, 16, 44100, false) + StreamHeader(1, 16, 16).substr(4),
       kAudioStateFormatDefaulted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Open(WriteStream(folder, c.name, c.bytes))->state, c.state);
  }
  // A file that cannot be opened has a state of its own, apart from one that opens but holds no
  // stream.
  EXPECT_EQ(Open(folder.Path("missing.flac"))->state, kAudioStateFileNotOpened);
}

// The divisor is the largest positive value, so 2047 at 12 bits gives exactly 1 while the most
// negative value falls a little below -1. Samples of 24 bits are first widened by 256 and divided
// by 2147483647. The comparison is exact, so the order of the operations matters too.
TEST(FlacReader, ConvertsBySampleSize) {
  ScratchFolder folder;
  struct {
    int bits, bitsCode;
    int64_t value;
    float expected;
  } cases[] = {
      {16, 4, -1, -1.0f / 32767.0f},
      {8, 1, -128, -128.0f * (1.0f / 127.0f)},
      {24, 6, -8388608, static_cast<float>(-8388608.0 * 256 / 2147483647.0)},
      {12, 2, 2047, 1.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    LBitWriter w;
    ConstantFrame(w, 32, 1, c.bitsCode, c.bits, 0, c.value);
    LAudioSourceRef s = Open(WriteStream(folder, "c.flac", StreamHeader(1, c.bits, 32) + w.bytes));
    ASSERT_EQ(s->state, kAudioStateUsable);
    std::vector<float> got = ReadFrames(s.get(), 32);
    for (float v : got) ASSERT_EQ(v, c.expected);
  }
  EXPECT_NEAR(-128.0f / 127.0f, -1.007874f, 1e-6f);
}

TEST(FlacReader, VerbatimWithWastedBitsAndStereoDecorrelation) {
  ScratchFolder folder;
  LBitWriter w;
  // Verbatim, 2 wasted bits: 14-bit values shifted left by 2.
  FrameHeader(w, 4, 0, 4, 0);
  // The subframe header is written by hand: a zero bit, type 1 for verbatim, and the flag
  // announcing wasted bits.
  w.Bits(0, 1);
  w.Bits(1, 6);
  w.Bits(1, 1);
  w.Bits(0b01, 2);  // one zero then the 1: k = 2
  for (int v : {1, -1, 8191, -8192}) w.Bits(static_cast<uint64_t>(v) & 0x3FFF, 14);
  FrameEnd(w);
  LAudioSourceRef s = Open(WriteStream(folder, "w.flac", StreamHeader(1, 16, 4) + w.bytes));
  std::vector<float> got = ReadFrames(s.get(), 4);
  const float k = 1.0f / 32767.0f;
  // Shifting left by 2 turns 1, -1, 8191 and -8192 into 4, -4, 32764 and -32768, the last being
  // the lowest 16-bit value.
  EXPECT_EQ(got, (std::vector<float>{4 * k, -4 * k, 32764 * k, -32768 * k}));

  // Each stereo assignment of left 100 and right −50.
  struct {
    int code;
    int64_t a, b;  // subframe 0 and 1 (the side channel one bit wider)
  } modes[] = {{8, 100, 150}, {9, 150, -50}, {10, 25, 150}};
  // Code 8 stores left and side: 100 - 150 = -50. Code 9 stores side and right: 150 + -50 = 100.
  // Code 10 stores the mean 25 and the side 150: (50 + 150) / 2 = 100 and (50 - 150) / 2 = -50.
  for (const auto& m : modes) {
    SCOPED_TRACE(m.code);
    LBitWriter f;
    FrameHeader(f, 8, m.code, 4, 0);
    // The difference of two 16-bit samples needs 17 bits. The side channel comes first with code 9
    // and second with the other two.
    Constant(f, m.code == 9 ? 17 : 16, m.a);
    Constant(f, m.code == 9 ? 16 : 17, m.b);
    FrameEnd(f);
    LAudioSourceRef st = Open(WriteStream(folder, "s.flac", StreamHeader(2, 16, 8) + f.bytes));
    std::vector<float> pair = ReadFrames(st.get(), 1);
    EXPECT_EQ(pair, (std::vector<float>{100 * k, -50 * k}));
  }
}

// Four frames of 16 samples holding 1, 2, 3, 4 in turn; `damage` spoils one.
std::string FourFrames(const std::function<void(LBitWriter&, int)>& damage) {
  LBitWriter w;
  for (int f = 0; f < 4; ++f) {
    if (damage) {
      // A `damage` that writes something replaces the frame; one that writes nothing leaves the
      // normal frame to be written. It must end on a byte boundary, as FrameEnd does, for the size
      // to tell the two apart.
      size_t before = w.bytes.size();
      damage(w, f);
      if (w.bytes.size() != before) continue;
    }
    ConstantFrame(w, 16, 1, 4, 16, f, f + 1);
  }
  return StreamHeader(1, 16, 64) + w.bytes;
}

TEST(FlacReader, DamagedFramesAreDroppedAndTheEndReadsAsZeros) {
  ScratchFolder folder;
  const float k = 1.0f / 32767.0f;
  // Frame 1 spoiled in each way the reader refuses; frames 0, 2, 3 follow
  // one another and the last 16 samples are zeros.
  struct Case {
    const char* name;
    std::function<void(LBitWriter&, int)> write;
  } cases[] = {
      {"sync", [](LBitWriter& w, int f) {
         if (f != 1) return;
         ConstantFrame(w, 16, 1, 4, 16, f, f + 1);
         // The frame takes 7 header, 3 subframe and 2 closing bytes, 12 in all, so this is its
         // second byte. 0x7F clears the top bit there, which is part of the sync pattern.
         w.bytes[w.bytes.size() - 11] = 0x7F;  // the 0xFF of the sync
       }},
      {"partition order 9", [](LBitWriter& w, int f) {
         if (f != 1) return;
         FrameHeader(w, 16, 0, 4, f);
         w.Bits(0, 1), w.Bits(8, 6), w.Bits(0, 1);  // FIXED order 0
         // Partition order 9 asks for 512 partitions, which 16 samples cannot fill.
         w.Bits(0, 2), w.Bits(9, 4);
         w.Bits(0, 64);
         FrameEnd(w);
       }},
      {"channels unlike STREAMINFO", [](LBitWriter& w, int f) {
         if (f != 1) return;
         // The frame itself is well formed; only its two channels disagree with the mono header.
         ConstantFrame(w, 16, 2, 4, 16, f, 7);
       }},
      {"predictor order above the block", [](LBitWriter& w, int f) {
         if (f != 1) return;
         FrameHeader(w, 2, 0, 4, f);
         w.Bits(0, 1), w.Bits(11, 6), w.Bits(0, 1);  // FIXED order 3 of 2 samples
         // Room for three 16-bit warm-up samples, one more than the block has.
         w.Bits(0, 48);
         FrameEnd(w);
       }},
      {"wasted bits as wide as the sample", [](LBitWriter& w, int f) {
         if (f != 1) return;
         FrameHeader(w, 16, 0, 4, f);
         // A constant subframe whose wasted bits leave 16 - 16 = 0 bits for the value.
         w.Bits(0, 1), w.Bits(0, 6), w.Bits(1, 1);
         w.Bits(0, 15), w.Bits(1, 1);  // k = 16
         w.Bits(0, 16);
         FrameEnd(w);
       }},
      {"endless quotient", [](LBitWriter& w, int f) {
         if (f != 1) return;
         FrameHeader(w, 16, 0, 4, f);
         w.Bits(0, 1), w.Bits(8, 6), w.Bits(0, 1);
         // Rice parameter 14: a value of 32 bits has at most 2^18 − 1 zeros.
         w.Bits(0, 2), w.Bits(0, 4), w.Bits(14, 4);
         // 4200 × 64 = 268800 zeros, more than the 262143 allowed, so the reader must give up on
         // the count before it meets a 1.
         for (int i = 0; i < 4200; ++i) w.Bits(0, 64);
         FrameEnd(w);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LAudioSourceRef s = Open(WriteStream(folder, "d.flac", FourFrames(c.write)));
    ASSERT_EQ(s->state, kAudioStateUsable);
    EXPECT_EQ(s->GetLength(), 64);
    std::vector<float> got = ReadFrames(s.get(), 64);
    std::vector<float> want;
    // The good frames close the gap: 1, 3 and 4 follow one another, and the length of 64 promised
    // by the header is filled up with 16 zeros.
    for (float v : {1.0f, 3.0f, 4.0f, 0.0f}) want.insert(want.end(), 16, v * k);
    EXPECT_EQ(got, want);
    EXPECT_EQ(s->GetPosition(), 64);
  }
}

TEST(FlacReader, LengthOfAHeaderThatCountsNoSamplesAndSeeks) {
  ScratchFolder folder;
  std::string bytes = FourFrames(nullptr);
  // Both headers have the same length, so cutting off the old one leaves just the frames behind a
  // header with a total of 0. The length of 64 then has to come from the frames.
  std::string unknown = StreamHeader(1, 16, 0) + bytes.substr(StreamHeader(1, 16, 64).size());
  LAudioSourceRef s = Open(WriteStream(folder, "u.flac", unknown));
  ASSERT_EQ(s->state, kAudioStateUsable);
  EXPECT_EQ(s->GetLength(), 64);
  const float k = 1.0f / 32767.0f;
  // Sample 40 lies in the third frame, which covers 32 to 47 and holds 3.
  s->Seek(40);
  EXPECT_EQ(ReadFrames(s.get(), 1)[0], 3 * k);
  // A negative position is kept: -2 and -1 read as zeros, and the third sample read is the
  // stream's first.
  s->Seek(-2);
  EXPECT_EQ(ReadFrames(s.get(), 3), (std::vector<float>{0, 0, k}));
  s->Seek(100);
  EXPECT_EQ(ReadFrames(s.get(), 2), (std::vector<float>{0, 0}));
}

TEST(FlacPrediction, KernelsFollowTheFormula) {
  int32_t s[8] = {1, 2};
  int32_t zeros[6] = {};
  // The kernels take a pointer to the first sample to restore and read the earlier ones before it.
  // Order 2 continues the line: 2 × 2 - 1 = 3, then 4 and 5.
  RestoreFixed(s + 2, zeros, 3, 2);
  EXPECT_EQ((std::vector<int32_t>(s, s + 5)), (std::vector<int32_t>{1, 2, 3, 4, 5}));
  int32_t run[6] = {5};
  int32_t r[5] = {1, 2, 3, 4, 5};
  int32_t one[1] = {1};
  // One coefficient of 1 and no shift make a running sum: 5 + 1 = 6, 6 + 2 = 8, and so on up to
  // 20.
  RestoreLpc(run + 1, r, 5, one, 1, 0);
  EXPECT_EQ((std::vector<int32_t>(run, run + 6)), (std::vector<int32_t>{5, 6, 8, 11, 15, 20}));
  // The wide kernel keeps a sum the 32-bit one wraps.
  int32_t big[2] = {1 << 30};
  int32_t four[1] = {4};
  int32_t none[1] = {0};
  // 2^30 × 4 = 2^32, and shifted right by 4 this is 2^28. In 32 bits the product wraps to 0 before
  // the shift, so a caller must pick the wide kernel when the sum can grow this large.
  RestoreLpcWide(big + 1, none, 1, four, 1, 4);
  EXPECT_EQ(big[1], 1 << 28);
  int32_t wrapped[2] = {1 << 30};
  RestoreLpc(wrapped + 1, none, 1, four, 1, 4);
  EXPECT_EQ(wrapped[1], 0);
}

// ---- Files from Debian's flac, judged by `flac -d` ----

struct Encoded {
  // Serves as the test's name and as part of the fixture's file name, so it has to be unique and
  // made of letters, digits and underscores.
  const char* name;
  int rate, channels, bits;
  const char* options;
};

const Encoded kEncoded[] = {
    {"l0_16_stereo", 44100, 2, 16, "-0"},
    {"l5_16_stereo", 44100, 2, 16, "-5"},
    {"l8_16_stereo", 44100, 2, 16, "-8"},
    {"l8_24_stereo", 96000, 2, 24, "-8"},
    {"l3_16_mono", 8000, 1, 16, "-3"},
    {"l8_8_mono", 22050, 1, 8, "-8"},
    {"l5_24_51", 48000, 6, 24, "-5"},
    {"l8_16_51", 48000, 6, 16, "-8 -e"},
    {"b192", 44100, 2, 16, "-6 -b 192"},
    {"b65535", 44100, 2, 16, "-8 --lax -b 65535"},
    {"lpc_exhaustive", 44100, 2, 16, "-8 -p -e -l 32 --lax"},
};

// Makes a WAV file with ffmpeg, encodes it with flac and then deletes it. The commands are
// chained, so a failed step stops the rest. Differing channels keep a swapped channel order from
// going unnoticed.
std::string FlacFixture(const Encoded& e) {
  // Tone and noise per channel (each its own tone), 3 seconds.
  std::string signal = "0.4*sin(2*PI*440*t)+0.1*(random(0)-0.5)";
  std::string exprs = signal;
  for (int c = 1; c < e.channels; ++c)
    exprs += "|0.3*sin(2*PI*" + std::to_string(330 + 110 * c) + "*t)+0.05*(random(" + std::to_string(c) + ")-0.5)";
  std::string format = e.bits == 8 ? "u8" : e.bits == 16 ? "s16" : "s24";
  std::string codec = e.bits == 8 ? "pcm_u8" : e.bits == 16 ? "pcm_s16le" : "pcm_s24le";
  return ShellFixture(std::string("flac_") + e.name + ".flac",
                      "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'aevalsrc=exprs=" + exprs +
                          ":s=" + std::to_string(e.rate) + ":d=3' -c:a " + codec + " \"$OUT.wav\" && flac -s -f " +
                          e.options + " -o \"$OUT\" \"$OUT.wav\" && rm \"$OUT.wav\"");
  (void)format;
}

// `flac -d`'s integers, converted by the reader's own factors.
std::vector<float> FlacReference(const std::string& path, int bits) {
  bool ok = false;
  std::string raw = RunCommand("flac -d -s -c --force-raw-format --endian=little --sign=signed '" + path + "'", &ok);
  EXPECT_TRUE(ok);
  std::vector<float> out;
  int width = bits / 8;
  for (size_t i = 0; i + width <= raw.size(); i += width) {
    int32_t v = 0;
    // Joins the bytes starting with the lowest, as the command asked for little-endian output.
    for (int b = 0; b < width; ++b) v |= int32_t{static_cast<uint8_t>(raw[i + b])} << (8 * b);
    // Extends the sign: at 8 bits 0xFF becomes 255, moves to the top byte and comes back as -1.
    v = static_cast<int32_t>(static_cast<uint32_t>(v) << (32 - bits)) >> (32 - bits);
    // Uses the same factors and the same precision as the reader, since the test compares floats
    // for equality.
    if (bits == 24) out.push_back(static_cast<float>(double(int64_t{v} * 256) * (1.0 / 2147483647.0)));
    else out.push_back(static_cast<float>(v) * (bits == 8 ? 1.0f / 127.0f : 1.0f / 32767.0f));
  }
  return out;
}

class FlacJudged : public ::testing::TestWithParam<Encoded> {};

TEST_P(FlacJudged, BitExactAgainstTheReferenceDecoder) {
  REQUIRE_TOOL("flac");
  const Encoded& e = GetParam();
  std::string path = FlacFixture(e);
  std::vector<float> want = FlacReference(path, e.bits);
  LAudioSourceRef s = Open(U16(path));
  ASSERT_EQ(s->state, kAudioStateUsable);
  EXPECT_EQ(s->sampleRate, e.rate);
  EXPECT_EQ(s->channels, e.channels);
  // GetLength counts frames, while the reference holds one value per channel, so the length is
  // multiplied by the channels.
  ASSERT_EQ(s->GetLength() * e.channels, static_cast<int64_t>(want.size()));
  std::vector<float> got = ReadToEnd(s.get(), 4096);
  ASSERT_EQ(got.size(), want.size());
  // Counts all differences but remembers only the first, which keeps the message short when a
  // whole file is wrong.
  size_t wrong = 0, first = got.size();
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i] && wrong++ == 0) first = i;
  EXPECT_EQ(wrong, 0u) << "first at " << first;
  // Seeks, backwards and forwards, land on what the straight read gave.
  const int64_t length = s->GetLength();
  for (int64_t at : {int64_t{100000}, length - 10, int64_t{1}, length / 2, int64_t{4095}, int64_t{0}}) {
    SCOPED_TRACE(at);
    // The fixtures last 3 seconds, so at 8000 Hz there are just 24000 frames and the position
    // 100000 is left out.
    if (at >= length) continue;
    s->Seek(at);
    EXPECT_EQ(s->GetPosition(), at);
    // Near the end fewer frames remain, such as 10 at length - 10; reading more would compare
    // beyond the reference.
    int64_t n = std::min<int64_t>(3000, length - at);
    std::vector<float> part = ReadFrames(s.get(), n);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), want.begin() + at * e.channels));
  }
}

INSTANTIATE_TEST_SUITE_P(Flac, FlacJudged, ::testing::ValuesIn(kEncoded),
                         [](const ::testing::TestParamInfo<Encoded>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// A frame header stating 65536 samples (block size code 7, extension
// 65535) with one FIXED subframe of the given order whose residual is all
// zeros (Rice parameter 0: one bit per value).
std::string LargestBlockFrame(int order) {
  // The header is written out here because FrameHeader stores the block size in 8 bits, enough for
  // 256 samples at most.
  LBitWriter w;
  size_t start = w.bytes.size();
  w.Bits(0xFFF8, 16);
  w.Bits(7, 4), w.Bits(0, 4), w.Bits(0, 4), w.Bits(4, 3), w.Bits(0, 1);
  w.Bits(0, 8);
  w.Bits(65535, 16);
  w.Bits(Crc8(w.bytes, start), 8);
  // FIXED subframes have the types 8 and up, so 8 + order names the predictor.
  w.Bits(0, 1), w.Bits(8 + order, 6), w.Bits(0, 1);
  for (int i = 0; i < order; ++i) w.Bits(5, 16);  // warm-up samples of 5
  // Coding method 0, a single partition and parameter 0. A zero residual is then just the ending 1
  // bit, and the block needs 65536 - order of them.
  w.Bits(0, 2), w.Bits(0, 4), w.Bits(0, 4);
  for (int i = 0; i < 65536 - order; ++i) w.Bits(1, 1);
  FrameEnd(w);
  return w.bytes;
}

// 65536 samples with predictor order 0 would be one residual value more
// than the format's 65535: that frame is refused; order 1 fits and decodes.
TEST(FlacReader, TheLargestBlockNeedsAPredictorOrderAboveZero) {
  ScratchFolder folder;
  for (int order : {0, 1}) {
    SCOPED_TRACE(order);
    LBitWriter tail;
    // A small frame after the large one shows where the reader goes on: at sample 0 if the large
    // frame was refused, at 65536 if it was decoded.
    ConstantFrame(tail, 16, 1, 4, 16, 1, 9);
    std::string stream = StreamHeader(1, 16, 65536 + 16) + LargestBlockFrame(order) + tail.bytes;
    LAudioSourceRef s = Open(WriteStream(folder, "big.flac", stream));
    ASSERT_EQ(s->state, kAudioStateUsable);
    std::vector<float> got = ReadFrames(s.get(), 65536 + 16);
    const float k = 1.0f / 32767.0f;
    if (order == 0) {
      EXPECT_EQ(got[0], 9 * k) << "the refused frame is dropped; the next one follows";
      // The 16 samples of the tail are then all there is, and the rest reads as zeros.
      EXPECT_EQ(got[16], 0.0f);
    } else {
      EXPECT_EQ(got[0], 5 * k);
      EXPECT_EQ(got[65535], 5 * k) << "order 1 with zero residuals repeats the warm-up";
      EXPECT_EQ(got[65536], 9 * k);
    }
  }
}

}  // namespace
