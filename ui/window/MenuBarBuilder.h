// The menu bar builder the main window's Help menu is built through
// (app/HelpMenu.h): popups from tables appended owner-drawn to the window's
// bar, items added to its first menu and to the bar itself. It keeps the
// titles the bar's owner-drawn items point at, so it lives as long as the
// window's menu.
#pragma once

#include <cstdint>
#include <list>
#include <string>

#include "app/HelpMenu.h"
#include "platform/Window.h"
#include "ui/window/KeyTable.h"

class LTableMenuBarBuilder final : public LMenuBarBuilder {
 public:
  void AppendPopup(const char16_t* title, const LMenuTableEntry* entries, int32_t count) override;
  void AppendToFirstMenu(int16_t id, const char16_t* text, const char16_t* shortcut) override;
  void AppendBarItem(int16_t id, const char16_t* text) override;

  PlatformWindow window = 0;
  const LKeyTableEntry* keys = nullptr;
  int32_t keyCount = 0;

 private:
  const char16_t* Keep(const char16_t* text);
  std::list<std::u16string> titles_;
};
