// Measuring, fitting and arranging boxes: whole pixels, 32-bit results.
#include <algorithm>
#include <climits>

#include "ui/layout/LayoutBox.h"

namespace {

// Marks a row or column weight that no cell has set yet. As the largest value it gives way to the
// first real weight in std::min.
constexpr int32_t kUnset = INT_MAX;

int32_t ClampedSum(int64_t sum) { return sum >= INT_MAX ? INT_MAX : static_cast<int32_t>(sum); }

// Calls f(row index, cell, column) for every cell of every row.
template <typename F>
void ForEachCell(LLayoutRow* firstRow, F f) {
  int32_t r = 0;
  for (LLayoutRow* row = firstRow; row; row = row->next, ++r) {
    int32_t c = 0;
    for (LLayoutCell* cell = row->first; cell; cell = cell->next) {
      f(r, cell, c);
      // Hidden cells advance the column too, so the cells after them keep their columns. A cell
      // spanning several rows does not shift the cells of the rows below it.
      c += cell->columnSpan;
    }
  }
}

// Edges of columns (or rows): the minimum edges plus the spare room shared
// by weight; the last edge is exactly the size when something stretches.
void Edges(const std::vector<int32_t>& minPos, const std::vector<int32_t>& weightPos, int32_t minSize,
           int32_t weight, int32_t size, std::vector<int32_t>* out) {
  *out = minPos;
  // With no spare room the minimum edges stand, even if they reach past the given size.
  if (size <= minSize || weight <= 0) return;
  // Example: minimum edges 0, 50, 100, running weights 0, 1, 4 and size 180 leave 80 spare, so the
  // edges become 0, 50 + 80 * 1 / 4 = 70 and 100 + 80 = 180. Rounding edges instead of widths
  // loses no pixel at the end.
  const int64_t spare = static_cast<int64_t>(size) - minSize;
  for (size_t i = 0; i < out->size(); ++i)
    (*out)[i] = static_cast<int32_t>(minPos[i] + spare * weightPos[i] / weight);
}

}  // namespace

void FitLayoutCell(LLayoutCell* cell, double sizeClass, int32_t width) {
  cell->Measure(sizeClass);
  // Steps down from one break-point to the next until the cell fits. Each step must lower the size
  // class, which ends the loop; a cell with no lower break-point is kept even when it is still too
  // wide.
  while (cell->minWidth > width && cell->breakPoint < sizeClass) {
    sizeClass = cell->breakPoint;
    cell->Measure(sizeClass);
  }
  cell->SetWidth(width);
}

void LLayoutBox::Fit(double sizeClass, int32_t width) { FitLayoutCell(this, sizeClass, width); }

void LLayoutBox::Measure(double x) {
  // A row still being filled is closed first so that it is measured with the rest.
  if (currentRow) EndRow();
  if (mayStack) stacked = x <= stackThreshold;

  // The largest child break-point below x.
  double b = x;
  for (LLayoutRow* row = firstRow; row; row = row->next) {
    row->Measure(x);
    for (LLayoutCell* c = row->first; c; c = c->next) {
      if (c->breakPoint < x && (b == x || c->breakPoint > b)) b = c->breakPoint;
    }
  }
  // An unstacked box that may stack changes its form at the stack threshold, so that counts as a
  // break-point as well. Here b == x means that no child offered one.
  if (mayStack && !stacked) b = b == x ? stackThreshold : std::max(b, stackThreshold);

  columnCount = 0;
  rowCount = 0;
  int32_t r = 0;
  for (LLayoutRow* row = firstRow; row; row = row->next, ++r) {
    int32_t span = 0, tallest = 0;
    for (LLayoutCell* c = row->first; c; c = c->next) {
      span += c->columnSpan;
      tallest = std::max(tallest, c->rowSpan);
    }
    columnCount = std::max(columnCount, span);
    // A cell can reach below the last row that has cells: one in row 1 with a row span of 3 makes
    // 4 rows.
    rowCount = row->first ? std::max(rowCount, r + tallest) : rowCount + 1;
  }

  if (static_cast<int32_t>(columns.size()) < columnCount) columns.resize(static_cast<size_t>(columnCount));
  double g = 0;
  for (LLayoutColumn& column : columns) {
    // Columns without a threshold keep the visibility they were given by hand.
    if (!column.hasThreshold) continue;
    column.shown = x >= column.threshold;
    if (column.threshold <= x) g = std::max(g, column.threshold);
  }
  // A column is still shown at its exact threshold, so the break-point lies just under it. At x =
  // 3 with a threshold of 2 it becomes 1.9999, and measuring there hides the column.
  if (g > 0 && (b == x || b < g)) b = g - 0.0001;

  if (stacked) {
    MeasureStacked();
  } else {
    MeasureGrid();
  }
  breakPoint = b;
  measured = true;
}

