// The MPEG audio reader and its Layer III decoder: files made by Debian's
// lame (CBR, VBR, mono, 22.05 kHz, 8 kHz MPEG-2.5, joint stereo) against
// mpg123's float decode (within 2^-14) and the gapless sample counts of
// ffmpeg and mpg123; seeks against a straight read; and streams built byte
// by byte for the headers, tags and damage.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "ScratchFolder.h"
#include "audio/AudioStream.h"
#include "audio/mpeg/MpegAudioFileSource.h"

namespace {

struct Encoded {
  const char* name;
  int rate, channels;
  const char* signal;  // ffmpeg source options
  const char* options; // lame options
};

const Encoded kEncoded[] = {
    {"cbr128", 44100, 2, "s=44100", "-b 128 --cbr -m s"},
    {"vbr", 44100, 2, "s=44100", "-V 4"},
    {"mono", 44100, 1, "s=44100", "-m m -b 96"},
    {"joint", 48000, 2, "s=48000", "-m j -b 160"},
    {"lsf22k", 22050, 2, "s=22050", "-b 64"},
    {"mpeg25_8k", 8000, 1, "s=8000", "-m m -b 16"},
};

std::string Mp3Fixture(const Encoded& e) {
  std::string exprs = "0.4*sin(2*PI*440*t)+0.08*(random(0)-0.5)";
  if (e.channels == 2) exprs += "|0.3*sin(2*PI*660*t)+0.05*(random(1)-0.5)";
  return ShellFixture(std::string("mp3_") + e.name + ".mp3",
                      "ffmpeg -nostdin -loglevel error -y -f lavfi -i 'aevalsrc=exprs=" + exprs + ":" + e.signal +
                          ":d=4' -c:a pcm_s16le \"$OUT.wav\" && lame --quiet " + e.options +
                          " \"$OUT.wav\" \"$OUT\" && rm \"$OUT.wav\"");
}

std::vector<float> Floats(const std::string& raw) {
  std::vector<float> out(raw.size() / 4);
  std::memcpy(out.data(), raw.data(), out.size() * 4);
  return out;
}

LAudioSourceRef Open(const std::u16string& path) {
  LAudioSourceRef stream;
  OpenMp3FileSource(&stream, path.c_str());
  return stream;
}

class Mp3Judged : public ::testing::TestWithParam<Encoded> {};

TEST_P(Mp3Judged, MatchesMpg123AndTheGaplessCounts) {
  REQUIRE_TOOL("lame");
  REQUIRE_TOOL("mpg123");
  const Encoded& e = GetParam();
  std::string path = Mp3Fixture(e);
  bool ok = false;
  std::vector<float> want = Floats(RunCommand("mpg123 -q -e f32 -s '" + path + "'", &ok));
  ASSERT_TRUE(ok);
  std::string ffmpeg = RunCommand("ffmpeg -nostdin -loglevel error -i '" + path + "' -f f32le -", &ok);
  ASSERT_TRUE(ok);
  LAudioSourceRef s = Open(U16(path));
  ASSERT_EQ(s->state, kAudioStateUsable);
  EXPECT_EQ(s->sampleRate, e.rate);
  ASSERT_EQ(s->channels, e.channels);
  EXPECT_EQ(s->GetLength() * e.channels, static_cast<int64_t>(want.size())) << "mpg123's count";
  EXPECT_EQ(s->GetLength() * e.channels * 4, static_cast<int64_t>(ffmpeg.size())) << "ffmpeg's count";
  std::vector<float> got = ReadToEnd(s.get(), 4096);
  size_t n = std::min(got.size(), want.size());
  double worst = 0;
  size_t at = 0;
  for (size_t i = 0; i < n; ++i)
    if (std::fabs(got[i] - want[i]) > worst) worst = std::fabs(got[i] - want[i]), at = i;
  EXPECT_LE(worst, 1.0 / 16384) << "at value " << at << " of " << n;
  // Seeks land on the straight read's samples.
  const int64_t length = s->GetLength();
  for (int64_t target : {int64_t{100000}, length / 2, int64_t{1}, length - 100, int64_t{3000}, int64_t{0}}) {
    if (target >= length) continue;
    SCOPED_TRACE(target);
    s->Seek(target);
    EXPECT_EQ(s->GetPosition(), target);
    int64_t count = std::min<int64_t>(2000, length - target);
    std::vector<float> part = ReadFrames(s.get(), count);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), got.begin() + target * e.channels));
  }
}

