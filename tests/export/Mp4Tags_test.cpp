// MP4 tags: the item, chapter and Xtra boxes as we build them, the writer's
// in-place and rebuilding paths on laid-out files (free space, chunk
// offsets, a movie box at the end), and real files judged by mutagen and
// ffprobe.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TagFixtures.h"
#include "base/bytes/ByteOrder.h"
#include "export/tags/Mp4BoxWalk.h"
#include "export/tags/Mp4TagBoxes.h"
#include "export/tags/Mp4TagWriter.h"
#include "export/tags/TagFileIo.h"
#include "export/tags/TagFiles.h"
#include "export/tags/TagFormats.h"
#include "export/tags/TagSet.h"

namespace {

// ftyp, moov (trak with an stco pointing into mdat, udta/meta/hdlr/ilst
// last), then free of freeBytes (none when 0), then mdat; or with the
// movie box (without udta) after mdat.
std::string LaidOutFile(uint32_t freeBytes, bool moovLast = false) {
  // With its 8-byte header this box is 20 bytes long, and the tests use that as the offset of the
  // movie box when it comes first.
  std::string ftyp = Box("ftyp", "isom" + BE32(0x200) + "isom");
  std::string hdlr = Box("hdlr", std::string(8, '\0') + "mdir" + std::string(13, '\0'));
  std::string meta = Box("meta", std::string(4, '\0') + hdlr + Box("ilst", ""));
  std::string mdat = Box("mdat", std::string(64, 'm'));
  // The two chunk offsets point at the start and the middle of the 64 bytes of media data, so a
  // test can follow them to the 'm' bytes.
  auto moovWith = [&](uint32_t offset, bool udta) {
    std::string stco = Box("stco", std::string(4, '\0') + BE32(2) + BE32(offset) + BE32(offset + 32));
    std::string trak = Box("trak", Box("mdia", Box("minf", Box("stbl", stco))));
    return Box("moov", trak + (udta ? Box("udta", meta) : ""));
  };
  if (moovLast) return ftyp + mdat + moovWith(static_cast<uint32_t>(ftyp.size() + 8), false);
  // The offsets depend on the size of the movie box that holds them. They are fixed 4-byte fields,
  // so a first build with offset 0 already has the final size.
  uint32_t moovSize = static_cast<uint32_t>(moovWith(0, true).size());
  // freeBytes includes the 8-byte header, so it has to be 0 or at least 8; anything between would
  // wrap around in the unsigned subtraction.
  std::string free = freeBytes ? Box("free", std::string(freeBytes - 8, '\0')) : "";
  uint32_t mdatData = static_cast<uint32_t>(ftyp.size() + moovSize + free.size() + 8);
  return ftyp + moovWith(mdatData, true) + free + mdat;
}

// The boxes along a path of types from the top level.
LMp4BoxHeader BoxAt(const std::string& path, std::vector<const char*> types) {
  LTagFile file;
  EXPECT_TRUE(file.OpenRead(U16(path).c_str()));
  uint64_t from = 0, end = file.Size();
  LMp4BoxHeader box;
  for (size_t i = 0; i < types.size(); ++i) {
    // A missing box gives an empty header, and the tests read its size of 0 as "not there".
    if (!FindMp4Box(file, from, end, types[i], &box)) return {};
    // Narrows the next search to the contents of the box just found. In a meta box, 4 bytes of
    // version and flags come before the children and have to be skipped.
    from = box.start + box.headerBytes + (std::strcmp(types[i], "meta") == 0 ? 4 : 0);
    end = box.End();
  }
  return box;
}

std::vector<uint32_t> ChunkOffsets(const std::string& path) {
  LMp4BoxHeader stco = BoxAt(path, {"moov", "trak", "mdia", "minf", "stbl", "stco"});
  std::string bytes = ReadBytes(path);
  std::vector<uint32_t> out;
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data()) + stco.start;
  // Offsets from the start of the stco box: 8 bytes of header and 4 of version and flags put the
  // count at 12 and the entries at 16, 4 bytes apart.
  for (uint32_t i = 0; i < LoadBE32(p + 12); ++i) out.push_back(LoadBE32(p + 16 + 4 * i));
  return out;
}

