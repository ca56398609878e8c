/*
 * Keeps a most-recent-first list of project paths in the settings and mirrors it in a submenu.
 * Nothing is cached here: each operation reads the slots afresh, and AddRecentFile and
 * OpenRecentFile have the submenu rebuilt after a change. A menu entry's command number carries
 * its slot, which ties BuildRecentFilesMenu to OpenRecentFile.
 */
#include "ui/window/RecentFiles.h"

#include <cstdio>

#include "app/AppWindow.h"
#include "app/ProgramServices.h"
#include "base/system/SettingsAccess.h"
#include "platform/FileSystem.h"
#include "platform/MenuSubmenu.h"
#include "ui/window/WindowBase.h"

namespace {

constexpr const char16_t* kSection = u"RecentFileList";
constexpr size_t kMaxPath = 259;

std::u16string SlotName(int32_t slot) {
  char narrow[16];
  std::snprintf(narrow, sizeof narrow, "File%d", static_cast<int>(slot));
  return std::u16string(narrow, narrow + std::char_traits<char>::length(narrow));
}

void WriteSlot(int32_t slot, const std::u16string& path) {
  // A slot that cannot be written is skipped; the others still move.
  (void)WriteSettingString(kSection, SlotName(slot).c_str(), path.c_str());
}

bool FileExists(const std::u16string& path) {
  LFileInfo info;
  return !path.empty() && PlatformGetFileInfoFollow(path.c_str(), &info);
}

}  // namespace

std::u16string ReadRecentFile(int32_t slot) {
  if (slot < 0 || slot >= kRecentFileSlots) return {};
  char16_t buffer[260] = {};
  if (!ReadSettingString(kSection, SlotName(slot).c_str(), u"", buffer)) return {};
  buffer[kMaxPath] = 0;
  return buffer;
}

void AddRecentFile(LRecentFileList* list, const char16_t* path) {
  if (!path || !*path) return;
  std::u16string text(path);
  // Cut to the length ReadRecentFile can return; an overlong path would otherwise never equal its
  // own stored entry.
  if (text.size() > kMaxPath) text.resize(kMaxPath);
  int32_t found = -1;
  for (int32_t i = 0; i < kRecentFileSlots && found < 0; ++i) {
    if (ReadRecentFile(i) == text) found = i;
  }
  if (found == 0) return;
  // From the found slot (or the last one, which is lost) each earlier entry
  // moves one place later.
  const int32_t from = found > 0 ? found : kRecentFileSlots - 1;
  // Goes from later slots to earlier ones so that an entry is read before it is overwritten. With
  // the path found in slot 3, slots 2, 1 and 0 move to 3, 2 and 1, and slots 4 to 9 stay.
  for (int32_t i = from - 1; i >= 0; --i) WriteSlot(i + 1, ReadRecentFile(i));
  WriteSlot(0, text);
  RefreshRecentFilesMenu(list);
}

void RemoveRecentFile(int32_t slot) {
  if (slot < 0 || slot >= kRecentFileSlots) return;
  // The pass with n = 10 reads nothing and blanks slot 9, so a full list ends one shorter. The
  // first empty slot ends the loop, and entries beyond such a gap stay where they are.
  for (int32_t n = slot + 1; n <= kRecentFileSlots; ++n) {
    const std::u16string value = n < kRecentFileSlots ? ReadRecentFile(n) : std::u16string();
    if (n < kRecentFileSlots) WriteSlot(n, u"");
    WriteSlot(n - 1, value);
    if (value.empty()) break;
  }
}

void OpenRecentFile(LRecentFileList* list, int32_t slot) {
  const std::u16string path = ReadRecentFile(slot);
  if (path.empty()) return;
  if (!FileExists(path)) {
    if (!list || !list->owner) return;
    RemoveRecentFile(slot);
    RefreshRecentFilesMenu(list);
    return;
  }
  // OpenFile returns no result, so the path is recorded whether or not the project opened.
  if (list) list->OpenFile(path.c_str());
  AddRecentFile(list, path.c_str());
}

void BuildRecentFilesMenu(PlatformMenu popup) {
  bool any = false;
  for (int32_t i = 0; i < kRecentFileSlots; ++i) {
    const std::u16string path = ReadRecentFile(i);
    if (!FileExists(path)) continue;  // not shown, but kept
    // Numbered by slot, not by position: with the file of slot 1 missing, slots 0 and 2 get 9050
    // and 9052.
    if (PlatformAppendMenu(popup, MF_STRING, kFirstRecentFileCommand + i, path.c_str())) any = true;
  }
  if (!any) {
    PlatformAppendMenu(popup, MF_STRING, kNoRecentFilesCommand, u"No Recent Files");
    PlatformEnableMenuItem(popup, kNoRecentFilesCommand, MF_BYCOMMAND | MF_GRAYED);
  }
}

bool AttachRecentFilesMenu(PlatformMenu menuBar) {
  if (!menuBar) return false;
  PlatformMenu popup = PlatformCreatePopupMenu();
  if (!popup) return false;
  BuildRecentFilesMenu(popup);
  PlatformMenu previous = 0;
  // The popup is this function's to destroy until the menu item takes it. The previous one goes
  // only after the exchange, while the bar no longer uses it.
  if (!PlatformSetMenuItemSubmenu(menuBar, kRecentFilesMenuItem, popup, &previous)) {
    PlatformDestroyMenu(popup);
    return false;
  }
  if (previous) PlatformDestroyMenu(previous);
  return true;
}

void RefreshRecentFilesMenu(LRecentFileList* list) {
  if (!list || !list->owner) return;
  AttachRecentFilesMenu(list->owner->GetMenu());
}

void BuildMainWindowRecentFilesMenu(LAppWindow* window) {
  if (window && window->dialog) AttachRecentFilesMenu(PlatformGetMenu(window->dialog));
}

void RegisterRecentFilesService() {
  // The program services are one table several subsystems fill: take what
  // is there and add this member.
  static LProgramServices services;
  services = ProgramServices();
  services.buildRecentFilesMenu = BuildMainWindowRecentFilesMenu;
  // Hands over the address, so the table has to be static.
  SetProgramServices(&services);
}
