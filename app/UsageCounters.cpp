/*
 * Adds one to numbers kept in the settings. The two usage functions build a counter name from
 * their parts and pass it with the "UsageStats" section to BumpSettingCounter, which reads, adds
 * and writes back.
 */
#include "app/UsageCounters.h"

#include "base/text/Format.h"
#include "base/system/SettingsAccess.h"

// The addition is done unsigned because signed overflow is undefined in C++: 2147483647 is
// followed by -2147483648.
void BumpSettingCounter(const char16_t* section, const char16_t* name) {
  int32_t value = ReadSettingInt(section, name, 0);
  // Wraps like the 32-bit counter it is instead of overflowing.
  WriteSettingInt(section, name, static_cast<int32_t>(static_cast<uint32_t>(value) + 1u));
}

void BumpUsageCounterIndexed(const char16_t* prefix, int32_t number) {
  char16_t name[260];
  FormatToArrayArgs(name, 260, u"%s%i", FormatArgs(prefix, number).data());
  BumpSettingCounter(u"UsageStats", name);
}

void BumpUsageCounterPair(const char16_t* prefix, const char16_t* subName) {
  char16_t name[260];
  FormatToArrayArgs(name, 260, u"%s.%s", FormatArgs(prefix, subName).data());
  BumpSettingCounter(u"UsageStats", name);
}
