// The cache files: header bytes, alpha records, reading back, seeks, reading
// while the writer appends, and files that are damaged or planted.
#include <gtest/gtest.h>

#include <unistd.h>

#include "CacheTestSupport.h"
#include "base/bytes/ByteOrder.h"
#include "render/VideoCacheFiles.h"
#include "render/VideoCacheReader.h"

namespace {

// Writes small cache files with LVideoCacheWriter, checks or alters their bytes on disk, and reads
// them back through LVideoCacheReader. Each id has a cache file, with a 32-byte header and one
// record for each frame, and an index file with 16 bytes for each frame. The reader goes by the
// cache's state bits as well as the files, so a test calls Request for an id before it opens a
// reader on it.
LVideoFormat Format32x24() {
  LVideoFormat f;
  f.image.Set(kPixelBgra32, 32, 24);
  return f;
}

// Sets the bits directly, so that a reader may open the id without a render being started for it.
void Request(LVideoCache* cache, int id) { cache->SetStateBits(id, kCacheIdInUse | kCacheIdRequested); }

}  // namespace

TEST_F(CacheTest, HeaderBytesAndVersionThenEndTimeWhenComplete) {
  {
    LVideoCacheWriter writer(7, kCacheColourJpeg, Format32x24(), 80);
    ASSERT_FALSE(writer.IsNull());
    // The writer is still open here: the whole header has to be on disk before the first frame.
    const std::string head = ReadBytes(CachePath(7));
    ASSERT_EQ(head.size(), 32u);
    // The length is given because the literal holds zero bytes, at the first of which the string
    // would otherwise end.
    const std::string want(
        "\x8D\x22\xA2\x1A\xF6\xBB\x69\xFA\x02\0\0\0\x20\0\0\0\x18\0\0\0\xFF\xFF\xFF\xFF\x01\xFF\0\0\0\0\0\0", 32);
    EXPECT_EQ(head, want);
    LVideoFrame frame;
    MakeCacheFrame(frame, 32, 24, 0, Opaque);
    ASSERT_TRUE(writer.PutFrame(frame));
    writer.SetDuration(1000);
    writer.Finish(true);
  }
  const std::string head = ReadBytes(CachePath(7));
  // The end time is stored low byte first: 1000 is 0x03E8, hence E8 03. It is known only once
  // Finish has run.
  EXPECT_EQ(head.substr(20, 4), std::string("\xE8\x03\0\0", 4));
  EXPECT_EQ(ReadBytes(IndexPath(7)).size(), 16u);
  EXPECT_TRUE(IsCompleteVideoCacheFile(folder.Path("7.cache").c_str()));
}

TEST_F(CacheTest, AlphaRecordsReadBackByKind) {
  struct Case {
    const char* name;
    int32_t format;
    std::function<uint8_t(int, int)> alpha;
    bool constantRecord;
  };
  // The bgrx case carries alpha 17, which must be ignored and read back as 255. In the varying
  // case x * 8 reaches 31 * 8 = 248 and so still fits a byte.
  const Case cases[] = {
      {"opaque", kPixelBgra32, Opaque, true},
      {"transparent", kPixelBgra32, [](int, int) { return 0; }, true},
      {"bgrx", kPixelBgrx32, [](int, int) { return 17; }, true},
      {"varying", kPixelBgra32, [](int x, int) { return static_cast<uint8_t>(x * 8); }, false},
  };
  int id = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ++id;
    LVideoFrame frame;
    MakeCacheFrame(frame, 32, 24, 40, c.alpha, c.format);
    {
      LVideoCacheWriter writer(id, kCacheColourJpeg, Format32x24(), 90);
      ASSERT_TRUE(writer.PutFrame(frame));
      writer.SetDuration(80);
      writer.Finish(true);
    }
    std::string bytes = ReadBytes(CachePath(id));
    // The size of the picture data stands 40 bytes into the record, after the 32-byte header.
    uint64_t n = LoadLE64(reinterpret_cast<const uint8_t*>(bytes.data()) + 32 + 40);
    // With constant alpha the file is exactly the header, a 48-byte record head, n data bytes and
    // a 20-byte alpha record. Varying alpha must give another size.
    EXPECT_EQ(bytes.size() == 32 + 48 + n + 20, c.constantRecord);
    Request(cache, id);
    LVideoCacheReader reader(id);
    ASSERT_FALSE(reader.IsNull());
    EXPECT_EQ(reader.length, 80);
    LSilentProgressSink sink;
    LVideoFrame out;
    ASSERT_TRUE(reader.ReadFrame(sink, out, 0));
    EXPECT_EQ(out.time, 40);
    ASSERT_EQ(out.buffer.format, kPixelBgra32);
    for (int x : {0, 9, 31}) {
      const uint8_t* p = PixelAt(out.buffer, x, 5);
      uint8_t wantAlpha = c.format == kPixelBgrx32 ? 255 : c.alpha(x, 5);
      EXPECT_NEAR(p[3], wantAlpha, 3) << x;
      // Where the whole frame is transparent the colour comes back as zero. Column 0 of the
      // varying case has alpha 0 too, but its colour is left unchecked.
      if (wantAlpha == 0 && c.constantRecord) EXPECT_EQ(p[0] | p[1] | p[2], 0);
      else if (wantAlpha != 0) EXPECT_NEAR(p[2], 128, 8);
    }
  }
}

