// The byte buffer, the bit reader and the shared byte buffer.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FailingAllocator.h"
#include "base/bytes/BitReader.h"
#include "base/bytes/ByteBuffer.h"
#include "base/text/SmallRecords.h"

namespace {

// Two different counts are at work. `used` is the size the buffer has grown to, while `position`
// and `highWater` follow the bytes written. The first append takes exactly the 10 bytes it needs.
// The second needs 11, so the buffer grows to 2 * 10 = 20 and the 9 bytes after the text must read
// as zeros.
TEST(ByteBuffer, AppendGrowsToTwiceTheUsedLengthWithZeros) {
  LByteBuffer buffer;
  const char ten[] = "0123456789";
  ASSERT_TRUE(buffer.Append(ten, 10));
  EXPECT_EQ(buffer.used, 10u);
  ASSERT_TRUE(buffer.Append("x", 1));
  EXPECT_EQ(buffer.used, 20u);
  EXPECT_EQ(std::memcmp(buffer.data, "0123456789x", 11), 0);
  for (int i = 11; i < 20; ++i) EXPECT_EQ(buffer.data[i], 0) << i;
  EXPECT_EQ(buffer.position, 11u);
  EXPECT_EQ(buffer.highWater, 11u);

  // Writing back inside the data moves the position but not the high water.
  buffer.position = 2;
  ASSERT_TRUE(buffer.Append("ab", 2));
  EXPECT_EQ(buffer.used, 20u);
  EXPECT_EQ(buffer.highWater, 11u);
  EXPECT_EQ(std::memcmp(buffer.data, "01ab456789x", 11), 0);

  // A position past the data: the gap reads as zeros, never as old memory.
  buffer.position = 45;
  // The write ends at 45 + 1 = 46, which is more than twice the 20 bytes in use, so the needed
  // size wins over doubling and `used` becomes 46.
  ASSERT_TRUE(buffer.Append("z", 1));
  EXPECT_EQ(buffer.used, 46u);
  for (int i = 20; i < 45; ++i) EXPECT_EQ(buffer.data[i], 0) << i;
  EXPECT_EQ(buffer.data[45], 'z');
}

TEST(ByteBuffer, SourceInsideTheBufferSurvivesTheGrowth) {
  LByteBuffer buffer;
  ASSERT_TRUE(buffer.Append("abcdefgh", 8));
  // The source pointer lies in the block that the growth from 8 to 16 bytes replaces. Append must
  // therefore still be able to read the old bytes while it fills the new block.
  ASSERT_TRUE(buffer.Append(buffer.data, 8));  // forces a reallocation
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data), 16), "abcdefghabcdefgh");
}

TEST(ByteBuffer, FailedGrowthKeepsTheBuffer) {
  LByteBuffer buffer;
  ASSERT_TRUE(buffer.Append("abc", 3));
  {
    // Allocations are refused until this scope ends. A failed Append reports false and leaves
    // data, position and used as they were, so the caller still owns the old text.
    FailingAllocator failing(0);
    EXPECT_FALSE(buffer.Append("defg", 4));
  }
  EXPECT_EQ(buffer.used, 3u);
  EXPECT_EQ(buffer.position, 3u);
  EXPECT_EQ(std::memcmp(buffer.data, "abc", 3), 0);
}

TEST(ByteBuffer, ReallocToExactSize) {
  LByteBuffer buffer;
  ASSERT_TRUE(buffer.Append("abcdef", 6));
  // Shrinking below the used length cuts the contents: 6 used bytes become 4. Growing to 100
  // afterwards leaves `used` at 4, unlike Append, which raises it along with the size.
  ReallocByteBuffer(&buffer, 4);
  EXPECT_EQ(buffer.allocated, 4u);
  EXPECT_EQ(buffer.used, 4u);
  EXPECT_EQ(std::memcmp(buffer.data, "abcd", 4), 0);
  ReallocByteBuffer(&buffer, 100);
  EXPECT_EQ(buffer.used, 4u);
  {
    FailingAllocator failing(0);
    // Failure here differs from Append: the old contents are not kept. The buffer ends up empty
    // with null data, so a caller has to look at `data` after the call.
    ReallocByteBuffer(&buffer, 200);
  }
  EXPECT_EQ(buffer.data, nullptr);
  EXPECT_EQ(buffer.used, 0u);
}

