/*
 * Checks how the theme wrapper binds its entry points by name and tracks the one theme it holds
 * open. The first test runs with no library registered. The second registers a fake module,
 * constructs the wrapper inside a scope and counts closes through a shared counter. Registration
 * has to come before construction, because the wrapper's entry points are checked straight after
 * it.
 */
#include "ui/ThemeApi.h"

#include <gtest/gtest.h>

namespace {

int g_closed = 0;
// A null window gives a zero handle, which lets the test tell a failed open from the fixed handle
// 77.
LThemeHandle FakeOpen(PlatformWindow window, const char16_t*) { return window ? 77 : 0; }
int32_t FakeClose(LThemeHandle) {
  ++g_closed;
  return 0;
}
int32_t FakeOther() { return 0; }

TEST(ThemeApi, WithoutEitherLibraryEveryEntryPointIsNullAndNothingOpens) {
  LThemeApi api;
  EXPECT_EQ(api.uxTheme, 0u);
  EXPECT_EQ(api.dwmApi, 0u);
  EXPECT_EQ(api.openThemeData, nullptr);
  EXPECT_EQ(api.isThemeActive, nullptr);
  EXPECT_EQ(api.dwmSetWindowAttribute, nullptr);
  api.Open(5, u"window");
  EXPECT_EQ(api.theme, 0u);
  EXPECT_EQ(api.window, 5u);
}

TEST(ThemeApi, AFakeThemeLibraryWithoutTheWindowManagerBindsOnlyTheThemeEntryPoints) {
  // The test only compares these addresses with null, so one function can stand for several
  // exports with different signatures.
  auto other = reinterpret_cast<void*>(&FakeOther);
  static const LModuleEntry entries[] = {
      {"OpenThemeData", reinterpret_cast<void*>(&FakeOpen)},
      {"CloseThemeData", reinterpret_cast<void*>(&FakeClose)},
      {"DrawThemeBackground", other},
      {"GetThemeColor", other},
      {"GetThemePartSize", other},
      {"GetThemeBackgroundContentRect", other},
      {"GetThemeFont", other},
      {"IsThemeActive", other},
  };
  PlatformRegisterModule("UxTheme.dll", entries, 8);
  g_closed = 0;
  {
    LThemeApi api;
    EXPECT_NE(api.uxTheme, 0u);
    EXPECT_EQ(api.dwmApi, 0u);
    EXPECT_EQ(api.dwmIsCompositionEnabled, nullptr);
    EXPECT_EQ(api.dwmSetWindowAttribute, nullptr);
    EXPECT_EQ(api.dwmExtendFrameIntoClientArea, nullptr);
    EXPECT_EQ(api.dwmDefWindowProc, nullptr);
    EXPECT_NE(api.isThemeActive, nullptr);
    EXPECT_EQ(api.drawThemeIcon, nullptr) << "an export the library lacks";
    api.Open(9, u"window");
    EXPECT_EQ(api.theme, 77u);
    api.Open(9, u"TAB");
    EXPECT_EQ(g_closed, 1) << "the open theme is closed before the next";
    // Opening for window 0 still closes the theme that was held, so the count reaches 2 while the
    // handle ends at 0.
    api.Open(0, u"TAB");
    EXPECT_EQ(api.theme, 0u);
    EXPECT_EQ(g_closed, 2);
  }
  PlatformUnregisterModule("UxTheme.dll");
}

}  // namespace
