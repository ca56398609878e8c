// Element layout boxes: the grid layout of dialogs (rows of cells, weights,
// size classes) over an element's children. Element cells stand for child
// elements by id and are placed with the set-rectangle request; the size
// class follows the host's average character width. Sizes are pixels.
#pragma once

#include <cstdint>

#include "ui/draw/DrawContext.h"
#include "ui/layout/LayoutBox.h"

class LElement;
class LPanel;

// A child element of the element being arranged, by id.
class LElementLayoutCell : public LLayoutCell {
 public:
  LElementLayoutCell(int32_t id, bool pixelPlaces) : elementId(id), pixels(pixelPlaces) {}
  LElementLayoutCell(const LElementLayoutCell& other) = default;
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void Show(LWindow* window, bool show) override;
  bool IsShown(LWindow* window) override;
  LLayoutCell* FindCell(int32_t id) override { return id == elementId ? this : nullptr; }
  int32_t GetControlId() override { return elementId; }
  void CollectCellsWithId(int32_t id, LLayoutCellList* cells) override;
  void CollectControlIds(std::vector<int32_t>* ids) override;
  LLayoutCell* Clone() const override;
  double GetSizeClass(LWindow* window, int32_t width) override;

  int32_t elementId = 0;
  // Places by whole pixels (the fixed cells) rather than floats.
  bool pixels = false;
};

class LElementLayoutBox : public LLayoutBox {
 public:
  // Weights 100 and 100, centred, bound to no element.
  LElementLayoutBox();
  explicit LElementLayoutBox(LElement* boundElement);
  LElementLayoutBox(const LElementLayoutBox& other);

  void InitForElement(LElement* boundElement);
  // A button row: spacing factor 0.3.
  void InitButtonRow(LElement* boundElement);

  // Fits to the element's size class, then arranges; element cells place
  // the children of the element being arranged.
  void Move(LWindow* window, int32_t x, int32_t y, int32_t width, int32_t height) override;
  LLayoutCell* Clone() const override;
  double GetSizeClass(LWindow* window, int32_t width) override;

  LLayoutSpacer* AddFillSpacer();
  // A new empty row at the end of the rows (not the open one).
  LLayoutRow* AddRow();
  LElementLayoutBox* AddNestedBoxCell();
  LElementLayoutBox* AddBoxCell() { return AddNestedBoxCell(); }
  // Content inset by the four margins: the inner box.
  LElementLayoutBox* AddNestedBoxRow(int32_t left, int32_t top, int32_t right, int32_t bottom);
  LElementLayoutBox* AddInsetBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    return AddNestedBoxRow(left, top, right, bottom);
  }
  LElementLayoutCell* AddElementCell(int32_t elementId, int32_t minWidth, int32_t minHeight);
  LElementLayoutCell* AddFillElementCell(int32_t elementId, int32_t minWidth, int32_t minHeight);
  LLayoutCell* AddSizedCell(int32_t width, int32_t height);
  // The first cell with the id, row by row; nothing when none has it.
  void RemoveElementCell(int32_t elementId);
  // Lays the box out over the rectangle's size at (0, 0) of the element.
  void ArrangeInRect(LElement* arranged, const LFloatRect& rect);

  LElement* element = nullptr;
  bool buttonRow = false;
  double spacingFactor = 2.0;
  bool flow = false;
};

// Appends to the row (a null cell becomes one that takes no room); the
// cell, null when even that could not be made.
LLayoutCell* AppendLayoutCell(LLayoutRow* row, LLayoutCell* cell);
// An element cell of the given height stretching across (weight 100).
LElementLayoutCell* AppendElementCell(LLayoutRow* row, int32_t elementId, int32_t height);
// A fixed cell for the back button (id 21), placed by whole pixels.
LElementLayoutCell* AppendFixedElementCell(LLayoutRow* row, int32_t width, int32_t height);
// The size class of a width for the element's character width: 0.3 when
// the element converts no units.
double ElementSizeClass(LElement* element, int32_t width);