// The resulting ilst has 32 + n bytes: 8 for the ilst header, 8 for the item header, 16 for the
// data box up to its text, and n letters. A title of 20 gives 52.
LTagSet TitleOfLength(size_t n) {
  LTagSet set;
  set.SetValue(u"TITLE", std::u16string(n, u't').c_str());
  return set;
}

// A set whose only item is a JPEG cover of n bytes: an ilst of 32 + n.
void SetCoverOfSize(LTagSet& set, const ScratchFolder& folder, size_t n) {
  std::string picture = "\xFF\xD8\xFF\xE0" + std::string(n - 4, 'j');
  WriteBytes(folder.Native("cover.jpg"), picture);
  // A failing ASSERT returns from this helper alone, and the calling test goes on.
  ASSERT_TRUE(set.SetCoverImage(folder.Path("cover.jpg").c_str()));
}

}  // namespace

TEST(Mp4TagBoxes, KindsOfBoxNames) {
  struct Case {
    const char* name;
    bool top;
    Mp4BoxKind kind;
  } cases[] = {{"free", true, kMp4BoxTopFree}, {"free", false, kMp4BoxInnerFree}, {"FREE", false, kMp4BoxOther},
               {"free2", true, kMp4BoxOther},  {"ilst", false, kMp4BoxIlst},       {"Xtra", false, kMp4BoxXtra},
               {"moov", true, kMp4BoxMoov}};
  // Names match in full and with their case, so "FREE" and "free2" are other boxes. A free box
  // counts differently at the top level than inside another box.
  for (const Case& c : cases) EXPECT_EQ(ClassifyMp4Box(c.name, c.top), c.kind) << c.name;
  // The buffer starts with text in it to show that a name without a mapping clears it and does not
  // leave the old contents.
  char16_t out[260] = u"junk";
  EXPECT_FALSE(MapExplorerTagName(u"Rating", out));
  EXPECT_EQ(out[0], 0);
  EXPECT_TRUE(MapExplorerTagName(u"ENCODEDBY", out));
  EXPECT_EQ(std::u16string(out), u"WM/Publisher");
}

TEST(Mp4TagBoxes, ItemsChaptersAndXtraAsWritten) {
  LTagSet set;
  set.SetValue(u"TRACKNUMBER", u"300");
  std::string ilst = BuildMp4Ilst(set).Bytes();
  // An 8-byte ilst header, an 8-byte item header and a data box of 24: 16 up to the payload and 8
  // of payload. The payload therefore starts at byte 32, and the low byte of the track number is
  // at 32 + 3. 300 is 0x12C, which leaves 0x2C = 44.
  ASSERT_EQ(ilst.size(), 8u + 8 + 24);
  EXPECT_EQ(ilst.substr(12, 4), "trkn");
  EXPECT_EQ(static_cast<uint8_t>(ilst[16 + 16 + 3]), 44);  // 300 keeps its low 8 bits

  ScratchFolder folder;
  WriteBytes(folder.Native("c.gif"), "GIF89a");
  LTagSet gif;
  gif.SetValue(u"IMAGE", folder.Path("c.gif").c_str());
  // A GIF is not stored as a cover, so the list consists of its header alone.
  EXPECT_EQ(BuildMp4Ilst(gif).Size(), 8u);

  LTagSet markers;
  markers.AddMarker(TestMarker(1, std::u16string(300, u'a'), 1500));
  std::string chpl = BuildMp4Chapters(markers).Bytes();
  // The count byte is at 16, followed by the entry: 8 bytes of time, a length byte at 25 and the
  // title. Time is in units of 100 ns, so 1500 ms become 1500 * 10000 = 15000000. The title of 300
  // letters is cut to 254.
  EXPECT_EQ(static_cast<uint8_t>(chpl[16]), 1);
  EXPECT_EQ(LoadBE64(reinterpret_cast<const uint8_t*>(chpl.data()) + 17), 15000000u);
  EXPECT_EQ(static_cast<uint8_t>(chpl[25]), 254);
  EXPECT_EQ(chpl.size(), 17u + 9 + 254);

  LTagSet xtraSet;
  xtraSet.SetValue(u"RATING", u"99");
  xtraSet.SetValue(u"PRODUCER", u"P");
  xtraSet.SetValue(u"TITLE", u"not in Xtra");
  std::string xtra = BuildMp4Xtra(xtraSet).Bytes();
  size_t rating = xtra.find("WM/SharedUserRating"), producer = xtra.find("WM/Producer");
  ASSERT_NE(rating, std::string::npos);
  ASSERT_NE(producer, std::string::npos);
  EXPECT_LT(rating, producer);
  EXPECT_EQ(xtra.find("not in Xtra"), std::string::npos);
  // After the 19 letters of the name come a 4-byte count, a 4-byte size and a 2-byte type. The
  // value starts there with its low byte first, so 99 is in the first byte.
  EXPECT_EQ(static_cast<uint8_t>(xtra[rating + 19 + 4 + 4 + 2]), 99);
}

