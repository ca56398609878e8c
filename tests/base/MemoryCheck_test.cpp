/*
 * Exercises allocation helpers that compare a large request with the free memory the system
 * reports before they allocate. Each InjectedMemoryStatus supplies made-up figures and counts how
 * often they are read, so a test sees both the outcome and whether the check ran. The buffer tests
 * at the end go through the same check, but look at what happens to a buffer that is being
 * replaced.
 */
#include "base/containers/MemoryCheck.h"

#include <gtest/gtest.h>

#include "InjectedMemoryStatus.h"
#include "base/containers/OwnedBuffers.h"

namespace {

constexpr uint64_t kMB = 1000000;

TEST(MemoryCheck, RequestsUpToTheThresholdNeverAskTheSystem) {
  // With both figures at zero a checked request would be refused, so each success here means the
  // check was skipped.
  InjectedMemoryStatus low(0, 0);
  void* p = AllocIfMemoryAvailable(kMemoryCheckThreshold);
  EXPECT_NE(p, nullptr);
  CheckedFree(p);
  int16_t* samples = AllocInt16Array(500000);  // exactly 1,000,000 bytes
  EXPECT_NE(samples, nullptr);
  CheckedFree(samples);
  float* floats = AllocFloatArray(250000);
  EXPECT_NE(floats, nullptr);
  CheckedFree(floats);
  EXPECT_EQ(low.queries(), 0);
}

TEST(MemoryCheck, LargerRequestsAreRefusedOnlyWhenHalfTheSmallerFigureIsBelowThem) {
  // A request is granted when half of the smaller figure is at least its size. For 1,000,001
  // bytes, 2,000,002 available is just enough and 2,000,001 is not.
  struct Case {
    uint64_t availableVirtual, availablePageFile, request;
    bool granted;
  } cases[] = {
      {4 * kMB, 4 * kMB, kMB + 1, true},           // half is 2 MB
      {2 * kMB + 2, 100 * kMB, kMB + 1, true},     // half of the smaller is exactly the request
      {2 * kMB + 1, 100 * kMB, kMB + 1, false},    // half is just below it
      {100 * kMB, 2 * kMB, kMB + 1, false},        // the page file is the smaller figure
      {0, 0, kMB + 1, false},
  };
  for (const Case& c : cases) {
    InjectedMemoryStatus status(c.availableVirtual, c.availablePageFile);
    int32_t failuresBefore = AllocationFailureCount();
    void* p = AllocIfMemoryAvailable(c.request);
    EXPECT_EQ(p != nullptr, c.granted) << c.availableVirtual << " " << c.availablePageFile;
    EXPECT_EQ(status.queries(), 1);
    // A refusal is not a heap failure.
    EXPECT_EQ(AllocationFailureCount(), failuresBefore);
    // In the refused cases p is null, so CheckedFree must accept null.
    CheckedFree(p);
  }
}

TEST(MemoryCheck, TypedArraysAreCheckedOneElementPastTheThreshold) {
  // Half of 1 MB is 500,000 bytes. The requests come to 1,000,002, 1,000,004 and 1,000,008 bytes,
  // so each is checked once and refused.
  InjectedMemoryStatus low(kMB, kMB);
  EXPECT_EQ(AllocInt16Array(500001), nullptr);
  EXPECT_EQ(AllocFloatArray(250001), nullptr);
  EXPECT_EQ(AllocDoubleArray(125001), nullptr);
  EXPECT_EQ(low.queries(), 3);
}

TEST(MemoryCheck, AnUnreadableStatusRefusesNothing) {
  // The figures are zero and would refuse the request if they were used. A failed read has to let
  // it through.
  InjectedMemoryStatus unreadable(0, 0, /*readable=*/false);
  void* p = AllocIfMemoryAvailable(2 * kMB);
  EXPECT_NE(p, nullptr);
  CheckedFree(p);
}

TEST(MemoryCheck, OverflowingElementCountsFailInsteadOfWrapping) {
  // The count is 2^62, and times 4 it is 2^64, which would wrap to 0 and look like a tiny request.
  EXPECT_EQ(SaturatingArrayBytes(UINT64_MAX / 4 + 1, 4), UINT64_MAX);
  EXPECT_EQ(AllocFloatArray(UINT64_MAX / 2), nullptr);
}

TEST(MemoryCheck, TypedAllocationFillsEveryItem) {
  // The non-zero defaults show that the items are really initialised, which zeroed memory would
  // not achieve.
  struct Slot {
    int32_t a = 0, b = -1, c = -1;
  };
  Slot* slots = AllocArrayIfMemoryAvailable<Slot>(3);
  ASSERT_NE(slots, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(slots[i].a, 0);
    EXPECT_EQ(slots[i].c, -1);
  }
  CheckedFree(slots);
  int64_t* zeros = AllocArrayIfMemoryAvailable<int64_t>(4, 0);
  ASSERT_NE(zeros, nullptr);
  EXPECT_EQ(zeros[3], 0);
  CheckedFree(zeros);
}

TEST(OwnedBuffers, ByteAndFloatBuffersAreReplacedOrEmptiedOnRefusal) {
  uint8_t* bytes = nullptr;
  ResetByteBuffer(bytes, 16);
  ASSERT_NE(bytes, nullptr);
  float* floats = nullptr;
  uint64_t count = 0;
  ResetFloatArray(floats, count, 8);
  EXPECT_NE(floats, nullptr);
  EXPECT_EQ(count, 8u);
  {
    // Both new sizes are above the threshold, 2,000,000 and 4,000,000 bytes, so both are refused.
    // The old buffers are given up all the same, and the count drops to 0 with the pointer so that
    // no caller indexes a null array.
    InjectedMemoryStatus low(0, 0);
    ResetByteBuffer(bytes, 2 * kMB);
    ResetFloatArray(floats, count, kMB);
  }
  EXPECT_EQ(bytes, nullptr);
  EXPECT_EQ(floats, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST(OwnedBuffers, AlignedFloatBufferStartsOnA16ByteBoundaryInsideItsBlock) {
  LAlignedFloatBuffer buffer;
  for (uint64_t n : {1u, 7u, 100u}) {
    float* f = ResetAlignedFloatBuffer(&buffer, n);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(f) % 16, 0u);
    // Moving the start up to a 16-byte boundary uses part of the 16 spare bytes, and the n floats
    // must still end inside the block.
    EXPECT_LE(reinterpret_cast<char*>(f + n), static_cast<char*>(buffer.raw) + n * 4 + 16);
    f[n - 1] = 1.0f;  // the sanitizer checks the last element is inside the block
  }
  // The block is freed through raw, because the aligned pointer may lie past its start.
  CheckedFree(buffer.raw);
}

}  // namespace