// Treats the cells as one column: the width is that of the widest cell and the heights add up. The
// grid edges are cleared because the stacked form does not use them.
void LLayoutBox::MeasureStacked() {
  columnMinPos.clear();
  columnWeightPos.clear();
  columnPos.clear();
  rowMinPos.clear();
  rowWeightPos.clear();
  rowPos.clear();
  weightX = 100;
  weightY = 0;
  int32_t widest = 0, widestEffective = 0;
  int64_t height = 0;
  ForEachCell(firstRow, [&](int32_t, LLayoutCell* cell, int32_t c) {
    if (!cell->visible || (c < static_cast<int32_t>(columns.size()) && !columns[static_cast<size_t>(c)].shown))
      return;
    widest = std::max(widest, cell->minWidth);
    height += cell->minHeight;
    widestEffective = std::max(widestEffective, cell->EffectiveWidth());
  });
  minWidth = widest;
  minHeight = ClampedSum(height);
  maxWidth = widestEffective;
}

void LLayoutBox::MeasureGrid() {
  const auto rows = static_cast<size_t>(rowCount);
  const auto cols = static_cast<size_t>(columnCount);
  std::vector<int32_t> rowWeight(rows, kUnset), rowMax(rows, 0), colWeight(cols, kUnset), colMax(cols, 0);
  ForEachCell(firstRow, [&](int32_t r, LLayoutCell* cell, int32_t c) {
    const auto cr = static_cast<size_t>(r), cc = static_cast<size_t>(c);
    // A hidden column gets weight 0, and its cells add no minimum size, so it collapses to
    // nothing.
    if (!columns[cc].shown) {
      colWeight[cc] = 0;
      return;
    }
    if (!cell->visible) return;
    // The smallest weight wins, so a single cell of weight 0 keeps its whole row or column from
    // stretching. A spanning cell counts only towards its first row and column.
    rowWeight[cr] = std::min(rowWeight[cr], cell->weightY);
    colWeight[cc] = std::min(colWeight[cc], cell->weightX);
    rowMax[cr] = std::max(rowMax[cr], cell->EffectiveHeight());
    colMax[cc] = std::max(colMax[cc], cell->EffectiveWidth());
  });

  auto sums = [](const std::vector<int32_t>& weight, const std::vector<int32_t>& most, int32_t* weightSum,
                 int32_t* maxSum) {
    int64_t w = 0, m = 0;
    for (size_t i = 0; i < weight.size(); ++i) {
      if (weight[i] == kUnset) continue;
      w += weight[i];
      // One unlimited entry (INT_MAX) makes the whole sum unlimited.
      m = (m >= INT_MAX || most[i] == INT_MAX) ? INT_MAX : m + most[i];
    }
    *weightSum = ClampedSum(w);
    *maxSum = ClampedSum(m);
  };
  sums(rowWeight, rowMax, &weightY, &maxHeight);
  sums(colWeight, colMax, &weightX, &maxWidth);

  // Each list has one entry more than there are columns or rows, since it holds edges, with 0 in
  // front.
  columnMinPos.assign(cols + 1, 0);
  columnWeightPos.assign(cols + 1, 0);
  columnPos.assign(cols + 1, 0);
  rowMinPos.assign(rows + 1, 0);
  rowWeightPos.assign(rows + 1, 0);
  rowPos.assign(rows + 1, 0);

  auto grow = [](std::vector<int32_t>& pos, int32_t from, int32_t span, int32_t size, bool spansToo) {
    const int32_t end = from + span;
    // Example: with edges 0, 40, 70, a cell of size 100 across both columns lacks 30, so the edges
    // become 0, 40, 100. Later edges move along, which keeps the sizes behind the cell unchanged.
    const int32_t need = pos[static_cast<size_t>(from)] + size - pos[static_cast<size_t>(end)];
    if (need <= 0 || (span != 1 && !spansToo)) return;
    for (size_t k = static_cast<size_t>(end); k < pos.size(); ++k) pos[k] += need;
  };
  // Single spans size the grid first; a spanning cell then adds only what
  // its span still lacks, to its last column or row.
  for (int pass = 0; pass < 2; ++pass) {
    ForEachCell(firstRow, [&](int32_t r, LLayoutCell* cell, int32_t c) {
      if (!cell->visible || !columns[static_cast<size_t>(c)].shown) return;
      grow(columnMinPos, c, cell->columnSpan, cell->minWidth, pass == 1);
      grow(rowMinPos, r, cell->rowSpan, cell->minHeight, pass == 1);
    });
  }
  for (size_t c = 0; c < cols; ++c)
    columnWeightPos[c + 1] = columnWeightPos[c] + (colWeight[c] == kUnset ? 0 : colWeight[c]);
  for (size_t r = 0; r < rows; ++r)
    rowWeightPos[r + 1] = rowWeightPos[r] + (rowWeight[r] == kUnset ? 0 : rowWeight[r]);
  minWidth = columnMinPos[cols];
  minHeight = rowMinPos[rows];
}

