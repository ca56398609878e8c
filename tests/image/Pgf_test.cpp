// PGF through libpgf. Debian has no PGF program to judge by, so the checks
// are libpgf's own: lossless files come back exact, lossy ones close,
// formats libpgf does not take are converted first, bad modes and damaged
// files fail.
#include <cmath>

#include "ToolFixtures.h"
#include "image/PixelCopies.h"

namespace {

TEST(Pgf, LosslessComesBackExactAndLossyClose) {
  for (int32_t format : {kPixelBgr24, kPixelBgra32}) {
    // A smooth picture, as photographs are, for the lossy check.
    LImageBuffer picture;
    picture.Allocate(LImageFormat(format, 45, 31));
    int bpp = format == kPixelBgra32 ? 4 : 3;
    for (int y = 0; y < 31; ++y)
      for (int x = 0; x < 45; ++x)
        for (int k = 0; k < bpp; ++k) picture.GetBits()[picture.stride0 * y + x * bpp + k] = static_cast<uint8_t>(x * (k + 2) + y * (5 - k) + 20);
    Bytes lossless, lossy;
    ASSERT_EQ(EncodeBytes(picture, 10, lossless), 0);
    LImageSaveOptions options;
    options.pgf.mode = 1;
    options.pgf.quality = 0x304;  // only the low byte counts: 4
    ASSERT_EQ(EncodeBytes(picture, 10, lossy, &options), 0);
    EXPECT_LT(lossy.size(), lossless.size());
    LImageBuffer back;
    int32_t depth = 0;
    ASSERT_EQ(DecodeBytes(lossless, 10, back, &depth), 0);
    EXPECT_EQ(depth, format == kPixelBgra32 ? 32 : 24);
    EXPECT_EQ(MaxBufferDifference(back, picture), 0) << format;
    ASSERT_EQ(DecodeBytes(lossy, 10, back), 0);
    ASSERT_EQ(back.format, format);
    // Lossy: changed, but on average within a few levels.
    double sum = 0;
    for (int y = 0; y < 31; ++y)
      for (int x = 0; x < 45 * bpp; ++x) sum += std::abs(back.GetBits()[back.stride0 * y + x] - picture.GetBits()[picture.stride0 * y + x]);
    double mean = sum / (31.0 * 45 * bpp);
    EXPECT_GT(mean, 0.0) << format;
    EXPECT_LT(mean, 16.0) << format;
  }
}

TEST(Pgf, OtherFormatsAreConvertedFirst) {
  // RGB565 goes through BGR24, RGBA32 through BGRA32.
  struct Case {
    int32_t format, through;
  } cases[] = {{kPixelRgb565, kPixelBgr24}, {kPixelRgba32, kPixelBgra32}, {kPixelRgb24, kPixelBgr24}};
  for (const Case& c : cases) {
    LImageBuffer source;
    source.Allocate(LImageFormat(c.format, 12, 7));
    for (uint64_t i = 0; i < source.GetDataSize(); ++i) source.GetBits()[i] = static_cast<uint8_t>(i * 13 + 5);
    LImageBuffer expected;
    ASSERT_TRUE(ConvertedCopy(source, expected, c.through));
    Bytes out;
    ASSERT_EQ(EncodeBytes(source, 10, out), 0) << c.format;
    LImageBuffer back;
    ASSERT_EQ(DecodeBytes(out, 10, back), 0);
    EXPECT_EQ(MaxBufferDifference(back, expected), 0) << c.format;
  }
}

TEST(Pgf, BadModesDamagedFilesAndCancel) {
  LImageBuffer picture;
  MakePicture(picture, kPixelBgr24, 20, 20);
  for (int mode : {2, -1}) {
    LImageSaveOptions options;
    options.pgf.mode = mode;
    Bytes out;
    EXPECT_EQ(EncodeBytes(picture, 10, out, &options), 2);
    EXPECT_TRUE(out.empty());
  }
  Bytes good;
  ASSERT_EQ(EncodeBytes(picture, 10, good), 0);
  for (const Bytes& bad : {Bytes(good.begin(), good.begin() + good.size() / 2), Bytes(good.begin(), good.begin() + 10),
                           Bytes(300, 0x50), Bytes()}) {
    RecordingSink sink;
    LImageBuffer image;
    EXPECT_EQ(DecodeBytes(bad, 10, image, nullptr, &sink), 2) << bad.size();
    EXPECT_FALSE(image.IsValid());
    EXPECT_EQ(sink.errors.size(), 1u);
  }
  RecordingSink sink;
  sink.cancel = true;
  LImageBuffer image;
  EXPECT_EQ(DecodeBytes(good, 10, image, nullptr, &sink), 1);
}

}  // namespace
