/*
 * Builds, copies, searches and frees grids of layout cells. Cells go into an open row, currentRow,
 * which EndRow moves to the chain from firstRow to lastRow; searches walk only that chain, so a
 * plain box's row must be closed before its cells can be found. The box owns the chain and the
 * open row, and a row owns its cells. Derived boxes change when rows begin and end: one keeps a
 * single row, one gives each cell its own row, and one puts margins around each row inside a frame
 * control.
 */
#include "ui/layout/LayoutBox.h"

#include "base/containers/CheckedAlloc.h"
#include "ui/window/DialogItems.h"
#include "ui/window/WindowBase.h"

// Rows.

LLayoutRow::~LLayoutRow() {
  while (first) {
    LLayoutCell* next = first->next;
    delete first;
    first = next;
  }
}

void LLayoutRow::Show(LWindow* window, bool show) {
  for (LLayoutCell* c = first; c; c = c->next) c->Show(window, show);
}

bool LLayoutRow::IsShown(LWindow* window) {
  for (LLayoutCell* c = first; c; c = c->next)
    if (c->IsShown(window)) return true;
  return false;
}

void LLayoutRow::MeasureFull() {
  for (LLayoutCell* c = first; c; c = c->next)
    if (c->visible) c->MeasureFull();
}

void LLayoutRow::Measure(double sizeClass) {
  for (LLayoutCell* c = first; c; c = c->next)
    if (c->visible) c->Measure(sizeClass);
}

LLayoutRow* LLayoutRow::Clone() const {
  auto* copy = CheckedNew<LLayoutRow>(owner);
  if (!copy) return nullptr;
  LLayoutCell** tail = &copy->first;
  for (const LLayoutCell* c = first; c; c = c->next) {
    LLayoutCell* clone = c->Clone();
    if (!clone) continue;
    *tail = clone;
    tail = &clone->next;
  }
  return copy;
}

LLayoutCell* LLayoutRow::AppendCell(LLayoutCell* cell) {
  if (!cell) cell = NewEmptySpacer();
  if (!cell) return nullptr;
  cell->fitOnArrange = false;
  cell->next = nullptr;
  LLayoutCell** tail = &first;
  while (*tail) tail = &(*tail)->next;
  *tail = cell;
  return cell;
}

int32_t LLayoutRow::CellCount() const {
  int32_t n = 0;
  for (const LLayoutCell* c = first; c; c = c->next) ++n;
  return n;
}

// Boxes.

LLayoutBox::LLayoutBox(LWindow* window) : LLayoutCell(0, 0, 100, 100, 1, 1), owner(window) {}

LLayoutBox::LLayoutBox(const LLayoutBox& other)
    : LLayoutCell(other), owner(other.owner), columns(other.columns), mayStack(other.mayStack),
      stackThreshold(other.stackThreshold) {
  for (const LLayoutRow* row = other.firstRow; row; row = row->next) {
    LLayoutRow* copy = row->Clone();
    if (!copy) continue;
    AppendRow(copy);
    // A row that is both open and chained, as in LLayoutChildBox, must map to its copy here;
    // otherwise the copy would lose track of the row it is filling.
    if (row == other.currentRow) currentRow = copy;
  }
  // An open row outside the chain was missed by the loop, so it is cloned separately and stays
  // open in the copy.
  if (other.currentRow && !other.RowIsClosed(other.currentRow)) currentRow = other.currentRow->Clone();
}

LLayoutBox::~LLayoutBox() {
  DeleteRows();
}

// The row must not be in the chain yet: appending the last row again would make it its own
// successor and the walks endless. EndRow checks RowIsClosed for this reason.
void LLayoutBox::AppendRow(LLayoutRow* row) {
  row->next = nullptr;
  if (lastRow) {
    lastRow->next = row;
  } else {
    firstRow = row;
  }
  lastRow = row;
}

bool LLayoutBox::RowIsClosed(const LLayoutRow* row) const {
  for (const LLayoutRow* r = firstRow; r; r = r->next)
    if (r == row) return true;
  return false;
}

void LLayoutBox::DeleteRows() {
  // An open row outside the chain has to be freed here, while a chained one is freed by the loop
  // below and would otherwise be deleted twice.
  if (currentRow && !RowIsClosed(currentRow)) delete currentRow;
  currentRow = nullptr;
  while (firstRow) {
    LLayoutRow* next = firstRow->next;
    delete firstRow;
    firstRow = next;
  }
  lastRow = nullptr;
}

void LLayoutBox::SetOwner(LWindow* window) {
  owner = window;
  DeleteRows();
  rowCount = 0;
  columnCount = 0;
  measured = false;
}

void LLayoutBox::Finish(LWindow* window) {
  (void)window;
  if (currentRow) EndRow();
}

void LLayoutBox::BeginRow() {
  if (currentRow) EndRow();
  currentRow = CheckedNew<LLayoutRow>(owner);
}

void LLayoutBox::EndRow() {
  if (!currentRow) return;
  if (!RowIsClosed(currentRow)) AppendRow(currentRow);
  currentRow = nullptr;
}

LLayoutCell* LLayoutBox::AddCell(LLayoutCell* cell) {
  if (!currentRow) BeginRow();
  if (!currentRow) {
    // AddCell takes ownership of the cell even when it fails, so the caller must not use or delete
    // its pointer after a null result.
    delete cell;
    return nullptr;
  }
  return currentRow->AppendCell(cell);
}

