// Vorbis comments in Ogg files and INFO lists in RIFF files: names and
// their order, lacing, what stays of the rebuilt page, code pages, and
// files judged by vorbiscomment, oggz-validate and ffprobe.
#include <string>

#include <gtest/gtest.h>

#include "TagFixtures.h"
#include "base/bytes/ByteOrder.h"
#include "export/tags/OggComments.h"
#include "export/tags/RiffInfoTagKeys.h"
#include "export/tags/TagFiles.h"
#include "export/tags/TagFormats.h"
#include "export/tags/TagSet.h"

namespace {

// Each cast keeps only the low eight bits, so the lowest byte comes first: Le32(1000) gives E8 03
// 00 00.
std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
// The size field counts the data without the zero byte that pads odd lengths to an even one. Five
// bytes of data give a size of 5 but a chunk of 14 bytes: 8 of header, 5 of data, 1 of padding.
std::string Chunk(const std::string& id, const std::string& data) {
  return id + Le32(static_cast<uint32_t>(data.size())) + data + (data.size() & 1 ? std::string(1, '\0') : "");
}
// The RIFF size covers "WAVE" and the chunks, but not the eight bytes of "RIFF" and the size
// itself.
std::string Wav(const std::string& chunks) { return "RIFF" + Le32(4 + chunks.size()) + "WAVE" + chunks; }

// The first Ogg page at or after `at`: header fields and its size.
struct OggPage {
  uint64_t at = 0, size = 0;
  uint32_t sequence = 0;
  uint64_t granule = 0;
};
// Walks from page to page by computed size and stops at the first place without "OggS" or a full
// 27-byte header. A wrong page size therefore shows up as a shorter list.
std::vector<OggPage> Pages(const std::string& bytes) {
  std::vector<OggPage> pages;
  for (uint64_t at = 0; at + 27 <= bytes.size() && bytes.compare(at, 4, "OggS") == 0;) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data()) + at;
    // A page is its fixed header, a table of p[26] lacing values, and a body as long as their sum.
    // One lacing value of 10 makes 27 + 1 + 10 = 38 bytes.
    uint64_t n = 27 + p[26];
    for (int i = 0; i < p[26]; ++i) n += p[27 + i];
    pages.push_back({at, n, LoadLE32(p + 18), LoadLE64(p + 6)});
    at += n;
  }
  return pages;
}

}  // namespace

TEST(OggComments, LacingOfPacketsThatEndOnTheirPage) {
  // A lacing value of 255 means the packet goes on, so 510 = 2 * 255 needs a closing zero to end
  // on its page.
  EXPECT_EQ(OggLacing(510), std::string("\xFF\xFF\x00", 3));
  EXPECT_EQ(OggLacing(10), std::string("\x0A", 1));
  EXPECT_EQ(std::u16string(VorbisCommentName(u"ALBUMARTIST")), u"ALBUM_ARTIST");
  EXPECT_EQ(std::u16string(VorbisCommentKey(u"TRACK_NUMBER")), u"TRACKNUMBER");
  EXPECT_EQ(std::u16string(VorbisCommentKey(u"ARTIST")), u"ARTIST");
}

TEST(OggComments, RewriteKeepsThePagesAndOtherToolsReadIt) {
  ScratchFolder folder;
  std::string path = CopyTagFixture(folder, "tags.ogv", "clip.ogv");
  std::vector<OggPage> before = Pages(ReadBytes(path));
  LTagSet set;
  set.SetValue(u"TITLE", u"Vue");
  set.SetValue(u"ALBUMARTIST", u"Band");
  set.SetValue(u"IMAGE", u"/tmp/local/cover.jpg");
  set.AddMarker(TestMarker(1, u"M", 10));
  RegisterContainerTagFormats();
  ASSERT_TRUE(WriteTagsToFile(set, U16(path).c_str()));
  std::vector<OggPage> after = Pages(ReadBytes(path));
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].sequence, before[i].sequence);
    EXPECT_EQ(after[i].granule, before[i].granule);
  }
  std::string listed = ProgramOutput({"/usr/bin/vorbiscomment", "-l", path});
  // TITLE was set first but is listed second, so the order in the file is not the order of the
  // SetValue calls.
  EXPECT_NE(listed.find("ALBUM_ARTIST=Band\nTITLE=Vue\n"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("IMAGE"), std::string::npos);
  EXPECT_EQ(listed.find("marker_"), std::string::npos);
  EXPECT_EQ(ProgramOutput({"/usr/bin/oggz-validate", path}), "");
  // Vorbis comments are the audio stream's tags to ffprobe.
  std::string probe = ProgramOutput({"/usr/bin/ffprobe", "-v", "error", "-show_streams", path});
  EXPECT_NE(probe.find("TAG:TITLE=Vue"), std::string::npos) << probe;
  EXPECT_NE(probe.find("TAG:ALBUM_ARTIST=Band"), std::string::npos) << probe;
  LTagSet back;
  ASSERT_TRUE(back.ReadFromFile(U16(path).c_str()));
  EXPECT_EQ(TagValue(back, u"ALBUMARTIST"), u"Band");
  EXPECT_EQ(TagValue(back, u"TITLE"), u"Vue");
  // The clip is the only entry left, so the rewrite leaves no temporary file beside it.
  EXPECT_EQ(FolderNames(folder.Native()).size(), 1u);
}

