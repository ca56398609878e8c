/*
 * Fits one or two panes to the width a layout gives them. The holder passes measuring and placing
 * on to a single owned item and reports that item's needs as its own. The pair keeps its items in
 * one row of an inner box and folds by hiding columns, so a change of width creates and removes
 * nothing. Measure sets the fold state that Move relies on, so it has to run first unless
 * fitOnArrange lets Move do it. Adding an item takes the row apart without deleting the items and
 * builds it again.
 */
#include "ui/layout/LayoutFoldingCells.h"

#include "base/containers/CheckedAlloc.h"

namespace {

// Empties the row list of a box without deleting the cells it carried.
void DetachCells(LLayoutBox* box) {
  for (LLayoutRow* row = box->firstRow; row; row = row->next) {
    for (LLayoutCell* cell = row->first; cell;) {
      // The link is read before it is cleared, or the walk would end at the first cell.
      LLayoutCell* next = cell->next;
      cell->next = nullptr;
      cell = next;
    }
    // With the cells unlinked, DeleteRows finds only empty rows and the cells live on.
    row->first = nullptr;
  }
  box->DeleteRows();
}

}  // namespace

// Holder.

LLayoutHolderCell::~LLayoutHolderCell() { delete item; }

// Callers make sure that item is set. A hidden item takes no room, so the minimums become 0.
void LLayoutHolderCell::TakeMeasures() {
  if (item->visible) {
    if (!fixedWidth) minWidth = item->minWidth;
    if (!fixedHeight) minHeight = item->minHeight;
  } else {
    minWidth = 0;
    minHeight = 0;
  }
  breakPoint = item->breakPoint;
}

void LLayoutHolderCell::MeasureFull() {
  if (!item) return;
  if (item->visible) item->MeasureFull();
  TakeMeasures();
}

void LLayoutHolderCell::Measure(double sizeClass) {
  if (!item) return;
  if (item->visible) item->Measure(sizeClass);
  TakeMeasures();
}

void LLayoutHolderCell::SetWidth(int32_t width) {
  if (!item || !item->visible) return;
  item->SetWidth(width);
  minHeight = item->minHeight;
}

void LLayoutHolderCell::Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!item || !item->visible) return;
  // An item of weight 0 does not stretch: it keeps its minimum and is aligned in the slot. In a
  // slot at x 10 that is 100 wide, an item 40 wide starts at 10, 40 or 70 for left, centre or
  // right. The offsets need the slot's width, so width is cut last.
  if (item->weightX == 0 && item->minWidth < width) {
    if (item->alignX == 1) x += (width - item->minWidth) / 2;
    if (item->alignX == 2) x += width - item->minWidth;
    width = item->minWidth;
  }
  if (item->weightY == 0 && item->minHeight < height) {
    if (item->alignY == 1) y += (height - item->minHeight) / 2;
    if (item->alignY == 2) y += height - item->minHeight;
    height = item->minHeight;
  }
  item->Move(window, x, y, width, height);
}

void LLayoutHolderCell::Show(LWindow* window, bool show) {
  if (item) item->Show(window, show);
}

bool LLayoutHolderCell::IsShown(LWindow* window) { return item && item->IsShown(window); }

LLayoutCell* LLayoutHolderCell::FindCell(int32_t controlId) { return item ? item->FindCell(controlId) : nullptr; }

void LLayoutHolderCell::CollectCellsWithId(int32_t controlId, LLayoutCellList* cells) {
  if (item) item->CollectCellsWithId(controlId, cells);
}

void LLayoutHolderCell::CollectControlIds(std::vector<int32_t>* ids) {
  if (item) item->CollectControlIds(ids);
}

LLayoutCell* LLayoutHolderCell::Clone() const {
  // Built empty and then filled, since the copy needs an item of its own; sharing the pointer
  // would have both destructors delete it.
  auto* copy = CheckedNew<LLayoutHolderCell>();
  if (!copy) return nullptr;
  copy->CopyFieldsFrom(*this);
  copy->next = nullptr;
  copy->fixedWidth = fixedWidth;
  copy->fixedHeight = fixedHeight;
  if (item) copy->item = item->Clone();
  return copy;
}

LLayoutCell* LLayoutHolderCell::SetItem(LLayoutCell* cell) {
  if (item) {
    // Offering the held item again must not delete it.
    if (cell != item) delete cell;
    return item;
  }
  item = cell;
  if (item) item->fitOnArrange = false;
  return item;
}

LLayoutBox* LLayoutHolderCell::AddBox(LWindow* window) {
  // Tested before allocating: SetItem would return the held item, which need not be the LLayoutBox
  // that the cast below takes it for.
  if (item) return nullptr;
  auto* box = CheckedNew<LLayoutBox>(window);
  return static_cast<LLayoutBox*>(SetItem(box));
}

// Folding pair.

LLayoutFoldingPair::LLayoutFoldingPair(LWindow* owner, double threshold)
    : LLayoutCell(0, 0, 100, 100, 1, 1), inner(owner), threshold(threshold) {}

LLayoutFoldingPair::~LLayoutFoldingPair() {
  // inner's rows own what they carry; a third not placed is ours.
  if (!thirdPlaced_) delete third;
  // Without first, second never entered the row, so inner does not own it.
  if (!first) delete second;
}

void LLayoutFoldingPair::ApplyColumns(double sizeClass) {
  // With a threshold of 0.6, class 1.0 shows both columns, and class 0.6 shows column 0, or column
  // 1 if showSecond is set. Column 1 goes by folded and not by sizeClass, so folded must be up to
  // date before the call.
  inner.SetColumnShown(0, sizeClass > threshold || !showSecond);
  inner.SetColumnShown(1, !folded || showSecond);
}

