// A resizable tool window drawn entirely with elements: its one child (id
// 1) is the "LPC" control an element dialog paints and drives, kept over
// the whole client area on a dark grey background. Commands reach the
// content as notifications, characters and the space bar as key events,
// and files dropped on the window as a files-dropped event.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/window/DragDrop.h"
#include "ui/window/LoopDialog.h"

class LElementDialog;

inline constexpr int32_t kElementWindowChild = 1;
inline constexpr uint32_t kElementWindowBackground = 0x4B4B4B;

class LElementWindow : public LLoopDialog, public LDroppedFilesSink {
 public:
  explicit LElementWindow(LElementDialog* shown) : content(shown) {}
  void OnInitDialog() override;
  void OnDestroy() override;
  void OnHelp() override;
  void OnCommand(uint16_t id, uint32_t code) override;
  void OnSize(int32_t width, int32_t height) override;
  bool OnChar(char16_t character) override;
  bool OnKeyDown(uint32_t keyCode) override;
  bool OnKeyRepeat(uint32_t) override { return false; }
  bool OnKeyUp(uint32_t) override { return false; }
  bool WantsIme(PlatformWindow window, uint64_t wparam) override;
  void OnDropFiles(const std::vector<std::u16string>& paths) override;

  // Runs the window modally in the framework's loop (sizes in character
  // cells, the placement kept under section); true when it ended with 1.
  bool Run(PlatformWindow parent, const char16_t* section, int32_t width, int32_t height);

  LElementDialog* content;
  bool acceptingDrops = false;
};
