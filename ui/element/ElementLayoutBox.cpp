/*
 * Lets the layout grid place child elements instead of windows. A box publishes the element being
 * arranged in a file-wide pointer, and element cells, which store a child id, read it to find the
 * panel whose child they move, show or query. The pointer is saved and restored around a pass, so
 * nested boxes and nested arrangements do not disturb the outer one. The add and append functions
 * build the grid, and ArrangeInRect starts a pass over it.
 */
#include "ui/element/ElementLayoutBox.h"

#include <cmath>

#include "base/containers/CheckedAlloc.h"
#include "ui/element/Panel.h"

namespace {

// The element whose children the cells being arranged place (UI thread).
LElement* gArranging = nullptr;

// Null both outside an arrangement and when the arranged element is not a panel, because
// dynamic_cast turns a null pointer into null. Callers need one test for both cases.
LPanel* ArrangingPanel() { return dynamic_cast<LPanel*>(gArranging); }

}  // namespace

// Counts how many whole characters fit in the width. With 8 pixel characters, 487 / 8 gives 60 and
// class 0.6, while 488 gives 61 and class 1.0. The early return for c <= 0 also guards the
// division.
double ElementSizeClass(LElement* element, int32_t width) {
  const int32_t c = element ? element->CharsToPixelsX(1.0f) : 0;
  if (c <= 0) return 0.3;
  const int32_t n = width / c;
  if (n <= 30) return 0.3;
  if (n <= 60) return 0.6;
  if (n <= 100) return 1.0;
  if (n <= 125) return 1.25;
  return 1.5;
}

void LElementLayoutCell::Move(LWindow*, int32_t x, int32_t y, int32_t width, int32_t height) {
  LPanel* panel = ArrangingPanel();
  if (!panel) return;
  if (pixels) {
    panel->MoveChildPixels(elementId, x, y, width, height);
  } else {
    panel->MoveChildXywh(elementId, static_cast<float>(x), static_cast<float>(y), static_cast<float>(width),
                         static_cast<float>(height));
  }
}

void LElementLayoutCell::Show(LWindow*, bool show) {
  if (LPanel* panel = ArrangingPanel()) panel->ShowChild(elementId, show);
}

bool LElementLayoutCell::IsShown(LWindow*) {
  LPanel* panel = ArrangingPanel();
  // Outside an arrangement there is no panel to ask, so the cell's own flag answers.
  return panel ? panel->IsChildVisible(elementId) : visible;
}

void LElementLayoutCell::CollectCellsWithId(int32_t id, LLayoutCellList* cells) {
  if (id == elementId) cells->push_back(this);
}

void LElementLayoutCell::CollectControlIds(std::vector<int32_t>* ids) { ids->push_back(elementId); }

LLayoutCell* LElementLayoutCell::Clone() const { return CheckedNew<LElementLayoutCell>(*this); }

double LElementLayoutCell::GetSizeClass(LWindow*, int32_t width) { return ElementSizeClass(gArranging, width); }

LElementLayoutBox::LElementLayoutBox() {
  weightX = 100;
  weightY = 100;
  alignX = 1;
  alignY = 1;
}

LElementLayoutBox::LElementLayoutBox(LElement* boundElement) : LElementLayoutBox() { element = boundElement; }

// The copy stays bound to the same element as the source, but flow restarts at false whatever the
// source had.
LElementLayoutBox::LElementLayoutBox(const LElementLayoutBox& other)
    : LLayoutBox(other),
      element(other.element),
      buttonRow(other.buttonRow),
      spacingFactor(other.spacingFactor),
      flow(false) {}

void LElementLayoutBox::InitForElement(LElement* boundElement) { element = boundElement; }

void LElementLayoutBox::InitButtonRow(LElement* boundElement) {
  element = boundElement;
  buttonRow = true;
  spacingFactor = 0.3;
}

void LElementLayoutBox::Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  LElement* saved = gArranging;
  // An unbound box keeps the outer element, so boxes made by AddNestedBoxCell place children of
  // the same element as the box around them.
  if (element) gArranging = element;
  LLayoutBox::Move(window, x, y, width, height);
  gArranging = saved;
}

LLayoutCell* LElementLayoutBox::Clone() const { return CheckedNew<LElementLayoutBox>(*this); }

double LElementLayoutBox::GetSizeClass(LWindow*, int32_t width) {
  // Falls back to the arranged element so that an unbound nested box measures in the same
  // character width as its parent.
  return ElementSizeClass(element ? element : gArranging, width);
}

LLayoutSpacer* LElementLayoutBox::AddFillSpacer() {
  auto* spacer = CheckedNew<LLayoutSpacer>(0, 0, 100, 0, 0, 0);
  return spacer ? AddTyped(spacer) : nullptr;
}

