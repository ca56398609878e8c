/*
 * Keeps a list of recent folders in the settings by writing the new one into the first slot and
 * pushing each former entry one slot down, until the folder's own old slot or the end is reached.
 */
#include "ui/window/VstFolderHistory.h"

#include <string>

#include "app/RegistryAccess.h"
#include "app/Settings.h"

namespace {

constexpr const char16_t* kSection = u"VSTFolders";

std::u16string ItemName(int32_t j) {
  const std::string n = "Item " + std::to_string(j);
  return std::u16string(n.begin(), n.end());
}

}  // namespace

void AddVstFolderTextToHistory(const char16_t* folder) {
  const std::u16string text = folder ? std::u16string(folder).substr(0, 259) : u"";
  if (text.empty()) return;
  const int32_t count = ReadSettingInt(kSection, u"Count", 0);
  char16_t path[260];
  GetSettingsKeyPath(kSection, path);
  std::u16string carried = text;
  // With A, B, C stored, adding B writes B over A, then A over the old B, and stops: B, A, C with
  // Count still 3.
  for (int32_t j = 1;; ++j) {
    char16_t old[260] = {};
    ReadRegistryString(kKeyRootCurrentUser, path, ItemName(j).c_str(), u"", old);
    WriteSettingString(kSection, ItemName(j).c_str(), carried.c_str());
    if (carried == old || text == old) return;
    if (j - 1 >= count) break;
    if (j - 1 > 7) return;  // the old ninth drops out
    carried = old;
  }
  WriteSettingInt(kSection, u"Count", count + 1);
}

void AddVstFolderToHistory(PlatformWindow window) {
  char16_t text[260] = {};
  if (window) PlatformGetWindowText(window, text, 260);
  AddVstFolderTextToHistory(text);
}
