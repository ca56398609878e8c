#include "base/files/TextFile.h"

#include <cstring>

#include "base/text/CharsetConversion.h"
#include "base/files/FileRetry.h"

namespace {

constexpr uint32_t kWholeFileOpenTimeoutMs = 5000;
// Text that is not UTF-8 comes from the legacy Windows code page of Western
// languages; the ANSI code page of this system is UTF-8 itself, which
// would turn every such byte into U+FFFD.
constexpr uint32_t kLegacyTextCodePage = 1252;

// Opens the file for reading and reads its size / unit-size units into the
// string, reserved at that many units plus one.
template <typename String>
bool ReadUnits(const char16_t* path, String* out) {
  LFileHandle file =
      CreateFileRetrying(path, kFileAccessRead, kFileShareRead, kFileOpenExisting, kWholeFileOpenTimeoutMs);
  if (file == kInvalidFileHandle) return false;
  uint64_t size = 0;
  if (!PlatformGetFileSizeOf(file, &size)) size = 0;  // a size that cannot be read counts as 0
  bool ok = false;
  if (size <= kWholeFileReadLimit) {
    const uint64_t units = size / sizeof(*out->data);
    out->Clear();
    if (out->Reserve(units + 1)) {
      uint64_t done = 0;
      if (PlatformReadFile(file, out->data, units * sizeof(*out->data), &done)) {
        out->length = done / sizeof(*out->data);
        out->data[out->length] = 0;
        ok = true;
      }
    }
  }
  PlatformCloseFile(file);
  return ok;
}

}  // namespace

bool ReadFileToStringA(const char16_t* path, LStringA* out) { return ReadUnits(path, out); }

bool ReadFileToStringW(const char16_t* path, LStringW* out) { return ReadUnits(path, out); }

bool ReadTextFileW(const char16_t* path, LStringW* out) {
  LStringA bytes;
  if (!ReadFileToStringA(path, &bytes)) return false;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes.data);
  const uint64_t n = bytes.length;
  if (n >= 2 && ((b[0] == 0xFE && b[1] == 0xFF) || (b[0] == 0xFF && b[1] == 0xFE))) {
    const bool bigEndian = b[0] == 0xFE;
    // An odd last byte pairs with a zero byte; the text ends at the first U+0000.
    const uint64_t available = (n - 2 + 1) / 2;
    uint64_t units = 0;
    while (units < available) {
      uint64_t i = 2 + units * 2;
      unsigned hi = bigEndian ? b[i] : (i + 1 < n ? b[i + 1] : 0);
      unsigned lo = bigEndian ? (i + 1 < n ? b[i + 1] : 0) : b[i];
      if ((hi | lo) == 0) break;
      ++units;
    }
    out->Clear();
    if (!out->Reserve(units + 1)) return false;
    for (uint64_t k = 0; k < units; ++k) {
      uint64_t i = 2 + k * 2;
      unsigned first = b[i];
      unsigned second = i + 1 < n ? b[i + 1] : 0;
      out->data[k] = static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    }
    out->length = units;
    out->data[units] = 0;
    return true;
  }
  if (n >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    out->SetUtf8(bytes.data + 3);
    return true;
  }
  if (IsValidUtf8(bytes.c_str())) out->SetUtf8(bytes.c_str());
  else out->SetFromCodePage(kLegacyTextCodePage, bytes);
  return true;
}
