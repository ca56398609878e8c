// The tonal look and the vintage tone over every packed layout.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/threads/SilentProgressSink.h"
#include "effects/kernels/TonalLook.h"
#include "frame/ImageBuffer.h"
#include "frame/ImageRowSpan.h"
#include "frame/PixelFormat.h"

namespace {

// Cancels from its n-th cancel test on (0: never).
class CountingSink : public LSilentProgressSink {
 public:
  explicit CountingSink(int32_t cancelAt = 0) : cancelAt_(cancelAt) {}
  // With cancelAt 0 the first condition fails and nothing is counted. Otherwise the n-th call and
  // all later ones report cancel, so 1 cancels at the first test.
  bool IsCancelled() override { return cancelAt_ > 0 && ++tests_ >= cancelAt_; }

 private:
  int32_t cancelAt_, tests_ = 0;
};

void Fill(LImageBuffer& image, int32_t format, int32_t w, int32_t h, const std::vector<uint8_t>& bytes) {
  image.Allocate(LImageFormat(format, w, h));
  LImageRowSpan span;
  GetImageRowSpanForWrite(span, image, 0);
  // The row length comes from the data: 16 bytes over 2 rows give 8 a row. The bytes must
  // therefore be packed and split evenly into h rows; any padding in the image is not filled.
  const size_t row = bytes.size() / h;
  for (size_t y = 0; span.IsValid(); span.Next(), ++y) std::memcpy(span.current, bytes.data() + y * row, row);
}

std::vector<uint8_t> Bytes(const LImageBuffer& image) {
  std::vector<uint8_t> out;
  LImageRowSpan span;
  GetImageRowSpan(span, image, 0);
  // The pixel size depends on the numeric order of the format codes: the two 24-bit formats take 3
  // bytes, codes from 2 up to kPixelRgb555 take 2, and the rest take 4. A format added inside that
  // range would be read as 16-bit.
  const size_t row = static_cast<size_t>(image.width) * (image.format == kPixelBgr24 || image.format == kPixelRgb24 ? 3
                                                          : image.format <= kPixelRgb555 && image.format >= 2 ? 2
                                                                                                               : 4);
  for (; span.IsValid(); span.Next()) out.insert(out.end(), span.current, span.current + row);
  return out;
}

LTonalLookSettings Identity(uint8_t overlay = 0) {
  LTonalLookSettings s;
  s.overlayStrength = overlay;
  // Identity tables leave the curve step without effect, yet the look still changes the picture,
  // because the shift of saturation and lightness runs after it.
  for (int i = 0; i < 256; ++i) s.red[i] = s.green[i] = s.blue[i] = static_cast<uint8_t>(i);
  return s;
}

TEST(TonalLook, GreyLightensAndRedKeepsItsHue) {
  LImageBuffer image;
  // Three pixels in B, G, R, fourth byte order: a grey, pure red and a blue. The fourth bytes 7
  // and 9 are odd values, so that overwriting them with 255 would show.
  Fill(image, kPixelBgra32, 3, 1, {100, 100, 100, 7, 0, 0, 255, 9, 200, 40, 10, 255});
  CountingSink sink;
  ASSERT_EQ(ApplyTonalLook(sink, image, Identity()), 0);
  const std::vector<uint8_t> out = Bytes(image);
  // Grey: hue and saturation 0, lightness + 0.018 (about 4.6 levels).
  EXPECT_EQ(out[0], out[1]);
  EXPECT_EQ(out[1], out[2]);
  // 100 + 0.018 * 255 = 104.6, with one level allowed for rounding on the way through hue,
  // saturation and lightness.
  EXPECT_NEAR(out[0], 105, 1);
  EXPECT_EQ(out[3], 7);  // the fourth byte is never changed
  // Pure red: still pure red hue, a little less saturated and lighter.
  EXPECT_EQ(out[4], out[5]);
  EXPECT_GT(out[6], out[4]);
  EXPECT_EQ(out[7], 9);
  // A blue: less saturated than it was.
  EXPECT_LT(out[8] - out[10], 200 - 10);
}

TEST(TonalLook, EveryLayoutGivesBgraColours) {
  const std::vector<uint8_t> bgra = {10, 80, 200, 255, 250, 128, 3, 255, 60, 60, 61, 255, 0, 255, 0, 255};
  LTonalLookSettings s = Identity(180);
  // Only the red table is inverted, so a layout that mixes up red and blue gives visibly different
  // colours. The overlay strength of 180 brings the overlay step into the comparison as well.
  for (int i = 0; i < 256; ++i) s.red[i] = static_cast<uint8_t>(255 - i);
  LImageBuffer reference;
  Fill(reference, kPixelBgra32, 2, 2, bgra);
  CountingSink sink;
  ASSERT_EQ(ApplyTonalLook(sink, reference, s), 0);
  const std::vector<uint8_t> want = Bytes(reference);

  // r, g and b are the byte positions of the colours within a pixel of that layout, and bytes is
  // the pixel's size.
  struct Case {
    int32_t format;
    int32_t r, g, b, bytes;
  } cases[] = {{kPixelRgba32, 0, 1, 2, 4}, {kPixelBgrx32, 2, 1, 0, 4}, {kPixelBgr24, 2, 1, 0, 3}, {kPixelRgb24, 0, 1, 2, 3}};
  for (const Case& c : cases) {
    std::vector<uint8_t> in;
    for (size_t i = 0; i < bgra.size(); i += 4) {
      // The fourth byte is 255 as in the reference. For the 24-bit layouts only the first three
      // bytes are passed on.
      uint8_t p[4] = {0, 0, 0, 255};
      p[c.r] = bgra[i + 2], p[c.g] = bgra[i + 1], p[c.b] = bgra[i];
      in.insert(in.end(), p, p + c.bytes);
    }
    LImageBuffer image;
    Fill(image, c.format, 2, 2, in);
    ASSERT_EQ(ApplyTonalLook(sink, image, s), 0) << c.format;
    const std::vector<uint8_t> got = Bytes(image);
    // Two indices walk the same pixels: i in steps of 4 through the BGRA reference, j in steps of
    // the layout's own pixel size. Equality is exact, so every layout must round in the same way
    // as BGRA.
    for (size_t i = 0, j = 0; i < want.size(); i += 4, j += c.bytes) {
      EXPECT_EQ(got[j + c.r], want[i + 2]) << c.format << " pixel " << i / 4;
      EXPECT_EQ(got[j + c.g], want[i + 1]) << c.format << " pixel " << i / 4;
      EXPECT_EQ(got[j + c.b], want[i]) << c.format << " pixel " << i / 4;
    }
  }
}

TEST(TonalLook, SixteenBitLayoutsKeepTheirTopBitAndOthersAreRefused) {
  LImageBuffer image;
  // ARGB1555: white with the alpha bit, black without it.
  Fill(image, kPixelArgb1555, 2, 1, {0xFF, 0xFF, 0x00, 0x00});
  CountingSink sink;
  ASSERT_EQ(ApplyTonalLook(sink, image, Identity()), 0);
  const std::vector<uint8_t> out = Bytes(image);
  // Pixels are stored low byte first, so the top bits of the two pixels are bit 7 of bytes 1 and
  // 3. One must stay set and the other clear, although the colours around them change.
  EXPECT_EQ(out[1] & 0x80, 0x80);
  EXPECT_EQ(out[3] & 0x80, 0);
  LImageBuffer yuv;
  yuv.Allocate(LImageFormat(kPixelI420, 4, 4));
  // A planar format is not converted to BGRA first; both effects answer 2.
  EXPECT_EQ(ApplyTonalLook(sink, yuv, Identity()), 2);
  LVintageTone tone(0, 0, 0);
  EXPECT_EQ(tone.Apply(sink, yuv), 2);
}

TEST(TonalLook, CancelAfterTheCurvesSkipsTheShift) {
  LImageBuffer image;
  Fill(image, kPixelBgra32, 1, 1, {100, 100, 100, 255});
  LTonalLookSettings s = Identity(0);
  for (int i = 0; i < 256; ++i) s.red[i] = s.green[i] = s.blue[i] = 50;
  CountingSink cancelAtOnce(1);  // overlay 0: the first test is the one after the curves
  // Cancelling does not restore the picture: the caller gets 1 and an image that holds the curve
  // result. Had the lightening run as well, the level would be near 50 + 4.6 and not 50.
  EXPECT_EQ(ApplyTonalLook(cancelAtOnce, image, s), 1);
  const std::vector<uint8_t> out = Bytes(image);
  EXPECT_EQ(out[0], 50);  // curves done, no lightening
  EXPECT_EQ(out[2], 50);
}

TEST(VintageTone, WarmTablesAndTheNeutralToneStillChanges) {
  const LVintageTone tone(0, 0, 0);
  EXPECT_EQ(tone.red[0], 0);
  EXPECT_EQ(tone.red[100], 88);    // 16.7 + 71
  EXPECT_EQ(tone.red[255], 255);   // 290.6 limited
  // Blue runs only from 39 to 225, so black gains blue and white loses some.
  EXPECT_EQ(tone.blue[0], 39);
  EXPECT_EQ(tone.blue[255], 225);  // 224.9
  EXPECT_EQ(tone.green[255], 255);  // -331.1 + 497.1 + 88.9
  LImageBuffer image;
  Fill(image, kPixelBgra32, 2, 1, {128, 128, 128, 255, 30, 60, 90, 0});
  const std::vector<uint8_t> before = Bytes(image);
  CountingSink sink;
  ASSERT_EQ(tone.Apply(sink, image), 0);
  const std::vector<uint8_t> after = Bytes(image);
  // All three settings are 0, but the tone tables still apply, so a neutral setting is not a way
  // to switch the effect off.
  EXPECT_NE(after, before);
  EXPECT_EQ(after[7], 0);  // alpha kept
  // One level everywhere: the stretched overlay level is 0, so the overlay
  // darkens every channel below 128 to 0 at full strength.
  LImageBuffer flat;
  Fill(flat, kPixelBgra32, 2, 1, {40, 40, 40, 255, 40, 40, 40, 255});
  LVintageTone full(255, 0, 0);
  LImageBuffer plain;
  Fill(plain, kPixelBgra32, 2, 1, {0, 0, 0, 255, 0, 0, 0, 255});
  ASSERT_EQ(full.Apply(sink, flat), 0);
  ASSERT_EQ(full.Apply(sink, plain), 0);
  // An overlay of level 0 gives 2 * 40 * 0 / 255 = 0, the same as for black, so the later steps
  // see equal input and must give equal output.
  EXPECT_EQ(Bytes(flat), Bytes(plain));
}

}  // namespace
