// Small factories the audio effect dialogs build their layouts with: cell
// groups of dialog controls (shown and hidden together), control cells that
// also carry the control of the next id (a label and its field), and cells
// of child windows that may go away before the layout does.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/Window.h"
#include "ui/layout/LayoutCell.h"

class LWindow;

// A cell holding its own cells: showing, hiding and moving pass on to each.
class LLayoutCellGroup final : public LLayoutCell {
 public:
  explicit LLayoutCellGroup(LWindow* window) : window(window) {}
  LLayoutCellGroup(const LLayoutCellGroup& other);
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show(LWindow* window, bool show) override;
  bool IsShown(LWindow* window) override;
  LLayoutCell* FindCell(int32_t controlId) override;
  void CollectControlIds(std::vector<int32_t>* ids) override;
  LLayoutCell* Clone() const override;

  LWindow* window;
  std::vector<std::unique_ptr<LLayoutCell>> cells;
};

// A group appended to the dialog's layout; null when memory runs out.
LLayoutCellGroup* AddCellGroup(LWindow* dialog);
// A control cell of weight 0 in the group.
LLayoutCell* AddGroupControlCell(LLayoutCellGroup* group, int32_t controlId, int32_t minWidth, int32_t minHeight);
// The same, also showing and hiding the control of id + 1.
LLayoutCell* AddGroupControlPairCell(LLayoutCellGroup* group, int32_t controlId, int32_t minWidth,
                                     int32_t minHeight);
// A cell of weight 100 that moves, shows and hides a child window while it
// exists, appended to the dialog's layout.
LLayoutCell* AddWindowCell(LWindow* dialog, PlatformWindow window, int32_t minWidth, int32_t minHeight);
LLayoutCell* AddWindowCellFixedWidth(LWindow* dialog, PlatformWindow window, int32_t minHeight);
