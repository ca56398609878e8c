// ASF attributes: the rating scales, numbers stored for text tags, and
// WMV files from ffmpeg rewritten by our attribute editor, judged by
// ffprobe.
#include <string>

#include <gtest/gtest.h>

#include "TagFixtures.h"
#include "export/tags/AsfAttributes.h"
#include "export/tags/TagFiles.h"
#include "export/tags/TagFormats.h"
#include "export/tags/TagSet.h"

// Writing groups the tag's scale into steps: 1 stays 1, 2 to 64 give 25, 65 to 128 give 50, and so
// on up to 99. Reading returns the top of a step, so a rating does not always survive the round
// trip: 99 is written as 50 and read as 128. A stored 10 is none of the steps and reads as 25.
TEST(AsfTags, RatingScalesBothWays) {
  struct Case {
    int64_t tag;
    uint32_t written;
  } writes[] = {{0, 0}, {1, 1}, {2, 25}, {64, 25}, {65, 50}, {99, 50}, {129, 75}, {196, 75}, {200, 99}, {255, 99}};
  for (const Case& c : writes) EXPECT_EQ(TagRatingToAsf(c.tag), c.written) << c.tag;
  // 355 is 256 + 99, so it must give the same 50 as 99.
  EXPECT_EQ(TagRatingToAsf(99 + 256), 50u);  // only the low 8 bits count
  struct Read {
    uint32_t shared, tag;
  } reads[] = {{0, 0}, {1, 1}, {25, 64}, {50, 128}, {75, 196}, {99, 255}, {10, 25}};
  for (const Read& r : reads) EXPECT_EQ(AsfRatingToTag(r.shared), r.tag) << r.shared;
}

TEST(AsfTags, WmvFilesCarryTagsCoverAndNumbers) {
  RegisterContainerTagFormats();
  ScratchFolder folder;
  std::string path = CopyTagFixture(folder, "tags.wmv", "clip.wmv");
  // Lists each stream's codec and packet count, so equal output before and after a rewrite shows
  // that the media data was kept.
  auto packets = [&] {
    return ProgramOutput({"/usr/bin/ffprobe", "-v", "error", "-count_packets", "-show_entries",
                          "stream=codec_name,nb_read_packets", "-of", "csv", path});
  };
  std::string before = packets();
  LTagSet set;
  set.SetValue(u"TITLE", u"Titre");
  set.SetValue(u"ARTIST", u"Ana");
  set.SetValue(u"RATING", u"99");
  ASSERT_TRUE(set.SetCoverImage(U16(TagFixture("cover.jpg")).c_str()));
  ASSERT_TRUE(WriteTagsToFile(set, U16(path).c_str()));
  std::string probe = FfprobeTags(path);
  EXPECT_NE(probe.find("TAG:title=Titre"), std::string::npos) << probe;
  EXPECT_NE(probe.find("TAG:artist=Ana"), std::string::npos) << probe;
  // Only the original length is compared, which allows further output after the streams that were
  // there before.
  EXPECT_EQ(packets().substr(0, before.size()), before);

  LAsfAttributeEditor editor;
  ASSERT_TRUE(editor.Open(U16(path).c_str()));
  const LAsfAttribute* shared = editor.Find(u"WM/SharedUserRating");
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(static_cast<uint8_t>(shared->value[0]), 50);  // 99 is in the 65 to 128 step
  editor.SetDword(u"WM/TrackNumber", 7);
  // 75 is the step that reads back as 196 below; the change reaches the file with Flush, so that
  // has to come before the read.
  editor.SetDword(u"WM/SharedUserRating", 75);
  ASSERT_TRUE(editor.Flush());

  LTagSet back;
  ASSERT_TRUE(back.ReadFromFile(U16(path).c_str()));
  EXPECT_EQ(TagValue(back, u"TITLE"), u"Titre");
  EXPECT_EQ(TagValue(back, u"ARTIST"), u"Ana");
  EXPECT_EQ(TagValue(back, u"TRACKNUMBER"), u"7");
  EXPECT_EQ(TagValue(back, u"RATING"), u"196");
  // The IMAGE value is the path of a file holding the cover, so the two files' bytes are compared,
  // not the names.
  EXPECT_EQ(ReadBytes(U8(TagValue(back, u"IMAGE"))), ReadBytes(TagFixture("cover.jpg")));
  EXPECT_EQ(packets().substr(0, before.size()), before);
  // An empty title removes the attribute; an absent key leaves it.
  LTagSet empty;
  empty.SetValue(u"TITLE", u"");
  ASSERT_TRUE(WriteTagsToFile(empty, U16(path).c_str()));
  LTagSet again;
  ASSERT_TRUE(again.ReadFromFile(U16(path).c_str()));
  EXPECT_EQ(TagValue(again, u"TITLE"), u"<absent>");
  EXPECT_EQ(TagValue(again, u"ARTIST"), u"Ana");
}

TEST(AsfTags, DamagedHeadersAreRefused) {
  ScratchFolder folder;
  std::string path = CopyTagFixture(folder, "tags.wmv", "clip.wmv");
  std::string bytes = ReadBytes(path);
  // The ASF header object takes 30 bytes, then its first child starts with a 16-byte GUID and an
  // 8-byte little-endian size. Offset 7 in that size is its highest byte.
  bytes[30 + 16 + 7] = '\x7F';  // the first child claims far more than the header
  WriteBytes(path, bytes);
  LAsfAttributeEditor editor;
  EXPECT_FALSE(editor.Open(U16(path).c_str()));
  LTagSet set;
  EXPECT_FALSE(ReadWmTags(set, U16(path).c_str()));
}
