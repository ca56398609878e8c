// Text values under any key: reads of any length, twins and device lists.
#include "app/RegistryAccess.h"

#include <gtest/gtest.h>

#include <string>

#include "ScopedKeyStore.h"

namespace {

const char16_t kPath[] = u"Software\\Other\\Devices";

TEST(RegistryAccess, ReadsAndDefaults) {
  ScopedKeyStore store;
  char16_t fixed[260];
  LStringW grown;
  // A missing value returns false but still fills the output with the default.
  EXPECT_FALSE(ReadRegistryString(kKeyRootCurrentUser, kPath, u"V", u"d", fixed));
  EXPECT_EQ(std::u16string(fixed), u"d");
  EXPECT_FALSE(ReadRegistryStringAlloc(kKeyRootCurrentUser, kPath, u"V", u"d", &grown));
  EXPECT_EQ(std::u16string(grown.c_str()), u"d");

  EXPECT_TRUE(WriteRegistryString(kKeyRootCurrentUser, kPath, u"V", u""));
  // An empty stored text counts as a value: the read succeeds and the default "d" is not used.
  EXPECT_TRUE(ReadRegistryStringAlloc(kKeyRootCurrentUser, kPath, u"V", u"d", &grown));
  EXPECT_EQ(std::u16string(grown.c_str()), u"");

  std::u16string big(70000, u'q');
  EXPECT_TRUE(WriteRegistryString(kKeyRootCurrentUser, kPath, u"V", big.c_str()));
  EXPECT_TRUE(ReadRegistryStringAlloc(kKeyRootCurrentUser, kPath, u"V", u"d", &grown));
  EXPECT_EQ(std::u16string(grown.c_str()), big);
  // The 70000 characters do not fit into 260, and this form fails instead of cutting the text.
  // False therefore does not mean that the value is absent, as the next check shows.
  EXPECT_FALSE(ReadRegistryString(kKeyRootCurrentUser, kPath, u"V", u"d", fixed));
  EXPECT_TRUE(RegistryValueExists(kKeyRootCurrentUser, kPath, u"V"));
}

TEST(RegistryAccess, DeviceListAndCompanionDeletion) {
  ScopedKeyStore store;
  WriteRegistryString(kKeyRootCurrentUser, kPath, u"Devices", u"first");
  // Each append adds one space and the new name to the existing text.
  AppendDeviceToList(kPath, u"second");
  AppendDeviceToList(kPath, u"third");
  char16_t fixed[260];
  EXPECT_TRUE(ReadRegistryString(kKeyRootCurrentUser, kPath, u"Devices", u"", fixed));
  EXPECT_EQ(std::u16string(fixed), u"first second third");

  WriteRegistryString(kKeyRootCurrentUser, kPath, u"_Devices", u"twin");
  // One call removes one value: the plain one while it exists, and the twin only on the next call,
  // when the plain one is gone. Both calls return 0.
  EXPECT_EQ(DeleteRegistryValueAndCompanion(kKeyRootCurrentUser, kPath, u"Devices"), 0);
  EXPECT_TRUE(RegistryValueExists(kKeyRootCurrentUser, kPath, u"_Devices"));
  EXPECT_EQ(DeleteRegistryValueAndCompanion(kKeyRootCurrentUser, kPath, u"Devices"), 0);
  EXPECT_FALSE(RegistryValueExists(kKeyRootCurrentUser, kPath, u"_Devices"));

  char16_t name[260];
  std::u16string longName(300, u'n');
  FormatCompanionName(longName.c_str(), name);
  // The underscore, 258 characters of the name and the terminator fill the 260 units exactly.
  EXPECT_EQ(std::u16string(name), u"_" + longName.substr(0, 258));
}

}  // namespace
