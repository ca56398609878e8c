// The fast I420 scaler: the worked sample sequences of lines and rows, exact
// copies, refusals, large shrink factors, and every line size pair against a
// sample-by-sample reading of the error-term rules.
#include "frame/FastI420Scaler.h"

#include <gtest/gtest.h>

#include <vector>

#include "ConversionTestSupport.h"

using namespace conversion_test;

namespace {

// An I420 picture of one row or one column holding the given luma samples.
void MakeLine(LImageBuffer& b, const std::vector<uint8_t>& samples, bool column) {
  int32_t n = static_cast<int32_t>(samples.size());
  Allocate(b, kPixelI420, column ? 1 : n, column ? n : 1);
  // Gives the chroma planes content too; the luma samples are then overwritten below.
  FillRandom(b, 7);
  LImagePlanes p;
  ASSERT_TRUE(GetImagePlanes(p, b));
  // A column takes the first sample of row i, while a line takes sample i of row 0.
  for (int32_t i = 0; i < n; ++i) *(column ? p.Row(0, i) : p.Row(0, 0) + i) = samples[i];
}

std::vector<uint8_t> ScaledLine(const std::vector<uint8_t>& samples, int32_t count, bool column) {
  LImageBuffer source, dst;
  MakeLine(source, samples, column);
  Allocate(dst, kPixelI420, column ? 1 : count, column ? count : 1);
  EXPECT_TRUE(ScaleI420Fast(dst, source));
  LImagePlanes p;
  EXPECT_TRUE(GetImagePlanes(p, dst));
  std::vector<uint8_t> out;
  for (int32_t i = 0; i < count; ++i) out.push_back(*(column ? p.Row(0, i) : p.Row(0, 0) + i));
  return out;
}

std::vector<uint8_t> Tens(int n) {
  std::vector<uint8_t> v;
  for (int i = 0; i < n; ++i) v.push_back(static_cast<uint8_t>(10 * i));
  return v;
}

// In {0, 90, 180} to 9, three outputs wait between 90 and 180. The step for four parts is 63, so
// the weights 63, 126 and 189 out of 256 give 112, 134 and 156. In {10, 20, 30, 40, 50} to 3, the
// last output blends 30 and 40 with weight 127, which is 34, and the 50 is never reached.
TEST(ScaleI420Fast, LineSampleSequences) {
  struct Case {
    std::vector<uint8_t> line;
    int32_t count;
    std::vector<uint8_t> expected;
  } cases[] = {
      {{0, 100, 200}, 5, {0, 100, 150, 200, 200}},
      {{0, 100}, 4, {50, 100, 100, 100}},
      {{0, 200}, 7, {50, 150, 200, 200, 200, 200, 200}},
      {{0, 90, 180}, 9, {45, 90, 112, 134, 156, 180, 180, 180, 180}},
      {{10, 20, 30, 40, 50}, 3, {10, 20, 34}},
      {Tens(10), 4, {0, 14, 43, 84}},
      {{7}, 3, {7, 7, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.line.size() << " -> " << c.count);
    EXPECT_EQ(ScaledLine(c.line, c.count, false), c.expected);
  }
}

// Rows follow their own rules: waiting rows are blended after the next one
// (weight 127 averages), and when shrinking, the first and last rows are the
// first and last source rows.
TEST(ScaleI420Fast, RowSequences) {
  struct Case {
    std::vector<uint8_t> rows;
    int32_t count;
    std::vector<uint8_t> expected;
  } cases[] = {
      {{0, 100}, 4, {0, 50, 100, 100}},
      {{0, 90}, 7, {0, 29, 59, 90, 90, 90, 90}},  // two waiting rows: weights 85 and 170
      {{10, 20, 30, 40, 50}, 3, {10, 20, 50}},
      {{10, 20, 30, 40, 50}, 1, {50}},  // one row: the last source row
      {{9}, 4, {9, 9, 9, 9}},           // one source row fills every row
      {Tens(6), 6, Tens(6)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows.size() << " -> " << c.count);
    EXPECT_EQ(ScaledLine(c.rows, c.count, true), c.expected);
  }
}

TEST(ScaleI420Fast, EqualSizesCopyEveryPlane) {
  for (int32_t format : {kPixelI420, kPixelI420Full}) {
    LImageBuffer source, dst;
    Allocate(source, format, 37, 21);
    FillRandom(source, 11);
    Allocate(dst, format, 37, 21);
    ASSERT_TRUE(ScaleI420Fast(dst, source));
    EXPECT_EQ(PictureBytes(dst), PictureBytes(source));
  }
}

TEST(ScaleI420Fast, OtherFormatsLeaveTheDestinationUntouched) {
  LImageBuffer source, nv12, full;
  Allocate(source, kPixelI420, 8, 8);
  FillRandom(source, 1);
  Allocate(nv12, kPixelNv12, 4, 4);
  FillRandom(nv12, 2);
  // Taken before the refused call, so the comparison shows that a false result comes with no
  // partial write.
  std::vector<uint8_t> before = PictureBytes(nv12);
  EXPECT_FALSE(ScaleI420Fast(nv12, source));
  EXPECT_EQ(PictureBytes(nv12), before);
  Allocate(full, kPixelI420Full, 4, 4);
  // The layout is the same and only the sample range differs, yet the call is refused: scaling
  // does not convert ranges.
  EXPECT_FALSE(ScaleI420Fast(full, source));
}

// More than 255 samples folding into one: the weight is 0 there (the step
// table ends at 255), so the output takes the sample before the one that
// ends the fold.
TEST(ScaleI420Fast, LargeShrinkFactorsFoldWithWeightZero) {
  EXPECT_EQ(FastScaleStep(1), 255);
  EXPECT_EQ(FastScaleStep(127), 2);
  EXPECT_EQ(FastScaleStep(128), 1);
  EXPECT_EQ(FastScaleStep(255), 1);
  EXPECT_EQ(FastScaleStep(256), 0);
  EXPECT_EQ(FastScaleStep(100000), 0);
  std::vector<uint8_t> line;
  for (int x = 0; x < 600; ++x) line.push_back(static_cast<uint8_t>(x * 7));
  // Going from 600 to 2, the last fold holds 299 waiting samples, so its weight is the step for
  // 300, which is 0. The output is therefore sample 598: 598 * 7 = 4186, which is 90 modulo 256.
  EXPECT_EQ(ScaledLine(line, 2, false), (std::vector<uint8_t>{0, 90}));
  EXPECT_EQ(ScaledLine(line, 3, false), (std::vector<uint8_t>{0, 19, 90}));
  // Rows end on the last source row instead: 599 * 7 = 4193, which is 97 modulo 256.
  EXPECT_EQ(ScaledLine(line, 2, true), (std::vector<uint8_t>{0, 97}));
  // Wide enlargements have as many waiting samples.
  std::vector<uint8_t> wide = ScaledLine({0, 255}, 700, false);
  // 349 outputs wait before the first 255. Their step is 0, so all of them keep the value 0.
  EXPECT_EQ(wide.front(), 0);
  EXPECT_EQ(wide.back(), 255);
}

// The rules sample by sample, as a line reader would apply them.
std::vector<uint8_t> ReferenceLine(const std::vector<uint8_t>& s, int64_t count) {
  // m and n are the last indexes, not the counts, so the error terms measure distances between the
  // first and last samples.
  int64_t m = static_cast<int64_t>(s.size()) - 1, n = count - 1;
  std::vector<int> d(count, -1);
  // The weight of b is in 256ths and the result rounds down: 30 and 40 with weight 127 give 34.96,
  // so 34.
  auto blend = [](int a, int b, int w) { return (a * 256 + (b - a) * w) >> 8; };
  d[0] = s[0];
  if (n == m) return s;
  // Enlarging up to twice the size: a negative error inserts the average of two neighbours,
  // otherwise the next sample is copied. For {0, 100, 200} to 5 the error runs 0, -4, 0, giving
  // 100, 150, 200 between the fixed ends.
  if (n > m && n <= 2 * m) {
    int64_t e = 2 * m - n, k = 0;
    for (int64_t j = 1; j < n; ++j) {
      if (e < 0) {
        d[j] = (s[k] + s[k + 1]) >> 1;
        e += 2 * m;
      } else {
        d[j] = s[++k];
        e += 2 * m - 2 * n;
      }
    }
    d[n] = s[m];
  } else if (n > m) {
    // Larger factors: outputs wait, counted in p, until the next source sample is due, and are
    // then filled in backwards. This loop starts at output 0, so it can replace the first sample
    // set above: {0, 100} to 4 starts with 50.
    int64_t e = 2 * m - n, k = 0, p = 0;
    for (int64_t j = 0; j <= n; ++j) {
      if (e < 0) {
        ++p;
        e += 2 * m;
        continue;
      }
      d[j] = s[++k];
      e += 2 * m - 2 * n;
      int a = s[k - 1], b = s[k];
      if (p == 1) d[j - 1] = (a + b) >> 1;
      if (p == 2) {
        // Two waiting outputs sit at the quarter points: between 0 and 200, half is 100 and
        // quarter is 50, giving 50 and 150.
        int half = (b - a) >> 1, quarter = half / 2;
        d[j - 2] = a + half - quarter;
        d[j - 1] = a + half + quarter;
      }
      for (int64_t i = 1; p >= 3 && i <= p; ++i) d[j - p + i - 1] = blend(a, b, (i * FastScaleStep(p + 1)) & 255);
      p = 0;
    }
    // Outputs still waiting at the end repeat the last sample taken. With a single source sample
    // the error never rises, so every output waits and this loop fills the whole line.
    for (int64_t i = 0; i < std::max<int64_t>(p, 1); ++i) d[n - i] = s[k];
  } else {
    // Shrinking: source samples wait instead, and each output blends only the last two samples of
    // its fold. Output 0 stays the first sample, so writing starts at 1.
    int64_t e = 2 * n - m, p = 0, out = 1, last = 0;
    for (int64_t j = 1; j <= m; ++j) {
      if (e < 0) {
        ++p;
        e += 2 * n;
        continue;
      }
      d[out] = p == 0 ? s[j] : blend(s[j - 1], s[j], FastScaleStep(p + 1));
      last = out++;
      p = 0;
      e += 2 * n - 2 * m;
    }
    // An unfinished fold replaces the last output instead of adding one. For tens from 0 to 90
    // into 4, the last output is first 73, then 80 and 90 with weight 127 make it 84.
    if (e < 0) d[last] = p == 0 ? s[m] : blend(s[m - 1], s[m], FastScaleStep(p + 1));
  }
  return std::vector<uint8_t>(d.begin(), d.end());
}

TEST(ScaleI420Fast, EveryLineSizePairFollowsTheRules) {
  // The same rules must hold with and without SIMD; the plain pass takes every third size to save
  // time.
  for (bool simd : {true, false}) {
    ScopedCpuFeatures flags(simd ? GetCpuFeatures() : NoSimd());
    Bytes random(5);
    for (int m = 1; m <= 64; m += simd ? 1 : 3) {
      std::vector<uint8_t> line;
      for (int i = 0; i < m; ++i) line.push_back(random.Next());
      for (int n = 1; n <= 140; n += simd ? 1 : 3) {
        SCOPED_TRACE(testing::Message() << "simd " << simd << " " << m << " -> " << n);
        ASSERT_EQ(ScaledLine(line, n, false), ReferenceLine(line, n));
      }
    }
  }
}

// The row rules over reference lines, for one plane.
std::vector<std::vector<uint8_t>> ReferencePlane(const std::vector<std::vector<uint8_t>>& rows, int64_t width,
                                                 int64_t height) {
  int64_t p = static_cast<int64_t>(rows.size()) - 1, q = height - 1;
  auto scaled = [&](int64_t r) { return ReferenceLine(rows[r], width); };
  auto blend = [&](const std::vector<uint8_t>& x, const std::vector<uint8_t>& y, int w) {
    std::vector<uint8_t> z(x.size());
    // Weight 127 stands for a true average here, unlike in lines: 0 and 100 give 50, where the
    // weighted form would give 12700 >> 8 = 49.
    for (size_t i = 0; i < x.size(); ++i) z[i] = w == 127 ? (x[i] + y[i]) >> 1 : (x[i] * 256 + (y[i] - x[i]) * w) >> 8;
    return z;
  };
  std::vector<std::vector<uint8_t>> d(height);
  if (q >= p) {
    d[0] = scaled(0);
    int64_t f = 2 * p - q, taken = 0, pending = 0;
    for (int64_t r = 1; r <= q; ++r) {
      if (f < 0) {
        ++pending;
        f += 2 * p;
        continue;
      }
      d[r] = scaled(++taken);
      for (int64_t i = 1; i <= pending; ++i) {
        // The row just before the waiting ones is the last one taken. Waiting rows blend from it
        // towards the new row, so {0, 90} with two waiting gives 29 and 59.
        d[r - pending - 1 + i] = blend(d[r - pending - 1], d[r], static_cast<int>((i * FastScaleStep(pending + 1)) & 255));
      }
      pending = 0;
      f += 2 * p - 2 * q;
    }
    // Rows still waiting at the end have no later row to blend with, so they repeat the last one
    // taken.
    for (int64_t r = q - pending + 1; r <= q; ++r) d[r] = scaled(taken);
    return d;
  }
  int64_t f = 2 * q - p, pending = 0, out = 1;
  for (int64_t j = 1; j <= p; ++j) {
    if (f < 0) {
      ++pending;
      f += 2 * q;
      continue;
    }
    d[out++] = pending == 0 ? scaled(j) : blend(scaled(j - 1), scaled(j), FastScaleStep(pending + 1));
    pending = 0;
    f += 2 * q - 2 * p;
  }
  // The ends are set after the loop because they override any blend stored there. The order
  // matters for a height of 1, where both writes hit row 0 and the last source row must win.
  d[0] = scaled(0);
  d[q] = scaled(p);
  return d;
}

TEST(ScaleI420Fast, PicturesFollowTheRowAndLineRules) {
  // Source width and height, then destination width and height. The pairs mix growing and
  // shrinking per axis, and the last one keeps the width so that only rows are scaled.
  const int32_t sizes[][4] = {{64, 48, 40, 17}, {40, 17, 64, 48}, {96, 30, 31, 90}, {33, 91, 130, 9},
                              {50, 40, 150, 13}, {20, 20, 20, 7}};
  for (bool simd : {true, false}) {
    ScopedCpuFeatures flags(simd ? GetCpuFeatures() : NoSimd());
    for (const auto& z : sizes) {
      SCOPED_TRACE(testing::Message() << "simd " << simd << " " << z[0] << "x" << z[1] << " -> " << z[2] << "x"
                                      << z[3]);
      LImageBuffer source, dst;
      Allocate(source, kPixelI420, z[0], z[1]);
      FillRandom(source, static_cast<uint32_t>(z[0] + z[3]));
      Allocate(dst, kPixelI420, z[2], z[3]);
      ASSERT_TRUE(ScaleI420Fast(dst, source));
      LImagePlanes s, d;
      ASSERT_TRUE(GetImagePlanes(s, source));
      ASSERT_TRUE(GetImagePlanes(d, dst));
      for (int k = 0; k < 3; ++k) {
        int64_t sw = k ? s.chromaWidth : s.width, sh = k ? s.chromaRows : s.height;
        int64_t dw = k ? d.chromaWidth : d.width, dh = k ? d.chromaRows : d.height;
        std::vector<std::vector<uint8_t>> rows;
        for (int64_t y = 0; y < sh; ++y) rows.emplace_back(s.Row(k, y), s.Row(k, y) + sw);
        std::vector<std::vector<uint8_t>> want = ReferencePlane(rows, dw, dh);
        for (int64_t y = 0; y < dh; ++y) {
          ASSERT_EQ(std::vector<uint8_t>(d.Row(k, y), d.Row(k, y) + dw), want[y]) << "plane " << k << " row " << y;
        }
      }
    }
  }
}

// A whole picture: chroma planes of half size rounded up follow the same rules.
TEST(ScaleI420Fast, ChromaPlanesScaleLikeLines) {
  LImageBuffer source, dst;
  Allocate(source, kPixelI420, 9, 1);
  FillRandom(source, 3);
  Allocate(dst, kPixelI420, 4, 1);
  ASSERT_TRUE(ScaleI420Fast(dst, source));
  LImagePlanes s, d;
  ASSERT_TRUE(GetImagePlanes(s, source));
  ASSERT_TRUE(GetImagePlanes(d, dst));
  for (int k = 1; k < 3; ++k) {
    // Width 9 gives 5 chroma samples and width 4 gives 2, both rounded up.
    std::vector<uint8_t> row(s.Row(k, 0), s.Row(k, 0) + 5);
    EXPECT_EQ(std::vector<uint8_t>(d.Row(k, 0), d.Row(k, 0) + 2), ReferenceLine(row, 2));
  }
}

}  // namespace