TEST(OggComments, ReadingStopsAtLengthsPastThePacket) {
  ScratchFolder folder;
  std::string path = CopyTagFixture(folder, "tags.ogv", "clip.ogv");
  LTagSet set;
  set.SetValue(u"ARTIST", u"A");
  ASSERT_TRUE(WriteOggComments(set, U16(path).c_str()));
  std::string bytes = ReadBytes(path);
  // The comment packet starts with these seven bytes, then a 32-bit vendor length at 7, the vendor
  // string at 11, and the comment count right after it.
  size_t at = bytes.find("\x03vorbis");
  ASSERT_NE(at, std::string::npos);
  uint32_t vendor = LoadLE32(reinterpret_cast<const uint8_t*>(bytes.data()) + at + 7);
  // The count says 1000 comments; the one there is read, then the end.
  std::string count = Le32(1000);
  // Four bytes replace four, so nothing after them moves. The page checksum is not recomputed, so
  // the read below has to succeed with one that no longer fits.
  bytes.replace(at + 11 + vendor, 4, count);
  WriteBytes(path, bytes);
  LTagSet back;
  EXPECT_TRUE(ReadOggComments(back, U16(path).c_str()));
  EXPECT_EQ(TagValue(back, u"ARTIST"), u"A");
}

TEST(RiffInfoTags, KeysCodePagesAndOtherReaders) {
  ScratchFolder folder;
  std::string path = folder.Native("a.wav");
  std::string fmt = Chunk("fmt ", std::string(16, '\1'));
  // The explicit lengths keep the terminating zeros inside the strings. CSET names code page 1252
  // (0x04E4), where E9 is "é", and it follows the LIST, so the reader must apply a code page
  // stored after the text.
  WriteBytes(path, Wav(fmt + Chunk("LIST", "INFO" + Chunk("IGNR", std::string("Rock\0", 5)) +
                                              Chunk("INAM", std::string("Caf\xE9\0", 5)) +
                                              Chunk("IXYZ", std::string("no\0", 3))) +
                       Chunk("CSET", std::string("\xE4\x04\0\0\0\0\0\0", 8)) + Chunk("data", "dddd")));
  LTagSet set;
  ASSERT_TRUE(ReadRiffInfoTags(set, U16(path).c_str()));
  EXPECT_EQ(TagValue(set, u"GENRE"), u"Rock");
  EXPECT_EQ(TagValue(set, u"TITLE"), u"Café");
  // An INFO code without a known key is dropped, not kept under its own name.
  EXPECT_EQ(set.Map().FindNode(u"IXYZ"), nullptr);
  // Four spaces stand for "no code", which is why RATING is missing from the files written below.
  EXPECT_EQ(KeyToRiffInfoCode(u"RATING"), 0x20202020u);
  EXPECT_FALSE(IsRiffInfoKey(u"IMAGE"));

  RegisterContainerTagFormats();
  for (const char* fixture : {"tags.wav", "tags.avi"}) {
    SCOPED_TRACE(fixture);
    std::string file = CopyTagFixture(folder, fixture, fixture);
    LTagSet tags;
    tags.SetValue(u"TITLE", u"Новости");
    tags.SetValue(u"ARTIST", u"Ana");
    tags.SetValue(u"RATING", u"50");
    ASSERT_TRUE(WriteTagsToFile(tags, U16(file).c_str()));
    std::string bytes = ReadBytes(file);
    size_t cset = bytes.find("CSET");
    ASSERT_NE(cset, std::string::npos);
    // The code page is the first field after the chunk's id and size; 65001 is UTF-8, which can
    // hold the Cyrillic title.
    EXPECT_EQ(LoadLE16(reinterpret_cast<const uint8_t*>(bytes.data()) + cset + 8), 65001);
    EXPECT_EQ(bytes.find("RATING"), std::string::npos);
    EXPECT_LT(bytes.find("INAM"), bytes.find("IART"));  // descending key order
    std::string probe = FfprobeTags(file);
    EXPECT_NE(probe.find("TAG:title=Новости"), std::string::npos) << probe;
    EXPECT_NE(probe.find("TAG:artist=Ana"), std::string::npos) << probe;
    LTagSet back;
    ASSERT_TRUE(back.ReadFromFile(U16(file).c_str()));
    EXPECT_EQ(TagValue(back, u"TITLE"), u"Новости");
  }
}
