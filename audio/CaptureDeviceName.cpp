#include "audio/CaptureDeviceName.h"

#include <cstring>

void CaptureDeviceDisplayName(int32_t kind, const char16_t* listName, LStringW* out) {
  uint64_t length = 0;
  while (listName[length]) ++length;
  static const char16_t kStreaming[] = u"Record Streaming Audio";
  bool streaming = length == sizeof kStreaming / sizeof kStreaming[0] - 1 &&
                   std::memcmp(listName, kStreaming, length * sizeof(char16_t)) == 0;
  out->Assign(kind == 2 && !streaming && length >= 13 ? listName + 12 : listName);
}
