// An injected adapter list whose adapters are CPU devices with chosen facts,
// and a fixture that gives each test fresh settings and a fresh GPU state.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ScopedKeyStore.h"
#include "app/Settings.h"
#include "gpu/GpuCapabilities.h"
#include "platform/CpuGpuDevice.h"

// Copies at most 127 characters of the name, so a longer one is cut. The default level is a level
// 11 one; tests of older hardware pass a lower value.
inline LGpuAdapterDesc MakeAdapter(const char16_t* name, uint32_t vendor, uint32_t device, uint64_t video,
                                   int32_t level = 0xB100) {
  LGpuAdapterDesc d;
  size_t n = 0;
  while (name[n] && n < 127) ++n;
  std::memcpy(d.description, name, n * sizeof(char16_t));
  d.vendorId = vendor;
  d.deviceId = device;
  d.subSysId = 0x12345678;
  d.revision = 0xA1;
  d.dedicatedVideoMemory = video;
  d.sharedSystemMemory = 8ull << 30;
  d.featureLevel = level;
  return d;
}

class FakeAdapterList : public LGpuAdapterList {
 public:
  int32_t Count() override { return static_cast<int32_t>(adapters.size()); }
  bool Describe(int32_t index, LGpuAdapterDesc* desc) override {
    if (index < 0 || index >= Count()) return false;
    *desc = adapters[index];
    return true;
  }
  LGpuBackendDevice* CreateDevice(int32_t index) override {
    // Requests are counted before the index check, so refused ones are included.
    ++devicesMade;
    return index >= 0 && index < Count() ? new LCpuGpuDevice : nullptr;
  }
  std::vector<LGpuAdapterDesc> adapters;
  int devicesMade = 0;
};

class GpuTest : public ::testing::Test {
 protected:
  // Fixtures that override this must call it first, then fill the list before the first GPU query,
  // because the reset clears earlier state.
  void SetUp() override {
    ResetGpuForTesting();
    SetGpuAdapterList(&list);
  }
  // The list is a member of the fixture, so its address has to be withdrawn before the fixture is
  // destroyed.
  void TearDown() override {
    ResetGpuForTesting();
    SetGpuAdapterList(nullptr);
  }
  ScopedKeyStore store;
  FakeAdapterList list;
};
