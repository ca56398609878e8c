// Layout boxes: grids of rows of cells that measure their cells, fit
// themselves to a width by stepping down through size classes and arrange
// the cells' controls. A window's root box is one; dialogs fill it in their
// initialisation and the window arranges it over its client area.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/layout/LayoutCell.h"

class LLayoutSwitchCell;
class LLayoutPageStackCell;
class LLayoutChildBox;
class LLayoutWindowBox;
class LLayoutPanelBox;

// One row of a box: cells chained through next, owned.
class LLayoutRow {
 public:
  explicit LLayoutRow(LWindow* owner) : owner(owner) {}
  virtual ~LLayoutRow();
  LLayoutRow(const LLayoutRow&) = delete;
  LLayoutRow& operator=(const LLayoutRow&) = delete;

  virtual void Show(LWindow* window, bool show);
  virtual bool IsShown(LWindow* window);
  virtual void MeasureFull();
  virtual void Measure(double sizeClass);
  // The clones of the cells (one whose clone fails is left out); null when
  // out of memory.
  virtual LLayoutRow* Clone() const;

  // Appends the cell (a null one becomes an empty spacer) and clears its
  // fitOnArrange: only a box in no row chooses its own size class. The cell
  // appended, null when even the spacer could not be made.
  LLayoutCell* AppendCell(LLayoutCell* cell);
  int32_t CellCount() const;

  LLayoutRow* next = nullptr;
  LLayoutCell* first = nullptr;
  LWindow* owner = nullptr;
};

// A column's visibility: a column with a threshold shows at that size class
// and above; changed marks a visibility set by hand that the next
// arrangement must still apply to the controls.
struct LLayoutColumn {
  bool shown = true;
  bool hasThreshold = false;
  double threshold = kSizeClassFull;
  bool changed = false;
};

class LLayoutBox : public LLayoutCell {
 public:
  explicit LLayoutBox(LWindow* owner = nullptr);
  // Copies the cell fields, owner, stacking and columns and clones the rows;
  // the copy is unmeasured.
  LLayoutBox(const LLayoutBox& other);
  ~LLayoutBox() override;

  void MeasureFull() override { Measure(kSizeClassFull); }
  void Measure(double sizeClass) override;
  void SetWidth(int32_t width) override;
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show(LWindow* window, bool show) override;
  bool IsShown(LWindow* window) override;
  int32_t GetArrangedWidth() override { return lastCellWidth; }
  int32_t GetArrangedHeight() override { return lastCellHeight; }
  LLayoutCell* FindCell(int32_t controlId) override;
  void CollectCellsWithId(int32_t controlId, LLayoutCellList* cells) override;
  void CollectControlIds(std::vector<int32_t>* ids) override;
  LLayoutCell* Clone() const override;

  // Resets the box for the window: no rows, a 0 x 0 grid, unmeasured.
  virtual void SetOwner(LWindow* window);
  // Ends the open row, if any.
  virtual void Finish(LWindow* window);
  virtual void DeleteRows();
  virtual void BeginRow();
  virtual void EndRow();
  // Opens a row when none is open and appends the cell to it.
  virtual LLayoutCell* AddCell(LLayoutCell* cell);

  // Measures at the size class, stepping down through the break-points
  // while the box is wider than width; then the height for that width.
  void Fit(double sizeClass, int32_t width);
  bool HasRows() const { return firstRow != nullptr; }
  void SetColumnShown(int32_t column, bool shown);
  // Column 0 hides below size class 0.6.
  void SetFirstColumnThreshold();

  // Building (pixels; DLU: dialog units of the owner).
  LLayoutSpacer* AddSpacer(int32_t width);
  LLayoutSpacer* AddDefaultSpacer();
  LLayoutSpacer* AddWeightedSpacer(int32_t width, int32_t weightX);
  LLayoutSpacer* AddDefaultWeightedSpacer(int32_t weightX);
  LLayoutSpacer* AddFixedSpacer(int32_t width, int32_t height);
  LLayoutSpacer* AddDefaultGapCell();
  LLayoutSpacer* AddEdgeSpacer(int32_t width);
  // A row holding a spacer of that height that stretches across.
  LLayoutSpacer* AddGap(int32_t height);
  LLayoutSpacer* AddDefaultGap();
  LLayoutSpacer* AddStretch(int32_t minHeight);
  LLayoutSpacer* AddWeightedRowGap(int32_t height, int32_t weightY);
  LLayoutSpacer* AddDefaultRowGap();
  LLayoutControlCell* AddControlCell(int32_t id, int32_t minWidth, int32_t minHeight, int32_t weightX,
                                     int32_t weightY, int32_t alignX, int32_t alignY);
  LLayoutControlCell* AddControl(int32_t id, int32_t minWidth, int32_t minHeight);
  LLayoutComboCell* AddControlEx(int32_t id, int32_t minWidth, int32_t minHeight, int32_t weightX, int32_t weightY);
  LLayoutControlCell* AddWeightedControl(int32_t id, int32_t minWidth, int32_t minHeight, int32_t ignored,
                                         int32_t weightY);
  LLayoutControlCell* AddFullWidthControl(int32_t id, int32_t minHeight);
  LLayoutSpinEditCell* AddSpinEdit(int32_t id, int32_t minWidth, int32_t minHeight);
  LLayoutSpinEditCell* AddSpinEditCell(int32_t id, const LLayoutCellSizes& sizes);
  LLayoutBox* AddBox();
  LLayoutBox* AddBoxRow();
  LLayoutChildBox* AddChildBoxCell(LWindow* window);
  LLayoutChildBox* AddChildBox(LWindow* window, double stackThreshold);
  LLayoutChildBox* AddNestedBox(LWindow* window);
  LLayoutWindowBox* AddWindowBoxCell(LWindow* window);
  LLayoutWindowBox* AddWindowBox(LWindow* window);
  LLayoutPanelBox* AddPanelBoxCell(int32_t frameControlId);
  LLayoutPanelBox* AddPanelBox(int32_t frameControlId);
  LLayoutSwitchCell* AddSwitchCell(double threshold);
  LLayoutPageStackCell* AddPageStackCell();
  // A label (labelWidth x 10 DLU, left) and a control stretching beside it,
  // falling one below the other at the stack threshold and below.
  LLayoutChildBox* AddLabelRow(LWindow* window, int32_t labelId, int32_t labelWidth, int32_t controlId,
                               int32_t controlHeight, double stackThreshold);
  LLayoutChildBox* AddLabelComboRow(LWindow* window, int32_t labelId, int32_t labelWidth, int32_t controlId,
                                    int32_t controlHeight);
  // Resets the box to margins around an inner box and returns the inner box.
  LLayoutBox* SetMargins(LWindow* window, int32_t left, int32_t top, int32_t right, int32_t bottom);
  LLayoutBox* SetDialogMargins(LWindow* window);
  LLayoutBox* AddInsetBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
  // The standard button row: [extra] OK Cancel [Help] right-aligned, sharing
  // the width in equal parts at size class 0.3 and below. Nothing without an
  // owner; okWidth < 0 is 48 DLU.
  void AddButtonRow(bool withOk, bool ignored, bool withHelp, int32_t extraButtonId, int32_t okWidth);

