// The small routines of other subsystems' records, the point lists, the
// spline, the polygon fill hook, named shared memory and numbered keys.
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "ScopedKeyStore.h"
#include "Utf.h"
#include "base/math/CatmullRom.h"
#include "base/containers/PointLists.h"
#include "base/math/PolygonFill.h"
#include "base/system/SharedMemory.h"
#include "base/text/SmallRecords.h"
#include "platform/FileError.h"
#include "platform/RuntimeFolder.h"
#include "platform/SharedMemory.h"

namespace {

// Builds a heap list in the order of the values; the caller frees it. Each value is copied whole,
// so its null next pointer is what ends the list until another node is linked on.
template <typename Node>
Node* MakeList(std::initializer_list<Node> values) {
  Node* head = nullptr;
  // Points at the link to fill next, first the head and then the last node's next, so the first
  // node needs no case of its own.
  Node** tail = &head;
  for (const Node& v : values) {
    *tail = new Node(v);
    tail = &(*tail)->next;
  }
  return head;
}

TEST(PointLists, EqualityAndCopies) {
  LPointNode* a = MakeList<LPointNode>({{nullptr, 1, 2}, {nullptr, 3, 4}});
  LPointNode* b = MakeList<LPointNode>({{nullptr, 1, 2}, {nullptr, 3, 4}});
  LPointNode* shorter = MakeList<LPointNode>({{nullptr, 1, 2}});
  LPointNode* other = MakeList<LPointNode>({{nullptr, 1, 2}, {nullptr, 4, 3}});
  EXPECT_TRUE(ArePointListsEqual(a, b));
  EXPECT_TRUE(ArePointListsEqual(nullptr, nullptr));
  // A list that is a prefix of the other is unequal, and it is tried on either side because the
  // shorter one may run out first in either argument.
  EXPECT_FALSE(ArePointListsEqual(a, shorter));
  EXPECT_FALSE(ArePointListsEqual(shorter, a));
  EXPECT_FALSE(ArePointListsEqual(a, other));
  for (LPointNode* list : {a, b, shorter, other}) FreeList(list);

  LTripleNode* source = MakeList<LTripleNode>({{nullptr, 1, 2, 3}, {nullptr, 4, 5, 6}});
  LTripleNode* target = MakeList<LTripleNode>({{nullptr, 9, 9, 9}});
  CopyTripleList(&target, source);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->next, nullptr);
  // The copy has nodes of its own in place of the old 9, 9, 9 node, which is why source is freed
  // separately below.
  EXPECT_NE(target, source);
  EXPECT_EQ(target->next->third, 6);
  EXPECT_EQ(target->next->next, nullptr);
  CopyTripleList(&target, target);  // itself: unchanged, nothing freed twice
  EXPECT_EQ(target->first, 1);
  // A null source empties the target, so there is nothing left of it to free at the end.
  CopyTripleList(&target, nullptr);
  EXPECT_EQ(target, nullptr);
  FreeList(source);

  LIntNode* ints = MakeList<LIntNode>({{nullptr, 5}});
  LIntNode* copy = nullptr;
  CopyIntList(&copy, ints);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->value, 5);
  FreeList(ints);
  FreeList(copy);
}

TEST(CatmullRom, PassesThroughItsInnerPoints) {
  const float positions[] = {0.0f, 1.0f, 3.0f, 4.5f};
  const float values[] = {2.0f, -1.0f, 5.0f, 0.5f};
  EXPECT_FLOAT_EQ(CatmullRomValue(values, positions, 1.0f), -1.0f);
  EXPECT_FLOAT_EQ(CatmullRomValue(values, positions, 3.0f), 5.0f);
  // Points on a line give the line.
  const float line[] = {0.0f, 2.0f, 6.0f, 9.0f};
  // The values are twice their positions, so position 2, halfway between 1 and 3, must give 4
  // although the points are unevenly spaced.
  EXPECT_NEAR(CatmullRomValue(line, positions, 2.0f), 4.0f, 1e-5);
}

TEST(SmallRecords, AsciiAlnum) {
  for (char16_t c : {u'0', u'9', u'A', u'Z', u'a', u'z'}) EXPECT_TRUE(IsAsciiAlnum(c));
  // Slash and colon enclose the digits, @ and [ the capitals, the backquote and { the small
  // letters, so a range wrong by one shows up here. The accented letters lie outside ASCII.
  for (char16_t c : {u'_', u'-', u' ', u'/', u':', u'@', u'[', u'`', u'{', u'é', u'Ä', u'\0'})
    EXPECT_FALSE(IsAsciiAlnum(c));
}

TEST(SmallRecords, FreshWordAndSlotArrays) {
  LArray<uint64_t, true> words;
  ResetWordArray(&words, 5);
  ASSERT_EQ(words.used, 5u);
  for (uint64_t i = 0; i < 5; ++i) EXPECT_EQ(words[i], 0u);
  LArray<LMemorySlot, true> slots;
  ResetSlotArray(&slots, 3);
  ASSERT_EQ(slots.used, 3u);
  EXPECT_EQ(slots[2].address, -1);
  EXPECT_EQ(slots[2].size, 0);
  EXPECT_EQ(slots[2].index, -1);
  EXPECT_EQ(slots[2].used, 0);
  ResetSlotArray(&slots, 0);
  EXPECT_EQ(slots.used, 0u);
}

