// Matroska tags: EBML sizes and Void padding, the file layout services
// (document type, SeekHead, Segment size, free space), tag and Info
// reading, in-place and appended rewrites, and mkvmerge's own files
// changed and judged by mkvmerge, mkvinfo, mkvextract and ffprobe.
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TagFixtures.h"
#include "export/tags/EbmlElements.h"
#include "export/tags/MatroskaLayout.h"
#include "export/tags/MatroskaTags.h"
#include "export/tags/TagFiles.h"
#include "export/tags/TagFormats.h"
#include "export/tags/TagSet.h"

namespace {

// Writes the id big-endian without its leading zero bytes: 0x4282 gives 42 82, and 0xEC gives EC
// alone. The empty() test keeps a zero byte that follows one already written.
std::string Id(uint32_t id) {
  std::string out;
  for (int i = 3; i >= 0; --i)
    if (id >> (8 * i) || !out.empty()) out += static_cast<char>(id >> (8 * i));
  return out;
}
// Builds an EBML size field: n big-endian in w bytes, plus a marker bit in the first byte that
// tells the width. 300 is 01 2C in two bytes, and adding 0x80 >> 1 makes it 41 2C. A width passed
// in must leave the marker bit free, or n's own top bits merge with it.
std::string Size(uint64_t n, int width = 0) {
  int w = width ? width : SizeFieldLength(n);
  std::string out(w, '\0');
  for (int i = 0; i < w; ++i) out[w - 1 - i] = static_cast<char>(n >> (8 * i));
  out[0] = static_cast<char>(out[0] | (0x80 >> (w - 1)));
  return out;
}
// The size is taken from the finished body, so nested elements are built from the inside out and a
// longer child is counted in its parents by itself.
std::string El(uint32_t id, const std::string& body) { return Id(id) + Size(body.size()) + body; }
std::string UInt(uint32_t id, uint64_t v) {
  std::string b;
  for (int i = UIntByteCount(v) - 1; i >= 0; --i) b += static_cast<char>(v >> (8 * i));
  return El(id, b);
}
std::string EbmlHead(const std::string& docType) {
  return El(kMkvEbmlHeader, UInt(0x4286, 1) + UInt(0x42F7, 1) + UInt(0x42F2, 4) + UInt(0x42F3, 8) +
                               El(0x4282, docType) + UInt(0x4287, 4) + UInt(0x4285, 2));
}
// The position counts from the first data byte of the Segment, not from the start of the file. The
// wanted id is stored as its raw id bytes.
std::string Seek(uint32_t id, uint64_t position) { return El(kMkvSeek, El(kMkvSeekId, Id(id)) + UInt(kMkvSeekPosition, position)); }
// While the sizes fit one byte, this adds 9 bytes to the name and value: three headers of a 2-byte
// id and a 1-byte size. The tests on exact element sizes count on that.
std::string SimpleTag(const std::string& name, const std::string& value) {
  return El(0x67C8, El(0x45A3, name) + El(0x4487, value));
}
// Lets WriteVoidElement produce the padding in a scratch file, so the fixtures carry the layout
// the code under test writes. The checks are EXPECT because gtest's ASSERT macros cannot be used
// in a function that returns a value. The file is closed before its bytes are read back.
std::string Void(uint64_t n) {
  ScratchFolder folder;
  LEbmlFile file;
  WriteBytes(folder.Native("v"), "");
  EXPECT_TRUE(file.file.OpenWrite(folder.Path("v").c_str()));
  EXPECT_TRUE(WriteVoidElement(file, n));
  file.file.Close();
  return ReadBytes(folder.Native("v"));
}

// A Matroska file: header, Segment holding the elements (no SeekHead).
std::string Mkv(const std::string& segmentBody, const std::string& docType = "matroska") {
  return EbmlHead(docType) + El(kMkvSegment, segmentBody);
}

// Fails both when the file does not open and when OpenMatroska refuses it; the && keeps
// OpenMatroska away from a file that did not open. The caller keeps the open file and the segment,
// while the parsed header is dropped.
bool Open(const std::string& path, LEbmlFile* file, LMatroskaSegment* segment, bool write = false) {
  LEbmlDocHeader header;
  bool opened = write ? file->file.OpenWrite(U16(path).c_str()) : file->file.OpenRead(U16(path).c_str());
  return opened && OpenMatroska(*file, &header, segment);
}

std::string Mkvmerge(const std::string& path) { return ProgramOutput({"/usr/bin/mkvmerge", "-J", path}); }

}  // namespace

