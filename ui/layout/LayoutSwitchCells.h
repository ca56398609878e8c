// Cells that hold other cells instead of a control: the switch (two
// arrangements of the same controls, one per side of a size-class
// threshold), the stack (every child on the same rectangle) and the page
// stack (a stack of which only the selected page shows).
#pragma once

#include <cstdint>

#include "ui/layout/LayoutCell.h"

class LLayoutSwitchCell : public LLayoutCell {
 public:
  explicit LLayoutSwitchCell(double threshold);
  LLayoutSwitchCell(const LLayoutSwitchCell&) = delete;
  ~LLayoutSwitchCell() override;

  void Measure(double sizeClass) override;
  void SetWidth(int32_t width) override;
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show(LWindow* window, bool show) override;
  bool IsShown(LWindow* window) override;
  LLayoutCell* FindCell(int32_t controlId) override;
  void CollectCellsWithId(int32_t controlId, LLayoutCellList* cells) override;
  void CollectControlIds(std::vector<int32_t>* ids) override;
  LLayoutCell* Clone() const override;

  // The first is used above the threshold, the second at or below it. Once
  // set an alternative stays: a later cell passed is deleted. Returns the
  // alternative.
  LLayoutCell* SetFirst(LLayoutCell* cell);
  LLayoutCell* SetSecond(LLayoutCell* cell);
  // Null while either alternative is missing.
  LLayoutCell* Active() const;

  LLayoutCell* first = nullptr;
  LLayoutCell* second = nullptr;
  double threshold = 0;
  bool usesSecond = false;
  bool measured = false;
};

class LLayoutStackCell : public LLayoutCell {
 public:
  LLayoutStackCell();
  LLayoutStackCell(const LLayoutStackCell&) = delete;
  ~LLayoutStackCell() override;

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

  // Appends the cell (a null one becomes an empty spacer) and clears its
  // fitOnArrange; the cell appended.
  LLayoutCell* Add(LLayoutCell* cell);

  LLayoutCellList children;

 protected:
  void TakeLargestMinimums();
  bool CloneChildrenInto(LLayoutStackCell* copy) const;
};

class LLayoutPageStackCell : public LLayoutStackCell {
 public:
  LLayoutPageStackCell() = default;
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show(LWindow* window, bool show) override;
  LLayoutCell* Clone() const override;

  // Selecting the selected page does nothing; otherwise, while any page
  // shows, only the new one is left shown.
  void Select(int64_t index, LWindow* window);
  // Shows exactly the selected page.
  void Reshow(LWindow* window);

  int64_t selected = 0;

 private:
  int64_t FirstShown(LWindow* window) const;
};
