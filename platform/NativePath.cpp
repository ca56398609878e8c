/*
 * Converts paths and text between UTF-16 and the UTF-8 that Linux calls take. LNativePath also
 * turns backslashes into slashes and refuses forms that name no Linux file, keeping the reason in
 * error_. The free functions only convert. In both, a result that does not fit becomes an empty
 * string, since a path cut short could name another file.
 */
#include "platform/NativePath.h"

#include <cstring>

#include "platform/Utf8Codec.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsAsciiLetter(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

size_t WideLength(const char16_t* text) {
  size_t n = 0;
  if (text)
    while (text[n]) ++n;
  return n;
}

}  // namespace

LNativePath::LNativePath(const char16_t* path) { Convert(path, WideLength(path)); }

LNativePath::LNativePath(const char16_t* path, size_t length) { Convert(path, length); }

// Text and length are cleared first, so each early return leaves an empty path beside its error.
void LNativePath::Convert(const char16_t* path, size_t length) {
  text_[0] = 0;
  length_ = 0;
  if (!path || length == 0) {
    error_ = kFileErrorPathNotFound;
    return;
  }
  // A drive letter names no Linux folder; refusing it keeps "C:x" from
  // quietly meaning a file relative to the working folder.
  if (length >= 2 && IsAsciiLetter(path[0]) && path[1] == u':') {
    error_ = kFileErrorPathNotFound;
    return;
  }
  // "\\server\share" would otherwise turn into "/server/share".
  if (length >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    error_ = kFileErrorBadNetPath;
    return;
  }
  for (size_t i = 0; i < length; ++i) {
    if (path[i] == 0) {  // an embedded NUL would cut the path short
      error_ = kFileErrorInvalidName;
      return;
    }
  }
  LCodecResult r = Utf16ToUtf8(path, length, text_, kNativePathMax - 1);
  if (!r.complete) {
    text_[0] = 0;
    error_ = kFileErrorNameTooLong;
    return;
  }
  // Works on single bytes because in UTF-8 a backslash byte is never part of a longer character.
  for (size_t i = 0; i < r.written; ++i)
    if (text_[i] == '\\') text_[i] = '/';
  text_[r.written] = 0;
  length_ = r.written;
  error_ = kFileErrorNone;
}

// length counts bytes, so native needs no terminator. A null native gives empty text and true; one
// unit of n is kept for the null.
bool NativeToWideN(const char* native, size_t length, char16_t* out, size_t n) {
  if (!out || n == 0) return false;
  out[0] = 0;
  if (!native) return true;
  LCodecResult r = Utf8ToUtf16(native, length, out, n - 1);
  if (!r.complete) {
    out[0] = 0;
    return false;
  }
  out[r.written] = 0;
  return true;
}

bool NativeToWide(const char* native, char16_t* out, size_t n) {
  return NativeToWideN(native, native ? std::strlen(native) : 0, out, n);
}

bool WideToNative(const char16_t* text, char* out, size_t n) {
  if (!out || n == 0) return false;
  out[0] = 0;
  LCodecResult r = Utf16ToUtf8(text, WideLength(text), out, n - 1);
  if (!r.complete) {
    out[0] = 0;
    return false;
  }
  out[r.written] = 0;
  return true;
}
