// Tag sets: merging file tags with project tags, chapter markers and their
// numbering, private cover copies (pictures only), the settings' default
// tags, and DVD chapter lists read from damaged and sound IFO files.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ScopedKeyStore.h"
#include "ScratchFolder.h"
#include "base/media/CoverPicture.h"
#include "base/system/SettingsAccess.h"
#include "export/tags/TagFiles.h"
#include "export/tags/TagSet.h"

namespace {

// Exercises the tag set and the DVD chapter reader through their public calls. Small helpers build
// markers and read values back, so a check can tell a missing key from an empty one. The tag set
// tests merge, number and copy sets, with covers checked on disk because a set keeps its picture
// as a file named by its IMAGE value. The chapter tests write hand-built IFO bytes next to a VOB
// name that has no file, then read chapters through that name. Damage is made by changing one byte
// or by cutting the same sound file short.
LMarker Marker(int32_t id, const char16_t* name, int64_t position) {
  LMarker m;
  m.id = id;
  // The + 1 copies the terminating zero as well. Nothing checks the length here, so a test name
  // must fit m.name with its zero.
  std::char_traits<char16_t>::copy(m.name, name, std::char_traits<char16_t>::length(name) + 1);
  m.position = m.endPosition = position;
  return m;
}

std::u16string Value(const LTagSet& set, const char16_t* key) {
  const char16_t* v = set.FindValue(key);
  return v ? v : u"<absent>";
}

// The size check needs real signatures: 8 signature bytes and 8 more make 16 here. The JPEG
// literal below is split after \xe0 because a hex escape would otherwise swallow the zeros that
// follow it.
const std::string kPng("\x89PNG\r\n\x1a\n0000IHDR", 16);
const std::string kJpeg("\xff\xd8\xff\xe0" "0000JFIF", 12);

}  // namespace

TEST(TagSet, MergeTakesTheSecondSetsNonEmptyValues) {
  // A null pointer means the key is never set, while u"" sets it to an empty text. Both must leave
  // the value of the first set standing.
  struct Case {
    const char16_t* a;
    const char16_t* b;
    std::u16string expected;
  } cases[] = {{u"A", u"", u"A"}, {u"A", u"B", u"B"}, {u"A", nullptr, u"A"}, {nullptr, u"B", u"B"}};
  for (const Case& c : cases) {
    LTagSet a, b, merged;
    if (c.a) a.SetValue(u"TITLE", c.a);
    if (c.b) b.SetValue(u"TITLE", c.b);
    merged.Merge(a, b);
    EXPECT_EQ(Value(merged, u"TITLE"), c.expected);
  }
}

TEST(TagSet, MergeKeepsOnlyTheSecondSetsMarkersRenumbered) {
  LTagSet a, b, merged;
  a.AddMarker(Marker(1, u"A1", 100));
  b.AddMarker(Marker(5, u"B1", 200));
  b.AddMarker(Marker(7, u"B2", 300));
  LMarker ranged = Marker(8, u"B3", 400);
  // The range 400 to 900 is not kept: after adding and merging, the end reads 400, the same as the
  // start.
  ranged.endPosition = 900;
  b.AddMarker(ranged);
  merged.Merge(a, b);
  ASSERT_EQ(merged.GetMarkerCount(), 3);
  char16_t name[260];
  merged.GetMarkerName(0, name);
  EXPECT_EQ(std::u16string(name), u"B1");
  // The key is a pattern with %u for the marker's number. The second marker still carries the id 7
  // it was added with, while a's marker is gone altogether.
  EXPECT_EQ(merged.GetMarkerValue(1, u"marker_%u_id"), 7);
  EXPECT_EQ(merged.GetMarkerValue(2, u"marker_%u_pos"), 400);
  EXPECT_EQ(merged.GetMarkerValue(2, u"marker_%u_posend"), 400);
  // Only a's markers: they are taken.
  LTagSet none, fromA;
  fromA.Merge(a, none);
  EXPECT_EQ(fromA.GetMarkerCount(), 1);
}

