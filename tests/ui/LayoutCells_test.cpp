// Switch, stack and page-stack cells and building without a window.
#include <gtest/gtest.h>

#include "ui/layout/LayoutBox.h"
#include "ui/layout/LayoutSwitchCells.h"

namespace {

// Exercises cells and boxes without a real window: switches choose between two alternatives, page
// stacks keep one page shown, and boxes open and close rows. The spacer subclass stands in for a
// page by recording its shown state and counting moves instead of touching a window, which is why
// a null window can be passed. Size classes are given straight to Measure, so the choice can be
// checked apart from any dialog width.
class LShowCell : public LLayoutSpacer {
 public:
  LShowCell(int32_t w, int32_t h) : LLayoutSpacer(w, h, 0, 0, 0, 0) {}
  void Show(LWindow*, bool show) override { shown = show; }
  bool IsShown(LWindow*) override { return shown; }
  void Move(LWindow*, int32_t, int32_t, int32_t, int32_t) override { ++moves; }
  bool shown = true;
  int32_t moves = 0;
};

TEST(LayoutCells, ASwitchUsesItsFirstAlternativeAboveTheThresholdAndItsSecondAtIt) {
  LLayoutSwitchCell choice(0.3);
  choice.SetFirst(new LLayoutSpacer(200, 10, 0, 0, 0, 0));
  choice.SetSecond(new LLayoutSpacer(50, 30, 0, 0, 0, 0));
  // 0.6 is above the break point 0.3, so the 200 wide alternative supplies the minimums. At
  // exactly 0.3 the comparison goes the other way and the 50 by 30 one does.
  choice.Measure(0.6);
  EXPECT_FALSE(choice.usesSecond);
  EXPECT_EQ(choice.minWidth, 200);
  EXPECT_DOUBLE_EQ(choice.breakPoint, 0.3);
  choice.Measure(0.3);
  EXPECT_TRUE(choice.usesSecond);
  EXPECT_EQ(choice.minWidth, 50);
  EXPECT_EQ(choice.minHeight, 30);
}

TEST(LayoutCells, ASwitchKeepsItsFirstAlternativesAndDoesNothingWithoutBoth) {
  LLayoutSwitchCell choice(0.3);
  // With neither alternative set, measuring must still return normally and the switch reports
  // itself as not shown.
  choice.Measure(1.0);
  EXPECT_FALSE(choice.IsShown(nullptr));
  LLayoutCell* first = choice.SetFirst(new LLayoutSpacer(10, 10, 0, 0, 0, 0));
  EXPECT_FALSE(first->fitOnArrange);
  // The first cell stays in place, so the pointer returned is the old one. A caller must use the
  // returned pointer and not the one it passed in.
  EXPECT_EQ(choice.SetFirst(new LLayoutSpacer(99, 99, 0, 0, 0, 0)), first) << "the later cell is deleted";
}

TEST(LayoutCells, AnInvisibleAlternativeHasZeroMinimumsAndWeights) {
  LLayoutSwitchCell choice(0.3);
  // Its 200 by 10 size and weights of 100 must vanish from the switch, although it is still the
  // alternative chosen at 1.0.
  choice.SetFirst(new LLayoutSpacer(200, 10, 100, 100, 0, 0))->visible = false;
  choice.SetSecond(new LLayoutSpacer(50, 30, 0, 0, 0, 0));
  choice.Measure(1.0);
  EXPECT_EQ(choice.minWidth, 0);
  EXPECT_EQ(choice.minHeight, 0);
  EXPECT_EQ(choice.weightX, 0);
  EXPECT_EQ(choice.weightY, 0);
}

TEST(LayoutCells, ANullCellAddedToAStackTakesNoRoom) {
  LLayoutStackCell stack;
  // A null argument still yields a cell, so callers can use the result without a check. The later
  // 30 by 20 spacer alone then decides the size.
  LLayoutCell* filler = stack.Add(nullptr);
  ASSERT_NE(filler, nullptr);
  stack.Measure(2.0);
  EXPECT_EQ(stack.minWidth, 0);
  EXPECT_EQ(stack.minHeight, 0);
  stack.Add(new LLayoutSpacer(30, 20, 0, 0, 0, 0));
  stack.Measure(2.0);
  EXPECT_EQ(stack.minWidth, 30);
  EXPECT_EQ(stack.minHeight, 20);
}

TEST(LayoutCells, APageStackWithEveryPageShownKeepsOnlyTheFirstAfterItsMove) {
  LLayoutPageStackCell pages;
  LShowCell* page[3];
  // Add returns the base cell type, so the pointer is cast back to reach the recorded fields.
  for (auto*& p : page) p = static_cast<LShowCell*>(pages.Add(new LShowCell(10, 10)));
  // The three pages start out shown, so the stack has to settle on one: index 0 stays and the
  // others are hidden. Hidden pages are moved too, which leaves them in place for a later Select.
  pages.Move(nullptr, 0, 0, 100, 100);
  EXPECT_EQ(pages.selected, 0);
  EXPECT_TRUE(page[0]->shown);
  EXPECT_FALSE(page[1]->shown);
  EXPECT_FALSE(page[2]->shown);
  for (LShowCell* p : page) EXPECT_EQ(p->moves, 1);

  pages.Select(2, nullptr);
  EXPECT_FALSE(page[0]->shown);
  EXPECT_TRUE(page[2]->shown);
}

TEST(LayoutCells, SelectingTheSelectedPageChangesNothing) {
  LLayoutPageStackCell pages;
  auto* a = static_cast<LShowCell*>(pages.Add(new LShowCell(10, 10)));
  auto* b = static_cast<LShowCell*>(pages.Add(new LShowCell(10, 10)));
  // Both shown by hand: selecting page 0 again must not tidy them.
  pages.Select(0, nullptr);
  EXPECT_TRUE(a->shown);
  EXPECT_TRUE(b->shown);
}

TEST(LayoutCells, APageStackHiddenAndShownAgainShowsOnlyItsSelectedPage) {
  LLayoutPageStackCell pages;
  auto* a = static_cast<LShowCell*>(pages.Add(new LShowCell(10, 10)));
  auto* b = static_cast<LShowCell*>(pages.Add(new LShowCell(10, 10)));
  // With page 0 hidden by hand, the first shown page is index 1. Show(false) has to note that
  // before it hides the pages, or showing the stack again would not know which one to bring back.
  a->shown = false;
  pages.Show(nullptr, false);
  EXPECT_EQ(pages.selected, 1) << "the first shown page was taken before hiding";
  EXPECT_FALSE(b->shown);
  pages.Show(nullptr, true);
  EXPECT_FALSE(a->shown);
  EXPECT_TRUE(b->shown);
}

TEST(LayoutBuild, ABoxWithoutOwnerStillBuilds) {
  LLayoutBox box;
  LLayoutSpacer* gap = box.AddDefaultGapCell();
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(gap->minWidth, 10);
  EXPECT_EQ(gap->minHeight, 10);
  LLayoutSpacer* row = box.AddDefaultGap();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->minHeight, 0);
  LLayoutRow* last = box.lastRow;
  // The earlier gaps need no owner, but the button row does: the call leaves the last row as it
  // was and no row open.
  box.AddButtonRow(true, false, true, 0, -1);
  EXPECT_EQ(box.lastRow, last) << "no button row without an owner";
  EXPECT_EQ(box.currentRow, nullptr);
}

