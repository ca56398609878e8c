// Rectangle blends, the BGRA and BGR24 row kernels and the centred draws;
// pixman's OVER judges the BGRA32 composites on a 1080p picture.
#include "frame/ImageBlend.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "frame/ImageBuffer.h"
#include "frame/PixelFormat.h"
#include "tests/frame/ImageTestSupport.h"

namespace {

// The length of the byte list, not the format, sets the step from pixel to pixel. A failed
// ASSERT_TRUE returns from this helper only; the calling test goes on.
void Make(LImageBuffer& b, int32_t format, int32_t w, int32_t h, std::initializer_list<uint8_t> pixel) {
  b.Allocate(MakeFormat(format, w, h));
  ASSERT_TRUE(b.IsValid());
  const size_t n = pixel.size();
  for (int32_t y = 0; y < h; ++y) {
    uint8_t* row = b.GetBits() + y * b.stride0;
    for (int32_t x = 0; x < w; ++x) std::memcpy(row + x * n, pixel.begin(), n);
  }
}

// The buffer is not const because GetBits may have to create the memory on first access.
const uint8_t* At(LImageBuffer& b, int32_t x, int32_t y, int32_t bpp) { return b.GetBits() + y * b.stride0 + x * bpp; }

TEST(ImageBlend, ClippingFollowsBothImages) {
  struct Case {
    int32_t dstX, dstY, srcX, srcY, w, h;
    bool any;
    LClippedRect want;
  } cases[] = {
      {-10, 0, 0, 0, 20, 5, true, {10, 0, 0, 0, 10, 5}},       // the first ten source columns skipped
      {5, 5, 0, 0, 100, 100, true, {0, 0, 5, 5, 15, 5}},       // cut by the destination
      {0, 0, 18, 8, 10, 10, true, {18, 8, 0, 0, 2, 2}},        // cut by the source
      {25, 0, 0, 0, 5, 5, false, {}},                          // right of the destination
      {0, 0, -10, 0, 5, 5, false, {}},                         // left of the source
  };
  // Both images are 20 x 10. In the first case a start at -10 drops ten of the 20 columns, so
  // source column 10 meets destination column 0. In the second, 20 - 5 = 15 columns and 10 - 5 = 5
  // rows remain.
  for (const Case& c : cases) {
    LClippedRect got;
    EXPECT_EQ(c.any, ClipImageRect(got, 20, 10, 20, 10, c.dstX, c.dstY, c.srcX, c.srcY, c.w, c.h)) << c.dstX;
    // After a refusal the rectangle is not looked at, so its contents in that case are left open.
    if (!c.any) continue;
    // memcmp looks at the bytes of the whole struct, so this works only while LClippedRect has no
    // padding.
    EXPECT_EQ(std::memcmp(&got, &c.want, sizeof got), 0)
        << c.dstX << ": " << got.sx << "," << got.sy << " " << got.dx << "," << got.dy << " " << got.width << "x"
        << got.height;
  }
}

TEST(ImageBlend, RectangleFormulas) {
  LImageBuffer s, d;
  Make(s, kPixelBgra32, 4, 4, {200, 100, 50, 128});
  Make(d, kPixelBgra32, 4, 4, {10, 20, 30, 255});
  // Integer division truncates: the first channel is (1270 + 25600) / 255 = 105. The alphas add up
  // and stop at 255.
  AlphaBlendImageRect(s, d, 0, 0, 0, 0, 4, 4);
  const uint8_t* p = At(d, 3, 3, 4);
  EXPECT_EQ(p[0], (10 * 127 + 200 * 128) / 255);
  EXPECT_EQ(p[1], (20 * 127 + 100 * 128) / 255);
  EXPECT_EQ(p[2], (30 * 127 + 50 * 128) / 255);
  EXPECT_EQ(p[3], 255);

  // Premultiplied: from the source's corner whatever srcX says.
  Make(s, kPixelBgra32, 2, 2, {64, 64, 64, 128});
  Make(d, kPixelBgra32, 4, 4, {100, 100, 100, 100});
  // The 10 x 10 request is cut to the 2 x 2 source, so pixels (1, 1) to (2, 2) change. Colour
  // divides by 256 and alpha by 255: 64 + 100 - 50 = 114 for the colour and 100 + 128 - 50 = 178
  // for the alpha.
  BlendPremultipliedImageRect(s, d, 1, 1, 7, 7, 10, 10);
  EXPECT_EQ(At(d, 0, 0, 4)[0], 100);
  EXPECT_EQ(At(d, 1, 1, 4)[0], 64 + 100 - 100 * 128 / 256);
  EXPECT_EQ(At(d, 2, 2, 4)[3], 100 + 128 - 100 * 128 / 255);
  EXPECT_EQ(At(d, 3, 3, 4)[0], 100);

  // Composite onto half-transparent destination.
  Make(s, kPixelBgra32, 1, 1, {255, 0, 0, 128});
  Make(d, kPixelBgra32, 1, 1, {0, 0, 255, 128});
  CompositeImageRect(s, d, 0, 0, 0, 0, 1, 1);
  // The result alpha is 128 + 63 = 191. Colours are weighted by alpha, added, then divided by 191
  // to make them straight again: the source's blue gives 128 x 255 / 191 = 170 and the
  // destination's red 63 x 255 / 191 = 84.
  const uint32_t outA = 128 + 127 * 128 / 255;
  EXPECT_EQ(At(d, 0, 0, 4)[3], outA);
  EXPECT_EQ(At(d, 0, 0, 4)[0], (0 + 255 * 128 / 255) * 255 / outA);
  EXPECT_EQ(At(d, 0, 0, 4)[2], (127 * (255 * 128 / 255) / 255) * 255 / outA);
}

TEST(ImageBlend, TransparentCompositeLeavesEveryFormat) {
  for (int32_t format : {kPixelBgr24, kPixelRgb565, kPixelBgra32}) {
    LImageBuffer s, d;
    Make(s, kPixelBgra32, 3, 3, {9, 9, 9, 0});
    Make(d, format, 3, 3, {1, 2, 3, 4});
    // The snapshot spans the buffer's whole data size, so a changed byte anywhere in it fails the
    // test, whichever format the destination has.
    std::vector<uint8_t> before(d.GetBits(), d.GetBits() + d.GetDataSize());
    CompositeImageRect(s, d, 0, 0, 0, 0, 3, 3);
    EXPECT_EQ(0, std::memcmp(before.data(), d.GetBits(), before.size())) << format;
  }
}

TEST(ImageBlend, BlendOverIntoOtherFormatsGoesThroughCursors) {
  LImageBuffer s, d;
  Make(s, kPixelBgra32, 2, 2, {0, 0, 255, 255});
  Make(d, kPixelRgb24, 4, 4, {0, 0, 0});
  // The source is opaque red in BGRA order, and the 2 x 2 rectangle starts at (2, 2). Pixel (3, 3)
  // is its last one and (1, 1) lies just outside.
  AlphaBlendImageRect(s, d, 2, 2, 0, 0, 2, 2);
  EXPECT_EQ(At(d, 3, 3, 3)[0], 255);  // red first in RGB24
  EXPECT_EQ(At(d, 1, 1, 3)[0], 0);
}

TEST(ImageBlend, PixelOver) {
  struct Case {
    uint8_t d[4], s[4], want[4];
  } cases[] = {
      {{1, 2, 3, 0}, {100, 150, 200, 128}, {100, 150, 200, 128}},  // over nothing: s exactly
      {{1, 2, 3, 4}, {100, 150, 200, 255}, {100, 150, 200, 255}},
      {{1, 2, 3, 4}, {100, 150, 200, 0}, {1, 2, 3, 4}},
      {{0, 0, 0, 255}, {255, 255, 255, 128}, {128, 128, 128, 255}},
  };
  // Colours are straight, not premultiplied: over a clear destination the source's 100, 150, 200
  // come back unscaled and the hidden 1, 2, 3 leave no trace. White at alpha 128 over opaque black
  // gives 255 x 128 / 255 = 128.
  for (const Case& c : cases) {
    uint8_t d[4];
    std::memcpy(d, c.d, 4);
    BlendPixelOver(d, c.s);
    EXPECT_EQ(0, std::memcmp(d, c.want, 4)) << int(d[0]) << " " << int(d[3]);
  }
}

TEST(ImageBlend, RowOverEqualsPixelOver) {
  std::mt19937 random(7);
  // 1031 is odd, so a kernel working on groups of 4, 8 or 16 pixels also has leftover ones to
  // finish.
  const uint64_t n = 1031;
  std::vector<uint8_t> s(n * 4), d(n * 4);
  for (uint64_t i = 0; i < n * 4; ++i) {
    s[i] = uint8_t(random());
    d[i] = uint8_t(random());
  }
  // Groups of all-opaque, all-clear and opaque-destination pixels too.
  for (uint64_t i = 0; i < 64; ++i) s[i * 4 + 3] = i < 16 ? 255 : i < 32 ? 0 : s[i * 4 + 3];
  // Pixels 32 to 63 keep their random source alpha, so this stretch covers partly transparent
  // sources over opaque destinations.
  for (uint64_t i = 32; i < 128; ++i) d[i * 4 + 3] = 255;
  // The expected row is built on a copy because both blends write into their destination; d must
  // still be untouched when BlendRowOver gets it.
  std::vector<uint8_t> want = d;
  for (uint64_t i = 0; i < n; ++i) BlendPixelOver(&want[i * 4], &s[i * 4]);
  BlendRowOver(d.data(), s.data(), n);
  EXPECT_EQ(want, d);
}

TEST(ImageBlend, CentredDraws) {
  LImageBuffer base, overlay;
  Make(base, kPixelBgr24, 6, 6, {0, 0, 0});
  Make(overlay, kPixelBgra32, 3, 3, {50, 60, 70, 255});
  // The offset is (6 - 3) / 2 = 1, so the overlay covers pixels 1 to 3 each way and pixel 4 is the
  // first one past it.
  base.DrawCenteredBgr24(overlay);
  EXPECT_EQ(At(base, 0, 0, 3)[0], 0);
  EXPECT_EQ(At(base, 1, 1, 3)[0], 50);
  EXPECT_EQ(At(base, 3, 3, 3)[2], 70);
  EXPECT_EQ(At(base, 4, 4, 3)[0], 0);

  LImageBuffer big;
  Make(big, kPixelBgra32, 2, 2, {0, 0, 0, 255});
  Make(base, kPixelBgr24, 1, 1, {0, 0, 0});
  base.DrawCenteredBgr24(big);  // larger overlay: nothing
  EXPECT_EQ(At(base, 0, 0, 3)[0], 0);

  LImageBuffer bgra;
  Make(bgra, kPixelBgra32, 6, 6, {0, 0, 0, 255});
  bgra.DrawCentered(overlay);
  EXPECT_EQ(At(bgra, 1, 1, 4)[1], 60);
  EXPECT_EQ(At(bgra, 0, 1, 4)[1], 0);
}

TEST(ImageBlend, CentredCrossfades) {
  LImageBuffer a, b;
  Make(a, kPixelBgra32, 2, 2, {10, 20, 30, 255});
  Make(b, kPixelBgra32, 2, 2, {200, 210, 220, 100});
  // The weight t belongs to the first picture: 1 gives a exactly and 0 gives b exactly, alpha
  // included.
  struct Case {
    float t;
    uint8_t want[4];
  } cases[] = {{1.0f, {10, 20, 30, 255}}, {0.0f, {200, 210, 220, 100}}};
  for (const Case& c : cases) {
    LImageBuffer base;
    Make(base, kPixelBgra32, 4, 4, {7, 7, 7, 7});
    base.CrossfadeCentered(a, b, c.t);
    EXPECT_EQ(0, std::memcmp(At(base, 1, 1, 4), c.want, 4)) << c.t;
    EXPECT_EQ(At(base, 0, 0, 4)[0], 7) << "pixels outside stay";
  }
  LImageBuffer fresh;
  // Only the description is set, so the crossfade has to make the memory itself. The 0 alpha at
  // the corner shows that it cleared that memory; a plain first read through GetBits would have
  // left opaque magenta there.
  fresh.SetFormat(MakeFormat(kPixelBgra32, 4, 4));
  fresh.CrossfadeCentered(a, b, 1.0f);
  ASSERT_TRUE(fresh.IsValid());
  EXPECT_EQ(At(fresh, 0, 0, 4)[3], 0);
  EXPECT_EQ(At(fresh, 1, 1, 4)[0], 10);

  LImageBuffer base;
  Make(base, kPixelBgra32, 4, 4, {7, 7, 7, 7});
  base.CrossfadeCentered(a, b, 1.5f);
  EXPECT_EQ(At(base, 1, 1, 4)[0], 7) << "t outside 0..1 does nothing";

  LImageBuffer a24, b24, base24;
  Make(a24, kPixelBgr24, 2, 2, {0, 0, 0});
  Make(b24, kPixelBgr24, 2, 2, {255, 255, 255});
  Make(base24, kPixelBgr24, 2, 2, {1, 1, 1});
  base24.CrossfadeCenteredBgr24(a24, b24, 0.5f);
  // A t of 0.5 becomes the weight 127, leaving 128 for the second picture. Adding 1, multiplying
  // by 257 and shifting by 16 divides by 255: 255 x 128 = 32640, and 32641 x 257 >> 16 = 128.
  EXPECT_EQ(At(base24, 0, 0, 3)[0], ((255 * (255 - 127) + 1) * 257) >> 16);
}

TEST(ImageBlend, OpacityCopy) {
  LImageBuffer s, d;
  Make(s, kPixelBgr24, 2, 1, {1, 2, 3});
  // The destination starts empty and is given its format by the call. BGR24 has no alpha, so the
  // pixels count as opaque and the opacity itself becomes the alpha, here 128.
  CopyImageWithOpacity(128, s, d);
  ASSERT_EQ(d.format, kPixelBgra32);
  EXPECT_EQ(At(d, 1, 0, 4)[2], 3);
  EXPECT_EQ(At(d, 1, 0, 4)[3], (128 * 255 * 257 + 257) >> 16);
  // An opacity above 255 acts as 255.
  CopyImageWithOpacity(999, s, d);
  EXPECT_EQ(At(d, 0, 0, 4)[3], 255);
}

// pixman's OVER on premultiplied pixels against ours on straight ones, over
// an opaque 1080p picture.
TEST(ImageBlend, AgreesWithPixmanOver) {
  const int w = 1920, h = 1080;
  std::mt19937 random(11);
  LImageBuffer s, d;
  s.Allocate(MakeFormat(kPixelBgra32, w, h));
  d.Allocate(MakeFormat(kPixelBgra32, w, h));
  std::vector<uint32_t> ps(size_t(w) * h), pd(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* sp = s.GetBits() + y * s.stride0 + x * 4;
      uint8_t* dp = d.GetBits() + y * d.stride0 + x * 4;
      const uint32_t r = random();
      // Two of every seven columns are fully clear or fully opaque, so the special cases appear
      // throughout the picture among the random alphas.
      const uint8_t alpha = (x % 7 == 0) ? 0 : (x % 7 == 1) ? 255 : uint8_t(r >> 24);
      sp[0] = uint8_t(r), sp[1] = uint8_t(r >> 8), sp[2] = uint8_t(r >> 16), sp[3] = alpha;
      const uint32_t q = random();
      // An opaque destination is what makes the comparison possible: the result alpha is 255, and
      // at that alpha straight and premultiplied colours are the same.
      dp[0] = uint8_t(q), dp[1] = uint8_t(q >> 8), dp[2] = uint8_t(q >> 16), dp[3] = 255;
      // pixman expects colours already multiplied by alpha. Blue goes into the lowest byte, as
      // a8r8g8b8 wants, and the comparison below takes the bytes out with the same shifts.
      uint32_t pre = uint32_t(alpha) << 24;
      for (int c = 0; c < 3; ++c) pre |= uint32_t(sp[c] * alpha / 255) << (8 * c);
      ps[size_t(y) * w + x] = pre;
      pd[size_t(y) * w + x] = 0xFF000000u | (q & 0xFFFFFF);
    }
  // pixman works directly on the vectors' memory, so the composite ends up in pd. The unref calls
  // free only the image objects, and pd can still be read afterwards.
  pixman_image_t* src = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, ps.data(), w * 4);
  pixman_image_t* dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, pd.data(), w * 4);
  pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, 0, 0, w, h);
  pixman_image_unref(src);
  pixman_image_unref(dst);

  LImageBuffer composite, blend, rows;
  // Each of the three functions blends in place, so each gets its own copy of the background.
  for (LImageBuffer* b : {&composite, &blend, &rows}) {
    b->Allocate(d.Format());
    ASSERT_TRUE(b->CopyPixels(d));
  }
  CompositeImageRect(s, composite, 0, 0, 0, 0, w, h);
  AlphaBlendImageRect(s, blend, 0, 0, 0, 0, w, h);
  BlendImageOver(rows.GetBits(), s.GetBits(), w, h, rows.stride0, s.stride0, 0, 0);
  int worst[3] = {0, 0, 0};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t want = pd[size_t(y) * w + x];
      const LImageBuffer* outs[3] = {&composite, &blend, &rows};
      for (int k = 0; k < 3; ++k) {
        const uint8_t* p = ImagePlane(*outs[k], 0) + y * outs[k]->stride0 + x * 4;
        // The largest difference is kept per function over all four channels. One level is allowed
        // because premultiplying and blending round at different steps.
        for (int c = 0; c < 4; ++c) worst[k] = std::max(worst[k], std::abs(int(p[c]) - int((want >> (8 * c)) & 0xFF)));
      }
    }
  EXPECT_LE(worst[0], 1) << "CompositeImageRect";
  EXPECT_LE(worst[1], 1) << "AlphaBlendImageRect";
  EXPECT_LE(worst[2], 1) << "BlendImageOver";
}

}  // namespace

