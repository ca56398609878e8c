// Opaque copies, greying, colour keying by layout and the placed rectangle
// copy.
#include "frame/OpaqueCopies.h"

#include <gtest/gtest.h>

#include <cstring>

#include "base/threads/SilentProgressSink.h"
#include "frame/ColorKeyKernels.h"
#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "frame/PlacedRectCopy.h"
#include "tests/frame/ImageTestSupport.h"

namespace {

// Runs the opaque copies, the grey conversion, the colour key kernels and the placed copy on tiny
// pictures of one repeated pixel, so that one or two compared pixels stand for the whole. The sink
// reports a cancel at its first poll, which shows what a stopped conversion leaves behind. Calls
// that return a number give 0 when done, 1 when cancelled and 2 when refused.
class LStopAtOnceSink final : public LSilentProgressSink {
 public:
  bool IsCancelled() override { return true; }
};

// The pixel pointer must lead to at least bpp bytes, given in the memory order of the format.
// Padding at the end of a row is not written.
void MakeFilled(LImageBuffer& b, int32_t format, int32_t w, int32_t h, const uint8_t* pixel, int bpp) {
  b.Allocate(MakeFormat(format, w, h));
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) std::memcpy(b.GetBits() + y * b.stride0 + x * bpp, pixel, bpp);
}

// Copying the bytes avoids reading a byte buffer through a 16-bit pointer; the value comes out in
// the machine's byte order.
uint16_t First16(LImageBuffer& b) {
  uint16_t v;
  std::memcpy(&v, b.GetBits(), 2);
  return v;
}

TEST(OpaqueCopies, ByLayout) {
  const uint8_t bgra[4] = {10, 20, 30, 0};
  LImageBuffer s, d;
  MakeFilled(s, kPixelBgra32, 3, 2, bgra, 4);
  d.SetFormat(s.Format());
  ASSERT_EQ(CopyOpaqueBgra32(d, s), 0);
  const uint8_t want[4] = {10, 20, 30, 255};
  // stride0 + 8 is the third pixel of the second row, the last one of the 3 x 2 picture. Its
  // colour is kept and its alpha goes from 0 to 255.
  EXPECT_EQ(0, std::memcmp(d.GetBits() + d.stride0 + 8, want, 4));

  const uint8_t px1555[2] = {0x34, 0x12};
  MakeFilled(s, kPixelArgb1555, 2, 2, px1555, 2);
  d.Reset();
  d.SetFormat(s.Format());
  ASSERT_EQ(CopyOpaqueRgb1555(d, s), 0);
  // The bytes 0x34, 0x12 read as 0x1234; setting the alpha bit, 0x8000, gives 0x9234.
  EXPECT_EQ(First16(d), 0x9234);

  // One column against the source's two: the sizes must match, and the zeroed pixels show that the
  // refusal comes before any write.
  LImageBuffer narrow;
  narrow.Allocate(MakeFormat(kPixelArgb1555, 1, 2));
  std::memset(narrow.GetBits(), 0, narrow.GetDataSize());
  EXPECT_EQ(CopyOpaqueRgb1555(narrow, s), 2);
  EXPECT_EQ(First16(narrow), 0) << "nothing written";
}

TEST(OpaqueCopies, Grey) {
  // The bytes are B, G, R, A, so the cases are red, green and white. White must stay at 255, and
  // the alpha of 9 must pass through unchanged.
  struct Case {
    uint8_t in[4];
    uint8_t grey;
  } cases[] = {{{0, 0, 255, 9}, 75}, {{0, 255, 0, 9}, 154}, {{255, 255, 255, 9}, 255}};
  for (const Case& c : cases) {
    LImageBuffer image;
    MakeFilled(image, kPixelBgra32, 2, 2, c.in, 4);
    ASSERT_EQ(ConvertToGreyBgra32(image), 0);
    const uint8_t want[4] = {c.grey, c.grey, c.grey, 9};
    EXPECT_EQ(0, std::memcmp(image.GetBits(), want, 4)) << int(c.grey);
  }
  LImageBuffer image;
  MakeFilled(image, kPixelBgra32, 2, 2, cases[0].in, 4);
  LStopAtOnceSink cancelled;
  EXPECT_EQ(ConvertToGreyBgra32WithProgress(image, cancelled), 1);
  // The red byte is still 255, so the cancel was noticed before the first pixel was converted; the
  // same picture can then be converted in full.
  EXPECT_EQ(image.GetBits()[2], 255) << "unchanged";
  LSilentProgressSink sink;
  EXPECT_EQ(ConvertToGreyBgra32WithProgress(image, sink), 0);
  EXPECT_EQ(image.GetBits()[2], 75);
}

