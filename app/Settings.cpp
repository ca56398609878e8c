/*
 * Keeps the program's settings as text values, one key for each section, and converts them to and
 * from numbers and flags. RegisterSettingsStore hands the five basic operations over as a table;
 * the other functions call the registry layer directly and do not need that registration. Typed
 * reads share ReadTyped, which settles when the default applies. Protected settings pass through
 * the cipher layer, and the machine functions work on the local machine tree instead of the
 * current user's.
 */
#include "app/Settings.h"

#include "app/IntegerText.h"
#include "app/ProtectedValues.h"
#include "app/RegistryAccess.h"
#include "app/ValueText.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"
#include "base/text/NumberParse.h"
#include "base/text/NumberText.h"

namespace {

// The value text for the typed readers: empty when missing, unreadable or
// longer than 259 characters.
void ReadTypedText(const char16_t* section, const char16_t* name, LStringW* text) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  // Clearing the text makes a failed or overlong read look like an empty value, which ReadTyped
  // answers with the default.
  if (ReadValueText(kKeyRootCurrentUser, path, name, text) != kKeyStoreOk || text->length > 259) text->Clear();
}

// The default when the value is missing or empty, else the parsed text.
template <typename T, typename Parse>
T ReadTyped(const char16_t* section, const char16_t* name, T defaultValue, Parse parse) {
  LStringW text;
  ReadTypedText(section, name, &text);
  // The default covers missing and empty values, not malformed ones: a text such as "abc" goes to
  // the parser, and the parser's answer is returned.
  return text.IsEmpty() ? defaultValue : parse(text.c_str());
}

double ParseDoubleOrZero(const char16_t* text) {
  // The value starts at zero and the parser's own result is not looked at.
  double value = 0.0;
  ParseDoubleW(text, &value);
  return value;
}

bool StoreReadString(const char16_t* section, const char16_t* name, const char16_t* defaultText, char16_t* out) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  return ReadRegistryString(kKeyRootCurrentUser, path, name, defaultText, out);
}

int32_t StoreReadInt(const char16_t* section, const char16_t* name, int32_t defaultValue) {
  // The number is read from text, matching StoreWriteInt, which stores the decimal digits and not
  // a 32-bit number value.
  return ReadTyped(section, name, defaultValue, ParseIntegerText);
}

bool StoreReadBool(const char16_t* section, const char16_t* name, bool defaultValue) {
  // Looks at the first character alone: "0" and "05" are false, while "1", "false" and even " 0"
  // are true. An empty value never gets here, since ReadTyped returns the default for it.
  return ReadTyped(section, name, defaultValue, [](const char16_t* text) { return text[0] != u'0'; });
}

int32_t StoreWriteString(const char16_t* section, const char16_t* name, const char16_t* text) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  // Hands back the key store's result code rather than a yes or no.
  int32_t status = 0;
  WriteRegistryString(kKeyRootCurrentUser, path, name, text, &status);
  return status;
}

int32_t StoreWriteInt(const char16_t* section, const char16_t* name, int32_t value) {
  // The longest text is "-2147483648", 11 characters and the terminator.
  char16_t text[16];
  FormatIntText(text, u"%d", &value);
  return StoreWriteString(section, name, text);
}

// The order must match the members of LSettingsFunctions, because the table is filled by position.
// It is a constant of static lifetime, so the registered pointer stays valid.
const LSettingsFunctions kStore = {StoreReadString, StoreReadInt, StoreReadBool, StoreWriteString, StoreWriteInt};

}  // namespace

bool RegisterSettingsStore() {
  SetSettingsFunctions(&kStore);
  return true;
}

// The path must have 260 places. A null section gives the same path as an empty one, ending in the
// backslash.
void GetSettingsKeyPath(const char16_t* section, char16_t* path) {
  LFixedStringW target(path, 260);
  FormatString(&target, u"Software\\QVX Software\\Roduvido\\%s", FormatArgs(section ? section : u"").data());
  target.Terminate();
}

int32_t WriteSettingInt64(const char16_t* section, const char16_t* name, int64_t value) {
  // The longest text is "-9223372036854775808", 20 characters and the terminator.
  char16_t text[24];
  LFixedStringW target(text, 24);
  FormatString(&target, u"%I64d", FormatArgs(value).data());
  target.Terminate();
  return StoreWriteString(section, name, text);
}

bool ReadSettingStringAlloc(const char16_t* section, const char16_t* name, const char16_t* defaultText,
                            LStringW* target) {
  // Has no limit of 259 characters, unlike the string reader in the table, so long texts should be
  // read through this function.
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  return ReadRegistryStringAlloc(kKeyRootCurrentUser, path, name, defaultText, target);
}

