// Measuring, fitting and arranging layout boxes, on boxes without a window
// (so the cells record where they were put).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/Window.h"

#include "ui/layout/LayoutBox.h"
#include "ui/layout/LayoutSwitchCells.h"

namespace {

// A cell that remembers its last rectangle and visibility.
class LRecordingCell : public LLayoutCell {
 public:
  // Smallest size, then the stretch weights, then the alignments, each across before down. A
  // weight of 0 keeps the cell at its smallest size.
  LRecordingCell(int32_t w, int32_t h, int32_t wx = 0, int32_t wy = 0, int32_t ax = 0, int32_t ay = 0)
      : LLayoutCell(w, h, wx, wy, ax, ay) {}
  // Copies only the layout settings: a clone starts with no recorded rectangle, no moves and shown
  // as true.
  LRecordingCell(const LRecordingCell& other) : LLayoutCell(other) {}
  void Move(LWindow*, int32_t x, int32_t y, int32_t w, int32_t h) override {
    rect = {x, y, x + w, y + h};
    ++moves;
  }
  void Show(LWindow*, bool show) override { shown = show; }
  bool IsShown(LWindow*) override { return shown; }
  // The caller owns the copy.
  LLayoutCell* Clone() const override { return new LRecordingCell(*this); }
  LRect rect;
  int32_t moves = 0;
  bool shown = true;
};

LRecordingCell* Add(LLayoutBox& box, int32_t w, int32_t h, int32_t wx = 0, int32_t wy = 0, int32_t ax = 0,
                    int32_t ay = 0) {
  // The test does not delete the cell after handing it to the box; the returned pointer is for
  // looking at it while the box lives.
  return static_cast<LRecordingCell*>(box.AddCell(new LRecordingCell(w, h, wx, wy, ax, ay)));
}

TEST(LayoutArrange, ColumnsShareTheSpareRoomByWeightAndTheLastEdgeIsTheWidth) {
  struct LCase {
    int32_t min0, min1, weight0, weight1, width;
    std::vector<int32_t> edges;
  };
  // The first case has 300 - 150 = 150 to spare, and only column 0 has a weight, so its edge moves
  // from 100 to 250. In the second, a third of 100 is cut to 33, while the last edge is still
  // exactly the width.
  const LCase cases[] = {
      {100, 50, 100, 0, 300, {0, 250, 300}},
      {0, 0, 1, 2, 100, {0, 33, 100}},     // the truncation shows only inside
      {100, 50, 100, 0, 120, {0, 100, 150}},  // below the minimum: minimums
      {100, 50, 0, 0, 300, {0, 100, 150}},    // nothing stretches
  };
  for (const LCase& c : cases) {
    LLayoutBox box;
    Add(box, c.min0, 10, c.weight0);
    Add(box, c.min1, 10, c.weight1);
    box.Finish(nullptr);
    box.Move(nullptr, 5, 0, c.width, 10);
    // The edges count from the box's own left side, so the offset of 5 does not appear in them.
    EXPECT_EQ(box.columnPos, c.edges) << c.width;
  }
}

TEST(LayoutArrange, AFixedCellSitsInItsSlotAsAlignXSays) {
  for (int32_t align : {0, 1, 2}) {
    LLayoutBox box;
    LRecordingCell* wide = Add(box, 100, 10, 100);
    box.BeginRow();
    LRecordingCell* fixed = Add(box, 40, 10, 0, 0, align);
    box.Finish(nullptr);
    box.Move(nullptr, 10, 0, 100, 20);
    EXPECT_EQ(wide->rect.Width(), 100);
    // The cell of 100 sets the column's width, which leaves the one of 40 with 60 to spare: none,
    // half or all of it goes to its left, on top of the box's left of 10.
    EXPECT_EQ(fixed->rect.left, 10 + (align == 0 ? 0 : align == 1 ? 30 : 60)) << align;
    EXPECT_EQ(fixed->rect.Width(), 40);
  }
}

TEST(LayoutArrange, AControlCellIsCentred) {
  LLayoutBox box;
  LLayoutControlCell* control = box.AddControl(7, 40, 10);
  EXPECT_EQ(control->alignX, 1);
  EXPECT_EQ(control->alignY, 1);
  EXPECT_EQ(control->weightX, 0);
}

TEST(LayoutArrange, ARowWithoutCountedCellsIsZeroHighAndTakesNoStretch) {
  LLayoutBox box;
  LRecordingCell* hidden = Add(box, 10, 50, 0, 100);
  hidden->visible = false;
  box.BeginRow();
  LRecordingCell* shown = Add(box, 10, 20, 0, 100);
  box.Finish(nullptr);
  box.Move(nullptr, 0, 0, 10, 100);
  EXPECT_EQ(box.minHeight, 20);
  // Both rows ask for stretch with the same weight, but the hidden cell's row gets none: it starts
  // and ends at 0, and the other row takes the full 100.
  EXPECT_EQ(box.rowPos, (std::vector<int32_t>{0, 0, 100}));
  EXPECT_EQ(shown->rect.top, 0);
  EXPECT_EQ(hidden->moves, 0);
}

TEST(LayoutArrange, AColumnThresholdGivesTheBoxABreakPointJustBelowIt) {
  LLayoutBox box;
  Add(box, 10, 10);
  Add(box, 10, 10);
  box.Finish(nullptr);
  box.SetFirstColumnThreshold();
  box.Measure(1.0);
  // The break point is the next scale to try, set slightly under the threshold of 0.6 so that
  // measuring there really drops the column.
  EXPECT_DOUBLE_EQ(box.breakPoint, 0.6 - 0.0001);
  EXPECT_TRUE(box.columns[0].shown);
  EXPECT_EQ(box.minWidth, 20);
  box.Measure(0.3);
  EXPECT_FALSE(box.columns[0].shown);
  EXPECT_EQ(box.minWidth, 10);
}

TEST(LayoutArrange, AHiddenColumnsCellsAreHiddenByTheArrangement) {
  LLayoutBox box;
  LRecordingCell* first = Add(box, 10, 10);
  LRecordingCell* second = Add(box, 10, 10);
  box.Finish(nullptr);
  box.SetColumnShown(0, false);
  box.Move(nullptr, 0, 0, 100, 10);
  EXPECT_FALSE(first->shown);
  EXPECT_TRUE(second->shown);
  // The arrangement passes the new state on to the cells and then clears the mark, so it is not
  // done again without a further change.
  EXPECT_FALSE(box.columns[0].changed);
}

TEST(LayoutArrange, ASingleRowStackGoesOneBelowTheOtherAtItsThreshold) {
  LLayoutChildBox box(nullptr, 0.6);
  LRecordingCell* a = Add(box, 100, 20);
  LRecordingCell* b = Add(box, 80, 30, 0, 0, 2);
  box.Finish(nullptr);
  // Keeps Move from choosing a fit of its own, so that it arranges what the Measure call before it
  // decided.
  box.fitOnArrange = false;

  box.Measure(1.0);
  EXPECT_FALSE(box.stacked);
  EXPECT_DOUBLE_EQ(box.breakPoint, 0.6);
  box.Move(nullptr, 0, 0, 180, 30);
  EXPECT_EQ(b->rect.left, 100);
  EXPECT_EQ(b->rect.top, 0);

  // A scale equal to the threshold already stacks. The width is then the wider cell's 100 and the
  // height the sum of 20 and 30.
  box.Measure(0.6);
  EXPECT_TRUE(box.stacked);
  EXPECT_EQ(box.minWidth, 100);
  EXPECT_EQ(box.minHeight, 50);
  box.Move(nullptr, 0, 0, 120, 50);
  EXPECT_EQ(a->rect.top, 0);
  EXPECT_EQ(a->rect.Height(), 20);
  EXPECT_EQ(b->rect.top, 20);
  EXPECT_EQ(b->rect.Height(), 30);
  // The right-aligned cell of 80 in a width of 120 starts at 120 - 80 = 40.
  EXPECT_EQ(b->rect.left, 40) << "right-aligned in the stacked width";
}

TEST(LayoutArrange, FitStepsDownThroughBreakPointsUntilTheBoxFits) {
  LLayoutBox box;
  LLayoutChildBox* row = box.AddChildBox(nullptr, 0.6);
  Add(*row, 100, 10);
  Add(*row, 100, 10);
  box.Finish(nullptr);
  box.Fit(1.5, 300);
  EXPECT_FALSE(row->stacked);
  // Side by side the cells need 200, which fits in 300 but not in 150. Fit then goes down past the
  // row's threshold, where the stack is 100 wide and 10 + 10 high.
  box.Fit(1.5, 150);
  EXPECT_TRUE(row->stacked);
  EXPECT_EQ(box.minHeight, 20);
}

TEST(LayoutArrange, ASpanningCellAddsOnlyWhatItsSpanLacks) {
  LLayoutBox box;
  Add(box, 40, 10);
  Add(box, 40, 10);
  box.BeginRow();
  LRecordingCell* span = Add(box, 100, 10);
  span->columnSpan = 2;
  box.Finish(nullptr);
  box.Measure(2.0);
  // The two columns give 40 + 40 = 80 and the span needs 100; the 20 lacking go to the last column
  // it covers.
  EXPECT_EQ(box.columnMinPos, (std::vector<int32_t>{0, 40, 100}));
}

TEST(LayoutArrange, ACloneIsUnmeasuredAndIndependent) {
  LLayoutBox box;
  Add(box, 40, 10);
  box.Finish(nullptr);
  box.Measure(2.0);
  std::unique_ptr<LLayoutCell> copy(box.Clone());
  auto* clone = static_cast<LLayoutBox*>(copy.get());
  // The measurements are not copied, so a clone has to be measured before its sizes mean anything.
  EXPECT_FALSE(clone->measured);
  ASSERT_NE(clone->firstRow, nullptr);
  // The cells are cloned too, so neither box holds the other's.
  EXPECT_NE(clone->firstRow->first, box.firstRow->first);
  clone->Measure(2.0);
  EXPECT_EQ(clone->minWidth, 40);
}

}  // namespace
