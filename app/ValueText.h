// Reading one stored value as UTF-16 text, whatever its type and length: the
// common step of the settings, registry and protected-value readers.
#pragma once

#include "base/text/Strings.h"
#include "platform/KeyStore.h"

// kKeyStoreOk with the whole text in *out (cut at its first NUL), or the key
// store's error with *out empty. A 32-bit number value gives the UTF-16 text
// of its four little-endian bytes, as the registry reads a number as text.
LKeyStoreResult ReadValueText(LKeyRoot root, const char16_t* keyPath, const char16_t* name, LStringW* out);
// The same with the value's raw UTF-8 bytes (no number values).
LKeyStoreResult ReadValueBytes(LKeyRoot root, const char* keyPath, const char* name, LStringA* out);
