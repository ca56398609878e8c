// d-string fields, the integrity descriptor's implementation use, name
// trees and marker properties.
#include "base/optical/UdfFields.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/containers/CheckedAlloc.h"

namespace {

TEST(DString, Unicode) {
  uint8_t field[40];
  // The 0xEE fill shows which bytes the call wrote: the padding must become 0 and byte 32 must
  // stay as it was.
  std::memset(field, 0xEE, sizeof field);
  SetDString32Unicode(field, u"ABC");
  const uint8_t head[7] = {0x10, 0x00, 0x41, 0x00, 0x42, 0x00, 0x43};
  EXPECT_EQ(0, std::memcmp(field, head, 7));
  for (int i = 7; i < 31; ++i) EXPECT_EQ(field[i], 0) << i;
  // The last byte holds the used length: 1 for the leading 0x10 plus 3 characters of 2 bytes makes
  // 7.
  EXPECT_EQ(field[31], 7);
  EXPECT_EQ(field[32], 0xEE) << "nothing past the field";

  SetDString32Unicode(field, u"ABCDEFGHIJKLMNOPQRST");
  EXPECT_EQ(field[30], 'O') << "fifteen characters kept";
  EXPECT_EQ(field[31], 31);

  uint8_t wide[130];
  std::memset(wide, 0xEE, sizeof wide);
  // Bytes 1 to 126 hold 63 characters, so the 64th is dropped and the length is 1 + 126 = 127.
  std::u16string sixtyFour(64, u'x');
  SetDString128Unicode(wide, sixtyFour.c_str());
  EXPECT_EQ(wide[127], 127);
  EXPECT_EQ(wide[128], 0xEE);
}

TEST(DString, EightBit) {
  uint8_t field[32] = {};
  SetDString32(field, true, u"Urlaub");
  EXPECT_EQ(field[0], 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(field + 1), 6), "Urlaub");
  EXPECT_EQ(field[31], 7);
  SetDString32(field, true, u"Grüße");
  EXPECT_EQ(field[3], 0xFC) << "ISO 8859-1 byte";
  // A Japanese title falls back to UTF-8 and is never cut inside a
  // character: 11 characters of 3 bytes fill 30 bytes with 10 whole ones.
  SetDString32(field, true, u"日本語のタイトルです。");
  EXPECT_EQ(field[0], 8);
  EXPECT_EQ(field[31], 31);
  EXPECT_EQ(field[1], 0xE6);
  SetDString32(field, true, u"あいうえおかきくけこa");  // 30 bytes then one more
  EXPECT_EQ(field[31], 31);
  SetDString32(field, true, u"aあいうえおかきくけこ");  // 1 + 27 fits, the tenth would not
  EXPECT_EQ(field[31], 29);
  // Passing false asks for the two-byte form even though this letter would fit in one byte.
  SetDString32(field, false, u"A");
  EXPECT_EQ(field[0], 16);
}

TEST(Lvid, ImplementationUse) {
  uint8_t area[46];
  std::memset(area, 0xEE, sizeof area);
  InitLvidImplementationUse(area, 0x0250, 7, 3);
  EXPECT_EQ(area[0], 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(area + 1)), "*Wendramoor");
  EXPECT_EQ(area[24], 0);
  EXPECT_EQ(area[32], 7);
  EXPECT_EQ(area[36], 3);
  // 0x0250 is stored three times, low byte first, and fills bytes 40 to 45, the end of the area.
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(area[40 + 2 * k], 0x50);
    EXPECT_EQ(area[41 + 2 * k], 0x02);
  }
}

int g_freed = 0;

class LCountedValue final : public LNameTreeValue {
 public:
  explicit LCountedValue(int tag) : tag(tag) {}
  ~LCountedValue() override { ++g_freed; }
  int tag;
};

// Visits left, node, right, so the tags come out in the tree's sort order.
void InOrder(LRBNode* node, std::vector<int>& out) {
  if (!node) return;
  InOrder(node->left, out);
  out.push_back(static_cast<LCountedValue*>(node->payload)->tag);
  InOrder(node->right, out);
}

TEST(NameTree, EqualNamesKeepInsertionOrder) {
  LRBNode* root = nullptr;
  const char16_t* names[3] = {u"b", u"a", u"b"};
  for (int i = 0; i < 3; ++i) {
    auto* node = static_cast<LRBNode*>(CheckedMalloc(sizeof(LRBNode)));
    ASSERT_NE(node, nullptr);
    // The key is the address of the name, not a copy, so the text must outlive the node. The tree
    // links are left to InsertNameNode.
    node->key = reinterpret_cast<uint64_t>(names[i]);
    node->payload = new LCountedValue(i);
    InsertNameNode(&root, node);
  }
  std::vector<int> order;
  InOrder(root, order);
  // Tag 1 is the a; tags 0 and 2 are both b, and the later one goes after the earlier.
  EXPECT_EQ(order, (std::vector<int>{1, 0, 2}));
  // The counter is global, so it restarts here; each payload's destructor then adds one.
  g_freed = 0;
  FreeNameTree(&root, root);
  EXPECT_EQ(g_freed, 3);
  EXPECT_EQ(root, nullptr);
}

TEST(MarkerProperty, StoresDecimalText) {
  LStringMap markers;
  SetMarkerPropertyInt(markers, u"marker_1_pos", -5);
  char16_t out[260];
  markers.GetTextW(u"marker_1_pos", u"", out);
  EXPECT_EQ(std::u16string(out), u"-5");
  // A null name must be tolerated; the check is only that the call returns.
  SetMarkerPropertyInt(markers, nullptr, 1);
}

}  // namespace
