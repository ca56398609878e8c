// The Equalizer's and Surround Sound's own records: their parameter strings
// both ways, the default band centres, the capped counts, and the streams
// the surround mix builds over a clip's channels.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../MemoryStreams.h"
#include "ScratchFolder.h"
#include "audio/WavWriter.h"
#include "audio/effects/EqualizerText.h"
#include "audio/effects/SurroundSound.h"
#include "base/text/Strings.h"

namespace {

// These tests check two settings records that are saved as key=value strings and that also build
// audio streams. Read fills a record from its string, Write produces the string again, and
// BuildNode wraps an input source according to the record. The text tests fix which keys are
// written or left out and how missing or oversized counts are treated, since saved strings depend
// on it. The surround tests then follow samples from the clip's channels to the output channels,
// once in memory and once through a WAV file measured by ffmpeg.
std::string Text(const LEqualizerSettings& eq) {
  LStringA out;
  eq.Write(&out);
  return out.c_str();
}

TEST(EqualizerText, NewWritesTwoFlatPointsAndTenBandsCentreOnOctaves) {
  LEqualizerSettings eq;
  // Frequencies are written in thousandths of a hertz, so the two points stand at 10 Hz and 20
  // kHz.
  EXPECT_EQ(Text(eq), "iPresetIndex=0&iDisplayIndex=0&nPoints=2&Point0X=10000&Point0Y=0&Point1X=20000000&Point1Y=0");
  const int want[10] = {30, 60, 120, 240, 480, 960, 1920, 3840, 7680, 15360};
  // Each of the ten centres is twice the one before: 30 doubled nine times is 15360.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(DefaultBandCentre(10, i), want[i]) << i;
  // Counts outside the supported range, such as 0 and 21, give 0 instead of a frequency.
  EXPECT_EQ(DefaultBandCentre(0, 0), 0);
  EXPECT_EQ(DefaultBandCentre(21, 0), 0);
}

TEST(EqualizerText, SlidersWriteOnlyWhatDiffersAndReadDefaults) {
  LEqualizerSettings eq;
  eq.Read("iDisplayIndex=1&nSliders=10");
  EXPECT_EQ(eq.points.parametric, 1);
  EXPECT_EQ(Text(eq), "iPresetIndex=0&iDisplayIndex=1&nSliders=10");
  eq.points.bands[2].gain = -6;
  eq.points.bands[3].sharpness = 2.7f;
  eq.points.bands[4].center = 500;
  // The band's index is part of the key. The sharpness of 2.7 loses its fraction and is written as
  // 2, so a round trip does not keep it.
  EXPECT_EQ(Text(eq), "iPresetIndex=0&iDisplayIndex=1&nSliders=10&Depth2=-6&fQ3=2&Feq4=500");

  LEqualizerSettings twenty;
  // The display index alone selects the twenty bands and fills them with defaults; no nSliders key
  // is needed.
  twenty.Read("iDisplayIndex=3");
  EXPECT_EQ(twenty.points.bandCount, 20);
  EXPECT_EQ(twenty.points.bands[19].center, DefaultBandCentre(20, 19));
  EXPECT_EQ(twenty.points.bands[19].sharpness, 5.0f);
  // Reading the curve leaves the bands alone.
  twenty.Read("iDisplayIndex=0&nPoints=1&Point0X=1234567&Point0Y=-3000");
  EXPECT_EQ(twenty.points.bands[19].center, DefaultBandCentre(20, 19));
  EXPECT_FLOAT_EQ(twenty.points.values[0].frequency, 1234.567f);
  // Levels use the same scale as frequencies, so -3000 stands for -3 dB.
  EXPECT_FLOAT_EQ(twenty.points.values[0].level, -3.0f);
}

TEST(EqualizerText, CountsBeyondTheListsAreKeptButBringNothing) {
  LEqualizerSettings eq;
  eq.points.values[0].frequency = 1234.5678f;
  // The product 1234567.8 is cut, not rounded, on its way to an integer.
  EXPECT_NE(Text(eq).find("Point0X=1234567&"), std::string::npos);
  // The list holds 64 points, so 65 is the first count too many. It survives the round trip, but
  // no point is written with it.
  eq.Read("nPoints=65&Point0X=5000");
  EXPECT_EQ(eq.points.count, 65u);
  EXPECT_EQ(Text(eq), "iPresetIndex=0&iDisplayIndex=0&nPoints=65");
  // The curve of such a list stays within the arrays.
  LAudioSourceRef in(MakeSampleSource(44100, 1, std::vector<float>(10000, 0.25f)));
  LAudioSourceRef out;
  eq.BuildNode(&out, in);
  EXPECT_EQ(out->channels, 1);
}

std::string Text(const LSurroundSettings& s) {
  LStringA out;
  s.Write(&out);
  return out.c_str();
}

TEST(SurroundSound, TextRoundTripsWithDefaultsForMissingKeys) {
  LSurroundSettings s;
  EXPECT_EQ(Text(s), "");
  s.speakers.resize(2);
  s.speakers[1].lfe = 1;
  s.speakers[1].posx = -0.5;
  s.sources.resize(1);
  s.sources[0].selected = 1;
  s.sources[0].channelAssign = 3;
  // The name contains the string's own separators and its escape sign, so it survives only if
  // Write escapes them and Read undoes it.
  std::u16string name = u"a&b=c%d.wav";
  std::copy(name.begin(), name.end(), s.sources[0].fileName);
  const std::string text = Text(s);
  // Searching backwards from position 0 makes this a test of the prefix. Speaker 0 has no
  // bLFEChannel key because its flag is 0, whereas its zero positions are written.
  EXPECT_EQ(text.rfind("nSpeaks=2&dWeight0=1.000000&posx0=0.000000&posy0=0.000000&bLFEChannel1=1&", 0), 0u) << text;
  LSurroundSettings back;
  back.Read(text.c_str());
  EXPECT_TRUE(back.Equals(s));
  EXPECT_EQ(std::u16string(back.sources[0].fileName), name);

  LSurroundSettings missing;
  missing.Read("nSpeaks=1");
  ASSERT_EQ(missing.speakers.size(), 1u);
  // The default for a missing key differs from that of a new speaker, so Write has to spell out a
  // position of zero; leaving it out would move the speaker to 1.0 when read.
  EXPECT_EQ(missing.speakers[0].posx, 1.0);  // a new speaker has 0
  // The first nSource must directly follow a separator. If the key were absent, the two sides
  // would differ and the check would fail.
  EXPECT_EQ(text.find("nSource"), text.find("&nSource") + 1);
}

TEST(SurroundSound, HugeCountsAreRefusedAndKeepTheLists) {
  LSurroundSettings s;
  s.speakers.resize(2);
  s.Read("nSpeaks=2000000000&nSource=2000000000");
  // A refused count leaves the two existing speakers in place; it neither clears the list nor cuts
  // the number down to a limit.
  EXPECT_EQ(s.speakers.size(), 2u);
  EXPECT_TRUE(s.sources.empty());
  s.Read("nSpeaks=255&nSource=127");
  EXPECT_EQ(s.speakers.size(), 255u);
  EXPECT_EQ(s.sources.size(), 127u);
}

TEST(SurroundSound, NoSpeakersOrNoSourcesGiveTheInput) {
  LAudioSourceRef in(MakeSampleSource(44100, 2, std::vector<float>(200, 0.5f)));
  LSurroundSettings s;
  s.speakers.resize(2);
  LAudioSourceRef out;
  s.BuildNode(&out, in);
  // With speakers but no sources, or the reverse, there is nothing to mix, and the same source
  // object is returned.
  EXPECT_EQ(out.get(), in.get());
  LSurroundSettings t;
  t.sources.resize(1);
  t.BuildNode(&out, in);
  EXPECT_EQ(out.get(), in.get());
}

TEST(SurroundSound, BoundSourcesCarryTheClipChannelsOntoTheirSpeakers) {
  // Left 0.25, right -0.5 onto channels 0 and 1 of 5.1; a third source bound
  // to channel 3 brings its own stream.
  LAudioSourceRef in(new LFunctionSource(44100, 2, 20000, [](int64_t, int c) { return c ? -0.5f : 0.25f; }));
  LSurroundSettings s;
  s.speakers.resize(6);
  s.sources.resize(3);
  for (int j = 0; j < 3; ++j) s.sources[j].selected = 1;
  s.sources[0].channelAssign = 0;
  s.sources[1].channelAssign = 1;
  s.sources[2].channelAssign = 3;
  // This stream is 10000 frames longer than the clip, and the mix must last as long as its longest
  // part.
  s.sources[2].stream = LAudioSourceRef(new LFunctionSource(44100, 1, 30000, [](int64_t, int) { return 0.125f; }));
  LAudioSourceRef out;
  s.BuildNode(&out, in);
  ASSERT_EQ(out->channels, 6);
  EXPECT_EQ(out->GetLength(), 30000);
  // Pieces of 777 frames do not divide 20000, so the reads end at uneven places and the last one
  // is short.
  std::vector<float> got = ReadAll(out.get(), 20000, 777);
  for (int64_t t : {int64_t(0), int64_t(9999), int64_t(19999)}) {
    // The constants are exact in binary and pass at unity gain, so the comparison can be exact.
    const float want[6] = {0.25f, -0.5f, 0.0f, 0.125f, 0.0f, 0.0f};
    for (int c = 0; c < 6; ++c) ASSERT_EQ(got[t * 6 + c], want[c]) << t << "," << c;
  }
}

TEST(SurroundSound, AStereoClipOnFivePointOneWritesSixChannelsWithLeftAndRightInPlace) {
  // ffmpeg makes the clip (left 440 Hz at 0.5, right 1 kHz at 0.25), our
  // writer writes the surround mix, ffprobe counts the channels and astats
  // measures each.
  ScratchFolder scratch;
  const std::string clip = scratch.Native("clip.f32"), mix = scratch.Native("mix.wav"),
                    report = scratch.Native("report.txt");
  ASSERT_EQ(std::system(("ffmpeg -hide_banner -nostdin -loglevel error -y -f lavfi -i "
                         "'aevalsrc=0.5*sin(440*2*PI*t)|0.25*sin(1000*2*PI*t):s=48000:d=1' -f f32le -c:a pcm_f32le '" +
                         clip + "'")
                            .c_str()),
            0);
  std::ifstream in(clip, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<float> samples(bytes.size() / sizeof(float));
  // Copying the bytes into a float vector avoids reading the string's storage through a float
  // pointer.
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  LAudioSourceRef stereo(MakeSampleSource(48000, 2, samples));
  LSurroundSettings s;
  s.speakers.resize(6);
  s.sources.resize(2);
  for (int j = 0; j < 2; ++j) {
    s.sources[j].selected = 1;
    s.sources[j].channelAssign = j;
  }
  LAudioSourceRef out;
  s.BuildNode(&out, stereo);
  ASSERT_EQ(out->channels, 6);
  const int64_t frames = out->GetLength();
  ASSERT_EQ(frames, 48000);
  {
    // The writer lives only in this block, so the test's reference to it is gone before the tools
    // open the file.
    LAudioSinkRef writer;
    CreateFloatWavFileWriter(&writer, U16(mix).c_str(), 48000, 6);
    ASSERT_TRUE(writer);
    std::vector<float> all = ReadAll(out.get(), frames, 4096);
    writer->Write(all.data(), frames);
  }
  // The channel count goes first into a new report; astats writes to the error stream, which is
  // appended after it. The reading below relies on that order.
  ASSERT_EQ(std::system(("ffprobe -v error -show_entries stream=channels -of csv=p=0 '" + mix + "' > '" + report +
                         "' && ffmpeg -hide_banner -nostdin -i '" + mix + "' -af astats -f null - 2>> '" + report + "'")
                            .c_str()),
            0);
  std::ifstream lines(report);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "6");
  std::vector<std::string> rms;
  while (std::getline(lines, line)) {
    if (line.find("RMS level dB:") != std::string::npos) rms.push_back(line.substr(line.find(':') + 2));
  }
  ASSERT_EQ(rms.size(), 7u);  // six channels and the overall figure
  // A sine's RMS is its amplitude over the square root of two: 0.5 gives -9.03 dB and 0.25 gives
  // -15.05 dB.
  EXPECT_NEAR(std::stod(rms[0]), 20 * std::log10(0.5 / std::sqrt(2.0)), 0.05);
  EXPECT_NEAR(std::stod(rms[1]), 20 * std::log10(0.25 / std::sqrt(2.0)), 0.05);
  // Only samples of exactly zero measure as minus infinity, so even a faint leak into the unused
  // channels would show.
  for (int c = 2; c < 6; ++c) EXPECT_EQ(rms[c], "-inf") << c;
}

TEST(SurroundSound, AFreeSourceIsLoudestOnItsNearestSpeaker) {
  // The source stands on the first speaker and opposite the second. The third is a low-frequency
  // speaker with a weight of 0.5.
  LSurroundSourcePanner panner(1.0, 0.0, {{1.0, 0.0, 1.0, 0}, {-1.0, 0.0, 1.0, 0}, {0.0, 0.0, 0.5, 1}}, 0.0);
  std::vector<float> g = panner.Gains();
  EXPECT_GT(g[0], 0.9f);
  EXPECT_LT(g[1], 0.1f);
  // The squares of the two ordinary gains add up to one, which keeps the power constant. The
  // low-frequency speaker stays outside this sum and simply gets its weight.
  EXPECT_NEAR(g[0] * g[0] + g[1] * g[1], 1.0f, 1e-5);
  EXPECT_EQ(g[2], 0.5f);
}

}  // namespace
