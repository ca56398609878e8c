#include "frame/PixelConversionTable.h"

#include <gtest/gtest.h>

#include "ConversionTestSupport.h"
#include "frame/ConvertPackedRgb.h"
#include "frame/ConvertRgbToYuv.h"
#include "frame/ConvertYuv.h"

using namespace conversion_test;

namespace {

// Reach of conversion through LImageBuffer::ConvertFrom, by source row and
// destination column: '=' copy, 'D' direct entry, 'B' two steps through
// BGRA32, '-' refused.
const char* const kReach[16] = {
    "=DDDDDD-D-DDD---",  // 0 BGRA32
    "D=DDDDD-B-DDD---",  // 1 BGR24
    "DD=DDDD-B-DDD---",  // 2 RGB565
    "DDD=DDD-B-DDD---",  // 3 ARGB1555
    "DDDD=DD-B-DDD---",  // 4 RGB555
    "DDDDD=D-B-DDD---",  // 5 RGBA32
    "DDDDDD=-B-DDD---",  // 6 RGB24
    "-------=--------",  // 7 32-bit with alpha
    "DBBBBBB-=-DDD---",  // 8 BGRX32
    "---------=DDD---",  // 9 RGBX32
    "DDDDDBB-B-=DB---",  // 10 YUY2
    "DDDDDBB-DDD=DD--",  // 11 I420 limited
    "DDDDDBB-B-BD=---",  // 12 I420 full
    "-----------D-=--",  // 13 NV12
    "--------------=-",  // 14 4-bit indexed
    "---------------=",  // 15 8-bit indexed
};

TEST(PixelConversionTable, EveryPairGetsTheVerdictOfTheTable) {
  for (int s = 0; s < 16; ++s) {
    LImageBuffer source;
    Allocate(source, s, 6, 4);
    FillRandom(source, static_cast<uint32_t>(s));
    for (int d = 0; d < 16; ++d) {
      SCOPED_TRACE(testing::Message() << "source " << s << " destination " << d);
      char verdict = kReach[s][d];
      PixelConverter cell = FindPixelConverter(s, d);
      EXPECT_EQ(cell != nullptr, verdict == '=' || verdict == 'D');
      EXPECT_EQ(PixelConverterTable[s * 16 + d], cell);

      LImageBuffer destination;
      Allocate(destination, d, 6, 4);
      bool converted = destination.ConvertFrom(source);
      EXPECT_EQ(converted, verdict != '-');
      if (!converted) continue;
      EXPECT_EQ(destination.format, d);
      if (verdict == '=') {
        EXPECT_EQ(PictureBytes(destination), PictureBytes(source));
      }
      if (verdict == 'B') {
        // The same bytes as the two cells called one after the other.
        LImageBuffer bgra, expected;
        Allocate(bgra, kPixelBgra32, 6, 4);
        Allocate(expected, d, 6, 4);
        ASSERT_TRUE(FindPixelConverter(s, kPixelBgra32)(bgra, source));
        ASSERT_TRUE(FindPixelConverter(kPixelBgra32, d)(expected, bgra));
        EXPECT_EQ(PictureBytes(destination), PictureBytes(expected));
      }
    }
  }
}

TEST(PixelConversionTable, CodesOutsideTheTableHaveNoCell) {
  EXPECT_EQ(FindPixelConverter(-1, 0), nullptr);
  EXPECT_EQ(FindPixelConverter(0, 16), nullptr);
  EXPECT_EQ(FindPixelConverter(16, 16), nullptr);
}

TEST(ConvertFrom, RefusesMissingOrMismatchedImages) {
  LImageBuffer source, destination, empty;
  Allocate(source, kPixelBgra32, 4, 4);
  Allocate(destination, kPixelBgr24, 4, 3);
  EXPECT_FALSE(destination.ConvertFrom(source));  // heights differ
  EXPECT_FALSE(destination.ConvertFrom(empty));   // no store
  LImageBuffer none;  // format -1
  EXPECT_FALSE(none.ConvertFrom(source));
}

TEST(ConvertFrom, GivesADestinationWithoutMemoryItsOwn) {
  LImageBuffer source;
  Allocate(source, kPixelRgb24, 5, 3);
  FillRandom(source, 7);
  LImageBuffer destination;
  LImageFormat f;
  f.Set(kPixelBgr24, 5, 3);
  destination.SetFormat(f);
  ASSERT_EQ(destination.store, nullptr);
  ASSERT_TRUE(destination.ConvertFrom(source));
  std::vector<uint8_t> in = PictureBytes(source), out = PictureBytes(destination);
  for (size_t i = 0; i < in.size(); i += 3) {
    EXPECT_EQ(out[i], in[i + 2]);
    EXPECT_EQ(out[i + 2], in[i]);
  }
}

TEST(ConvertFrom, BgrxSourcesReachPackedFormatsThroughOpaqueBgra) {
  LImageBuffer source, destination;
  Allocate(source, kPixelBgrx32, 3, 1);
  uint8_t* p = Pixel(source, 0, 0);
  const uint8_t bytes[12] = {255, 255, 255, 0, 0, 0, 0, 0, 8, 16, 24, 7};
  std::memcpy(p, bytes, 12);
  Allocate(destination, kPixelArgb1555, 3, 1);
  ASSERT_TRUE(destination.ConvertFrom(source));
  const uint8_t* out = Pixel(destination, 0, 0);
  for (int x = 0; x < 3; ++x) EXPECT_EQ(out[2 * x + 1] & 0x80, 0x80) << x;  // the opaque bit, whatever byte 3 held
}

TEST(ConvertFrom, RgbxReachesOnlyTheYuvFormats) {
  LImageBuffer source;
  Allocate(source, kPixelRgbx32, 4, 2);
  for (int d : {kPixelBgra32, kPixelBgr24, kPixelRgb565, kPixelRgba32, kPixelBgrx32}) {
    LImageBuffer destination;
    Allocate(destination, d, 4, 2);
    EXPECT_FALSE(destination.ConvertFrom(source)) << d;
  }
  for (int d : {kPixelYuy2, kPixelI420, kPixelI420Full}) {
    LImageBuffer destination;
    Allocate(destination, d, 4, 2);
    EXPECT_TRUE(destination.ConvertFrom(source)) << d;
  }
}

TEST(ConvertFrom, ARefusingDirectEntryIsFinal) {
  // An odd-width YUY2 destination over outside memory whose rows hold no
  // whole last group: the direct I420 -> YUY2 entry refuses and nothing else
  // is tried, so the memory stays as it was.
  LImageBuffer source;
  Allocate(source, kPixelI420, 3, 2);
  FillRandom(source, 3);
  std::vector<uint8_t> memory(12, 0xAB);
  LImageBuffer destination;
  WrapTightYuy2(destination, memory, 3, 2);
  ASSERT_TRUE(destination.IsValid());
  EXPECT_FALSE(destination.ConvertFrom(source));
  EXPECT_EQ(memory, std::vector<uint8_t>(12, 0xAB));
}

}  // namespace

