/*
 * Covers the life of a device's textures: creation, return to the pool, reuse, trimming and
 * copying between devices. Release puts a texture in its device's pool, and CreateTexture takes
 * one back if format and size match and no tracker reports it as still being read. A fake clock
 * makes ageing testable without waiting. Devices are shared by thread priority, so the tests start
 * worker threads to get a second one.
 */
#include <thread>
#include <vector>

#include "FakeAdapters.h"
#include "gpu/GpuAdapterChoice.h"
#include "gpu/GpuDevice.h"
#include "gpu/GpuTexture.h"
#include "platform/Thread.h"

namespace {

// Counts milliseconds: the trim test adds 360000 for six minutes. It is shared by the whole file,
// so a test that moves it has to move it back.
uint32_t g_now = 1000000;
uint32_t FakeNow() { return g_now; }

// Reads the flag through a pointer, so a test can end the outside use after the tracker has been
// attached to a texture. The flag has to outlive the tracker.
class Tracker : public LGpuUseTracker {
 public:
  explicit Tracker(bool* done) : done_(done) {}
  bool IsDone() override { return *done_; }

 private:
  bool* done_;
};

class PoolTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    list.adapters = {MakeAdapter(u"Card", 0x10DE, 1, 1ull << 30)};
    // The clock is set before the device exists, so pool times come from g_now from the start.
    SetGpuPoolClockForTesting(FakeNow);
    ProbeGpuDevices();
    device = GetGpuDevice(&slot);
    ASSERT_TRUE(device && device->HasDevice());
  }
  void TearDown() override {
    SetGpuPoolClockForTesting(nullptr);
    GpuTest::TearDown();
  }
  LGpuDevice* slot = nullptr;
  LGpuDevice* device = nullptr;
};

TEST_F(PoolTest, ReuseTakesNewestExactMatchAndNv12KeepsRequestedSize) {
  LGpuTexture* a = device->CreateTexture(87, 64, 32, nullptr, 0);
  LGpuTexture* b = device->CreateTexture(87, 64, 32, nullptr, 0);
  ASSERT_TRUE(a && b);
  a->Release();
  b->Release();
  EXPECT_EQ(device->PoolCount(), 2);
  LGpuTexture* taller = device->CreateTexture(87, 64, 33, nullptr, 0);  // no match: new
  EXPECT_EQ(taller->textureHeight, 33);
  taller->Release();
  LGpuTexture* again = device->CreateTexture(87, 64, 32, nullptr, 0);
  // Both pooled textures match, and b was released last, so b is the one handed out.
  EXPECT_EQ(again, b);
  EXPECT_EQ(again->device, device);
  EXPECT_EQ(device->PoolCount(), 2);
  again->Release();

  uint64_t before = GpuTextureByteTotal();
  LGpuTexture* nv12 = device->CreateTexture(103, 1919, 1079, nullptr, 0);
  ASSERT_TRUE(nv12);
  EXPECT_EQ(nv12->textureWidth, 1919);
  EXPECT_EQ(GpuTextureByteTotal() - before, GpuTextureBytes(103, 1919, 1079));
  // NV12 has 1080 rows of luma and 540 rows of interleaved chroma, 1620 rows of 1920 bytes. The
  // odd request is rounded up to even sides for the backend only; the recorded size and the byte
  // count stay at 1919 x 1079, which is why the same request matches again below.
  std::vector<uint8_t> plane(1920 * 1620);
  EXPECT_TRUE(device->Backend()->Download(nv12->texture, plane.data(), 1920));  // made 1920 x 1080
  nv12->Release();
  LGpuTexture* reused = device->CreateTexture(103, 1919, 1079, nullptr, 0);
  EXPECT_EQ(reused, nv12);
  reused->Release();
}

TEST_F(PoolTest, TrimKeepsNewestSixteenAndBusyOnesAndDropsOldOnes) {
  bool done = false;
  std::vector<LGpuTexture*> made;
  for (int i = 0; i < 33; ++i) made.push_back(device->CreateTexture(87, 8, 8 + i, nullptr, 0));
  made[0]->tracker = new Tracker(&done);  // oldest, still read outside
  for (int i = 0; i < 32; ++i) made[i]->Release();
  EXPECT_EQ(device->PoolCount(), 32);
  // The 33rd release sets off the trim. Textures 17 to 32 are the newest sixteen and stay, 1 to 16
  // go, and texture 0 stays only because its tracker isn't done.
  made[32]->Release();
  EXPECT_EQ(device->PoolCount(), 17);  // 16 newest plus the busy one
  done = true;
  // Six minutes later: even position 2 goes at the next trim.
  g_now += 360000;
  // No pooled texture has these sizes, so each pass makes a new one. The last release brings the
  // pool from 17 to 33, which trims it again, and now the formerly busy texture can go too.
  for (int i = 0; i < 16; ++i) device->CreateTexture(87, 4, 100 + i, nullptr, 0)->Release();
  EXPECT_EQ(device->PoolCount(), 16);
  g_now -= 360000;
}