// Keys out pure blue, lets red through, puts everything else into the soft
// band with alpha 100.
class LTestKey final : public LColorKey {
 public:
  // The source pixel arrives as B, G, R, A whatever the layout of the picture. The blue test comes
  // first, so a strong blue never reaches the soft band.
  void KeyPixel(const uint8_t s[4], uint8_t d[4]) const override {
    if (s[0] > 200 && s[1] < 50 && s[2] < 50) {
      std::memset(d, 0, 4);
    } else if (s[2] > 200) {
      std::memcpy(d, s, 4);
    } else {
      // Only alpha is written, as the smaller of the source's alpha and 100. The colour bytes keep
      // what the kernel put there beforehand, which is why the same green stays green in BGRA32
      // and turns black in RGBA32 below.
      d[3] = s[3] < 100 ? s[3] : 100;
    }
  }
};

TEST(ColorKey, KernelsByLayout) {
  const LTestKey key;
  struct Case {
    int32_t format;
    uint16_t in, want;
  } sixteen[] = {
      {kPixelRgb555, 0x801F, 0x8000},  // blue keyed out, bit 15 survives
      {kPixelRgb555, 0x7C00, 0x7C00},  // red through
      {kPixelArgb1555, 0x801F, 0x0000},  // blue keyed: alpha bit follows
      {kPixelArgb1555, 0x83E0, 0x0000},  // green in the soft band: black, alpha 100 -> bit 0
      {kPixelRgb565, 0xF800, 0xF800},
      {kPixelRgb565, 0x001F, 0x0000},
  };
  for (const Case& c : sixteen) {
    LImageBuffer image;
    // The 16-bit value is stored and read back in the machine's own byte order, so the expected
    // values hold on either kind of machine.
    MakeFilled(image, c.format, 2, 2, reinterpret_cast<const uint8_t*>(&c.in), 2);
    ASSERT_EQ(ApplyColorKey(key, image), 0);
    EXPECT_EQ(First16(image), c.want) << c.format << " " << std::hex << c.in;
  }
  const uint8_t green[4] = {0, 255, 0, 255};
  LImageBuffer bgra;
  MakeFilled(bgra, kPixelBgra32, 1, 1, green, 4);
  ApplyColorKeyBgra32(key, bgra);
  const uint8_t soft[4] = {0, 255, 0, 100};
  EXPECT_EQ(0, std::memcmp(bgra.GetBits(), soft, 4)) << "colour kept, alpha lowered";
  LImageBuffer rgba;
  MakeFilled(rgba, kPixelRgba32, 1, 1, green, 4);
  ApplyColorKeyRgba32(key, rgba);
  const uint8_t black[4] = {0, 0, 0, 100};
  EXPECT_EQ(0, std::memcmp(rgba.GetBits(), black, 4)) << "soft band comes back black";
  const uint8_t red24[3] = {0, 0, 255};
  LImageBuffer bgr;
  MakeFilled(bgr, kPixelBgr24, 1, 1, red24, 3);
  ApplyColorKeyBgr24(key, bgr);
  EXPECT_EQ(bgr.GetBits()[2], 255);
  // The BGR24 kernel refuses a picture of another format, here the RGBA32 one.
  EXPECT_EQ(ApplyColorKeyBgr24(key, rgba), 2);
}

TEST(PlacedRectCopy, ClipsToClipPlacementAndBothImages) {
  const uint8_t one[4] = {1, 1, 1, 1}, zero[4] = {0, 0, 0, 0};
  LImageBuffer target, source;
  MakeFilled(target, kPixelBgra32, 8, 8, zero, 4);
  MakeFilled(source, kPixelBgra32, 2, 2, one, 4);
  // A placement larger than the source: only the source's 2 x 2 are read.
  CopyPlacedImageRect(target, source, {3, 3, 9, 9}, {0, 0, 8, 8});
  // Copied pixels hold 1 in every byte and the rest hold 0, so the sum of the first bytes counts
  // the copied pixels: 2 x 2 = 4.
  int copied = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) copied += target.GetBits()[y * target.stride0 + x * 4];
  EXPECT_EQ(copied, 4);
  // Byte 12 of row 3 is pixel (3, 3), the top left corner of the placement.
  EXPECT_EQ(target.GetBits()[3 * target.stride0 + 12], 1);
  MakeFilled(target, kPixelBgra32, 8, 8, zero, 4);
  // The placement ends at 2 and the clip starts at 4, so they share no pixel.
  CopyPlacedImageRect(target, source, {0, 0, 2, 2}, {4, 4, 8, 8});
  EXPECT_EQ(target.GetBits()[0], 0) << "placement outside the clip copies nothing";
}

}  // namespace
