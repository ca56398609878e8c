/*
 * These tests drive an eight-byte ring through writes and matching reads, checking the stored
 * bytes, both positions and the return value. A transfer that stops on the end of the storage
 * returns one; those that stay inside it or wrap past it return zero.
 */
#include "base/bytes/RingBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(ByteRingBuffer, WritesAndReadsWrapAroundTheEnd) {
  uint8_t storage[8] = {0};
  LByteRingBuffer ring{8, storage, 0, 0};
  const uint8_t first[6] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(ByteRingBufferWrite(&ring, first, 6), 0u);
  EXPECT_EQ(ring.writePosition, 6u);
  uint8_t out[6];
  EXPECT_EQ(ByteRingBufferRead(&ring, out, 6), 0u);
  EXPECT_EQ(std::memcmp(out, first, 6), 0);

  const uint8_t second[5] = {7, 8, 9, 10, 11};  // two bytes at the end, three at the start
  // The write starts at position 6, so it ends at (6 + 5) - 8 = 3.
  EXPECT_EQ(ByteRingBufferWrite(&ring, second, 5), 0u);
  EXPECT_EQ(ring.writePosition, 3u);
  EXPECT_EQ(storage[7], 8);
  EXPECT_EQ(storage[0], 9);
  EXPECT_EQ(ByteRingBufferRead(&ring, out, 5), 0u);
  EXPECT_EQ(std::memcmp(out, second, 5), 0);
  EXPECT_EQ(ring.readPosition, 3u);
}

TEST(ByteRingBuffer, AWriteEndingExactlyAtTheEndReturnsOneAndWrapsToZero) {
  uint8_t storage[8] = {0};
  LByteRingBuffer ring{8, storage, 0, 5};
  const uint8_t tail[3] = {1, 2, 3};
  // 5 + 3 is exactly 8, so the position becomes 0, never 8.
  EXPECT_EQ(ByteRingBufferWrite(&ring, tail, 3), 1u);
  EXPECT_EQ(ring.writePosition, 0u);
  EXPECT_EQ(storage[7], 3);
  ring.readPosition = 5;
  uint8_t out[3];
  EXPECT_EQ(ByteRingBufferRead(&ring, out, 3), 1u);
  EXPECT_EQ(ring.readPosition, 0u);
  EXPECT_EQ(std::memcmp(out, tail, 3), 0);
}

}  // namespace