TEST_F(PoolTest, BusyTextureIsSwappedForAFreshCopy) {
  std::vector<uint8_t> pixels(16 * 16 * 4, 7);
  LGpuTexture* t = device->CreateTexture(87, 16, 16, pixels.data(), 16 * 4);
  ASSERT_TRUE(t);
  bool done = false;
  t->tracker = new Tracker(&done);
  uint64_t busy = t->texture;
  // The tracker isn't done, so t gives up its texture to the pool and goes on with another one
  // holding the same pixels.
  uint64_t fresh = t->GetTexture();
  EXPECT_NE(fresh, busy);
  std::vector<uint8_t> back(pixels.size());
  ASSERT_TRUE(device->Backend()->Download(fresh, back.data(), 16 * 4));
  EXPECT_EQ(back, pixels);
  EXPECT_EQ(device->PoolCount(), 1);  // the busy one waits there
  // The pool holds a texture of exactly this size, but a match that is still being read is passed
  // over.
  LGpuTexture* other = device->CreateTexture(87, 16, 16, nullptr, 0);
  EXPECT_NE(other->texture, busy);  // not reused while read
  done = true;
  LGpuTexture* reused = device->CreateTexture(87, 16, 16, nullptr, 0);
  EXPECT_EQ(reused->texture, busy);
  EXPECT_EQ(reused->tracker, nullptr);
  t->Release();
  other->Release();
  reused->Release();
}

TEST_F(PoolTest, DevicesByThreadPriorityAndSlotsKeepTheirDevice) {
  LGpuDevice* low = nullptr;
  LGpuDevice* lowSlot = nullptr;
  std::thread worker([&] {
    PlatformSetCurrentThreadPriority(kThreadPriorityBelowNormal);
    low = GetGpuDevice(&lowSlot);
    // Priority only matters while the slot is empty. This slot was filled in SetUp, so even a
    // low-priority thread gets the normal device from it.
    LGpuDevice* again = GetGpuDevice(&slot);  // already filled: kept
    EXPECT_EQ(again, device);
  });
  worker.join();
  ASSERT_TRUE(low);
  EXPECT_NE(low, device);
  EXPECT_EQ(low->Number(), 1);
  EXPECT_EQ(device->Number(), 0);
  EXPECT_EQ(list.devicesMade, 2);
}

TEST_F(PoolTest, RecyclingOnAnotherDeviceDestroysAndBudgetBoundsThePool) {
  LGpuDevice* decoding = GetDecodingGpuDevice();
  LGpuTexture* t = device->CreateTexture(87, 8, 8, nullptr, 0);
  uint64_t before = GpuTextureByteTotal();
  decoding->RecycleTexture(t);
  // 8 x 8 pixels of 4 bytes are 256 bytes. They leave the total at once because a texture can't
  // enter the pool of a device that didn't make it.
  EXPECT_EQ(GpuTextureByteTotal(), before - 256);
  EXPECT_EQ(decoding->PoolCount(), 0);
  // 1 GiB video + 4 GiB shared: 500 MiB + 512 MiB.
  EXPECT_EQ(GpuTextureBudget(), 524288000ull + (1ull << 29));
}

TEST_F(PoolTest, CopyAcrossDevicesGoesThroughMemory) {
  LGpuDevice* lowSlot = nullptr;
  LGpuDevice* low = nullptr;
  std::thread([&] {
    PlatformSetCurrentThreadPriority(kThreadPriorityLowest);
    low = GetGpuDevice(&lowSlot);
  }).join();
  // 24 bytes of luma and 12 of chroma. The values run from 0 to 175 without wrapping, so no two
  // bytes are equal and a misplaced row or plane shows up.
  std::vector<uint8_t> pixels(4 * 6 * 3 / 2);
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<uint8_t>(i * 5);
  LGpuTexture* t = device->CreateTexture(103, 4, 6, pixels.data(), 4);
  LGpuTexture* copy = low->CopyTexture(t);
  ASSERT_TRUE(copy);
  std::vector<uint8_t> back(pixels.size());
  ASSERT_TRUE(low->Backend()->Download(copy->texture, back.data(), 4));
  EXPECT_EQ(back, pixels);
  EXPECT_EQ(device->CreateTexture(77, 4, 4, nullptr, 0), nullptr);  // a format the device lacks
  t->Release();
  copy->Release();
}

}  // namespace
