// A fresh settings store and an injected wall clock for the usage records.
#pragma once

#include <cstdint>
#include <string>

#include "ScopedKeyStore.h"
#include "app/ActiveUse.h"
#include "app/FailureRecord.h"
#include "app/Settings.h"
#include "app/UsageClock.h"

class UsageClockFixture {
 public:
  // store_ is built before this body runs and destroyed after the destructor's body, so the resets
  // on both sides happen while the store exists.
  UsageClockFixture() {
    Now() = 1700000000;
    SetUsageClockForTesting([] { return Now(); });
    ResetFailureRecordForTesting();
    ResetActiveUseForTesting();
  }
  ~UsageClockFixture() {
    SetUsageClockForTesting(nullptr);
    ResetFailureRecordForTesting();
    ResetActiveUseForTesting();
  }
  UsageClockFixture(const UsageClockFixture&) = delete;
  UsageClockFixture& operator=(const UsageClockFixture&) = delete;

  // Static so that the captureless clock function can read it. The value outlives a fixture, which
  // is why the constructor sets it again.
  static int64_t& Now() {
    static int64_t now = 0;
    return now;
  }
  void Advance(int64_t seconds) { Now() += seconds; }

  // The stored text, or "<missing>".
  static std::u16string Value(const char16_t* section, const char16_t* name) {
    char16_t text[260];
    // A stored empty text comes back as empty, distinct from a missing one.
    if (!ReadSettingString(section, name, u"", text)) return u"<missing>";
    return text;
  }

 private:
  ScopedKeyStore store_;
};
