/*
 * Keeps the installation's identifier in the settings store: the first request that finds none, or
 * an empty one, makes it and writes it, and later requests return the stored text.
 */
#include "app/InstallationId.h"

#include "base/text/Strings.h"
#include "base/system/SettingsAccess.h"
#include "platform/SecureRandom.h"

namespace {

// A new identifier in the registry's GUID form.
void MakeIdentifier(char16_t* out) {
  uint8_t bytes[16] = {};
  SecureRandomBytes(bytes, sizeof bytes);
  static const char16_t kHex[] = u"0123456789ABCDEF";
  int n = 0;
  out[n++] = u'{';
  for (int i = 0; i < 16; ++i) {
    // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 digits; with the braces and
    // the terminator, out needs 39 characters.
    if (i == 4 || i == 6 || i == 8 || i == 10) out[n++] = u'-';
    out[n++] = kHex[bytes[i] >> 4];
    out[n++] = kHex[bytes[i] & 15];
  }
  out[n++] = u'}';
  out[n] = 0;
}

}  // namespace

void GetInstallationId(char16_t* out) {
  if (ReadSettingString(u"Software", u"IID", u"", out) && out[0]) return;
  char16_t fresh[64];
  MakeIdentifier(fresh);
  WriteSettingString(u"Software", u"IID", fresh);
  // Read back, so every caller sees what the store holds.
  if (!ReadSettingString(u"Software", u"IID", u"", out) || !out[0]) CopyMaxPathW(out, fresh);
}

bool ReadRefData(char16_t* target) {
  ReadSettingString(u"Software", u"RefData", u"", target);
  return target[0] != 0;
}
