/*
 * Looks up modules and their procedures by name, first among the built-in ones and then with a
 * fake module registered by the test. Names match whatever their case, an absent module gives
 * handle 0 and an absent export gives null. Registrations outlast the call that makes them, so the
 * second test undoes each one.
 */
#include "platform/ModuleBinder.h"

#include <gtest/gtest.h>

namespace {

TEST(ModuleBinder, BuiltInModulesAndAbsentOnes) {
  PlatformModule comctl = PlatformLoadModule("COMCTL32.DLL");
  ASSERT_NE(comctl, 0u);
  EXPECT_EQ(PlatformLoadModule("comctl32.dll"), comctl);
  auto version = reinterpret_cast<PlatformDllGetVersionProc>(PlatformGetModuleProc(comctl, "DllGetVersion"));
  ASSERT_NE(version, nullptr);
  LDllVersionInfo info;
  EXPECT_EQ(version(&info), 0);
  EXPECT_EQ(info.major, 6u);
  EXPECT_EQ(info.minor, 10u);
  EXPECT_EQ(PlatformGetModuleProc(comctl, "NoSuchExport"), nullptr);
  EXPECT_NE(PlatformLoadModule("shell32.dll"), 0u);
  for (const char* absent : {"UxTheme.dll", "dwmapi.dll", "oleacc.dll"}) {
    EXPECT_EQ(PlatformLoadModule(absent), 0u) << absent;
  }
  // Handle 0 is accepted and finds nothing, so a failed load can be passed straight on to the
  // lookup.
  EXPECT_EQ(PlatformGetModuleProc(0, "DllGetVersion"), nullptr);
}

int32_t FakeIsThemeActive() { return 1; }

TEST(ModuleBinder, AFakeModuleBindsUntilUnregisteredAndItsHandleThenGoesStale) {
  // Static storage keeps the table alive for as long as the registration may refer to it.
  static const LModuleEntry theme[] = {{"IsThemeActive", reinterpret_cast<void*>(&FakeIsThemeActive)}};
  PlatformRegisterModule("UxTheme.dll", theme, 1);
  PlatformModule module = PlatformLoadModule("uxtheme.dll");
  ASSERT_NE(module, 0u);
  auto active = reinterpret_cast<int32_t (*)()>(PlatformGetModuleProc(module, "IsThemeActive"));
  ASSERT_NE(active, nullptr);
  EXPECT_EQ(active(), 1);
  EXPECT_EQ(PlatformLoadModule("dwmapi.dll"), 0u);
  PlatformUnregisterModule("UxTheme.dll");
  EXPECT_EQ(PlatformLoadModule("UxTheme.dll"), 0u);
  // The old handle does not keep the fake reachable: after unregistering, the lookup gives null.
  EXPECT_EQ(PlatformGetModuleProc(module, "IsThemeActive"), nullptr);
  // Replacing a built-in and giving it back.
  PlatformRegisterModule("comctl32.dll", theme, 1);
  // The replacement hides the built-in as a whole. Its one-entry table has no DllGetVersion, so
  // the lookup gives null and does not fall back.
  EXPECT_EQ(PlatformGetModuleProc(PlatformLoadModule("comctl32.dll"), "DllGetVersion"), nullptr);
  PlatformUnregisterModule("comctl32.dll");
  EXPECT_NE(PlatformGetModuleProc(PlatformLoadModule("comctl32.dll"), "DllGetVersion"), nullptr);
}

}  // namespace
