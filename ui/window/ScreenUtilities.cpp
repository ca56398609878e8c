/*
 * Looks up monitor rectangles in the platform layer and decodes form-encoded text, holding bytes
 * from 0x80 up until an ASCII character or the end so that a multi-byte UTF-8 character is
 * converted whole.
 */
#include "ui/window/ScreenUtilities.h"

#include <string>

#include "platform/Monitors.h"

LRect GetMonitorRect(int32_t index) {
  if (index == 0) return PlatformVirtualScreen();
  if (index < 0 || index > PlatformMonitorCount()) return {};
  LMonitorInfo info;
  if (!PlatformGetMonitorInfo(static_cast<PlatformMonitor>(index), &info)) return {};
  return info.monitor;
}

namespace {

int32_t HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

void FlushUtf8(LStringW* target, std::string* pending) {
  if (pending->empty()) return;
  LStringW wide;
  // The bytes are all 0x80 or above, so no NUL can cut the text short here.
  wide.SetUtf8(pending->c_str());
  if (!wide.IsEmpty()) target->Append(wide);
  pending->clear();
}

}  // namespace

uint64_t AppendUrlDecoded(LStringW* target, const char* text, uint64_t length) {
  if (!target || !text) return 0;
  std::string pending;  // bytes from 0x80 up, turned from UTF-8 together
  uint64_t i = 0;
  while (i < length && text[i]) {
    char c = text[i];
    if (c == '%') {
      // Leaves i on the "%", so the returned count excludes the incomplete escape.
      if (i + 2 >= length || !text[i + 1] || !text[i + 2]) break;
      // "%C3%A9" gives 0xC3 and then 0xA9, which wait in pending and become one character.
      c = static_cast<char>(HexValue(text[i + 1]) << 4 | HexValue(text[i + 2]));
      i += 3;
      if (c == 0) continue;
    } else {
      if (c == '+') c = ' ';
      ++i;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      pending += c;
      continue;
    }
    FlushUtf8(target, &pending);
    target->Append(static_cast<char16_t>(byte));
  }
  FlushUtf8(target, &pending);
  return i;
}
