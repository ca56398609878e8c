/*
 * Resolves shader records to shader ids on fake adapters and checks how the results are cached. A
 * record starts with -1 in its slot fields; its first load gives it a number, and each shared
 * device keeps its own shader under that same number. The device's feature level picks between the
 * two ids of a pair, and 0 means no shader.
 */
#include "gpu/GpuShaders.h"

#include <thread>

#include "FakeAdapters.h"
#include "gpu/GpuDevice.h"
#include "platform/Thread.h"

namespace {

class ShaderCacheTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    list.adapters = {MakeAdapter(u"Card", 0x10DE, 1, 1ull << 30)};
  }
};

TEST_F(ShaderCacheTest, ARecordKeepsItsSlotNumberOnBothSharedDevices) {
  static LGpuShaderRef record = {720, 719, -1, 722, 721, -1};
  LGpuDevice* normal = nullptr;
  EXPECT_EQ(GetRecordShader(&normal, record), 720u);
  int32_t number = record.primarySlot;
  ASSERT_GE(number, 0);
  // The number indexes the cache of this device only, so the low-priority device below has to load
  // 720 for itself.
  EXPECT_EQ(normal->CachedPixelShader(number), 720u);
  LGpuDevice* low = nullptr;
  std::thread worker([&] {
    PlatformSetCurrentThreadPriority(kThreadPriorityBelowNormal);
    EXPECT_EQ(GetRecordShader(&low, record), 720u);
  });
  worker.join();
  ASSERT_NE(low, normal);
  EXPECT_EQ(record.primarySlot, number);  // loaded again, into the same number
  EXPECT_EQ(low->CachedPixelShader(number), 720u);
  // The flag picks the record's second half, which has a slot field of its own, so the two shaders
  // can't overwrite each other in the cache.
  EXPECT_EQ(GetRecordShader(&normal, record, true), 722u);
  EXPECT_NE(record.secondarySlot, number);
}

TEST_F(ShaderCacheTest, RecordsWithoutKernelsGiveNoShader) {
  // Nonzero ids aren't enough: 1234 has no kernel to load, so it gives 0 just like the empty
  // record.
  static LGpuShaderRef none = {0, 0, -1, 0, 0, -1};
  static LGpuShaderRef foreign = {1234, 1233, -1, 0, 0, -1};
  static LGpuComputeShaderRef mask = {-1, 604};
  LGpuDevice* slot = nullptr;
  EXPECT_EQ(GetRecordShader(&slot, none), 0u);
  EXPECT_EQ(none.primarySlot, -1);  // no number spent on an empty record
  EXPECT_EQ(GetRecordShader(&slot, foreign), 0u);
  EXPECT_EQ(GetComputeShader(mask, &slot), 604u);
  // Numbers past the cache are loaded but not kept.
  EXPECT_EQ(slot->LoadPixelShader(kPixelShaderSlots, 720, 719), 720u);
  EXPECT_EQ(slot->CachedPixelShader(kPixelShaderSlots), 0u);
}

TEST_F(ShaderCacheTest, LevelNineDevicesTakeTheLevelNineIdAndHaveNoCompute) {
  // SetUp has already listed the newer card, so the state is reset before the level-9 adapter
  // takes its place.
  ResetGpuForTesting();
  list.adapters = {MakeAdapter(u"Old", 0x10DE, 2, 1ull << 30, 0x9100)};
  static LGpuShaderRef norm = {2167, 2168, -1, 0, 0, -1};
  static LGpuShaderRef multiply = {2029, 0, -1, 0, 0, -1};  // no level-9 variant
  static LGpuComputeShaderRef mask = {-1, 604};
  LGpuDevice* slot = nullptr;
  EXPECT_EQ(GetRecordShader(&slot, norm), 2168u);
  EXPECT_EQ(GetRecordShader(&slot, multiply), 0u);
  EXPECT_EQ(GetComputeShader(mask, &slot), 0u);
}

}  // namespace
