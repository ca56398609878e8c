/*
 * Keeps the list of custom sizes in the settings and rearranges it as plain values. A pair with a
 * zero side ends the list, so the functions that rearrange it fill their results from the front
 * without gaps.
 */
#include "exportui/CustomSizeMemory.h"

#include <string>

#include "base/system/SettingsAccess.h"

namespace {

std::u16string Name(const char16_t* stem, int i) { return std::u16string(stem) + static_cast<char16_t>(u'1' + i); }

}  // namespace

LCustomSizes ReadCustomSizes() {
  LCustomSizes out;
  for (int i = 0; i < 5; ++i) {
    out[i].width = ReadSettingInt(u"ExportDialog", Name(u"CustomWidth", i).c_str(), 0);
    out[i].height = ReadSettingInt(u"ExportDialog", Name(u"CustomHeight", i).c_str(), 0);
  }
  return out;
}

void WriteCustomSizes(const LCustomSizes& sizes) {
  // All five places are written, zeros too, so a shorter list leaves no old entry behind it.
  for (int i = 0; i < 5; ++i) {
    (void)WriteSettingInt(u"ExportDialog", Name(u"CustomWidth", i).c_str(), sizes[i].width);
    (void)WriteSettingInt(u"ExportDialog", Name(u"CustomHeight", i).c_str(), sizes[i].height);
  }
}

int32_t CustomSizeCount(const LCustomSizes& sizes) {
  int32_t n = 0;
  while (n < 5 && sizes[n].width != 0 && sizes[n].height != 0) ++n;
  return n;
}

LCustomSizes PushCustomSize(const LCustomSizes& sizes, LCustomSize size) {
  LCustomSizes out;
  out[0] = size;
  const int32_t n = CustomSizeCount(sizes);
  // A fifth old size has no place left: i < 4 keeps i + 1 within the array.
  for (int32_t i = 0; i < n && i < 4; ++i) out[i + 1] = sizes[i];
  return out;
}

LSetAsideSizes SetAsideNonTwoToOne(const LCustomSizes& sizes) {
  LSetAsideSizes out;
  int32_t shown = 0, aside = 0;
  for (int32_t i = 0; i < CustomSizeCount(sizes); ++i) {
    if (sizes[i].width == 2 * sizes[i].height) {
      out.shown[shown++] = sizes[i];
    } else {
      out.aside[aside++] = sizes[i];
    }
  }
  return out;
}

LCustomSizes RestoreSetAside(const LCustomSizes& shown, const LCustomSizes& aside) {
  LCustomSizes out;
  int32_t n = CustomSizeCount(shown);
  for (int32_t i = 0; i < n; ++i) out[i] = shown[i];
  // With four sizes shown and two set aside, only the first of the two comes back.
  for (int32_t i = 0; i < CustomSizeCount(aside) && n < 5; ++i) out[n++] = aside[i];
  return out;
}
