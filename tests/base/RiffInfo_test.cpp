/*
 * Builds small RIFF files byte by byte, rewrites their INFO tags through the code under test, and
 * checks the resulting chunks. Chunk, Info and Wav make the input; the fixture's Write and Read
 * each open the file afresh, so whatever Read returns has really been through the disk. The cases
 * cover where the new list goes, what becomes of the space the old one held, and which text
 * encoding is chosen. A final test has ffprobe read the tags back, independently of this code.
 */
#include <string>

#include <gtest/gtest.h>

#include "AviFiles.h"
#include "Ffprobe.h"
#include "RiffBytes.h"
#include "ScratchFolder.h"
#include "SdfBytes.h"  // Le
#include "base/bytes/ByteOrder.h"
#include "base/formats/RiffInfo.h"

namespace {

// A format with three tags, named as ffprobe names them.
class TestTags : public LRiffInfoTags {
 public:
  using LRiffInfoTags::LRiffInfoTags;

 protected:
  // Maps a tag to its chunk; a name the format does not know is answered with kRiffNotATag.
  uint32_t ChunkIdForTag(const char16_t* name) const override {
    std::u16string n = name;
    if (n == u"title") return FourCC("INAM");
    if (n == u"artist") return FourCC("IART");
    if (n == u"comment") return FourCC("ICMT");
    return kRiffNotATag;
  }
  void TagNameForChunkId(uint32_t id, char16_t name[260]) const override {
    const char16_t* known = id == FourCC("INAM") ? u"title" : id == FourCC("IART") ? u"artist"
                            : id == FourCC("ICMT") ? u"comment" : nullptr;
    if (!known) return LRiffInfoTags::TagNameForChunkId(id, name);
    // The condition does the copying, the terminating zero included, so the body stays empty.
    for (int i = 0; (name[i] = known[i]) != 0; i++) {
    }
  }
};

// The size field counts the data without the pad byte. "old" gives a size of 3 but takes 8 + 3 + 1
// = 12 bytes.
std::string Chunk(const std::string& id, const std::string& data) {
  std::string out = id + Le(data.size(), 4) + data;
  if (data.size() & 1) out += '\0';
  return out;
}
std::string Info(const std::string& tags) { return Chunk("LIST", "INFO" + tags); }
// The RIFF size leaves out its own 8-byte header but counts the 4 bytes of "WAVE".
std::string Wav(const std::string& chunks) {
  return "RIFF" + Le(4 + chunks.size(), 4) + "WAVE" + chunks;
}
// Filler bytes and not a real format: these tests need the chunk to keep its place and content. It
// takes 24 bytes.
const std::string kFmt = Chunk("fmt ", std::string(16, '\1'));
const std::string kData = Chunk("data", std::string(100, 'd'));

class RiffInfoTest : public ::testing::Test {
 protected:
  std::string Native() const { return folder_.Native("a.wav"); }
  std::string Bytes() const { return ReadBytes(Native()); }
  bool Write(const LParamMapW& map, uint32_t form = FourCC("WAVE")) {
    // Opens an existing file only, so a test has to put the bytes in place first.
    LFileHandle file = PlatformCreateFile(folder_.Path("a.wav").c_str(), kFileAccessRead | kFileAccessWrite,
                                          kFileShareNone, kFileOpenExisting);
    EXPECT_NE(file, kInvalidFileHandle);
    bool written;
    {
      // The inner scope ends the tags object before the handle it works on is closed.
      TestTags tags(file, form);
      written = tags.WriteAll(map);
    }
    PlatformCloseFile(file);
    return written;
  }
  // Reads the file's tags back: "title=...;artist=..." in the order asked.
  std::string Read(bool* sound = nullptr) const {
    LFileHandle file = PlatformCreateFile(folder_.Path("a.wav").c_str(), kFileAccessRead, kFileShareRead,
                                          kFileOpenExisting);
    TestTags tags(file, FourCC("WAVE"));
    bool ok = tags.ReadAll();
    // Tags found before a fault are still returned, so the caller learns about damage through this
    // flag and not from an empty result.
    if (sound) *sound = ok;
    std::string out;
    for (const char16_t* name : {u"title", u"artist", u"comment"}) {
      LStringW text;
      if (tags.GetTagText(name, &text)) out += U8(name) + "=" + U8(text.c_str()) + ";";
    }
    PlatformCloseFile(file);
    return out;
  }

