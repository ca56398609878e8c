// The operations that build layout trees.
#include <algorithm>

#include "base/containers/CheckedAlloc.h"
#include "platform/Dialog.h"
#include "ui/layout/LayoutBox.h"
#include "ui/layout/LayoutSwitchCells.h"
#include "ui/window/WindowBase.h"

namespace {

// A null from a failed allocation may go straight to AddTyped: AppendCell puts an empty spacer in
// its place where it can, so later cells keep their columns, and the caller gets null.
LLayoutSpacer* NewSpacer(int32_t minW, int32_t minH, int32_t wx, int32_t wy) {
  return CheckedNew<LLayoutSpacer>(minW, minH, wx, wy, 0, 0);
}

}  // namespace

LLayoutSpacer* LLayoutBox::AddSpacer(int32_t width) { return AddTyped(NewSpacer(width, 0, 0, 0)); }

LLayoutSpacer* LLayoutBox::AddDefaultSpacer() { return AddSpacer(LayoutDluX(owner, 4)); }

LLayoutSpacer* LLayoutBox::AddWeightedSpacer(int32_t width, int32_t wx) { return AddTyped(NewSpacer(width, 0, wx, 0)); }

LLayoutSpacer* LLayoutBox::AddDefaultWeightedSpacer(int32_t wx) { return AddWeightedSpacer(LayoutDluX(owner, 4), wx); }

LLayoutSpacer* LLayoutBox::AddFixedSpacer(int32_t width, int32_t height) {
  return AddTyped(NewSpacer(width, height, 0, 0));
}

// The gap has both a width and a height, so it separates its neighbours whether they lie side by
// side or stacked. Without an owner it is 10 x 10 pixels.
LLayoutSpacer* LLayoutBox::AddDefaultGapCell() {
  if (!owner) return AddFixedSpacer(10, 10);
  return AddFixedSpacer(LayoutDluX(owner, 4), LayoutDluY(owner, 4));
}

LLayoutSpacer* LLayoutBox::AddEdgeSpacer(int32_t width) { return AddTyped(NewSpacer(width, 0, 0, 100)); }

LLayoutSpacer* LLayoutBox::AddGap(int32_t height) { return AddInRow(NewSpacer(0, height, 100, 0)); }

LLayoutSpacer* LLayoutBox::AddDefaultGap() { return AddGap(owner ? LayoutDluY(owner, 4) : 0); }

LLayoutSpacer* LLayoutBox::AddStretch(int32_t minHeight) { return AddInRow(NewSpacer(0, minHeight, 100, 100)); }

// Joins the open row, unlike AddGap, which makes a row for itself.
LLayoutSpacer* LLayoutBox::AddWeightedRowGap(int32_t height, int32_t wy) {
  return AddTyped(NewSpacer(0, height, 100, wy));
}

LLayoutSpacer* LLayoutBox::AddDefaultRowGap() { return AddWeightedRowGap(LayoutDluY(owner, 4), 0); }

LLayoutControlCell* LLayoutBox::AddControlCell(int32_t id, int32_t minW, int32_t minH, int32_t wx, int32_t wy,
                                               int32_t ax, int32_t ay) {
  return AddTyped(CheckedNew<LLayoutControlCell>(id, minW, minH, wx, wy, ax, ay));
}

LLayoutControlCell* LLayoutBox::AddControl(int32_t id, int32_t minW, int32_t minH) {
  return AddControlCell(id, minW, minH, 0, 0, 1, 1);
}

LLayoutComboCell* LLayoutBox::AddControlEx(int32_t id, int32_t minW, int32_t minH, int32_t wx, int32_t wy) {
  return AddTyped(CheckedNew<LLayoutComboCell>(id, minW, minH, wx, wy, 1, 1));
}

// The horizontal weight is 100 whatever the caller passes in ignored.
LLayoutControlCell* LLayoutBox::AddWeightedControl(int32_t id, int32_t minW, int32_t minH, int32_t ignored,
                                                   int32_t wy) {
  (void)ignored;
  return AddInRow(CheckedNew<LLayoutControlCell>(id, minW, minH, 100, wy, 1, 1));
}

LLayoutControlCell* LLayoutBox::AddFullWidthControl(int32_t id, int32_t minH) {
  return AddInRow(CheckedNew<LLayoutControlCell>(id, 0, minH, 100, 0, 1, 1));
}

LLayoutSpinEditCell* LLayoutBox::AddSpinEdit(int32_t id, int32_t minW, int32_t minH) {
  return AddTyped(CheckedNew<LLayoutSpinEditCell>(id, minW, minH, 0, 0, 1, 1));
}

