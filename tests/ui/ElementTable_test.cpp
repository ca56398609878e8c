// The element table: handles by index, growth by doubling only once the
// array is full and no slot is free, stale handles resolving to the null
// element; and the request readers' statuses.
#include <gtest/gtest.h>

#include "ui/element/Element.h"
#include "ui/element/FillElements.h"
#include "ui/element/Panel.h"

namespace {

// The same element is added over and over, so these tests also rely on the table giving one
// element many handles instead of refusing the duplicate.
class ElementTable : public ::testing::Test {
 protected:
  // The constructor argument is what Resolve returns for a handle with nothing behind it, which
  // the tests compare against GetNullElement().
  LElementTable table{GetNullElement()};
  LColorFillElement element{GetRootPanel(), 5, LFloatRect{0, 0, 10, 10}};
  // Expects handle i + 1 for each add, so it must run on a fresh table. A failed ASSERT leaves
  // this helper but not the calling test.
  void Fill(uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) ASSERT_EQ(table.Add(&element), i + 1);
  }
};

TEST_F(ElementTable, HandsOutOneUpwardAndDoublesWhenFull) {
  EXPECT_EQ(table.Resolve(0), GetNullElement());
  Fill(1023);
  // Handle 0 takes a slot too: 1023 elements plus the null slot fill all 1024, and the next add
  // needs index 1024.
  EXPECT_EQ(table.capacity, 1024u);
  EXPECT_EQ(table.Add(&element), 1024u);
  EXPECT_EQ(table.capacity, 2048u);
  EXPECT_EQ(table.Resolve(1024), &element);
}

TEST_F(ElementTable, AFullTableReusesAFreedSlotThenGrows) {
  Fill(1023);
  // With the array full, slot 700 is the single free one, so the next add must take it and leave
  // the capacity alone. The add after that has to grow.
  table.Free(700);
  EXPECT_EQ(table.Resolve(700), GetNullElement());
  EXPECT_EQ(table.Add(&element), 700u);
  EXPECT_EQ(table.capacity, 1024u);
  EXPECT_EQ(table.Add(&element), 1024u);
  EXPECT_EQ(table.capacity, 2048u);
}

TEST_F(ElementTable, StaleAndOutOfRangeHandlesAreTheNullElement) {
  Fill(3);
  table.Free(2);
  EXPECT_EQ(table.Resolve(2), GetNullElement());
  EXPECT_EQ(table.Resolve(3), &element);
  // Handle 4 is one past the highest used and still inside the array; the next line tries the
  // largest index a handle can hold.
  EXPECT_EQ(table.Resolve(4), GetNullElement());
  EXPECT_EQ(table.Resolve(~uint64_t{0}), GetNullElement());
  // The null element answers nothing and its repaints go nowhere.
  LElementRequest request{kReqGetVisible, 0, 0, 2};
  EXPECT_EQ(GetNullElement()->HandleRequest(request), 0);
  LFloatRect area{0, 0, 5, 5};
  GetNullElement()->Invalidate(area);
  EXPECT_TRUE(IsNullOrRoot(GetNullElement()));
  EXPECT_TRUE(IsNullOrRoot(GetRootPanel()));
}

TEST_F(ElementTable, ATableThatCannotGrowStoresNothing) {
  Fill(1023);
  table.RefuseGrowthForTesting();
  // Zero doubles as the failure answer, since no real element gets handle 0. The checks below make
  // sure the failed add neither overwrote slot 0 nor moved highest.
  EXPECT_EQ(table.Add(&element), 0u);
  EXPECT_EQ(table.capacity, 1024u);
  EXPECT_EQ(table.Resolve(0), GetNullElement());
  EXPECT_EQ(table.highest, 1023u);
}

TEST(ElementRequests, ThePointerReaderChecksSizeAndKind) {
  uint64_t block = 0;
  // The request claims 16 bytes where the reader wants the 8 of a pointer, so it gets null and
  // status 4.
  LElementRequest sized{0x12000003, reinterpret_cast<uint64_t>(&block), 16, 2};
  EXPECT_EQ(ReadRequestPointer(sized), nullptr);
  EXPECT_EQ(sized.status, 4);
  // Here the size is right and the code differs, which gives status 3. A good request keeps the
  // status 2 it was built with.
  LElementRequest get{0x10000003, reinterpret_cast<uint64_t>(&block), 8, 2};
  EXPECT_EQ(ReadRequestPointer(get), nullptr);
  EXPECT_EQ(get.status, 3);
  LElementRequest good{0x12000003, reinterpret_cast<uint64_t>(&block), 8, 2};
  EXPECT_EQ(ReadRequestPointer(good), &block);
  EXPECT_EQ(good.status, 2);
}

TEST(ElementRequests, TheSharedTableGivesHandleOneUpwardAndZeroIsNull) {
  EXPECT_EQ(GetElementTable()->Resolve(0), GetNullElement());
  EXPECT_GE(GetElementTable()->highest, 1u);
}

}  // namespace