  ScratchFolder folder_;
};

LParamMapW Tags(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs) {
  LParamMapW map;
  for (const auto& p : pairs) map.SetString(p.first, p.second);
  return map;
}

TEST_F(RiffInfoTest, SmallerListTakesTheOldPlaceAndLeavesFiller) {
  // An INFO list of 100 bytes before the data, replaced by one of 60.
  std::string old = Info(Chunk("ICMT", std::string(79, 'c') + '\0'));
  ASSERT_EQ(old.size(), 100u);
  WriteBytes(Native(), Wav(kFmt + old + kData));
  std::string before = Bytes();
  ASSERT_TRUE(Write(Tags({{u"title", u"Eighteen characters"}, {u"artist", u"Ten chars!!"}})));
  std::string after = Bytes();
  ASSERT_EQ(after.size(), before.size());
  std::vector<RiffChunk> chunks = RiffChunks(after, 12, after.size());
  ASSERT_EQ(RiffIds(chunks), "fmt  LIST:INFO JUNK data");
  // With their closing zeros the texts take 20 and 12 bytes, so the list is 12 + 28 + 20 = 60. The
  // 40 bytes left of the old 100 become filler: an 8-byte header and 32 of data.
  EXPECT_EQ(chunks[1].size + 8, 60u);
  EXPECT_EQ(chunks[2].size, 32u);
  EXPECT_EQ(after.substr(chunks[3].offset), kData) << "the media data is untouched";
  EXPECT_EQ(Read(), "title=Eighteen characters;artist=Ten chars!!;");
}

TEST_F(RiffInfoTest, LargerTagsAreAppendedAndTheRiffSizeGrows) {
  WriteBytes(Native(), Wav(kFmt + Info(Chunk("INAM", "old")) + kData));
  // Far more than the 24 bytes the old list held, so that space turns into JUNK and the new list
  // goes behind the data.
  std::string comment(300, 'x');
  ASSERT_TRUE(Write(Tags({{u"comment", U16(comment).c_str()}})));
  std::string after = Bytes();
  EXPECT_EQ(RiffIds(RiffChunks(after, 12, after.size())), "fmt  JUNK data LIST:INFO");
  EXPECT_EQ(U32At(after, 4), after.size() - 8);
  EXPECT_EQ(Read(), "comment=" + comment + ";");
}

TEST_F(RiffInfoTest, TextOutsideLatin1MakesEveryTagUtf8WithCset) {
  WriteBytes(Native(), Wav(kFmt + kData));
  // The Cyrillic title has no Latin-1 form. One such text switches the whole list, so the artist
  // is stored in UTF-8 as well, although it would fit Latin-1.
  ASSERT_TRUE(Write(Tags({{u"title", u"Грусть"}, {u"artist", u"Müller"}})));
  std::string after = Bytes();
  std::vector<RiffChunk> chunks = RiffChunks(after, 12, after.size());
  ASSERT_EQ(RiffIds(chunks), "fmt  data LIST:INFO CSET");
  EXPECT_EQ(chunks[3].size, 8u);
  // 65001 is the code page number of UTF-8.
  EXPECT_EQ(U16At(after, chunks[3].offset + 8), 65001);
  EXPECT_NE(after.find("M\xC3\xBCller"), std::string::npos) << "UTF-8 bytes";
  EXPECT_EQ(Read(), "title=Грусть;artist=Müller;");

  // Back to Latin-1: the old CSET is blanked with the old list, none is written.
  ASSERT_TRUE(Write(Tags({{u"artist", u"Müller"}})));
  after = Bytes();
  // No JUNK remains, although the new list is shorter: the spare room is at the end of the file
  // and is dropped.
  EXPECT_EQ(RiffIds(RiffChunks(after, 12, after.size())), "fmt  data LIST:INFO");
  EXPECT_NE(after.find("M\xFCller"), std::string::npos) << "ISO-8859-1 byte";
  EXPECT_EQ(Read(), "artist=Müller;");
}

TEST_F(RiffInfoTest, FillerLeftAtTheEndIsCutOff) {
  WriteBytes(Native(), Wav(kFmt + kData + Info(Chunk("ICMT", std::string(200, 'c')))));
  ASSERT_TRUE(Write(Tags({{u"title", u"short"}})));
  std::string after = Bytes();
  // The 6 takes in the terminating zero, which is stored and counted. Comparing the whole file
  // also proves that the RIFF size went down with it.
  std::string expected = Wav(kFmt + kData + Info(Chunk("INAM", std::string("short", 6))));
  EXPECT_EQ(after, expected);
}

TEST_F(RiffInfoTest, NoTagsRemovesTheOldOnes) {
  // The CSET data is 8 bytes, with the code page in the first two and zeros after it.
  WriteBytes(Native(), Wav(kFmt + kData + Chunk("CSET", Le(65001, 8)) + Info(Chunk("INAM", "x"))));
  ASSERT_TRUE(Write(LParamMapW()));
  EXPECT_EQ(Bytes(), Wav(kFmt + kData));
}

TEST_F(RiffInfoTest, AdjacentFillerIsMergedBeforePlacing) {
  // Two old chunks side by side form one filler that the new list fills exactly.
  std::string cset = Chunk("CSET", Le(65001, 8));
  std::string info = Info(Chunk("INAM", std::string(11, 'n')));
  WriteBytes(Native(), Wav(kFmt + cset + info + kData));
  ASSERT_EQ(cset.size() + info.size(), 48u);
  // 27 letters and a zero make 28 bytes, a chunk of 36 and a list of 48. Neither the 16 bytes of
  // CSET nor the 32 of the old list would hold that alone.
  ASSERT_TRUE(Write(Tags({{u"comment", U16(std::string(27, 'm')).c_str()}})));
  std::string after = Bytes();
  EXPECT_EQ(RiffIds(RiffChunks(after, 12, after.size())), "fmt  LIST:INFO data");
  EXPECT_EQ(Read(), "comment=" + std::string(27, 'm') + ";");
}

TEST_F(RiffInfoTest, FilesOfAnotherFormAreNotTouched) {
  std::string wav = Wav(kFmt + kData);
  WriteBytes(Native(), wav);
  // The file is a WAVE but the tags object expects an AVI, so the write is refused before a byte
  // changes.
  EXPECT_FALSE(Write(Tags({{u"title", u"t"}}), FourCC("AVI ")));
  EXPECT_EQ(Bytes(), wav);
  WriteBytes(Native(), "not a riff file at all");
  EXPECT_FALSE(Write(Tags({{u"title", u"t"}})));
  EXPECT_EQ(Bytes(), "not a riff file at all");
}

TEST_F(RiffInfoTest, RiffSizeAboveTheLimitIsCapped) {
  // A sparse WAV whose data chunk alone nearly fills 32 bits.
  std::string head = "RIFF" + Le(0, 4) + "WAVE" + kFmt + "data" + Le(0xFFFFFFF0u, 4);
  WriteBytes(Native(), head);
  // Extends the file without writing the data, which reads as zeros. The length is 44 +
  // 0xFFFFFFF0, so the size less its 8-byte header no longer fits 32 bits.
  ASSERT_EQ(truncate(Native().c_str(), static_cast<off_t>(head.size()) + 0xFFFFFFF0ll), 0);
  ASSERT_TRUE(Write(Tags({{u"title", u"big"}})));
  std::string start(12, '\0');
  // Reads just the 12-byte header, since loading the file whole would take 4 GB.
  int fd = open(Native().c_str(), O_RDONLY);
  ASSERT_EQ(pread(fd, start.data(), 12, 0), 12);
  struct stat st;
  fstat(fd, &st);
  close(fd);
  // The cap is the largest even 32-bit number.
  EXPECT_EQ(U32At(start, 4), 0xFFFFFFFEu);
  EXPECT_GT(st.st_size, 0xFFFFFFFFll) << "the list was appended after the data";
}

TEST_F(RiffInfoTest, DamagedListEndsTheReadingWithFalse) {
  // The list size is right: 4 + 8 + 6 + 8 = 26. The fault is in the last chunk, which claims 900
  // bytes where the file ends.
  std::string list = "LIST" + Le(26, 4) + "INFO" + "INAM" + Le(5, 4) + std::string("ok!!\0\0", 6) + "IART" +
                     Le(900, 4);
  WriteBytes(Native(), Wav(kFmt + list));
  bool sound = true;
  EXPECT_EQ(Read(&sound), "title=ok!!;");
  EXPECT_FALSE(sound);
}

TEST_F(RiffInfoTest, TextWithoutCsetIsUtf8OrLatin1) {
  // The encoding is judged tag by tag. The title is valid UTF-8, while the byte FC never occurs in
  // UTF-8, so the artist is taken as Latin-1. The literal is split because the "e" would otherwise
  // be read as part of the hex escape.
  WriteBytes(Native(), Wav(kFmt + Info(Chunk("INAM", std::string("Gr\xC3\xBC\xC3\x9F" "e", 8)) +
                                        Chunk("IART", std::string("M\xFCller", 7)))));
  EXPECT_EQ(Read(), "title=Grüße;artist=Müller;");
}

// The writer's AVI with tags, judged by ffprobe.
TEST(RiffInfo, FfprobeReadsTheTagsOfAWrittenAvi) {
  ScratchFolder folder;
  std::u16string path = folder.Path("tagged.avi");
  ASSERT_TRUE(WriteTestAvi(path, 8, 8, 10, 10, 0));
  LFileHandle file =
      PlatformCreateFile(path.c_str(), kFileAccessRead | kFileAccessWrite, kFileShareNone, kFileOpenExisting);
  {
    TestTags tags(file, FourCC("AVI "));
    LParamMapW map = Tags({{u"title", u"Грусть"}, {u"artist", u"Roduvido"}, {u"comment", u"ten frames"}});
    ASSERT_TRUE(tags.WriteAll(map));
  }
  // Opened without sharing, so it is closed before ffprobe gets to read it.
  PlatformCloseFile(file);
  // Counting the frames actually read shows that the video survived the rewrite. The tags are
  // expected in the order ffprobe prints them, not the order they were set.
  EXPECT_EQ(RunFfprobe("-count_frames -show_entries stream=nb_frames,nb_read_frames:format_tags=title,artist,comment "
                       "-of default=nw=1",
                       folder.Native("tagged.avi")),
            "nb_frames=10\nnb_read_frames=10\nTAG:title=Грусть\nTAG:comment=ten frames\nTAG:artist=Roduvido\n");
}

}  // namespace