LLayoutRow* LElementLayoutBox::AddRow() {
  auto* row = CheckedNew<LLayoutRow>(nullptr);
  if (row) AppendRow(row);
  return row;
}

LElementLayoutBox* LElementLayoutBox::AddNestedBoxCell() {
  auto* box = CheckedNew<LElementLayoutBox>();
  if (!box) return nullptr;
  return AddTyped(box);
}

// The margins become real cells and gaps: a top gap, a row of left spacer, inner box and right
// spacer, then a bottom gap. The result is null when the inner box could not be made, though the
// margins are still added.
LElementLayoutBox* LElementLayoutBox::AddNestedBoxRow(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  AddGap(top);
  BeginRow();
  AddEdgeSpacer(left);
  LElementLayoutBox* inner = AddNestedBoxCell();
  AddEdgeSpacer(right);
  EndRow();
  AddGap(bottom);
  return inner;
}

LElementLayoutCell* LElementLayoutBox::AddElementCell(int32_t elementId, int32_t minWidth, int32_t minHeight) {
  auto* cell = CheckedNew<LElementLayoutCell>(elementId, false);
  if (!cell) {
    AddCell(nullptr);
    return nullptr;
  }
  cell->minWidth = minWidth;
  cell->minHeight = minHeight;
  cell->alignX = 1;
  cell->alignY = 1;
  return AddTyped(cell);
}

LElementLayoutCell* LElementLayoutBox::AddFillElementCell(int32_t elementId, int32_t minWidth, int32_t minHeight) {
  LElementLayoutCell* cell = AddElementCell(elementId, minWidth, minHeight);
  if (cell) {
    cell->weightX = 100;
    cell->weightY = 100;
  }
  return cell;
}

LLayoutCell* LElementLayoutBox::AddSizedCell(int32_t width, int32_t height) {
  auto* cell = CheckedNew<LLayoutSpacer>(width, height, 100, 0, 0, 0);
  if (!cell) return AddCell(nullptr);
  return AddCell(cell);
}

void LElementLayoutBox::RemoveElementCell(int32_t elementId) {
  auto removeFrom = [&](LLayoutRow* row) {
    // The link points at the pointer leading to the cell, so removing the first cell of a row
    // takes the same code as removing a later one.
    for (LLayoutCell** link = &row->first; *link; link = &(*link)->next) {
      LLayoutCell* cell = *link;
      if (cell->GetControlId() != elementId) continue;
      *link = cell->next;
      delete cell;
      // Sizes measured with the removed cell must not be reused.
      measured = false;
      return true;
    }
    return false;
  };
  for (LLayoutRow* row = firstRow; row; row = row->next) {
    if (removeFrom(row)) return;
  }
  // The row still being filled is searched last, after the rows already in the list.
  if (currentRow) removeFrom(currentRow);
}

void LElementLayoutBox::ArrangeInRect(LElement* arranged, const LFloatRect& r) {
  // Closes a row left open by the builder so that it takes part in the layout.
  EndRow();
  LElement* saved = gArranging;
  gArranging = arranged;
  // The rectangle's position drops out and its size is rounded: edges 10.2 and 110.6 give a width
  // of 100.
  Move(nullptr, 0, 0, static_cast<int32_t>(std::lround(r.right - r.left)),
       static_cast<int32_t>(std::lround(r.bottom - r.top)));
  gArranging = saved;
}

// Takes over the cell even on failure: without a row it is deleted here, so the caller must not
// use it again.
LLayoutCell* AppendLayoutCell(LLayoutRow* row, LLayoutCell* cell) {
  if (!row) {
    delete cell;
    return nullptr;
  }
  return row->AppendCell(cell);
}

LElementLayoutCell* AppendElementCell(LLayoutRow* row, int32_t elementId, int32_t height) {
  auto* cell = CheckedNew<LElementLayoutCell>(elementId, false);
  if (!cell) return nullptr;
  cell->minHeight = height;
  cell->weightX = 100;
  cell->alignX = 1;
  cell->alignY = 1;
  return static_cast<LElementLayoutCell*>(AppendLayoutCell(row, cell));
}

LElementLayoutCell* AppendFixedElementCell(LLayoutRow* row, int32_t width, int32_t height) {
  auto* cell = CheckedNew<LElementLayoutCell>(21, true);
  if (!cell) return nullptr;
  cell->minWidth = width;
  cell->minHeight = height;
  cell->alignX = 1;
  cell->alignY = 1;
  return static_cast<LElementLayoutCell*>(AppendLayoutCell(row, cell));
}