// Entries called directly with images of unequal size refuse before writing.
TEST(PixelConverterEntries, RefuseUnequalSizesWithoutWriting) {
  const int pairs[][2] = {{kPixelBgra32, kPixelBgr24}, {kPixelRgb565, kPixelArgb1555}, {kPixelRgb24, kPixelYuy2},
                          {kPixelBgr24, kPixelI420},   {kPixelRgba32, kPixelI420Full}, {kPixelBgra32, kPixelRgba32}};
  for (const auto& pair : pairs) {
    LImageBuffer source, destination;
    Allocate(source, pair[0], 4, 4);
    Allocate(destination, pair[1], 4, 2);
    FillRandom(destination, 9);
    std::vector<uint8_t> before = PictureBytes(destination);
    EXPECT_FALSE(FindPixelConverter(pair[0], pair[1])(destination, source)) << pair[0] << " " << pair[1];
    EXPECT_EQ(PictureBytes(destination), before);
  }
}

// An entry handed a pair of other pixel sizes than its own refuses instead
// of walking rows it would over-read or over-write.
TEST(PixelConverterEntries, RefuseFormatsOtherThanTheirOwn) {
  LImageBuffer source, destination;
  Allocate(source, kPixelBgr24, 4, 2);
  Allocate(destination, kPixelBgr24, 4, 2);
  EXPECT_FALSE((ConvertPackedRgb<kPixelBgra32, kPixelRgb24>(destination, source)));
  EXPECT_FALSE(ConvertBgr24ToBgra32(destination, source));
  LImageBuffer rgb565, yuy2, i420;
  Allocate(rgb565, kPixelRgb565, 4, 2);
  Allocate(yuy2, kPixelYuy2, 4, 2);
  Allocate(i420, kPixelI420, 4, 2);
  EXPECT_FALSE(FindPixelConverter(kPixelYuy2, kPixelBgra32)(rgb565, yuy2));
  EXPECT_FALSE(FindPixelConverter(kPixelI420, kPixelBgr24)(rgb565, i420));
  EXPECT_FALSE(FindPixelConverter(kPixelI420, kPixelBgra32)(rgb565, i420));
}
