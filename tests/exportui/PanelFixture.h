// A fresh settings store and user data folder for the format panel tests,
// with the A/B switches set as a test asks.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "Utf.h"
#include "app/Settings.h"
#include "base/system/SettingsAccess.h"
#include "export/settings/SettingsExportConfig.h"

class PanelStore : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSettingsStore();
    Switches(false, false);
  }
  // "KQHc" (content sizes capped at SD/HD/4K) and "Q0rc" (blur padding).
  static void Switches(bool kqhc, bool q0rc) {
    std::u16string text = kqhc ? u"KQHc" : u"KQHo";
    text += q0rc ? u"Q0rc" : u"Q0ro";
    WriteSettingString(u"Software", u"SVar", text.c_str());
  }
  ScopedKeyStore keys_;
  ScratchFolder data_;
  ScopedEnv dataHome_{"XDG_DATA_HOME", data_.Native()};
  LSettingsExportConfig state_;
};
