/*
 * Lets several cells share one place in a layout. The switch holds two alternatives and picks one
 * by size class; the stack lays its visible children over the same rectangle, and the page stack
 * narrows that to one shown page. Children are owned, and fitOnArrange is cleared as they are
 * added, so the container leads the measuring. The switch's choice is made in Measure and used by
 * the calls that follow. The page stack instead learns its current page from what is visible in
 * the window.
 */
#include "ui/layout/LayoutSwitchCells.h"

#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "ui/layout/LayoutBox.h"

// Switch.

LLayoutSwitchCell::LLayoutSwitchCell(double limit) : LLayoutCell(0, 0, 100, 100, 1, 1), threshold(limit) {}

LLayoutSwitchCell::~LLayoutSwitchCell() {
  delete first;
  delete second;
}

// Null until both alternatives are set, which makes moving, showing and searching do nothing on a
// half-filled switch.
LLayoutCell* LLayoutSwitchCell::Active() const {
  if (!first || !second) return nullptr;
  return usesSecond ? second : first;
}

LLayoutCell* LLayoutSwitchCell::SetFirst(LLayoutCell* cell) {
  if (first) {
    delete cell;
  } else if (cell) {
    // A null offer leaves the place open for a later one.
    first = cell;
    first->fitOnArrange = false;
  }
  return first;
}

LLayoutCell* LLayoutSwitchCell::SetSecond(LLayoutCell* cell) {
  if (second) {
    delete cell;
  } else if (cell) {
    second = cell;
    second->fitOnArrange = false;
  }
  return second;
}

void LLayoutSwitchCell::Measure(double s) {
  if (!first || !second) return;
  // The threshold itself belongs to second. The choice must be made before Active is asked below.
  usesSecond = s <= threshold;
  LLayoutCell* active = Active();
  active->Measure(s);
  if (active->visible) {
    minWidth = active->minWidth;
    minHeight = active->minHeight;
    weightX = active->weightX;
    weightY = active->weightY;
  } else {
    // The weights go to 0 as well, so a hidden alternative neither takes room nor stretches.
    minWidth = minHeight = weightX = weightY = 0;
  }
  if (usesSecond) {
    // A break point above s says nothing about narrower widths, so s caps it: at class 0.6, a
    // second still at the default 2.0 gives 0.6, and one at 0.3 gives 0.3.
    breakPoint = std::min(s, second->breakPoint);
  } else {
    // The next change is either the switch to second or a change inside first, whichever comes
    // sooner on the way down. With threshold 0.6 and s 1.25, a first that breaks at 1.0 gives 1.0;
    // one at 1.25 or more has no break below s, so 0.6 is used.
    breakPoint = first->breakPoint >= s ? threshold : std::max(threshold, first->breakPoint);
  }
  measured = true;
}

void LLayoutSwitchCell::SetWidth(int32_t width) {
  LLayoutCell* active = Active();
  if (!active || !active->visible) return;
  active->SetWidth(width);
  // The height may depend on the width, so the minimum is read again after the pass.
  minHeight = active->minHeight;
}

void LLayoutSwitchCell::Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!Active()) return;
  if (fitOnArrange) FitLayoutCell(this, GetSizeClass(window, width), width);
  // Asked again after the fit, because a new Measure can change which alternative is active.
  LLayoutCell* active = Active();
  if (active->visible) active->Move(window, x, y, width, height);
}

void LLayoutSwitchCell::Show(LWindow* window, bool show) {
  if (LLayoutCell* active = Active()) active->Show(window, show);
}

bool LLayoutSwitchCell::IsShown(LWindow* window) {
  LLayoutCell* active = Active();
  return active && active->IsShown(window);
}

LLayoutCell* LLayoutSwitchCell::FindCell(int32_t controlId) {
  LLayoutCell* active = Active();
  return active ? active->FindCell(controlId) : nullptr;
}

void LLayoutSwitchCell::CollectCellsWithId(int32_t controlId, LLayoutCellList* cells) {
  if (!Active()) return;
  // Both alternatives are searched here, while FindCell looks in the active one alone.
  first->CollectCellsWithId(controlId, cells);
  second->CollectCellsWithId(controlId, cells);
}

void LLayoutSwitchCell::CollectControlIds(std::vector<int32_t>* ids) {
  if (!Active()) return;
  first->CollectControlIds(ids);
  second->CollectControlIds(ids);
}

LLayoutCell* LLayoutSwitchCell::Clone() const {
  auto* copy = CheckedNew<LLayoutSwitchCell>(threshold);
  if (!copy) return nullptr;
  copy->CopyFieldsFrom(*this);
  copy->measured = measured;
  if (first) copy->first = first->Clone();
  if (second) copy->second = second->Clone();
  return copy;
}

// Stack.

LLayoutStackCell::LLayoutStackCell() : LLayoutCell(0, 0, 100, 100, 1, 1) {}

LLayoutStackCell::~LLayoutStackCell() {
  for (LLayoutCell* child : children) delete child;
}

LLayoutCell* LLayoutStackCell::Add(LLayoutCell* cell) {
  // A spacer takes the place of a null cell, so later children keep the positions their callers
  // count on; the page stack selects by position.
  if (!cell) cell = NewEmptySpacer();
  if (!cell) return nullptr;
  cell->fitOnArrange = false;
  children.push_back(cell);
  return cell;
}

