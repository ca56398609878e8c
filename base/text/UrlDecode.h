// Decoding of one key or value of a parameter string or query string:
// "+" is a space and "%" with the next two characters is one code.
#pragma once

#include <cstdint>

#include "base/text/Strings.h"

// Each appends the decoded token to the target with the builder appends (no
// NUL written) and returns the number of characters consumed. A key stops
// before "=", "&" or the NUL, a value only before "&" or the NUL. "%" takes
// the next two characters whatever they are (hex digits 0-9, A-F, a-f; any
// other character counts 0); an escape cut by the NUL is dropped and decoding
// stops at that NUL; a decoded 0 is dropped. The wide forms decode an escape
// to one code unit 0x01-0xFF.
uint64_t UrlDecodeKey(LStringA* target, const char* text);
uint64_t UrlDecodeValue(LStringA* target, const char* text);
uint64_t UrlDecodeKeyW(LStringW* target, const char16_t* text);
uint64_t UrlDecodeValueW(LStringW* target, const char16_t* text);