INSTANTIATE_TEST_SUITE_P(Mp3, Mp3Judged, ::testing::ValuesIn(kEncoded),
                         [](const ::testing::TestParamInfo<Encoded>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---- Streams built bit by bit ----

class LFrameBits {
 public:
  void Bits(uint64_t value, int n) {
    for (int i = n - 1; i >= 0; --i) {
      current = static_cast<uint8_t>(current << 1 | ((value >> i) & 1));
      if (++used == 8) bytes += static_cast<char>(current), current = 0, used = 0;
    }
  }
  std::string Padded(size_t size) {
    while (used) Bits(0, 1);
    std::string out = bytes;
    out.resize(size, '\0');
    return out;
  }
  std::string bytes;

 private:
  uint8_t current = 0;
  int used = 0;
};

// One granule's side information of MPEG-1 (59 bits).
struct LGranuleBits {
  int part23 = 0, bigValues = 0, gain = 0, compress = 0, table0 = 0;
};

void PutGranule(LFrameBits& b, const LGranuleBits& g) {
  b.Bits(g.part23, 12), b.Bits(g.bigValues, 9), b.Bits(g.gain, 8), b.Bits(g.compress, 4), b.Bits(0, 1);
  b.Bits(g.table0, 5), b.Bits(0, 5), b.Bits(0, 5), b.Bits(15, 4), b.Bits(7, 3);  // one region
  b.Bits(0, 3);
}

// A 128 kbit/s 44100 Hz MPEG-1 frame (417 bytes): header, side information
// and main data as given.
std::string Frame128(int mode, int modeExtension, int mainDataBegin, const LGranuleBits (&g)[2][2],
                     const std::string& mainData) {
  std::string header = {'\xFF', '\xFB', '\x90', static_cast<char>(mode << 6 | modeExtension << 4)};
  const int channels = mode == 3 ? 1 : 2;
  LFrameBits side;
  side.Bits(mainDataBegin, 9);
  side.Bits(0, channels == 1 ? 5 : 3);
  side.Bits(0, 4 * channels);
  for (int gr = 0; gr < 2; ++gr)
    for (int ch = 0; ch < channels; ++ch) PutGranule(side, g[gr][ch]);
  std::string sideBytes = side.Padded(channels == 1 ? 17 : 32);
  std::string frame = header + sideBytes + mainData;
  frame.resize(417, '\0');
  return frame;
}

std::string Silence(int frames, int mode = 3) {
  LGranuleBits g[2][2];
  std::string out;
  for (int i = 0; i < frames; ++i) out += Frame128(mode, 0, 0, g, "");
  return out;
}

TEST(Layer3Decoder, SilenceDecodesToZeros) {
  ScratchFolder folder;
  WriteBytes(folder.Native("s.mp3"), Silence(40));
  LAudioSourceRef s = Open(folder.Path("s.mp3"));
  ASSERT_EQ(s->state, kAudioStateUsable);
  EXPECT_EQ(s->channels, 1);
  // No padded frame: 417 bytes a frame, no gapless tag: every frame counts.
  auto* m = static_cast<LMpegAudioFileSource*>(s.get());
  EXPECT_EQ(m->BytesPerFrame(), 417.0);
  EXPECT_EQ(s->GetLength(), 40 * 1152);
  std::vector<float> all = ReadFrames(s.get(), 40 * 1152);
  EXPECT_TRUE(std::all_of(all.begin(), all.end(), [](float v) { return v == 0.0f; }));
}

TEST(Layer3Decoder, AFirstFrameReachingBackBeforeTheStreamIsPassedOver) {
  ScratchFolder folder;
  LGranuleBits g[2][2];
  std::string stream = Frame128(3, 0, 100, g, "") + Silence(9);
  WriteBytes(folder.Native("b.mp3"), stream);
  LAudioSourceRef s = Open(folder.Path("b.mp3"));
  ASSERT_EQ(s->state, kAudioStateUsable);
  EXPECT_EQ(s->GetLength(), 9 * 1152);
}

// Joint stereo with both mid/side and intensity on: the right channel is
// silent, so every band is in the intensity region, and every intensity
// position is 7 (illegal): those bands decode as mid/side.
std::string IntensitySevenFrame(int modeExtension) {
  LGranuleBits g[2][2];
  for (auto& granule : g) {
    granule[0] = {3, 1, 210, 0, 1};         // one pair (1, 0) in table 1: "01" and a + sign
    granule[1] = {11 * 4 + 10 * 3, 0, 210, 15, 0};  // scalefactors only: 4 and 3 bits
  }
  LFrameBits main;
  for (int gr = 0; gr < 2; ++gr) {
    main.Bits(0b010, 3);
    for (int sfb = 0; sfb < 21; ++sfb) main.Bits(7, sfb < 11 ? 4 : 3);
  }
  return Frame128(1, modeExtension, 0, g, main.Padded(381));
}

TEST(Layer3Decoder, IntensityPositionSevenWithMidSideDecodesAsMidSide) {
  ScratchFolder folder;
  for (int extension : {3, 1}) {
    SCOPED_TRACE(extension);
    std::string stream;
    for (int i = 0; i < 12; ++i) stream += IntensitySevenFrame(extension);
    WriteBytes(folder.Native("i.mp3"), stream);
    LAudioSourceRef s = Open(folder.Path("i.mp3"));
    ASSERT_EQ(s->state, kAudioStateUsable);
    ASSERT_EQ(s->channels, 2);
    std::vector<float> v = ReadFrames(s.get(), 8 * 1152);
    double left = 0, right = 0, apart = 0;
    for (size_t i = 0; i < v.size(); i += 2) {
      left += std::fabs(v[i]), right += std::fabs(v[i + 1]);
      apart += std::fabs(v[i] - v[i + 1]);
    }
    EXPECT_GT(left, 1.0);
    if (extension == 3) {
      EXPECT_EQ(apart, 0.0) << "mid/side with a silent side gives equal channels";
    } else {
      EXPECT_EQ(right, 0.0) << "an illegal position without mid/side leaves the channels alone";
    }
  }
}

// Frames of valid headers around random side information and main data:
// every index the bitstream gives is checked, nothing reads outside the
// frame, and the output stays within the stream's peak bound.
TEST(Layer3Decoder, RandomFramesDecodeWithinBounds) {
  ScratchFolder folder;
  uint32_t seed = 12345;
  auto next = [&]() { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 6; ++round) {
    std::string stream;
    const char modeByte = static_cast<char>((round % 4) << 6 | (round & 3) << 4);
    for (int f = 0; f < 30; ++f) {
      std::string frame = {'\xFF', '\xFB', '\x90', modeByte};
      for (int i = 4; i < 417; ++i) frame += static_cast<char>(next() >> 24);
      if (f == 0) frame[4] = 0;  // a back pointer of 0 so that decoding starts
      stream += frame;
    }
    WriteBytes(folder.Native("r.mp3"), stream);
    LAudioSourceRef s = Open(folder.Path("r.mp3"));
    if (s->state != kAudioStateUsable) continue;
    std::vector<float> v = ReadToEnd(s.get(), 4096);
    for (float x : v) ASSERT_LE(std::fabs(x), s->peakBound);
  }
}

TEST(MpegAudioReader, RefusesWhatHoldsNoLayerThreeStream) {
  ScratchFolder folder;
  WriteBytes(folder.Native("junk.mp3"), std::string(5000, 'x'));
  EXPECT_EQ(Open(folder.Path("junk.mp3"))->state, kAudioStateFormatDefaulted);
  EXPECT_EQ(Open(folder.Path("missing.mp3"))->state, kAudioStateFileNotOpened);
  REQUIRE_TOOL("ffmpeg");
  std::string mp2 = FfmpegFixture("layer2_named.mp3", "-f lavfi -i sine=f=440:d=1 -c:a mp2 -f mp2");
  EXPECT_EQ(Open(U16(mp2))->state, kAudioStateFormatDefaulted);
  EXPECT_TRUE(IsMpegLayer12File(U16(mp2).c_str()));
  EXPECT_FALSE(IsMpegLayer12File(folder.Path("junk.mp3").c_str()));
}

// A lame file whose LAME tag is rewritten to delay 576 and padding 1200.
TEST(MpegAudioReader, LameTagGivesTheGaplessLengthAndStart) {
  REQUIRE_TOOL("lame");
  REQUIRE_TOOL("mpg123");
  ScratchFolder folder;
  std::string bytes = ReadWholeFile(Mp3Fixture(kEncoded[0]));
  size_t xing = bytes.find("Info");
  if (xing == std::string::npos) xing = bytes.find("Xing");
  ASSERT_NE(xing, std::string::npos);
  ASSERT_EQ(bytes.substr(xing + 120, 4), "LAME");
  // An ID3v2 tag in front, then delay 576 (0x240) and padding 1200 (0x4B0).
  bytes[xing + 141] = 0x24, bytes[xing + 142] = 0x04, bytes[xing + 143] = static_cast<char>(0xB0);
  std::string id3 = std::string("ID3\x04\x00\x00\x00\x00\x01\x00", 10) + std::string(128, '\0');
  WriteBytes(folder.Native("t.mp3"), id3 + bytes);
  uint32_t frames = uint32_t(uint8_t(bytes[xing + 8])) << 24 | uint32_t(uint8_t(bytes[xing + 9])) << 16 |
                    uint32_t(uint8_t(bytes[xing + 10])) << 8 | uint8_t(bytes[xing + 11]);
  LAudioSourceRef s = Open(folder.Path("t.mp3"));
  ASSERT_EQ(s->state, kAudioStateUsable);
  // The tag frame is not decoded: the count is of the frames after it.
  EXPECT_EQ(s->GetLength(), int64_t{frames} * 1152 - 1776);
  // Sample 0 is the decoder's output sample 576 + 529.
  bool ok = false;
  std::vector<float> raw = Floats(RunCommand("mpg123 -q --no-gapless -e f32 -s '" + folder.Native("t.mp3") + "'", &ok));
  ASSERT_TRUE(ok);
  std::vector<float> ours = ReadFrames(s.get(), 4000);
  for (size_t i = 0; i < ours.size(); ++i) ASSERT_NEAR(ours[i], raw[i + 1105 * 2], 1.0 / 16384) << i;
}

TEST(MpegAudioReader, AFileCutInsideAFrameEndsAtTheLastWholeFrame) {
  REQUIRE_TOOL("lame");
  ScratchFolder folder;
  std::string bytes = ReadWholeFile(Mp3Fixture(kEncoded[0]));
  WriteBytes(folder.Native("cut.mp3"), bytes.substr(0, bytes.size() - 200));
  LAudioSourceRef s = Open(folder.Path("cut.mp3"));
  ASSERT_EQ(s->state, kAudioStateUsable);
  int64_t announced = s->GetLength();
  std::vector<float> all = ReadToEnd(s.get(), 4096);
  EXPECT_LT(s->GetLength(), announced);
  ASSERT_LE(s->GetLength() * 2, static_cast<int64_t>(all.size()));
  // Reading on past the new end gives zeros.
  std::vector<float> after = ReadFrames(s.get(), 3000);
  EXPECT_TRUE(std::all_of(after.begin(), after.end(), [](float v) { return v == 0.0f; }));
  // The frames before the cut are those of the whole file.
  LAudioSourceRef whole = Open(U16(Mp3Fixture(kEncoded[0])));
  std::vector<float> full = ReadFrames(whole.get(), s->GetLength() - 2000);
  EXPECT_TRUE(std::equal(full.begin(), full.end(), all.begin()));
}

TEST(MpegAudioReader, SeekBeforeTheStartGivesZerosThenTheStart) {
  REQUIRE_TOOL("lame");
  LAudioSourceRef s = Open(U16(Mp3Fixture(kEncoded[2])));
  std::vector<float> start = ReadFrames(s.get(), 1000);
  s->Seek(-1000);
  EXPECT_EQ(s->GetPosition(), -1000);
  std::vector<float> got = ReadFrames(s.get(), 2000);
  EXPECT_TRUE(std::all_of(got.begin(), got.begin() + 1000, [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(std::equal(start.begin(), start.end(), got.begin() + 1000));
}

}  // namespace

namespace {

// A first frame carrying a tag at `at` (after the side information).
std::string TagFrame(int mode, size_t at, const std::string& tag) {
  std::string frame = Silence(1, mode);
  frame.replace(at, tag.size(), tag);
  return frame;
}

TEST(MpegAudioReader, TagCountsAreTestedAndLengthsClamped) {
  ScratchFolder folder;
  auto be32 = [](uint32_t v) {
    return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                       static_cast<char>(v)};
  };
  struct {
    const char* name;
    std::string first;
    int64_t length;
  } cases[] = {
      // VBRI with its count: taken; an implausible count (it would size an
      // index of 2^31 frames) falls back to the estimate, which counts the
      // tag's frame too (its side information is not empty).
      {"vbri", TagFrame(0, 36, "VBRI" + std::string(10, '\0') + be32(20)), 20 * 1152},
      {"vbri huge", TagFrame(0, 36, "VBRI" + std::string(10, '\0') + be32(0x7FFFFFFF)), 21 * 1152},
      // Xing with frames flag and a count of 20.
      {"xing", TagFrame(3, 21, "Xing" + be32(1) + be32(20)), 20 * 1152},
      // A LAME tag whose delay and padding exceed the audio: length 0.
      {"lame", TagFrame(3, 21, "Info" + be32(0) + std::string(112, '\0') + "LAME" + std::string(17, '\0') +
                                    "\xFF\xFF\xFF"),
       0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The LAME case has two frames of audio only.
    WriteBytes(folder.Native("t.mp3"), c.first + Silence(c.length ? 20 : 2, c.name[0] == 'v' ? 0 : 3));
    LAudioSourceRef s = Open(folder.Path("t.mp3"));
    ASSERT_EQ(s->state, kAudioStateUsable);
    EXPECT_EQ(s->GetLength(), c.length);
  }
}

}  // namespace

namespace {

// A seek decodes at most the 23 frames of pre-roll and the target's frame:
// headers alone carry it the rest of the way.
TEST(MpegAudioReader, ASeekCostsAtMost24FrameDecodes) {
  REQUIRE_TOOL("lame");
  for (const Encoded& e : {kEncoded[0], kEncoded[1], kEncoded[4]}) {
    SCOPED_TRACE(e.name);
    LAudioSourceRef s = Open(U16(Mp3Fixture(e)));
    auto* m = static_cast<LMpegAudioFileSource*>(s.get());
    const int64_t length = s->GetLength();
    for (int64_t target : {length - 5000, length / 2, int64_t{70000}, length / 3}) {
      int64_t before = m->FramesDecoded();
      s->Seek(target);
      EXPECT_LE(m->FramesDecoded() - before, 24) << target;
    }
  }
}

}  // namespace

namespace {

// Without its Xing frame a VBR file's length is estimated from the first 50
// frames and settles on the frames there are as reading reaches them.
TEST(MpegAudioReader, AVbrLengthWithoutATagIsEstimatedThenExact) {
  REQUIRE_TOOL("lame");
  REQUIRE_TOOL("ffmpeg");
  ScratchFolder folder;
  std::string bytes = ReadWholeFile(Mp3Fixture(kEncoded[1]));
  size_t xing = bytes.find("Xing");
  ASSERT_NE(xing, std::string::npos);
  size_t second = bytes.find("\xFF\xFB", xing);  // the frame after the tag's
  ASSERT_NE(second, std::string::npos);
  WriteBytes(folder.Native("untagged.mp3"), bytes.substr(second));
  bool ok = false;
  std::string decoded =
      RunCommand("ffmpeg -nostdin -loglevel error -i '" + folder.Native("untagged.mp3") + "' -f f32le -", &ok);
  ASSERT_TRUE(ok);
  const int64_t frames = static_cast<int64_t>(decoded.size() / 8);
  LAudioSourceRef s = Open(folder.Path("untagged.mp3"));
  ASSERT_EQ(s->state, kAudioStateUsable);
  EXPECT_TRUE(static_cast<LMpegAudioFileSource*>(s.get())->IsVbr());
  EXPECT_NEAR(static_cast<double>(s->GetLength()), static_cast<double>(frames), frames * 0.1);
  ReadToEnd(s.get(), 4096);
  EXPECT_EQ(s->GetLength(), frames);
}

}  // namespace

namespace {

// The music generator's results are scanned whole when opened: a VBR
// stream without its tag has its exact length at once.
TEST(MpegAudioReader, AFullScanGivesTheExactLengthAtOnce) {
  REQUIRE_TOOL("lame");
  ScratchFolder folder;
  std::string bytes = ReadWholeFile(Mp3Fixture(kEncoded[1]));
  size_t second = bytes.find("\xFF\xFB", bytes.find("Xing"));
  ASSERT_NE(second, std::string::npos);
  WriteBytes(folder.Native("generated.mp3"), bytes.substr(second));
  LAudioSourceRef streamed = Open(folder.Path("generated.mp3"));
  ReadToEnd(streamed.get(), 4096);
  LAudioSourceRef scanned;
  LoadMusicGeneratorResult(&scanned, folder.Path("generated.mp3").c_str());
  ASSERT_EQ(scanned->state, kAudioStateUsable);
  EXPECT_EQ(scanned->GetLength(), streamed->GetLength());
}

}  // namespace