TEST(TagSet, MarkersAreAddedOnceAndIdsFillGaps) {
  LTagSet set;
  EXPECT_EQ(set.NextMarkerId(), 1u);
  set.AddMarker(Marker(1, u"Intro", 0));
  // The id differs, yet the marker is dropped: name and position together decide what counts as a
  // duplicate.
  set.AddMarker(Marker(2, u"Intro", 0));  // same name and position
  EXPECT_EQ(set.GetMarkerCount(), 1);
  set.AddMarker(Marker(2, u"Intro", 500));  // same name, elsewhere
  set.AddMarker(Marker(4, u"End", 900));
  EXPECT_EQ(set.GetMarkerCount(), 3);
  // With ids 1, 2 and 4 in use the next id is 3, the lowest free one, not 5.
  EXPECT_EQ(set.NextMarkerId(), 3u);
  // The result is an index, not an id: "End" has id 4 but stands third, so 2 comes back. The id 0
  // in the probe plays no part, and the next check shows that the case of the name does.
  EXPECT_EQ(set.FindMarker(Marker(0, u"End", 900)), 2);
  EXPECT_EQ(set.FindMarker(Marker(0, u"end", 900)), -1);
  // A sample-based marker whose rate differs from the set's is ignored.
  LMarker samples = Marker(9, u"S", 10);
  samples.positionType = 1;
  samples.sampleRate = 48000;
  set.AddMarker(samples);
  EXPECT_EQ(set.GetMarkerCount(), 3);
}

TEST(TagSet, CoversAreOwnCopiesOfPicturesOnly) {
  ScratchFolder folder;
  WriteBytes(folder.Native("cover.png"), kPng);
  WriteBytes(folder.Native("cover.jpg"), kJpeg);
  WriteBytes(folder.Native("secret.png"), "not a picture at all");
  WriteBytes(folder.Native("passwd"), "root:x:0:0");
  std::u16string copyPath;
  {
    LTagSet source;
    ASSERT_TRUE(source.SetCoverImage(U16(folder.Native("cover.png")).c_str()));
    std::u16string sourcePath = Value(source, u"IMAGE");
    EXPECT_EQ(ReadBytes(U8(sourcePath)), kPng);
    // The copy constructor must write a second file. If both sets named the same one, destroying
    // either would take the other's picture away.
    LTagSet copy(source);
    copyPath = Value(copy, u"IMAGE");
    EXPECT_NE(copyPath, sourcePath);
    EXPECT_EQ(copyPath.substr(copyPath.size() - 4), u".png");
    {
      LTagSet keeper;
      keeper.Assign(copy);
      // copyPath now names the keeper's own file, no longer the one of copy, so the check after
      // this block looks at a file whose owner has gone.
      copyPath = Value(keeper, u"IMAGE");
      EXPECT_EQ(ReadBytes(U8(copyPath)), kPng);
      // Destroying the others leaves this copy's picture.
    }
    EXPECT_EQ(ReadBytes(U8(copyPath)), "<missing>");  // its own folder went with it
    EXPECT_TRUE(source.SetCoverImage(U16(folder.Native("cover.jpg")).c_str()));
    // The content decides, not the extension: secret.png holds plain text. The other two are a
    // text file without an extension and a path with no file.
    for (const char* refused : {"secret.png", "passwd", "missing.png"}) {
      EXPECT_FALSE(source.SetCoverImage(U16(folder.Native(refused)).c_str())) << refused;
    }
    // A refused picture leaves the earlier one in place, so the JPEG set before the loop is still
    // there.
    EXPECT_EQ(ReadBytes(U8(Value(source, u"IMAGE"))), kJpeg);
  }
  // Too large a picture is refused too.
  std::string big = kPng + std::string(kMaxCoverPictureBytes, '\0');
  // The data starts with a valid PNG signature and is 16 bytes over the limit, so only its size
  // can be the cause of the refusal.
  WriteBytes(folder.Native("big.png"), big);
  LTagSet set;
  EXPECT_FALSE(set.SetCoverImage(U16(folder.Native("big.png")).c_str()));
  EXPECT_EQ(Value(set, u"IMAGE"), u"<absent>");
}