  LLayoutRow* currentRow = nullptr;
  bool measured = false;
  LWindow* owner = nullptr;
  int32_t rowCount = 0;
  int32_t columnCount = 0;
  std::vector<int32_t> columnMinPos;
  std::vector<int32_t> columnWeightPos;
  std::vector<int32_t> columnPos;
  std::vector<int32_t> rowMinPos;
  std::vector<int32_t> rowWeightPos;
  std::vector<int32_t> rowPos;
  // The closed rows, chained through next; owned.
  LLayoutRow* firstRow = nullptr;
  LLayoutRow* lastRow = nullptr;
  int32_t lastCellWidth = 0;
  int32_t lastCellHeight = 0;
  std::vector<LLayoutColumn> columns;
  bool mayStack = false;
  double stackThreshold = kSizeClassFull;
  bool stacked = false;

 protected:
  void AppendRow(LLayoutRow* row);
  bool RowIsClosed(const LLayoutRow* row) const;
  template <typename T>
  T* AddTyped(T* cell) {
    return static_cast<T*>(AddCell(cell)) == cell ? cell : nullptr;
  }
  template <typename T>
  T* AddInRow(T* cell) {
    BeginRow();
    T* added = AddTyped(cell);
    EndRow();
    return added;
  }

 private:
  void MeasureStacked();
  void MeasureGrid();
  void ColumnEdges(int32_t width, std::vector<int32_t>* edges) const;
  void RowEdges(int32_t height, std::vector<int32_t>* edges) const;
};

// Every cell in one row: side by side; with a stack threshold they fall
// into one column at that size class and below.
class LLayoutChildBox : public LLayoutBox {
 public:
  explicit LLayoutChildBox(LWindow* window);
  LLayoutChildBox(LWindow* window, double stackThreshold);
  LLayoutChildBox(const LLayoutChildBox& other) = default;
  void BeginRow() override;
  void EndRow() override {}
  LLayoutCell* Clone() const override;
};

// Every cell in a row of its own: one below the other.
class LLayoutWindowBox : public LLayoutBox {
 public:
  using LLayoutBox::LLayoutBox;
  LLayoutWindowBox(const LLayoutWindowBox& other) = default;
  LLayoutCell* AddCell(LLayoutCell* cell) override;
  LLayoutCell* Clone() const override;
};

// A group box frame around its content, inset 6 DLU left and right, 11
// below its top (the caption) and 7 above its bottom.
class LLayoutPanelBox : public LLayoutBox {
 public:
  explicit LLayoutPanelBox(int32_t frameId) : frameControlId(frameId) {}
  LLayoutPanelBox(const LLayoutPanelBox& other) = default;
  void SetOwner(LWindow* window) override;
  void Finish(LWindow* window) override;
  void BeginRow() override;
  void EndRow() override;
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show(LWindow* window, bool show) override;
  void CollectControlIds(std::vector<int32_t>* ids) override;
  LLayoutCell* Clone() const override;

  int32_t marginX = 0;
  int32_t topGap = 0;
  int32_t bottomGap = 0;
  int32_t frameControlId = 0;
};

// The box every window embeds: it chooses its size class from its width
// (sizeClassMode 1) or always lays out at full size.
class LLayoutRootBox : public LLayoutBox {
 public:
  using LLayoutBox::LLayoutBox;
  LLayoutRootBox(const LLayoutRootBox& other) = default;
  double GetSizeClass(LWindow* window, int32_t width) override;
  LLayoutCell* Clone() const override;

  int32_t sizeClassMode = 1;
};

// Measure, step down through the break-points while wider than width, then
// the height for the width: what a cell that chooses its own class does.
void FitLayoutCell(LLayoutCell* cell, double sizeClass, int32_t width);