TEST(SmallRecords, NumberedKeysTakeTheFirstFreeNumber) {
  ScopedKeyStore store;
  LNumberedKey key;
  ASSERT_TRUE(CreateNumberedRegistryKey(kKeyRootCurrentUser, u"Software\\Test\\Jobs", &key));
  EXPECT_EQ(std::u16string(key.number), u"1");
  EXPECT_EQ(std::u16string(key.path), u"Software\\Test\\Jobs\\1");
  // Key 3 is made by hand to leave a gap: with 1 and 3 taken the next call gets 2, and the one
  // after it skips 3 and gets 4.
  ASSERT_EQ(KeyStoreCreateKey(kKeyRootCurrentUser, "Software\\Test\\Jobs\\3"), kKeyStoreOk);
  ASSERT_TRUE(CreateNumberedRegistryKey(kKeyRootCurrentUser, u"Software\\Test\\Jobs", &key));
  EXPECT_EQ(std::u16string(key.number), u"2");
  ASSERT_TRUE(CreateNumberedRegistryKey(kKeyRootCurrentUser, u"Software\\Test\\Jobs", &key));
  EXPECT_EQ(std::u16string(key.number), u"4");
  EXPECT_TRUE(KeyStoreKeyExists(kKeyRootCurrentUser, "Software\\Test\\Jobs\\4"));
  // 258 characters, a backslash and one digit make 260 before the terminator, which has to be
  // refused.
  std::u16string tooLong(258, u'k');
  EXPECT_FALSE(CreateNumberedRegistryKey(kKeyRootCurrentUser, tooLong.c_str(), &key));
}

struct FillCall {
  int calls = 0;
  int32_t count = 0;
  uint32_t color = 0;
  float lastX = 0;
};
// Global because the fill hook is a plain function whose arguments carry no test data.
FillCall g_fill;

bool RecordFill(LImageBuffer*, const LPolygonPoint* points, int32_t count, uint32_t color) {
  ++g_fill.calls;
  g_fill.count = count;
  g_fill.color = color;
  // Reading the last point shows that the whole array arrived; count must be at least 1 here.
  g_fill.lastX = points[count - 1].x;
  return true;
}

TEST(PolygonFill, GoesThroughTheRegisteredFillInWhite) {
  LPolygonPoint points[4] = {{0, 0}, {10, 0}, {10, 10}, {0.5f, 10}};
  auto* image = reinterpret_cast<LImageBuffer*>(&points);  // the double never touches it
  EXPECT_FALSE(FillPolygonWhite(image, points, 4));  // nothing registered
  SetPolygonFillHook(RecordFill);
  EXPECT_TRUE(FillPolygonWhite(image, points, 4));
  // Two points enclose no area, so the call fails before it reaches the hook, and the call count
  // below stays at 1.
  EXPECT_FALSE(FillPolygonWhite(image, points, 2));
  // The hook is global state and is taken out again so that later tests do not reach RecordFill.
  SetPolygonFillHook(nullptr);
  EXPECT_EQ(g_fill.calls, 1);
  EXPECT_EQ(g_fill.count, 4);
  EXPECT_EQ(g_fill.color, 0xFFFFFFFFu);
  EXPECT_FLOAT_EQ(g_fill.lastX, 0.5f);
}

TEST(SharedMemory, MutexNameAndNamedOpen) {
  char16_t mutexName[260];
  ASSERT_TRUE(MakeSharedMemoryMutexName(mutexName, u"Local\\Capture\\Info"));
  EXPECT_EQ(std::u16string(mutexName), u"Global\\fmmLocal_Capture_Info");
  // The prefix Global\fmm takes 10 characters, so 255 more cannot fit the 260-character buffer.
  std::u16string tooLong(255, u'n');
  EXPECT_FALSE(MakeSharedMemoryMutexName(mutexName, tooLong.c_str()));

  // The process id keeps parallel runs of the test from sharing one memory object.
  std::u16string name = U16("Local\\roduvido-base-shm-" + std::to_string(getpid()));
  LSharedMemory memory;
  // Open does not create the object: a missing name gives an error code and leaves the view null.
  EXPECT_EQ(memory.Open(name.c_str(), 64), static_cast<uint32_t>(kFileErrorNotFound));
  EXPECT_EQ(memory.view, nullptr);
  uint32_t error = 0;
  void* made = PlatformCreateSharedMemory(name.c_str(), 64, &error);
  ASSERT_NE(made, nullptr);
  std::strcpy(static_cast<char*>(made), "capture info");
  ASSERT_EQ(memory.Open(name.c_str(), 64), 0u);
  EXPECT_STREQ(static_cast<char*>(memory.view), "capture info");
  EXPECT_EQ(memory.size, 64u);
  memory.Close();
  EXPECT_EQ(memory.view, nullptr);
  // Close ended only the view held by memory. The mapping made directly needs its own unmap, and
  // the name is deleted separately.
  PlatformUnmapSharedMemory(made, 64);
  PlatformDeleteSharedMemory(name.c_str());
  char16_t mutex[260];
  char lock[4096];
  if (MakeSharedMemoryMutexName(mutex, name.c_str()) && PlatformRuntimeObjectPath(mutex, ".lock", lock, sizeof lock))
    unlink(lock);
}

}  // namespace