LLayoutSpinEditCell* LLayoutBox::AddSpinEditCell(int32_t id, const LLayoutCellSizes& s) {
  auto* cell = CheckedNew<LLayoutSpinEditCell>(id, s.minWidth, s.minHeight, s.weightX, s.weightY, s.alignX, s.alignY);
  // The constructor call carries no spans or maximum sizes, so they are copied before the cell is
  // added.
  if (cell) {
    cell->columnSpan = s.columnSpan;
    cell->rowSpan = s.rowSpan;
    cell->maxWidth = s.maxWidth;
    cell->maxHeight = s.maxHeight;
  }
  return AddTyped(cell);
}

LLayoutBox* LLayoutBox::AddBox() { return AddTyped(CheckedNew<LLayoutBox>(owner)); }

LLayoutBox* LLayoutBox::AddBoxRow() { return AddInRow(CheckedNew<LLayoutBox>(owner)); }

LLayoutChildBox* LLayoutBox::AddChildBoxCell(LWindow* window) { return AddTyped(CheckedNew<LLayoutChildBox>(window)); }

LLayoutChildBox* LLayoutBox::AddChildBox(LWindow* window, double threshold) {
  return AddTyped(CheckedNew<LLayoutChildBox>(window, threshold));
}

LLayoutChildBox* LLayoutBox::AddNestedBox(LWindow* window) { return AddInRow(CheckedNew<LLayoutChildBox>(window)); }

LLayoutWindowBox* LLayoutBox::AddWindowBoxCell(LWindow* window) {
  auto* box = CheckedNew<LLayoutWindowBox>(window);
  if (box) box->SetOwner(window);
  return AddTyped(box);
}

LLayoutWindowBox* LLayoutBox::AddWindowBox(LWindow* window) {
  BeginRow();
  LLayoutWindowBox* box = AddWindowBoxCell(window);
  EndRow();
  return box;
}

// The panel starts without an owner and with zero margins. The caller must call SetOwner on it
// before adding content, as that sets the margins, drops existing rows and adds the top gap, and
// Finish afterwards for the bottom gap.
LLayoutPanelBox* LLayoutBox::AddPanelBoxCell(int32_t frameControlId) {
  return AddTyped(CheckedNew<LLayoutPanelBox>(frameControlId));
}

LLayoutPanelBox* LLayoutBox::AddPanelBox(int32_t frameControlId) {
  BeginRow();
  LLayoutPanelBox* box = AddPanelBoxCell(frameControlId);
  EndRow();
  return box;
}

LLayoutSwitchCell* LLayoutBox::AddSwitchCell(double threshold) {
  return AddTyped(CheckedNew<LLayoutSwitchCell>(threshold));
}

LLayoutPageStackCell* LLayoutBox::AddPageStackCell() { return AddTyped(CheckedNew<LLayoutPageStackCell>()); }

// The new box joins the open row, or opens one that the caller must end. labelWidth is used
// unconverted, while the label's height is converted from DLU. The new box needs no Finish, since
// its one row is chained from the first cell.
LLayoutChildBox* LLayoutBox::AddLabelRow(LWindow* window, int32_t labelId, int32_t labelWidth, int32_t controlId,
                                         int32_t controlHeight, double threshold) {
  LLayoutChildBox* box = AddChildBox(window, threshold);
  if (!box) return nullptr;
  box->AddControlCell(labelId, labelWidth, LayoutDluY(window, 10), 0, 0, 0, 1);
  box->AddDefaultGapCell();
  box->AddControlCell(controlId, 0, controlHeight, 100, 0, 1, 1);
  return box;
}

LLayoutChildBox* LLayoutBox::AddLabelComboRow(LWindow* window, int32_t labelId, int32_t labelWidth,
                                              int32_t controlId, int32_t controlHeight) {
  LLayoutChildBox* box = AddChildBox(window, 0.6);
  if (!box) return nullptr;
  box->AddControlCell(labelId, labelWidth, LayoutDluY(window, 10), 0, 0, 0, 1);
  box->AddDefaultGapCell();
  box->AddTyped(CheckedNew<LLayoutComboCell>(controlId, 0, controlHeight, 100, 0, 1, 1));
  return box;
}

// Makes three rows: the top gap; the left margin, inner box and right margin; the bottom gap.
// SetOwner deletes all earlier rows, so an inner box returned before becomes invalid. The new
// inner box belongs to this one and is null if it could not be made.
LLayoutBox* LLayoutBox::SetMargins(LWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  SetOwner(window);
  AddGap(top);
  BeginRow();
  AddEdgeSpacer(left);
  LLayoutBox* inner = AddBox();
  AddEdgeSpacer(right);
  EndRow();
  AddGap(bottom);
  Finish(window);
  return inner;
}

