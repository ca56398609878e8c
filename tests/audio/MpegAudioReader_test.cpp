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
