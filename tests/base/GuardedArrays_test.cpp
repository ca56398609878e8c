// The memory-checked work arrays: where the check starts asking the system
// (by element bytes), what a short system refuses, and that a granted
// array comes zeroed with its count.
#include "base/containers/GuardedArrays.h"

#include <gtest/gtest.h>

#include "FailingAllocator.h"
#include "InjectedMemoryStatus.h"
#include "base/containers/CountedArray.h"
#include "base/formats/JsonValue.h"

namespace {

constexpr uint64_t kGB = 1000000000;

TEST(GuardedArrays, TheCheckAsksOnlyAboveAMillionBytesOfElements) {
  struct Case {
    const char* what;
    bool (*allocate)(uint64_t);
    uint64_t quiet;  // the largest count that needs no query
  } cases[] = {
      {"JSON values", [](uint64_t n) {
         auto* v = AllocJsonValueArray<char>(n);
         DeleteCountedArray(v);
         return v != nullptr;
       }, 13888},
      {"NAL entries", [](uint64_t n) {
         auto* v = AllocNalUnitArray(n);
         DeleteCountedArray(v);
         return v != nullptr;
       }, 62500},
      {"32-byte records", [](uint64_t n) {
         auto* v = AllocGuardedRecords32(n);
         DeleteCountedArray(v);
         return v != nullptr;
       }, 31250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InjectedMemoryStatus plenty(64 * kGB, 64 * kGB);
    EXPECT_TRUE(c.allocate(c.quiet));
    EXPECT_EQ(plenty.queries(), 0);
    EXPECT_TRUE(c.allocate(c.quiet + 1));
    EXPECT_EQ(plenty.queries(), 1);
  }
}

TEST(GuardedArrays, AShortSystemRefusesUpFrontAndTheRestIsTried) {
  // 3 GB of address space and 1 GB of swap: half the smaller is 500 MB.
  InjectedMemoryStatus status(3 * kGB, 1 * kGB);
  int32_t failures = AllocationFailureCount();
  {
    FailingAllocator heap(0);  // an attempt reaches the heap and fails there
    EXPECT_EQ(AllocGuardedRecords32(600000000 / 32), nullptr);
    EXPECT_EQ(AllocationFailureCount(), failures) << "a refusal is not an allocation failure";
    EXPECT_EQ(AllocGuardedRecords32(400000000 / 32), nullptr);
    EXPECT_EQ(AllocationFailureCount(), failures + 1) << "400 MB was tried";
    EXPECT_EQ(AllocGuardedBlocks1K(600000), nullptr);
    EXPECT_EQ(AllocationFailureCount(), failures + 1);
  }
  // A size that would overflow is the largest, so refused.
  EXPECT_EQ(AllocGuardedBlocks1K(UINT64_MAX / 512), nullptr);
  EXPECT_EQ(AllocNalUnitArray(UINT64_MAX / 8), nullptr);
}

TEST(GuardedArrays, GrantedArraysAreZeroedAndCounted) {
  LGuardedRecord32* records = AllocGuardedRecords32(5);
  ASSERT_NE(records, nullptr);
  EXPECT_EQ(CountedArrayCount(records), 5);
  for (int i = 0; i < 5; ++i)
    for (uint8_t b : records[i].bytes) ASSERT_EQ(b, 0);
  DeleteCountedArray(records);
  uint8_t* blocks = AllocGuardedBlocks1K(3);
  ASSERT_NE(blocks, nullptr);
  for (int i = 0; i < 3072; ++i) ASSERT_EQ(blocks[i], 0);
  CheckedFree(blocks);
  // The palette table is always checked: granted only above 0x1FFFFF.
  {
    InjectedMemoryStatus edge(2 * 0x1FFFFF + 1, 64 * kGB);
    EXPECT_EQ(AllocPaletteCacheTable(), nullptr);
    EXPECT_EQ(edge.queries(), 1);
  }
  InjectedMemoryStatus enough(2 * 0x200000, 64 * kGB);
  uint8_t* table = AllocPaletteCacheTable();
  EXPECT_NE(table, nullptr);
  CheckedFree(table);
}

}  // namespace