LLayoutBox* LLayoutBox::SetDialogMargins(LWindow* window) {
  const int32_t x = LayoutDluX(window, 7), y = LayoutDluY(window, 7);
  return SetMargins(window, x, y, x, y);
}

LLayoutBox* LLayoutBox::AddInsetBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  LLayoutBox* box = AddBox();
  // Without an owner no margins are built and the added box itself is returned, so the caller
  // still has somewhere to put content.
  if (!box || !owner) return box;
  box->AddGap(top);
  box->BeginRow();
  box->AddEdgeSpacer(left);
  LLayoutBox* inner = box->AddBox();
  box->AddEdgeSpacer(right);
  box->EndRow();
  box->AddGap(bottom);
  box->Finish(owner);
  return inner;
}

void LLayoutBox::AddButtonRow(bool withOk, bool ignored, bool withHelp, int32_t extraButtonId, int32_t okWidth) {
  (void)ignored;
  if (!owner) return;
  LWindow* window = owner;
  int32_t widestRow = 1;
  // Only closed rows are counted, so this call belongs after the content rows. Rows of 1, 3 and 2
  // cells give 3, and the button area then spans three columns.
  for (LLayoutRow* row = firstRow; row; row = row->next) widestRow = std::max(widestRow, row->CellCount());

  BeginRow();
  LLayoutBox* area = AddBox();
  if (!area) {
    EndRow();
    return;
  }
  area->columnSpan = widestRow;
  const int32_t marginX = LayoutDluX(window, 7), marginY = LayoutDluY(window, 7);
  LLayoutBox* inner = area->SetMargins(window, marginX, marginY, marginX, marginY);
  LLayoutSwitchCell* choice = nullptr;
  if (inner) {
    inner->BeginRow();
    choice = inner->AddSwitchCell(0.3);
    inner->EndRow();
  }
  if (choice) {
    struct LButton {
      int32_t id, width;
    };
    // Four slots are the most that can be filled: extra, OK, Cancel and Help. Cancel is always
    // present, so n is at least 1 and the division by n below cannot fail.
    LButton buttons[4];
    int32_t n = 0;
    const int32_t standard = LayoutDluX(window, 48);
    if (extraButtonId > 0) buttons[n++] = {extraButtonId, standard};
    if (withOk) buttons[n++] = {IDOK, okWidth < 0 ? standard : okWidth};
    buttons[n++] = {IDCANCEL, standard};
    if (withHelp) buttons[n++] = {IDHELP, LayoutDluX(window, 50)};
    const int32_t height = LayoutDluY(window, 14), gap = LayoutDluX(window, 4);

    // Wide: the buttons at their widths, pushed right.
    auto* wide = CheckedNew<LLayoutChildBox>(window);
    if (wide) {
      // As the only weighted cell, and the first, this spacer takes the spare width and pushes the
      // buttons right.
      LLayoutSpacer* push = wide->AddWeightedSpacer(0, 100);
      int32_t used = 0;
      for (int32_t i = 0; i < n; ++i) {
        if (i > 0) {
          wide->AddDefaultSpacer();
          used += gap;
        }
        wide->AddControl(buttons[i].id, buttons[i].width, height);
        used += buttons[i].width;
      }
      // Makes the wide form ask for at least 240 DLU less both margins. In DLU, ignoring rounding,
      // OK and Cancel at standard width use 48 + 4 + 48 = 100, so the spacer gets 240 - 14 - 100 =
      // 126. Buttons that need more leave it at 0.
      if (push) push->minWidth = std::max(0, LayoutDluX(window, 240) - 2 * marginX - used);
    }
    choice->SetFirst(wide);
    // Narrow: equal shares of the width.
    auto* narrow = CheckedNew<LLayoutChildBox>(window);
    if (narrow) {
      for (int32_t i = 0; i < n; ++i) {
        if (i > 0) narrow->AddDefaultSpacer();
        // The minimum width of 0 leaves the widths to the weights. Integer division keeps these
        // equal: three buttons get 33 each.
        narrow->AddControlCell(buttons[i].id, 0, height, 100 / n, 0, 1, 1);
      }
    }
    choice->SetSecond(narrow);
  }
  area->Finish(window);
  if (inner) inner->Finish(window);
  // Only now does the button row join the chain that FindCell and the other walks use.
  EndRow();
}