TEST(LayoutBuild, ABoxAppendedToARowStopsChoosingItsSizeClass) {
  LLayoutBox root;
  EXPECT_TRUE(root.fitOnArrange);
  // A box starts by choosing its own size class; once it is nested, that flag is cleared and the
  // choice is left to the outer box.
  LLayoutBox* inner = root.AddBox();
  ASSERT_NE(inner, nullptr);
  EXPECT_FALSE(inner->fitOnArrange);
  LLayoutSwitchCell* choice = root.AddSwitchCell(0.6);
  EXPECT_FALSE(choice->fitOnArrange);
}

TEST(LayoutBuild, RowsOpenAndCloseAsTheBoxKindSays) {
  LLayoutBox plain;
  plain.EndRow();  // nothing open: nothing happens
  EXPECT_EQ(plain.firstRow, nullptr);
  plain.AddSpacer(5);
  EXPECT_NE(plain.currentRow, nullptr) << "adding opens a row";
  plain.Finish(nullptr);
  EXPECT_EQ(plain.currentRow, nullptr);

  // A child box keeps its cells in a single row even when BeginRow and EndRow are called between
  // them, so the three spacers share one row.
  LLayoutChildBox side(nullptr);
  side.AddSpacer(1);
  side.BeginRow();
  side.AddSpacer(2);
  side.EndRow();
  side.AddSpacer(3);
  EXPECT_EQ(side.firstRow, side.lastRow);
  EXPECT_EQ(side.firstRow->CellCount(), 3);

  // A window box does the opposite: each added cell gets a row that is closed at once, so two
  // spacers make two rows and none stays open.
  LLayoutWindowBox below(nullptr);
  below.AddSpacer(1);
  below.AddSpacer(2);
  EXPECT_NE(below.firstRow, below.lastRow);
  EXPECT_EQ(below.firstRow->CellCount(), 1);
  EXPECT_EQ(below.currentRow, nullptr);
}

}  // namespace