TEST(TagSet, DefaultsComeFromTheSettings) {
  ScopedKeyStore keys;
  // Each default has its own key named after the tag, with the text stored under "Value".
  WriteSettingString(u"FileProperties\\Default\\ARTIST", u"Value", u"Ann");
  WriteSettingString(u"FileProperties\\Default\\ALBUM", u"Value", u"");
  LTagSet set;
  set.SetValue(u"OLD", u"x");
  set.LoadDefaults();
  EXPECT_EQ(Value(set, u"ARTIST"), u"Ann");
  EXPECT_EQ(Value(set, u"ALBUM"), u"<absent>");
  // LoadDefaults replaces the whole set: OLD was set by hand and has no stored default, so it
  // goes.
  EXPECT_EQ(Value(set, u"OLD"), u"<absent>");
  // Nothing was stored for ENCODEDBY, so this value comes from the code itself.
  EXPECT_NE(Value(set, u"ENCODEDBY"), u"<absent>");
  // An empty stored ENCODEDBY removes the credit.
  WriteSettingString(u"FileProperties\\Default\\ENCODEDBY", u"Value", u"");
  set.LoadDefaults();
  EXPECT_EQ(Value(set, u"ENCODEDBY"), u"<absent>");
}

namespace {

// A title set IFO with one program chain of the given cell durations
// (seconds, BCD, 25 fps frames byte 0x40 | frames).
std::string MakeIfo(const std::vector<int>& seconds, uint8_t cellsByte = 0) {
  std::string ifo(2048 * 2, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    // Big-endian, highest byte first: the shifts run 24, 16, 8, 0.
    for (int i = 0; i < 4; ++i) ifo[at + i] = static_cast<char>(v >> (24 - 8 * i));
  };
  // The pointer counts sectors of 2048 bytes, so 1 means byte 2048, the second half of this
  // two-sector file.
  put32(0xCC, 1);            // the chain table in sector 1
  put32(2048 + 12, 16);      // first chain at 16 into it
  size_t chain = 2048 + 16;
  // A non-zero cellsByte overrides the true count, which lets a test claim more cells than the
  // file holds.
  ifo[chain + 3] = static_cast<char>(cellsByte ? cellsByte : seconds.size());
  ifo[chain + 0xE8] = 0;
  // The two bytes form a big-endian offset from the start of the chain to its cell table, here
  // 236.
  ifo[chain + 0xE9] = static_cast<char>(236);
  for (size_t j = 0; j < seconds.size(); ++j) {
    // Entries are 24 bytes long with the time at byte 4, as hours, minutes, seconds and frames.
    // The second cell's time thus starts at 2064 + 236 + 24 + 4 = 2328.
    size_t e = chain + 236 + 24 * j + 4;
    // BCD keeps one decimal digit in each half byte, so 20 seconds becomes 0x20. Durations must
    // stay below 60, as minutes are left at zero.
    ifo[e + 2] = static_cast<char>((seconds[j] / 10) << 4 | seconds[j] % 10);
    ifo[e + 3] = static_cast<char>(0x40 | 5);  // 5 frames at 25 fps
  }
  return ifo;
}

}  // namespace

