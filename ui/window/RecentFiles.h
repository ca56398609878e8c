// The ten most recently opened or saved projects: settings section
// "RecentFileList", values "File0" (the most recent) to "File9", shown as the
// submenu of the owner's menu item 9049 (entries 9050 + slot, the greyed
// placeholder "No Recent Files" 9060). Every operation reads and writes the
// settings afresh; UI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Menu.h"

class LWindowBase;
class LAppWindow;

inline constexpr uint32_t kRecentFilesMenuItem = 9049;
inline constexpr uint32_t kFirstRecentFileCommand = 9050;
inline constexpr uint32_t kNoRecentFilesCommand = 9060;
inline constexpr int32_t kRecentFileSlots = 10;

class LRecentFileList {
 public:
  virtual ~LRecentFileList() = default;
  // The owner opens the project (and reports a file it cannot open).
  virtual void OpenFile(const char16_t* path) { (void)path; }

  LWindowBase* owner = nullptr;  // null: no menu to rebuild
};

// The slot's path; empty for an empty slot or one that cannot be read.
std::u16string ReadRecentFile(int32_t slot);
// Records the path as the most recent (an entry already in slot 0 writes
// nothing) and rebuilds the submenu.
void AddRecentFile(LRecentFileList* list, const char16_t* path);
// The submenu command 9050 + slot. A file that no longer exists loses its
// slot and nothing is opened (opening it would record the missing path as
// the most recent again).
void OpenRecentFile(LRecentFileList* list, int32_t slot);
// Removes one slot, moving the later ones up.
void RemoveRecentFile(int32_t slot);
// Appends the existing files' entries, or the greyed placeholder.
void BuildRecentFilesMenu(PlatformMenu popup);
// Rebuilds the submenu under item 9049 of the owner's menu; nothing
// without an owner.
void RefreshRecentFilesMenu(LRecentFileList* list);
// The same for a menu bar (the main window's): false when it has no item
// 9049, and the new submenu is destroyed.
bool AttachRecentFilesMenu(PlatformMenu menuBar);
// The program's buildRecentFilesMenu service: the main window's menu bar.
void BuildMainWindowRecentFilesMenu(LAppWindow* window);
// Adds that service to the program's services.
void RegisterRecentFilesService();
