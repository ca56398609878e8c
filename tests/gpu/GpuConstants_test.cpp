/*
 * Checks the 512-byte limit of constant blocks and dynamic buffers, and that shader records
 * receive unique slots when several threads ask at once.
 */
#include "gpu/GpuConstants.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>
#include <vector>

namespace {

TEST(GpuConstants, BlockHoldsAtMost512Bytes) {
  LGpuConstants block;
  std::vector<uint8_t> bytes(600, 7);
  EXPECT_TRUE(block.Append(bytes.data(), 500));
  EXPECT_FALSE(block.Append(bytes.data(), 13));  // 513 in all: refused whole
  EXPECT_EQ(block.length, 500u);
  EXPECT_TRUE(block.Append(bytes.data(), 12));
  EXPECT_EQ(block.length, 512u);
  uint8_t dynamic[512];
  EXPECT_FALSE(WriteDynamicBuffer(dynamic, sizeof dynamic, bytes.data(), 513));
  // An empty write and a null source are refused as well as an oversized one.
  EXPECT_FALSE(WriteDynamicBuffer(dynamic, sizeof dynamic, bytes.data(), 0));
  EXPECT_FALSE(WriteDynamicBuffer(dynamic, sizeof dynamic, nullptr, 4));
  EXPECT_TRUE(WriteDynamicBuffer(dynamic, sizeof dynamic, block.data, block.length));
}

TEST(GpuConstants, RecordsGetOneSlotNumberEachAcrossThreads) {
  // Static storage lets the thread lambda use the records without capturing them. They share the
  // same shader numbers, so slots must follow the record and not the shader.
  static LGpuShaderRef records[8];
  for (auto& r : records) r = {720, 719, -1, 0, 0, -1};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      // Four threads compete for the same eight records, and a slot still at -1 may be claimed
      // only once.
      for (auto& r : records) AssignPixelShaderSlot(&r.primarySlot);
    });
  for (auto& t : threads) t.join();
  std::vector<int32_t> seen;
  for (auto& r : records) {
    ASSERT_GE(r.primarySlot, 0);
    int32_t again = r.primarySlot;
    EXPECT_EQ(AssignPixelShaderSlot(&r.primarySlot), again);
    seen.push_back(r.primarySlot);
  }
  std::sort(seen.begin(), seen.end());
  // After sorting, equal slots would be neighbours, so unique finding none proves that they are
  // distinct.
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

}  // namespace
