// Which module holds an address, and the free address space.
#include <dlfcn.h>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "platform/ModuleMap.h"

namespace {

__attribute__((noinline)) int MarkerFunction(int x) { return x * 3 + 1; }

}  // namespace

TEST(ModuleMap, AddressesAreNamedByFileAndOffsetFromTheLoadAddress) {
  uint64_t addresses[3] = {reinterpret_cast<uint64_t>(&MarkerFunction), reinterpret_cast<uint64_t>(&std::abort),
                           0};
  void* heap = std::malloc(64);
  addresses[2] = reinterpret_cast<uint64_t>(heap);
  LModulePlace places[3];
  bool read = PlatformFindModules(0, addresses, 3, places);
  std::free(heap);
  ASSERT_TRUE(read);

  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&MarkerFunction), &info), 0);
  ASSERT_TRUE(places[0].found);
  EXPECT_STREQ(places[0].module, "platform_tests");
  EXPECT_EQ(places[0].offset, addresses[0] - reinterpret_cast<uint64_t>(info.dli_fbase));

  // A function of a shared library (the C library's, or a sanitizer's in
  // its place) is named by that library's file.
  ASSERT_TRUE(places[1].found);
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&std::abort), &info), 0);
  char* real = realpath(info.dli_fname, nullptr);  // the loader names it by its link
  ASSERT_NE(real, nullptr);
  std::string file = real;
  std::free(real);
  EXPECT_EQ(places[1].module, file.substr(file.rfind('/') + 1));
  EXPECT_EQ(places[1].offset, addresses[1] - reinterpret_cast<uint64_t>(info.dli_fbase));
  EXPECT_FALSE(places[2].found);  // heap memory belongs to no file
  EXPECT_EQ(MarkerFunction(1), 4);
}

TEST(ModuleMap, TheLargestFreeRangeLiesInsideTheUserAddressSpace) {
  uint64_t largest = PlatformLargestFreeAddressRange();
  EXPECT_GT(largest, uint64_t{1} << 20);
  EXPECT_LT(largest, uint64_t{1} << 47);
}
