/*
 * Tests heap arrays that keep their element count in the four bytes before the first element, and
 * the owning-pointer helpers used beside them. Creation must hand back null without constructing
 * anything when memory or the count's range does not suffice, and deletion reads the stored count
 * to destroy elements from last to first. Small element types write their ids to a shared list on
 * destruction, which makes that order visible. Variants for owned pointers, counted interfaces and
 * table cells differ in what they do with each slot.
 */
#include "base/containers/CountedArray.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FailingAllocator.h"
#include "InjectedMemoryStatus.h"
#include "base/containers/OwnedPointer.h"
#include "base/text/TextCells.h"

namespace {

// Destructors take no arguments, so they find the list to write to through this global. It points
// to a vector of the running test.
std::vector<int>* g_destroyed = nullptr;

struct Tracked {
  int id = -1;
  ~Tracked() {
    if (g_destroyed) g_destroyed->push_back(id);
  }
};

// The alignment is stricter than the 4-byte count. The elements cannot simply start 4 bytes into
// the block, so padding has to come before the count.
struct alignas(16) Wide {
  double a = 1.5;
  double b = 2.5;
};

class Polymorphic {
 public:
  explicit Polymorphic(int id) : id_(id) {}
  // Unlike Tracked, this destructor does not check for null, so `g_destroyed` must be set whenever
  // such an object is deleted.
  virtual ~Polymorphic() { g_destroyed->push_back(id_); }

 private:
  int id_;
};

class CountedArrayTest : public ::testing::Test {
 protected:
  void SetUp() override { g_destroyed = &destroyed; }
  // The vector dies with the fixture, so the pointer is cleared before a later destructor could
  // write through it.
  void TearDown() override { g_destroyed = nullptr; }
  std::vector<int> destroyed;
};

TEST_F(CountedArrayTest, CountStandsInTheFourBytesBeforeTheFirstElement) {
  int32_t* a = NewCountedArray<int32_t>(5);
  ASSERT_NE(a, nullptr);
  int32_t stored;
  // Reads the count straight from memory to fix the layout itself, independently of
  // CountedArrayCount. memcpy avoids any assumption about types or alignment.
  std::memcpy(&stored, reinterpret_cast<char*>(a) - 4, 4);
  EXPECT_EQ(stored, 5);
  EXPECT_EQ(CountedArrayCount(a), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], 0);
  DeleteCountedArray(a);
}

TEST_F(CountedArrayTest, ElementsAreDestroyedLastToFirst) {
  Tracked* a = NewCountedArray<Tracked>(4);
  ASSERT_NE(a, nullptr);
  for (int i = 0; i < 4; ++i) a[i].id = i;
  DeleteCountedArray(a);
  EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 1, 0}));
}

TEST_F(CountedArrayTest, AZeroElementArrayStillHasItsCountBlock) {
  Tracked* a = NewCountedArray<Tracked>(0);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(CountedArrayCount(a), 0);
  DeleteCountedArray(a);  // the leak checker sees the block freed
  EXPECT_TRUE(destroyed.empty());
  DeleteCountedArray(static_cast<Tracked*>(nullptr));
}

TEST_F(CountedArrayTest, StrictlyAlignedElementsSitAlignedWithTheCountJustBefore) {
  Wide* a = NewCountedArray<Wide>(3);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % alignof(Wide), 0u);
  EXPECT_EQ(CountedArrayCount(a), 3);
  EXPECT_EQ(a[2].b, 2.5);
  DeleteCountedArray(a);
}

TEST_F(CountedArrayTest, FailedOrOverflowingRequestsConstructNothing) {
  {
    FailingAllocator failing(0);
    int32_t before = AllocationFailureCount();
    EXPECT_EQ(NewCountedArray<Tracked>(3), nullptr);
    EXPECT_EQ(AllocationFailureCount(), before + 1);
  }
  // An element takes 4 bytes, so 2^62 of them make 2^64 bytes, which wraps to 0 in 64 bits.
  // Without an overflow check a tiny block would pass for a huge array.
  EXPECT_EQ(NewCountedArray<Tracked>(uint64_t{1} << 62), nullptr);
  EXPECT_EQ(NewCountedArray<char>(uint64_t{INT32_MAX} + 1), nullptr);  // the count cannot hold it
  {
    // With no memory reported as available, the checked variant refuses 200000 doubles, 1.6
    // million bytes, but still grants 1000, or 8000 bytes.
    InjectedMemoryStatus low(0, 0);
    EXPECT_EQ(NewCountedArrayChecked<double>(200000), nullptr);
    double* small = NewCountedArrayChecked<double>(1000);
    EXPECT_NE(small, nullptr);
    DeleteCountedArray(small);
  }
  EXPECT_TRUE(destroyed.empty());
}

TEST_F(CountedArrayTest, OwnedPointerArraysSkipNullSlotsAndDeleteTheRestLastToFirst) {
  Polymorphic** a = NewCountedArray<Polymorphic*>(4);
  ASSERT_NE(a, nullptr);
  // Slot 1 is left alone and stays null from creation, so the expected order is 3, 2, 0.
  a[0] = new Polymorphic(0);
  a[2] = new Polymorphic(2);
  a[3] = new Polymorphic(3);
  DeleteOwnedPtrArray(a);
  EXPECT_EQ(destroyed, (std::vector<int>{3, 2, 0}));
}

