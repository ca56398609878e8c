/*
 * Checks a writer that appends to or overwrites a byte string at a movable position, growing the
 * string's buffer as needed.
 */
#include "base/bytes/MemoryWriter.h"

#include <string>

#include <gtest/gtest.h>

#include "FailingAllocator.h"

namespace {

TEST(MemoryWriter, GrowsByHalfAndPatchesInPlace) {
  LStringA target("previous");
  LMemoryWriter writer(&target);
  // Attaching the writer drops the target's old text at once, before anything is written.
  EXPECT_EQ(target.data, nullptr);
  EXPECT_EQ(writer.Write("0123456789", 10), 10u);
  EXPECT_EQ(writer.capacity, 10u);
  EXPECT_EQ(writer.Write("A", 1), 1u);
  // The first write allocated exactly 10 bytes. The eleventh grows that by half, 10 + 5 = 15.
  EXPECT_EQ(writer.capacity, 15u);
  // Two bytes at position 3 end at 5, inside the 11 already written, so the length stays and only
  // the position moves.
  writer.position = 3;
  EXPECT_EQ(writer.Write("xy", 2), 2u);
  EXPECT_EQ(target.length, 11u);
  EXPECT_EQ(std::string(target.data, target.length), "012xy56789A");
  EXPECT_EQ(target.data[target.length], 0);  // always a C string too
  EXPECT_EQ(writer.position, 5u);
}

TEST(MemoryWriter, RefusesNothingToWriteAndFailedGrowth) {
  LMemoryWriter detached;
  EXPECT_EQ(detached.Write("x", 1), 0u);
  LStringA target;
  LMemoryWriter writer(&target);
  EXPECT_EQ(writer.Write(nullptr, 4), 0u);
  EXPECT_EQ(writer.Write("x", 0), 0u);
  ASSERT_EQ(writer.Write("abc", 3), 3u);
  {
    // Seven bytes do not fit in a capacity of 3, so this write must allocate. When that fails,
    // text, position and capacity stay as they were.
    FailingAllocator fail(0);
    EXPECT_EQ(writer.Write("defg", 4), 0u);
  }
  EXPECT_EQ(std::string(target.data, target.length), "abc");
  EXPECT_EQ(writer.position, 3u);
  EXPECT_EQ(writer.capacity, 3u);
}

}  // namespace