namespace {

TEST(ImageBlend, TextureBlendOverlaysByStrength) {
  LImageBuffer base, texture, small;
  Make(base, kPixelBgra32, 3, 2, {100, 100, 100, 200});
  Make(texture, kPixelBgra32, 3, 2, {200, 200, 200, 255});
  Make(small, kPixelBgra32, 2, 2, {200, 200, 200, 255});
  ApplyTextureBlend(base, small, 255);  // another size: nothing
  EXPECT_EQ(At(base, 2, 1, 4)[0], 100);
  ApplyTextureBlend(base, texture, 0);
  EXPECT_EQ(At(base, 2, 1, 4)[0], 100);
  // Overlay of 200 on 100 is 156; its linear light on 100 at full strength
  // is 100 + 2 x (156 - 128) = 156. The base's alpha stays.
  ApplyTextureBlend(base, texture, 255);
  // Overlay on a base below 128 is 2 x 100 x 200 / 255 = 156.9, so the tolerance of 1 admits
  // truncating as well as rounding.
  EXPECT_NEAR(At(base, 2, 1, 4)[0], 156, 1);
  EXPECT_NEAR(At(base, 0, 0, 4)[2], 156, 1);
  EXPECT_EQ(At(base, 1, 1, 4)[3], 200);
}

}  // namespace