TEST(EbmlElements, SizeFieldsAndVoidPadding) {
  // 126 is the largest size for one byte, 80 | 7E = FE. 127 would give FF, which EBML reserves for
  // an unknown size, so it moves on to two bytes.
  EXPECT_EQ(Size(126), "\xFE");
  EXPECT_EQ(Size(127), std::string("\x40\x7F", 2));
  EXPECT_EQ(Size(0), std::string("\x80", 1));
  EXPECT_EQ(Size(300), std::string("\x41\x2C", 2));
  EXPECT_EQ(Void(2), std::string("\xEC\x80", 2));
  // A Void is measured with its header. 130 bytes are 1 for the id, 2 for the size and 127 of
  // zeros. 129 fits neither shortest form, since one size byte ends at 1 + 1 + 126 = 128 and two
  // begin at 130, so the size takes 8 bytes: 1 + 8 + 120.
  EXPECT_EQ(Void(130), std::string("\xEC\x40\x7F", 3) + std::string(127, '\0'));
  EXPECT_EQ(Void(129), std::string("\xEC\x01\0\0\0\0\0\0\x78", 9) + std::string(120, '\0'));
  // The values sit at the edges of the size widths: 16385 = 1 + 2 + 16382 is the last total with a
  // 2-byte size, and 16386 falls into the next gap.
  for (uint64_t n : {3u, 100u, 128u, 16385u, 16386u}) EXPECT_EQ(Void(n).size(), n) << n;
  ScratchFolder folder;
  WriteBytes(folder.Native("v"), "");
  LEbmlFile file;
  ASSERT_TRUE(file.file.OpenWrite(folder.Path("v").c_str()));
  // An id and a size byte need two bytes, so a gap of one cannot be filled. The refusal must also
  // leave the file untouched, and this is why the rewriting code has to turn down places with one
  // byte left over.
  EXPECT_FALSE(WriteVoidElement(file, 1));
  EXPECT_EQ(file.Size(), 0);
}

TEST(EbmlElements, ChildSearchIsLazyAndStopsAtDamage) {
  ScratchFolder folder;
  std::string path = folder.Native("a.mkv");
  // The second child is wanted; a third one with an empty size byte follows.
  WriteBytes(path, El(0x4000 | 0x1234, UInt(0x4286, 1) + UInt(0x4287, 2) + std::string("\x42\x85\x00", 3)));
  LEbmlFile file;
  ASSERT_TRUE(file.file.OpenRead(U16(path).c_str()));
  LEbmlElement parent;
  ReadEbmlHeader(parent, file);
  int64_t second = FindChildElement(parent, 0x4287, file);
  // The first child takes 4 bytes, a 2-byte id, a size byte and one byte of data, so the second
  // starts at offset 4 of the parent's data. The result is a position in the file, and 0 stands
  // for not found.
  EXPECT_EQ(second, parent.dataPosition + 4);
  file.file.Close();
  EXPECT_EQ(FindChildElement(parent, 0x4287, file), second);  // from the index, no read
  EXPECT_EQ(FindChildElement(parent, 0x9999, file), 0);        // closed file: stops, no loop
}

