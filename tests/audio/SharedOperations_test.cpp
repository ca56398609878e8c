/*
 * Checks small pieces that audio code shares: a list of named pointers, a RIFF chunk walker, the
 * display names of capture devices, and the image sequence list file. The file tests write into a
 * scratch folder and read the result back through the code under test. The sequence file is
 * checked both as a dump of its chunks and through its header reader, which must cope with
 * reordered chunks and unknown items.
 */
#include <gtest/gtest.h>

#include <string>

#include "AudioTestSupport.h"
#include "SdfDump.h"
#include "audio/CaptureDeviceName.h"
#include "audio/ImageSequenceFile.h"
#include "audio/NamedList.h"
#include "audio/RiffReader.h"
#include "base/formats/SdfFormat.h"
#include "base/formats/SdfNewFile.h"

namespace {

TEST(LNamedList, SetReplacesAnExactNameAndPutsNewNamesInFront) {
  // The objects are locals, so the list must merely point at them and not free them.
  int a = 1, b = 2, c = 3;
  LNamedList<int> list;
  ASSERT_TRUE(list.Set(u"Speakers", &a));
  ASSERT_TRUE(list.Set(u"speakers", &b));
  EXPECT_EQ(list.head->object, &b);
  ASSERT_TRUE(list.Set(u"Speakers", &c));
  EXPECT_EQ(list.Find(u"Speakers"), &c);
  EXPECT_EQ(list.Find(u"speakers"), &b);
  EXPECT_EQ(list.Find(u"Headset"), nullptr);
  int count = 0;
  for (auto* n = list.head; n; n = n->next) ++count;
  // Names differing in case are separate entries, and the second Set of the first name replaced
  // its object in place instead of adding a third.
  EXPECT_EQ(count, 2);
  // Names are kept whole: two long names that differ only at the end stay apart.
  std::u16string longA(300, u'x'), longB(300, u'x');
  longB.back() = u'y';
  list.Set(longA.c_str(), &a);
  list.Set(longB.c_str(), &b);
  EXPECT_EQ(list.Find(longA.c_str()), &a);
  EXPECT_EQ(list.Find(longB.c_str()), &b);
}

TEST(LRiffReader, FindsTheChunkOfItsIdAndFormSkippingTheRest) {
  ScratchFolder folder;
  std::string bytes = Chunk("JUNK", "abc") + Chunk("LIST", "adtlxyz") + Chunk("LIST", "INFOIART") + Chunk("data", "zz");
  WriteBytes(folder.Native("r.riff"), bytes);
  LFileHandle file = PlatformCreateFile(folder.Path("r.riff").c_str(), kFileAccessRead, kFileShareRead, kFileOpenExisting);
  ASSERT_NE(file, kInvalidFileHandle);
  LRiffReader reader(file, "LIST", "INFO");
  // One call examines one chunk, and false means either a mismatch or the end, so the loop has to
  // test ended as well. The JUNK chunk and the LIST with the other form are the two misses.
  int misses = 0;
  while (!reader.FindChunk() && !reader.ended) ++misses;
  EXPECT_FALSE(reader.ended);
  EXPECT_EQ(misses, 2);
  EXPECT_EQ(reader.chunkStart, 12u + 16u);  // JUNK (8 + 4), then the adtl LIST (8 + 8)
  EXPECT_EQ(reader.chunkEnd, 28u + 16u);
  // The position is left after the id, the size and the form, 12 bytes into the chunk, ready for
  // the first item inside.
  EXPECT_EQ(reader.position, 28u + 12u);
  // No further match: the walk reaches the end.
  LRiffReader none(file, "RIFF", "WAVE");
  // With no match to stop it, this loop finishes through ended alone.
  while (!none.FindChunk() && !none.ended) {
  }
  EXPECT_TRUE(none.ended);
  PlatformCloseFile(file);
}

TEST(CaptureDeviceDisplayName, CoreAudioNamesLoseTheirPrefix) {
  // The prefix is removed just for kind 2, and just when something follows it: a name made of the
  // prefix alone stays whole rather than becoming empty.
  struct Case {
    int32_t kind;
    const char16_t* name;
    const char16_t* shown;
  } cases[] = {
      {2, u"[CoreAudio] Microphone", u"Microphone"},
      {2, u"Record Streaming Audio", u"Record Streaming Audio"},
      {2, u"[CoreAudio] ", u"[CoreAudio] "},
      {2, u"[CoreAudio] X", u"X"},
      {0, u"[CoreAudio] Microphone", u"[CoreAudio] Microphone"},
  };
  for (const Case& c : cases) {
    LStringW out;
    CaptureDeviceDisplayName(c.kind, c.name, &out);
    EXPECT_TRUE(out.Equals(c.shown)) << U8(c.name);
  }
}

TEST(ImageSequenceFile, TheListWritesItsHeaderAndNamesAndTheHeaderReadsBack) {
  ScratchFolder folder;
  LStrList names;
  names.Add(u"frame 0001.png");
  names.Add(u"caf\u00e9 0002.png");
  std::u16string path = folder.Path("seq.imsq");
  ASSERT_TRUE(WriteImageSequenceList(path.c_str(), 29.97, names));
  // The UTF-16 names are stored as UTF-8, so é appears as the two bytes C3 A9.
  EXPECT_EQ(SdfDump(path, kSdfKindImageSequence),
            "1000{1001:5=29.970000 1002:2=2} 2000{2001:6='frame 0001.png' 2001:6='caf\xC3\xA9 0002.png'}");
  double rate = 0;
  int32_t count = 0;
  ASSERT_TRUE(ReadImageSequenceHeader(path.c_str(), &rate, &count));
  // Exact equality is meant: the rate is stored as a double, and the six decimals above come from
  // the dump.
  EXPECT_EQ(rate, 29.97);
  EXPECT_EQ(count, 2);

  // Only the header chunk counts, wherever it stands; unknown items are skipped.
  std::u16string other = folder.Path("other.imsq");
  {
    // The block destroys the writer before the file is opened for reading.
    LSdfNewFile file;
    ASSERT_TRUE(file.Begin(other.c_str(), kSdfKindImageSequence));
    file.writer.BeginChunk(2000, kSdfContainer, -1);
    file.writer.WriteString(2001, "x.png");
    file.writer.EndChunk();
    file.writer.BeginChunk(1000, kSdfContainer, -1);
    // The count is 7 although a single name was written, which shows that the reader takes the
    // header's figure and does not count names.
    SdfWriteInt(&file.writer, 1002, 7);
    file.writer.WriteByte(1500, 1);
    file.writer.WriteDouble(1001, 12.5);
    file.writer.EndChunk();
    ASSERT_TRUE(file.Commit(1000));
  }
  ASSERT_TRUE(ReadImageSequenceHeader(other.c_str(), &rate, &count));
  EXPECT_EQ(rate, 12.5);
  EXPECT_EQ(count, 7);

  // Another kind of chunk file, or no file: nothing.
  std::u16string wrongKind = folder.Path("cache.sdf");
  {
    LSdfNewFile file;
    ASSERT_TRUE(file.Begin(wrongKind.c_str(), kSdfKindAudioAnalysis));
    ASSERT_TRUE(file.Commit(1000));
  }
  EXPECT_FALSE(ReadImageSequenceHeader(wrongKind.c_str(), &rate, &count));
  // The count held 7 from the previous read, so a refused file must reset it.
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(ReadImageSequenceHeader(folder.Path("none").c_str(), &rate, &count));
}

}  // namespace
