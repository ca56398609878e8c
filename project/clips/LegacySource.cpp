/*
 * Recognises an old source description by its leading keyword, then replaces or cuts that keyword
 * so that the colour numbers or the path remain, and reports the matching clip kind.
 */
#include "project/clips/LegacySource.h"

namespace {

bool StartsWith(const char16_t* text, const char16_t* prefix, uint64_t n) {
  return StrCompareNW(text, prefix, n) == 0;
}

void DropLeading(LStringW* text, uint64_t n) { text->AssignMid(text->c_str(), text->length, n, text->length); }

}  // namespace

int32_t ParseLegacySourceKind(const char16_t* text) {
  if (!text) return -1;
  if (StartsWith(text, u"SolidBlack", 10)) return 0;
  if (StartsWith(text, u"SolidWhite", 10)) return 1;
  if (StartsWith(text, u"SolidRGB", 8)) return 2;
  if (StartsWith(text, u"ImageFile", 9)) return 3;
  return -1;
}

int32_t NormalizeLegacySource(LStringW* text) {
  // Tested first because ParseLegacySourceKind does not know this keyword and would lead to the
  // unknown kind 3.
  if (StartsWith(text->c_str(), u"SoundFile", 9)) {
    DropLeading(text, 9);
    return 5;
  }
  switch (ParseLegacySourceKind(text->c_str())) {
    case 0: text->Assign(u"0 0 0"); return 1;
    case 1: text->Assign(u"255 255 255"); return 1;
    case 2: DropLeading(text, 8); return 1;
    case 3: DropLeading(text, 9); return 2;
    default: return 3;
  }
}