LLayoutCell* LLayoutBox::FindCell(int32_t controlId) {
  for (LLayoutRow* row = firstRow; row; row = row->next) {
    for (LLayoutCell* c = row->first; c; c = c->next) {
      if (c->GetControlId() == controlId) return c;
      if (LLayoutCell* found = c->FindCell(controlId)) return found;
    }
  }
  return nullptr;
}

void LLayoutBox::CollectCellsWithId(int32_t controlId, LLayoutCellList* cells) {
  for (LLayoutRow* row = firstRow; row; row = row->next)
    for (LLayoutCell* c = row->first; c; c = c->next) c->CollectCellsWithId(controlId, cells);
}

void LLayoutBox::CollectControlIds(std::vector<int32_t>* ids) {
  for (LLayoutRow* row = firstRow; row; row = row->next)
    for (LLayoutCell* c = row->first; c; c = c->next) c->CollectControlIds(ids);
}

LLayoutCell* LLayoutBox::Clone() const { return CheckedNew<LLayoutBox>(*this); }

void LLayoutBox::SetColumnShown(int32_t column, bool shown) {
  if (column < 0) return;
  // Columns in between get defaults: setting column 2 on an empty list makes three entries, with 0
  // and 1 shown and without a threshold.
  if (static_cast<int32_t>(columns.size()) <= column) columns.resize(static_cast<size_t>(column) + 1);
  columns[static_cast<size_t>(column)].shown = shown;
  columns[static_cast<size_t>(column)].changed = true;
}

void LLayoutBox::SetFirstColumnThreshold() {
  if (columns.empty()) columns.resize(1);
  columns[0].hasThreshold = true;
  columns[0].threshold = 0.6;
}

// Box kinds.

LLayoutChildBox::LLayoutChildBox(LWindow* window) : LLayoutBox(window) {}

LLayoutChildBox::LLayoutChildBox(LWindow* window, double threshold) : LLayoutBox(window) {
  mayStack = true;
  stackThreshold = threshold;
}

// The single row joins the chain as soon as it is made, because EndRow does nothing here. Its
// cells can therefore be found without a call to Finish.
void LLayoutChildBox::BeginRow() {
  if (currentRow) return;
  if (firstRow) {
    currentRow = firstRow;
    return;
  }
  currentRow = CheckedNew<LLayoutRow>(owner);
  if (currentRow) AppendRow(currentRow);
}

LLayoutCell* LLayoutChildBox::Clone() const { return CheckedNew<LLayoutChildBox>(*this); }

LLayoutCell* LLayoutWindowBox::AddCell(LLayoutCell* cell) {
  if (!cell) cell = NewEmptySpacer();
  if (currentRow) EndRow();
  LLayoutBox::BeginRow();
  LLayoutCell* added = LLayoutBox::AddCell(cell);
  LLayoutBox::EndRow();
  return added;
}

LLayoutCell* LLayoutWindowBox::Clone() const { return CheckedNew<LLayoutWindowBox>(*this); }

void LLayoutPanelBox::SetOwner(LWindow* window) {
  // Only zero values are filled in, so sizes set beforehand or by an earlier call are kept. They
  // must be ready before AddGap, whose BeginRow and EndRow read marginX.
  if (!marginX) marginX = LayoutDluX(window, 6);
  if (!topGap) topGap = LayoutDluY(window, 11);
  if (!bottomGap) bottomGap = LayoutDluY(window, 7);
  LLayoutBox::SetOwner(window);
  AddGap(topGap);
}

void LLayoutPanelBox::Finish(LWindow* window) {
  // AddGap first closes any open content row, giving it its right margin, so the gap lands below
  // the content.
  AddGap(bottomGap);
  LLayoutBox::Finish(window);
}

void LLayoutPanelBox::BeginRow() {
  LLayoutBox::BeginRow();
  AddEdgeSpacer(marginX);
}

void LLayoutPanelBox::EndRow() {
  // Without this check, adding the right margin would open a new row just to close it.
  if (!currentRow) return;
  AddEdgeSpacer(marginX);
  LLayoutBox::EndRow();
}

void LLayoutPanelBox::Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  // The frame takes the whole rectangle; the content stays inside it because the margins are cells
  // and rows of the box itself.
  if (window) MoveDialogItem(window, frameControlId, x, y, width, height);
  LLayoutBox::Move(window, x, y, width, height);
}

void LLayoutPanelBox::Show(LWindow* window, bool show) {
  LLayoutControlCell frame(frameControlId, 0, 0, 0, 0, 1, 1);
  frame.Show(window, show);
  LLayoutBox::Show(window, show);
}

void LLayoutPanelBox::CollectControlIds(std::vector<int32_t>* ids) {
  if (ids) ids->push_back(frameControlId);
  LLayoutBox::CollectControlIds(ids);
}

LLayoutCell* LLayoutPanelBox::Clone() const { return CheckedNew<LLayoutPanelBox>(*this); }

double LLayoutRootBox::GetSizeClass(LWindow* window, int32_t width) {
  return sizeClassMode == 1 ? SizeClassOfWidth(window, width) : kSizeClassFull;
}

LLayoutCell* LLayoutRootBox::Clone() const { return CheckedNew<LLayoutRootBox>(*this); }
