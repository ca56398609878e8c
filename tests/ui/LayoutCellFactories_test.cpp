// Cell groups, control-pair cells and window cells made by the factories.
#include "ui/layout/LayoutCellFactories.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/controls/StandardControls.h"
#include "ui/window/WindowBase.h"

namespace {

// Builds a small real dialog with three child controls and checks how layout cells made by the
// factories show, hide and measure them. The fixture hands its page object to the dialog procedure
// at creation, and the tests then reach the controls through the page's window handle. One test
// drives a cell group, the other a cell that outlives its window.
class LCellPage final : public LWindow {};

class LayoutCellFactories : public ::testing::Test {
 protected:
  void SetUp() override {
    PlatformRegisterStandardControls();
    const uint32_t child = WS_CHILD | WS_VISIBLE;
    const LDialogTableItem items[] = {
        {kStaticClassName, 1201, u"Gain:", child, 0, 7, 7, 40, 10},
        {kEditClassName, 1202, u"", child, 0, 50, 7, 40, 12},
        {kStaticClassName, 1203, u"Other", child, 0, 7, 27, 40, 10},
    };
    LDialogTable table;
    // The dialog is created visible because the tests ask whether its children are visible.
    table.style = WS_POPUP | WS_CAPTION | WS_VISIBLE;
    table.cx = 120;
    table.cy = 60;
    table.items = items;
    table.itemCount = static_cast<int32_t>(std::size(items));
    const std::vector<uint8_t> bytes = PlatformCompileDialogTable(table);
    page.DisableDarkTheme();
    PlatformCreateDialogIndirectParam(bytes.data(), bytes.size(), 0, &WindowDialogProc,
                                      reinterpret_cast<int64_t>(&page));
    ASSERT_NE(page.hwnd, 0u);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when the handle can still be 0.
    if (page.hwnd) PlatformDestroyWindow(page.hwnd);
  }
  bool Visible(int32_t id) { return PlatformIsWindowVisible(PlatformGetDlgItem(page.hwnd, id)); }
  LCellPage page;
};

TEST_F(LayoutCellFactories, APairCellHidesItsControlAndTheNextOne) {
  LLayoutCellGroup* group = AddCellGroup(&page);
  ASSERT_NE(group, nullptr);
  // Only 1201 is named here. Control 1202, next in the table, has no cell of its own, so its
  // visibility below can change only through this pair.
  ASSERT_NE(AddGroupControlPairCell(group, 1201, 40, 10), nullptr);
  ASSERT_NE(AddGroupControlCell(group, 1203, 40, 10), nullptr);
  EXPECT_EQ(group->cells[0]->weightX, 0);
  ASSERT_TRUE(Visible(1202));
  group->Show(&page, false);
  EXPECT_FALSE(Visible(1201));
  EXPECT_FALSE(Visible(1202));
  EXPECT_FALSE(Visible(1203));
  EXPECT_FALSE(group->IsShown(&page));
  group->Show(&page, true);
  EXPECT_TRUE(Visible(1202));
  EXPECT_EQ(group->FindCell(1203), group->cells[1].get());
}

TEST_F(LayoutCellFactories, AWindowCellWhoseWindowIsGoneDoesNothing) {
  PlatformWindow child = PlatformGetDlgItem(page.hwnd, 1203);
  LLayoutCell* cell = AddWindowCell(&page, child, 30, 10);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->weightX, 100);
  ASSERT_TRUE(Visible(1203));
  cell->Show(&page, false);
  EXPECT_FALSE(Visible(1203));
  PlatformDestroyWindow(child);
  cell->Show(&page, true);
  cell->Move(&page, 0, 0, 50, 20);
  EXPECT_FALSE(cell->IsShown(&page));
  // The child is already destroyed, so no width can be read from it and the minimum is 0; the
  // height is the 12 passed in.
  LLayoutCell* fixed = AddWindowCellFixedWidth(&page, child, 12);
  ASSERT_NE(fixed, nullptr);
  EXPECT_EQ(fixed->minWidth, 0);
  EXPECT_EQ(fixed->minHeight, 12);
}

}  // namespace
