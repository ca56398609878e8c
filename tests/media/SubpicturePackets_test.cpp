// The subpicture packet source: the band between the settings' rows, each
// entry once and only when due, and clamped rows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/system/SettingsAccess.h"
#include "frame/PixelFormat.h"
#include "media/subpictures/SubpicturePacketSource.h"

namespace {

// Gives a packet source two bitmap subtitles and checks which rows reach the encoder and at what
// times. The wanted band sits in gStartY and gEndY, which ReadBand hands out as settings, while
// RecordingEncoder notes each call in gCoded instead of coding pixels. The fixture installs both
// hooks before a test creates its source and removes them afterwards.
int32_t gStartY = 0, gEndY = 0;
int32_t ReadBand(const char16_t* section, const char16_t* name, int32_t fallback) {
  std::u16string n(name);
  if (std::u16string(section) != u"VideoOutput") return fallback;
  return n == u"SubtitleStartY" ? gStartY : n == u"SubtitleEndY" ? gEndY : fallback;
}
bool ReadString(const char16_t*, const char16_t*, const char16_t* text, char16_t* out) {
  out[0] = 0;
  return false;
}
bool ReadBool(const char16_t*, const char16_t*, bool fallback) { return fallback; }
int32_t WriteString(const char16_t*, const char16_t*, const char16_t*) { return 0; }
int32_t WriteInt(const char16_t*, const char16_t*, int32_t) { return 0; }
const LSettingsFunctions kBandSettings = {ReadString, ReadBand, ReadBool, WriteString, WriteInt};

struct Coded {
  const uint8_t* pixels;
  int32_t x, y, width, height;
};
std::vector<Coded> gCoded;
// Stores the pixel pointer itself, so a test can compare addresses to see which row the band
// begins at. The returned 10 is the coded size and comes back as packet.size.
int64_t RecordingEncoder(uint8_t* out, uint64_t capacity, const uint8_t* pixels, int64_t, int32_t x, int32_t y,
                         int32_t width, int32_t height) {
  gCoded.push_back({pixels, x, y, width, height});
  out[0] = 0x42;
  return 10;
}

class SubpicturePackets : public testing::Test {
 protected:
  void SetUp() override {
    SetSettingsFunctions(&kBandSettings);
    SetSubpictureEncoderHook(&RecordingEncoder);
    gCoded.clear();
    bitmap.Allocate(LImageFormat(kPixelIndexed8, 720, 576));
    std::memset(bitmap.GetBits(), 0, bitmap.GetDataSize());
    LSubpictureTrack track;
    track.type = kSubtitleTrackBitmap;
    for (int i = 0; i < 2; ++i) {
      LSubpictureEntry entry;
      entry.startMs = 1000 * (i + 1);
      entry.durationMs = 500;
      entry.bitmap = &bitmap;
      track.entries.push_back(entry);
    }
    tracks.push_back(track);
  }
  void TearDown() override {
    SetSubpictureEncoderHook(nullptr);
    SetSettingsFunctions(nullptr);
  }
  // Both entries point at this one bitmap. It is declared before tracks and so destroyed after
  // them.
  LImageBuffer bitmap;
  std::vector<LSubpictureTrack> tracks;
};

TEST_F(SubpicturePackets, BandFromTheSettingsEachEntryOnceWhenDue) {
  gStartY = 400;
  gEndY = 480;
  // The list maps streams to tracks: stream 0 has none (-1), stream 1 takes track 0.
  LSubpicturePacketSource source(&tracks, {-1, 0}, 720, 576);
  ASSERT_FALSE(source.IsFailed());
  LMediaPacket packet;
  EXPECT_FALSE(source.ReadPacket(1, 999, packet));  // not due yet
  EXPECT_FALSE(source.ReadPacket(0, 5000, packet));  // a stream without subtitles
  ASSERT_TRUE(source.ReadPacket(1, 1000, packet));
  ASSERT_EQ(gCoded.size(), 1u);
  EXPECT_EQ(gCoded[0].y, 400);
  EXPECT_EQ(gCoded[0].width, 720);
  EXPECT_EQ(gCoded[0].height, 80);
  EXPECT_EQ(gCoded[0].pixels, bitmap.GetBits() + 400 * bitmap.stride0);
  EXPECT_EQ(packet.pts, 1000);
  EXPECT_EQ(packet.size, 10);
  EXPECT_FALSE(source.ReadPacket(1, 1500, packet));  // the next is not due
  // The second entry runs from 2000 to 2500, and a read right at its end still delivers it.
  ASSERT_TRUE(source.ReadPacket(1, 2500, packet));
  EXPECT_FALSE(source.ReadPacket(1, 9000, packet));  // both sent
  EXPECT_EQ(gCoded.size(), 2u);
}

TEST_F(SubpicturePackets, RowsOutsideTheFrameAreClamped) {
  gStartY = -20;
  gEndY = 9000;
  LSubpicturePacketSource source(&tracks, {0}, 720, 576);
  int32_t top = 0, bottom = 0;
  source.BandRows(&top, &bottom);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 576);
  gStartY = 600;
  // The same source gives new rows, so the settings are read at each call and not kept from
  // construction. Start 600 is cut to 576 and meets the end, which leaves 0 rows.
  source.BandRows(&top, &bottom);
  EXPECT_EQ(top, 576);
  EXPECT_EQ(bottom, 576);
  LMediaPacket packet;
  // The first entry is due at 1000, so it is the empty band that holds the packet back.
  EXPECT_FALSE(source.ReadPacket(0, 1000, packet));  // an empty band codes nothing
}

}  // namespace
