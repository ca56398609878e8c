// The small media operations other subsystems call: the packet move, the
// rotate-and-crop parameters, a media type's audio values and the path of
// a filter module's parameter map.
#include <string>

#include <gtest/gtest.h>

#include "frame/QuarterTurn.h"
#include "media/MediaHelpers.h"
#include "media/containers/MediaPacket.h"
#include "media/directshow/MediaType.h"

namespace {

// The source gets its own value in each field checked below, so a field the move forgets shows up.
// Ownership passes by pointer: the destination ends with the very address ReserveBuffer returned,
// not with a copy of the 16 bytes.
TEST(MediaHelpers, AMovedPacketHasOneOwner) {
  LMediaPacket source, destination;
  destination.ReserveBuffer(64);  // freed by the move (the leak check sees it)
  uint8_t* bytes = source.ReserveBuffer(16);
  // The data pointer is set apart from the buffer that owns the bytes. The move must carry both
  // over and clear both in the source.
  source.data = bytes;
  source.size = 16;
  source.pts = 900;
  source.timeBaseNum = 1;
  source.timeBaseDen = 90000;
  source.keyFrame = 1;
  MoveMediaPacket(destination, source);
  EXPECT_EQ(destination.buffer, bytes);
  EXPECT_EQ(destination.data, bytes);
  EXPECT_EQ(destination.size, 16);
  EXPECT_EQ(destination.capacity, 16);
  EXPECT_EQ(destination.pts, 900);
  EXPECT_EQ(destination.timeBaseDen, 90000);
  EXPECT_EQ(source.buffer, nullptr);
  EXPECT_EQ(source.data, nullptr);
  EXPECT_EQ(source.size, 0);
  EXPECT_EQ(source.pts, 900) << "the source keeps its stamps";
}

TEST(MediaHelpers, RotateCropParamsAreNormalised) {
  // Each pair is the angle passed in and the angle expected, folded into 0 to 359. For example,
  // -450 + 720 = 270 and 450 - 360 = 90, while a full turn becomes 0.
  const int32_t angles[][2] = {{-90, 270}, {450, 90}, {0, 0}, {360, 0}, {-450, 270}};
  for (const auto& a : angles) {
    LRotateCrop p;
    // Right and bottom are passed before left and top. They come back as 100 and 80, not 120 and
    // 90, so they are edges and not extents counted from left and top.
    InitRotateCropParams(&p, a[0], 100, 80, 20, 10);
    EXPECT_EQ(p.angle, a[1]) << a[0];
    EXPECT_EQ(p.left, 20);
    EXPECT_EQ(p.top, 10);
    EXPECT_EQ(p.right, 100);
    EXPECT_EQ(p.bottom, 80);
    EXPECT_EQ(p.lumaFill, 16);
    EXPECT_EQ(p.uFill, 128);
  }
}

TEST(MediaHelpers, AudioValuesNeedAWholeWaveFormat) {
  LMediaType t;
  t.major = LMediaMajor::kAudio;
  t.formatType = LMediaFormatType::kWaveFormatEx;
  t.wave.samplesPerSec = 48000;
  t.wave.channels = 2;
  t.wave.bitsPerSample = 24;
  t.formatBytes = 18;
  EXPECT_EQ(GetAudioSampleRate(t), 48000);
  EXPECT_EQ(GetAudioNumChannels(t), 2);
  EXPECT_EQ(GetAudioBitsPerSample(t), 24);
  // Two bytes short of the 18 of a whole format. The wave fields still hold 48000, 2 and 24, yet
  // the getters must fall back to 44100, 1 and 16.
  t.formatBytes = 16;
  EXPECT_EQ(GetAudioNumChannels(t), 1);
  EXPECT_EQ(GetAudioSampleRate(t), 44100);
  EXPECT_EQ(GetAudioBitsPerSample(t), 16);
  t.formatBytes = 18;
  // The size is whole again, so the major type alone now causes the fallback.
  t.major = LMediaMajor::kVideo;
  EXPECT_EQ(GetAudioNumChannels(t), 1);
}

TEST(MediaHelpers, ParamPathsRoundTripAndAreCut) {
  LParamMap map;
  char16_t path[260];
  GetParamPath(map, path);
  EXPECT_EQ(std::u16string(path), u"") << "no path";
  SetParamPath(&map, u"/home/ä/clip.avs");
  GetParamPath(map, path);
  EXPECT_EQ(std::u16string(path), u"/home/ä/clip.avs");
  SetParamString(&map, nullptr, "ignored");
  SetParamString(&map, "mode", "2");
  EXPECT_STREQ(map.Get("mode", ""), "2");
  // The path is stored under the plain key "path", where GetParamPath finds it. Of the 300
  // characters, 259 fit the 260-element array beside the terminator.
  SetParamString(&map, "path", std::string(300, 'x').c_str());
  GetParamPath(map, path);
  EXPECT_EQ(std::u16string(path).size(), 259u);
}

}  // namespace
