// Element layout boxes: size classes from the host's character width,
// margins of nested box rows, null cells, button rows and their clones.
#include <gtest/gtest.h>

#include <memory>

#include "ElementDoubles.h"
#include "ui/element/ElementLayoutBox.h"
#include "ui/element/FillElements.h"

namespace {

using namespace element_test;

// The width is judged in characters of 7 pixels, and the upper bound belongs to the lower class:
// 210 is 30 characters and gives 0.3, 217 is 31 and gives 0.6. The same step lies between 60 and
// 61 and between 125 and 126 characters.
TEST(ElementLayoutBox, SizeClassesFollowTheCharacterWidth) {
  LTestHost host(7);
  LElementLayoutBox box(&host);
  struct Case {
    int32_t width;
    double sizeClass;
  } cases[] = {{210, 0.3}, {217, 0.6}, {420, 0.6}, {427, 1.0}, {875, 1.25}, {882, 1.5}};
  for (const Case& c : cases) EXPECT_EQ(box.GetSizeClass(nullptr, c.width), c.sizeClass) << c.width;
  LElementHost unowned;
  LElementLayoutBox plain(&unowned);
  // Without an owner a character measures 0 pixels. That must not lead to the largest class, so
  // even a width of 5000 gets 0.3.
  EXPECT_EQ(plain.GetSizeClass(nullptr, 5000), 0.3);
  unowned.Close();
}

TEST(ElementLayoutBox, ANestedBoxRowInsetsItsContentByTheMargins) {
  LTestHost host(7);
  host.AddChild(new LColorFillElement(&host, 40, LFloatRect{}));
  LElementLayoutBox box(&host);
  LElementLayoutBox* inner = box.AddNestedBoxRow(8, 4, 8, 4);
  ASSERT_NE(inner, nullptr);
  // With both minimum sizes 0 the cell takes all that the margins leave: from 8 to 200 - 8 = 192
  // across and from 4 to 100 - 4 = 96 down.
  inner->AddFillElementCell(40, 0, 0);
  box.ArrangeInRect(&host, {0, 0, 200, 100});
  const LFloatRect r = host.FindChild(40)->rect;
  EXPECT_EQ(r.left, 8);
  EXPECT_EQ(r.top, 4);
  EXPECT_EQ(r.right, 192);
  EXPECT_EQ(r.bottom, 96);
}

TEST(ElementLayoutBox, ElementCellsPlaceAndHideTheirChildren) {
  LTestHost host(7);
  host.AddChild(new LColorFillElement(&host, 1, LFloatRect{}));
  host.AddChild(new LColorFillElement(&host, 2, LFloatRect{}));
  LElementLayoutBox box(&host);
  box.AddElementCell(1, 50, 20);
  // The spacer takes the width the fixed cells do not use, 300 - 50 - 30 = 220, and so pushes
  // child 2 against the right edge.
  box.AddFillSpacer();
  box.AddElementCell(2, 30, 20);
  box.ArrangeInRect(&host, {0, 0, 300, 20});
  EXPECT_EQ(host.FindChild(1)->rect.left, 0);
  EXPECT_EQ(host.FindChild(2)->rect.right, 300);
  box.RemoveElementCell(2);
  EXPECT_EQ(box.FindCell(2), nullptr);
  EXPECT_NE(box.FindCell(1), nullptr);
}

// A null content still gives a real cell linked into the row, with zero sizes and weights, so code
// that walks the cells needs no special case.
TEST(ElementLayoutBox, ANullCellTakesNoRoom) {
  LLayoutRow row(nullptr);
  LLayoutCell* cell = AppendLayoutCell(&row, nullptr);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->minWidth, 0);
  EXPECT_EQ(cell->minHeight, 0);
  EXPECT_EQ(cell->weightX, 0);
  EXPECT_EQ(cell->weightY, 0);
  EXPECT_TRUE(cell->visible);
  EXPECT_EQ(row.first, cell);
}

TEST(ElementLayoutBox, AButtonRowAndItsCloneKeepTheSpacing) {
  LTestHost host;
  LElementLayoutBox box;
  box.InitButtonRow(&host);
  EXPECT_TRUE(box.buttonRow);
  EXPECT_EQ(box.spacingFactor, 0.3);
  box.AddElementCell(1, 10, 10);
  // Ending the row puts control 2 into a second one. The clone's current row must be its own copy
  // of that last row, so its first cell is 2 and not 1.
  box.EndRow();
  box.AddElementCell(2, 10, 10);
  // Clone returns a bare pointer of the base type. The caller owns it, and the cast shows that the
  // copy is a whole box and not a plain cell.
  std::unique_ptr<LLayoutCell> clone(box.Clone());
  auto* copy = dynamic_cast<LElementLayoutBox*>(clone.get());
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->buttonRow);
  EXPECT_EQ(copy->spacingFactor, 0.3);
  EXPECT_EQ(copy->element, &host);
  ASSERT_NE(copy->currentRow, nullptr);
  EXPECT_EQ(copy->currentRow->first->GetControlId(), 2);
}

}  // namespace
