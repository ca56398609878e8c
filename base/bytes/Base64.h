// Base64 (RFC 4648 alphabet) for mail attachments, OAuth signatures, image
// data and short identifiers, with CR LF after every 76 characters.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text/Strings.h"

enum LBase64Options : uint32_t {
  kBase64NoPadding = 1,     // leave out the '=' padding
  kBase64NoLineBreaks = 2,  // leave out the CR LF line breaks
};

// Appends the encoding of the bytes to out and terminates it; nothing is
// appended when the string cannot grow to hold it all.
void Base64EncodeAppend(const void* data, size_t count, LStringA* out, uint32_t options);

// Appends the encoding as wide characters, never padded, with line breaks;
// characters past the target's capacity are dropped; the caller terminates.
void Base64EncodeWide(const void* data, size_t count, LFixedStringW* target);
