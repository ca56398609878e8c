// The installation folder: the user's value before the machine's, read once.
#include <gtest/gtest.h>

#include <string>

#include "ScopedKeyStore.h"
#include "app/InstallerPath.h"
#include "app/RegistryAccess.h"
#include "app/Settings.h"

namespace {

TEST(InstallerPath, UserBeforeMachineAndReadOnce) {
  ScopedKeyStore store;
  char16_t key[260];
  GetSettingsKeyPath(u"Settings", key);
  char16_t path[260];

  // The path is remembered between calls, so whatever an earlier caller read must go first.
  ResetInstallerPathForTesting();
  EXPECT_FALSE(GetInstallerPath(path));
  // A failed read leaves an empty string in the buffer.
  EXPECT_EQ(path[0], 0);

  ASSERT_TRUE(WriteRegistryString(kKeyRootLocalMachine, key, u"InstallerPath", u"/opt/roduvido"));
  ResetInstallerPathForTesting();
  ASSERT_TRUE(GetInstallerPath(path));
  EXPECT_EQ(std::u16string(path), u"/opt/roduvido");

  // The machine's value stays in place: the next read shows that the first answer is kept, the one
  // after the reset that the user's value wins.
  ASSERT_TRUE(WriteRegistryString(kKeyRootCurrentUser, key, u"InstallerPath", u"/home/u/roduvido"));
  ASSERT_TRUE(GetInstallerPath(path));
  EXPECT_EQ(std::u16string(path), u"/opt/roduvido");  // kept from the first read
  ResetInstallerPathForTesting();
  ASSERT_TRUE(GetInstallerPath(path));
  EXPECT_EQ(std::u16string(path), u"/home/u/roduvido");
  ResetInstallerPathForTesting();
}

}  // namespace
