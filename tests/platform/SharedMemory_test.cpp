/*
 * Checks named shared memory through its whole life, and the path of the running executable. The
 * block is looked for before it exists, created, opened a second time by name, written through
 * both mappings, and looked for again after its name is deleted.
 */
#include "platform/SharedMemory.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "Utf.h"
#include "platform/FileError.h"
#include "platform/SelfProcess.h"

namespace {

TEST(SharedMemory, CreatedBlockIsSeenByANamedOpen) {
  // The process id keeps test processes that run at the same time off each other's block.
  std::u16string name = U16("Local\\roduvido-test-shm-" + std::to_string(getpid()));
  uint32_t error = 0;
  EXPECT_EQ(PlatformOpenSharedMemory(name.c_str(), 4096, &error), nullptr);
  EXPECT_EQ(error, kFileErrorNotFound);

  auto* created = static_cast<char*>(PlatformCreateSharedMemory(name.c_str(), 4096, &error));
  ASSERT_NE(created, nullptr);
  std::strcpy(created, "shared");
  auto* opened = static_cast<char*>(PlatformOpenSharedMemory(name.c_str(), 4096, &error));
  ASSERT_NE(opened, nullptr);
  EXPECT_STREQ(opened, "shared");
  // A write through the second mapping must show in the first, which proves that neither is a
  // copy.
  opened[0] = 'S';
  EXPECT_EQ(created[0], 'S');
  // More than the block holds would fault on access: refused.
  EXPECT_EQ(PlatformOpenSharedMemory(name.c_str(), 8192, &error), nullptr);
  EXPECT_EQ(error, kFileErrorInvalidParameter);

  PlatformUnmapSharedMemory(opened, 4096);
  PlatformUnmapSharedMemory(created, 4096);
  EXPECT_TRUE(PlatformDeleteSharedMemory(name.c_str()));
  EXPECT_EQ(PlatformOpenSharedMemory(name.c_str(), 4096, &error), nullptr);
}

TEST(SelfProcess, KnowsItsExecutable) {
  char16_t path[4096];
  ASSERT_TRUE(PlatformGetExecutablePath(path, 4096));
  char native[4096];
  // readlink adds no terminating zero, so the string below is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", native, sizeof native - 1);
  ASSERT_GT(n, 0);
  EXPECT_EQ(U8(path), std::string(native, static_cast<size_t>(n)));

}

}  // namespace
