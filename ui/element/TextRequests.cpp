/*
 * Reads and writes text, format and font fields through temporary copies and field pointers, with
 * the changed-or-not answer taken from a comparison made before the write.
 */
#include "ui/element/TextRequests.h"

#include <cstring>

#include "ui/element/TextElement.h"

bool ReplaceShortText(char16_t* target, const char16_t* text) {
  // The new text goes through the same 259-character cut as the stored one before the two are
  // compared.
  char16_t copy[260];
  CopyShortText(copy, text);
  if (std::memcmp(copy, target, sizeof copy) == 0) return false;
  std::memcpy(target, copy, sizeof copy);
  return true;
}

int32_t* TextFormatField(LTextFormat& format, uint32_t code) {
  switch (code) {
    case 0x0E000403: return &format.horizontal;
    case 0x0E000404: return &format.vertical;
    case 0x0E00040A: return &format.wrap;
    case 0x0E00040B: return &format.trimming;
    default: return nullptr;
  }
}

int32_t AnswerFontRequest(LElementRequest& request, LFontSpec& font) {
  if (request.size != sizeof(LFontSpec)) {
    request.status = kRequestStatusWrongSize;
    return 1;
  }
  if (!request.value) return request.code == kReqSetFont ? 6 : 1;
  if (request.code == kReqGetFont) {
    std::memcpy(reinterpret_cast<void*>(request.value), &font, sizeof font);
  } else {
    const auto* spec = reinterpret_cast<const LFontSpec*>(request.value);
    // A record in another unit is left unapplied, yet the request still counts as handled and
    // returns 1.
    if (spec->sizeUnit == kFontUnitPixel) font.Assign(*spec);
  }
  return 1;
}

bool TakeRequestFlag(const LElementRequest& request, bool* field) {
  // Only the low byte counts: 0x100 reads as false, 0x101 as true.
  const bool flag = (request.value & 0xFF) != 0;
  if (flag == *field) return false;
  *field = flag;
  return true;
}
