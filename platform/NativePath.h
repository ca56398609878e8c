// The boundary between the system's paths (UTF-16, '\' or '/' separators)
// and Linux paths (UTF-8, '/'). See docs/platform.md for the mapping rules.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/FileError.h"

// Room of a Linux path in bytes, NUL included (PATH_MAX).
inline constexpr size_t kNativePathMax = 4096;

// A path converted for Linux calls: every '\' becomes '/'. A path with a
// drive letter ("C:\x", "C:x") or a network form ("\\server\share") names no
// Linux file and is refused, as are empty and over-long paths; error() then
// says why and c_str() is empty.
class LNativePath {
 public:
  explicit LNativePath(const char16_t* path);
  LNativePath(const char16_t* path, size_t length);
  LNativePath(const LNativePath&) = delete;
  LNativePath& operator=(const LNativePath&) = delete;

  bool ok() const { return error_ == kFileErrorNone; }
  LFileError error() const { return error_; }
  const char* c_str() const { return text_; }
  size_t length() const { return length_; }

 private:
  void Convert(const char16_t* path, size_t length);

  LFileError error_ = kFileErrorNone;
  size_t length_ = 0;
  char text_[kNativePathMax];
};

// Converts a Linux path or name (UTF-8; invalid bytes become U+FFFD) into an
// array of n wide characters with its NUL; false, with the empty text, when
// it does not fit. '/' stays '/'.
bool NativeToWide(const char* native, char16_t* out, size_t n);
// The same for a text of `length` bytes.
bool NativeToWideN(const char* native, size_t length, char16_t* out, size_t n);
// UTF-8 of a wide text into n bytes with its NUL; false (empty) when it does not fit.
bool WideToNative(const char16_t* text, char* out, size_t n);
