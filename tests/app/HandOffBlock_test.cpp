// The hand-off block: what a second start sends, and what the running copy
// accepts. The receiver's side takes whatever another process wrote, so
// refused sizes and counts and unterminated slots are tested byte by byte.
#include "app/HandOffBlock.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/bytes/ByteOrder.h"
#include "base/containers/CheckedAlloc.h"

namespace {

struct Block {
  uint8_t* data = nullptr;
  uint64_t size = 0;
  explicit Block(const std::vector<std::u16string>& arguments) {
    std::vector<const char16_t*> pointers;
    for (const auto& a : arguments) pointers.push_back(a.c_str());
    data = BuildHandOffBlock(static_cast<int32_t>(pointers.size()), pointers.data(), &size);
  }
  ~Block() { CheckedFree(data); }
};

std::vector<std::u16string> Receive(const void* data, uint64_t size, bool* accepted) {
  LHandOffArguments list;
  *accepted = ParseHandOffBlock(data, size, &list);
  std::vector<std::u16string> out;
  for (int32_t i = 0; i < list.count; ++i) out.push_back(list.strings[i]);
  FreeHandOffArguments(&list);
  return out;
}

TEST(HandOffBlock, TwoHundredArgumentsAreCutTo128) {
  std::vector<std::u16string> arguments;
  for (int i = 0; i < 200; ++i) arguments.push_back(u"file" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)));
  Block block(arguments);
  ASSERT_NE(block.data, nullptr);
  EXPECT_EQ(block.size, 66564u);
  EXPECT_EQ(LoadLE32(block.data), 128u);
  bool accepted = false;
  auto received = Receive(block.data, block.size, &accepted);
  ASSERT_TRUE(accepted);
  ASSERT_EQ(received.size(), 128u);
  EXPECT_EQ(received[127], arguments[127]);
}

TEST(HandOffBlock, LongArgumentsAreCutExceptArgumentOneInTheLongBlock) {
  struct Case {
    size_t position;  // where the long argument stands
    size_t length;
    uint64_t blockSize;
    size_t arrives;  // its length on arrival
  };
  const Case cases[] = {
      {2, 300, 66564, 259},   // not argument 1: cut to its slot
      {1, 300, 74756, 300},   // argument 1: whole in the tail
      {1, 259, 66564, 259},   // fits its slot: the short block
      {1, 260, 74756, 260},
      {1, 5000, 74756, 4095},  // the tail's limit
  };
  for (const Case& c : cases) {
    std::vector<std::u16string> arguments = {u"/usr/bin/roduvido", u"a.kqj", u"b.kqj"};
    arguments[c.position] = std::u16string(c.length, u'x');
    Block block(arguments);
    ASSERT_NE(block.data, nullptr);
    EXPECT_EQ(block.size, c.blockSize) << c.position << "/" << c.length;
    bool accepted = false;
    auto received = Receive(block.data, block.size, &accepted);
    ASSERT_TRUE(accepted);
    ASSERT_EQ(received.size(), 3u);
    EXPECT_EQ(received[c.position].size(), c.arrives) << c.position << "/" << c.length;
    if (c.blockSize == 74756) {
      // Slot 1 still holds the cut copy.
      std::u16string slot(reinterpret_cast<const char16_t*>(block.data + 4 + 520));
      EXPECT_EQ(slot.size(), 259u);
    }
  }
}

TEST(HandOffBlock, RefusesWrongSizesAndCounts) {
  std::vector<uint8_t> block(74756, 0);
  struct Case {
    uint64_t size;
    int32_t count;
    bool accepted;
  };
  const Case cases[] = {
      {66564, 0, false},   {66564, 200, false}, {66564, -1, false}, {66564, 129, false},
      {66564, 1, true},    {66564, 128, true},  {74756, 1, false},  {74756, 2, true},
      {66563, 1, false},   {74757, 2, false},   {4, 1, false},      {0, 1, false},
  };
  for (const Case& c : cases) {
    StoreLE32(block.data(), static_cast<uint32_t>(c.count));
    bool accepted = false;
    Receive(block.data(), c.size, &accepted);
    EXPECT_EQ(accepted, c.accepted) << c.size << " bytes, count " << c.count;
  }
  bool accepted = true;
  Receive(nullptr, 66564, &accepted);
  EXPECT_FALSE(accepted);
}

TEST(HandOffBlock, SlotsWithoutTheirEndAreCutInsideTheirSlot) {
  std::vector<uint8_t> block(74756, 0);
  StoreLE32(block.data(), 3);
  // Every character set: no NUL anywhere in the slots or the tail.
  for (size_t i = 4; i < block.size(); i += 2) StoreLE16(block.data() + i, u'Z');
  bool accepted = false;
  auto received = Receive(block.data(), block.size(), &accepted);
  ASSERT_TRUE(accepted);
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].size(), 259u);
  EXPECT_EQ(received[1].size(), 4095u);
  EXPECT_EQ(received[2].size(), 259u);
}

}  // namespace
