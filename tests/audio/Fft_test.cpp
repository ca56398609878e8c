/*
 * Checks the transform three ways: against values known by hand, against its own inverse, and
 * against FFTW in double precision. It also compares the four-lane path with the scalar one bit by
 * bit, and tests the window tables. The forward transform divides by the size and the inverse does
 * not, which the expected values throughout rely on.
 */
#include "audio/Fft.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <vector>

#include "audio/AlignedFloatPair.h"
#include "audio/FourLanePath.h"
#include "audio/WindowTables.h"

namespace {

// Forces the scalar code for one scope. The destructor switches it off again even when a failed
// assertion leaves the test early.
struct ScalarPaths {
  ScalarPaths() { ForceScalarAudioPaths(true); }
  ~ScalarPaths() { ForceScalarAudioPaths(false); }
};

// The same seed gives the same noise, so two frames can be filled alike. The upper 24 bits fit a
// float exactly and land in [-1, 1): 0 gives -1 and 8388608 gives 0.
void FillNoise(LAlignedFloatPair* frame, uint32_t seed) {
  for (uint64_t i = 0; i < frame->length; ++i) {
    seed = seed * 1664525u + 1013904223u;
    frame->real[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
    seed = seed * 1664525u + 1013904223u;
    frame->imaginary[i] = static_cast<float>(seed >> 8) / 8388608.0f - 1.0f;
  }
}

TEST(LFft, SizeOneAndTheTables) {
  LFft one(0);
  EXPECT_EQ(one.size, 1u);
  float re = 3.0f, im = -2.0f;
  one.Forward(&re, &im);
  EXPECT_EQ(re, 3.0f);
  one.Inverse(&re, &im);
  EXPECT_EQ(im, -2.0f);

  LFft eight(8 + 64);  // only the low six bits count
  EXPECT_EQ(eight.size, 256u);
  // The table reverses 8 bits: 1 is 00000001 and becomes 10000000 = 128, and 6 is 00000110 and
  // becomes 01100000 = 96.
  EXPECT_EQ(eight.bitReverse[1], 128u);
  EXPECT_EQ(eight.bitReverse[6], 96u);
  // Entry 64 of 256 is a quarter turn. The cosine of the rounded angle is tiny but not zero, so
  // the test expects that same rounded value.
  EXPECT_EQ(eight.cosine[64], static_cast<float>(std::cos(3.14159265358979323846 / 2)));
  EXPECT_EQ(eight.sine[64], 1.0f);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(eight.cosine) % 16, 0u);

  // A size of 2^63 cannot be allocated. The object then has no tables, and its transforms must
  // leave the data alone.
  LFft huge(63);
  EXPECT_EQ(huge.bitReverse, nullptr);
  huge.Forward(&re, &im);  // refused: nothing happens
  EXPECT_EQ(re, 3.0f);
}

TEST(LFft, ImpulseAndConstant) {
  for (uint32_t log2 : {1u, 2u, 3u, 5u, 11u}) {
    LFft fft(log2);
    const uint64_t n = fft.size;
    LAlignedFloatPair frame(n);
    frame.real[0] = 1.0f;
    fft.Forward(frame.real, frame.imaginary);
    // The size is a power of two, so 1/n is exact in a float and the comparison can ask for
    // equality.
    const float share = static_cast<float>(1.0 / static_cast<double>(n));
    for (uint64_t i = 0; i < n; ++i) {
      ASSERT_EQ(frame.real[i], share) << n << " " << i;
      ASSERT_EQ(frame.imaginary[i], 0.0f) << n << " " << i;
    }
    for (uint64_t i = 0; i < n; ++i) {
      frame.real[i] = 0.75f;
      frame.imaginary[i] = 0.0f;
    }
    fft.Forward(frame.real, frame.imaginary);
    // The n equal values add up to 0.75 n, and the division by n brings bin 0 back to 0.75; the
    // other bins cancel.
    EXPECT_NEAR(frame.real[0], 0.75f, 1e-6f);
    for (uint64_t i = 1; i < n; ++i) ASSERT_NEAR(std::hypot(frame.real[i], frame.imaginary[i]), 0.0f, 1e-6f) << i;
  }
}

TEST(LFft, ForwardAndInverseRestoreEachOther) {
  LFft fft(10);
  LAlignedFloatPair frame(1024), original(1024);
  FillNoise(&original, 3);
  std::memcpy(frame.real, original.real, 1024 * sizeof(float));
  std::memcpy(frame.imaginary, original.imaginary, 1024 * sizeof(float));
  fft.Forward(frame.real, frame.imaginary);
  fft.Inverse(frame.real, frame.imaginary);
  for (int i = 0; i < 1024; ++i) ASSERT_NEAR(frame.real[i], original.real[i], 1e-5f) << i;
  // The second round starts with the inverse, since the scaling must cancel in either order.
  fft.Inverse(frame.real, frame.imaginary);
  fft.Forward(frame.real, frame.imaginary);
  for (int i = 0; i < 1024; ++i) ASSERT_NEAR(frame.imaginary[i], original.imaginary[i], 1e-5f) << i;
  fft.Inverse(frame.real, nullptr);  // nothing without the imaginary part
}

TEST(LFft, FourLanesAndOneAtATimeGiveIdenticalFloats) {
  for (uint32_t log2 = 0; log2 <= 13; ++log2) {
    LFft fft(log2);
    const uint64_t n = fft.size;
    LAlignedFloatPair fast(n), scalar(n);
    FillNoise(&fast, log2 + 1);
    FillNoise(&scalar, log2 + 1);
    fft.Forward(fast.real, fast.imaginary);
    // Runs the stages from the widest half, n / 2, down to 1. For size 1 the half is 0 and no
    // stage runs.
    for (uint64_t h = n / 2; h >= 1; h /= 2) fft.InverseStage(fast.real, fast.imaginary, h, true);
    {
      ScalarPaths scalarOnly;
      fft.Forward(scalar.real, scalar.imaginary);
      for (uint64_t h = n / 2; h >= 1; h /= 2) fft.InverseStage(scalar.real, scalar.imaginary, h, false);
    }
    // Comparing bytes also catches a differing sign of zero, which == would let pass.
    EXPECT_EQ(std::memcmp(fast.real, scalar.real, n * sizeof(float)), 0) << n;
    EXPECT_EQ(std::memcmp(fast.imaginary, scalar.imaginary, n * sizeof(float)), 0) << n;
  }
}

// The largest difference from FFTW's result, relative to its largest magnitude.
double RelativeError(const fftw_complex* expected, double scale, const LAlignedFloatPair& ours) {
  double largest = 0, worst = 0;
  for (uint64_t i = 0; i < ours.length; ++i) {
    std::complex<double> want(expected[i][0] * scale, expected[i][1] * scale);
    largest = std::max(largest, std::abs(want));
    worst = std::max(worst, std::abs(want - std::complex<double>(ours.real[i], ours.imaginary[i])));
  }
  return worst / largest;
}

// FFTW in double precision as the judge: the largest difference, relative to
// the largest magnitude, stays within 1e-6 · log2 n, both ways.
TEST(LFft, MatchesFftwWithinTheRoundingOfItsStages) {
  for (uint32_t log2 : {3u, 6u, 8u, 11u, 13u}) {
    LFft fft(log2);
    const uint64_t n = fft.size;
    LAlignedFloatPair frame(n);
    FillNoise(&frame, 11 * log2);
    fftw_complex* data = static_cast<fftw_complex*>(fftw_malloc(sizeof(fftw_complex) * n));
    // Both FFTW transforms work in place, so the input must be loaded anew. The second load takes
    // the spectrum our Forward left in the frame, giving both inverses the same input.
    auto load = [&] {
      for (uint64_t i = 0; i < n; ++i) {
        data[i][0] = frame.real[i];
        data[i][1] = frame.imaginary[i];
      }
    };
    load();
    fftw_plan forward = fftw_plan_dft_1d(static_cast<int>(n), data, data, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_execute(forward);
    fft.Forward(frame.real, frame.imaginary);
    // FFTW does not scale its forward result, so the reference is divided by n here and taken as
    // it is for the inverse.
    EXPECT_LE(RelativeError(data, 1.0 / static_cast<double>(n), frame), 1e-6 * log2) << n;

    load();
    fftw_plan backward = fftw_plan_dft_1d(static_cast<int>(n), data, data, FFTW_BACKWARD, FFTW_ESTIMATE);
    fftw_execute(backward);
    fft.Inverse(frame.real, frame.imaginary);
    EXPECT_LE(RelativeError(data, 1.0, frame), 1e-6 * log2) << n;
    fftw_destroy_plan(forward);
    fftw_destroy_plan(backward);
    fftw_free(data);
  }
}

TEST(WindowTables, PeriodicHammingAndHannSymmetricSine) {
  LWindowTable hamming = MakeHammingWindow(4);
  ASSERT_EQ(hamming.size, 4u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(hamming.data) % 16, 0u);
  // Periodic means the step is 1/4 of a turn: 0.54 - 0.46 × cos gives 0.08, 0.54, 1 and 0.54, and
  // the next value would be 0.08 again.
  const float hammingValues[4] = {0.08f, 0.54f, 1.0f, 0.54f};
  LWindowTable hann = MakeHannWindow(4);
  const float hannValues[4] = {0.0f, 0.5f, 1.0f, 0.5f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(hamming.data[i], hammingValues[i], 1e-7f) << i;
    EXPECT_NEAR(hann.data[i], hannValues[i], 1e-7f) << i;
  }
  // Symmetric means both ends belong to the curve: three points at 0, a quarter and half a turn
  // give 0, 1, 0. A single point has no such span and gets no table.
  LWindowTable sine = MakeSineWindow(3);
  EXPECT_NEAR(sine.data[0], 0.0f, 1e-7f);
  EXPECT_EQ(sine.data[1], 1.0f);
  EXPECT_NEAR(sine.data[2], 0.0f, 1e-7f);
  EXPECT_EQ(MakeSineWindow(1).data, nullptr);
  LWindowTable moved = std::move(hann);
  EXPECT_EQ(hann.data, nullptr);
  EXPECT_EQ(moved.data[2], 1.0f);
}

}  // namespace
