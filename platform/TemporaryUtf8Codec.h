// TEMPORARY stand-in until the shared UTF-8 codec lands; removed then.
#pragma once

#include <cstddef>
#include <cstdint>

struct LCodecResult {
  size_t written;
  bool complete;
};

LCodecResult Utf8ToUtf16(const char* source, size_t n, char16_t* target, size_t capacity);
LCodecResult Utf16ToUtf8(const char16_t* source, size_t n, char* target, size_t capacity);