namespace {

TEST(ImageBlend, AlphaBlendRowsEqualTheFormulaForEveryAlpha) {
  constexpr int32_t w = 37, h = 9;  // not a multiple of four: the tail goes pixel by pixel
  LImageBuffer s, d;
  s.Allocate(MakeFormat(kPixelBgra32, w, h));
  d.Allocate(MakeFormat(kPixelBgra32, w, h));
  std::mt19937 random(7);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w * 4; ++x) {
      s.GetBits()[y * s.stride0 + x] = uint8_t(random());
      d.GetBits()[y * d.stride0 + x] = uint8_t(random());
    }
  // The expected bytes must be computed first, since the blend below overwrites the destination
  // they depend on.
  std::vector<uint8_t> want;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* sp = At(s, x, y, 4);
      const uint8_t* dp = At(d, x, y, 4);
      const uint32_t a = sp[3];
      for (int i = 0; i < 3; ++i) want.push_back(uint8_t((dp[i] * (255 - a) + sp[i] * a) / 255));
      // Alpha is a capped sum here, unlike in the composite: 128 on 128 gives 255, where
      // CompositeImageRect gives 191.
      want.push_back(uint8_t(std::min<uint32_t>(255, a + dp[3])));
    }
  AlphaBlendImageRect(s, d, 0, 0, 0, 0, w, h);
  std::vector<uint8_t> got;
  // Only w * 4 bytes of each row are collected, so the comparison does not depend on the stride or
  // on padding.
  for (int32_t y = 0; y < h; ++y) got.insert(got.end(), At(d, 0, y, 4), At(d, 0, y, 4) + w * 4);
  EXPECT_EQ(got, want);
}

}  // namespace

