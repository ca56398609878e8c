// The items of a window's layout tree: the cell every item derives from,
// spacers and the cells that stand for dialog controls. Sizes are pixels;
// measuring and arranging are LayoutBox's.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

class LWindow;
class LLayoutCell;

using LLayoutCellList = std::vector<LLayoutCell*>;

// The size classes: how many average characters a width holds.
inline constexpr double kSizeClassFull = 2.0;

// Dialog units of the window in pixels (0 without a window).
int32_t LayoutDluX(LWindow* window, int32_t dlu);
int32_t LayoutDluY(LWindow* window, int32_t dlu);
// At most 30 average characters 0.3, 60 0.6, 100 1.0, 125 1.25, else 1.5.
double SizeClassOfWidth(LWindow* window, int32_t width);

class LLayoutCell {
 public:
  LLayoutCell() = default;
  LLayoutCell(int32_t minW, int32_t minH, int32_t wx, int32_t wy, int32_t ax, int32_t ay)
      : minWidth(minW), minHeight(minH), weightX(wx), weightY(wy), alignX(ax), alignY(ay) {}
  virtual ~LLayoutCell() = default;

  virtual void MeasureFull() {}
  virtual void Measure(double sizeClass) {
    (void)sizeClass;
    MeasureFull();
  }
  // The height-for-width pass.
  virtual void SetWidth(int32_t width) { (void)width; }
  virtual void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void Show(LWindow* window, bool show) { (void)window, (void)show; }
  virtual bool IsShown(LWindow* window) { return (void)window, false; }
  virtual int32_t GetArrangedWidth() { return 0; }
  virtual int32_t GetArrangedHeight() { return 0; }
  virtual LLayoutCell* FindCell(int32_t controlId) { return (void)controlId, nullptr; }
  virtual int32_t GetControlId() { return -1; }
  virtual void CollectCellsWithId(int32_t controlId, LLayoutCellList* cells) { (void)controlId, (void)cells; }
  virtual void CollectControlIds(std::vector<int32_t>* ids) { (void)ids; }
  // A copy of every field but next; null when out of memory.
  virtual LLayoutCell* Clone() const = 0;
  virtual double GetSizeClass(LWindow* window, int32_t width) { return SizeClassOfWidth(window, width); }

  // What the arrangement gives a cell whose weight is 0: its minimum.
  int32_t EffectiveWidth() const { return weightX ? maxWidth : minWidth; }
  int32_t EffectiveHeight() const { return weightY ? maxHeight : minHeight; }

  int32_t minWidth = 0;
  int32_t minHeight = 0;
  int32_t weightX = 0;
  int32_t weightY = 0;
  int32_t alignX = 0;  // 0 left, 1 centre, 2 right
  int32_t alignY = 0;  // 0 top, 1 centre, 2 bottom
  int32_t columnSpan = 1;
  int32_t rowSpan = 1;
  int32_t maxWidth = INT_MAX;
  int32_t maxHeight = INT_MAX;
  LLayoutCell* next = nullptr;
  // The largest size class below the current one at which the layout changes.
  double breakPoint = kSizeClassFull;
  bool fitOnArrange = true;
  bool visible = true;

 protected:
  LLayoutCell(const LLayoutCell& other) { CopyFieldsFrom(other); }
  LLayoutCell& operator=(const LLayoutCell&) = delete;
  void CopyFieldsFrom(const LLayoutCell& other);
};

// Room and nothing else.
class LLayoutSpacer : public LLayoutCell {
 public:
  using LLayoutCell::LLayoutCell;
  LLayoutSpacer(const LLayoutSpacer& other) = default;
  void Move(LWindow*, int32_t, int32_t, int32_t, int32_t) override {}
  LLayoutCell* Clone() const override;
};

// A cell taking nothing: what stands in for a cell that could not be made.
LLayoutCell* NewEmptySpacer();

// A dialog control of the owner window.
class LLayoutControlCell : public LLayoutCell {
 public:
  LLayoutControlCell(int32_t id, int32_t minW, int32_t minH, int32_t wx, int32_t wy, int32_t ax, int32_t ay)
      : LLayoutCell(minW, minH, wx, wy, ax, ay), controlId(id) {}
  LLayoutControlCell(const LLayoutControlCell& other) = default;
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show(LWindow* window, bool show) override;
  bool IsShown(LWindow* window) override;
  LLayoutCell* FindCell(int32_t id) override { return id == controlId ? this : nullptr; }
  int32_t GetControlId() override { return controlId; }
  void CollectCellsWithId(int32_t id, LLayoutCellList* cells) override;
  void CollectControlIds(std::vector<int32_t>* ids) override;
  LLayoutCell* Clone() const override;

  int32_t controlId = 0;
};

// A combo box: one pixel below the slot's top, 14 vertical dialog units
// high whatever the slot (the list drops below).
class LLayoutComboCell : public LLayoutControlCell {
 public:
  using LLayoutControlCell::LLayoutControlCell;
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  LLayoutCell* Clone() const override;
};

// An up-down control (controlId) with its edit (controlId + 1) at its left,
// 12 vertical dialog units + 2 pixels high.
class LLayoutSpinEditCell : public LLayoutControlCell {
 public:
  using LLayoutControlCell::LLayoutControlCell;
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show(LWindow* window, bool show) override;
  bool IsShown(LWindow* window) override;
  LLayoutCell* Clone() const override;
};

// The ten sizing fields from minWidth to maxHeight, as AddSpinEditCell takes them.
struct LLayoutCellSizes {
  int32_t minWidth = 0, minHeight = 0, weightX = 0, weightY = 0, alignX = 1, alignY = 1;
  int32_t columnSpan = 1, rowSpan = 1, maxWidth = INT_MAX, maxHeight = INT_MAX;
};
