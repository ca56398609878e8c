// The ".audinfo" file: its bytes, the readers' defaults and checks, and
// in-place updates that do not grow the file.
#include "AudioCacheTestSupport.h"

namespace {

float Zero(int64_t, int) { return 0.0f; }

// The characters are copied into the returned string, so the result outlives the local buffer.
std::u16string InfoPath(uint16_t id) {
  char16_t path[kMaxPath];
  BuildAudioCachePath(path, id, kAudInfoExtension);
  return path;
}

TEST_F(AudioCacheTest, CreationWritesHeaderRootAndFormat) {
  uint16_t id = MakeEntry(10, 2, Zero, 44100);
  // The whole file is compared, so an extra chunk or another order fails too. Each format chunk
  // takes 12 + 4 = 16 bytes, which makes 28 + 32 = 60 in all.
  std::string expected = InfoFile(InfoChunk(16, 2, Le32(44100)) + InfoChunk(17, 2, Le32(2)));
  EXPECT_EQ(Bytes(id, ".audinfo"), expected);
  int32_t rate = 0, channels = 0;
  ASSERT_TRUE(ReadAudioInfoFormat(InfoPath(id).c_str(), &rate, &channels));
  EXPECT_EQ(rate, 44100);
  EXPECT_EQ(channels, 2);
  // The bytes compared above hold no frame count, so the 10 has to come from outside this file.
  EXPECT_EQ(GetAudioCacheFrameCount(id), 10);
}

TEST_F(AudioCacheTest, ReadersRefuseForeignAndDamagedFiles) {
  const std::string format = InfoChunk(16, 2, Le32(44100)) + InfoChunk(17, 2, Le32(1));
  // Well formed apart from its kind, 42 where the others have 43, so the reader has to look at the
  // header and not just at the chunks.
  std::string wrongKind = InfoFile(format, 42);
  std::string noChannels = InfoFile(InfoChunk(16, 2, Le32(44100)) + InfoChunk(17, 2, Le32(0)));
  std::string negative = InfoFile(format + InfoChunk(80, 0, "", -12));
  // Claims 1 << 30 = 1073741824 bytes for a payload of 20.
  std::string overlong = InfoFile(format + InfoChunk(80, 0, std::string(20, 'x'), 1 << 30));
  // The nested lengths are true here; what must be refused is the text itself, 100000 characters
  // and a terminator.
  std::string hugeText = InfoFile(format + InfoChunk(80, 0, InfoChunk(81, 6, std::string(100000, 'a') + '\0')));
  // Cuts the closing four bytes and leaves all chunks whole.
  std::string noTrailer = InfoFile(format).substr(0, InfoFile(format).size() - 4);
  int32_t rate = 0, channels = 0;
  // These files are wrong for the format reader. The other three begin with sound format chunks,
  // so they are put to the source and type readers instead.
  for (const std::string& bytes : {wrongKind, noChannels, noTrailer}) {
    Put(5, ".audinfo", bytes);
    EXPECT_FALSE(ReadAudioInfoFormat(InfoPath(5).c_str(), &rate, &channels));
  }
  LAudioSourceIdentity identity;
  for (const std::string& bytes : {negative, overlong, hugeText}) {
    Put(5, ".audinfo", bytes);
    EXPECT_FALSE(ReadAudioInfoSource(InfoPath(5).c_str(), &identity));
    EXPECT_EQ(ReadAudioInfoTypeClass(5), kAudioTypeMissing);
  }
}

TEST_F(AudioCacheTest, TypeClassReadsValuesAndOlderContainers) {
  const std::string format = InfoChunk(16, 2, Le32(8000)) + InfoChunk(17, 2, Le32(1));
  // The type lies one level down: a 32-bit value of 2 in chunk 65, inside container 64.
  Put(6, ".audinfo", InfoFile(format + InfoChunk(64, 0, InfoChunk(65, 2, Le32(2)))));
  EXPECT_EQ(ReadAudioInfoTypeClass(6), kAudioTypeMusic);
}

}  // namespace