TEST(DvdChapters, CellsBecomeMarkersAtTheirRunningTimes) {
  ScratchFolder folder;
  WriteBytes(folder.Native("VTS_03_0.IFO"), MakeIfo({10, 20, 5, 7, 3}));
  LTagSet set;
  set.SetValue(u"TITLE", u"gone");
  // Only the IFO exists. The reader gets from VTS_03_1.VOB to VTS_03_0.IFO by name, and it drops
  // the tags the set held before.
  ASSERT_TRUE(set.ReadFromFile(U16(folder.Native("VTS_03_1.VOB")).c_str()));
  // Five cells give six markers: one at the start and one at the end of each cell.
  ASSERT_EQ(set.GetMarkerCount(), 6);
  EXPECT_EQ(Value(set, u"TITLE"), u"<absent>");
  char16_t name[260];
  set.GetMarkerName(0, name);
  EXPECT_EQ(std::u16string(name), u"Chapter1");
  EXPECT_EQ(set.GetMarkerValue(0, u"marker_%u_id"), 0);
  set.GetMarkerName(5, name);
  EXPECT_EQ(std::u16string(name), u"Chapter6");
  // Ids do not follow the index evenly: the first marker has id 0, the sixth has id 6.
  EXPECT_EQ(set.GetMarkerValue(5, u"marker_%u_id"), 6);
  // Each cell lasts its seconds plus 5 frames of 40 ms: 10200, then 10200 + 20200 = 30400, and so
  // on to 46000 at the end of the fifth.
  EXPECT_EQ(set.GetMarkerValue(1, u"marker_%u_pos"), 10200);
  EXPECT_EQ(set.GetMarkerValue(2, u"marker_%u_pos"), 30400);
  EXPECT_EQ(set.GetMarkerValue(5, u"marker_%u_pos"), 46000);
}

TEST(DvdChapters, OneCellGivesNoMarkersAndDamagedFilesAreRefused) {
  ScratchFolder folder;
  WriteBytes(folder.Native("VTS_01_0.IFO"), MakeIfo({10}));
  LTagSet set;
  // A single cell is a sound file with nothing to divide, so the call succeeds and adds no marker.
  EXPECT_TRUE(ReadDvdChapters(U16(folder.Native("VTS_01_1.VOB")).c_str(), set));
  EXPECT_EQ(set.GetMarkerCount(), 0);
  // A cell count that runs past the end of the file.
  WriteBytes(folder.Native("VTS_02_0.IFO"), MakeIfo({10, 20}, 255));
  // 255 entries of 24 bytes from byte 2300 on would end at 8420, but the file has 4096 bytes.
  EXPECT_FALSE(ReadDvdChapters(U16(folder.Native("VTS_02_1.VOB")).c_str(), set));
  EXPECT_EQ(set.GetMarkerCount(), 0);
  // A chain table far beyond the file; a file cut short.
  std::string far = MakeIfo({10, 20});
  // This sets the top byte of the sector number, making it 0x7F000001. Multiplied by 2048 it no
  // longer fits 32 bits, so a wrapped product must not pass as a valid offset.
  far[0xCC] = '\x7f';
  WriteBytes(folder.Native("VTS_04_0.IFO"), far);
  EXPECT_FALSE(ReadDvdChapters(U16(folder.Native("VTS_04_1.VOB")).c_str(), set));
  // The sector pointer at 0xCC is still inside the 500 bytes, but the sector it names is not.
  WriteBytes(folder.Native("VTS_05_0.IFO"), MakeIfo({10, 20}).substr(0, 500));
  EXPECT_FALSE(ReadDvdChapters(U16(folder.Native("VTS_05_1.VOB")).c_str(), set));
  // Paths that are not DVD titles.
  EXPECT_EQ(DvdPathKind(u"a.vob"), -1);
  // Title set 00 does not count as a title, although the name has the right form.
  EXPECT_EQ(DvdPathKind(u"/d/VTS_00_1.VOB"), -1);
  EXPECT_EQ(DvdPathKind(u"/d/disc.ISO"), 1);
  EXPECT_EQ(DvdTitleSetNumber(u"VTS_1.VO"), -1);
}

TEST(DvdChapters, TimesAreBcdWithTheFrameRateInTheTopBits) {
  // The top two bits 01 mean 25 fps and the low six hold BCD frames: 0x10 is 10 frames, or 400 ms.
  // In the second array the bits 11 mean about 30 fps, so 3 frames make 100 ms.
  const uint8_t pal[4] = {0x01, 0x02, 0x03, 0x40 | 0x10};
  const uint8_t ntsc[4] = {0x00, 0x00, 0x01, 0xC0 | 0x03};
  EXPECT_EQ(DvdTimeToMs(pal), ((1 * 60 + 2) * 60 + 3) * 1000 + 10 * 40);
  EXPECT_EQ(DvdTimeToMs(ntsc), 1000 + 100);
}