TEST(Mp4TagWriter, ChainFallsBackToEnclosingBoxes) {
  ScratchFolder folder;
  std::string path = folder.Native("a.mp4");
  WriteBytes(path, LaidOutFile(0));
  LTagSet set;
  LMp4TagWriter writer(U16(path).c_str(), set);
  writer.mode = LMp4TagMode::kChapters;
  // The mode selects the boxes that Scan looks for, so it is set first and Scan runs again after a
  // change. The file has no chpl box, and the position reported is that of the udta box that would
  // hold it.
  ASSERT_TRUE(writer.Scan());
  EXPECT_EQ(writer.BoxStart(kMp4BoxChpl), BoxAt(path, {"moov", "udta"}).start);
  writer.mode = LMp4TagMode::kXtra;
  ASSERT_TRUE(writer.Scan());
  EXPECT_EQ(writer.BoxStart(kMp4BoxMeta), 0u);  // not in the Xtra chain
}

TEST(Mp4TagWriter, SpaceTakesTheBoxExactlyOrWithAHeaderOnlyFreeBox) {
  for (size_t title : {20u, 12u, 16u}) {
    SCOPED_TRACE(title);
    ScratchFolder folder;
    std::string path = folder.Native("a.mp4");
    WriteBytes(path, LaidOutFile(0));
    // This first write creates the 52-byte item list that the second one, made directly through
    // the writer, has to fit into.
    ASSERT_TRUE(WriteMp4Tags(TitleOfLength(20), U16(path).c_str()));  // an ilst of 52 bytes
    uint64_t moov = BoxAt(path, {"moov"}).size;
    LTagSet none;
    LMp4TagWriter writer(U16(path).c_str(), none);
    ASSERT_TRUE(writer.Scan());
    LMp4SerialBox ilst = BuildMp4Ilst(TitleOfLength(title));
    // 52 bytes fit exactly, 44 leave a free box of its header alone, 48
    // leave 4 bytes no box can fill.
    EXPECT_EQ(writer.WriteInPlace(ilst, kMp4BoxIlst), title != 16);
    EXPECT_EQ(BoxAt(path, {"moov"}).size, moov);
    LMp4BoxHeader free = BoxAt(path, {"moov", "udta", "meta", "free"});
    // The title of 12 gives 44 bytes, and the remaining 8 become a free box inside meta. With 20
    // nothing remains, and with 16 the write is refused, so no free box is found in either case.
    EXPECT_EQ(free.size, title == 12 ? 8u : 0u);
  }
}

TEST(Mp4TagWriter, LargerItemsUseTheFreeSpaceAfterTheMovieBox) {
  ScratchFolder folder;
  std::string path = folder.Native("a.mp4");
  WriteBytes(path, LaidOutFile(4096));
  std::vector<uint32_t> offsets = ChunkOffsets(path);
  uint64_t moov = BoxAt(path, {"moov"}).size, size = ReadBytes(path).size();
  LTagSet set;
  // The new list has 32 + 76 = 108 bytes in place of the empty one of 8.
  SetCoverOfSize(set, folder, 76);  // ilst 100 bytes larger
  ASSERT_TRUE(WriteMp4Tags(set, U16(path).c_str()));
  EXPECT_EQ(BoxAt(path, {"moov"}).size, moov + 100);
  // The 100 bytes come out of the free box, 4096 - 100 = 3996. The media data stays where it is,
  // so the chunk offsets and the file length must not change.
  EXPECT_EQ(BoxAt(path, {"free"}).size, 3996u);
  EXPECT_EQ(ChunkOffsets(path), offsets);
  EXPECT_EQ(ReadBytes(path).size(), size);
  LTagSet back;
  ASSERT_TRUE(ReadMp4Tags(back, U16(path).c_str()));
  EXPECT_NE(TagValue(back, u"IMAGE"), u"<absent>");
}