TEST_F(CacheTest, SeeksFindTheEntryAtOrBeforeTheTime) {
  // An end time of -1 leaves the file incomplete, which the reader reports as an unknown length.
  WriteCache(3, {0, 40, 80, 120}, -1);
  WriteCache(4, {0, 40, 80, 120}, 160);
  Request(cache, 3);
  Request(cache, 4);
  LVideoCacheReader incomplete(3), complete(4);
  LSilentProgressSink sink;
  LVideoFrame frame;
  EXPECT_EQ(incomplete.length, kFrameLengthUnknown);
  // The last entry is at 120, and in an unfinished file the frame for 500 may still be written.
  // The complete file below gives its last frame for the same seek.
  EXPECT_FALSE(incomplete.Seek(500)) << "not cached yet";
  EXPECT_EQ(incomplete.position, -1);
  EXPECT_FALSE(incomplete.ReadFrame(sink, frame, 0));
  ASSERT_TRUE(complete.Seek(500));
  ASSERT_TRUE(complete.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 120);
  // 70 lies between the entries 40 and 80, and the earlier one is taken.
  ASSERT_TRUE(complete.Seek(70));
  ASSERT_TRUE(complete.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 40);
  // A time before the first entry goes to the first entry.
  ASSERT_TRUE(complete.Seek(-5));
  ASSERT_TRUE(complete.ReadFrame(sink, frame, 0));
  EXPECT_EQ(frame.time, 0);
  LFrameQuery query;
  ASSERT_TRUE(complete.Query(kQueryNextFrameTime, &query, 0));
  EXPECT_EQ(query.nextTime, 40);
}

TEST_F(CacheTest, ReaderWaitsAtTheWrittenEndAndGoesOnWhenMoreArrives) {
  LVideoCacheWriter writer(9, kCacheColourJpeg, Format32x24(), 80);
  LVideoFrame frame;
  MakeCacheFrame(frame, 32, 24, 0, Opaque);
  ASSERT_TRUE(writer.PutFrame(frame));
  Request(cache, 9);
  LVideoCacheReader reader(9);
  LSilentProgressSink sink;
  LVideoFrame out;
  ASSERT_TRUE(reader.ReadFrame(sink, out, 0));
  // Only one frame has been written. Running out of frames differs from damage: the position stays
  // at the next entry instead of going to -1, so the later read works without a seek.
  EXPECT_FALSE(reader.ReadFrame(sink, out, 0));
  EXPECT_EQ(reader.position, 1) << "the position is kept";
  MakeCacheFrame(frame, 32, 24, 40, Opaque);
  ASSERT_TRUE(writer.PutFrame(frame));
  ASSERT_TRUE(reader.ReadFrame(sink, out, 0));
  EXPECT_EQ(out.time, 40);
}

TEST_F(CacheTest, ReaderNeedsTheRequestedBitAndWritersHoldALock) {
  WriteCache(11, {0}, 40);
  // The file is complete and readable; just the missing requested bit keeps the reader from
  // opening it.
  LVideoCacheReader notRequested(11);
  EXPECT_TRUE(notRequested.IsNull());
  LVideoCacheWriter first(12, kCacheColourJpeg, Format32x24(), 80);
  LVideoCacheWriter second(12, kCacheColourJpeg, Format32x24(), 80);
  EXPECT_FALSE(first.IsNull());
  EXPECT_TRUE(second.IsNull()) << "a second writer of the same id is refused";
}