void LLayoutFoldingPair::Measure(double sizeClass) {
  if (!first || !second) return;
  folded = sizeClass <= threshold;
  ApplyColumns(sizeClass);
  inner.Measure(sizeClass);
  minWidth = inner.minWidth;
  minHeight = inner.minHeight;
  weightX = inner.weightX;
  weightY = inner.weightY;
  // Open, the next fold lies at threshold. Folded, the pair has no lower class to unfold or fold
  // at, so it reports the current one.
  breakPoint = folded ? sizeClass : threshold;
  measured = true;
}

void LLayoutFoldingPair::SetWidth(int32_t width) {
  if (first && second) inner.SetWidth(width);
}

void LLayoutFoldingPair::Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!first || !second) return;
  if (fitOnArrange) Measure(GetSizeClass(window, width));
  // showSecond may have changed since Measure, and the size class is not kept. A value on the
  // proper side of threshold is enough: for 0.6, that is 0.6 when folded and 1.6 when open.
  ApplyColumns(folded ? threshold : threshold + 1);
  if (third) {
    // The third appears only while the pair is folded onto second. Its visibility is settled
    // before inner.Move, so the box arranges with the new state.
    const bool shown = folded && showSecond;
    third->visible = shown;
    third->Show(window, shown);
  }
  inner.Move(window, x, y, width, height);
}

void LLayoutFoldingPair::Show(LWindow* window, bool show) {
  if (first) first->Show(window, show);
  if (second) second->Show(window, show);
  if (third) third->Show(window, show);
}

bool LLayoutFoldingPair::IsShown(LWindow* window) {
  return (first && first->IsShown(window)) || (second && second->IsShown(window));
}

LLayoutCell* LLayoutFoldingPair::FindCell(int32_t controlId) {
  // Asks the items themselves and not inner, so a second or third still waiting for its place is
  // found too.
  for (LLayoutCell* cell : {first, second, third})
    if (LLayoutCell* found = cell ? cell->FindCell(controlId) : nullptr) return found;
  return nullptr;
}

void LLayoutFoldingPair::CollectCellsWithId(int32_t controlId, LLayoutCellList* cells) {
  for (LLayoutCell* cell : {first, second, third})
    if (cell) cell->CollectCellsWithId(controlId, cells);
}

void LLayoutFoldingPair::CollectControlIds(std::vector<int32_t>* ids) {
  for (LLayoutCell* cell : {first, second, third})
    if (cell) cell->CollectControlIds(ids);
}

LLayoutCell* LLayoutFoldingPair::Clone() const {
  // folded and measured start at their defaults, so the copy needs a Measure of its own. The
  // setters put the cloned items into the copy's own row.
  auto* copy = CheckedNew<LLayoutFoldingPair>(inner.owner, threshold);
  if (!copy) return nullptr;
  copy->CopyFieldsFrom(*this);
  copy->next = nullptr;
  copy->showSecond = showSecond;
  if (first) copy->SetFirst(first->Clone());
  if (second) copy->SetSecond(second->Clone());
  if (third) copy->SetThird(third->Clone());
  return copy;
}

void LLayoutFoldingPair::Rebuild() {
  // The column box is emptied first, while it can still be found in the row. Otherwise deleting it
  // below would take third and second with it.
  for (LLayoutRow* row = inner.firstRow; row; row = row->next)
    for (LLayoutCell* cell = row->first; cell; cell = cell->next)
      if (cell == secondColumn_) DetachCells(secondColumn_);
  DetachCells(&inner);
  // Detaching inner took the column out of its row, so it is deleted here by hand.
  delete secondColumn_;
  secondColumn_ = nullptr;
  thirdPlaced_ = false;
  inner.SetOwner(inner.owner);
  inner.BeginRow();
  if (first) inner.AddCell(first);
  if (first && second) {
    if (third) {
      secondColumn_ = CheckedNew<LLayoutWindowBox>(inner.owner);
      if (secondColumn_) {
        // Added before second, so that it lies above it.
        secondColumn_->AddCell(third);
        secondColumn_->AddCell(second);
        secondColumn_->Finish(inner.owner);
        thirdPlaced_ = true;
        inner.AddCell(secondColumn_);
      } else {
        // Without memory for the column, second goes into the row alone. thirdPlaced_ stays false,
        // which leaves third to the destructor.
        inner.AddCell(second);
      }
    } else {
      inner.AddCell(second);
    }
  }
  inner.EndRow();
  inner.Finish(inner.owner);
}

LLayoutCell* LLayoutFoldingPair::SetFirst(LLayoutCell* cell) {
  if (first) {
    if (cell != first) delete cell;
    return first;
  }
  first = cell;
  if (first) first->fitOnArrange = false;
  // A second waiting alone is not in the row yet.
  if (first) Rebuild();
  return first;
}

LLayoutCell* LLayoutFoldingPair::SetSecond(LLayoutCell* cell) {
  if (second) {
    if (cell != second) delete cell;
    return second;
  }
  second = cell;
  if (second) second->fitOnArrange = false;
  // Without first, second only waits; SetFirst then places both.
  if (second && first) Rebuild();
  return second;
}

LLayoutCell* LLayoutFoldingPair::SetThird(LLayoutCell* cell) {
  if (third) {
    if (cell != third) delete cell;
    return third;
  }
  third = cell;
  if (third) third->fitOnArrange = false;
  // The third shares a column with second, so it waits until both other items are there.
  if (third && first && second) Rebuild();
  return third;
}
