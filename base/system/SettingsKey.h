// A key of the settings key store named by root, section and full path, with
// its sub-key helpers. The application fills it (InitSettingsKey).
#pragma once

#include <cstdint>

#include "platform/KeyStore.h"

struct LSettingsKey {
  LKeyRoot root = kKeyRootCurrentUser;
  char16_t section[260] = {};  // at most 259 characters
  char16_t path[260] = {};     // the full key path below the root

  // Root, section and path of source.
  static void Copy(LSettingsKey* target, const LSettingsKey& source);
  // The parent's root; section = name and path = parent path "\" name, each
  // cut at 259 characters.
  static void InitSubkey(LSettingsKey* target, const LSettingsKey& parent, const char16_t* name);

  // Writes the value as "%d" text, creating the key; nothing when the key
  // cannot be created.
  void WriteInt(const char16_t* name, int32_t value) const;
  // True when the key has a sub-key of that name.
  bool HasSubkey(const char16_t* name) const;
};
