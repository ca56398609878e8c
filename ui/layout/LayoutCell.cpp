/*
 * Places, shows and hides the dialog controls behind layout cells, and converts dialog units to
 * the pixels the layout works in. A control cell holds just an id; each call looks the control up
 * in the window it is given, so no handle is kept that could go stale. The fixed control heights
 * and the size classes both rest on one conversion helper, which yields zeros without a usable
 * window.
 */
#include "ui/layout/LayoutCell.h"

#include "base/containers/CheckedAlloc.h"
#include "platform/Dialog.h"
#include "ui/window/DialogItems.h"
#include "ui/window/WindowBase.h"

namespace {

LRect MapDlu(LWindow* window, int32_t x, int32_t y) {
  LRect r{0, 0, x, y};
  // Without a window handle, or when the mapping fails, every side is 0, so callers never get
  // unconverted dialog units.
  if (!window || !window->hwnd || !PlatformMapDialogRect(window->hwnd, &r)) return {};
  return r;
}

PlatformWindow ControlOf(LWindow* window, int32_t id) {
  return window && window->hwnd ? PlatformGetDlgItem(window->hwnd, id) : 0;
}

void ShowControl(LWindow* window, int32_t id, bool show) {
  if (PlatformWindow control = ControlOf(window, id)) PlatformShowWindow(control, show ? SW_SHOW : SW_HIDE);
}

bool ControlShown(LWindow* window, int32_t id) {
  PlatformWindow control = ControlOf(window, id);
  return control && PlatformIsWindowVisible(control);
}

// Copies by the static type T, so each concrete cell overrides Clone itself. A combo cell that
// inherited the control cell's Clone would come back as a plain control cell and lose its own
// Move.
template <typename T>
LLayoutCell* CloneOf(const T& cell) {
  return CheckedNew<T>(cell);
}

}  // namespace

int32_t LayoutDluX(LWindow* window, int32_t dlu) { return MapDlu(window, dlu, 0).right; }
int32_t LayoutDluY(LWindow* window, int32_t dlu) { return MapDlu(window, 0, dlu).bottom; }

double SizeClassOfWidth(LWindow* window, int32_t width) {
  const int32_t averageChar = LayoutDluX(window, 4);
  // Four horizontal dialog units make one average character. The early return also keeps the
  // division below from dividing by 0.
  if (averageChar == 0) return 0.3;
  // The partial character is dropped: with characters 7 pixels wide, 426 pixels count as 60 and
  // give 0.6, while 427 count as 61 and give 1.0.
  const int32_t n = width / averageChar;
  if (n <= 30) return 0.3;
  if (n <= 60) return 0.6;
  if (n <= 100) return 1.0;
  if (n <= 125) return 1.25;
  return 1.5;
}

void LLayoutCell::CopyFieldsFrom(const LLayoutCell& other) {
  minWidth = other.minWidth;
  minHeight = other.minHeight;
  weightX = other.weightX;
  weightY = other.weightY;
  alignX = other.alignX;
  alignY = other.alignY;
  columnSpan = other.columnSpan;
  rowSpan = other.rowSpan;
  maxWidth = other.maxWidth;
  maxHeight = other.maxHeight;
  // The copy is in no row yet; keeping the link would chain it to the original's neighbours.
  next = nullptr;
  breakPoint = other.breakPoint;
  fitOnArrange = other.fitOnArrange;
  visible = other.visible;
}

LLayoutCell* LLayoutSpacer::Clone() const { return CloneOf(*this); }

LLayoutCell* NewEmptySpacer() { return CheckedNew<LLayoutSpacer>(); }

void LLayoutControlCell::Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (window) MoveDialogItem(window, controlId, x, y, width, height);
}

void LLayoutControlCell::Show(LWindow* window, bool show) { ShowControl(window, controlId, show); }

bool LLayoutControlCell::IsShown(LWindow* window) { return ControlShown(window, controlId); }

void LLayoutControlCell::CollectCellsWithId(int32_t id, LLayoutCellList* cells) {
  if (id == controlId && cells) cells->push_back(this);
}

void LLayoutControlCell::CollectControlIds(std::vector<int32_t>* ids) {
  if (ids) ids->push_back(controlId);
}

LLayoutCell* LLayoutControlCell::Clone() const { return CloneOf(*this); }

void LLayoutComboCell::Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  (void)height;
  if (window) MoveDialogItem(window, controlId, x, y + 1, width, LayoutDluY(window, 14));
}

LLayoutCell* LLayoutComboCell::Clone() const { return CloneOf(*this); }

void LLayoutSpinEditCell::Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  (void)height;
  if (window) MoveListWithScrollBar(window, controlId, x, y, width, LayoutDluY(window, 12) + 2);
}

void LLayoutSpinEditCell::Show(LWindow* window, bool show) {
  ShowControl(window, controlId, show);
  ShowControl(window, controlId + 1, show);
}

bool LLayoutSpinEditCell::IsShown(LWindow* window) {
  // Both controls must be visible; a half-shown pair counts as hidden.
  return ControlShown(window, controlId) && ControlShown(window, controlId + 1);
}

LLayoutCell* LLayoutSpinEditCell::Clone() const { return CloneOf(*this); }
