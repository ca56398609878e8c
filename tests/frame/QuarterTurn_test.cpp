// Quarter turns with crops: every angle, pixel size and rectangle against a
// pixel-by-pixel reading of the turned image, the planar fills, the
// refusals, and the GPU quad.
#include "frame/QuarterTurn.h"

#include <gtest/gtest.h>

#include <vector>

#include "ConversionTestSupport.h"
#include "FakeGpuBackend.h"
#include "base/media/PixelSizes.h"
#include "base/threads/SilentProgressSink.h"
#include "frame/QuarterTurnKernels.h"

using namespace conversion_test;

namespace {

// R(x, y) of the turned plane by the definition, or null outside it.
const uint8_t* Turned(const LTurnPlane& s, int angle, int64_t x, int64_t y, int bpp) {
  // Maps a turned position back to its source pixel. At 90 degrees R(0, 0) is source (0, h - 1),
  // the bottom left; at 270 it is (w - 1, 0), the top right. Signed 64-bit values let positions
  // left of or above the image through to the range check.
  int64_t w = s.width, h = s.height;
  int64_t sx, sy;
  switch (angle) {
    case 0: sx = x; sy = y; break;
    case 90: sx = y; sy = h - 1 - x; break;
    case 180: sx = w - 1 - x; sy = h - 1 - y; break;
    default: sx = w - 1 - y; sy = x; break;
  }
  if (sx < 0 || sy < 0 || sx >= w || sy >= h) return nullptr;
  return s.bits + sy * s.stride + sx * bpp;
}

// Checks D(X, Y) = R(left + X, top + Y) or the fill, for every pixel.
void ExpectTurnedCrop(const LTurnPlane& d, const LTurnPlane& s, int angle, const LCropRect& r, int bpp,
                      const uint8_t* fill) {
  for (int64_t y = 0; y < d.height; ++y) {
    for (int64_t x = 0; x < d.width; ++x) {
      // With left = -2, destination columns 0 and 1 ask for turned columns -2 and -1, which do not
      // exist, so the fill is expected there.
      const uint8_t* want = Turned(s, angle, r.left + x, r.top + y, bpp);
      if (!want) want = fill;
      const uint8_t* got = d.bits + y * d.stride + x * bpp;
      // A failed ASSERT leaves this helper at the first wrong pixel, but the calling test goes on.
      // A null fill may be passed only when the source covers the whole crop.
      ASSERT_EQ(std::memcmp(got, want, static_cast<size_t>(bpp)), 0) << "pixel " << x << "," << y;
    }
  }
}

// Describes one plane without copying it, so the buffer must outlive the result. The check is an
// EXPECT because ASSERT cannot be used in a function that returns a value.
LTurnPlane PlaneOf(LImageBuffer& b, int p = 0) {
  LImagePlanes planes;
  EXPECT_TRUE(GetImagePlanes(planes, b));
  if (p == 0) return {planes.plane[0], b.width, static_cast<int64_t>(planes.stride[0]), b.height};
  // The width counts chroma samples, not bytes: for NV12 the callers pass 2 bytes per pixel, so
  // one U and V pair is one pixel.
  return {planes.plane[p], static_cast<int32_t>(planes.chromaWidth), static_cast<int64_t>(planes.stride[p]),
          static_cast<int32_t>(planes.chromaRows)};
}

// The rectangle is given in coordinates of the turned image, with right and bottom exclusive, so
// the output is right - left wide.
LRotateCrop Crop(int angle, int left, int top, int right, int bottom) {
  LRotateCrop c;
  c.angle = angle;
  c.left = left;
  c.top = top;
  c.right = right;
  c.bottom = bottom;
  return c;
}

// The rectangles tried on a turned image of tw x th: the whole image, two
// fill columns at the left, three fill rows at the bottom, an inner block,
// one reaching past every side, one wholly to the right, one wholly above.
std::vector<LCropRect> RectsFor(int32_t tw, int32_t th) {
  // The fixed blocks do not depend on the image size. The one at (3, 2) lies inside a 37 x 21
  // image, but wholly outside the 1 x 5 image at every angle.
  return {{0, 0, tw, th}, {-2, 0, tw - 2, th}, {0, 0, tw, th + 3}, {3, 2, 20, 11},
          {-5, -4, tw + 5, th + 4}, {tw, 0, tw + 5, 5}, {1, -9, 6, -1}};
}

TEST(RotateCropImage, EveryAngleSizeAndRectangleMatchesTheTurnedImage) {
  const int32_t formats[] = {kPixelIndexed8, kPixelRgb565, kPixelBgr24, kPixelBgra32};
  for (bool simd : {true, false}) {
    // The true case hands back the CPU's own features and so changes nothing; the false case hides
    // SIMD for this round of the loop.
    ScopedCpuFeatures flags(simd ? GetCpuFeatures() : NoSimd());
    for (int32_t format : formats) {
      int bpp = BytesPerPixel(format);
      // 37 x 21 leaves remainders after blocks of 16, 16 x 32 divides evenly, and 1 x 5 is
      // narrower than any block.
      for (auto [w, h] : {std::pair{37, 21}, std::pair{16, 32}, std::pair{1, 5}}) {
        LImageBuffer source;
        Allocate(source, format, w, h);
        FillRandom(source, static_cast<uint32_t>(w * 7 + bpp));
        for (int angle : {0, 90, 180, 270}) {
          // A turn by 90 or 270 degrees swaps the sides, and the rectangles are laid out on the
          // turned size.
          int tw = angle % 180 ? h : w, th = angle % 180 ? w : h;
          for (const LCropRect& r : RectsFor(tw, th)) {
            if (r.right <= r.left || r.bottom <= r.top) continue;
            SCOPED_TRACE(testing::Message() << "simd " << simd << " format " << format << " " << w << "x" << h
                                            << " angle " << angle << " rect " << r.left << "," << r.top << ","
                                            << r.right << "," << r.bottom);
            LImageBuffer dst;
            // The destination gets a format but no memory, so the call must allocate before it
            // writes. Its size is exactly that of the crop.
            dst.SetFormat(MakeFormat(format, r.right - r.left, r.bottom - r.top));
            ASSERT_EQ(RotateCropImage(dst, source, angle, bpp, Crop(angle, r.left, r.top, r.right, r.bottom)), 0);
            // Four zero bytes are enough for the largest pixel size tried, and smaller sizes
            // compare just the first of them.
            const uint8_t zero[4] = {0, 0, 0, 0};
            ExpectTurnedCrop(PlaneOf(dst), PlaneOf(source), angle, r, bpp, zero);
          }
        }
      }
    }
  }
}

TEST(RotateCropImage, QuarterTurnPutsTheBottomLeftPixelTopLeft) {
  LImageBuffer source, dst;
  Allocate(source, kPixelBgra32, 4, 2);
  FillRandom(source, 9);
  dst.SetFormat(MakeFormat(kPixelBgra32, 2, 4));
  ASSERT_EQ(RotateCropImage(dst, source, 90, 4, Crop(90, 0, 0, 2, 4)), 0);
  EXPECT_EQ(std::memcmp(Pixel(dst, 0, 0), Pixel(source, 0, 1), 4), 0);
  // Turned pixel (1, 3) maps to sx = 3 and sy = 2 - 1 - 1 = 0, the top right of the source.
  EXPECT_EQ(std::memcmp(Pixel(dst, 1, 3), Pixel(source, 3, 0), 4), 0);
}

TEST(RotateCropImage, RefusesWhatItCannotTurnSafely) {
  LImageBuffer source, dst;
  Allocate(source, kPixelBgra32, 8, 6);
  dst.SetFormat(MakeFormat(kPixelBgra32, 4, 4));
  EXPECT_EQ(RotateCropImage(dst, source, 0, 4, Crop(0, 4, 0, 0, 4)), 2);   // inverted
  EXPECT_EQ(RotateCropImage(dst, source, 0, 4, Crop(0, 0, 0, 5, 4)), 2);   // larger than the destination
  EXPECT_EQ(RotateCropImage(dst, source, 45, 4, Crop(45, 0, 0, 4, 4)), 2); // not a quarter turn
  EXPECT_EQ(RotateCropImage(dst, source, 0, 3, Crop(0, 0, 0, 4, 4)), 2);   // pixel size of another format
  // This check must come before the successful call at the end, which gives the same destination
  // its memory.
  EXPECT_EQ(dst.store, nullptr);  // nothing allocated or written
  LImageBuffer nibbles, nibbleDst;
  Allocate(nibbles, kPixelIndexed4, 8, 6);
  nibbleDst.SetFormat(MakeFormat(kPixelIndexed4, 4, 4));
  // Two pixels share a byte in this format, so a turn by whole bytes cannot serve it, even with a
  // pixel size of 1.
  EXPECT_EQ(RotateCropImage(nibbleDst, nibbles, 0, 1, Crop(0, 0, 0, 4, 4)), 2);
  EXPECT_EQ(RotateCropImage(dst, source, 0, 4, Crop(0, 0, 0, 4, 4)), 0);  // memory of its own
  EXPECT_TRUE(dst.IsValid());
}

// 4:2:0 pictures: luma and each chroma plane follow the same turn, chroma
// with the halved rectangle, uncovered samples with the format's black.
TEST(RotateCropYuvImage, PlanesAndFillsOfEachFormat) {
  LSilentProgressSink silent;
  for (int32_t format : {kPixelI420, kPixelI420Full, kPixelNv12}) {
    LImageBuffer source;
    Allocate(source, format, 13, 9);
    FillRandom(source, static_cast<uint32_t>(format));
    for (int angle : {0, 90, 180, 270}) {
      // On the 13 x 9 source, or 9 x 13 when turned, the first rectangle starts outside at the top
      // left, the second lies inside at every angle, and the third runs past the right and bottom.
      for (LCropRect r : {LCropRect{-3, -2, 12, 12}, LCropRect{2, 1, 7, 6}, LCropRect{0, 0, 20, 20}}) {
        SCOPED_TRACE(testing::Message() << "format " << format << " angle " << angle << " left " << r.left);
        LImageBuffer dst;
        dst.SetFormat(MakeFormat(format, r.right - r.left, r.bottom - r.top));
        LRotateCrop c = Crop(angle, r.left, r.top, r.right, r.bottom);
        ASSERT_EQ(c.RotateCropYuvImage(silent, dst, source), 0);
        // The call stores the fill it chose in the crop object, so it can be read only afterwards.
        // Black luma is 16 in limited range and 0 in full range.
        EXPECT_EQ(c.lumaFill, format == kPixelI420Full ? 0 : 16);
        const uint8_t luma[1] = {static_cast<uint8_t>(c.lumaFill)};
        ExpectTurnedCrop(PlaneOf(dst), PlaneOf(source), angle, r, 1, luma);
        // Odd left edges start the chroma rectangle at left >> 1 (-3 gives -2).
        int32_t cl = r.left >> 1, ct = r.top >> 1;
        // The rectangle at (-3, -2) is 15 x 14, so its chroma is 8 x 7 at (-2, -1). Dividing by 2
        // instead of shifting would round -3 towards zero, to -1, and move the chroma by one
        // sample.
        LCropRect cr = {cl, ct, cl + (r.right - r.left + 1) / 2, ct + (r.bottom - r.top + 1) / 2};
        if (format == kPixelNv12) {
          // U and V must move together. Turning this plane byte by byte would swap them within
          // each pair at 180 degrees.
          const uint8_t pair[2] = {128, 128};
          ExpectTurnedCrop(PlaneOf(dst, 1), PlaneOf(source, 1), angle, cr, 2, pair);
        } else {
          const uint8_t grey[1] = {128};
          ExpectTurnedCrop(PlaneOf(dst, 1), PlaneOf(source, 1), angle, cr, 1, grey);
          ExpectTurnedCrop(PlaneOf(dst, 2), PlaneOf(source, 2), angle, cr, 1, grey);
        }
      }
    }
  }
}

TEST(RotateCropYuvImage, WhollyOutsideGivesBlackAndMismatchesAreRefused) {
  LSilentProgressSink silent;
  LImageBuffer source, dst;
  Allocate(source, kPixelI420, 8, 6);
  FillRandom(source, 2);
  dst.SetFormat(MakeFormat(kPixelI420, 4, 4));
  // The rectangle starts at column 6, the first one past the turned image. A crop that covers
  // nothing still succeeds and gives a black picture.
  LRotateCrop outside = Crop(90, 6, 0, 10, 4);  // the turned image is 6 wide
  ASSERT_EQ(outside.RotateCropYuvImage(silent, dst, source), 0);
  std::vector<uint8_t> black(16, 16);  // luma 16, then two 2 x 2 chroma planes of 128
  black.resize(24, 128);
  EXPECT_EQ(PictureBytes(dst), black);

  LImageBuffer nv12Dst;
  nv12Dst.SetFormat(MakeFormat(kPixelNv12, 4, 4));
  // Source and destination must share one format: I420 into NV12 is refused although both are
  // 4:2:0.
  EXPECT_EQ(Crop(0, 0, 0, 4, 4).RotateCropYuvImage(silent, nv12Dst, source), 2);
  LImageBuffer rgb;
  Allocate(rgb, kPixelBgra32, 8, 6);
  EXPECT_EQ(Crop(0, 0, 0, 4, 4).RotateCropYuvImage(silent, dst, rgb), 2);
  EXPECT_EQ(Crop(0, 0, 0, 5, 4).RotateCropYuvImage(silent, dst, source), 2);
  EXPECT_EQ(Crop(0, 4, 4, 0, 0).RotateCropYuvImage(silent, dst, source), 2);
}

// Answers true from the first question on, so work stops at the first point where the sink is
// asked.
class CancelAfterFirstAsk : public LSilentProgressSink {
 public:
  bool IsCancelled() override { return true; }
};

TEST(RotateCropYuvImage, CancelStopsBetweenLumaAndChroma) {
  LImageBuffer source, dst;
  Allocate(source, kPixelI420, 8, 6);
  FillRandom(source, 5);
  Allocate(dst, kPixelI420, 8, 6);
  // Just the first chroma byte is marked, which is enough to show whether the chroma plane was
  // started. The destination needs its memory beforehand to hold the mark.
  std::memset(PlaneOf(dst, 1).bits, 0xEE, 1);
  CancelAfterFirstAsk cancel;
  // 1 reports a cancelled turn, distinct from 0 for success and 2 for a refusal.
  ASSERT_EQ(Crop(0, 0, 0, 8, 6).RotateCropYuvImage(cancel, dst, source), 1);
  // Luma is complete, so the sink was asked after that plane and not before it. The crop covers
  // the whole image, so no fill is needed.
  ExpectTurnedCrop(PlaneOf(dst), PlaneOf(source), 0, {0, 0, 8, 6}, 1, nullptr);
  EXPECT_EQ(PlaneOf(dst, 1).bits[0], 0xEE);
}

TEST(QuarterTurnKernels, NarrowRowsReverseByteByByte) {
  std::vector<uint8_t> row = {1, 2, 3, 4, 5, 6, 7, 8}, out(8);
  ReversePixels(out.data(), row.data(), 8, 1);
  EXPECT_EQ(out, (std::vector<uint8_t>{8, 7, 6, 5, 4, 3, 2, 1}));
  const uint8_t pair[4] = {16, 128, 0, 0};
  // Three pixels of two bytes fill six bytes. The last two keep 2 and 1 from the reversal above,
  // which shows that the fill stops in time.
  FillPixels(out.data(), 3, 2, pair);
  EXPECT_EQ(out, (std::vector<uint8_t>{16, 128, 16, 128, 16, 128, 2, 1}));
}

// The GPU form against a stand-in device that records the quad pass.
class RecordingGpu : public FakeGpu {
 public:
  bool RunShaderConst(LGpuShader s, LImageBuffer& destination, const LImageBuffer& source,
                      const LGpuQuadVertex q[4], const float t[16]) override {
    // Nothing is drawn; the pass is only noted and reported as successful. The quad and matrix are
    // copied because the caller's arrays need not outlive the call.
    ++passes;
    shader = s;
    std::memcpy(quad, q, sizeof(quad));
    std::memcpy(transform, t, sizeof(transform));
    return true;
  }
  int passes = 0;
  // This starts at the value the test expects, so the shader check means something only once a
  // pass has been counted.
  LGpuShader shader = kShaderRotateCropBgra;
  LGpuQuadVertex quad[4] = {};
  float transform[16] = {};
};

class RotateCropGpu : public testing::Test {
 protected:
  void SetUp() override { SetImageGpuBackend(&gpu_); }
  // The backend is a shared pointer to a member of this fixture, so it must be cleared before gpu_
  // is destroyed. Images local to a test body are gone by then and were released with the backend
  // still set.
  void TearDown() override { SetImageGpuBackend(nullptr); }
  // The texture is filled from a temporary CPU image, which can go once the upload has returned.
  void MakeTexture(LImageBuffer& b, int32_t w, int32_t h) {
    LImageBuffer cpu;
    Allocate(cpu, kPixelBgra32, w, h);
    FillRandom(cpu, 1);
    ASSERT_TRUE(b.UploadCopyOf(cpu));
  }
  RecordingGpu gpu_;
};

TEST_F(RotateCropGpu, WholeImageAtNoAngleIsOneCopyWithoutClear) {
  LImageBuffer source, dst;
  Allocate(source, kPixelBgra32, 8, 4);
  dst.SetFormat(MakeFormat(kPixelBgra32, 8, 4));
  ASSERT_TRUE(Crop(0, 0, 0, 8, 4).RotateCropImageGpu(dst, source));
  EXPECT_TRUE(dst.IsOnGpu());
  // The source lies in CPU memory and covers the destination unturned, so moving it to the GPU is
  // the whole job: no clear and no quad.
  EXPECT_EQ(gpu_.clears, 0);
  EXPECT_EQ(gpu_.passes, 0);
}

TEST_F(RotateCropGpu, QuarterTurnDrawsTheTurnedQuadIntoTheRectangle) {
  LImageBuffer source, dst;
  Allocate(source, kPixelBgra32, 8, 4);
  MakeTexture(dst, 2, 6);
  // The 8 x 4 source turns into 4 x 8. Columns 1 to 2 and rows 2 to 7 are cut from it, which
  // matches the 2 x 6 texture.
  ASSERT_TRUE(Crop(90, 1, 2, 3, 8).RotateCropImageGpu(dst, source));
  EXPECT_EQ(gpu_.clears, 1);
  ASSERT_EQ(gpu_.passes, 1);
  EXPECT_EQ(gpu_.shader, kShaderRotateCropBgra);
  // Corners (a, b) (a, d) (c, b) (c, d) = (0, 2, 2, 0) for 90 degrees.
  const float corners[4][4] = {{0, 2, 0, 0}, {0, 0, 0, 1}, {2, 2, 1, 0}, {2, 0, 1, 1}};
  // Each row holds x, y, u, v, and u and v name the source corner. The source's top left is drawn
  // at (0, 2).
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(gpu_.quad[i].x, corners[i][0]);
    EXPECT_EQ(gpu_.quad[i].y, corners[i][1]);
    EXPECT_EQ(gpu_.quad[i].u, corners[i][2]);
    EXPECT_EQ(gpu_.quad[i].v, corners[i][3]);
    EXPECT_EQ(gpu_.quad[i].w, 1.0f);
  }
  // Turned by -90 degrees: x' = -y, y' = x before scaling; x column x H/W x
  // W/Wd = 4/2, y column x W/H x H/Hd = 8/6.
  const float* m = gpu_.transform;
  EXPECT_NEAR(m[0], 0.0f, 1e-6);
  EXPECT_NEAR(m[1], -8.0f / 6, 1e-5);
  EXPECT_NEAR(m[4], 2.0f, 1e-5);
  EXPECT_NEAR(m[5], 0.0f, 1e-6);
  // One destination pixel is 2/2 = 1 wide and 2/6 high in clip space. The turned image starts at x
  // = -2 and y = 1.67, so column 1 meets the left border at -1 and row 2 the top border at 1.
  EXPECT_NEAR(m[12], -1.0f - 2.0f * 1 / 2, 1e-6);
  EXPECT_NEAR(m[13], 1.0f + 2.0f * 2 / 6, 1e-6);
}

TEST_F(RotateCropGpu, DeclinedPassLeavesNv12ToTheCpu) {
  LSilentProgressSink silent;
  LImageBuffer source, dst;
  Allocate(source, kPixelNv12, 8, 6);
  FillRandom(source, 8);
  dst.SetFormat(MakeFormat(kPixelNv12, 6, 8));
  LRotateCrop c = Crop(270, 0, 0, 6, 8);
  // A backend is set, yet the picture ends in CPU memory and the result is still 0: falling back
  // is not reported as an error.
  ASSERT_EQ(c.RotateCropYuvImage(silent, dst, source), 0);
  EXPECT_FALSE(dst.IsOnGpu());
  ExpectTurnedCrop(PlaneOf(dst), PlaneOf(source), 270, {0, 0, 6, 8}, 1, nullptr);
}

}  // namespace
