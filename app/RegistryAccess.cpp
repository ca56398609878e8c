/*
 * Reads, writes and deletes text values in either key tree, turning wide paths and names into
 * UTF-8 for the key store. Reads go through ReadValueText and put the caller's default in place of
 * a value that cannot be read. The companion name built here is the one under which the protected
 * values are stored, so both sides must use FormatCompanionName.
 */
#include "app/RegistryAccess.h"

#include "app/ValueText.h"
#include "base/text/CharsetConversion.h"
#include "base/text/Format.h"

bool WriteRegistryString(LKeyRoot root, const char16_t* keyPath, const char16_t* name, const char16_t* text,
                         int32_t* status) {
  LUtf8Buf key(keyPath), name8(name ? name : u""), text8(text ? text : u"");
  LKeyStoreResult rc = KeyStoreWriteText(root, key.text, name8.text, text8.text);
  if (status) *status = static_cast<int32_t>(rc);
  return rc == kKeyStoreOk;
}

bool ReadRegistryString(LKeyRoot root, const char16_t* keyPath, const char16_t* name,
                        const char16_t* defaultText, char16_t* target) {
  LStringW value;
  // A text of 260 or more characters is refused rather than cut, so the caller gets the default
  // and never a partial value.
  if (ReadValueText(root, keyPath, name, &value) == kKeyStoreOk && value.length <= 259) {
    CopyMaxPathW(target, value.c_str());
    return true;
  }
  CopyMaxPathW(target, defaultText);
  return false;
}

bool ReadRegistryStringAlloc(LKeyRoot root, const char16_t* keyPath, const char16_t* name,
                             const char16_t* defaultText, LStringW* target) {
  LStringW value;
  if (ReadValueText(root, keyPath, name, &value) == kKeyStoreOk) {
    *target = static_cast<LStringW&&>(value);
    // A value that exists but is empty may leave no buffer; the target still gets an empty string.
    if (!target->data) target->Assign(u"");
    return true;
  }
  target->Assign(defaultText ? defaultText : u"");
  return false;
}

bool RegistryValueExists(LKeyRoot root, const char16_t* keyPath, const char16_t* name) {
  LUtf8Buf key(keyPath), name8(name ? name : u"");
  char probe[1];
  LKeyStoreResult rc = KeyStoreReadText(root, key.text, name8.text, probe, sizeof probe, nullptr);
  // The content does not matter here, so a one-byte buffer will do, and a value that is not text
  // counts as existing.
  return rc == kKeyStoreOk || rc == kKeyStoreWrongType;
}

void FormatCompanionName(const char16_t* name, char16_t* companion) {
  LFixedStringW target(companion, 260);
  FormatString(&target, u"_%s", FormatArgs(name ? name : u"").data());
  target.Terminate();
}

int32_t DeleteRegistryValueAndCompanion(LKeyRoot root, const char16_t* keyPath, const char16_t* name) {
  LUtf8Buf key(keyPath), name8(name ? name : u"");
  LKeyStoreResult rc = KeyStoreDeleteValue(root, key.text, name8.text);
  // Also the way out after a successful deletion: when "Token" existed, "_Token" stays until a
  // second call.
  if (rc != kKeyStoreNotFound) return static_cast<int32_t>(rc);
  // Not found: either the key is missing (an open failure) or only the value.
  if (!KeyStoreKeyExists(root, key.text)) return static_cast<int32_t>(kKeyStoreNotFound);
  char16_t companion[260];
  FormatCompanionName(name, companion);
  LUtf8Buf companion8(companion);
  // Only the value was missing: the companion goes too, whatever it held.
  (void)KeyStoreDeleteValue(root, key.text, companion8.text);
  return 0;
}

void AppendDeviceToList(const char16_t* keyPath, const char16_t* device) {
  char16_t first[260];
  ReadRegistryString(kKeyRootCurrentUser, keyPath, u"Devices", u"", first);
  // Room for 259 characters, the space, 259 more and the terminator: 520 in all. A longer device
  // name is cut.
  char16_t list[520];
  LFixedStringW target(list, 520);
  FormatString(&target, u"%s %s", FormatArgs(first, device ? device : u"").data());
  target.Terminate();
  WriteRegistryString(kKeyRootCurrentUser, keyPath, u"Devices", list);
}
