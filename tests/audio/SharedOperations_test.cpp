#include <gtest/gtest.h>

#include <string>

#include "AudioTestSupport.h"
#include "audio/CaptureDeviceName.h"
#include "audio/NamedList.h"
#include "audio/RiffReader.h"

namespace {

TEST(LNamedList, SetReplacesAnExactNameAndPutsNewNamesInFront) {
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
  int misses = 0;
  while (!reader.FindChunk() && !reader.ended) ++misses;
  EXPECT_FALSE(reader.ended);
  EXPECT_EQ(misses, 2);
  EXPECT_EQ(reader.chunkStart, 12u + 16u);  // JUNK (8 + 4), then the adtl LIST (8 + 8)
  EXPECT_EQ(reader.chunkEnd, 28u + 16u);
  EXPECT_EQ(reader.position, 28u + 12u);
  // No further match: the walk reaches the end.
  LRiffReader none(file, "RIFF", "WAVE");
  while (!none.FindChunk() && !none.ended) {
  }
  EXPECT_TRUE(none.ended);
  PlatformCloseFile(file);
}

TEST(CaptureDeviceDisplayName, CoreAudioNamesLoseTheirPrefix) {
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

}  // namespace
