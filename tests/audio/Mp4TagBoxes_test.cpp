// MP4 tag boxes byte by byte, and the brand probe against ffprobe on files
// ffmpeg makes.
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "AudioTestSupport.h"
#include "ScratchFolder.h"
#include "audio/mp4tags/Mp4TagBoxes.h"

namespace {

// Taking ints lets character literals and numbers mix in one list; each is narrowed to a byte on
// copying.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) { return std::vector<uint8_t>(list.begin(), list.end()); }

// The start must not lie past the end of v; a start equal to its size gives an empty vector.
std::vector<uint8_t> Tail(const std::vector<uint8_t>& v, size_t from) { return {v.begin() + from, v.end()}; }

// Values are compared from byte 16 on: the box's size and type take the first 8 bytes, the value's
// type and four zero bytes the next 8.
TEST(Mp4TagBoxes, DataAtomsByTypeAndParent) {
  LMp4DataAtom track(Mp4Type("trkn"), 0);
  track.SetPair(3, 12);
  std::vector<uint8_t> t = SerialiseMp4Box(track);
  ASSERT_EQ(t.size(), 24u);
  EXPECT_EQ(Tail(t, 16), Bytes({0, 0, 0, 3, 0, 12, 0, 0}));
  EXPECT_EQ(std::vector<uint8_t>(t.begin(), t.begin() + 8), Bytes({0, 0, 0, 24, 'd', 'a', 't', 'a'}));

  LMp4DataAtom disk(Mp4Type("disk"), 0);
  disk.SetPair(1, 2);
  // Unlike a track pair, a disk pair has no two zero bytes after it, so its value takes 6 bytes
  // instead of 8.
  EXPECT_EQ(Tail(SerialiseMp4Box(disk), 16), Bytes({0, 0, 0, 1, 0, 2}));

  LMp4DataAtom text(Mp4Type("\xA9nam"), LMp4DataAtom::kText);
  text.SetText("Tön");
  std::vector<uint8_t> x = SerialiseMp4Box(text);
  // The umlaut takes two bytes in UTF-8, so three characters make a 4-byte value, with no
  // terminator stored.
  ASSERT_EQ(x.size(), 16u + 4);
  EXPECT_EQ(std::vector<uint8_t>(x.begin() + 8, x.begin() + 16), Bytes({0, 0, 0, 1, 0, 0, 0, 0}));

  LMp4DataAtom number(Mp4Type("tmpo"), LMp4DataAtom::kInteger);
  number.SetInteger(0x1234);
  // The number is stored as 16 bits, high byte first, and two zero bytes follow it.
  EXPECT_EQ(Tail(SerialiseMp4Box(number), 16), Bytes({0x12, 0x34, 0, 0}));

  ScratchFolder folder;
  WriteBytes(folder.Native("cover.jpg"), std::string("\xFF\xD8\xFF\xE0jpeg", 8));
  LMp4DataAtom cover(Mp4Type("covr"), LMp4DataAtom::kJpeg);
  cover.SetPicture(folder.Path("cover.jpg").c_str());
  EXPECT_EQ(SerialiseMp4Box(cover).size(), 24u);
  // A picture file that is gone: a 16-byte atom without value.
  LMp4DataAtom gone(Mp4Type("covr"), LMp4DataAtom::kPng);
  gone.SetPicture(folder.Path("deleted.png").c_str());
  EXPECT_EQ(SerialiseMp4Box(gone).size(), 16u);
  // A picture past 16 MiB is left out the same way (a sparse file).
  ASSERT_EQ(truncate(folder.Native("huge.png").c_str(), 0), -1);
  // truncate does not create a file, as the failed call above shows, so an empty one is written
  // before it is stretched.
  WriteBytes(folder.Native("huge.png"), "");
  ASSERT_EQ(truncate(folder.Native("huge.png").c_str(), (16 << 20) + 1), 0);
  LMp4DataAtom huge(Mp4Type("covr"), LMp4DataAtom::kPng);
  huge.SetPicture(folder.Path("huge.png").c_str());
  EXPECT_EQ(huge.GetSize(), 16u);
  WriteBytes(folder.Native("edge.png"), "");
  ASSERT_EQ(truncate(folder.Native("edge.png").c_str(), 16 << 20), 0);
  // Exactly 16 MiB is still accepted; the limit excludes only what is larger.
  LMp4DataAtom edge(Mp4Type("covr"), LMp4DataAtom::kPng);
  edge.SetPicture(folder.Path("edge.png").c_str());
  EXPECT_EQ(edge.GetSize(), 16u + (16u << 20));
}

TEST(Mp4TagBoxes, ChaptersHandlersArraysAndLists) {
  LMp4ChapterList empty;
  EXPECT_EQ(empty.GetSize(), 0u);
  EXPECT_TRUE(SerialiseMp4Box(empty).empty());
  LMp4ChapterList list;
  AddMp4Chapter(&list, 0, "Intro");
  AddMp4Chapter(&list, 10000000, "End");
  // 16 bytes of header and a one-byte count at 16 come first. Each chapter then takes an 8-byte
  // time, a length byte and its title: 17 + (8 + 1 + 5) + (8 + 1 + 3) = 43.
  EXPECT_EQ(list.GetSize(), 43u);
  std::vector<uint8_t> c = SerialiseMp4Box(list);
  ASSERT_EQ(c.size(), 43u);
  EXPECT_EQ(c[16], 2);                              // the count
  EXPECT_EQ(Tail(c, 17 + 14 + 8), Bytes({3, 'E', 'n', 'd'}));
  // Titles are cut to 254 bytes, so that the length fits its single byte. The chapter goes to the
  // end of the list although its time is earlier than the one before it.
  AddMp4Chapter(&list, 1, std::string(300, 'x'));
  EXPECT_EQ(list.chapters.back().title.size(), 254u);

  LMp4HandlerBox handler(Mp4Type("mdir"));
  std::vector<uint8_t> h = SerialiseMp4Box(handler);
  ASSERT_EQ(h.size(), 33u);
  EXPECT_EQ(std::vector<uint8_t>(h.begin() + 16, h.begin() + 20), Bytes({'m', 'd', 'i', 'r'}));

  LMp4CountedArrayBox array(Mp4Type("stco"), 0);
  array.entries = {7, 9};
  // After four zero bytes come the entry count and the entries, each as 32 bits with the high byte
  // first.
  EXPECT_EQ(Tail(SerialiseMp4Box(array), 8), Bytes({0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0, 9}));

  // An item list: slots in order, absent ones skipped, then added items.
  LMp4PlainBox a(Mp4Type("aaaa"), 8), b(Mp4Type("bbbb"), 8), d(Mp4Type("dddd"), 8);
  // Slot 1 stays unset and takes no space: 8 + 3 * 8 = 32 bytes. The children start at 8, 16 and
  // 24, so their type letters are at 12, 20 and 28, in slot order and not in the order of the
  // calls.
  LMp4ItemList items(Mp4Type("ilst"), 3);
  items.SetSlot(2, &a);
  items.SetSlot(0, &b);
  items.Add(&d);
  std::vector<uint8_t> l = SerialiseMp4Box(items);
  ASSERT_EQ(l.size(), 32u);
  EXPECT_EQ(l[12], 'b');
  EXPECT_EQ(l[20], 'a');
  EXPECT_EQ(l[28], 'd');
  LMp4OneChildBox one(Mp4Type("udta"), &items);
  EXPECT_EQ(SerialiseMp4Box(one).size(), 40u);
}

TEST(Mp4TagBoxes, XtraRatingsAndTexts) {
  LMp4XtraBox xtra;
  EXPECT_TRUE(SerialiseMp4Box(xtra).empty()) << "a box of 8 bytes or less is left out";
  struct {
    const char16_t* value;
    uint64_t stored;
  } ratings[] = {{u"0", 0}, {u"1", 1}, {u"64", 25}, {u"128", 50}, {u"196", 75}, {u"255", 99}, {u"42", 42}};
  // The listed steps of the 0 to 255 scale map to percentages, 196 to 75 for example, while 42,
  // which is not such a step, passes through unchanged.
  for (const auto& r : ratings) {
    LXtraAttribute node;
    MakeXtraAttribute(&node, u"WM/SharedUserRating", r.value);
    EXPECT_EQ(node.rating, r.stored);
  }
  LXtraAttribute rating, text;
  MakeXtraAttribute(&rating, u"WM/SharedUserRating", u"196");
  MakeXtraAttribute(&text, u"WM/Publisher", u"Ab");
  xtra.attributes = {rating, text};
  std::vector<uint8_t> x = SerialiseMp4Box(xtra);
  const size_t name = std::string("WM/SharedUserRating").size();
  ASSERT_EQ(x.size(), 8u + (20 + name + 6) + (20 + 12 + 4));
  // Skips the box header, the 8 bytes before the name, the name itself and the 8 bytes between it
  // and the value's type.
  size_t type = 8 + 8 + name + 8;
  EXPECT_EQ(std::vector<uint8_t>(x.begin() + type, x.begin() + type + 2), Bytes({0, 19}));
  // The type is stored high byte first, but the rating is a 64-bit number with its low byte first.
  EXPECT_EQ(std::vector<uint8_t>(x.begin() + type + 2, x.begin() + type + 10), Bytes({75, 0, 0, 0, 0, 0, 0, 0}));
  // Text has type 8 and is stored as UTF-16, low byte first, with its terminating zero.
  EXPECT_EQ(Tail(x, x.size() - 8), Bytes({0, 8, 'A', 0, 'b', 0, 0, 0}));
}

TEST(Mp4TagBoxes, BrandTextAsFfprobeReadsIt) {
  REQUIRE_TOOL("ffprobe");
  struct {
    const char* name;
    const char* muxer;
  } files[] = {{"brand_made.mp4", "mp4"}, {"brand_made.m4a", "ipod"}, {"brand_made.mov", "mov"}};
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    std::string path = ShellFixture(f.name, std::string("ffmpeg -nostdin -loglevel error -y -f lavfi -i sine=d=0.2 -c:a aac -f ") +
                                                f.muxer + " \"$OUT\"");
    bool ok = false;
    std::string brand = RunCommand("ffprobe -v error -show_entries format_tags=major_brand -of csv=p=0 '" + path + "'", &ok);
    ASSERT_TRUE(ok);
    // Only the newline is dropped: trailing spaces belong to the four-character brand, as in "M4A
    // ".
    if (!brand.empty() && brand.back() == '\n') brand.pop_back();
    char16_t text[260];
    ASSERT_TRUE(ReadMp4BrandText(U16(path).c_str(), text));
    EXPECT_EQ(std::u16string(text), U16(brand));
  }
  ScratchFolder folder;
  // The literals are split after \x18 and \x08 because the f that follows is a hex digit and would
  // join the escape. The explicit lengths keep the embedded zeros; 20 + 4 bytes match the size
  // 0x18.
  std::string box24 = std::string("\0\0\0\x18" "ftypM4A \0\0\0\0isom", 20) + std::string(4, '\0') +
                      std::string("\0\0\0\x08" "free", 8);
  // The .mp3 name shows that the probe goes by the content, not by the extension.
  WriteBytes(folder.Native("a.mp3"), box24);
  char16_t text[260];
  ASSERT_TRUE(ReadMp4BrandText(folder.Path("a.mp3").c_str(), text));
  EXPECT_EQ(std::u16string(text), u"M4A ");
  WriteBytes(folder.Native("b.mp3"), std::string(300, 'x'));
  EXPECT_FALSE(ReadMp4BrandText(folder.Path("b.mp3").c_str(), text));
}

}  // namespace
