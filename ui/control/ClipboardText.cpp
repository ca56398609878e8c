#include "ui/control/ClipboardText.h"

#include <cstring>
#include <vector>

#include "base/text/Strings.h"
#include "platform/Clipboard.h"

bool ReadClipboard(LStringW* text) {
  if (!PlatformOpenClipboard(0)) return false;
  std::vector<uint8_t> block;
  bool read = PlatformGetClipboardData(CF_UNICODETEXT, &block) && block.size() > 1;
  if (read) {
    // The block ends in a NUL unit; a block cut short loses its last unit.
    uint64_t units = block.size() / 2 - 1;
    std::vector<char16_t> wide(units + 1, 0);
    if (units) std::memcpy(wide.data(), block.data(), units * sizeof(char16_t));
    text->Assign(wide.data());
    read = text->data != nullptr;
  }
  PlatformCloseClipboard();
  return read;
}