int64_t ReadSettingInt64(const char16_t* section, const char16_t* name, int64_t defaultValue) {
  return ReadTyped(section, name, defaultValue, StrToInt64W);
}

double ReadSettingDouble(const char16_t* section, const char16_t* name, double defaultValue) {
  return ReadTyped(section, name, defaultValue, ParseDoubleOrZero);
}

float ReadSettingFloat(const char16_t* section, const char16_t* name, float defaultValue) {
  // Goes through the double reader; a float default survives the trip unchanged, because every
  // float is exactly representable as a double.
  return static_cast<float>(ReadSettingDouble(section, name, defaultValue));
}

bool SettingExists(const char16_t* section, const char16_t* name) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  return RegistryValueExists(kKeyRootCurrentUser, path, name);
}

int32_t DeleteSetting(const char16_t* section, const char16_t* name) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  // Deletes one form per call: the plain value if there is one, otherwise its protected companion.
  return DeleteRegistryValueAndCompanion(kKeyRootCurrentUser, path, name);
}

// Removes the section's key itself, not single values, and does not report a failure.
void DeleteSettingsSection(const char16_t* section) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  LUtf8Buf key(path);
  (void)KeyStoreDeleteKey(kKeyRootCurrentUser, key.text);
}

// Asks for the key, not for a value, so a section that exists without values still counts.
bool VstPluginsSectionExists() {
  char16_t path[260];
  GetSettingsKeyPath(u"VST Plugins", path);
  LUtf8Buf key(path);
  return KeyStoreKeyExists(kKeyRootCurrentUser, key.text);
}

void WriteProtectedSetting(const char16_t* section, const char16_t* name, const char16_t* text) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  // The plain name is passed on; the protected layer adds the underscore itself.
  WriteProtectedRegistryString(path, name, text);
}

void WriteProtectedSettingAlloc(const char16_t* section, const char16_t* name, const LStringW& text) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  WriteProtectedRegistryStringAlloc(path, name, text);
}

// The target needs 260 places and longer texts are cut to fit; ReadProtectedSettingAlloc returns
// them whole.
bool ReadProtectedSetting(const char16_t* section, const char16_t* name, char16_t* target) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  return ReadProtectedRegistryStringFixed(path, name, target);
}

bool ReadProtectedSettingAlloc(const char16_t* section, const char16_t* name, LStringW* target) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  return ReadProtectedRegistryString(path, name, target);
}

void WriteMachineSetting(const char16_t* section, const char16_t* name, const char16_t* text) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  // Same path as the user's settings but in the machine tree. The result is dropped, so a caller
  // without write access there does not learn that nothing was stored.
  WriteRegistryString(kKeyRootLocalMachine, path, name, text);
}

void DeleteMachineSetting(const char16_t* section, const char16_t* name) {
  char16_t path[260];
  GetSettingsKeyPath(section, path);
  DeleteRegistryValueAndCompanion(kKeyRootLocalMachine, path, name);
}

bool SchedulerValueExists(const char16_t* name) {
  char16_t path[260];
  GetSettingsKeyPath(u"Scheduler", path);
  // Looks in the machine tree, where WriteMachineSetting puts its values; a value of that name in
  // the user's tree is not seen.
  return RegistryValueExists(kKeyRootLocalMachine, path, name);
}

void GrantMachineSettingsAccess() {
  // The machine tree keeps the store's own permissions (writable by its
  // owner, readable by all): opening it to every user would let any user
  // change what the installer and the scheduler trust.
  (void)KeyStoreCreateKey(kKeyRootLocalMachine, "Software\\QVX Software\\Roduvido");
}

// Writes outside the program's own settings key, so it builds its path itself instead of calling
// GetSettingsKeyPath. It always works on the current user's tree.
void WriteMicrosoftKeySetting(const char16_t* subkey, const char16_t* name, const char16_t* text) {
  char16_t path[260];
  LFixedStringW target(path, 260);
  FormatString(&target, u"Software\\Microsoft\\%s", FormatArgs(subkey ? subkey : u"").data());
  target.Terminate();
  WriteRegistryString(kKeyRootCurrentUser, path, name, text);
}

// The value must not be null, and the format must take exactly one integer. Any text the format
// adds around the number has to fit the caller's array as well.
uint64_t FormatIntText(char16_t* target, const char16_t* format, const int32_t* value) {
  // The caller's array holds the text of any 32-bit number.
  LFixedStringW fixed(target, 64);
  // The count is taken before the terminator is added.
  uint64_t n = FormatString(&fixed, format, FormatArgs(*value).data());
  fixed.Terminate();
  return n;
}
