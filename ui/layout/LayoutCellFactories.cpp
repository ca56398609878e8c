/*
 * Builds cells for dialogs and hands them either to the dialog's root box or to a group that owns
 * its cells. Allocation does not throw: a failure is reported through one helper and travels on as
 * null, which the append step accepts. Groups pass calls down to their cells and use their own
 * window when the caller gives none. A pointer returned for a group's cell is borrowed, because
 * the group deletes the cell.
 */
#include "ui/layout/LayoutCellFactories.h"

#include <new>

#include "base/containers/CheckedAlloc.h"
#include "platform/Dialog.h"
#include "ui/layout/LayoutBox.h"
#include "ui/window/WindowBase.h"

namespace {

// Only Show reaches the control of id + 1; moving, the visibility test and the id lookups are
// inherited and act on controlId alone.
class LPairControlCell final : public LLayoutControlCell {
 public:
  LPairControlCell(int32_t id, int32_t minW, int32_t minH) : LLayoutControlCell(id, minW, minH, 0, 0, 0, 0) {}
  void Show(LWindow* window, bool show) override {
    LLayoutControlCell::Show(window, show);
    if (!window || !window->hwnd) return;
    PlatformWindow next = PlatformGetDlgItem(window->hwnd, controlId + 1);
    if (next) PlatformShowWindow(next, show ? SW_SHOW : SW_HIDE);
  }
  LLayoutCell* Clone() const override { return new (std::nothrow) LPairControlCell(*this); }
};

// Refers to a child window without owning it. Each call asks PlatformIsWindow first, because the
// window may be destroyed while the cell is still in the layout.
class LWindowCell final : public LLayoutCell {
 public:
  LWindowCell(PlatformWindow window, int32_t minW, int32_t minH) : LLayoutCell(minW, minH, 100, 100, 0, 0), child(window) {}
  void Move(LWindow*, int32_t x, int32_t y, int32_t width, int32_t height) override {
    // SWP_NOZORDER makes the 0 given as insert-after window count for nothing, so a move keeps the
    // stacking order.
    if (PlatformIsWindow(child)) PlatformSetWindowPos(child, 0, x, y, width, height, SWP_NOZORDER);
  }
  // A window that is gone is left alone.
  void Show(LWindow*, bool show) override {
    if (PlatformIsWindow(child)) PlatformShowWindow(child, show ? SW_SHOW : SW_HIDE);
  }
  bool IsShown(LWindow*) override { return PlatformIsWindow(child) && PlatformIsWindowVisible(child); }
  LLayoutCell* Clone() const override { return new (std::nothrow) LWindowCell(*this); }
  PlatformWindow child;
};

template <typename T>
T* Made(T* cell) {
  if (!cell) OnAllocationFailure();
  return cell;
}

// Takes ownership of cell in every case: without a group it is deleted here, so callers can pass a
// fresh allocation, or null, unchecked.
LLayoutCell* AppendToGroup(LLayoutCellGroup* group, LLayoutCell* cell) {
  if (!group || !cell) {
    delete cell;
    return nullptr;
  }
  group->cells.emplace_back(cell);
  return cell;
}

}  // namespace

LLayoutCellGroup::LLayoutCellGroup(const LLayoutCellGroup& other) : LLayoutCell(other), window(other.window) {
  // A deep copy. A cell whose Clone returns null is skipped, so the copy can hold fewer cells.
  for (const auto& c : other.cells) {
    if (LLayoutCell* copy = c->Clone()) cells.emplace_back(copy);
  }
}

void LLayoutCellGroup::Move(LWindow* w, int32_t x, int32_t y, int32_t width, int32_t height) {
  // Each cell gets the whole rectangle, not a share of it.
  for (const auto& c : cells) c->Move(w ? w : window, x, y, width, height);
}

void LLayoutCellGroup::Show(LWindow* w, bool show) {
  for (const auto& c : cells) c->Show(w ? w : window, show);
}

bool LLayoutCellGroup::IsShown(LWindow* w) {
  for (const auto& c : cells) {
    if (c->IsShown(w ? w : window)) return true;
  }
  return false;
}

LLayoutCell* LLayoutCellGroup::FindCell(int32_t controlId) {
  for (const auto& c : cells) {
    if (LLayoutCell* found = c->FindCell(controlId)) return found;
  }
  return nullptr;
}

void LLayoutCellGroup::CollectControlIds(std::vector<int32_t>* ids) {
  for (const auto& c : cells) c->CollectControlIds(ids);
}

LLayoutCell* LLayoutCellGroup::Clone() const { return new (std::nothrow) LLayoutCellGroup(*this); }

LLayoutCellGroup* AddCellGroup(LWindow* dialog) {
  if (!dialog) return nullptr;
  auto* group = Made(new (std::nothrow) LLayoutCellGroup(dialog));
  if (!group) return nullptr;
  // Any result of AddCell other than this same pointer becomes null.
  return dialog->rootBox.AddCell(group) == group ? group : nullptr;
}

LLayoutCell* AddGroupControlCell(LLayoutCellGroup* group, int32_t controlId, int32_t minWidth, int32_t minHeight) {
  return AppendToGroup(group, Made(new (std::nothrow) LLayoutControlCell(controlId, minWidth, minHeight, 0, 0, 0, 0)));
}

LLayoutCell* AddGroupControlPairCell(LLayoutCellGroup* group, int32_t controlId, int32_t minWidth,
                                     int32_t minHeight) {
  return AppendToGroup(group, Made(new (std::nothrow) LPairControlCell(controlId, minWidth, minHeight)));
}

LLayoutCell* AddWindowCell(LWindow* dialog, PlatformWindow window, int32_t minWidth, int32_t minHeight) {
  if (!dialog) return nullptr;
  auto* cell = Made(new (std::nothrow) LWindowCell(window, minWidth, minHeight));
  if (!cell) return nullptr;
  return dialog->rootBox.AddCell(cell);
}

LLayoutCell* AddWindowCellFixedWidth(LWindow* dialog, PlatformWindow window, int32_t minHeight) {
  // Only the minimum width differs from AddWindowCell; both weights stay 100.
  return AddWindowCell(dialog, window, 0, minHeight);
}
