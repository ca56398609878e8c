// The HEIF box readers on hand-made boxes, and on a file heif-enc made,
// judged by heif-info.
#include <cstdio>
#include <string>

#include "ToolFixtures.h"
#include "image/formats/HeifBoxes.h"

namespace {

// Appends the low n bytes of v, highest first, as HEIF boxes store numbers.
void Put(Bytes& b, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void PutType(Bytes& b, const char* type) { b.insert(b.end(), type, type + 4); }
// The size field covers its own eight header bytes too, so 12 bytes of content give a box size of
// 20.
Bytes Box(const char* type, const Bytes& content) {
  Bytes b;
  Put(b, content.size() + 8, 4);
  PutType(b, type);
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

TEST(HeifBoxes, ItemLocations) {
  // Version 1, offset and length 4 bytes, base offset 0: one item, two extents.
  Bytes iloc;
  Put(iloc, 0x01000000, 4);
  // The two nibbles are the byte widths of each extent's offset and length. The next byte being 0
  // means that neither a base offset nor an extent index is stored.
  Put(iloc, 0x44, 1);
  Put(iloc, 0x00, 1);
  Put(iloc, 1, 2);     // items
  Put(iloc, 7, 2);     // id
  Put(iloc, 1, 2);     // construction method 1
  Put(iloc, 0, 2);     // data reference
  Put(iloc, 2, 2);     // extents
  // Offset and length pairs: 3 bytes from 10, then 2 bytes from 20.
  Put(iloc, 10, 4), Put(iloc, 3, 4), Put(iloc, 20, 4), Put(iloc, 2, 4);
  LMemoryReader reader(iloc.data(), iloc.size());
  std::vector<LHeifItemLocation> list;
  ASSERT_TRUE(ReadItemLocations(reader, &list));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].itemId, 7u);
  EXPECT_EQ(list[0].construction, 1);
  ASSERT_EQ(list[0].extents.size(), 2u);
  EXPECT_EQ(list[0].extents[1].offset, 20u);

  // From idat: the extents' bytes in order.
  Bytes idat(32);
  for (size_t i = 0; i < idat.size(); ++i) idat[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> data;
  // An empty source shows that an item with construction method 1 takes its bytes from idat alone.
  LMemoryReader none(nullptr, 0);
  ASSERT_TRUE(ReadItemData(none, list, idat.data(), idat.size(), 7, &data));
  EXPECT_EQ(data, (std::vector<uint8_t>{10, 11, 12, 20, 21}));
  // The second extent covers bytes 20 and 21, so it needs 22 bytes of idat and one too few must
  // fail. The call after it asks for an item that is not in the list.
  EXPECT_FALSE(ReadItemData(none, list, idat.data(), 21, 7, &data));  // past idat
  EXPECT_FALSE(ReadItemData(none, list, idat.data(), idat.size(), 8, &data));

  // All sizes 0 with two extents; truncation.
  Bytes zero;
  // One item with two extents whose offset and length fields are zero bytes wide, so the extents
  // take no room in the box and its length puts no limit on their number. The reader refuses this.
  Put(zero, 0, 4), Put(zero, 0, 1), Put(zero, 0, 1), Put(zero, 1, 2), Put(zero, 1, 2), Put(zero, 0, 2), Put(zero, 2, 2);
  LMemoryReader z(zero.data(), zero.size());
  list.clear();
  EXPECT_FALSE(ReadItemLocations(z, &list));
  // One byte less cuts into the last extent's length field.
  LMemoryReader cut(iloc.data(), iloc.size() - 1);
  list.clear();
  EXPECT_FALSE(ReadItemLocations(cut, &list));
}

TEST(HeifBoxes, ItemDataFromTheSourceIsCheckedBeforeAllocating) {
  std::vector<LHeifItemLocation> list(1);
  list[0].itemId = 1;
  list[0].baseOffset = 4;
  // Each extent is index, offset and length. With the base offset of 4 they cover file bytes 4 to
  // 5 and 10 to 11, the second ending exactly at the end of the file.
  list[0].extents = {{0, 0, 2}, {0, 6, 2}};
  Bytes file = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
  std::vector<uint8_t> data;
  ASSERT_TRUE(ReadItemData(LMemoryReader(file.data(), file.size()), list, nullptr, 0, 1, &data));
  EXPECT_EQ(data, (std::vector<uint8_t>{4, 5, 10, 11}));
  // Lengths that wrap, or that the source cannot hold, allocate nothing.
  list[0].extents = {{0, 0, UINT64_MAX}, {0, 0, 2}};
  // UINT64_MAX + 2 wraps round to 1, a total that would look harmless if the lengths were simply
  // added up.
  EXPECT_FALSE(ReadItemData(LMemoryReader(file.data(), file.size()), list, nullptr, 0, 1, &data));
  list[0].extents = {{0, 0, 1ull << 40}};
  EXPECT_FALSE(ReadItemData(LMemoryReader(file.data(), file.size()), list, nullptr, 0, 1, &data));
  list[0].version = 1;
  // Method 2 places the data inside another item. It is refused even though the extent itself
  // would fit the file.
  list[0].construction = 2;
  list[0].extents = {{0, 0, 2}};
  EXPECT_FALSE(ReadItemData(LMemoryReader(file.data(), file.size()), list, nullptr, 0, 1, &data));
}

TEST(HeifBoxes, HeadersAndProperties) {
  Bytes big;
  // A 32-bit size of 1 means the real size follows the type as 64 bits. The reader here holds just
  // those 16 header bytes, so a size of 24 also shows that the header is read without requiring
  // the content.
  Put(big, 1, 4), PutType(big, "mdat"), Put(big, 24, 8);
  LMemoryReader r(big.data(), big.size());
  uint32_t type = 0;
  uint64_t size = 0;
  ASSERT_TRUE(ReadBoxHeader(r, &type, &size));
  EXPECT_EQ(size, 24u);
  Bytes small;
  // A box cannot be smaller than its own eight-byte header, and accepting 4 would move a box walk
  // backwards into it.
  Put(small, 4, 4), PutType(small, "free");
  LMemoryReader s(small.data(), small.size());
  EXPECT_FALSE(ReadBoxHeader(s, &type, &size));

  // Builds an ipco with two properties, ispe as number 1 and irot as number 2, then an ipma that
  // ties item 5 to them. The argument is the second association's property number.
  auto iprp = [](uint8_t index) {
    Bytes ispe, irot = {7}, ipma;
    Put(ispe, 0, 4), Put(ispe, 640, 4), Put(ispe, 480, 4);
    Bytes ipco = Box("ispe", ispe);
    Bytes rot = Box("irot", irot);
    ipco.insert(ipco.end(), rot.begin(), rot.end());
    Put(ipma, 0, 4), Put(ipma, 1, 4), Put(ipma, 5, 2), Put(ipma, 3, 1);
    // The top bit of an association marks it essential and the low seven are a 1-based property
    // number, so 0x81 is ispe. A 0 stands for no property and must be passed over without failing.
    ipma.push_back(0x81), ipma.push_back(index), ipma.push_back(0x00);
    Bytes out = Box("ipco", ipco), map = Box("ipma", ipma);
    out.insert(out.end(), map.begin(), map.end());
    return out;
  };
  Bytes good = iprp(2);
  LMemoryReader g(good.data(), good.size());
  std::map<uint32_t, LHeifItemProperties> map;
  ASSERT_TRUE(ReadItemProperties(g, good.size(), &map));
  ASSERT_EQ(map.count(5), 1u);
  EXPECT_EQ(map[5].width, 640u);
  EXPECT_EQ(map[5].height, 480u);
  // Two bits of the byte count quarter turns: 7 & 3 is 3, and 3 * 90 is 270.
  EXPECT_EQ(map[5].rotation, 270);  // an irot byte of 7
  EXPECT_TRUE(map[5].transformed);
  Bytes bad = iprp(3);  // past the two properties
  LMemoryReader b(bad.data(), bad.size());
  map.clear();
  EXPECT_FALSE(ReadItemProperties(b, bad.size(), &map));
}

TEST(HeifBoxes, PrimaryItemOfAHeifEncFileMatchesHeifInfo) {
  const std::string png = MadeFixture("heif-boxes.png", "ffmpeg -v error -f lavfi -i testsrc=size=96x64 -frames:v 1 OUT");
  const std::string heic = MadeFixture("heif-boxes.heic", "heif-enc -q 60 -o OUT '" + png + "'");
  // The process id in the name keeps test processes running side by side from overwriting each
  // other's report.
  const std::string infoPath = TestDir() + "/heif-boxes.info." + std::to_string(getpid());
  ASSERT_TRUE(RunTool("(heif-info '" + heic + "' > '" + infoPath + "')"));
  const Bytes infoBytes = ReadFileBytes(infoPath);
  const std::string info(infoBytes.begin(), infoBytes.end());
  unsigned width = 0, height = 0, id = 0;
  const size_t at = info.find("image: ");
  ASSERT_NE(at, std::string::npos);
  // Picks size and item id out of a line such as "image: 96x64 (id=1), primary"; all three numbers
  // have to be read before they serve as the reference.
  ASSERT_EQ(std::sscanf(info.c_str() + at, "image: %ux%u (id=%u), primary", &width, &height, &id), 3) << info;
  const Bytes file = ReadFileBytes(heic);
  LHeifPrimaryInfo primary;
  ASSERT_TRUE(ReadHeifPrimaryInfo(file.data(), file.size(), &primary));
  EXPECT_EQ(primary.itemId, id);
  EXPECT_EQ(primary.properties.width, width);
  EXPECT_EQ(primary.properties.height, height);
  // An encoder may store the picture as one HEVC item or as a grid of tiles, so either type is
  // accepted.
  const bool hevc = primary.type == HeifFourCc("hvc1") || primary.type == HeifFourCc("grid");
  EXPECT_TRUE(hevc);
  // A coded item carries its own decoder configuration, whose arrays hold the parameter sets. For
  // a grid that belongs to the tiles, so it is not expected on the primary item.
  if (primary.type == HeifFourCc("hvc1")) {
    ASSERT_TRUE(primary.properties.hevc);
    EXPECT_FALSE(primary.properties.hevc->arrays.empty());
  }
}

}  // namespace
