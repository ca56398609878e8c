// The settings functions of the application (its registry-style store of
// values per section) as base code reaches them: the store lives above base
// (app/Settings.h, which registers it whenever it is linked in); tests may
// register doubles. Without a registration reads give their defaults and
// writes do nothing.
#pragma once

#include <cstdint>

struct LSettingsFunctions {
  // Into an array of 260 characters: the value, or the default when missing.
  // True when the value was read.
  bool (*readString)(const char16_t* section, const char16_t* name, const char16_t* defaultText, char16_t* out);
  int32_t (*readInt)(const char16_t* section, const char16_t* name, int32_t defaultValue);
  bool (*readBool)(const char16_t* section, const char16_t* name, bool defaultValue);
  // 0, or the store's error when the key could not be created.
  int32_t (*writeString)(const char16_t* section, const char16_t* name, const char16_t* text);
  int32_t (*writeInt)(const char16_t* section, const char16_t* name, int32_t value);
};

// The table must stay valid while registered; null removes it.
void SetSettingsFunctions(const LSettingsFunctions* functions);

// Forwards to the registered functions (false and 0 without them).
bool ReadSettingString(const char16_t* section, const char16_t* name, const char16_t* defaultText, char16_t* out);
int32_t ReadSettingInt(const char16_t* section, const char16_t* name, int32_t defaultValue);
bool ReadSettingBool(const char16_t* section, const char16_t* name, bool defaultValue);
int32_t WriteSettingString(const char16_t* section, const char16_t* name, const char16_t* text);
int32_t WriteSettingInt(const char16_t* section, const char16_t* name, int32_t value);

// Shorthands over them.
// Writes "1" or "0".
void WriteSettingBool(const char16_t* section, const char16_t* name, bool value);
// Writes the value with 8 decimals ('.' as the point whatever the locale).
void WriteSettingFloat(const char16_t* section, const char16_t* name, float value);
// ReadSettingString that returns out, for use inside expressions.
const char16_t* ReadSettingText(const char16_t* section, const char16_t* name, const char16_t* defaultText,
                                char16_t* out);