TEST(Mp4TagWriter, TooLittleSpaceRebuildsTheFileAndMovesTheChunkOffsets) {
  ScratchFolder folder;
  std::string path = folder.Native("a.mp4");
  WriteBytes(path, LaidOutFile(4096));
  std::vector<uint32_t> offsets = ChunkOffsets(path);
  LTagSet set;
  SetCoverOfSize(set, folder, 4976);  // ilst 5000 bytes larger
  // The set is expected to work without the picture file from here on. Removing it also makes the
  // count at the end show a temporary file left behind by the writer.
  std::remove(folder.Native("cover.jpg").c_str());
  ASSERT_TRUE(WriteMp4Tags(set, U16(path).c_str()));
  std::vector<uint32_t> moved = ChunkOffsets(path);
  ASSERT_EQ(moved.size(), offsets.size());
  // The list grows by 32 + 4976 - 8 = 5000 bytes, more than the 4096 free. The whole growth shifts
  // the media data, and the free box gives up none of its space.
  for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(moved[i], offsets[i] + 5000);
  std::string bytes = ReadBytes(path);
  EXPECT_EQ(bytes.substr(moved[0], 64), std::string(64, 'm'));
  // Nothing but the file itself is left in the folder.
  EXPECT_EQ(FolderNames(folder.Native()).size(), 1u);
}

TEST(Mp4TagWriter, OffsetsThatWouldPass4GiBMoveTheMovieBoxInstead) {
  ScratchFolder folder;
  std::string path = folder.Native("a.mp4");
  std::string bytes = LaidOutFile(4096);
  size_t stco = bytes.find("stco") - 4;
  // Byte 16 of the stco box is its first entry. 0xFFFFF000 + 5000 is above 0xFFFFFFFF, so this
  // offset cannot be moved along with the data. It points outside the small test file, and
  // therefore just the table is checked.
  bytes.replace(stco + 16, 4, BE32(0xFFFFF000u));
  WriteBytes(path, bytes);
  uint64_t moovSize = BoxAt(path, {"moov"}).size;
  LTagSet set;
  SetCoverOfSize(set, folder, 4976);
  std::remove(folder.Native("cover.jpg").c_str());
  ASSERT_TRUE(WriteMp4Tags(set, U16(path).c_str()));
  std::string after = ReadBytes(path);
  // The old movie box is free space now; the new one ends the file.
  EXPECT_EQ(after.substr(0, 20), bytes.substr(0, 20));
  LMp4BoxHeader moov = BoxAt(path, {"moov"});
  // The new movie box starts at the old end of the file. The media data stays in place, so the
  // offsets keep their values, and the old movie box at byte 20 has its type changed to free.
  EXPECT_EQ(moov.start, bytes.size());
  EXPECT_EQ(moov.size, moovSize + 5000);
  EXPECT_EQ(after.substr(20 + 4, 4), "free");
  EXPECT_EQ(ChunkOffsets(path)[0], 0xFFFFF000u);
  LTagSet back;
  ASSERT_TRUE(ReadMp4Tags(back, U16(path).c_str()));
  EXPECT_NE(TagValue(back, u"IMAGE"), u"<absent>");
}

TEST(Mp4TagWriter, MovieBoxAtTheEndGetsAUdtaAppended) {
  ScratchFolder folder;
  std::string path = folder.Native("a.mp4");
  WriteBytes(path, LaidOutFile(0, true));
  std::vector<uint32_t> offsets = ChunkOffsets(path);
  uint64_t moov = BoxAt(path, {"moov"}).size;
  LTagSet set = TitleOfLength(5);
  ASSERT_TRUE(WriteMp4Tags(set, U16(path).c_str()));
  LMp4BoxHeader udta = BoxAt(path, {"moov", "udta"});
  // Without this check, a missing udta with its size of 0 would let the next comparison pass for a
  // movie box that did not change.
  ASSERT_NE(udta.size, 0u);
  EXPECT_EQ(BoxAt(path, {"moov"}).size, moov + udta.size);
  // The media data lies before the movie box, so growth at the end of the file cannot shift it.
  EXPECT_EQ(ChunkOffsets(path), offsets);
}

