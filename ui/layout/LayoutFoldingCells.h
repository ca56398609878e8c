// Cells that let a panel fold two panes into one on narrow widths: the
// holder keeps one item and may hide its minimum width from the layout (so
// a pane can shrink to nothing), and the folding pair shows two items side
// by side above its size-class threshold and only one of them at or below.
#pragma once

#include <cstdint>

#include "ui/layout/LayoutBox.h"
#include "ui/layout/LayoutCell.h"

class LLayoutHolderCell : public LLayoutCell {
 public:
  LLayoutHolderCell() = default;
  LLayoutHolderCell(const LLayoutHolderCell&) = delete;
  ~LLayoutHolderCell() override;

  void MeasureFull() override;
  void Measure(double sizeClass) override;
  void SetWidth(int32_t width) override;
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show(LWindow* window, bool show) override;
  bool IsShown(LWindow* window) override;
  LLayoutCell* FindCell(int32_t controlId) override;
  void CollectCellsWithId(int32_t controlId, LLayoutCellList* cells) override;
  void CollectControlIds(std::vector<int32_t>* ids) override;
  LLayoutCell* Clone() const override;

  // Takes the item when none is held (clearing its fitOnArrange); otherwise
  // deletes the offered one. Returns the held item.
  LLayoutCell* SetItem(LLayoutCell* cell);
  // A new plain box of the window as the item; null when one is held or
  // out of memory.
  LLayoutBox* AddBox(LWindow* window);

  LLayoutCell* item = nullptr;
  // Keep the cell's own minimums instead of the item's.
  bool fixedWidth = false;
  bool fixedHeight = false;

 private:
  void TakeMeasures();
};

class LLayoutFoldingPair : public LLayoutCell {
 public:
  LLayoutFoldingPair(LWindow* owner, double threshold);
  LLayoutFoldingPair(const LLayoutFoldingPair&) = delete;
  ~LLayoutFoldingPair() override;

  void Measure(double sizeClass) override;
  void SetWidth(int32_t width) override;
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show(LWindow* window, bool show) override;
  bool IsShown(LWindow* window) override;
  LLayoutCell* FindCell(int32_t controlId) override;
  void CollectCellsWithId(int32_t controlId, LLayoutCellList* cells) override;
  void CollectControlIds(std::vector<int32_t>* ids) override;
  LLayoutCell* Clone() const override;

  // Each place takes its first item and deletes later offers; the held item
  // is returned. The third sits above the second while folded on it.
  LLayoutCell* SetFirst(LLayoutCell* cell);
  LLayoutCell* SetSecond(LLayoutCell* cell);
  LLayoutCell* SetThird(LLayoutCell* cell);
  // Which columns show for the fold state and the shown item.
  void ApplyColumns(double sizeClass);

  LLayoutCell* first = nullptr;
  LLayoutCell* second = nullptr;
  LLayoutCell* third = nullptr;
  // Carries the items in one row; its rows own them once placed.
  LLayoutBox inner;
  double threshold;
  bool folded = false;
  bool showSecond = false;
  bool measured = false;

 private:
  // Puts the items into inner's row again: first, then second (with the
  // third above it in a column box when set).
  void Rebuild();
  LLayoutWindowBox* secondColumn_ = nullptr;
  bool thirdPlaced_ = false;
};