TEST_F(CountedArrayTest, ResetPtrArray4DestroysTheOldElementsAndLeavesFourNullSlots) {
  Polymorphic** slots = nullptr;
  // A null array is accepted: there is nothing to destroy, and the caller's pointer receives a new
  // array of four null slots.
  ResetPtrArray4(slots, [](Polymorphic* p) { delete p; });
  ASSERT_NE(slots, nullptr);
  slots[1] = new Polymorphic(1);
  slots[3] = new Polymorphic(3);
  ResetPtrArray4(slots, [](Polymorphic* p) { delete p; });
  ASSERT_NE(slots, nullptr);
  EXPECT_EQ(CountedArrayCount(slots), 4);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(slots[i], nullptr);
  EXPECT_EQ(destroyed, (std::vector<int>{3, 1}));
  // Freeing the block is enough here, because the slots are null; this call does not delete what
  // pointers refer to.
  DeleteCountedArray(slots);
}

TEST_F(CountedArrayTest, DeleteOwnedArrayFreesElementsBlockAndHolder) {
  // The holder must come from CheckedMalloc because DeleteOwnedArray frees it together with the
  // array it points to.
  auto** holder = static_cast<Polymorphic**>(CheckedMalloc(sizeof(Polymorphic*)));
  ASSERT_NE(holder, nullptr);
  // The callback constructs elements in place in ascending order, so they are numbered 0, 1, 2 and
  // their destruction reads 2, 1, 0.
  int next = 0;
  *holder = NewCountedArrayWith<Polymorphic>(3, false, [&](void* p) { new (p) Polymorphic(next++); });
  ASSERT_NE(*holder, nullptr);
  DeleteOwnedArray(holder);
  EXPECT_EQ(destroyed, (std::vector<int>{2, 1, 0}));
}

struct Interface {
  int* releases;
  void Release() { ++*releases; }
};

TEST_F(CountedArrayTest, ComPointerArraysReleaseEachHeldInterface) {
  int releases = 0;
  Interface one{&releases}, two{&releases};
  Interface** a = NewCountedArray<Interface*>(3);
  ASSERT_NE(a, nullptr);
  // The interfaces live on the stack, and their Release only counts. Slot 1 stays null and must be
  // skipped, which leaves two releases.
  a[0] = &one;
  a[2] = &two;
  DeleteComPtrArray(a);
  EXPECT_EQ(releases, 2);
}

TEST_F(CountedArrayTest, TextCellArraysStartEmptyAndResetReplacesThem) {
  LTableCell* cells = nullptr;
  NewTableCellArray(cells, 2);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(cells[1].text[0], 0);
  EXPECT_EQ(cells[1].value, 0);
  cells[0].text[0] = u'x';
  // Reset replaces the array through the reference, so earlier pointers to its cells are no longer
  // valid. The x written above must not show up in the new cells.
  ResetTableCellArray(cells, 5);
  ASSERT_NE(cells, nullptr);
  EXPECT_EQ(CountedArrayCount(cells), 5);
  EXPECT_EQ(cells[0].text[0], 0);
  DeleteCountedArray(cells);
}

class Counted : public LRefCountedObject {
 public:
  explicit Counted(bool* gone) : gone_(gone) {}
  ~Counted() override { *gone_ = true; }

 private:
  bool* gone_;
};

TEST(OwnedPointer, ReleaseDeletesWhenTheLastReferenceGoes) {
  bool gone = false;
  auto* object = new Counted(&gone);
  // A new object already holds one reference, so the first AddRef gives 2, and it takes two
  // releases to delete it.
  EXPECT_EQ(object->AddRef(), 2);
  EXPECT_EQ(ReleaseComObject(object), 1);
  EXPECT_FALSE(gone);
  LRefCountedObject* held = object;
  SafeRelease(held);
  EXPECT_EQ(held, nullptr);
  EXPECT_TRUE(gone);
}

TEST(OwnedPointer, ResetOwnedPointerDeletesTheOldObjectOnlyWhenReplaced) {
  std::vector<int> destroyed;
  // This test does not use the fixture, so it sets the global itself and must clear it before the
  // local vector goes away.
  g_destroyed = &destroyed;
  Polymorphic* field = nullptr;
  auto* first = new Polymorphic(1);
  ResetOwnedPointer(field, first);
  // Setting the same pointer again must do nothing. Deleting the old object first would leave the
  // field pointing at freed memory.
  ResetOwnedPointer(field, first);
  EXPECT_TRUE(destroyed.empty());
  ResetOwnedPointer(field, new Polymorphic(2));
  EXPECT_EQ(destroyed, (std::vector<int>{1}));
  // The type is given explicitly because it cannot be deduced from nullptr. Resetting to null
  // deletes the held object.
  ResetOwnedPointer<Polymorphic>(field, nullptr);
  EXPECT_EQ(destroyed, (std::vector<int>{1, 2}));
  g_destroyed = nullptr;
}

}  // namespace