void LLayoutBox::ColumnEdges(int32_t width, std::vector<int32_t>* edges) const {
  Edges(columnMinPos, columnWeightPos, minWidth, weightX, width, edges);
}

void LLayoutBox::RowEdges(int32_t height, std::vector<int32_t>* edges) const {
  Edges(rowMinPos, rowWeightPos, minHeight, weightY, height, edges);
}

// Gives each cell its final width and rebuilds the row heights, because a cell's minimum height
// may change with its width, as this box's own does at the end. It needs an earlier Measure and
// does nothing for a stacked box.
void LLayoutBox::SetWidth(int32_t width) {
  if (!measured || stacked) return;
  ColumnEdges(width, &columnPos);
  std::fill(rowMinPos.begin(), rowMinPos.end(), 0);
  const auto recorded = static_cast<int32_t>(columns.size());
  ForEachCell(firstRow, [&](int32_t r, LLayoutCell* cell, int32_t c) {
    if (!cell->visible || (c < recorded && !columns[static_cast<size_t>(c)].shown)) return;
    // A cell added since the last Measure has no place in the grid yet.
    if (static_cast<size_t>(c + cell->columnSpan) >= columnPos.size() ||
        static_cast<size_t>(r + cell->rowSpan) >= rowMinPos.size())
      return;
    cell->SetWidth(columnPos[static_cast<size_t>(c + cell->columnSpan)] - columnPos[static_cast<size_t>(c)]);
    const int32_t end = r + cell->rowSpan;
    const int32_t need = rowMinPos[static_cast<size_t>(r)] + cell->minHeight - rowMinPos[static_cast<size_t>(end)];
    if (need > 0)
      for (size_t k = static_cast<size_t>(end); k < rowMinPos.size(); ++k) rowMinPos[k] += need;
  });
  minHeight = rowMinPos.empty() ? 0 : rowMinPos.back();
}