namespace {

TEST_F(AudioCacheTest, InPlaceUpdatesDoNotGrowTheFile) {
  uint16_t id = MakeEntry(10, 1, Zero);
  ASSERT_TRUE(StampAudioInfoLastUsed(id));
  // A new entry has no last-used time, so the first stamp has to add it. The size is taken after
  // that, and the second stamp must then overwrite the value in place.
  size_t stamped = Bytes(id, ".audinfo").size();
  // Moves the clock so that the second stamp differs from the first; with equal times a write that
  // did nothing would pass.
  gCacheNow += 50;
  ASSERT_TRUE(StampAudioInfoLastUsed(id));
  EXPECT_EQ(Bytes(id, ".audinfo").size(), stamped);
  int64_t last = 0;
  ASSERT_TRUE(ReadAudioInfoLastUsed(InfoPath(id).c_str(), &last));
  EXPECT_EQ(last, gCacheNow);

  ASSERT_TRUE(WriteAudioInfoGainLevel(id, 150.0, 0.25f));
  size_t withGain = Bytes(id, ".audinfo").size();
  ASSERT_TRUE(WriteAudioInfoGainLevel(id, 200.0, 0.5f));
  EXPECT_EQ(Bytes(id, ".audinfo").size(), withGain);
  double gain = 0;
  float level = 0;
  ASSERT_TRUE(ReadAudioInfoGainLevel(id, &gain, &level));
  EXPECT_EQ(gain, 200.0);
  EXPECT_EQ(level, 0.5f);

  ASSERT_TRUE(WriteAudioTypeClass(id, kAudioTypeVoice));
  // A second result must replace the first. If it were only added behind it, a reader that stops
  // at the first match would still report a voice.
  ASSERT_TRUE(WriteAudioTypeClass(id, kAudioTypeOther));
  EXPECT_EQ(ReadAudioInfoTypeClass(id), kAudioTypeOther);
}

TEST_F(AudioCacheTest, MissingResultsGiveDefaults) {
  uint16_t id = MakeEntry(10, 1, Zero);
  // Starts away from the defaults, which shows that the reader fills in 100 and 1 even though it
  // returns false.
  double gain = 0;
  float level = 0;
  EXPECT_FALSE(ReadAudioInfoGainLevel(id, &gain, &level));
  EXPECT_EQ(gain, 100.0);
  EXPECT_EQ(level, 1.0f);
  EXPECT_EQ(ReadAudioInfoTypeClass(id), kAudioTypeMissing);
  int64_t last = 0;
  EXPECT_FALSE(ReadAudioInfoLastUsed(InfoPath(id).c_str(), &last));
}

TEST_F(AudioCacheTest, TrimRegionsReadInReverseAndDereverbLevelsClamp) {
  uint16_t id = MakeEntry(10, 1, Zero);
  // The reader returns the region stored last first, so 0 to 120 comes back at index 0 and 900 to
  // 1000 at index 1. The entry has only 10 frames: the regions are stored without regard to its
  // length.
  LTrimRegion regions[2] = {{900, 1000, 0}, {0, 120, 0}};  // end silence first, then start
  ASSERT_TRUE(WriteAudioInfoTrimRegions(id, regions, 2));
  LTrimRegion read[4];
  int32_t count = 0;
  ASSERT_TRUE(ReadAudioInfoTrimRegions(id, read, 4, &count));
  ASSERT_EQ(count, 2);
  EXPECT_EQ(read[0].end, 120);
  EXPECT_EQ(read[1].first, 900);

  // Levels are held to -127 to 127 on reading. 1000 becomes 127, where a plain cast to 8 bits
  // would give -24, and -128 becomes -127 although the type could hold it.
  struct Case {
    int32_t stored;
    int8_t read;
  } cases[] = {{-128, -127}, {-127, -127}, {127, 127}, {5, 5}, {1000, 127}};
  for (const Case& c : cases) {
    ASSERT_TRUE(WriteAudioInfoDereverb(id, 0.5f, c.stored));
    float value = 0;
    int8_t level = 0;
    ASSERT_TRUE(ReadAudioInfoDereverb(id, &value, &level));
    EXPECT_EQ(level, c.read) << c.stored;
    EXPECT_EQ(value, 0.5f);
  }
}

TEST_F(AudioCacheTest, SourceIdentityRoundTripsAndMatchesWithoutCase) {
  std::u16string source = SourceFile("Talk.WAV", "hello");
  uint16_t id = MakeEntry(10, 1, Zero);
  // The time is SourceFile's default and 5 the length of "hello". They have to be the real ones,
  // because the match below also checks the file on disk.
  ASSERT_TRUE(WriteAudioInfoSource(id, source.c_str(), 1600000000, 5, 2));
  LAudioSourceIdentity identity;
  ASSERT_TRUE(ReadAudioInfoSource(InfoPath(id).c_str(), &identity));
  EXPECT_EQ(std::u16string(identity.path), source);
  EXPECT_EQ(identity.modificationTime, 1600000000);
  EXPECT_EQ(identity.size, 5);
  EXPECT_EQ(identity.streamIndex, 2);
  std::u16string lower = source;
  for (auto& c : lower) c = (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
  CopyMaxPathW(identity.path, lower.c_str());
  // Another spelling of the name matches; the stored file is the one checked on disk.
  EXPECT_TRUE(AudioInfoMatchesSource(id, identity));
  // The same file with another stream, 0 instead of the stored 2, counts as another source.
  identity.streamIndex = 0;
  EXPECT_FALSE(AudioInfoMatchesSource(id, identity));
}

}  // namespace