TEST(Mp4TagWriter, RealFilesCarryTagsCoverAndChaptersForOtherReaders) {
  RegisterContainerTagFormats();
  for (const char* fixture : {"tags_moov_first.mp4", "tags_moov_last.mp4"}) {
    SCOPED_TRACE(fixture);
    ScratchFolder folder;
    std::string path = CopyTagFixture(folder, fixture, "clip.mp4");
    // Counts the packets of the streams before and after writing, to show that the media is still
    // reachable through the moved offsets. ffprobe can list a cover as a further stream at the
    // end, so the later output is compared up to the length of the first.
    auto packets = [&] {
      return ProgramOutput({"/usr/bin/ffprobe", "-v", "error", "-count_packets", "-show_entries",
                            "stream=codec_name,nb_read_packets", "-of", "csv", path});
    };
    std::string before = packets();
    LTagSet set;
    set.SetValue(u"TITLE", u"Théâtre");
    set.SetValue(u"ARTIST", u"Ana");
    set.SetValue(u"TRACKNUMBER", u"7");
    set.SetValue(u"RATING", u"99");
    ASSERT_TRUE(set.SetCoverImage(U16(TagFixture("cover.jpg")).c_str()));
    set.AddMarker(TestMarker(1, u"One", 0));
    set.AddMarker(TestMarker(2, u"Two", 400));
    ASSERT_TRUE(WriteTagsToFile(set, U16(path).c_str()));
    std::string mutagen = ProgramOutput(
        {"/usr/bin/python3", "-c",
         "import sys, mutagen.mp4 as m; f = m.MP4(sys.argv[1]); "
         "print(f['\\xa9nam'][0], f['\\xa9ART'][0], f['trkn'][0][0], len(bytes(f['covr'][0])), f['covr'][0].imageformat)",
         path});
    // 13 is mutagen's format number for a JPEG cover. The length of the picture is compared with
    // the fixture file.
    EXPECT_EQ(mutagen, "Théâtre Ana 7 " + std::to_string(ReadBytes(TagFixture("cover.jpg")).size()) + " 13\n");
    std::string probe = FfprobeTags(path);
    EXPECT_NE(probe.find("TAG:title=Théâtre"), std::string::npos) << probe;
    EXPECT_NE(probe.find("TAG:artist=Ana"), std::string::npos) << probe;
    EXPECT_EQ(packets().substr(0, before.size()), before);
    // A second write fits where the first one went.
    set.SetValue(u"TITLE", u"Short");
    ASSERT_TRUE(WriteTagsToFile(set, U16(path).c_str()));
    LTagSet back;
    ASSERT_TRUE(back.ReadFromFile(U16(path).c_str()));
    EXPECT_EQ(TagValue(back, u"TITLE"), u"Short");
    EXPECT_EQ(TagValue(back, u"TRACKNUMBER"), u"7");
    EXPECT_EQ(TagValue(back, u"RATING"), u"99");
    EXPECT_NE(TagValue(back, u"IMAGE"), u"<absent>");
    EXPECT_EQ(packets().substr(0, before.size()), before);
  }
}

TEST(Mp4TagReader, DamagedItemsEndTheReadWithoutPassingTheirBox) {
  ScratchFolder folder;
  std::string path = folder.Native("a.mp4");
  std::string hdlr = Box("hdlr", std::string(8, '\0') + "mdir" + std::string(13, '\0'));
  // The intact item comes first, so its title must survive the damage that follows. In the next
  // item's name the literal is split after \xA9, because the A of ART is a hex digit and would be
  // read as part of the escape.
  std::string good = Box("\xA9nam", Box("data", BE32(1) + BE32(0) + "ok"));
  // A data box claiming more than its item holds.
  std::string bad = Box("\xA9" "ART", BE32(0x7FFFFFF0) + "data" + BE32(1) + BE32(0));
  std::string moov = Box("moov", Box("udta", Box("meta", std::string(4, '\0') + hdlr + Box("ilst", good + bad))));
  WriteBytes(path, Box("ftyp", "isom") + moov + Box("mdat", ""));
  LTagSet set;
  // The read reports failure, yet it keeps what was read before the damaged item. The artist stays
  // absent, with no bytes taken from beyond its box.
  EXPECT_FALSE(ReadMp4Tags(set, U16(path).c_str()));
  EXPECT_EQ(TagValue(set, u"TITLE"), u"ok");
  EXPECT_EQ(TagValue(set, u"ARTIST"), u"<absent>");
}
