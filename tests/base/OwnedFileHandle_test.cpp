/*
 * Checks that ResetFileHandle leaves an empty file behind a valid handle, and an invalid handle
 * when the file cannot be created.
 */
#include "base/files/OwnedFileHandle.h"

#include <gtest/gtest.h>

#include "ScratchFolder.h"

namespace {

TEST(ResetFileHandle, RecreatesTheFileEmptyAndReplacesTheHeldHandle) {
  ScratchFolder folder;
  WriteBytes(folder.Native("spill.bin"), "old contents");
  LFileHandle handle = kInvalidFileHandle;
  ASSERT_TRUE(ResetFileHandle(&handle, folder.Path("spill.bin").c_str(), 100));
  EXPECT_EQ(ReadBytes(folder.Native("spill.bin")), "");
  uint64_t done = 0;
  ASSERT_TRUE(PlatformWriteFile(handle, "abc", 3, &done));
  // The handle is still open here with three bytes written, so this replaces a live handle.
  ASSERT_TRUE(ResetFileHandle(&handle, folder.Path("spill.bin").c_str(), 100));
  EXPECT_EQ(ReadBytes(folder.Native("spill.bin")), "");
  EXPECT_FALSE(ResetFileHandle(&handle, folder.Path("missing/spill.bin").c_str(), 100));
  EXPECT_EQ(handle, kInvalidFileHandle);
}

}  // namespace
