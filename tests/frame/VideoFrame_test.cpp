// Frames move, copy and swap with their time and flags; borrowed memory is
// reused only within its capacity and never taken over.
#include <gtest/gtest.h>

#include <vector>

#include "ImageTestSupport.h"
#include "frame/BorrowedImageMemory.h"
#include "frame/VideoFrame.h"

namespace {

// Prepare has to come first with its last argument true, because FillColor needs the pixel memory
// it allocates. The colour is in B, G, R, A order, so the tests find blue in byte 0.
void MakeFrame(LVideoFrame& frame, int64_t time, uint32_t flags, uint8_t blue) {
  frame.Prepare(MakeFormat(kPixelBgra32, 4, 2), time, true);
  frame.flags = flags;
  const uint8_t colour[4] = {blue, 0, 0, 255};
  frame.buffer.FillColor(colour);
}

TEST(VideoFrame, MoveCopyAndSwapCarryTimeAndFlags) {
  LVideoFrame a, b;
  MakeFrame(a, 40, kFrameFlagMediaTypeChanged, 7);
  LImageStore* store = a.buffer.store;
  // The move hands over the store itself and leaves the source invalid, with time and flags back
  // at zero.
  b.MoveFrom(a);
  EXPECT_EQ(b.buffer.store, store);  // the store changed owner, no pixels copied
  EXPECT_EQ(b.time, 40);
  EXPECT_EQ(b.flags, kFrameFlagMediaTypeChanged);
  EXPECT_FALSE(a.IsValid());
  EXPECT_EQ(a.time, 0);
  EXPECT_EQ(a.flags, 0u);

  LVideoFrame c;
  EXPECT_TRUE(c.CopyFrom(b));
  // A copy has a store of its own, so b and c hold equal pixels in separate memory.
  EXPECT_NE(c.buffer.store, b.buffer.store);
  EXPECT_EQ(c.buffer.GetBits()[0], 7);
  EXPECT_EQ(c.time, 40);
  EXPECT_EQ(c.flags, kFrameFlagMediaTypeChanged);

  LVideoFrame d;
  MakeFrame(d, 80, 1, 9);
  // Both sides are checked after the swap, since each must receive the other's time and pixels.
  d.Swap(c);
  EXPECT_EQ(d.time, 40);
  EXPECT_EQ(d.buffer.GetBits()[0], 7);
  EXPECT_EQ(c.time, 80);
  EXPECT_EQ(c.flags, 1u);
  EXPECT_EQ(c.buffer.GetBits()[0], 9);
}

TEST(VideoFrame, PrepareAllocatesOrOnlyDescribes) {
  LVideoFrame frame;
  frame.Prepare(MakeFormat(kPixelBgr24, 3, 3), 15, false);
  EXPECT_EQ(frame.time, 15);
  EXPECT_EQ(frame.buffer.width, 3);
  EXPECT_EQ(frame.buffer.store, nullptr);
  // The format is the same as before, but the frame still has no store, so this call must allocate
  // one.
  frame.Prepare(MakeFormat(kPixelBgr24, 3, 3), 16, true);
  EXPECT_TRUE(frame.IsValid());
}

TEST(BorrowedImageMemory, ReusedWithinItsCapacityAndNeverTakenOver) {
  struct Case {
    uint32_t kind;
    uint64_t capacity;
    uint64_t bytes;
    bool reusable;
  };
  // Reuse needs the heap kind, a capacity above zero and enough room: 100 bytes fit in 100, 101 do
  // not, and even 0 bytes are refused at capacity 0.
  const Case cases[] = {
      {kImageStoreHeap, 100, 100, true}, {kImageStoreHeap, 100, 101, false}, {kImageStoreHeap, 0, 1, false},
      {kImageStoreHeap, 0, 0, false},    {kImageStoreHeld, 100, 10, false},  {kImageStoreExternal, 100, 10, false},
  };
  std::vector<uint8_t> pixels(100);
  for (const auto& c : cases) {
    LBorrowedImageMemory memory(pixels.data(), c.capacity);
    EXPECT_EQ(memory.CanReuse(c.kind, c.bytes), c.reusable) << c.kind << " " << c.capacity << " " << c.bytes;
  }

  // Another buffer copies the producer's pixels instead of taking them, and
  // the producer's memory outlives every buffer.
  std::vector<uint8_t> producer(4 * 2 * 4, 0x5A);
  // Declared after producer, so both frames are destroyed before the memory that captured borrows.
  LVideoFrame captured, taken;
  captured.buffer.WrapStore(MakeFormat(kPixelBgra32, 4, 2), new LBorrowedImageMemory(producer.data(), producer.size()));
  ASSERT_TRUE(captured.IsValid());
  taken.MoveFrom(captured);
  ASSERT_TRUE(taken.IsValid());
  // Unlike the move between ordinary frames above, this one ends in different memory with the same
  // pixel values.
  EXPECT_NE(taken.buffer.GetBits(), producer.data());
  EXPECT_EQ(taken.buffer.GetBits()[0], 0x5A);
}

}  // namespace