TEST(MatroskaLayout, DocTypeSeekHeadSizeAndFreeSpace) {
  ScratchFolder folder;
  std::string path = folder.Native("a.mkv");
  LEbmlFile file;
  LMatroskaSegment segment;
  // The doc type is compared with its case: "Matroska" with a capital M is refused, although the
  // rest of the file is well formed.
  WriteBytes(path, Mkv(El(kMkvInfo, UInt(0x2AD7B1, 1000000)), "Matroska"));
  EXPECT_FALSE(Open(path, &file, &segment));

  // A SeekHead listing Tags twice: the later position is used.
  std::string info = El(kMkvInfo, UInt(0x2AD7B1, 1000000));
  // No Tags element exists in this file, so the position found can come from the SeekHead alone.
  std::string head = El(kMkvSeekHead, Seek(kMkvTags, 5) + Seek(kMkvTags, 17));
  WriteBytes(path, Mkv(head + info));
  ASSERT_TRUE(Open(path, &file, &segment));
  EXPECT_EQ(segment.FindTopLevel(kMkvTags, file), segment.segment.dataPosition + 17);

  // An unknown Segment size is rewritten in its 8 bytes.
  std::string body = info + El(0x1F43B675, std::string(20, 'c'));
  // The leading 01 marks a size field of 8 bytes, and value bits that are all ones mean that the
  // size is unknown.
  WriteBytes(path, EbmlHead("webm") + Id(kMkvSegment) + std::string("\x01\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8) + body);
  ASSERT_TRUE(Open(path, &file, &segment, true));
  EXPECT_FALSE(segment.isMatroska);
  ASSERT_TRUE(segment.FixSize(file));
  file.file.Close();
  std::string bytes = ReadBytes(path);
  // The size field follows the Segment's 4-byte id. The body is 12 + 25 = 37 bytes, so just the
  // last of the 8 bytes differs from the marker and the zeros.
  EXPECT_EQ(bytes.substr(EbmlHead("webm").size() + 4, 8), std::string("\x01\0\0\0\0\0\0", 7) + static_cast<char>(body.size()));

  // A SeekHead 3 bytes shorter than before, nothing after it: a 3-byte Void.
  std::string oldHead = El(kMkvSeekHead, Seek(kMkvInfo, 0x10000) + Seek(kMkvTags, 0x100));
  std::string tags = El(kMkvTags, El(0x7373, El(kMkvTargets, "") + SimpleTag("A", "b")));
  std::string seg = oldHead + info + tags;
  WriteBytes(path, Mkv(seg));
  ASSERT_TRUE(Open(path, &file, &segment, true));
  ASSERT_TRUE(RewriteSeekHead(file, segment, false, false));
  file.file.Close();
  bytes = ReadBytes(path);
  // Info must not move, or the positions just written would be wrong; the padding therefore ends
  // exactly where Info begins.
  size_t voidAt = bytes.find(info) - 3;
  EXPECT_EQ(bytes.substr(voidAt, 3), std::string("\xEC\x81\0", 3));
  ASSERT_TRUE(Open(path, &file, &segment));
  EXPECT_EQ(segment.FindTopLevel(kMkvTags, file), static_cast<int64_t>(bytes.find(tags)));

  // A Void of 300 before the first Cluster: 299 bytes leave 1 and do not fit.
  WriteBytes(path, Mkv(info + Void(300) + El(kMkvCluster, "c")));
  ASSERT_TRUE(Open(path, &file, &segment));
  int64_t slack = 0;
  // The size passed in is that of the data without its header, here a 4-byte id and a 2-byte size.
  // The slack is the whole element minus the space found: 298 - 300 = -2, and those 2 bytes are
  // enough for an empty Void.
  EXPECT_FALSE(FindFreeSpace(file, segment.segment.headerPosition, 299 - 4 - 2, &slack));
  EXPECT_TRUE(FindFreeSpace(file, segment.segment.headerPosition, 298 - 4 - 2, &slack));
  EXPECT_EQ(slack, -2);
}

TEST(MatroskaTags, ReadingTagsInfoAndHiddenChapters) {
  ScratchFolder folder;
  std::string path = folder.Native("a.mkv");
  std::string info = El(kMkvInfo, El(0x4461, std::string(8, '\0')) + El(0x7BA9, "Info title") + El(0x4D80, "mux"));
  std::string tags = El(kMkvTags, El(0x7373, El(kMkvTargets, "") + SimpleTag("ALBUM_ARTIST", "X") +
                                                  SimpleTag("TITLE", "Tag title") + SimpleTag("ALBUM_ARTIST", "Y")));
  // Both atoms carry the same uid and differ in time and flags. The one with the enabled flag at 0
  // and the hidden flag at 1 is read as a marker; the other is left out as an ordinary chapter.
  auto atom = [](uint64_t ns, bool flags) {
    return El(0xB6, UInt(0x73C4, 9) + UInt(0x91, ns) + (flags ? UInt(0x4598, 0) + UInt(0x98, 1) : "") +
                        El(0x80, El(0x85, "Mark") + El(0x437C, "und")));
  };
  std::string chapters =
      El(kMkvChapters, El(0x45B9, UInt(0x45DB, 1) + UInt(0x45BD, 0) + atom(90000000000ull, true) + atom(5, false)));
  WriteBytes(path, Mkv(info + tags + chapters));
  LTagSet set;
  ASSERT_TRUE(ReadMatroskaTags(set, U16(path).c_str()));
  // ALBUM_ARTIST appears twice and the first value stays. For the title, the one in Info wins over
  // the one in Tags.
  EXPECT_EQ(TagValue(set, u"ALBUMARTIST"), u"X");
  EXPECT_EQ(TagValue(set, u"TITLE"), u"Info title");
  EXPECT_EQ(TagValue(set, u"ENCODEDBY"), u"mux");
  // Eight zero bytes in the date element mean the Matroska epoch itself, midnight UTC at the start
  // of 2001. The tag shows the local day, so the expected text goes through localtime_r too; west
  // of UTC it is the last day of 2000.
  time_t epoch = kMatroskaEpoch;
  struct tm local;
  localtime_r(&epoch, &local);
  char date[16];
  strftime(date, sizeof date, "%Y-%m-%d", &local);
  EXPECT_EQ(TagValue(set, u"DATE"), U16(date));
  ASSERT_EQ(set.GetMarkerCount(), 1);
  // Chapter times are in nanoseconds and markers in milliseconds: 90000000000 / 1000000 = 90000.
  EXPECT_EQ(set.GetMarkerValue(0, u"marker_%u_pos"), 90000);
  EXPECT_EQ(set.GetMarkerValue(0, u"marker_%u_id"), 9);
}

TEST(MatroskaTags, TagsStayInPlaceWhenTheyFitElseGoToTheEnd) {
  // Old Tags of 120 bytes and a Void of 10 after it; a new one of 126
  // bytes fits with a 4-byte Void, one of 129 would leave 1 byte.
  for (uint64_t wanted : {126u, 129u}) {
    SCOPED_TRACE(wanted);
    ScratchFolder folder;
    std::string path = folder.Native("a.mkv");
    std::string oldTags = El(kMkvTags, El(0x7373, El(kMkvTargets, "") + SimpleTag("K", std::string(120 - 21, 'v'))));
    ASSERT_EQ(oldTags.size(), 120u);
    std::string info = El(kMkvInfo, El(0x4D80, "m"));
    WriteBytes(path, Mkv(info + oldTags + Void(10) + El(kMkvCluster, "c")));
    LTagSet set;
    // 21 bytes of structure around a 1-byte key and a short value.
    set.SetValue(u"K", std::u16string(wanted - 21, u'v').c_str());
    ASSERT_EQ(TagsElementSize(set), wanted);
    LEbmlFile file;
    LMatroskaSegment segment;
    ASSERT_TRUE(Open(path, &file, &segment, true));
    uint64_t size = file.Size();
    ASSERT_TRUE(RewriteTags(file, segment, set));
    // A Tags element appended at the end lies beyond the old Segment size, so the size is brought
    // up to date before the file is closed and read again.
    segment.FixSize(file);
    file.file.Close();
    std::string bytes = ReadBytes(path);
    size_t at = bytes.find(info) + info.size();
    // The old Tags and the Void make 130 bytes of room. 126 leaves 4, written as EC 82 and two
    // zeros, and the file keeps its length. 129 would leave 1, so the old place turns into a Void
    // and the file grows by the 129 bytes of the new element.
    if (wanted == 126) {
      EXPECT_EQ(bytes.size(), size);
      EXPECT_EQ(bytes.substr(at + 126, 4), std::string("\xEC\x82\0\0", 4));
    } else {
      EXPECT_EQ(bytes[at], '\xEC');
      EXPECT_EQ(bytes.size(), size + 129);
    }
    LTagSet back;
    ASSERT_TRUE(ReadMatroskaTags(back, U16(path).c_str()));
    EXPECT_EQ(TagValue(back, u"K"), std::u16string(wanted - 21, u'v'));
  }
}

TEST(MatroskaTags, LocalDateAndTimeBecomeUtc) {
  const char* old = std::getenv("TZ");
  // The value is copied because the pointer from getenv may no longer hold it once setenv has run.
  std::string saved = old ? old : "";
  setenv("TZ", "XYZ-2", 1);  // two hours ahead of UTC
  tzset();
  EXPECT_EQ(ParseTagDateTime(u"2015-06-01", u"14:30:00"), 1433161800);  // 12:30 UTC
  // A time without a date gives 0, not a time on some default day.
  EXPECT_EQ(ParseTagDateTime(u"", u"14:30:00"), 0);
  // The zone belongs to the whole process, so later tests would run in the wrong one without this.
  // A variable that was not set is removed instead of being set to an empty string.
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(MatroskaTags, CoverReplacedInPlaceOrMovedWithTheOtherAttachments) {
  ScratchFolder folder;
  // The file has the JPEG start bytes and filler up to exactly n bytes, so the size of the cover
  // read back tells which picture it is.
  auto jpeg = [&](const char* name, size_t n) {
    WriteBytes(folder.Native(name), "\xFF\xD8\xFF\xE0" + std::string(n - 4, 'j'));
    return folder.Path(name);
  };
  auto attached = [](const std::string& name, const std::string& mime, const std::string& data) {
    return El(0x61A7, El(0x466E, name) + El(0x4660, mime) + El(0x465C, data) + UInt(0x46AE, 7));
  };
  std::string font = attached("font.ttf", "application/x-truetype-font", "font bytes");
  std::string attachments = El(kMkvAttachments, attached("cover.jpg", "image/jpeg", std::string(20000, 'o')) + font);
  std::string info = El(kMkvInfo, El(0x4D80, "m"));
  for (size_t n : {10000u, 30000u}) {
    SCOPED_TRACE(n);
    std::string path = folder.Native("a.mkv");
    WriteBytes(path, Mkv(info + attachments));
    LTagSet set;
    ASSERT_TRUE(set.SetCoverImage(jpeg("new.jpg", n).c_str()));
    LEbmlFile file;
    LMatroskaSegment segment;
    ASSERT_TRUE(Open(path, &file, &segment, true));
    uint64_t size = file.Size();
    ASSERT_TRUE(RewriteCoverAttachment(file, segment, set));
    segment.FixSize(file);
    file.file.Close();
    std::string bytes = ReadBytes(path);
    // The smaller picture fits where the old 20000 bytes were and the length stays. The larger one
    // moves the whole Attachments element, so the growth is the picture plus headers and the font.
    if (n == 10000) EXPECT_EQ(bytes.size(), size);
    else EXPECT_GT(bytes.size(), size + 30000);
    EXPECT_NE(bytes.rfind(font), std::string::npos);
    LTagSet back;
    ASSERT_TRUE(ReadMatroskaTags(back, U16(path).c_str()));
    // The IMAGE value is the path of a file holding the extracted picture, so the size is measured
    // on that file.
    std::string cover = ReadBytes(U8(TagValue(back, u"IMAGE")));
    EXPECT_EQ(cover.size(), n);
  }
}

TEST(MatroskaTags, MarkersBecomeHiddenChapters) {
  LTagSet set;
  set.AddMarker(TestMarker(300, u"Three hundred", 90000));
  ScratchFolder folder;
  std::string path = folder.Native("a.mkv");
  WriteBytes(path, Mkv(El(kMkvInfo, El(0x4D80, "m")) + El(kMkvCluster, "c")));
  LEbmlFile file;
  LMatroskaSegment segment;
  ASSERT_TRUE(Open(path, &file, &segment, true));
  ASSERT_TRUE(WriteChapters(file, segment, set));
  segment.FixSize(file);
  file.file.Close();
  std::string bytes = ReadBytes(path);
  EXPECT_NE(bytes.find(std::string("\x73\xC4\x82\x01\x2C", 5)), std::string::npos);  // uid 300
  EXPECT_NE(bytes.find(std::string("\x91\x85\x14\xF4\x6B\x04\x00", 7)), std::string::npos);  // 90 s in ns
  LTagSet back;
  ASSERT_TRUE(ReadMatroskaTags(back, U16(path).c_str()));
  // The reader takes hidden chapters as markers, so finding one here also shows that the flags
  // were written.
  ASSERT_EQ(back.GetMarkerCount(), 1);
  EXPECT_EQ(back.GetMarkerValue(0, u"marker_%u_pos"), 90000);
}

TEST(MatroskaTags, ChaptersTakeAVoidOnlyWhenNoSingleByteIsLeft) {
  for (int64_t wanted : {58, 59}) {
    SCOPED_TRACE(wanted);
    LTagSet set;
    // Lengthens the marker's name until the whole element, id and size field included, has the
    // wanted size. The break leaves the set in that state, and the ASSERT after the loop catches a
    // search that ended without a match.
    for (size_t n = 1; n < 60; ++n) {
      set.Clear();
      set.AddMarker(TestMarker(1, std::u16string(n, u'm'), 0));
      uint64_t c = ChaptersDataSize(set);
      if (static_cast<int64_t>(4 + SizeFieldLength(c) + c) == wanted) break;
    }
    uint64_t c = ChaptersDataSize(set);
    ASSERT_EQ(static_cast<int64_t>(4 + SizeFieldLength(c) + c), wanted);
    ScratchFolder folder;
    std::string path = folder.Native("a.mkv");
    std::string info = El(kMkvInfo, El(0x4D80, "m"));
    WriteBytes(path, Mkv(info + Void(60) + El(kMkvCluster, "c")));
    LEbmlFile file;
    LMatroskaSegment segment;
    ASSERT_TRUE(Open(path, &file, &segment, true));
    uint64_t size = file.Size();
    ASSERT_TRUE(WriteChapters(file, segment, set));
    file.file.Close();
    std::string bytes = ReadBytes(path);
    size_t at = bytes.find(info) + info.size();
    // In the 60 bytes of Void, 58 leave room for an empty Void, EC 80. 59 would leave a single
    // byte, so the chapters go to the end and the old Void stays.
    if (wanted == 58) {
      EXPECT_EQ(bytes.size(), size);
      EXPECT_EQ(bytes.substr(at, 4), std::string("\x10\x43\xA7\x70", 4));
      EXPECT_EQ(bytes.substr(at + 58, 2), std::string("\xEC\x80", 2));
    } else {
      EXPECT_EQ(bytes.size(), size + 59);
      EXPECT_EQ(bytes[at], '\xEC');
    }
  }
}

TEST(MatroskaTags, MkvmergeFilesCarryOurTagsCoverAndChapters) {
  RegisterContainerTagFormats();
  for (const char* fixture : {"tags.mkv", "tags_font.mkv", "tags.webm"}) {
    SCOPED_TRACE(fixture);
    ScratchFolder folder;
    // WebM files are expected to come out without the cover, so both cover checks below compare
    // with !webm.
    bool webm = std::string(fixture).find("webm") != std::string::npos;
    std::string path = CopyTagFixture(folder, fixture, webm ? "clip.webm" : "clip.mkv");
    LTagSet set;
    set.SetValue(u"TITLE", u"Titre é");
    set.SetValue(u"ARTIST", u"Ana");
    ASSERT_TRUE(set.SetCoverImage(U16(TagFixture("cover.jpg")).c_str()));
    set.AddMarker(TestMarker(1, u"One", 0));
    set.AddMarker(TestMarker(2, u"Two", 300));
    set.AddMarker(TestMarker(3, u"Three", 600));
    ASSERT_TRUE(WriteTagsToFile(set, U16(path).c_str()));
    EXPECT_NE(Mkvmerge(path).find("\"recognized\": true"), std::string::npos) << Mkvmerge(path);
    std::string tags = ProgramOutput({"/usr/bin/mkvextract", path, "tags", "-"});
    EXPECT_NE(tags.find("<Name>ARTIST</Name>"), std::string::npos) << tags;
    std::string info = ProgramOutput({"/usr/bin/mkvinfo", "-a", path});
    EXPECT_NE(info.find("Chapter flag hidden: 1"), std::string::npos) << info;
    EXPECT_EQ(info.find("cover.jpg") != std::string::npos, !webm) << info;
    // ffprobe's tag names ignore case: the SimpleTag and the Info title meet.
    std::string probe = FfprobeTags(path);
    // Lowers ASCII letters and leaves the two bytes of é alone, so the title can still be compared
    // as UTF-8.
    for (char& c : probe) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    EXPECT_NE(probe.find("tag:title=titre é"), std::string::npos) << probe;
    EXPECT_NE(probe.find("tag:artist=ana"), std::string::npos) << probe;
    // A second, shorter write stays readable.
    set.SetValue(u"TITLE", u"T");
    ASSERT_TRUE(WriteTagsToFile(set, U16(path).c_str()));
    EXPECT_NE(Mkvmerge(path).find("\"recognized\": true"), std::string::npos);
    LTagSet back;
    ASSERT_TRUE(back.ReadFromFile(U16(path).c_str()));
    EXPECT_EQ(TagValue(back, u"TITLE"), u"T");
    EXPECT_EQ(TagValue(back, u"ARTIST"), u"Ana");
    EXPECT_EQ(back.GetMarkerCount(), 3);
    EXPECT_EQ(TagValue(back, u"IMAGE") != u"<absent>", !webm);
  }
}