void LLayoutStackCell::TakeLargestMinimums() {
  // The children overlap, so the largest need in each direction counts: 80 by 20 and 50 by 60 make
  // 80 by 60. With no visible child both stay 0.
  minWidth = minHeight = 0;
  for (LLayoutCell* child : children) {
    if (!child->visible) continue;
    minWidth = std::max(minWidth, child->minWidth);
    minHeight = std::max(minHeight, child->minHeight);
  }
}

void LLayoutStackCell::MeasureFull() {
  for (LLayoutCell* child : children)
    if (child->visible) child->MeasureFull();
  TakeLargestMinimums();
}

void LLayoutStackCell::Measure(double s) {
  double b = s;
  for (LLayoutCell* child : children) {
    if (!child->visible) continue;
    child->Measure(s);
    // Keeps the largest break point below s; b equal to s means none has been found yet. For s
    // 1.25 and children at 0.6, 1.0 and 2.0, b goes to 0.6, then 1.0, and 2.0 is passed over.
    if (child->breakPoint < s && (b == s || child->breakPoint > b)) b = child->breakPoint;
  }
  TakeLargestMinimums();
  breakPoint = b;
}

void LLayoutStackCell::SetWidth(int32_t width) {
  int32_t tallest = 0;
  for (LLayoutCell* child : children) {
    if (!child->visible) continue;
    child->SetWidth(width);
    // Read after the child's own SetWidth, which may have changed its height.
    tallest = std::max(tallest, child->minHeight);
  }
  minHeight = tallest;
}

void LLayoutStackCell::Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  for (LLayoutCell* child : children)
    if (child->visible) child->Move(window, x, y, width, height);
}

void LLayoutStackCell::Show(LWindow* window, bool show) {
  for (LLayoutCell* child : children) child->Show(window, show);
}

bool LLayoutStackCell::IsShown(LWindow* window) {
  return std::any_of(children.begin(), children.end(), [&](LLayoutCell* c) { return c->IsShown(window); });
}

LLayoutCell* LLayoutStackCell::FindCell(int32_t controlId) {
  for (LLayoutCell* child : children)
    if (LLayoutCell* found = child->FindCell(controlId)) return found;
  return nullptr;
}

void LLayoutStackCell::CollectCellsWithId(int32_t controlId, LLayoutCellList* cells) {
  for (LLayoutCell* child : children) child->CollectCellsWithId(controlId, cells);
}

void LLayoutStackCell::CollectControlIds(std::vector<int32_t>* ids) {
  for (LLayoutCell* child : children) child->CollectControlIds(ids);
}

// Fills a copy made by the caller, so the stack and the page stack can each create their own type.
// A child whose Clone gives null is left out, and the result is still true.
bool LLayoutStackCell::CloneChildrenInto(LLayoutStackCell* copy) const {
  copy->CopyFieldsFrom(*this);
  for (LLayoutCell* child : children) {
    LLayoutCell* clone = child->Clone();
    if (clone) copy->children.push_back(clone);
  }
  return true;
}

LLayoutCell* LLayoutStackCell::Clone() const {
  auto* copy = CheckedNew<LLayoutStackCell>();
  if (copy) CloneChildrenInto(copy);
  return copy;
}

// Page stack.

int64_t LLayoutPageStackCell::FirstShown(LWindow* window) const {
  // Goes by what the window really shows, not by selected; -1 means that no page is up.
  for (size_t i = 0; i < children.size(); ++i)
    if (children[i]->IsShown(window)) return static_cast<int64_t>(i);
  return -1;
}

void LLayoutPageStackCell::Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  int32_t shown = 0;
  for (LLayoutCell* child : children) {
    // Pages that are not selected are placed too, so switching to one later needs no new
    // arrangement.
    if (child->visible) child->Move(window, x, y, width, height);
  }
  for (LLayoutCell* child : children) shown += child->IsShown(window) ? 1 : 0;
  const int64_t firstShown = FirstShown(window);
  if (firstShown >= 0) selected = firstShown;
  // Every control of a dialog shown at once leaves several pages up.
  if (shown >= 2) Reshow(window);
}

void LLayoutPageStackCell::Show(LWindow* window, bool show) {
  // Noted before anything is hidden. Hiding while page 2 is up stores 2; on the next show no page
  // is visible, so selected is still 2 and that page returns.
  const int64_t firstShown = FirstShown(window);
  if (firstShown >= 0) selected = firstShown;
  for (size_t i = 0; i < children.size(); ++i)
    children[i]->Show(window, show && static_cast<int64_t>(i) == selected);
}

void LLayoutPageStackCell::Reshow(LWindow* window) {
  for (size_t i = 0; i < children.size(); ++i) children[i]->Show(window, static_cast<int64_t>(i) == selected);
}

void LLayoutPageStackCell::Select(int64_t index, LWindow* window) {
  if (index == selected) return;
  selected = index;
  // While the whole stack is hidden, the choice is only stored, and a later Show brings that page
  // up.
  if (FirstShown(window) >= 0) Reshow(window);
}

LLayoutCell* LLayoutPageStackCell::Clone() const {
  auto* copy = CheckedNew<LLayoutPageStackCell>();
  if (!copy) return nullptr;
  CloneChildrenInto(copy);
  // CloneChildrenInto copies the shared fields and the children, so the page has to be carried
  // over here.
  copy->selected = selected;
  return copy;
}