void LLayoutBox::Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (fitOnArrange) {
    // Full size (a root box that does not class its width) is kept
    // however narrow the window: only real classes step down.
    const double sizeClass = GetSizeClass(window, width);
    if (sizeClass >= kSizeClassFull) {
      Measure(sizeClass);
      SetWidth(width);
    } else {
      Fit(sizeClass, width);
    }
  } else if (!measured) {
    // A box arranged before its parent measured it lays out at full size.
    Fit(kSizeClassFull, width);
  }
  const auto recorded = static_cast<int32_t>(columns.size());
  auto counted = [&](LLayoutCell* cell, int32_t c) {
    return cell->visible && (c >= recorded || columns[static_cast<size_t>(c)].shown);
  };

  if (stacked) {
    int32_t top = y;
    ForEachCell(firstRow, [&](int32_t, LLayoutCell* cell, int32_t c) {
      if (!counted(cell, c)) return;
      // A cell narrower than the box keeps its own width and is aligned; a wider one is cut to the
      // box. Stacked cells get their minimum height, whatever height was passed in.
      int32_t cw = cell->EffectiveWidth();
      int32_t left = x;
      if (cw < width) {
        if (cell->alignX == 1) left += (width - cw) >> 1;
        if (cell->alignX == 2) left += width - cw;
      } else {
        cw = width;
      }
      cell->Move(window, left, top, cw, cell->minHeight);
      top += cell->minHeight;
    });
  } else {
    std::vector<int32_t> columnEdges, rowEdges;
    ColumnEdges(width, &columnEdges);
    RowEdges(height, &rowEdges);
    columnPos = columnEdges;
    rowPos = rowEdges;
    ForEachCell(firstRow, [&](int32_t r, LLayoutCell* cell, int32_t c) {
      if (!cell->visible) return;
      const auto c0 = static_cast<size_t>(c), c1 = static_cast<size_t>(c + cell->columnSpan);
      const auto r0 = static_cast<size_t>(r), r1 = static_cast<size_t>(r + cell->rowSpan);
      if (c1 >= columnEdges.size() || r1 >= rowEdges.size()) return;
      int32_t sw = columnEdges[c1] - columnEdges[c0];
      int32_t sh = rowEdges[r1] - rowEdges[r0];
      int32_t left = x + columnEdges[c0];
      int32_t top = y + rowEdges[r0];
      const int32_t ew = cell->EffectiveWidth(), eh = cell->EffectiveHeight();
      // A cell smaller than its slot keeps its size and is shifted: 60 pixels in a slot of 100
      // move by 20 with alignX 1 and by 40 with alignX 2. Height works the same way with alignY.
      if (ew < sw) {
        if (cell->alignX == 1) left += (sw - ew) >> 1;
        if (cell->alignX == 2) left += sw - ew;
        sw = ew;
      }
      if (eh < sh) {
        if (cell->alignY == 1) top += (sh - eh) >> 1;
        if (cell->alignY == 2) top += sh - eh;
        sh = eh;
      }
      lastCellWidth = sw;
      lastCellHeight = sh;
      cell->Move(window, left, top, sw, sh);
    });
  }

  // Columns whose visibility changed with the size class, or by hand.
  ForEachCell(firstRow, [&](int32_t, LLayoutCell* cell, int32_t c) {
    if (!cell->visible || c >= recorded) return;
    LLayoutColumn& column = columns[static_cast<size_t>(c)];
    // Cells in other columns are not touched, so a control hidden on its own stays hidden through
    // a resize.
    if (!column.hasThreshold && !column.changed) return;
    cell->Show(window, column.shown);
  });
  // Cleared only after the whole walk, because cells in several rows can share one column and each
  // has to see the flag.
  for (LLayoutColumn& column : columns) column.changed = false;
}

void LLayoutBox::Show(LWindow* window, bool show) {
  const auto recorded = static_cast<int32_t>(columns.size());
  ForEachCell(firstRow, [&](int32_t, LLayoutCell* cell, int32_t c) {
    if (!cell->visible) return;
    // Showing the box does not bring back cells in hidden columns, while hiding it hides the cells
    // of every column.
    const bool columnShown = c >= recorded || columns[static_cast<size_t>(c)].shown;
    cell->Show(window, show && columnShown);
  });
}

// One shown row is enough; a box without rows counts as not shown.
bool LLayoutBox::IsShown(LWindow* window) {
  for (LLayoutRow* row = firstRow; row; row = row->next)
    if (row->IsShown(window)) return true;
  return false;
}