TEST_F(CacheTest, DamagedOrPlantedFilesAreRefused) {
  // A symbolic link in place of the cache file.
  WriteCache(30, {0}, 40);
  // The bytes behind the link stay valid, so the refusal can only come from the link itself.
  ASSERT_EQ(rename(CachePath(30).c_str(), folder.Native("elsewhere").c_str()), 0);
  ASSERT_EQ(symlink(folder.Native("elsewhere").c_str(), CachePath(30).c_str()), 0);
  Request(cache, 30);
  EXPECT_TRUE(LVideoCacheReader(30).IsNull());

  // A header claiming an absurd size.
  WriteCache(31, {0}, 40);
  std::string bytes = ReadBytes(CachePath(31));
  bytes[14] = 0x7F;
  WriteBytes(CachePath(31), bytes);
  Request(cache, 31);
  EXPECT_TRUE(LVideoCacheReader(31).IsNull());

  // A record whose data size runs past the file.
  WriteCache(32, {0, 40}, 80);
  bytes = ReadBytes(CachePath(32));
  // This is the fourth byte of the data size, low byte first, so 0x40 makes the size at least 1
  // GiB.
  bytes[32 + 40 + 3] = 0x40;
  WriteBytes(CachePath(32), bytes);
  Request(cache, 32);
  LVideoCacheReader damaged(32);
  LSilentProgressSink sink;
  LVideoFrame frame;
  EXPECT_FALSE(damaged.ReadFrame(sink, frame, 0));
  EXPECT_EQ(damaged.position, -1) << "unusable until the next seek";

  // An index entry with another magic.
  WriteCache(33, {0, 40}, 80);
  bytes = ReadBytes(IndexPath(33));
  // Byte 16 begins the second 16-byte entry, the one for time 40, which the seek below needs.
  bytes[16] = 0;
  WriteBytes(IndexPath(33), bytes);
  Request(cache, 33);
  EXPECT_FALSE(LVideoCacheReader(33).Seek(40));

  // Ids from file names are range-checked.
  EXPECT_EQ(VideoCacheIdOfFileName(u"12.cache", u".cache"), 12);
  EXPECT_EQ(VideoCacheIdOfFileName(u"65534.cache", u".cache"), 65534);
  EXPECT_EQ(VideoCacheIdOfFileName(u"65535.cache", u".cache"), 0);
  EXPECT_EQ(VideoCacheIdOfFileName(u"0.cache", u".cache"), 0);
  EXPECT_EQ(VideoCacheIdOfFileName(u"99999999999.cache", u".cache"), 0);
  EXPECT_EQ(VideoCacheIdOfFileName(u"12x.cache", u".cache"), 0);
  char16_t index[260], path[260];
  EXPECT_FALSE(GetVideoCacheFileNamesIn(u"/tmp", 65535, index, path));
  // 255 characters, a separator, the 7 of "1.cache" and the closing zero make 264, too many for
  // the 260 of the buffer.
  std::u16string longFolder(255, u'a');
  EXPECT_FALSE(GetVideoCacheFileNamesIn(longFolder.c_str(), 1, index, path));
}

TEST(VideoCacheIndex, FindEntry) {
  const LVideoCacheIndexEntry entries[] = {{0, 32}, {40, 100}, {80, 200}};
  EXPECT_EQ(FindVideoCacheIndexEntry(entries, 3, 40, false), 1);
  EXPECT_EQ(FindVideoCacheIndexEntry(entries, 3, 79, false), 1);
  EXPECT_EQ(FindVideoCacheIndexEntry(entries, 3, -10, false), 0);
  // The last argument says whether the file is complete. Past the last entry, 81 finds nothing
  // while more may come, and entry 2 once the file is finished.
  EXPECT_EQ(FindVideoCacheIndexEntry(entries, 3, 81, false), -1);
  EXPECT_EQ(FindVideoCacheIndexEntry(entries, 3, 81, true), 2);
}
