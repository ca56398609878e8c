/*
 * Checks 4×4 float matrix helpers against results worked out by hand, with each matrix held as
 * sixteen floats in row order. The scale and rotate helpers change the matrix in place and
 * multiply the new step on the left, and the composition test depends on that order. Comparisons
 * allow a small error because a float quarter turn leaves tiny residues where the exact answer is
 * zero.
 */
#include "base/math/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace {

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
const float kHalfPi = static_cast<float>(std::numbers::pi / 2);

void ExpectRows(const float* m, std::initializer_list<float> expected) {
  int i = 0;
  for (float e : expected) {
    EXPECT_NEAR(m[i], e, 1e-6f) << "element " << i;
    ++i;
  }
}

TEST(Matrix4, ProductIsRowByColumn) {
  // Element 0 is row 0 of a times column 0 of b: 1·1 + 2·4 = 9. With the factors swapped it would
  // be 1, so the test tells the two orders apart.
  const float a[16] = {1, 2, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 0, 0, 1};
  const float b[16] = {1, 0, 0, 0, 4, 1, 0, 0, 0, 0, 2, 0, 0, 5, 0, 1};
  float out[16];
  EXPECT_EQ(MultiplyMatrix4(a, out, b), out);
  ExpectRows(out, {9, 2, 0, 0, 4, 1, 0, 0, 0, 0, 2, 0, 3, 5, 0, 1});
}

TEST(Matrix4, ScaleIsPrependedSoItScalesTheRows) {
  float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  // Row 0 is doubled and row 1 tripled, so the 5 at the start of row 1 becomes 15. Scaling columns
  // instead would make it 10.
  ScaleMatrix4(m, 2, 3);
  ExpectRows(m, {2, 4, 6, 8, 15, 18, 21, 24, 9, 10, 11, 12, 13, 14, 15, 16});
}

TEST(Matrix4, RotationsOfTheIdentityByAQuarterTurn) {
  float z[16], x[16], y[16];
  std::copy(kIdentity, kIdentity + 16, z);
  std::copy(kIdentity, kIdentity + 16, x);
  std::copy(kIdentity, kIdentity + 16, y);
  RotateMatrix4(z, kHalfPi);
  ExpectRows(z, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  RotateMatrix4X(x, kHalfPi);
  ExpectRows(x, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1});
  RotateMatrix4Y(y, kHalfPi);
  ExpectRows(y, {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1});
}

TEST(Matrix4, StepsComposeInPrependOrder) {
  // Rotating by an angle and back leaves the matrix; a zero angle too.
  float m[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  RotateMatrix4(m, 0.0f);
  RotateMatrix4(m, 0.7f);
  RotateMatrix4(m, -0.7f);
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(m[i], i + 1, 1e-5f);
  // Scale then rotate: M = R × S × I, so the first row is [0 sy 0 0].
  float s[16];
  std::copy(kIdentity, kIdentity + 16, s);
  ScaleMatrix4(s, 2, 3);
  // The rotation's first row is [0 1 0 0], which picks the scaled second row and gives 3. Rotating
  // first and scaling afterwards would put 2 there.
  RotateMatrix4(s, kHalfPi);
  ExpectRows(s, {0, 3, 0, 0, -2, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(Matrix4, QuadCornersRotateClockwiseInScreenTerms) {
  LQuadPoint quad[4] = {{1, 0}, {0, 1}, {-1, 0}, {2, 3}};
  // A quarter turn takes (x, y) to (y, -x), so (2, 3) becomes (3, -2).
  RotateQuadCorners(quad, kHalfPi);
  EXPECT_NEAR(quad[0].x, 0, 1e-6f);
  EXPECT_NEAR(quad[0].y, -1, 1e-6f);
  EXPECT_NEAR(quad[1].x, 1, 1e-6f);
  EXPECT_NEAR(quad[1].y, 0, 1e-6f);
  EXPECT_NEAR(quad[2].y, 1, 1e-6f);
  EXPECT_NEAR(quad[3].x, 3, 1e-6f);
  EXPECT_NEAR(quad[3].y, -2, 1e-6f);
}

}  // namespace
