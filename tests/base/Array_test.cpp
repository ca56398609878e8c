/*
 * Checks how the growable arrays treat their storage when resized: which items survive, how far
 * the capacity grows and what remains when memory runs out. The tests fill small arrays, resize
 * them and read their public fields. Failures are injected by an object in an inner scope, so
 * normal allocation is back before the checks that follow it. An array whose allocation fails ends
 * up empty and doesn't keep its old items.
 */
#include "base/containers/Array.h"

#include <gtest/gtest.h>

#include "FailingAllocator.h"
#include "InjectedMemoryStatus.h"
#include "base/containers/RgbArray.h"

namespace {

// SetCapacity doesn't raise the used count, so it is set by hand once the storage exists.
void Fill(LIntArray& a, uint64_t n) {
  a.SetCapacity(n);
  a.used = n;
  for (uint64_t i = 0; i < n; ++i) a[i] = static_cast<int32_t>(i * 10);
}

TEST(LArray, SetCapacityKeepsTheFirstItemsOrEmptiesTheArray) {
  LIntArray a;
  Fill(a, 10);
  a.SetCapacity(4);
  EXPECT_EQ(a.capacity, 4u);
  EXPECT_EQ(a.used, 4u);
  EXPECT_EQ(a[3], 30);
  a.SetCapacity(12);
  EXPECT_EQ(a.used, 4u);
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(a[3], 30);
  a.SetCapacity(0);
  EXPECT_EQ(a.items, nullptr);
  EXPECT_EQ(a.capacity, 0u);
  EXPECT_EQ(a.used, 0u);
}

TEST(LArray, AFailedAllocationLeavesAnEmptyArray) {
  LIntArray a;
  Fill(a, 3);
  {
    FailingAllocator failing(0);
    a.SetCapacity(8);
  }
  EXPECT_EQ(a.items, nullptr);
  EXPECT_EQ(a.capacity, 0u);
  EXPECT_EQ(a.used, 0u);
}

TEST(LArray, SetSizeDiscardGrowsToDoubleWithoutKeepingOrShrinksInPlace) {
  // From a capacity of 8, a size of 9 doubles it to 16, while 20 exceeds the double and is taken
  // exactly. A size of 5 fits, so the pointer and the items stay.
  struct Case {
    uint64_t to, capacity, used;
    bool kept;
  } cases[] = {{9, 16, 9, false}, {5, 8, 5, true}, {20, 20, 20, false}};
  for (const Case& c : cases) {
    LIntArray a;
    Fill(a, 8);
    int32_t* before = a.items;
    a.SetSizeDiscard(c.to);
    EXPECT_EQ(a.capacity, c.capacity) << c.to;
    EXPECT_EQ(a.used, c.used) << c.to;
    if (c.kept) {
      EXPECT_EQ(a.items, before);
      EXPECT_EQ(a[4], 40);
    }
  }
  LIntArray a;
  {
    FailingAllocator failing(0);
    a.SetSizeDiscard(3);
  }
  EXPECT_EQ(a.capacity, 0u);
  EXPECT_EQ(a.used, 0u);
}

TEST(LArray, NewRecordsGetTheirInitialValuesAndCheckedStorageIsRefusedWhenShort) {
  struct Level {
    int32_t value = 0;
    uint8_t alpha = 255;
  };
  LArray<Level> levels;
  levels.SetCapacity(3);
  EXPECT_EQ(levels[2].alpha, 255);
  LArray<int64_t, true> big;
  {
    InjectedMemoryStatus low(0, 0);
    big.SetCapacity(1000);  // 8,000 bytes: not checked
    EXPECT_EQ(big.capacity, 1000u);
    big.SetCapacity(125001);  // 1,000,008 bytes
    EXPECT_EQ(big.capacity, 0u);
  }
}

TEST(LArray, DwordArrayResizeGrowsToDoubleTheCapacityKeepingItems) {
  LDwordArray a;
  a.SetCapacity(10);
  a.used = 10;
  a[9] = 99;
  DwordArrayResize(a, 10);
  EXPECT_EQ(a.capacity, 10u);
  DwordArrayResize(a, 11);
  EXPECT_EQ(a.capacity, 20u);
  EXPECT_EQ(a.used, 11u);
  EXPECT_EQ(a[9], 99u);
  // 45 is more than twice the capacity of 20, so it is taken exactly, whereas 11 was rounded up
  // from 10 to 20.
  DwordArrayResize(a, 45);
  EXPECT_EQ(a.capacity, 45u);
  LDwordArray none;
  {
    FailingAllocator failing(0);
    DwordArrayResize(none, 4);
  }
  EXPECT_EQ(none.used, 0u);
}

TEST(RgbArray, AppendKeepsOldTriplesAndAFailureEmptiesTheArray) {
  LRgbArray a;
  RgbArrayAppend(&a, {{1, 2, 3}});
  RgbArrayAppend(&a, {{4, 5, 6}});
  EXPECT_EQ(a.count, 2);
  EXPECT_EQ(a.lastIndex, 1);
  EXPECT_EQ(a.items[0].c[2], 3);
  EXPECT_EQ(a.items[1].c[0], 4);
  {
    FailingAllocator failing(0);
    RgbArrayAppend(&a, {{7, 8, 9}});
  }
  EXPECT_EQ(a.count, 0);
  EXPECT_EQ(a.items, nullptr);
  // A count that doesn't match the storage shows that the reset leaves this field alone.
  a.count = 7;
  RgbArrayReset(&a, 4);
  EXPECT_NE(a.items, nullptr);
  EXPECT_EQ(a.count, 7);  // the caller's business
  RgbArrayFree(&a);
}

}  // namespace