namespace {

TEST(ImageBlend, CompositeRowsEqualTheFormulaForEveryAlpha) {
  constexpr int32_t w = 41, h = 7;
  LImageBuffer s, d, before;
  s.Allocate(MakeFormat(kPixelBgra32, w, h));
  d.Allocate(MakeFormat(kPixelBgra32, w, h));
  std::mt19937 random(11);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w * 4; ++x) {
      s.GetBits()[y * s.stride0 + x] = uint8_t(random());
      d.GetBits()[y * d.stride0 + x] = uint8_t(random());
    }
  // Whole groups of transparent and of opaque sources, and lone ones.
  for (int32_t x = 0; x < 8; ++x) s.GetBits()[x * 4 + 3] = x < 4 ? 0 : 255;
  // In the second row one clear and one opaque pixel sit among neighbours with random alpha, so a
  // shortcut for a uniform group must not be taken because of a single pixel.
  s.GetBits()[s.stride0 + 5 * 4 + 3] = 0;
  s.GetBits()[s.stride0 + 9 * 4 + 3] = 255;
  std::vector<uint8_t> want;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint8_t* sp = At(s, x, y, 4);
      const uint8_t* dp = At(d, x, y, 4);
      const uint32_t a = sp[3], da = dp[3];
      // A clear source must leave the destination's exact bytes. The formula could not do that: it
      // would divide by 0 where both alphas are 0, and elsewhere truncation could change the
      // colour.
      if (a == 0) {
        want.insert(want.end(), dp, dp + 4);
        continue;
      }
      // With a at least 1 here, outA is at least 1 too, so the division below has a nonzero
      // divisor.
      const uint32_t outA = a + (255 - a) * da / 255;
      for (int i = 0; i < 3; ++i) {
        // The order of the truncating divisions is part of the expected result: the destination is
        // weighted by its own alpha first, then by what the source lets through. Merging the two
        // steps can change the last digit.
        const uint32_t under = (255 - a) * (dp[i] * da / 255) / 255;
        want.push_back(uint8_t(std::min<uint32_t>(255, (under + sp[i] * a / 255) * 255 / outA)));
      }
      want.push_back(uint8_t(outA));
    }
  CompositeImageRect(s, d, 0, 0, 0, 0, w, h);
  std::vector<uint8_t> got;
  for (int32_t y = 0; y < h; ++y) got.insert(got.end(), At(d, 0, y, 4), At(d, 0, y, 4) + w * 4);
  EXPECT_EQ(got, want);
}

}  // namespace
