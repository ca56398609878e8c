/*
 * Routes settings reads and writes to a table of functions registered at run time, held in one
 * atomic pointer. Each forwarding call loads the pointer once and tests both the table and the
 * entry it needs, so a partly filled table works and its null entries act as if nothing were
 * registered. The bool and float writers have no entry of their own: they make text and pass it to
 * WriteSettingString.
 */
#include "base/system/SettingsAccess.h"

#include <atomic>

#include "base/text/NumberText.h"
#include "base/text/Strings.h"

namespace {

std::atomic<const LSettingsFunctions*> g_functions{nullptr};

}  // namespace

// The swap does not wait for calls already under way, so the old table must outlive them.
void SetSettingsFunctions(const LSettingsFunctions* functions) { g_functions.store(functions); }

bool ReadSettingString(const char16_t* section, const char16_t* name, const char16_t* defaultText, char16_t* out) {
  const LSettingsFunctions* f = g_functions.load();
  if (f && f->readString) return f->readString(section, name, defaultText, out);
  // The default is copied here, so out holds text although the result is false.
  CopyMaxPathW(out, defaultText);
  return false;
}

int32_t ReadSettingInt(const char16_t* section, const char16_t* name, int32_t defaultValue) {
  const LSettingsFunctions* f = g_functions.load();
  return f && f->readInt ? f->readInt(section, name, defaultValue) : defaultValue;
}

bool ReadSettingBool(const char16_t* section, const char16_t* name, bool defaultValue) {
  const LSettingsFunctions* f = g_functions.load();
  return f && f->readBool ? f->readBool(section, name, defaultValue) : defaultValue;
}

int32_t WriteSettingString(const char16_t* section, const char16_t* name, const char16_t* text) {
  const LSettingsFunctions* f = g_functions.load();
  // 0 also comes back when no writer is registered, so it does not prove that a value was stored.
  return f && f->writeString ? f->writeString(section, name, text) : 0;
}

int32_t WriteSettingInt(const char16_t* section, const char16_t* name, int32_t value) {
  const LSettingsFunctions* f = g_functions.load();
  return f && f->writeInt ? f->writeInt(section, name, value) : 0;
}

void WriteSettingBool(const char16_t* section, const char16_t* name, bool value) {
  WriteSettingString(section, name, value ? u"1" : u"0");
}

void WriteSettingFloat(const char16_t* section, const char16_t* name, float value) {
  char16_t text[260];
  // The second conversion fills the text when the fixed form reports failure.
  if (!DoubleToFixedW(text, static_cast<double>(value), 8)) DoubleToTextW(text, static_cast<double>(value), 8);
  WriteSettingString(section, name, text);
}

const char16_t* ReadSettingText(const char16_t* section, const char16_t* name, const char16_t* defaultText,
                                char16_t* out) {
  // The result is dropped, so the caller cannot tell a stored value from the default.
  ReadSettingString(section, name, defaultText, out);
  return out;
}
