/*
 * Tests the float buffer's storage: how elements are laid out in texture rows, when storage is
 * reused, and how data moves in, out and between buffers. The fixture's level 11 adapter gives a
 * largest side of 16384, and most of the sizes below are chosen around that row width. Contents
 * are checked by reading back into a vector and comparing with the same operation done on the CPU.
 */
#include "gpu/GpuBuffer.h"

#include <numeric>
#include <vector>

#include "FakeAdapters.h"
#include "gpu/GpuDevice.h"

namespace {

class FloatBufferTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    list.adapters = {MakeAdapter(u"Card", 0x10DE, 1, 1ull << 30)};
    ASSERT_TRUE(IsFloatGpuUsable());
  }
  static std::vector<float> Ramp(size_t n, float start = 0) {
    std::vector<float> v(n);
    std::iota(v.begin(), v.end(), start);
    return v;
  }
};

TEST_F(FloatBufferTest, SizesFollowTheLargestTextureSide) {
  // 40000 elements fill two rows of 16384 and part of a third, hence height 3. A count below one
  // row gets a texture just that wide.
  LGpuBuffer a(40000, false), b(100, true);
  EXPECT_EQ(a.width, 16384);
  EXPECT_EQ(a.height, 3);
  EXPECT_EQ(b.width, 100);
  EXPECT_EQ(b.height, 1);
  EXPECT_TRUE(b.IsStructured());
  LGpuBuffer tooLarge;
  EXPECT_FALSE(tooLarge.Allocate(nullptr, 16384ull * 16384 + 1, false));  // refused before allocating
  EXPECT_EQ(tooLarge.width, 0);
  // Each of the three ways to ask for zero elements succeeds and leaves the buffer invalid, so
  // callers must not take success as proof of storage.
  for (auto zero : {0, 1, 2}) {
    LGpuBuffer e(10, false);
    bool ok = zero == 0 ? e.Allocate(nullptr, 0, false) : zero == 1 ? e.Reserve(0) : e.ResizeKeep(0);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(e.IsValid());
  }
}

TEST_F(FloatBufferTest, ReserveKeepsWithinAQuarterAndResizeKeepsOnlyExactCapacity) {
  LGpuBuffer a(1000, false);
  uint64_t first = a.texture;
  // 250 is exactly a quarter of the capacity of 1000, so the texture stays and only the count
  // shrinks. One less falls under the quarter, measured against capacity and not the current
  // count, and new storage of 249 is made.
  EXPECT_TRUE(a.Reserve(250));
  EXPECT_EQ(a.texture, first);
  EXPECT_EQ(a.count, 250u);
  EXPECT_TRUE(a.Reserve(249));
  EXPECT_NE(a.texture, first);
  EXPECT_EQ(a.GetCapacity(), 249u);
  LGpuBuffer b;
  std::vector<float> data = Ramp(300, 1);
  ASSERT_TRUE(b.Allocate(data.data(), 300, false));
  EXPECT_TRUE(b.ResizeKeep(300));
  std::vector<float> back(300);
  ASSERT_TRUE(b.Read(back.data(), 300));
  EXPECT_EQ(back, data);
  EXPECT_TRUE(b.ResizeKeep(301));
  EXPECT_EQ(b.GetCapacity(), 301u);
}

TEST_F(FloatBufferTest, WriteRangeAcrossRowsAndReadCapsAtCount) {
  LGpuBuffer a(16384ull * 4, false);
  ASSERT_TRUE(a.Fill(-1.0f));
  std::vector<float> data = Ramp(16384 * 2 + 100);
  // Cleared so that only the transfers of the next call are counted.
  a.regionWrites = 0;
  ASSERT_TRUE(a.WriteRange(16000, data.size(), data.data()));
  // Writing 32868 elements from 16000 takes 384 to the end of row 0, all 16384 of row 1 and 16100
  // in row 2.
  EXPECT_EQ(a.regionWrites, 3);
  // The vector is one row longer than the buffer and filled with a marker, which shows where Read
  // stops.
  std::vector<float> back(16384 * 5, 7.0f);
  ASSERT_TRUE(a.Read(back.data(), back.size()));
  EXPECT_EQ(back[15999], -1.0f);
  for (size_t i = 0; i < data.size(); ++i) ASSERT_EQ(back[16000 + i], data[i]) << i;
  EXPECT_EQ(back[16000 + data.size()], -1.0f);
  EXPECT_EQ(back[16384 * 4], 7.0f);  // nothing past count
}

TEST_F(FloatBufferTest, FormsConvertBothWaysWithTheSameFloats) {
  std::vector<float> data = Ramp(40000, 0.5f);
  LGpuBuffer a;
  ASSERT_TRUE(a.Allocate(data.data(), data.size(), false));
  ASSERT_TRUE(a.ConvertToStructured());
  // The texture is released once the structured form exists, so the data must survive the way back
  // from that form alone.
  EXPECT_EQ(a.texture, 0u);
  ASSERT_TRUE(a.ConvertToTexture());
  std::vector<float> back(data.size());
  ASSERT_TRUE(a.Read(back.data(), back.size()));
  EXPECT_EQ(back, data);
}

TEST_F(FloatBufferTest, CopyRangeBetweenDifferentWidthsMatchesACpuCopy) {
  std::vector<float> source = Ramp(250, 1000);
  LGpuBuffer from, to;
  ASSERT_TRUE(from.Allocate(source.data(), 250, false));
  std::vector<float> target = Ramp(40000);
  ASSERT_TRUE(to.Allocate(target.data(), 40000, false));
  // 16384 wide against 250: the copy breaks at the target's row end.
  LGpuBuffer moved;
  // The move hands the storage over and leaves the source empty.
  moved.MoveFrom(to);
  EXPECT_EQ(to.count, 0u);
  moved.regionWrites = 0;
  ASSERT_TRUE(moved.CopyRange(from, 200, 16300));
  // From 16300 only 84 elements fit before the row ends at 16384; the other 116 go into the next
  // row as a second write.
  EXPECT_EQ(moved.regionWrites, 2);
  std::copy_n(source.begin(), 200, target.begin() + 16300);
  std::vector<float> back(40000);
  ASSERT_TRUE(moved.Read(back.data(), 40000));
  EXPECT_EQ(back, target);
  LGpuBuffer copy;
  ASSERT_TRUE(copy.CopyFrom(from));
  ASSERT_TRUE(copy.Read(back.data(), 250));
  // Only the first 250 floats belong to this copy, the rest of the vector is left from the read
  // before.
  EXPECT_TRUE(std::equal(source.begin(), source.end(), back.begin()));
}

// No fixture is used, so no adapter list is injected and allocation has no device to work with.
// The reset at the end keeps this probe result from reaching later tests.
TEST(FloatBufferNoGpu, NothingIsMadeWithoutAUsableDevice) {
  ResetGpuForTesting();
  ScopedKeyStore store;
  LGpuBuffer a(100, false);
  EXPECT_FALSE(a.IsValid());
  std::vector<float> data(10);
  EXPECT_FALSE(a.Upload(data.data(), 10, false));
  ResetGpuForTesting();
}

}  // namespace