// A ring of 64 bytes filled with the given bytes.
struct Ring {
  uint8_t storage[64] = {};
  LByteRingBuffer ring;
  explicit Ring(const std::vector<uint8_t>& bytes) {
    // Capacity and data must be set before Add, because the ring write stores through them.
    ring.capacity = sizeof storage;
    ring.data = storage;
    Add(bytes);
  }
  void Add(const std::vector<uint8_t>& bytes) { ByteRingBufferWrite(&ring, bytes.data(), bytes.size()); }
};

TEST(BitReader, ReadsFieldsMostSignificantFirst) {
  // 0xA5 0x3C 0x96: 10100101 00111100 10010110
  Ring ring({0xA5, 0x3C, 0x96});
  LBitReader reader;
  reader.ring = &ring.ring;
  uint32_t value = 0;
  ASSERT_TRUE(reader.ReadBits(&value, 8));
  EXPECT_EQ(value, 0xA5u);
  ASSERT_TRUE(reader.ReadBits(&value, 3));
  EXPECT_EQ(value, 0x1u);  // 001
  // The 3-bit read took 001 from the top of 0x3C. These 13 bits are its remaining 11100 followed
  // by the 8 bits of 0x96, which uses up the 24 bits of the ring.
  ASSERT_TRUE(reader.ReadBits(&value, 13));
  EXPECT_EQ(value, 0x1C96u);  // 1 1100 1001 0110
  EXPECT_FALSE(reader.ReadBits(&value, 1));  // nothing left: no invented bits
}

TEST(BitReader, RefillsAcrossTheWindowAndWaitsForShortRings) {
  std::vector<uint8_t> bytes;
  for (int i = 0; i < 40; ++i) bytes.push_back(static_cast<uint8_t>(i * 37 + 11));
  Ring ring(bytes);
  LBitReader reader;
  reader.ring = &ring.ring;
  // Reading 5-bit fields crosses the 32-byte window; the stream comes out whole.
  std::string expected, got;
  for (uint8_t b : bytes)
    for (int bit = 7; bit >= 0; --bit) expected += static_cast<char>('0' + ((b >> bit) & 1));
  uint32_t value;
  // The loop ends when ReadBits returns false. The 40 bytes hold 320 bits, or 64 fields of 5 with
  // no remainder. The size check below matters because the prefix comparison alone would also
  // accept a reader that stopped early.
  while (reader.ReadBits(&value, 5))
    for (int bit = 4; bit >= 0; --bit) got += static_cast<char>('0' + ((value >> bit) & 1));
  EXPECT_EQ(got, expected.substr(0, got.size()));
  EXPECT_EQ(got.size(), 320u / 5 * 5);

  // A field that needs more than the ring has fails; topped up, it reads.
  Ring shortRing({0xFF});
  LBitReader partial;
  partial.ring = &shortRing.ring;
  // Only 8 of the 12 bits are there. The failed read must not consume them: after 0x0F is added,
  // the next 12 bits are 0xFF and the top half of 0x0F, giving 0xFF0.
  EXPECT_FALSE(partial.ReadBits(&value, 12));
  shortRing.Add({0x0F});
  ASSERT_TRUE(partial.ReadBits(&value, 12));
  EXPECT_EQ(value, 0xFF0u);
  ASSERT_TRUE(partial.ReadBits(&value, 4));
  EXPECT_EQ(value, 0xFu);
  // A field of width 0 succeeds even with no bits left, and it sets the value to 0 instead of
  // leaving the 0xF from before.
  EXPECT_TRUE(partial.ReadBits(&value, 0));
  EXPECT_EQ(value, 0u);
}

TEST(SharedByteBuffer, GrowsToTwiceItsStorage) {
  LSharedByteBuffer* shared = GetSharedByteBuffer();
  SetSharedBufferSize(100);
  EXPECT_EQ(shared->length, 100u);
  // The buffer is shared, so earlier use may have left it larger than 100 bytes. The test reads
  // the actual storage and works relative to it.
  uint64_t storage = shared->storage;
  EXPECT_GE(storage, 100u);
  shared->data[0] = 7;
  // One byte more than fits doubles the storage and keeps the contents. Going down to 3 afterwards
  // changes only the length, so the storage never shrinks here.
  SetSharedBufferSize(storage + 1);
  EXPECT_EQ(shared->storage, storage * 2);
  EXPECT_EQ(shared->data[0], 7);
  SetSharedBufferSize(3);
  EXPECT_EQ(shared->length, 3u);
  EXPECT_EQ(shared->storage, storage * 2);
}

}  // namespace
