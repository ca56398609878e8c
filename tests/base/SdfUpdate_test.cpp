/*
 * The tests change single items of an existing file in place and check the raw bytes as well as
 * the dump. Data of equal length is overwritten where it lies. Otherwise a root item is marked
 * deleted with tag 0xFFFF, and its new value goes into a deleted slot of fitting length or before
 * the trailer. A nested item is only deleted, and the call reports failure.
 */
#include <string>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "SdfBytes.h"
#include "base/formats/SdfUpdate.h"

namespace {

constexpr uint32_t kKind = 43;

class SdfUpdateTest : public ::testing::Test {
 protected:
  void Write(const std::string& rootPayload) { WriteBytes(Native(), SdfFileBytes(kKind, rootPayload)); }
  std::string Native() const { return folder_.Native("a.audinfo"); }
  std::u16string Path() const { return folder_.Path("a.audinfo"); }
  std::string Bytes() const { return ReadBytes(Native()); }
  std::string Dump() const { return SdfDump(Path(), kKind); }
  bool Update(uint16_t tag, uint16_t type, const std::string& data) {
    return SdfUpdateItem(Path().c_str(), tag, type, data.data(), data.size());
  }
  bool UpdateNested(uint16_t section, uint16_t tag, const std::string& data) {
    // The path runs from the outside in: the section's tag first, then the item's tag inside it.
    const uint16_t path[2] = {section, tag};
    return SdfUpdateNestedItem(Path().c_str(), data.data(), data.size(), path);
  }

  ScratchFolder folder_;
};

TEST_F(SdfUpdateTest, SameLengthChangesOnlyTheData) {
  Write(SdfChunkBytes(1, 2, Le(5, 4)) + SdfChunkBytes(2, 2, Le(6, 4)));
  std::string before = Bytes();
  ASSERT_TRUE(Update(2, 2, Le(99, 4)));
  std::string after = Bytes();
  ASSERT_EQ(after.size(), before.size());
  // The second item's data starts at 24 + 16 + 12 = 52, after the two file-level headers, the
  // first item and its own header.
  EXPECT_EQ(after.substr(0, 52), before.substr(0, 52));
  EXPECT_EQ(after.substr(52, 4), Le(99, 4));
  EXPECT_EQ(Dump(), "1:2=5 2:2=99");
}

TEST_F(SdfUpdateTest, LongerValueDeletesTheOldAndAppendsBeforeTheTrailer) {
  Write(SdfChunkBytes(1, 2, Le(5, 4)) + SdfChunkBytes(2, 6, std::string("ab", 3)));
  std::string before = Bytes();
  std::string text("longer", 7);
  ASSERT_TRUE(Update(2, 6, text));
  std::string after = Bytes();
  EXPECT_EQ(after.size(), before.size() + 12 + text.size());
  // The root held 16 + 15 = 31 bytes. The old item stays inside it as dead space, so the length
  // becomes 31 + 12 + 7 = 50.
  EXPECT_EQ(after.substr(16, 8), Le(16 + 15 + 12 + 7, 8)) << "root length grew by 12 + n";
  EXPECT_EQ(after.substr(40, 2), Le(0xFFFF, 2)) << "old item deleted";
  // The new item begins where the old trailer was, and a new trailer follows it.
  EXPECT_EQ(after.substr(before.size() - 4), SdfChunkBytes(2, 6, text) + "lsdf");
  EXPECT_EQ(Dump(), "1:2=5 2:6='longer'");
}

TEST_F(SdfUpdateTest, NewTagIsAppended) {
  Write(SdfChunkBytes(1, 2, Le(5, 4)));
  ASSERT_TRUE(Update(3, 3, Le(7, 8)));
  EXPECT_EQ(Dump(), "1:2=5 3:3=7");
}

TEST_F(SdfUpdateTest, DeletedSlotOfTheSameLengthIsReused) {
  Write(SdfChunkBytes(0xFFFF, 7, "xxxx") + SdfChunkBytes(1, 2, Le(5, 4)) + SdfChunkBytes(2, 1, "z"));
  std::string before = Bytes();
  // The one-byte item cannot hold 4 bytes, but the deleted slot at the front can, so the value
  // moves there and the file keeps its size.
  ASSERT_TRUE(Update(2, 2, Le(8, 4)));
  EXPECT_EQ(Bytes().size(), before.size());
  EXPECT_EQ(Dump(), "2:2=8 1:2=5") << "the new value is the only live item of its tag";
}

TEST_F(SdfUpdateTest, NestedItemOfTheSameLengthIsOverwritten) {
  Write(SdfChunkBytes(4, 0, SdfChunkBytes(1, 2, Le(1, 4)) + SdfChunkBytes(2, 5, Le(0, 8))));
  // These are the bits of the double 0.25.
  ASSERT_TRUE(UpdateNested(4, 2, Le(0x3FD0000000000000ull, 8)));
  EXPECT_EQ(Dump(), "4{1:2=1 2:5=0.250000}");
}

TEST_F(SdfUpdateTest, NestedItemOfAnotherLengthIsDeletedAndReported) {
  Write(SdfChunkBytes(4, 0, SdfChunkBytes(1, 2, Le(1, 4)) + SdfChunkBytes(2, 7, "abc")));
  std::string before = Bytes();
  // False does not mean an untouched file here: the old item is gone, so a caller has to write the
  // section again.
  EXPECT_FALSE(UpdateNested(4, 2, "abcd"));
  EXPECT_EQ(Bytes().size(), before.size()) << "nothing appended";
  EXPECT_EQ(Dump(), "4{1:2=1}");
}

struct RefusedCase {
  const char* name;
  std::string bytes;
};

// The third case claims 1000 bytes of data where the root has 4. Both kinds of update must refuse
// before they write anything, hence the comparison of the whole file after the two calls.
TEST_F(SdfUpdateTest, FilesThatAreNotSoundAreLeftUnchanged) {
  std::string sound = SdfFileBytes(kKind, SdfChunkBytes(1, 2, Le(5, 4)));
  const RefusedCase cases[] = {
      {"not lsdf", "RIFF" + sound.substr(4)},
      {"no trailer", sound.substr(0, sound.size() - 4)},
      {"child past the root", SdfFileBytes(kKind, Le(1, 2) + Le(2, 2) + Le(1000, 8) + Le(5, 4))},
      {"empty", ""},
  };
  for (const RefusedCase& c : cases) {
    WriteBytes(Native(), c.bytes);
    EXPECT_FALSE(Update(1, 2, Le(6, 8))) << c.name;
    EXPECT_FALSE(UpdateNested(1, 2, Le(6, 4))) << c.name;
    EXPECT_EQ(Bytes(), c.bytes) << c.name;
  }
}

TEST_F(SdfUpdateTest, MissingFileIsNotCreated) {
  EXPECT_FALSE(Update(1, 2, Le(6, 4)));
  EXPECT_FALSE(Exists(Native()));
}

TEST_F(SdfUpdateTest, NestedUpdateNeedsASection) {
  Write(SdfChunkBytes(4, 2, Le(1, 4)));
  EXPECT_FALSE(UpdateNested(4, 1, Le(6, 4))) << "not a container";
  // A missing section is not created.
  EXPECT_FALSE(UpdateNested(5, 1, Le(6, 4))) << "no such section";
  EXPECT_EQ(Dump(), "4:2=1");
}

}  // namespace
