// Tips for menu commands: while the mouse rests on a command that has a tip,
// a tracking tip shows its text; it goes as soon as another item (or a
// submenu) is highlighted.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Window.h"

class LWindowBase;

inline constexpr uint32_t MF_MOUSESELECT = 0x8000;

class LMenuTipList {
 public:
  ~LMenuTipList();
  // The first entry of a command is the one shown.
  void Add(uint32_t command, const char16_t* tip);
  // Shows the command's tip (nothing for an empty one).
  void Show(uint32_t command);
  void Hide();
  // Deactivates, then shows for a command picked with the mouse.
  void OnMenuSelect(uint64_t wparam);
  // Registers the window's WM_MENUSELECT record (the tip window is owned
  // by the window).
  bool Attach(LWindowBase* window);

  struct LEntry {
    uint32_t command = 0;
    std::u16string tip;
  };
  std::vector<LEntry> entries;
  PlatformWindow tip = 0;
  PlatformWindow owner = 0;
};
