// A fresh settings store and user data folder for the export settings
// tests, and small text helpers.
#pragma once

#include <string>

#include <gtest/gtest.h>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "app/Settings.h"
#include "base/system/SettingsAccess.h"

class ExportSettingsStore : public ::testing::Test {
 protected:
  ScopedKeyStore keys_;
  ScratchFolder data_;
  ScopedEnv dataHome_{"XDG_DATA_HOME", data_.Native()};

  // The user data folder as the system names it.
  std::string UserData() const { return data_.Native() + "/QVX Software/Roduvido"; }

  static std::string Setting(const char16_t* section, const char16_t* name) {
    char16_t out[260];
    if (!ReadSettingString(section, name, u"", out)) return "<missing>";
    return U8(out);
  }
};
