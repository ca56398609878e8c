// The settings store: every setting of the program, as text values in
// sections of the current user's key tree (and a few in the machine's).
#pragma once

#include <cstdint>

#include "base/system/SettingsAccess.h"
#include "base/system/SettingsKey.h"
#include "base/text/Strings.h"
#include "platform/KeyStore.h"

// Every value is text; numbers are decimal text parsed on reading. A section
// ("MainWindow", "UsageStats", "FileProperties\Default") names the key
// "Software\QVX Software\Roduvido\<section>", cut at 259 characters. Nothing
// is cached: each call opens, does one thing and closes, so a value written
// by one thread or process is seen by the next read anywhere.
//
// ReadSettingString, ReadSettingInt, ReadSettingBool, WriteSettingString and
// WriteSettingInt are declared in base/system/SettingsAccess.h (base code reaches
// them there); this library fills them in.
//
// Fixed-size readers take at most 259 characters: a longer value reads as
// missing. An empty value reads as missing for every typed reader.

// Makes the base functions above go to this store. Including this header is
// enough in any program linked with app; the process entry calls it too.
bool RegisterSettingsStore();
inline const bool kSettingsStoreRegistered = RegisterSettingsStore();

// "Software\QVX Software\Roduvido\<section>" into an array of 260.
void GetSettingsKeyPath(const char16_t* section, char16_t* path);

int32_t WriteSettingInt64(const char16_t* section, const char16_t* name, int64_t value);

// The whole value of any length; the default (true result: false) when missing.
bool ReadSettingStringAlloc(const char16_t* section, const char16_t* name, const char16_t* defaultText,
                            LStringW* target);
// Saturates at +-9223372036854775807; text without digits gives 0.
int64_t ReadSettingInt64(const char16_t* section, const char16_t* name, int64_t defaultValue);
float ReadSettingFloat(const char16_t* section, const char16_t* name, float defaultValue);
double ReadSettingDouble(const char16_t* section, const char16_t* name, double defaultValue);
// True when the value exists, however long.
bool SettingExists(const char16_t* section, const char16_t* name);
// Deletes the value, or its protected twin "_<name>" when the value itself is
// absent. 0, or the store's error when the section's key cannot be opened.
int32_t DeleteSetting(const char16_t* section, const char16_t* name);
// Removes the section's key with all its subkeys and values.
void DeleteSettingsSection(const char16_t* section);
bool VstPluginsSectionExists();

// Protected values (tokens, passwords) of a section: see ProtectedValues.h.
void WriteProtectedSetting(const char16_t* section, const char16_t* name, const char16_t* text);
void WriteProtectedSettingAlloc(const char16_t* section, const char16_t* name, const LStringW& text);
bool ReadProtectedSetting(const char16_t* section, const char16_t* name, char16_t* target);  // 260
bool ReadProtectedSettingAlloc(const char16_t* section, const char16_t* name, LStringW* target);

// The machine-wide twin of the store (the installer's and the scheduler's
// values). It is read-only for normal users; writes by them fail quietly.
void WriteMachineSetting(const char16_t* section, const char16_t* name, const char16_t* text);
void DeleteMachineSetting(const char16_t* section, const char16_t* name);
// True when the machine-wide section "Scheduler" holds the value.
bool SchedulerValueExists(const char16_t* name);
// Creates the machine-wide product key when this process may. It never opens
// the key to every user: the machine tree stays writable by its owner only.
void GrantMachineSettingsAccess();

// A per-user write at "Software\Microsoft\<subkey>" (the stock-media cache
// location "CacheLocation" of "StockData").
void WriteMicrosoftKeySetting(const char16_t* subkey, const char16_t* name, const char16_t* text);

// Fills the record for a section: the machine root (callers that keep
// per-user data set the current user's root right after), the section name
// and its key path. Returns the target.
LSettingsKey* InitSettingsKey(LSettingsKey* target, const char16_t* section);
// Moves the record's key to a sibling key named newName, with all its
// values and subkeys, and updates the record. Nothing happens when newName
// equals the section name without regard to case.
void RenameSettingsKey(LSettingsKey* key, const char16_t* newName);

// Formats one integer with a "%d"-style format into target (at least 12
// characters); returns the characters written.
uint64_t FormatIntText(char16_t* target, const char16_t* format, const int32_t* value);
