// Our own UTF-8 <-> UTF-16 codec behind the code-page converter. Ill-formed
// input never fails: each maximal ill-formed subpart of UTF-8 and each
// unpaired surrogate of UTF-16 becomes U+FFFD, as the system converters do.
#pragma once

#include <cstddef>
#include <cstdint>

struct LCodecResult {
  size_t written;  // units (or bytes) written, or needed when the target is null
  bool complete;   // false when the target filled before the source ended
};

// Decodes n bytes of UTF-8. With a null target only counts. A target that
// fills stops before the first character that does not fit whole.
LCodecResult Utf8ToUtf16(const char* source, size_t n, char16_t* target, size_t capacity);

// Encodes n units of UTF-16, with the same rules for the target.
LCodecResult Utf16ToUtf8(const char16_t* source, size_t n, char* target, size_t capacity);
