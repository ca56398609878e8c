// Protected values: access tokens, refresh tokens and passwords kept in the
// current user's key tree as enciphered twins "_<name>" of their plain names.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// The stored form is the value "_<name>": the hexadecimal text of the UTF-8
// text enciphered with RC4 from the start of the key stream, so it holds as
// many bytes as the UTF-8 text. The RC4 key is derived from the pass phrase
// in the setting "ValuePassPhrase" of section "Settings" (default
// "plumtavern"); values written under one pass phrase read back only under
// the same one (under another they read as meaningless text). Values are
// never cut when written, and the user's tree is kept private to the user.
// Without a cipher, the plain value of the plain name is used instead.

struct LRegistryCipher {
  uint8_t key[16];
};

// The process-wide cipher, made on first use; null when it cannot be made.
const LRegistryCipher* GetRegistryCipher();

// The enciphered operations, on the value named exactly name (callers pass
// the "_<name>" form) of the current user's key.
bool EncryptRegistryValue(const LRegistryCipher* cipher, const char16_t* keyPath, const char16_t* name,
                          const char16_t* text);
bool EncryptRegistryValueAlloc(const LRegistryCipher* cipher, const char16_t* keyPath, const char16_t* name,
                               const LStringW& text);
// Into an array of 260 (cut at 259 characters, never inside a character);
// false with the target unchanged when the value is missing or not
// enciphered text.
bool DecryptRegistryValue(const LRegistryCipher* cipher, const char16_t* keyPath, const char16_t* name,
                          char16_t* target);
bool DecryptRegistryValueAlloc(const LRegistryCipher* cipher, const char16_t* keyPath, const char16_t* name,
                               LStringW* target);

// Protected writes and reads by plain name: the enciphered twin first, the
// plain value as the fall-back. A write does not delete the other form.
void WriteProtectedRegistryString(const char16_t* keyPath, const char16_t* name, const char16_t* text);
void WriteProtectedRegistryStringAlloc(const char16_t* keyPath, const char16_t* name, const LStringW& text);
bool ReadProtectedRegistryStringFixed(const char16_t* keyPath, const char16_t* name, char16_t* target);
bool ReadProtectedRegistryString(const char16_t* keyPath, const char16_t* name, LStringW* target);

// Test seam: with true, GetRegistryCipher answers null (no cipher).
void SetRegistryCipherUnavailableForTesting(bool unavailable);
