// The flag-and-value items of an lsdf level.
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "SdfBytes.h"
#include "base/formats/SdfItems.h"
#include "base/formats/SdfReader.h"

namespace {

constexpr uint32_t kKind = 44;

// The last three fields are what the read should leave: the flag, the value, and whether an item
// is still current.
struct ItemCase {
  const char* name;
  std::string payload;
  bool flag;
  int32_t value;
  bool itemLeft;
};

TEST(SdfItems, FlagAndValueAreReadOnlyWhenWhole) {
  const ItemCase cases[] = {
      {"both", SdfChunkBytes(0x2000, 1, "\x01") + SdfChunkBytes(0x3000, 2, Le(77, 4)), true, 77, false},
      {"other tags between",
       SdfChunkBytes(0x2000, 1, "\x01") + SdfChunkBytes(0x1234, 7, std::string(9000, 'x')) +
           SdfChunkBytes(0x3000, 2, Le(-4, 4)),
       true, -4, false},
      {"unread flag", SdfChunkBytes(0x2000, 1, "") + SdfChunkBytes(0x3000, 2, Le(5, 4)), false, 5, false},
      {"value of the wrong size", SdfChunkBytes(0x3000, 2, Le(5, 8)), false, 9, false},
      {"child past its parent", SdfChunkBytes(0x2000, 1, "\x01").substr(0, 4) + Le(1ull << 40, 8), false, 9, false},
  };
  ScratchFolder folder;
  for (const ItemCase& c : cases) {
    WriteBytes(folder.Native("f"), SdfFileBytes(kKind, c.payload));
    LBufferedFile file;
    ASSERT_TRUE(file.Open(folder.Path("f").c_str(), 0));
    LSdfReader reader(&file);
    ASSERT_TRUE(reader.Open(kKind)) << c.name;
    LSdfChildIterator it(&reader, reader.root);
    LSdfFlagValue record;
    // 9 is a marker: it survives when no whole value was found, as with the 8-byte value or the
    // child claiming 2^40 bytes. An empty flag leaves the flag false but does not stop the search,
    // so the 5 after it is still read.
    record.value = 9;
    EXPECT_EQ(SdfReadItemValue(&record, &it), c.itemLeft) << c.name;
    EXPECT_EQ(record.flag, c.flag) << c.name;
    EXPECT_EQ(record.value, c.value) << c.name;
    // Each level is walked to its end, or to the bad child, so no item remains.
    EXPECT_FALSE(SdfHasItem(&it)) << c.name;
  }
}

}  // namespace
