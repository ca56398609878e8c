/*
 * Builds sub-key paths from a parent key and turns names into UTF-8 for the key store calls; a key
 * holds only a root and text, so there is nothing to close.
 */
#include "base/system/SettingsKey.h"

#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"

void LSettingsKey::Copy(LSettingsKey* target, const LSettingsKey& source) {
  if (target == &source) return;
  target->root = source.root;
  CopyMaxPathW(target->section, source.section);
  CopyMaxPathW(target->path, source.path);
}

void LSettingsKey::InitSubkey(LSettingsKey* target, const LSettingsKey& parent, const char16_t* name) {
  // Joined in a local array first, so target may be the parent itself.
  char16_t path[260];
  LFixedStringW joined(path, 260);
  FormatString(&joined, u"%s\\%s", FormatArgs(parent.path, name ? name : u"").data());
  joined.Terminate();
  target->root = parent.root;
  CopyMaxPathW(target->section, name);
  CopyMaxPathW(target->path, path);
}

void LSettingsKey::WriteInt(const char16_t* name, int32_t value) const {
  // The longest value, -2147483648, takes 11 characters and a NUL.
  char text[16];
  FormatToArrayArgsA(text, sizeof text, "%d", FormatArgs(value).data());
  LUtf8Buf key(path), value8(name ? name : u"");
  (void)KeyStoreWriteText(root, key.text, value8.text, text);
}

bool LSettingsKey::HasSubkey(const char16_t* name) const {
  // Room for a path of 259 characters, the separator, a name of 259 and the NUL.
  char16_t subkey[520];
  LFixedStringW joined(subkey, 520);
  FormatString(&joined, u"%s\\%s", FormatArgs(path, name ? name : u"").data());
  joined.Terminate();
  LUtf8Buf key(subkey);
  return KeyStoreKeyExists(root, key.text);
}
