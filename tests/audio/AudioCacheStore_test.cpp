// The audio cache store: ids of file names, allocation and release, the
// lookup of a source's entry and the clean-up rules.
#include <sys/stat.h>

#include "AudioCacheTestSupport.h"

namespace {

// Repeats every 200 frames and runs from -100/128 = -0.78125 up to 99/128 = 0.7734375, so it stays
// inside -1 to 1. Channels other than 0 get the same wave negated. Dividing by a power of two
// keeps the values exact in a float.
float Ramp(int64_t f, int c) { return static_cast<float>((f % 200) - 100) / 128.0f * (c ? -1.0f : 1.0f); }

TEST(AudioCacheIdOfName, ReadsTheDigitsBeforeTheExtension) {
  // A name without digits reads as 0, the same answer as a real entry 0, while a negative number
  // or one above 65535 gives kAudioCacheNoId. Leading blanks are passed over, and only the part
  // after the last separator of either kind counts.
  struct Case {
    const char16_t* name;
    uint16_t id;
  } cases[] = {
      {u"17.aud", 17},          {u"/x/y/42.audinfo", 42}, {u"C:\\c\\7.grf", 7},  {u"abc.audinfo", 0},
      {u"-5.aud", kAudioCacheNoId}, {u"70000.aud", kAudioCacheNoId}, {u" 12.aud", 12}, {u"65535.grf", 65535},
  };
  for (const Case& c : cases) EXPECT_EQ(AudioCacheIdOfName(c.name), c.id) << U8(c.name);
}

TEST_F(AudioCacheTest, PathsNameTheIdInDecimal) {
  char16_t path[kMaxPath];
  ASSERT_TRUE(BuildAudioCachePath(path, 17, kAudInfoExtension));
  EXPECT_EQ(U8(path), scratch.Native("cache/17.audinfo"));
  // The refused call must also clear the buffer. It still holds the text for id 17 from the call
  // above, and a caller that overlooks the result would otherwise use that stale path.
  EXPECT_FALSE(BuildAudioCachePath(path, kAudioCacheSilentId, kAudExtension));
  EXPECT_EQ(path[0], 0);
}

TEST_F(AudioCacheTest, TheFolderIsPrivate) {
  struct stat st;
  ASSERT_EQ(stat(scratch.Native("cache").c_str(), &st), 0);
  // 0077 masks the permission bits of group and others: mode 0700 leaves 0, while 0755 would leave
  // 0055 and fail.
  EXPECT_EQ(st.st_mode & 0077, 0u);
}

TEST_F(AudioCacheTest, AllocationTakesTheLowestFreeIdAndSkipsFilesOnDisk) {
  // An empty file with only this extension is enough to occupy id 0, so the first id handed out is
  // 1.
  Put(0, ".aud", "");
  SetAudioCacheFolder(u"");
  SetAudioCacheFolder(scratch.Path("cache").c_str());  // rescans: 0 is present
  uint16_t a = AllocAudioCacheId();
  uint16_t b = AllocAudioCacheId();
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  // Allocation already counts its caller as one holder. That is why the tests here can release a
  // new id without adding a reference first.
  EXPECT_EQ(GetAudioCacheUseCount(a), 1);
}

TEST_F(AudioCacheTest, ReleaseKeepsEntriesOfUnchangedSourcesOnly) {
  std::u16string source = SourceFile("song.wav", "0123456789");
  uint16_t rendered = MakeEntry(300, 2, Ramp);
  uint16_t kept = MakeEntry(300, 2, Ramp);
  int64_t time = 0, size = 0;
  // Time and size come from the file itself, so the stored identity agrees with the disk when the
  // entry is released for the first time.
  ASSERT_TRUE(GetSourceFileIdentity(source.c_str(), &time, &size));
  ASSERT_TRUE(WriteAudioInfoSource(kept, source.c_str(), time, size, 0));

  ReleaseAudioCacheId(rendered);
  EXPECT_FALSE(Exists(rendered, ".aud"));  // no source: gone with its last holder
  ReleaseAudioCacheId(kept);
  EXPECT_TRUE(AudioCacheFilesExist(kept));
  EXPECT_EQ(GetAudioCacheId(source.c_str(), 0), kept);

  // The lookup above takes no hold of its own. The entry is held once here and released once
  // below, and that one release must bring the count back to 0 for the source to be checked again.
  AddAudioCacheIdRef(kept);
  // Same name and same ten bytes, so only the time differs, 1600000100 against 1600000000. That
  // alone makes the entry stale.
  SourceFile("song.wav", "0123456789", 1600000100);  // modified
  ReleaseAudioCacheId(kept);
  EXPECT_FALSE(Exists(kept, ".audinfo"));
  EXPECT_FALSE(Exists(kept, ".grf"));
}

TEST_F(AudioCacheTest, LookupMatchesPathTimeSizeAndStream) {
  std::u16string source = SourceFile("clip.mp4", "abc");
  uint16_t id = MakeEntry(100, 1, Ramp);
  // The time is SourceFile's default and 3 is the length of "abc", so the later lookups that read
  // the file on disk find the same values as stored here.
  ASSERT_TRUE(WriteAudioInfoSource(id, source.c_str(), 1600000000, 3, 1));
  ReleaseAudioCacheId(id);
  std::u16string upper = source;
  for (auto& c : upper) c = (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;

  // After the exact match each call changes one field: stream 0 for 1, a time one second later,
  // size 4 for 3. Each difference alone has to give a miss.
  EXPECT_EQ(FindAudioCacheId(source.c_str(), 1600000000, 3, 1), id);
  EXPECT_EQ(FindAudioCacheId(source.c_str(), 1600000000, 3, 0), kAudioCacheNoId);
  EXPECT_EQ(FindAudioCacheId(source.c_str(), 1600000001, 3, 1), kAudioCacheNoId);
  EXPECT_EQ(FindAudioCacheId(source.c_str(), 1600000000, 4, 1), kAudioCacheNoId);

  // A hit stamps the last use.
  gCacheNow = 1800000000;
  ASSERT_EQ(GetAudioCacheId(source.c_str(), 1), id);
  int64_t lastUsed = 0;
  ASSERT_TRUE(ReadAudioInfoLastUsed(U16(Native(id, ".audinfo")).c_str(), &lastUsed));
  EXPECT_EQ(lastUsed, 1800000000);

  // Without its peaks the entry is incomplete: not found, and cleaned next.
  std::remove(Native(id, ".grf").c_str());
  EXPECT_EQ(GetAudioCacheId(source.c_str(), 1), kAudioCacheNoId);
  // Free space is still the fixture's 1 TiB, at which this policy spares complete idle entries.
  // The entry therefore goes because its peaks are missing, not for lack of room.
  CleanAudioCache(kAudioCacheCleanByFreeSpace);
  EXPECT_FALSE(Exists(id, ".aud"));
}

TEST_F(AudioCacheTest, LookupWakesAnalysersThatStillHaveWork) {
  // Static because a lambda without captures can reach no local variable. It keeps its value
  // between runs in one process, hence the assignment that follows.
  static int32_t woken;
  woken = 0;
  SetAudioAnalyserWaker([](int32_t mask) { woken |= mask; });
  std::u16string source = SourceFile("v.wav", "x");
  uint16_t id = MakeEntry(100, 1, Ramp);
  ASSERT_TRUE(WriteAudioInfoSource(id, source.c_str(), 1600000000, 1, 0));
  // Cleared so that the mask holds only what the lookup sets, whatever the writes above added to
  // it.
  woken = 0;
  ASSERT_EQ(GetAudioCacheId(source.c_str(), 0), id);
  EXPECT_EQ(woken, kAudioCacheChangeNew);  // no type yet

  ASSERT_TRUE(WriteAudioTypeClass(id, kAudioTypeVoice));
  LTrimRegion none[1];
  // Zero regions still count as a stored result: trimming was done and found nothing. With type
  // and trimming present, a voice lacks only its dereverb result.
  ASSERT_TRUE(WriteAudioInfoTrimRegions(id, none, 0));
  woken = 0;
  ASSERT_EQ(GetAudioCacheId(source.c_str(), 0), id);
  EXPECT_EQ(woken, kAudioCacheChangeType);  // a voice without its dereverb result
  SetAudioAnalyserWaker(nullptr);
}

TEST_F(AudioCacheTest, ListenersThatAreGoneAreDropped) {
  static int calls[2];
  calls[0] = calls[1] = 0;
  // The comma counts the call and then returns the verdict: false has the listener dropped, true
  // keeps it. Two notifications therefore leave the counts at 1 and 2.
  RegisterAudioCacheListener([](void*, uint16_t, int32_t) { return ++calls[0], false; }, nullptr);
  RegisterAudioCacheListener([](void*, uint16_t, int32_t) { return ++calls[1], true; }, nullptr);
  NotifyAudioCacheChange(3, kAudioCacheChangeGain);
  NotifyAudioCacheChange(3, kAudioCacheChangeGain);
  EXPECT_EQ(calls[0], 1);
  EXPECT_EQ(calls[1], 2);
}

// Entries last used 2 hours, 2 days and 20 days ago, one without a last-used
// time and one held by a stuck use count; which survive each rule (the
// retention setting is its default, 28 days).
TEST_F(AudioCacheTest, CleanUpFollowsFreeSpaceAndRetention) {
  struct Case {
    LAudioCacheCleanPolicy policy;
    uint64_t freeMiB;
    // Under retention the allowed age grows with free space: 5000 MiB keeps 2 hours but not 2
    // days, 50000 keeps 2 days but not 20, and 200000 keeps all. By free space alone, the entry
    // without a time outlives even the 2-hour one at 800 MiB. A held entry survives every rule.
    bool kept[5];  // 2 h, 2 d, 20 d, no time, stuck
  } cases[] = {
      {kAudioCacheCleanByFreeSpace, 400, {false, false, false, false, true}},
      {kAudioCacheCleanByFreeSpace, 800, {false, false, false, true, true}},
      {kAudioCacheCleanByFreeSpace, 1500, {true, false, false, true, true}},
      {kAudioCacheCleanByFreeSpace, 5000, {true, true, true, true, true}},
      {kAudioCacheCleanRetention, 1500, {false, false, false, false, true}},
      {kAudioCacheCleanRetention, 5000, {true, false, false, true, true}},
      {kAudioCacheCleanRetention, 50000, {true, true, false, true, true}},
      {kAudioCacheCleanRetention, 200000, {true, true, true, true, true}},
      {kAudioCacheCleanAllIdle, 200000, {false, false, false, false, true}},
  };
  for (const Case& c : cases) {
    const int64_t ages[3] = {7200, 2 * 86400, 20 * 86400};
    uint16_t ids[5];
    for (int i = 0; i < 5; ++i) {
      ids[i] = MakeEntry(10, 1, Ramp);
      // The clock is set back only for the stamp. Entry 1 gets 1700000000 - 172800 = 1699827200,
      // and the clock then returns so that all ages count from the same moment.
      gCacheNow = 1700000000 - (i < 3 ? ages[i] : 0);
      if (i < 3) {
        ASSERT_TRUE(StampAudioInfoLastUsed(ids[i]));
      }
      gCacheNow = 1700000000;
    }
    SetAudioCacheFolder(u"");  // every use count drops to 0; the files stay
    SetAudioCacheFolder(scratch.Path("cache").c_str());
    // Counting up from 0 to 65534 makes the use count stick: the ten releases below leave it at
    // 65534 instead of 65524, so the clean-up sees the entry as held.
    for (int i = 0; i < 65534; ++i) AddAudioCacheIdRef(ids[4]);
    for (int i = 0; i < 10; ++i) ReleaseAudioCacheId(ids[4]);
    EXPECT_EQ(GetAudioCacheUseCount(ids[4]), 65534);
    // MiB to bytes: 400 << 20 is 419430400.
    gCacheFreeBytes = c.freeMiB << 20;
    CleanAudioCache(c.policy);
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(Exists(ids[i], ".aud"), c.kept[i]) << "policy " << c.policy << " free " << c.freeMiB << " entry " << i;
    }
    // Letting go of the folder is what ends the stuck count. Only then are the survivors deleted,
    // so the next case does not meet entries of this one.
    SetAudioCacheFolder(u"");
    SetAudioCacheFolder(scratch.Path("cache").c_str());
    for (int i = 0; i < 5; ++i) DeleteAudioCacheFiles(ids[i]);
  }
}

}  // namespace
